// intlayer as a process in a small working directory holding the fixture
// tables, ./data files and a spectrum. The expected relative intensities are
// built from the library's by-name pilabda, enhsumwl and secfluorx summed in
// the loop's order, so the program's resolved per-layer terms, its order of
// additions and its formats are checked together; thin foils are checked
// against the closed thin-film primary intensity, a one-layer sample against
// intsplit.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/format.h"
#include "intensity/intensity_fixture.h"
#include "intensity/primary.h"
#include "intensity/secondary.h"
#include "programs/intensity/multilayer.h"
#include "sample/elayers.h"
#include "sample/samplefiles.h"
#include "support/fixture_tables.h"
#include "support/testutil.h"
#include "tables/lines.h"
#include "tables/loader.h"
#include "tables/mass_absorption.h"

namespace xrf {
namespace {

using Lines = std::vector<std::pair<std::string, std::string>>;

const char* const kComplist =
    "Fe iron AT 1 Fe 1\nCr chromium AT 1 Cr 1\nNi nickel AT 1 Ni 1\nZn zinc AT 1 Zn 1\n";
// Three layers without fix flags: a Cr-Fe coating, a Ni-Fe layer, a steel.
const char* const kLayers = "3\n2 0.05\nCr 0.6\nFe 0.4\n2 0.1\nNi 0.5\nFe 0.5\n3 0.5\nFe 0.5\nCr 0.2\nNi 0.3\n";
const char* const kDump =
    "aantal lagen is 3\n"
    "laag 0 heeft 2 elementen\nmassthickness laag 0 is 0.05 \nEl is Cr, fractie is 0.6 \nEl is Fe, fractie is 0.4 \n"
    "laag 1 heeft 2 elementen\nmassthickness laag 1 is 0.1 \nEl is Fe, fractie is 0.5 \nEl is Ni, fractie is 0.5 \n"
    "laag 2 heeft 3 elementen\nmassthickness laag 2 is 0.5 \nEl is Cr, fractie is 0.2 \nEl is Fe, fractie is 0.5 \n"
    "El is Ni, fractie is 0.3 \n";
// 12.396 keV is 1 A; 3.0 keV lies beyond every K edge of the elements.
const char* const kSpectrum = "6\n3.0 1.0\n6.0 2.0\n9.5 3.5\n11.0 1.0\n12.396 2.5\n20.0 1.5\n";

class Intlayer : public ::testing::Test {
protected:
    void SetUp() override {
        test::FixtureTables().write(dir.path());
        write("data/pwsettings.dat", "XRF 1.0 1.0 2.5 60.0 40.0\n");
        write("data/complist.dat", kComplist);
        write("data/simsampl.dat", kLayers);
        write("data/deflines.dat", "Cr ka1 1.0\nFe ka1 1.0\nNi kb1 1.0\n");
        write("spectrum.dat", kSpectrum);
    }
    void write(const std::string& rel, const std::string& text) { test::write_file(dir / rel, text); }
    test::ProcessResult run(const char* program = "intlayer") {
        return test::run_process(test::program_path(std::string("programs/intensity/") + program), dir.path());
    }
    std::string uitvoer() { return test::read_file(dir / "uitvoer"); }

    // The relative intensity of each line, from the by-name functions in
    // the order of the loop; the interlayer terms that are not 0 counted.
    std::vector<double> expected(const Lines& lines, int* interlayer_terms = nullptr) {
        test::ScopedCwd cwd(dir.path());
        auto ad = std::make_unique<AtomicData>();
        readtables(*ad, kIntlayer);
        const RunInputs in = readsettings(kIntlayer, ad->elemtab);
        ELayerSet sample;
        simsample(sample, kIntlayer, ad->elemtab);
        const IntensityContext ctx(kIntlayer, *ad, in.settings);
        const Spectrum spectrum = readspectrum();
        std::vector<double> r;
        for (const auto& [symbol, name] : lines) {
            const char* sym = symbol.c_str();
            const char* line = name.c_str();
            const ELayer pure = newpurelayer(sym, ad->elemtab);
            const double Ei = 12.396 / characwl(line, sym, *ad);
            double num = 0.0, den = 0.0;
            for (const SpecPt& p : spectrum) {
                const double E0 = 12.396 / p.lambda;
                den = pilabda(ctx, sym, line, p.lambda, pure) * p.intensity + den;
                for (int s = 0; s < sample.nlayers(); ++s) {
                    double acc = 0.0;
                    for (int m = 0; m < s; ++m) {
                        const ELayer& L = getelayer(sample, m);
                        acc = acc - (mulayer(E0, L, ad->emutab) / std::sin(in.settings.psi1) +
                                     mulayer(Ei, L, ad->emutab) / std::sin(in.settings.psi2)) *
                                        ethickness(L);
                    }
                    const double P = pilabda(ctx, sym, line, p.lambda, getelayer(sample, s)) * std::exp(acc) *
                                     p.intensity;
                    const double S = enhsumwl(ctx, sym, line, p.lambda, sample, s, P);
                    num = (P + S) + num;
                    for (int c = 0; c < sample.nlayers(); ++c)
                        if (c != s) {
                            const double X = secfluorx(ctx, sym, line, p.lambda, sample, s, c, P);
                            if (X != 0.0 && interlayer_terms) ++*interlayer_terms;
                            num = X + num;
                        }
                }
            }
            r.push_back(num / den);
        }
        return r;
    }
    static std::string prints(const Lines& lines, const std::vector<double>& r) {
        std::string s;
        for (size_t k = 0; k < lines.size(); ++k)
            s += cformat("Rel. int %s %s is %e \n", lines[k].first.c_str(), lines[k].second.c_str(), r[k]);
        return s;
    }
    static std::string records(const Lines& lines, const std::vector<double>& r) {
        std::string s;
        for (size_t k = 0; k < lines.size(); ++k)
            s += cformat("%s %s %e\n", lines[k].first.c_str(), lines[k].second.c_str(), r[k]);
        return s;
    }
    // The numbers of the "uitvoer" records.
    std::vector<double> results() {
        std::vector<double> r;
        for (const auto& row : test::numbers_by_line(uitvoer())) r.push_back(row.at(2));
        return r;
    }

