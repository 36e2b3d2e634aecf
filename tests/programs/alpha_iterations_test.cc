// The concentration iterations: conciter on coefficient tables set by hand
// (its fixed point, its pass rules and limit, the map error), calc_relint
// against the closed form of the fixture tables, and fpiter's pass rules,
// limit, zero denominator and its return to a composition whose relative
// intensities it was given.
#include "programs/alpha/iterations.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/format.h"
#include "programs/alpha_fixture.h"

namespace xrf {
namespace {

using namespace test::z;
using test::AlphaRun, test::make_layer, test::one_layer;

const std::string kDash46 = "----------------------------------------------\n";
const std::string kDash47 = "-----------------------------------------------\n";

std::string conc_block(const std::vector<std::string>& rows) {
    std::string s = kDash46 + "Estimated conc. after first step rousseau algorithm\n";
    for (const std::string& r : rows) s += r;
    return s + kDash47;
}

TEST(Conciter, OneElementTakesTheMeasuredIntensity) {
    AlphaRun run({{Fe, "ka1"}}, one_layer(make_layer(1.0, {{Fe, 0.3}})), {{20.0, 1.0}});
    run.rxi = {0.42};
    const AlphaTables t(1, 1);
    int passes = 0;
    const std::string out = test::captured_stdout([&] { passes = conciter(run.lines(), t, run.sample); });
    EXPECT_EQ(run.top().reeks[0].fractie, 0.42);
    EXPECT_EQ(passes, 2);  // the second pass moves nothing
    EXPECT_EQ(out, conc_block({"conc. Fe is 0.42\n"}));
}

// Two elements: no cross term exists (reading one would be fatal); the
// result solves C_i = R_i (1 + (a_ij + a_ijj (1 - C_i)) C_j) for both lines.
TEST(Conciter, TwoElementsReachTheFixedPoint) {
    AlphaRun run({{Fe, "ka1"}, {Ni, "ka1"}}, one_layer(make_layer(1.0, {{Fe, 0.5}, {Ni, 0.5}})), {{20.0, 1.0}});
    run.rxi = {0.55, 0.31};
    AlphaTables t(2, 2);
    t.set_binary(0, 1, 0.35, -0.1);
    t.set_binary(1, 0, -0.2, 0.08);
    int passes = 0;
    const std::string out = test::captured_stdout([&] { passes = conciter(run.lines(), t, run.sample); });
    const double fe = run.top().reeks[0].fractie, ni = run.top().reeks[1].fractie;
    EXPECT_NEAR(fe, 0.55 * (1.0 + (0.35 - 0.1 * (1.0 - fe)) * ni), 1e-10);
    EXPECT_NEAR(ni, 0.31 * (1.0 + (-0.2 + 0.08 * (1.0 - ni)) * fe), 1e-10);
    EXPECT_GT(passes, 2);
    EXPECT_LT(passes, 100);
    EXPECT_EQ(out.find("Warning"), std::string::npos);
}

// concfac with three elements: each pair once, from its [earlier][later] cell.
TEST(Conciter, MatrixFactorCountsEachPairOnce) {
    AlphaTables t(1, 3);
    t.set_binary(0, 0, 0.1, 0.2);
    t.set_binary(0, 2, -0.3, 0.4);
    t.set_ternary(0, 0, 2, 0.7);
    const std::vector<El> els = {{"Cr", 0.2, Cr}, {"Fe", 0.5, Fe}, {"Ni", 0.3, Ni}};
    const std::vector<int> map = {1};
    const double expected = 1.0 + (0.1 + 0.2 * 0.5) * 0.2 + (-0.3 + 0.4 * 0.5) * 0.3 + 0.7 * 0.2 * 0.3;
    EXPECT_NEAR(concfac(t, 0, els.data(), 3, map), expected, 1e-15);
}

// Two lines of one element with different estimates move the shared
// fraction back and forth: the pass limit ends it, with one warning line and
// the last fractions printed.
TEST(Conciter, StopsAtThePassLimitWithAWarning) {
    AlphaRun run({{Fe, "ka1"}, {Fe, "kb1"}}, one_layer(make_layer(1.0, {{Fe, 0.4}})), {{20.0, 1.0}});
    run.rxi = {0.3, 0.5};
    const AlphaTables t(2, 1);
    int passes = 0;
    const std::string out = test::captured_stdout([&] { passes = conciter(run.lines(), t, run.sample); });
    EXPECT_EQ(passes, kMaxPasses);
    EXPECT_EQ(out, "Warning maximum # passes (1000) reached in conciter: fractions not settled \n" +
                       conc_block({"conc. Fe is 0.5\n", "conc. Fe is 0.5\n"}));
}

TEST(Conciter, LineWithoutItsElementInTheTopLayerIsFatal) {
    ELayerSet s = one_layer(make_layer(1.0, {{Cr, 0.4}, {Fe, 0.6}}));
    s.setlagen.push_back(make_layer(1.0, {{Ni, 1.0}}));  // a deeper layer does not count
    AlphaRun run({{Fe, "ka1"}, {Ni, "ka1"}}, s, {{20.0, 1.0}});
    const AlphaTables t(2, 2);
    AlphaLines l = run.lines();
    EXPECT_EQ(test::fatal_text([&] { conciter(l, t, run.sample); }),
              "error in finding element Ni  belonging to line 1\n");
    EXPECT_EQ(test::fatal_text([&] { fpiter(l, run.sample); }),
              "error in finding element Ni  belonging to line 1\n");
}

TEST(Conciter, DivergingFractionIsFatal) {
    AlphaRun run({{Fe, "ka1"}, {Ni, "ka1"}}, one_layer(make_layer(1.0, {{Fe, 0.5}, {Ni, 0.5}})), {{20.0, 1.0}});
    run.rxi = {0.9, 0.9};
    AlphaTables t(2, 2);
    t.set_binary(0, 1, 50.0, 0.0);
    t.set_binary(1, 0, 50.0, 0.0);
    EXPECT_EQ(test::fatal_text([&] { test::captured_stdout([&] { conciter(run.lines(), t, run.sample); }); }),
              "conciter: the fraction of Fe (line 0) is no longer a finite number \n");
}

// A Ti-Fe layer of 0.05 g/cm2: Fe K lines excite Ti, and the layer is thin.
class Fpiter : public ::testing::Test {
protected:
    AlphaRun run{{{Ti, "ka1"}, {Fe, "ka1"}},
                 one_layer(make_layer(0.05, {{Ti, 0.35}, {Fe, 0.65}})),
                 {{12.0, 1.0}, {20.0, 0.6}, {30.0, 0.3}}};

