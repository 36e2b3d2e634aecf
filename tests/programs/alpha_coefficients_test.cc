// The influence coefficients: the formulas against a matrix model with known
// coefficients, calc_alphas against the closed form of the fixture tables
// (no secondary fluorescence: the coefficient is the absorption contrast),
// the cells written and left unwritten, and zpoly against values summed by
// hand from its table.
#include "programs/alpha/coefficients.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "programs/alpha_fixture.h"

namespace xrf {
namespace {

using namespace test::z;
using test::AlphaRun, test::make_layer, test::one_layer;

// Relative intensity of the analyte in the matrix model C_i = R_i M_i.
struct Model {
    double aj, bj;  // a_ij, a_ijj of element j
    double ak, bk;  // of element k
    double cjk;     // a_ijk
    double R(double ci, double cj, double ck) const {
        const double M = 1.0 + (aj + bj * (1.0 - ci)) * cj + (ak + bk * (1.0 - ci)) * ck + cjk * cj * ck;
        return ci / M;
    }
};

TEST(AlphaFormulas, RecoverTheCoefficientsOfTheMatrixModel) {
    const Model models[] = {
        {0.37, -0.21, -0.12, 0.4, 0.15},
        {-0.6, 0.05, 2.5, -1.1, -0.8},
        {0.0, 0.0, 0.0, 0.0, 0.0},
    };
    for (const Model& m : models) {
        const BinaryCoefs b = binary_coefs(m.R(0.2, 0.8, 0.0), m.R(0.8, 0.2, 0.0));
        EXPECT_NEAR(b.aij, m.aj, 1e-13);
        EXPECT_NEAR(b.aijj, m.bj, 1e-13);
        const double c = ternary_coef(m.R(0.3, 0.35, 0.35), m.R(0.3, 0.7, 0.0), m.R(0.3, 0.0, 0.7));
        // The ternaries at C_i = 0.3 see a_ij + 0.7 a_ijj, which the pair of
        // single-element ternaries takes out again.
        EXPECT_NEAR(c, m.cjk, 1e-12);
    }
}

TEST(AlphaFormulas, StandardsHoldTheirElementsInOrderAtOneHundredGramsPerSquareCentimetre) {
    const ElemTab& tab = test::alpha_data().elemtab;
    const ELayerSet b = mkbinary(tab, "Fe", "Cr", 0.2);
    ASSERT_EQ(b.nlayers(), 1);
    const ELayer& lb = getelayer(b, 0);
    EXPECT_EQ(lb.massthickness, 100.0);
    ASSERT_EQ(lb.nel(), 2);
    EXPECT_EQ(lb.reeks[0].sym, "Fe");
    EXPECT_EQ(lb.reeks[0].Z, Fe);
    EXPECT_EQ(lb.reeks[1].sym, "Cr");
    EXPECT_EQ(lb.reeks[1].fractie, 1.0 - 0.2);
    const ELayerSet t = mkternary(tab, "Fe", "Cr", "Ni", 0.3, 0.7);
    const ELayer& lt = getelayer(t, 0);
    ASSERT_EQ(lt.nel(), 3);
    EXPECT_EQ(lt.reeks[2].sym, "Ni");
    EXPECT_EQ(lt.reeks[2].Z, Ni);
    EXPECT_EQ(lt.reeks[2].fractie, 1.0 - 0.3 - 0.7);  // kept, with the fraction the subtraction leaves
}

// Fe ka1 in Fe, Cr and Ti: their K lines lie below the Fe K edge, so no
// secondary fluorescence; at one spectrum point the relative intensity of an
// infinitely thick layer is C_i chi_i / sum_x C_x chi_x and the binaries give
// a_ij = chi_j / chi_i - 1 at both compositions: a_ijj and a_ijk vanish.
TEST(CalcAlphas, OnePointWithoutEnhancementGivesTheAbsorptionContrast) {
    AlphaRun run({{Fe, "ka1"}}, one_layer(make_layer(0.8, {{Ti, 0.2}, {Cr, 0.3}, {Fe, 0.5}})), {{20.0, 1.0}});
    AlphaLines lines = run.lines();
    const AlphaTables t = run.in_dir([&] { return calc_alphas(lines, run.sample, 1); });
    const double chiFe = test::chi(Fe, Fe, "ka1", 20.0);
    const double contrast[] = {test::chi(Ti, Fe, "ka1", 20.0) / chiFe - 1.0,
                               test::chi(Cr, Fe, "ka1", 20.0) / chiFe - 1.0};
    for (int q = 0; q < 2; ++q) {
        EXPECT_NEAR(t.aij(0, q), contrast[q], 3e-6 * std::fabs(contrast[q])) << q;
        EXPECT_NEAR(t.aijj(0, q), 0.0, 1e-12) << q;
    }
    EXPECT_NEAR(t.aijk(0, 0, 1), 0.0, 1e-12);
    const double pure = test::closed_primary(Fe, "ka1", make_layer(100.0, {{Fe, 1.0}}), run.points);
    EXPECT_NEAR(run.ipure[0], pure, 1e-6 * pure);
    // isample holds the last standard's intensity: the binary of Cr at Fe 0.8.
    const double last = test::closed_primary(Fe, "ka1", make_layer(100.0, {{Fe, 0.8}, {Cr, 0.2}}), run.points);
    EXPECT_NEAR(run.isample[0], last, 1e-6 * last);
}

// With two spectrum points the binaries no longer lie on one straight line:
// a_ijj and a_ijk follow from the closed-form relative intensities of the
// standards by the formulas at the Part's compositions.
TEST(CalcAlphas, TwoPointsMatchTheClosedFormStandards) {
    const std::vector<test::Point> pts = {{12.0, 1.0}, {35.0, 2.5}};
    AlphaRun run({{Fe, "ka1"}}, one_layer(make_layer(0.8, {{Ti, 0.2}, {Cr, 0.3}, {Fe, 0.5}})), pts);
    AlphaLines lines = run.lines();
    const AlphaTables t = run.in_dir([&] { return calc_alphas(lines, run.sample, 1); });
    const double pure = test::closed_primary(Fe, "ka1", make_layer(100.0, {{Fe, 1.0}}), pts);
    auto R = [&](double fe, double ti, double cr) {
        return test::closed_primary(Fe, "ka1", make_layer(100.0, {{Fe, fe}, {Ti, ti}, {Cr, cr}}), pts) / pure;
    };
    const double E_ti = (0.2 / R(0.2, 0.8, 0.0) - 1.0) / 0.8, D_ti = (0.8 / R(0.8, 0.2, 0.0) - 1.0) / 0.2;
    EXPECT_NEAR(t.aij(0, 0), (4.0 * D_ti - E_ti) / 3.0, 1e-5);
    EXPECT_NEAR(t.aijj(0, 0), (E_ti - D_ti) * 5.0 / 3.0, 1e-5);
    EXPECT_GT(std::fabs(t.aijj(0, 0)), 1e-3);
    const double K = (0.3 / R(0.3, 0.35, 0.35) - 1.0) / 0.35;
    const double L = (0.3 / R(0.3, 0.7, 0.0) - 1.0) / 0.7;
    const double J = (0.3 / R(0.3, 0.0, 0.7) - 1.0) / 0.7;
    EXPECT_NEAR(t.aijk(0, 0, 1), (K - L - J) / 0.35, 1e-5);
    EXPECT_GT(std::fabs(t.aijk(0, 0, 1)), 1e-4);
}

// Fe K lines excite Ti: the Ti ka1 coefficient of Fe lies below the
// absorption contrast by the enhancement the standards include.
TEST(CalcAlphas, StandardsIncludeSecondaryFluorescence) {
    AlphaRun run({{Ti, "ka1"}}, one_layer(make_layer(0.8, {{Ti, 0.5}, {Fe, 0.5}})), {{20.0, 1.0}});
    AlphaLines lines = run.lines();
    const AlphaTables t = run.in_dir([&] { return calc_alphas(lines, run.sample, 1); });
    const double contrast = test::chi(Fe, Ti, "ka1", 20.0) / test::chi(Ti, Ti, "ka1", 20.0) - 1.0;
    EXPECT_LT(t.aij(0, 1), contrast - 0.05 * std::fabs(contrast));
}

// Which cells calc_alphas writes: one a_ij/a_ijj cell per other element of
// layer 0, one a_ijk cell per unordered pair of other elements at [earlier]
// [later]; nothing in the analyte's column, nothing from deeper layers.
TEST(CalcAlphas, WritesOneCellPerOtherElementAndPerPair) {
    struct Case {
        std::string what;
        std::vector<LineRec> lines;
        ELayerSet sample;
        std::vector<std::pair<int, int>> binary;       // (row, column)
        std::vector<std::vector<int>> ternary;          // (row, column, column)
    };
    ELayerSet two_layers = one_layer(make_layer(0.5, {{Cr, 0.4}, {Fe, 0.6}}));
    two_layers.setlagen.push_back(make_layer(2.0, {{Ti, 0.2}, {Fe, 0.3}, {Ni, 0.5}}));
    const Case cases[] = {
        {"analyte only", {{Fe, "ka1"}}, one_layer(make_layer(1.0, {{Fe, 1.0}})), {}, {}},
        {"one other element", {{Fe, "ka1"}}, one_layer(make_layer(1.0, {{Cr, 0.4}, {Fe, 0.6}})), {{0, 0}}, {}},
        {"three elements",
         {{Fe, "ka1"}, {Ni, "ka1"}},
         one_layer(make_layer(1.0, {{Cr, 0.2}, {Fe, 0.5}, {Ni, 0.3}})),
         {{0, 0}, {0, 2}, {1, 0}, {1, 1}},
         {{0, 0, 2}, {1, 0, 1}}},
        {"two lines of one element",
         {{Fe, "ka1"}, {Fe, "kb1"}},
         one_layer(make_layer(1.0, {{Cr, 0.4}, {Fe, 0.6}})),
         {{0, 0}, {1, 0}},
         {}},
        {"deeper layer", {{Fe, "ka1"}, {Cr, "ka1"}}, two_layers, {{0, 0}, {1, 1}}, {}},
    };
    for (const Case& c : cases) {
        AlphaRun run(c.lines, c.sample, {{20.0, 1.0}});
        AlphaLines lines = run.lines();
        const int n = static_cast<int>(c.lines.size());
        const AlphaTables t = run.in_dir([&] { return calc_alphas(lines, run.sample, n); });
        const int ncols = run.top().nel();
        ASSERT_EQ(t.ncols(), ncols) << c.what;
        ASSERT_EQ(t.nlines(), n) << c.what;
        for (int r = 0; r < n; ++r) {
            EXPECT_GT(run.ipure[static_cast<size_t>(r)], 0.0) << c.what;
            for (int q = 0; q < ncols; ++q) {
                bool want = false;
                for (const auto& [br, bq] : c.binary) want = want || (br == r && bq == q);
                EXPECT_EQ(t.has_binary(r, q), want) << c.what << " a_ij[" << r << "][" << q << "]";
                for (int k = 0; k < ncols; ++k) {
                    bool want3 = false;
                    for (const auto& v : c.ternary) want3 = want3 || (v[0] == r && v[1] == q && v[2] == k);
                    EXPECT_EQ(t.has_ternary(r, q, k), want3) << c.what << " a_ijk[" << r << "][" << q << "][" << k << "]";
                }
            }
        }
    }
}

// The V K edge lies between Fe ka1 and Fe kb1: the two lines see V's
// absorption below and above its edge, each in its own row.
TEST(CalcAlphas, TwoLinesOfOneElementGetTheirOwnRows) {
    ASSERT_LT(12.396 / test::fx_kwave(Fe, 1), test::fx_edge(V, 0));
    ASSERT_GT(12.396 / test::fx_kwave(Fe, 3), test::fx_edge(V, 0));
    AlphaRun run({{Fe, "ka1"}, {Fe, "kb1"}}, one_layer(make_layer(1.0, {{V, 0.4}, {Fe, 0.6}})), {{20.0, 1.0}});
    AlphaLines lines = run.lines();
    const AlphaTables t = run.in_dir([&] { return calc_alphas(lines, run.sample, 2); });
    for (int r = 0; r < 2; ++r) {
        const char* name = r == 0 ? "ka1" : "kb1";
        const double contrast = test::chi(V, Fe, name, 20.0) / test::chi(Fe, Fe, name, 20.0) - 1.0;
        EXPECT_NEAR(t.aij(r, 0), contrast, 3e-6 * std::fabs(contrast)) << name;
    }
    EXPECT_GT(std::fabs(t.aij(0, 0) - t.aij(1, 0)), 0.1);
}

TEST(CalcAlphas, UnwrittenCellsHaveNoReader) {
    AlphaRun run({{Fe, "ka1"}}, one_layer(make_layer(1.0, {{Cr, 0.2}, {Fe, 0.5}, {Ni, 0.3}})), {{20.0, 1.0}});
    AlphaLines lines = run.lines();
    const AlphaTables t = run.in_dir([&] { return calc_alphas(lines, run.sample, 1); });
    EXPECT_EQ(test::fatal_text([&] { t.aij(0, 1); }), "Coefficient a_ij[0][1] was never computed \n");
    EXPECT_EQ(test::fatal_text([&] { t.aijj(0, 1); }), "Coefficient a_ijj[0][1] was never computed \n");
    EXPECT_EQ(test::fatal_text([&] { t.aijk(0, 2, 0); }), "Coefficient a_ijk[0][2][0] was never computed \n");
    EXPECT_EQ(test::fatal_text([&] { t.aijk(0, 0, 1); }), "Coefficient a_ijk[0][0][1] was never computed \n");
    EXPECT_EQ(test::fatal_text([&] { t.aij(1, 0); }), "No coefficient cell [1][0] \n");
}

// A line that the pure element does not emit at all (the tube spectrum ends
// below its edge) has no relative intensity; a line whose element the top
// layer lacks is left to the iterations, which name it.
TEST(CalcAlphas, RefusesALineWithoutPureIntensity) {
    ASSERT_LT(5.0, test::fx_edge(Fe, 0));
    AlphaRun run({{Cr, "ka1"}, {Fe, "ka1"}}, one_layer(make_layer(1.0, {{Cr, 0.4}, {Fe, 0.6}})), {{5.0, 1.0}});
    AlphaLines lines = run.lines();
    EXPECT_EQ(test::fatal_text([&] { run.in_dir([&] { return calc_alphas(lines, run.sample, 2); }); }),
              "Pure-element intensity of Cr ka1 is 0: no spectrum point excites the line \n");

    AlphaRun absent({{Ni, "ka1"}}, one_layer(make_layer(1.0, {{Cr, 0.4}, {Fe, 0.6}})), {{20.0, 1.0}});
    AlphaLines l2 = absent.lines();
    AlphaTables t(0, 0);
    EXPECT_EQ(test::fatal_text([&] { t = absent.in_dir([&] { return calc_alphas(l2, absent.sample, 1); }); }), "");
    EXPECT_FALSE(t.has_binary(0, 0));
    EXPECT_FALSE(t.has_binary(0, 1));
}

// zpoly at points where (1/x - 1) is 0, 1 or 3, summed by hand from the
// table: x = 1 leaves 1; Z = 1, x = 1/2 adds all fifteen coefficients;
// Z = 26, x = 1/2 adds sum_m (sum_j t[j][m]) 26^m; Z = 10, x = 1/4 adds
// sum t[j][m] 3^j 10^m.
TEST(Zpoly, MatchesHandSums) {
    struct Case {
        int Z;
        double x, value;
    } cases[] = {
        {40, 1.0, 1.0},
        {1, 0.5, 1.2774088502018428},
        {26, 0.5, 7.730619925714097},
        {10, 0.25, 198.81740280029993},
    };
    for (const Case& c : cases) EXPECT_NEAR(zpoly(c.Z, c.x), c.value, 1e-13 * c.value) << c.Z << " " << c.x;
}

}  // namespace
}  // namespace xrf