    test::TempDir dir;
};

TEST_F(Intlayer, PrintsTheSampleAndRecordsEveryLine) {
    const auto r = run();
    const Lines lines = {{"Cr", "ka1"}, {"Fe", "ka1"}, {"Ni", "kb1"}};
    int interlayer = 0;
    const std::vector<double> e = expected(lines, &interlayer);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, kDump + prints(lines, e));
    EXPECT_EQ(uitvoer(), records(lines, e));
    EXPECT_GT(interlayer, 0);  // Cr enhanced by the Ni of the other layers
}

TEST_F(Intlayer, EmptyLineListPrintsTheSampleAndCreatesAnEmptyFile) {
    write("data/deflines.dat", "");
    write("uitvoer", "old results\n");
    const auto r = run();
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, kDump);
    EXPECT_TRUE(test::fs::exists(dir / "uitvoer"));
    EXPECT_EQ(uitvoer(), "");
}

// Zn is in no layer: the sample sum stays 0, the pure sum does not.
TEST_F(Intlayer, AnalytePresentInNoLayerGivesZero) {
    write("data/deflines.dat", "Zn ka1 1.0\nCr ka1 1.0\n");
    const auto r = run();
    EXPECT_EQ(r.status, 0);
    const std::vector<double> e = expected({{"Cr", "ka1"}});
    EXPECT_EQ(uitvoer(), "Zn ka1 0.000000e+00\n" + records({{"Cr", "ka1"}}, e));
}

// A line its element does not have (no kb2 below Z 30 in the fixture): one
// line before anything of that line is summed or written; earlier records
// stay.
TEST_F(Intlayer, ALineTheElementLacksEndsTheRun) {
    write("data/deflines.dat", "Cr ka1 1.0\nFe kb2 1.0\nNi kb1 1.0\n");
    const auto r = run();
    const std::vector<double> e = expected({{"Cr", "ka1"}});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, kDump + prints({{"Cr", "ka1"}}, e) + "Element Fe has no line kb2 \n");
    EXPECT_EQ(uitvoer(), records({{"Cr", "ka1"}}, e));
}

// Every point between the Fe K edge (9.19 keV) and Fe ka1 (7.08 keV): the
// K shell is not ionised, so nothing is excited, and the line has no
// relative intensity.
TEST_F(Intlayer, KLinesAreNotExcitedBelowTheirEdge) {
    write("spectrum.dat", "3\n7.5 1.0\n8.5 1.0\n9.1 2.0\n");
    write("data/deflines.dat", "Fe ka1 1.0\n");
    const auto r = run();
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, std::string(kDump) +
                         "Pure-element intensity of Fe ka1 is 0: relative intensity set to 0 \n"
                         "Rel. int Fe ka1 is 0.000000e+00 \n");
    EXPECT_EQ(uitvoer(), "Fe ka1 0.000000e+00\n");
}

TEST_F(Intlayer, FaultsEndWithTheirMessage) {
    struct Case {
        const char* what;
        std::function<void()> setup;
        std::string out;
    } cases[] = {
        {"uitvoer cannot be created", [&] { test::fs::create_directory(dir / "uitvoer"); },
         "Cannot create file uitvoer \n"},
        {"missing spectrum", [&] { test::fs::remove(dir / "spectrum.dat"); }, "Cannot open file spectrum.dat \n"},
        {"a sample without layers", [&] { write("data/simsampl.dat", "0\n"); },
         "Sample file ./data/simsampl.dat holds no layers \n"},
        {"an unknown line name", [&] { write("data/deflines.dat", "Fe Ka 1.0\n"); },
         std::string(kDump) + "Non-existing line in characwl is Ka \n"},
    };
    for (const Case& c : cases) {
        SetUp();
        test::fs::remove_all(dir / "uitvoer");
        c.setup();
        const auto r = run();
        EXPECT_EQ(r.status, 1) << c.what;
        EXPECT_EQ(r.out, c.out) << c.what;
    }
}

