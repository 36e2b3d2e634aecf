// The fit family's run, objective and resolved line terms, in process on the
// rxifit example (examples/rxifit) with the generated atomic data.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "intensity/fitline.h"
#include "intensity/primary.h"
#include "intensity/secondary.h"
#include "programs/rxifit/fitrun.h"
#include "programs/rxifit/ssqrxi.h"
#include "sample/compounds.h"
#include "sample/elayers.h"
#include "support/testutil.h"

namespace xrf {
namespace {

namespace fs = std::filesystem;

// The inputs of examples/rxifit.
const std::vector<std::string> kExampleInputs = {"spectrum.dat", "data/pwsettings.dat", "data/complist.dat",
                                                 "data/lines.dat", "data/sample.dat"};

// The example's start steps up to the pure intensities (no form factors).
class FitExample : public ::testing::Test {
protected:
    void SetUp() override {
        test::copy_files(fs::path(XRF_SOURCE_DIR) / "examples/rxifit", dir.path(), kExampleInputs);
        test::link_atomdata(dir.path());
        cwd = std::make_unique<test::ScopedCwd>(dir.path());
        start_fit_run(run, false);
        pure_intensities(run);
    }
    void TearDown() override { cwd.reset(); }

    // A vertex with the sample's start parameters, then the given changes.
    Vertex start_vertex() const {
        Vertex v;
        getpars(run.csample, std::span<double>(v.par, static_cast<size_t>(run.nfree)));
        return v;
    }

