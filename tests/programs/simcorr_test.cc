// The concentration-correction pass in process on the fixture tables with
// form-factor files written here: each line's computed relative intensity
// against the by-name terms summed in the loop's order, the fraction scaled
// by measured over computed intensity (one line after the other), the
// refusal of a computed intensity of 0, and the objects built from the run
// before the pass, which its reload of the tables must leave valid.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <span>
#include <string>

#include "core/format.h"
#include "programs/rxifit/fitrun.h"
#include "programs/rxifit/simcorr.h"
#include "programs/rxifit/ssqrxi.h"
#include "sample/compounds.h"
#include "sample/elayers.h"
#include "support/fixture_tables.h"
#include "support/formfactor_fixture.h"
#include "support/scatter_by_name.h"
#include "support/testutil.h"

namespace xrf {
namespace {

// The printed record of one line.
std::string record(int r, double rc, double wfact, double corrwfact) {
    return cformat("sim line %d rxi_calc %g wfact %g corrwfact %g\n", r, rc, wfact, corrwfact);
}

class Simcorr_ : public ::testing::Test {
protected:
    void SetUp() override {
        test::FixtureTables().write(dir.path());
        test::write_flat_formfactors(dir.path());
        write("data/pwsettings.dat", "XRF 1.0 1.0 2.5 60.0 40.0\n");
        write("data/complist.dat", "Fe iron AT 1 Fe 1\nCr chromium AT 1 Cr 1\nNi nickel AT 1 Ni 1\n");
        write("data/sample.dat", "1\n3 0.05 1\nFe 0.70 0\nCr 0.18 0\nNi 0.12 1\n");
        write("spectrum.dat", "3\n6.0 2.0\n12.396 2.5\n20.0 1.5\n");
    }
    void write(const std::string& rel, const std::string& text) { test::write_file(dir / rel, text); }

    // The start of rxifit with the line list given.
    std::unique_ptr<FitRun> started(const std::string& lines) {
        write("data/lines.dat", lines);
        test::ScopedCwd cwd(dir.path());
        auto run = std::make_unique<FitRun>(kRxifit);
        start_fit_run(*run, true);
        return run;
    }

    // Line q's relative intensity from the by-name terms, for the element
    // sample set.
    static double by_name(const FitRun& run, int q, const ELayerSet& set) {
        const LineRec& rec = run.inputs.lines[static_cast<size_t>(q)];
        const test::ByNameSums s =
            test::scatter_sums_by_name(run.context(), run.formfactors, run.ad->elemtab.elemsym(rec.Z),
                                       rec.line.c_str(), set, run.spectra[static_cast<size_t>(q)]);
        return s.sample / s.pure;
    }

    static double fraction(const ELayerSet& set, const char* sym) {
        const ELayer& top = getelayer(set, 0);
        return elemfrac(top, findelem(top, sym, MissingElement::Fatal));
    }
    static void set_fraction(ELayerSet& set, const char* sym, double w) {
        ELayer& top = set.setlagen[0];
        top.reeks[static_cast<size_t>(findelem(top, sym, MissingElement::Fatal))].fractie = w;
    }

    // The pass on copies of the run's samples; its output, its result in nl.
    std::string pass(FitRun& run, ELayerSet& es, CLayerSet& cs, int threads, int& nl) {
        test::ScopedCwd cwd(dir.path());
        return test::captured_stdout([&] { nl = simcorr(run, es, cs, threads); });
    }