// A layer of mass thickness 0 adds nothing and attenuates nothing, whatever
// it holds: inserted between the layers, or below a coating, it leaves every
// result as it was, bit for bit.
TEST_F(Intlayer, LayersOfThicknessZeroChangeNothing) {
    write("data/deflines.dat", "Cr ka1 1.0\nFe ka1 1.0\nNi kb1 1.0\n");
    const std::string plain = "2\n2 0.05\nCr 0.6\nFe 0.4\n3 0.5\nFe 0.5\nCr 0.2\nNi 0.3\n";
    const std::string with_zero =
        "4\n2 0.05\nCr 0.6\nFe 0.4\n2 0.0\nNi 0.5\nZn 0.5\n3 0.5\nFe 0.5\nCr 0.2\nNi 0.3\n1 0.0\nNi 1.0\n";
    write("data/simsampl.dat", plain);
    const auto a = run();
    const std::string first = uitvoer();
    write("data/simsampl.dat", with_zero);
    const auto b = run();
    EXPECT_EQ(a.status, 0);
    EXPECT_EQ(b.status, 0);
    EXPECT_EQ(uitvoer(), first);
    // A coating alone, and the same coating over a layer of thickness 0.
    write("data/simsampl.dat", "1\n2 0.05\nCr 0.6\nFe 0.4\n");
    run();
    const std::string alone = uitvoer();
    write("data/simsampl.dat", "2\n2 0.05\nCr 0.6\nFe 0.4\n1 0.0\nNi 1.0\n");
    run();
    EXPECT_EQ(uitvoer(), alone);
}

// A one-layer sample has no interlayer term: intsplit's relative intensities
// (its own sample layout with fix flags, its power-series e^x E1(x)), up to
// rounding.
TEST_F(Intlayer, OneLayerSampleGivesIntsplitsRelativeIntensities) {
    write("data/deflines.dat", "Cr ka1 1.0\nFe ka1 1.0\nNi kb1 1.0\nCr kb1 1.0\n");
    for (double t : {0.003, 0.05, 1.0}) {
        write("data/simsampl.dat", cformat("1\n3 %g 1\nFe 0.70 1\nCr 0.18 1\nNi 0.12 1\n", t));
        ASSERT_EQ(run("intsplit").status, 0);
        const std::vector<double> split = results();
        write("data/simsampl.dat", cformat("1\n3 %g\nFe 0.70\nCr 0.18\nNi 0.12\n", t));
        ASSERT_EQ(run().status, 0);
        const std::vector<double> layer = results();
        ASSERT_EQ(layer.size(), 4u);
        ASSERT_EQ(split.size(), 4u);
        for (size_t k = 0; k < 4; ++k) EXPECT_LT(test::rel_diff(layer[k], split[k]), 2e-6) << t << " " << k;
        EXPECT_GT(layer[0], 0.0);
    }
}

// Thin pure-element foils, alone and under a thin cover: the primary
// intensity of a foil of mass thickness t is hfact C J omega g tau(E0) t /
// sin psi1 (the thin limit of the layer's intensity), attenuated by the
// cover on the way in and out; the pure element is infinitely thick.
TEST_F(Intlayer, ThinFoilsFollowTheThinFilmPrimary) {
    const double t = 1e-7, cover = 1e-4;
    write("spectrum.dat", "3\n10.0 1.0\n12.396 2.0\n20.0 1.5\n");
    write("data/deflines.dat", "Fe ka1 1.0\n");
    const Settings st = test::fixture_settings();
    const double s1 = std::sin(st.psi1), s2 = std::sin(st.psi2);
    const int Fe = 26, Cr = 24;
    const double Ei = 12.396 / test::fx_kwave(Fe, 1);
    const double J = test::fx_jump(test::fx_rk(Fe)), omega = test::fx_omega(Fe, 0), g = test::fx_rate(Fe, 1);
    auto ratio = [&](double cover_t) {
        double num = 0.0, den = 0.0;
        for (auto [E0, I] : {std::pair{10.0, 1.0}, {12.396, 2.0}, {20.0, 1.5}}) {
            const double tau = test::fx_mu(Fe, E0);
            const double A = std::exp(-(test::fx_mu(Cr, E0) / s1 + test::fx_mu(Cr, Ei) / s2) * cover_t);
            num += st.hfact * J * omega * g * tau * t / s1 * A * I;
            den += test::sherman(st, 1.0, J, omega, g, tau, tau, test::fx_mu(Fe, Ei), 100.0) * I;
        }
        return num / den;
    };
    write("data/simsampl.dat", cformat("1\n1 %g\nFe 1.0\n", t));
    ASSERT_EQ(run().status, 0);
    EXPECT_LT(test::rel_diff(results().at(0), ratio(0.0)), 1e-5);
    write("data/simsampl.dat", cformat("2\n1 %g\nCr 1.0\n1 %g\nFe 1.0\n", cover, t));
    ASSERT_EQ(run().status, 0);
    EXPECT_LT(test::rel_diff(results().at(0), ratio(cover)), 1e-5);
    EXPECT_LT(ratio(cover), ratio(0.0) * (1.0 - 1e-4));  // the cover's attenuation is seen
}

}  // namespace
}  // namespace xrf
