// intsplit as a process in a small working directory holding the fixture
// tables, ./data files and a spectrum. The expected prints are built from the
// library's by-name pilabda and enhsumwl summed in the loop's order, so the
// program's resolved per-line terms, its order of calls and its formats are
// checked together.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/format.h"
#include "intensity/primary.h"
#include "intensity/secondary.h"
#include "sample/elayers.h"
#include "sample/samplefiles.h"
#include "support/fixture_tables.h"
#include "support/testutil.h"
#include "tables/loader.h"

namespace xrf {
namespace {

// One layer of mass thickness 0.05 holding Fe, Cr and Ni with fractions summing to 1, each number
// followed by intsplit's fix flag 1.
const char* const kSteel = "1\n3 0.05 1\nFe 0.70 1\nCr 0.18 1\nNi 0.12 1\n";
const char* const kComplist = "Fe iron AT 1 Fe 1\nCr chromium AT 1 Cr 1\nNi nickel AT 1 Ni 1\n";
// 12.396 keV is 1 A; 3.0 keV lies beyond every K edge of the three.
const char* const kSpectrum = "5\n3.0 1.0\n6.0 2.0\n9.5 3.5\n12.396 2.5\n20.0 1.5\n";

// Each test gets a fresh temporary directory. SetUp fills it with the fixture tables and the five
// inputs intsplit reads, and a test changes single inputs with write before calling run.
class Intsplit : public ::testing::Test {
protected:
    // The loop tests call SetUp again between cases. Every write overwrites its file, so this
    // restores whatever the previous case removed or replaced.
    void SetUp() override {
        test::FixtureTables().write(dir.path());
        write("data/pwsettings.dat", "XRF 1.0 1.0 2.5 60.0 40.0\n");
        write("data/complist.dat", kComplist);
        write("data/simsampl.dat", kSteel);
        write("data/deflines.dat", "Fe ka1 1.0\nCr ka1 1.0\nNi kb1 1.0\n");
        write("spectrum.dat", kSpectrum);
    }
    void write(const std::string& rel, const std::string& text) { test::write_file(dir / rel, text); }
    // The directory is the process's working directory, so the relative names spectrum.dat,
    // emutable.dat, ./data/... and uitvoer all resolve inside it.
    test::ProcessResult run() { return test::run_process(test::program_path("programs/intensity/intsplit"), dir.path()); }
    std::string uitvoer() { return test::read_file(dir / "uitvoer"); }

    // The prints and records of the lines, from the by-name functions.
    struct Expected {
        std::string out;
        std::string records;
    };
    // Rebuilds intsplit's prints and records by reading the same inputs through the library. The
    // scoped working directory makes the library's relative paths hit dir, and it is restored when
    // the function returns.
    Expected expected(const std::vector<std::pair<std::string, std::string>>& lines) {
        test::ScopedCwd cwd(dir.path());
        auto ad = std::make_unique<AtomicData>();
        readtables(*ad, kIntsplit);
        const RunInputs in = readsettings(kIntsplit, ad->elemtab);
        ELayerSet sample;
        simsample(sample, kIntsplit, ad->elemtab);
        const IntensityContext ctx(kIntsplit, *ad, in.settings);
        const Spectrum spectrum = readspectrum();
        Expected e;
        for (const auto& [sym, line] : lines) {
            const ELayer pure = newpurelayer(sym.c_str(), ad->elemtab);
            // totint sums primary plus secondary in the sample, bulkint the primary in the pure
            // element, and secint the secondary alone, each over every spectrum point.
            double totint = 0.0, bulkint = 0.0, secint = 0.0;
            for (const SpecPt& p : spectrum) {
                const double Ps = pilabda(ctx, sym.c_str(), line.c_str(), p.lambda, getelayer(sample, 0)) * p.intensity;
                const double Pp = pilabda(ctx, sym.c_str(), line.c_str(), p.lambda, pure) * p.intensity;
                // The secondary term is given Ps, the primary already weighted by the point's
                // intensity, and the index of the top layer, 0.
                const double S = enhsumwl(ctx, sym.c_str(), line.c_str(), p.lambda, sample, 0, Ps);
                // The additions keep the program's order and grouping, so the sums agree to the
                // last bit and the %e prints compare equal as strings.
                totint = (S + Ps) + totint;
                secint = S + secint;
                bulkint = Pp + bulkint;
            }
            e.out += cformat("totint %s %s is %e bulkint %e secint %e\n", sym.c_str(), line.c_str(), totint, bulkint,
                             secint);
            // For example, pure Fe at 100 g/cm2 has Ps equal to Pp and S equal to 0, so totint
            // equals bulkint and the ratio prints as 1.000000e+00.
            e.out += cformat("Rel. int %s %s is %e \n", sym.c_str(), line.c_str(), totint / bulkint);
            e.records += cformat("%s %s %e\n", sym.c_str(), line.c_str(), totint / bulkint);
        }
        return e;
    }