    test::TempDir dir;
    std::unique_ptr<test::ScopedCwd> cwd;
    FitRun run{kRxifit};
};

// Line q's sample intensity from the by-name fit-family terms, in the loop
// of the objective: P = primint * I_c, S = enhsum(P), I = (P + S) + I.
double by_name_sum(const FitRun& run, int q, const ELayerSet& set) {
    const IntensityContext ctx = run.context();
    const LineTables tabs = run.line_tables();
    const LineRec& rec = run.inputs.lines[static_cast<size_t>(q)];
    const char* sym = run.ad->elemtab.elemsym(rec.Z);
    const Spectrum& sp = run.spectra[static_cast<size_t>(q)];
    double I = 0.0;
    for (size_t c = 0; c < sp.size(); ++c) {
        const double P = primint(ctx, tabs, q, static_cast<int>(c), getelayer(set, 0)) * sp[c].intensity;
        const double S = enhsum(ctx, *run.mutab, sym, rec.line.c_str(), sp[c].lambda, set, 0, P, q, static_cast<int>(c));
        I = (P + S) + I;
    }
    return I;
}

TEST_F(FitExample, StartStepsFillTheRun) {
    EXPECT_EQ(run.nlines(), 4);
    EXPECT_EQ(run.nfree, 4);
    EXPECT_EQ(run.nspec, 25);
    ASSERT_EQ(run.spectra.size(), 4u);
    EXPECT_EQ(run.rxi[2], 3.167664e-02);
    // The pure elements' intensities are intsplit's bulkint on the example's
    // spectrum (printed by intsplit run on the example's lines), computed by
    // pilabda rather than primint.
    const double bulkint[] = {3.437393e+02, 2.913781e+02, 5.031528e+02, 3.602366e+02};
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(run.ipure[i] / bulkint[i], 1.0, 1e-6) << i;
}

TEST_F(FitExample, ResolvedLineTermsAreThoseOfPrimintAndEnhsum) {
    const IntensityContext ctx = run.context();
    const LineTables tabs = run.line_tables();
    std::vector<FitLineTerms> terms;
    for (int q = 0; q < run.nlines(); ++q) terms.emplace_back(ctx, tabs, q);
    ELayerSet set;
    // Three compositions and thicknesses, the same elements.
    const double fractions[3][4] = {{0.7, 0.18, 0.1, 0.02}, {0.2, 0.5, 0.25, 0.05}, {0.0, 0.9, 0.1, 1.0}};
    const double thickness[3] = {0.004, 0.5, 100.0};
    for (int k = 0; k < 3; ++k) {
        for (int j = 0; j < 4; ++j) run.csample.layers[0].comps[j].wfract = fractions[k][j];
        run.csample.layers[0].massthickness = thickness[k];
        comp2elem(run.csample, set, run.ad->elemtab);
        for (int q = 0; q < run.nlines(); ++q) EXPECT_EQ(terms[q].sum(set), by_name_sum(run, q, set)) << k << " " << q;
    }
    // A layer with other elements (Mn gone) is resolved anew.
    ELayerSet fecrni;
    fecrni.setlagen.push_back(ELayer{0.01, {{"Cr", 0.2, 24}, {"Fe", 0.7, 26}, {"Ni", 0.1, 28}}});
    for (int q = 0; q < 3; ++q) EXPECT_EQ(terms[q].sum(fecrni), by_name_sum(run, q, fecrni)) << q;
    EXPECT_EQ(test::fatal_text([&] { terms[3].sum(fecrni); }), "Element Mn not in layer \n");
}

TEST_F(FitExample, ConversionPlanIsComp2elem) {
    const Comp2elemPlan plan(run.csample, run.ad->elemtab);
    ELayerSet in_place, reference;
    const double fractions[3][4] = {{0.68, 0.19, 0.105, 0.02}, {0.0, 0.3, 0.0, 0.02}, {1.0, 1.0, 1.0, 1.0}};
    for (const auto& f : fractions) {
        for (int j = 0; j < 4; ++j) run.csample.layers[0].comps[j].wfract = f[j];
        const double sum = plan.convert(run.csample, in_place);
        EXPECT_EQ(sum, comp2elem(run.csample, reference, run.ad->elemtab));
        ASSERT_EQ(in_place.nlayers(), 1);
        const ELayer& a = in_place.setlagen[0];
        const ELayer& b = reference.setlagen[0];
        EXPECT_EQ(a.massthickness, b.massthickness);
        ASSERT_EQ(a.nel(), b.nel());
        for (int e = 0; e < a.nel(); ++e) {
            EXPECT_EQ(a.reeks[e].sym, b.reeks[e].sym);
            EXPECT_EQ(a.reeks[e].Z, b.reeks[e].Z);
            EXPECT_EQ(a.reeks[e].fractie, b.reeks[e].fractie);
        }
    }
}

TEST_F(FitExample, SsqrxiBoundsRejectWithoutTouchingAnything) {
    Ssqrxi ssqrxi(run);
    Vertex v = start_vertex();
    ASSERT_EQ(ssqrxi(v), 0);
    const CLayerSet sample = run.csample;
    const std::vector<double> rxi_calc = run.rxi_calc, isample = run.isample;
    struct Case {
        int i;
        double value;
        int result;
    };
    const Case cases[] = {{0, 0.0, 0},   {1, 1.0, 0},  {1, -1e-300, 1}, {2, 1.0000000000000002, 1},
                          {0, -0.5, 1}, {3, NAN, 1}, {0, 1.2, 1}};
    for (const Case& c : cases) {
        Vertex w = start_vertex();
        w.par[c.i] = c.value;
        w.val = -1.0;
        ASSERT_EQ(ssqrxi(w), c.result) << c.i << " " << c.value;
        if (c.result == 0) {
            Vertex held;
            getpars(run.csample, std::span<double>(held.par, 4));
            EXPECT_EQ(held.par[c.i], c.value);
            ASSERT_EQ(ssqrxi(v), 0);  // back to the start
            continue;
        }
        EXPECT_EQ(w.val, 10000.0);
        EXPECT_EQ(run.rxi_calc, rxi_calc);
        EXPECT_EQ(run.isample, isample);
        EXPECT_EQ(run.csample.layers[0].massthickness, sample.layers[0].massthickness);
        for (int j = 0; j < 4; ++j) EXPECT_EQ(run.csample.layers[0].comps[j].wfract, sample.layers[0].comps[j].wfract);
    }
}

TEST_F(FitExample, SsqrxiAcceptedEvaluation) {
    Ssqrxi ssqrxi(run);
    Vertex v = start_vertex();
    ASSERT_EQ(ssqrxi(v), 0);
    // The sample holds the parameters, the element sample is released and
    // rxi_calc is isample over ipure.
    EXPECT_EQ(run.csample.layers[0].massthickness, 0.0042);
    EXPECT_EQ(run.csample.layers[0].comps[2].wfract, 0.105);
    EXPECT_EQ(run.esample.nlayers(), 0);
    for (int q = 0; q < 4; ++q) {
        EXPECT_EQ(run.rxi_calc[q], run.isample[q] / run.ipure[q]);
        ELayerSet set;
        comp2elem(run.csample, set, run.ad->elemtab);
        EXPECT_EQ(run.isample[q], by_name_sum(run, q, set)) << q;
    }
}

TEST_F(FitExample, SsqrxiPenaltyAndLineTerms) {
    Ssqrxi ssqrxi(run);
    // Fractions summing to 0.9 (Mn fixed at 0.02): with every measured value
    // equal to the computed one only the penalty (1 - 0.9)^2 is left.
    Vertex v = start_vertex();
    v.par[1] = 0.60;
    v.par[2] = 0.18;
    v.par[3] = 0.10;
    ASSERT_EQ(ssqrxi(v), 0);
    run.rxi = run.rxi_calc;
    ASSERT_EQ(ssqrxi(v), 0);
    EXPECT_NEAR(v.val, 0.01, 1e-15);
    // Fractions summing to 1: no penalty, and one line 10 % off counts by
    // its absolute and its relative deviation.
    v.par[1] = 0.70;
    ASSERT_EQ(ssqrxi(v), 0);
    run.rxi = run.rxi_calc;
    ASSERT_EQ(ssqrxi(v), 0);
    EXPECT_NEAR(v.val, 0.0, 1e-30);
    const double rc = run.rxi_calc[1];
    run.rxi[1] = 1.1 * rc;
    ASSERT_EQ(ssqrxi(v), 0);
    const double expect = (rc - 1.1 * rc) * (rc - 1.1 * rc) + (1.0 - 1.0 / 1.1) * (1.0 - 1.0 / 1.1);
    EXPECT_NEAR(v.val, expect, 1e-15);
}

// Two lines of one element (Fe ka and Fe kb1) besides Cr ka, each measured
// at a value of its own: every line counts against its own measured value,
// with its own computed value (the by-name terms over ipure).
TEST_F(FitExample, SsqrxiTwoLinesOfOneElement) {
    test::write_file(dir / "data/lines.dat", "Fe ka 1.0 0.40\nFe kb1 1.0 0.05\nCr ka 1.0 0.16\n");
    FitRun two{kRxifit};
    start_fit_run(two, false);
    pure_intensities(two);
    ASSERT_EQ(two.nlines(), 3);
    const double R[3] = {0.40, 0.05, 0.16};
    for (int q = 0; q < 3; ++q) ASSERT_EQ(two.rxi[q], R[q]);

    Ssqrxi ssqrxi(two);
    Vertex v;
    getpars(two.csample, std::span<double>(v.par, static_cast<size_t>(two.nfree)));
    ASSERT_EQ(ssqrxi(v), 0);

    ELayerSet set;
    const double sumf = comp2elem(two.csample, set, two.ad->elemtab);
    double Rc[3];
    for (int q = 0; q < 3; ++q) {
        Rc[q] = by_name_sum(two, q, set) / two.ipure[q];
        EXPECT_EQ(two.rxi_calc[q], Rc[q]) << q;
    }
    ASSERT_NE(Rc[0], Rc[1]);
    const auto line_terms = [&](const double* r) {
        double sum = 0.0;
        for (int q = 0; q < 3; ++q) {
            const double relative = 1.0 - Rc[q] / r[q];
            sum += (Rc[q] - r[q]) * (Rc[q] - r[q]) + relative * relative;
        }
        return sum;
    };
    const double expected = (1.0 - sumf) * (1.0 - sumf) + line_terms(R);
    EXPECT_NEAR(v.val, expected, 1e-14 * expected);
    // Each Fe line against the other's value, or both against the first's,
    // would be far off.
    const double exchanged[3] = {R[1], R[0], R[2]}, first[3] = {R[0], R[0], R[2]};
    EXPECT_GT(std::fabs(line_terms(exchanged) - line_terms(R)), 1e-3 * expected);
    EXPECT_GT(std::fabs(line_terms(first) - line_terms(R)), 1e-3 * expected);
}

TEST_F(FitExample, QuotientsMustBeDefined) {
    struct Case {
        std::function<void(FitRun&)> change;
        std::string message;
    };
    const Case cases[] = {
        {[](FitRun& r) { r.rxi[1] = 0.0; }, "Measured relative intensity of Cr ka is 0: the fit cannot divide by it \n"},
        {[](FitRun& r) { r.rxi[3] = INFINITY; }, "Measured relative intensity of Mn ka is not a finite number \n"},
        {[](FitRun& r) { r.ipure[2] = 0.0; }, "Pure-element intensity of Ni ka is 0: no spectrum point excites the line \n"},
        {[](FitRun& r) { r.nfree = 0; }, "Sample ./data/sample.dat has no free parameter: nothing to fit \n"},
    };
    for (const Case& c : cases) {
        const std::vector<double> rxi = run.rxi, ipure = run.ipure;
        const int nfree = run.nfree;
        c.change(run);
        EXPECT_EQ(test::fatal_text([&] {
                      require_free_parameters(run);
                      require_fit_quotients(run);
                  }),
                  c.message);
        run.rxi = rxi;
        run.ipure = ipure;
        run.nfree = nfree;
    }
    EXPECT_EQ(test::fatal_text([&] { require_fit_quotients(run); }), "");
}

TEST_F(FitExample, AReportWithANumberThatIsNotFinite) {
    const Simplex s(run.nfree);
    run.rxi_calc[2] = NAN;
    EXPECT_EQ(test::captured_stdout([&] {
                  EXPECT_EQ(test::fatal_text([&] { print_fit_report(run, s); }),
                            "Computed relative intensity of Ni ka is not a finite number \n");
              }),
              "");
    run.rxi_calc[2] = 0.03;
    run.csample.layers[0].comps[1].wfract = INFINITY;
    EXPECT_EQ(test::fatal_text([&] { print_fit_report(run, s); }), "Fraction of compound Cr is not a finite number \n");
}

}  // namespace
}  // namespace xrf
