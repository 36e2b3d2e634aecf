// intscat as a process in a small working directory: the fixture tables,
// form-factor files written here, ./data files and a five-point spectrum
// whose first points lie beyond the lines' edges. The expected records are
// built from the library's by-name terms summed in the loop's order, each
// line with a store of its own for linescat's forward part; runs on one and
// on several threads must print and write the same bytes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/format.h"
#include "intensity/coherent.h"
#include "intensity/compton.h"
#include "intensity/primary.h"
#include "intensity/secondary.h"
#include "sample/elayers.h"
#include "sample/samplefiles.h"
#include "support/fixture_tables.h"
#include "support/formfactor_fixture.h"
#include "support/scatter_by_name.h"
#include "support/testutil.h"
#include "tables/loader.h"

namespace xrf {
namespace {

const char* const kSteel = "1\n3 0.05 1\nFe 0.70 1\nCr 0.18 1\nNi 0.12 1\n";
const char* const kComplist = "Fe iron AT 1 Fe 1\nCr chromium AT 1 Cr 1\nNi nickel AT 1 Ni 1\nNp neptunium AT 1 Np 1\n";
// keV; the Fe K edge of the fixture lies at 9.19 keV, Ni's at 10.66, Cr's
// at 7.83.
const char* const kSpectrum = "5\n3.0 1.0\n6.0 2.0\n9.5 3.5\n12.396 2.5\n20.0 1.5\n";


class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        const char* old = std::getenv(name);
        had_ = old != nullptr;
        if (had_) old_ = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv() {
        if (had_)
            setenv(name_, old_.c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    const char* name_;
    bool had_ = false;
    std::string old_;
};

class Intscat : public ::testing::Test {
protected:
    void SetUp() override {
        test::FixtureTables().write(dir.path());
        test::write_flat_formfactors(dir.path());
        write("data/pwsettings.dat", "XRF 1.0 1.0 2.5 60.0 40.0\n");
        write("data/complist.dat", kComplist);
        write("data/simsampl.dat", kSteel);
        write("data/deflines.dat", "Fe ka1 1.0\nNi ka1 1.0\n");
        write("spectrum.dat", kSpectrum);
    }
    void write(const std::string& rel, const std::string& text) { test::write_file(dir / rel, text); }
    test::ProcessResult run(const char* threads = "1") {
        ScopedEnv env("XRF_THREADS", threads);
        return test::run_process(test::program_path("programs/intensity/intscat"), dir.path());
    }
    std::string uitvoer() { return test::read_file(dir / "uitvoer"); }

    // The library's state for the working directory, read as intscat reads
    // it; the working directory is dir while it lives.
    struct Library {
        explicit Library(const test::fs::path& dir) : cwd(dir) {
            readtables(*ad, kIntscat);
            in = readsettings(kIntscat, ad->elemtab);
            readscatter(ff, kIntscat);
            simsample(sample, kIntscat, ad->elemtab);
            ctx = std::make_unique<IntensityContext>(kIntscat, *ad, in.settings);
            spectrum = readspectrum();
        }
        test::ScopedCwd cwd;
        std::unique_ptr<AtomicData> ad = std::make_unique<AtomicData>();
        RunInputs in;
        FormFactors ff;
        ELayerSet sample;
        std::unique_ptr<IntensityContext> ctx;
        Spectrum spectrum;
    };

    // The records of the lines, from the by-name terms in the loop's order.
    std::string expected(const std::vector<std::pair<std::string, std::string>>& lines) {
        const Library lib(dir.path());
        std::string records;
        for (const auto& [sym, line] : lines) {
            const test::ByNameSums s =
                test::scatter_sums_by_name(*lib.ctx, lib.ff, sym.c_str(), line.c_str(), lib.sample, lib.spectrum);
            records += cformat("%s %s %e\n", sym.c_str(), line.c_str(), s.sample / s.pure);
        }
        return records;
    }

    test::TempDir dir;
};

// Every line gets the forward part of its own first excited point: Fe's at
// 9.5 keV, Ni's at 12.396 keV, after Fe's.
TEST_F(Intscat, RecordsEveryLineInListOrderOnAnyNumberOfThreads) {
    const auto serial = run("1");
    EXPECT_EQ(serial.status, 0);
    EXPECT_EQ(serial.out, "nr lines is 2\n");
    const std::string records = uitvoer();
    EXPECT_EQ(records, expected({{"Fe", "ka1"}, {"Ni", "ka1"}}));
    for (const char* threads : {"3", "16"}) {
        const auto r = run(threads);
        EXPECT_EQ(r.status, 0) << threads;
        EXPECT_EQ(r.out, serial.out) << threads;
        EXPECT_EQ(uitvoer(), records) << threads;
    }
    const auto all_cores = run(nullptr);
    EXPECT_EQ(all_cores.out, serial.out);
    EXPECT_EQ(uitvoer(), records);
}

// Steel films of 1e-12, 1e-20 and 1e-30 g/cm2: every relative intensity and
// every scatter term of the library at every point is non-negative and
// finite. Below 1e-20 each term is proportional to t or falls faster, so
// the relative intensities are: the primary's factor 1 - e^-y is y there
// (the secondary falls as t^2 ln t, and the scatter integrals, of values far
// below the quadrature's absolute tolerance, keep their first estimates,
// which are proportional to t or t^2).
TEST_F(Intscat, AThinSteelGivesIntensitiesInProportionToItsThickness) {
    const double ts[] = {1e-12, 1e-20, 1e-30};
    std::vector<std::vector<double>> per_t;
    for (const double t : ts) {
        write("data/simsampl.dat", cformat("1\n3 %g 1\nFe 0.70 1\nCr 0.18 1\nNi 0.12 1\n", t));
        const auto r = run("2");
        ASSERT_EQ(r.status, 0) << r.out;
        std::istringstream records(uitvoer());
        std::string sym, line;
        double v = 0.0;
        std::vector<double> vs;
        while (records >> sym >> line >> v) {
            EXPECT_TRUE(std::isfinite(v) && v > 0.0) << sym << " " << line << " " << t << ": " << v;
            vs.push_back(v / t);
        }
        ASSERT_EQ(vs.size(), 2u) << t;
        per_t.push_back(vs);

        const Library lib(dir.path());
        const IntensityContext& ctx = *lib.ctx;
        const ELayer& top = getelayer(lib.sample, 0);
        FirstRange first;
        Out out = Out::direct();
        for (const char* sym_line : {"Fe", "Ni"})
            for (size_t k = 0; k < lib.spectrum.size(); ++k) {
                const double l = lib.spectrum[k].lambda;
                const int point = static_cast<int>(k);
                for (const double term : {comptexc(ctx, sym_line, "ka1", l, top, point, 0, out),
                                          coherexc(ctx, lib.ff, sym_line, "ka1", l, top, point, 0, out),
                                          linescat(ctx, lib.ff, first, sym_line, "ka1", l, top, point, 0, out)})
                    EXPECT_TRUE(std::isfinite(term) && term >= 0.0) << sym_line << " " << l << " " << t << ": " << term;
            }
    }
    for (size_t j = 0; j < per_t[2].size(); ++j) EXPECT_NEAR(per_t[2][j], per_t[1][j], 2e-6 * per_t[1][j]) << j;
}

TEST_F(Intscat, PureElementAt100GramsIsExactlyOne) {
    write("data/simsampl.dat", "1\n1 100.0 1\nFe 1.0 1\n");
    write("data/deflines.dat", "Fe ka1 1.0\nFe kb1 1.0\n");
    const auto r = run("4");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "nr lines is 2\n");
    EXPECT_EQ(uitvoer(), "Fe ka1 1.000000e+00\nFe kb1 1.000000e+00\n");
}

TEST_F(Intscat, EmptyLineListCreatesAnEmptyFile) {
    write("data/deflines.dat", "");
    write("uitvoer", "old results\n");
    const auto r = run();
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "nr lines is 0\n");
    EXPECT_EQ(uitvoer(), "");
}

// Warnings of every point come out in the serial order, and a fault at a
// later point ends the run after the prints of the points before it: Np's
// form factors end at 15 keV, below the last point.
TEST_F(Intscat, PrintsAndTheFirstFaultAreThoseOfTheSerialRun) {
    write("data/simsampl.dat", "1\n4 0.05 1\nFe 0.70 1\nCr 0.17 1\nNi 0.12 1\nNp 0.01 1\n");
    write(formfactor_path(93), test::flat_formfactor_file(93, 15.0));
    write("data/deflines.dat", "Fe ka1 1.0\n");
    const auto serial = run("1");
    EXPECT_EQ(serial.status, 1);
    const std::string warning = "unknown elemen 93 nr elements was 4 \n";
    const std::string fault = "Energy bounds not found \nLast energy in table is 0 \n";
    ASSERT_GE(serial.out.size(), fault.size());
    EXPECT_EQ(serial.out.substr(serial.out.size() - fault.size()), fault);
    EXPECT_NE(serial.out.find(warning), std::string::npos);
    const auto parallel = run("4");
    EXPECT_EQ(parallel.status, 1);
    EXPECT_EQ(parallel.out, serial.out);
    EXPECT_EQ(uitvoer(), "");
}

// An analyte that the top layer lacks ends the run at its line; the records
// of the lines before it stay in uitvoer.
TEST_F(Intscat, AnAnalyteMissingFromTheLayerEndsTheRunAtItsLine) {
    write("data/simsampl.dat", "1\n2 0.05 1\nFe 0.70 1\nNi 0.30 1\n");
    write("data/deflines.dat", "Fe ka1 1.0\nNi ka1 1.0\nCr ka1 1.0\nFe kb1 1.0\n");
    write("uitvoer", "old results\n");
    const std::string records = expected({{"Fe", "ka1"}, {"Ni", "ka1"}});
    for (const char* threads : {"1", "3"}) {
        const auto r = run(threads);
        EXPECT_EQ(r.status, 1) << threads;
        EXPECT_EQ(r.out, "nr lines is 4\nElement Cr not in layer \n") << threads;
        EXPECT_EQ(uitvoer(), records) << threads;
    }
}

TEST_F(Intscat, ABadThreadCountEndsTheRunFirst) {
    write("uitvoer", "old results\n");
    for (const char* bad : {"0", "-2", "many", "3x", "", "100000"}) {
        const auto r = run(bad);
        EXPECT_EQ(r.status, 1) << bad;
        EXPECT_EQ(r.out, cformat("XRF_THREADS is %s: give a whole number of threads from 1 to 256 \n", bad)) << bad;
        EXPECT_EQ(uitvoer(), "old results\n");
    }
}

TEST_F(Intscat, AMissingFormFactorFileEndsTheRunBeforeTheSample) {
    test::fs::remove(dir / formfactor_path(50));
    test::fs::remove(dir / "data/simsampl.dat");
    const auto r = run();
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "Cannot open ./scattercoefs/050_cs0sl_mf\n");
}