    test::TempDir dir;
};

TEST_F(Simcorr_, LinesWhoseIntensitiesAgreeKeepTheirFractions) {
    for (int threads : {1, 3}) {
        auto run = started("Fe ka1 1.0 0.5\nNi ka1 1.0 0.1\n");
        ELayerSet es = run->esample;
        CLayerSet cs = run->csample;
        const double rc0 = by_name(*run, 0, es), rc1 = by_name(*run, 1, es);
        run->rxi = {rc0, rc1};
        const double fe = fraction(es, "Fe"), ni = fraction(es, "Ni"), cr = fraction(es, "Cr");
        int nl = -1;
        const std::string out = pass(*run, es, cs, threads, nl);
        EXPECT_EQ(run->rxi_calc[0], rc0) << threads;
        EXPECT_NEAR(run->rxi_calc[1], rc1, 1e-14 * rc1) << threads;
        EXPECT_DOUBLE_EQ(fraction(es, "Fe"), fe);
        EXPECT_DOUBLE_EQ(fraction(es, "Ni"), ni);
        EXPECT_EQ(fraction(es, "Cr"), cr);  // no line's analyte
        EXPECT_NE(out.find(record(0, rc0, fe, fe)), std::string::npos) << out;
        EXPECT_NE(out.find(record(1, rc1, ni, ni)), std::string::npos) << out;
        // The compound sample listed last, with its layer count returned.
        EXPECT_EQ(nl, 1);
        const size_t at = out.rfind("Number of layers with compounds is 1 \n");
        ASSERT_NE(at, std::string::npos) << out;
        EXPECT_GT(at, out.find("sim line 1 "));
        // "uitvoer" is emptied and nothing is written to it.
        EXPECT_EQ(test::read_file(dir / "uitvoer"), "");
    }
}

TEST_F(Simcorr_, TwoLinesOfOneElementScaleItInTurn) {
    auto run = started("Fe ka1 1.0 0.5\nFe ka1 1.0 0.5\n");
    write("uitvoer", "left from before\n");
    ELayerSet es = run->esample;
    CLayerSet cs = run->csample;
    const double w0 = fraction(es, "Fe");
    const double rc0 = by_name(*run, 0, es);
    run->rxi = {1.1 * rc0, 0.0};
    const double c0 = (w0 * run->rxi[0]) / rc0;
    ELayerSet after_first = es;
    set_fraction(after_first, "Fe", c0);
    const double rc1 = by_name(*run, 1, after_first);
    run->rxi[1] = 0.95 * rc1;
    const double c1 = (c0 * run->rxi[1]) / rc1;

    int nl = -1;
    const std::string out = pass(*run, es, cs, 1, nl);
    EXPECT_EQ(run->rxi_calc[0], rc0);
    EXPECT_EQ(run->rxi_calc[1], rc1);
    EXPECT_EQ(fraction(es, "Fe"), c1);
    EXPECT_NE(out.find(record(0, rc0, w0, c0)), std::string::npos) << out;
    EXPECT_NE(out.find(record(1, rc1, c0, c1)), std::string::npos) << out;
    EXPECT_EQ(test::read_file(dir / "uitvoer"), "");

    // The compound fraction of Fe fitted towards the corrected fraction.
    EXPECT_NEAR(cs.layers[0].comps[0].wfract, c1, 1e-3);
    EXPECT_EQ(nl, 1);
}

TEST_F(Simcorr_, RefusesAComputedIntensityOfZero) {
    auto run = started("Ni ka1 1.0 0.1\nFe ka1 1.0 0.5\n");
    ELayerSet es = run->esample;
    CLayerSet cs = run->csample;
    set_fraction(es, "Fe", 0.0);
    ASSERT_EQ(by_name(*run, 1, es), 0.0);
    const double ni = fraction(es, "Ni");
    std::string text;
    const std::string out = test::captured_stdout([&] {
        test::ScopedCwd cwd(dir.path());
        text = test::fatal_text([&] { simcorr(*run, es, cs, 1); });
    });
    EXPECT_EQ(text, "Computed relative intensity of Fe ka1 is 0: its fraction cannot be corrected \n");
    EXPECT_EQ(fraction(es, "Fe"), 0.0);
    EXPECT_NE(fraction(es, "Ni"), ni);  // the line before was corrected
    EXPECT_NE(out.find("sim line 0 "), std::string::npos) << out;
    EXPECT_EQ(out.find("sim line 1 "), std::string::npos) << out;
}

// The pass loads the tables, settings and lines anew. What was built from
// the run before it (the intensity context, an objective and its conversion
// plan) refers to the run's tables and reads them after the pass: an
// objective made before the pass and first evaluated after it (its lookups
// by name made then) gives the value of one made after it.
TEST_F(Simcorr_, ObjectsBuiltBeforeThePassReadTheReloadedTables) {
    auto run = started("Fe ka1 1.0 0.5\nNi ka1 1.0 0.1\n");
    {
        test::ScopedCwd cwd(dir.path());
        pure_intensities(*run);
    }
    ELayerSet es = run->esample;
    CLayerSet cs = run->csample;
    const IntensityContext ctx = run->context();
    Ssqrxi early(*run);
    Vertex v;
    getpars(run->csample, std::span<double>(v.par, static_cast<size_t>(run->nfree)));
    const Vertex start = v;

    int nl = -1;
    pass(*run, es, cs, 1, nl);
    EXPECT_EQ(&ctx.ad, run->ad.get());
    EXPECT_EQ(&ctx.settings, &run->inputs.settings);

    ASSERT_EQ(early(v), 0);
    Ssqrxi late(*run);
    Vertex w = start;
    ASSERT_EQ(late(w), 0);
    EXPECT_EQ(v.val, w.val);
    EXPECT_GT(v.val, 0.0);
}

}  // namespace
}  // namespace xrf