    void SetUp() override {
        AlphaLines l = run.lines();
        run.in_dir([&] { return calc_alphas(l, run.sample, 2); });
    }
    double relint_at(double ti, double fe) {
        run.top().reeks[0].fractie = ti;
        run.top().reeks[1].fractie = fe;
        AlphaLines l = run.lines();
        return calc_relint(l, run.sample);
    }
    // rxi := the relative intensities of the composition (ti, fe).
    void measured_at(double ti, double fe) {
        relint_at(ti, fe);
        run.rxi = run.rxi_calc;
    }
    int fp(int max_passes, std::string* out = nullptr) {
        int passes = 0;
        const std::string o = test::captured_stdout([&] {
            AlphaLines l = run.lines();
            passes = fpiter(l, run.sample, max_passes);
        });
        if (out) *out = o;
        return passes;
    }
};

// calc_relint without enhancement: Fe ka1 in the layer against the closed
// form; Ti ka1 is above it (enhanced by Fe).
TEST_F(Fpiter, RelativeIntensitiesOfTheCurrentComposition) {
    run.rxi = {0.2, 0.5};
    const double ssq = relint_at(0.35, 0.65);
    const ELayer top = run.top();
    const double fe = test::closed_primary(Fe, "ka1", top, run.points) /
                      test::closed_primary(Fe, "ka1", make_layer(100.0, {{Fe, 1.0}}), run.points);
    const double ti_primary = test::closed_primary(Ti, "ka1", top, run.points) /
                              test::closed_primary(Ti, "ka1", make_layer(100.0, {{Ti, 1.0}}), run.points);
    EXPECT_NEAR(run.rxi_calc[1], fe, 1e-6 * fe);
    EXPECT_GT(run.rxi_calc[0], ti_primary * 1.01);
    EXPECT_EQ(run.rxi_calc[0], run.isample[0] / run.ipure[0]);
    const double d0 = run.rxi_calc[0] - 0.2, q0 = 1.0 - run.rxi_calc[0] / 0.2;
    const double d1 = run.rxi_calc[1] - 0.5, q1 = 1.0 - run.rxi_calc[1] / 0.5;
    EXPECT_NEAR(ssq, d0 * d0 + q0 * q0 + d1 * d1 + q1 * q1, 1e-14);
}

// Measured intensities of Ti 0.35, Fe 0.65; from Ti 0.5, Fe 0.5 fpiter
// comes back to them within its stop rule (a summed relative change of at
// most 0.1 % in the last pass).
TEST_F(Fpiter, ReturnsToTheCompositionOfTheMeasuredIntensities) {
    measured_at(0.35, 0.65);
    relint_at(0.5, 0.5);
    std::string out;
    const int passes = fp(kMaxPasses, &out);
    EXPECT_GT(passes, 2);
    const double ti = run.top().reeks[0].fractie, fe = run.top().reeks[1].fractie;
    EXPECT_NEAR(ti, 0.35, 0.002 * 0.35);
    EXPECT_NEAR(fe, 0.65, 0.002 * 0.65);
    const std::string head = cformat("element  weightfraction\n-----------------------\nTi       %g\nFe       %g\nSsq is ", ti, fe);
    ASSERT_EQ(out.substr(0, head.size()), head);
    EXPECT_LT(std::strtod(out.c_str() + head.size(), nullptr), 1e-4);  // of the composition before the last pass
}

// Always one pass: at the composition of the measured intensities the first
// pass moves nothing (its summed change is 0) and ends the iteration.
TEST_F(Fpiter, AlwaysRunsOnePass) {
    measured_at(0.35, 0.65);
    EXPECT_EQ(fp(kMaxPasses), 1);
    EXPECT_NEAR(run.top().reeks[0].fractie, 0.35, 1e-12);
}

// A first Ssq of 1000 or more is no fall from the start value 1000: one pass,
// whose updates stay.
TEST_F(Fpiter, FirstSsqOfAThousandEndsAfterOnePass) {
    measured_at(0.35, 0.65);
    run.rxi[0] *= 1e-3;  // (1 - Rc/R)^2 near 1e6
    relint_at(0.35, 0.65);
    std::string out;
    EXPECT_EQ(fp(kMaxPasses, &out), 1);
    EXPECT_NE(run.top().reeks[0].fractie, 0.35);
    EXPECT_NE(out.find("Ssq is "), std::string::npos);
}

TEST_F(Fpiter, StopsAtThePassLimitWithAWarning) {
    measured_at(0.35, 0.65);
    relint_at(0.5, 0.5);
    std::string out;
    EXPECT_EQ(fp(1, &out), 1);
    EXPECT_EQ(out.rfind("Warning maximum # passes (1) reached in fpiter: fractions not settled \n"
                        "element  weightfraction\n", 0),
              0u)
        << out;
}

// A layer of the pure analyte as thick as the pure reference: Rc = 1 and,
// with C = 1, the hyperbolic denominator (C - Rc) R + (1 - C) Rc is 0.
TEST(FpiterDenominator, ZeroDenominatorIsFatal) {
    AlphaRun run({{Fe, "ka1"}}, one_layer(make_layer(100.0, {{Fe, 1.0}})), {{20.0, 1.0}});
    AlphaLines l = run.lines();
    run.in_dir([&] { return calc_alphas(l, run.sample, 1); });
    run.rxi = {0.5};
    EXPECT_EQ(test::fatal_text([&] { fpiter(l, run.sample); }),
              "fpiter: the hyperbolic correction of line 0 (Fe ka1) divides by zero \n");
}

// Measured intensities of Ti 0.35, Fe 0.65 in a layer of 0.3 g/cm2; from
// 0.5 g/cm2 and Ti 0.5, Fe 0.5 the thickness loop comes back to both.
TEST_F(Fpiter, ThicknessLoopReturnsToTheThicknessOfTheMeasuredIntensities) {
    run.top().massthickness = 0.3;
    measured_at(0.35, 0.65);
    run.top().massthickness = 0.5;
    run.top().reeks[0].fractie = 0.5;
    run.top().reeks[1].fractie = 0.5;
    AlphaLines l = run.lines();
    const std::string out = test::captured_stdout([&] { thickloop(l, run.sample); });
    ASSERT_EQ(out.rfind("thickness layer 0 is 0.5 \nelement  weightfraction\n", 0), 0u) << out;
    const double t = run.top().massthickness;
    EXPECT_NEAR(t, 0.3, 0.003) << out;
    EXPECT_NEAR(run.top().reeks[0].fractie, 0.35, 0.0035) << out;
    EXPECT_NEAR(run.top().reeks[1].fractie, 0.65, 0.0065) << out;
    EXPECT_NE(out.find(cformat("curr. thickness is %g\n", t)), std::string::npos) << out;
    EXPECT_EQ(out.substr(out.size() - cformat("curr. thickness is %g\n", t).size()), cformat("curr. thickness is %g\n", t));
}

// A start 0.1 % or less from 1000 g/cm2 (the loop's first previous value)
// never enters the loop.
TEST_F(Fpiter, ThicknessNearAThousandNeverEntersTheLoop) {
    run.top().massthickness = 1000.9;
    AlphaLines l = run.lines();
    EXPECT_EQ(test::captured_stdout([&] { thickloop(l, run.sample); }), "thickness layer 0 is 1000.9 \n");
    run.top().massthickness = 1001.1;
    EXPECT_NE(test::captured_stdout([&] { thickloop(l, run.sample); }).find("element  weightfraction"),
              std::string::npos);
}

// Fractions that already sum to 1 after fpiter leave the thickness as it is:
// one pass.
TEST_F(Fpiter, FractionsSummingToOneEndTheLoopAfterOnePass) {
    measured_at(0.35, 0.65);  // at 0.05 g/cm2; fpiter moves nothing
    AlphaLines l = run.lines();
    const std::string out = test::captured_stdout([&] { thickloop(l, run.sample); });
    EXPECT_EQ(run.top().massthickness, 0.05);
    size_t blocks = 0;
    for (size_t at = out.find("element  weightfraction"); at != std::string::npos;
         at = out.find("element  weightfraction", at + 1))
        ++blocks;
    EXPECT_EQ(blocks, 1u) << out;
    EXPECT_NE(out.find("sum of fracts el is 1 \ncurr. thickness is 0.05\n"), std::string::npos) << out;
}

TEST(Sumfractel, AddsTheFractionsOfOneLayer) {
    ELayerSet s = one_layer(make_layer(1.0, {{Cr, 0.25}, {Fe, 0.5}, {Ni, 0.125}}));
    s.setlagen.push_back(make_layer(1.0, {{Ti, 1.0}}));
    EXPECT_EQ(sumfractel(s, 0), 0.875);
    EXPECT_EQ(sumfractel(s, 1), 1.0);
    EXPECT_EQ(test::fatal_text([&] { sumfractel(s, 2); }), "Sample holds no layer 2 \n");
}

}  // namespace
}  // namespace xrf