// intscat on the generated tables, at the ends of their ranges: a spectrum
// point at 200 keV, the attenuation table's last energy, and incidence and
// take-off angles of 90 degrees. Each run ends normally with a finite
// record, and the record at 90 degrees lies within the integrations' error
// and the print's 7 digits of those at 89.999 and 90.001 degrees.
class IntscatGenerated : public ::testing::Test {
protected:
    void SetUp() override {
        test::link_atomdata(dir.path());
        write("data/complist.dat", kComplist);
        write("data/simsampl.dat", kSteel);
        write("data/deflines.dat", "Fe ka 1.0\n");
    }
    void write(const std::string& rel, const std::string& text) { test::write_file(dir / rel, text); }
    // The record's relative intensity.
    double run(double psi1, double psi2, const char* spectrum) {
        write("data/pwsettings.dat", cformat("XRF 1.0 1.0 1.0 %.17g %.17g\n", psi1, psi2));
        write("spectrum.dat", spectrum);
        const auto r = test::run_process(test::program_path("programs/intensity/intscat"), dir.path());
        const std::string what = cformat("%g %g", psi1, psi2);
        EXPECT_EQ(r.status, 0) << what << ": " << r.out;
        EXPECT_EQ(r.out, "nr lines is 1\n") << what;
        const std::string rec = test::read_file(dir / "uitvoer");
        double v = NAN;
        EXPECT_EQ(std::sscanf(rec.c_str(), "Fe ka %lf\n", &v), 1) << what << ": " << rec;
        EXPECT_TRUE(std::isfinite(v) && v > 0.0) << what << ": " << rec;
        return v;
    }
    test::TempDir dir;
};

TEST_F(IntscatGenerated, TheLastTableEnergyAndRightAnglesEndNormally) {
    const char* const at200 = "2\n20.0 1.0\n200.0 1.0\n";
    run(45.0, 45.0, at200);
    const char* const at20 = "1\n20.0 1.0\n";
    const double right = run(90.0, 90.0, at20);
    for (double near : {89.999, 90.001}) EXPECT_NEAR(run(near, near, at20), right, 3e-6 * right) << near;
}

}  // namespace
}  // namespace xrf