    test::TempDir dir;
};

TEST_F(Intsplit, PrintsAndRecordsEveryLineInListOrder) {
    const auto r = run();
    const Expected e = expected({{"Fe", "ka1"}, {"Cr", "ka1"}, {"Ni", "kb1"}});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, e.out);
    EXPECT_EQ(uitvoer(), e.records);
    // Only Ni enhances Cr in the fixture tables.
    EXPECT_NE(r.out.find("totint Cr ka1"), std::string::npos);
    // In the fixture tables only Ni enhances Cr, so Cr's secint is not 0 while Fe's is.
    EXPECT_EQ(r.out.find("secint 0.000000e+00\nRel. int Cr"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("secint 0.000000e+00\nRel. int Fe"), std::string::npos) << r.out;
}

TEST_F(Intsplit, TheSameLineTwiceIsComputedTwice) {
    // The extra tokens after Fe's number leave the result unchanged, because the expected output
    // ignores them. The repeated Cr line gets a second print and record rather than being skipped.
    write("data/deflines.dat", "Cr ka1 1.0\nFe ka1 1.0 Cr 2.0\nCr ka1 1.0\n");
    const auto r = run();
    const Expected e = expected({{"Cr", "ka1"}, {"Fe", "ka1"}, {"Cr", "ka1"}});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, e.out);
    EXPECT_EQ(uitvoer(), e.records);
}

TEST_F(Intsplit, PureElementAt100GramsIsExactlyOne) {
    // One layer of pure Fe, thick enough to equal the pure element, so each line's relative
    // intensity is exactly 1.
    write("data/simsampl.dat", "1\n1 100.0 1\nFe 1.0 1\n");
    write("data/deflines.dat", "Fe ka1 1.0\nFe kb1 1.0\n");
    const auto r = run();
    EXPECT_EQ(r.status, 0);
    const Expected e = expected({{"Fe", "ka1"}, {"Fe", "kb1"}});
    EXPECT_EQ(r.out, e.out);
    EXPECT_EQ(uitvoer(), "Fe ka1 1.000000e+00\nFe kb1 1.000000e+00\n");
    EXPECT_NE(r.out.find("secint 0.000000e+00\nRel. int Fe ka1 is 1.000000e+00 \n"), std::string::npos) << r.out;
}

TEST_F(Intsplit, EmptyLineListCreatesAnEmptyFile) {
    write("data/deflines.dat", "");
    // The stale content shows that uitvoer is truncated even when no line is computed.
    write("uitvoer", "old results\n");
    const auto r = run();
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(test::fs::exists(dir / "uitvoer"));
    EXPECT_EQ(uitvoer(), "");
}

// At the first spectrum point of the line, before its record; the earlier
// records stay.
TEST_F(Intsplit, AnalyteMissingFromTheTopLayerEndsTheRun) {
    // Cu is in no layer. Fe's print and record are written before the run stops at Cu, and Ni is
    // never reached.
    write("data/deflines.dat", "Fe ka1 1.0\nCu ka1 1.0\nNi kb1 1.0\n");
    const auto r = run();
    const Expected e = expected({{"Fe", "ka1"}});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, e.out + "Element Cu not in layer \n");
    EXPECT_EQ(uitvoer(), e.records);
}

TEST_F(Intsplit, MissingSpectrumEndsTheRunBeforeUitvoerIsTouched) {
    test::fs::remove(dir / "spectrum.dat");
    write("uitvoer", "old results\n");
    const auto r = run();
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "Cannot open file spectrum.dat \n");
    EXPECT_EQ(uitvoer(), "old results\n");
    // The header announces 3 points but only 2 follow. The reader fails on the third point, which
    // it names lambda[2], and uitvoer is still untouched because the spectrum comes first.
    write("spectrum.dat", "3\n10.0 1.0\n12.0 1.0\n");
    const auto s = run();
    EXPECT_EQ(s.out, "not enough data in spectrum.dat while reading lambda[2]\n");
    EXPECT_EQ(uitvoer(), "old results\n");
}

// No point of the spectrum reaches the Fe K edge: the notice, 0 printed and
// written, and the run goes on with the next line.
TEST_F(Intsplit, LineThatNoPointExcitesGetsZeroAndANotice) {
    // Neither point excites Fe. Fe gets 0 for totint and bulkint, the notice, and a record of 0,
    // and the run continues with Cr and ends with status 0.
    write("spectrum.dat", "2\n3.0 1.0\n8.0 1.0\n");  // Fe K edge at 9.19 keV, Cr at 7.83
    write("data/deflines.dat", "Fe ka1 1.0\nCr ka1 1.0\n");
    const auto r = run();
    const Expected e = expected({{"Cr", "ka1"}});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "totint Fe ka1 is 0.000000e+00 bulkint 0.000000e+00 secint 0.000000e+00\n"
                     "Pure-element intensity of Fe ka1 is 0: relative intensity set to 0 \n"
                     "Rel. int Fe ka1 is 0.000000e+00 \n" +
                         e.out);
    EXPECT_EQ(uitvoer(), "Fe ka1 0.000000e+00\n" + e.records);
}

// The start steps run in order: spectrum, "uitvoer", tables, settings, line
// list, sample. With two inputs missing the earlier step reports, and
// "uitvoer" is truncated exactly when the spectrum was read.
TEST_F(Intsplit, StartStepsInOrder) {
    // Each case removes an input together with the one read after it, so only the earlier step's
    // message may appear. The expected uitvoer is "old results" only when the spectrum fails,
    // because uitvoer is truncated right after the spectrum is read.
    struct Case {
        std::vector<const char*> removed;
        std::string out;
        std::string uitvoer;
    } cases[] = {
        {{"spectrum.dat", "emutable.dat"}, "Cannot open file spectrum.dat \n", "old results\n"},
        {{"emutable.dat", "data/pwsettings.dat"}, "Cannot open file emutable.dat \n", ""},
        {{"data/pwsettings.dat", "data/deflines.dat"}, "Cannot open file ./data/pwsettings.dat \n", ""},
        {{"data/deflines.dat", "data/simsampl.dat"}, "Cannot open file ./data/deflines.dat \n", ""},
        {{"data/simsampl.dat"}, "Cannot open file ./data/simsampl.dat \n", ""},
    };
    for (const Case& c : cases) {
        // Rewriting uitvoer after SetUp means a case that reaches the truncation step shows an
        // empty file.
        SetUp();
        write("uitvoer", "old results\n");
        for (const char* f : c.removed) test::fs::remove(dir / f);
        const auto r = run();
        EXPECT_EQ(r.status, 1) << c.removed[0];
        EXPECT_EQ(r.out, c.out) << c.removed[0];
        EXPECT_EQ(uitvoer(), c.uitvoer) << c.removed[0];
    }
}

TEST_F(Intsplit, FaultsEndWithTheirMessage) {
    struct Case {
        const char* what;
        std::function<void()> setup;
        std::string out;
    } cases[] = {
        {"uitvoer cannot be created", [&] { test::fs::create_directory(dir / "uitvoer"); },
         "Cannot create file uitvoer \n"},
        {"a line the element does not have (no kb2 below Z 30 in the fixture)",
         [&] { write("data/deflines.dat", "Fe kb2 1.0\n"); }, "Element Fe has no line kb2 \n"},
        {"an unknown line name", [&] { write("data/deflines.dat", "Fe Ka 1.0\n"); },
         "Non-existing line in characwl is Ka \n"},
        {"a sample without layers", [&] { write("data/simsampl.dat", "0\n"); },
         "Sample file ./data/simsampl.dat holds no layers \n"},
        {"a missing table", [&] { test::fs::remove(dir / "emutable.dat"); }, "Cannot open file emutable.dat \n"},
    };
    for (const Case& c : cases) {
        SetUp();
        // remove_all is used because the first case turns uitvoer into a directory. Clearing it
        // lets the following cases create the file again.
        test::fs::remove_all(dir / "uitvoer");
        c.setup();
        const auto r = run();
        EXPECT_EQ(r.status, 1) << c.what;
        EXPECT_EQ(r.out, c.out) << c.what;
    }
}

}  // namespace
}  // namespace xrf
