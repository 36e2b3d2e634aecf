// Primary fluorescence against Sherman's equation written out from the
// fixture tables' closed forms, the excitation thresholds of each program
// form, and the resolved PrimaryLine against pilabda bit for bit.
#include "intensity/primary.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/format.h"
#include "intensity/intensity_fixture.h"
#include "support/testutil.h"

namespace xrf {
namespace {

using test::fx_edge;
using test::fx_edge_wl;
using test::fx_jump;
using test::fx_mu;
using test::fx_mu_layer;
using test::make_layer;
using test::sherman;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr int Fe = 26, Ni = 28, Cu = 29, Ag = 47, Pb = 82;

class Primary : public ::testing::Test {
protected:
    const AtomicData& ad = test::fixture_data();
    Settings settings = test::fixture_settings();
    IntensityContext ctx{kIntsplit, ad, settings};
    IntensityContext intlayer{kIntlayer, ad, settings};
    IntensityContext calslope{kCalslope, ad, settings};
    ELayer steel = make_layer(0.02, {{Fe, 0.6}, {Ni, 0.4}});
};

TEST_F(Primary, FactorsAreShermansInfiniteThicknessAndThicknessTerms) {
    Settings s;
    s.hfact = 2.0;
    s.psi1 = test::deg(30.0);
    s.psi2 = test::deg(90.0);
    // 2 0.5 0.8 0.3 0.9 100 / ((200/0.5 + 50/1) 0.5) = 21.6 / 225
    EXPECT_NEAR(primform(s, 0.5, 0.8, 0.3, 0.9, 100.0, 200.0, 50.0), 21.6 / 225.0, 1e-15);
    EXPECT_EQ(primform2(s, 0.5, 0.8, 0.3, 0.9, 100.0, 200.0, 50.0), primform(s, 0.5, 0.8, 0.3, 0.9, 100.0, 200.0, 50.0));
    struct Case {
        double t, expected;
    } cases[] = {{0.0, 0.0}, {1e-3, 1.0 - std::exp(-0.45)}, {0.01, 1.0 - std::exp(-4.5)}, {100.0, 1.0}};
    for (const Case& c : cases) EXPECT_NEAR(thickfact(s, 200.0, 50.0, c.t), c.expected, 1e-15) << c.t;
    EXPECT_NEAR(attenfac(200.0, test::deg(30.0), 50.0, test::deg(90.0), 1e-3), std::exp(-0.45), 1e-15);
    EXPECT_EQ(attenfac(200.0, 1.0, 50.0, 1.0, 0.0), 1.0);
}

// A thin layer: 1 - e^-y with y = 450 t (mu0 = 200 at 30 degrees, mui = 50
// at 90), by mpmath at 50 digits. Computed as written, 1 - exp(-y) loses
// its digits as t goes to 0 and is exactly 0 below t of about 1e-19; it
// must hold 1e-6 down to t = 1e-12 and stay positive below. It holds 1e-10
// (the form as written down to y = 1e-6, expm1 below).
TEST_F(Primary, ThicknessFactorOfAThinLayerKeepsItsDigits) {
    Settings s;
    s.hfact = 2.0;
    s.psi1 = test::deg(30.0);
    s.psi2 = test::deg(90.0);
    struct Case {
        double t, expected;
    } cases[] = {
        {0.0001, 4.4002518166900095e-2},
        {1e-06, 4.4989876518579154e-4},
        {1e-08, 4.4999898750151876e-6},
        {1e-09, 4.4999989875001522e-7},
        {1e-10, 4.4999998987500017e-8},
        {1e-12, 4.4999999989874999e-10},
        {1e-14, 4.499999999989875e-12},
        {1e-16, 4.4999999999998987e-14},
        {1e-20, 4.4999999999999997e-18},
        {1e-25, 4.5000000000000002e-23},
        {1e-30, 4.5000000000000004e-28},
    };
    for (const Case& c : cases) EXPECT_NEAR(thickfact(s, 200.0, 50.0, c.t), c.expected, 1e-10 * c.expected) << c.t;
}

TEST_F(Primary, PrintprimRecord) {
    const std::string stars(56, '*');
    const std::string expected = stars + "\nZ is 26, Ci is 0.600000, shell is k, hole_nr is 1\n" +
                                 "Jilambda is 0.850000, omegai is 0.300000, gi is 0.500000\n" +
                                 "tauilambda is 100.000000, mu1lambda is 80.000000, lambdai is 1.936000, "
                                 "lambda is 1.000000\n" +
                                 "Ei is 6.403000, mu1i is 70.000000 \n" + stars + "\n";
    for (auto print : {printprim, printprim2})
        EXPECT_EQ(test::captured_stdout(
                      [&] { print(26, 0.6, "k", 1, 0.85, 0.3, 0.5, 100.0, 80.0, 1.936, 1.0, 6.403, 70.0); }),
                  expected);
}

// Fe ka1 in a Fe-Ni layer, from both sides of the Ni K edge.
TEST_F(Primary, BinaryFollowsShermansEquation) {
    const double lambda_i = test::fx_kwave(Fe, 1);
    const double J = fx_jump(test::fx_rk(Fe));
    const double omega = test::fx_omega(Fe, 0);
    const double g = test::fx_rate(Fe, 1);
    ASSERT_LT(fx_edge_wl(Ni, 0), 1.25);  // 1.25 A lies between the Ni and the Fe K edge
    ASSERT_GT(fx_edge_wl(Fe, 0), 1.25);
    for (double lambda0 : {0.3, 1.0, 1.25, 1.34}) {
        const double E0 = 12.396 / lambda0;
        const double Ei = 12.396 / lambda_i;
        for (double t : {0.0, 0.002, 0.02, 100.0}) {
            steel.massthickness = t;
            const double expected = sherman(settings, 0.6, J, omega, g, fx_mu(Fe, E0), fx_mu_layer(steel, E0),
                                            fx_mu_layer(steel, Ei), t);
            const double got = pilabda(ctx, "Fe", "ka1", lambda0, steel);
            if (t == 0.0) {
                EXPECT_EQ(got, 0.0);
            } else {
                EXPECT_LT(test::rel_diff(got, expected), 1e-5) << lambda0 << " " << t;
            }
        }
    }
    // A very thick layer emits the infinite-thickness intensity.
    steel.massthickness = 100.0;
    const double mu0 = mulayer(12.396, steel, ad.emutab);
    const double mui = mulayer(12.396 / lambda_i, steel, ad.emutab);
    EXPECT_EQ(pilabda(ctx, "Fe", "ka1", 1.0, steel),
              primform(settings, 0.6, J, omega, g, muelem(Fe, 12.396, ad.emutab), mu0, mui));
    // An element listed with fraction 0 emits nothing.
    EXPECT_EQ(pilabda(ctx, "Ni", "ka1", 1.0, make_layer(1.0, {{Fe, 1.0}, {Ni, 0.0}})), 0.0);
}

TEST_F(Primary, TheEdgeWavelengthStillExcites) {
    const ELayer pure = make_layer(100.0, {{Fe, 1.0}});
    const double edge = fx_edge_wl(Fe, 0);
    EXPECT_EQ(edgewl(Fe, 0, ad), edge);
    EXPECT_GT(pilabda(ctx, "Fe", "ka1", edge, pure), 0.0);
    EXPECT_EQ(pilabda(ctx, "Fe", "ka1", std::nextafter(edge, kInf), pure), 0.0);
    EXPECT_EQ(pilabda(ctx, "Fe", "ka1", 5.0, pure), 0.0);
}

// Between the K edge and the line's own wavelength no program excites a K
// line, intlayer included; the edge itself excites with the full K jump
// factor in every program.
TEST_F(Primary, KLineOnlyFromItsEdgeUp) {
    const ELayer pure = make_layer(100.0, {{Fe, 1.0}});
    const double lambda_i = test::fx_kwave(Fe, 1);
    const double edge = fx_edge_wl(Fe, 0);
    for (const IntensityContext* c : {&ctx, &intlayer}) {
        for (double lambda0 : {std::nextafter(edge, kInf), 0.5 * (edge + lambda_i), lambda_i})
            EXPECT_EQ(pilabda(*c, "Fe", "ka1", lambda0, pure), 0.0) << c->profile.name << " " << lambda0;
        const double E0 = 12.396 / edge;
        const double expected = sherman(settings, 1.0, fx_jump(test::fx_rk(Fe)), test::fx_omega(Fe, 0),
                                        test::fx_rate(Fe, 1), fx_mu(Fe, E0), fx_mu(Fe, E0),
                                        fx_mu(Fe, 12.396 / lambda_i), 100.0);
        EXPECT_LT(test::rel_diff(pilabda(*c, "Fe", "ka1", edge, pure), expected), 1e-5) << c->profile.name;
    }
}

// ma1 belongs to M5: excited between the M4 and M5 edge wavelengths with jM5.
TEST_F(Primary, M5LineBetweenItsEdges) {
    const ELayer pure = make_layer(100.0, {{Pb, 1.0}});
    const double m5 = fx_edge_wl(Pb, 8), m4 = fx_edge_wl(Pb, 7);
    const double lambda0 = 0.5 * (m4 + m5);
    const double E0 = 12.396 / lambda0;
    const double jM5 = fx_jump(225.0 / Pb - 0.35);
    const double expected = sherman(settings, 1.0, jM5, test::fx_omega(Pb, 7), test::fx_rate(0, 24), fx_mu(Pb, E0),
                                    fx_mu(Pb, E0), fx_mu(Pb, 12.396 / test::fx_mwave(Pb, 0)), 100.0);
    EXPECT_LT(test::rel_diff(pilabda(ctx, "Pb", "ma1", lambda0, pure), expected), 1e-5);
    EXPECT_GT(pilabda(ctx, "Pb", "ma1", m5, pure), 0.0);
    EXPECT_EQ(pilabda(ctx, "Pb", "ma1", std::nextafter(m5, kInf), pure), 0.0);
    EXPECT_EQ(pilabda(ctx, "Pb", "mb", lambda0, pure), 0.0);  // M4 line: below its edge
}

// An element the layer lacks: fatal (before any threshold), silent 0
// (intlayer), or the message and 0 after the trace line (calslope).
TEST_F(Primary, ElementMissingFromTheLayer) {
    for (double lambda0 : {1.0, 50.0})
        EXPECT_EQ(test::fatal_text([&] { pilabda(ctx, "Cu", "ka1", lambda0, steel); }), "Element Cu not in layer \n");
    double r = -1.0;
    EXPECT_EQ(test::captured_stdout([&] { r = pilabda(intlayer, "Cu", "ka1", 1.0, steel); }), "");
    EXPECT_EQ(r, 0.0);
    EXPECT_EQ(test::captured_stdout([&] { r = pilabda(calslope, "Cu", "ka1", 1.0, steel); }),
              cformat("in pilabda energy is %g\n", 12.396) + "Element Cu not in layer \n");
    EXPECT_EQ(r, 0.0);
}

TEST_F(Primary, CalslopeTracesEveryCall) {
    const ELayer pure = make_layer(100.0, {{Fe, 1.0}});
    double beyond = -1.0, excited = 0.0;
    const std::string out = test::captured_stdout([&] {
        beyond = pilabda(calslope, "Fe", "ka1", 5.0, pure);
        excited = pilabda(calslope, "Fe", "ka1", 1.0, pure);
    });
    EXPECT_EQ(out, cformat("in pilabda energy is %g\nin pilabda energy is %g\n", 12.396 / 5.0, 12.396));
    EXPECT_EQ(beyond, 0.0);
    EXPECT_EQ(excited, pilabda(ctx, "Fe", "ka1", 1.0, pure));
    EXPECT_EQ(test::captured_stdout([&] { pilabda(ctx, "Fe", "ka1", 1.0, pure); }), "");
}

// The fixture has no kb2 below Z 30: fatal where it would be excited, 0 where
// no wavelength reaches its edge, in intlayer as in the others.
TEST_F(Primary, LineTheElementDoesNotHave) {
    const ELayer pure = make_layer(100.0, {{Fe, 1.0}});
    ASSERT_EQ(test::fx_kwave(Fe, 5), 0.0);
    EXPECT_EQ(test::fatal_text([&] { pilabda(ctx, "Fe", "kb2", 1.0, pure); }), "Element Fe has no line kb2 \n");
    EXPECT_EQ(pilabda(ctx, "Fe", "kb2", 5.0, pure), 0.0);
    EXPECT_EQ(test::fatal_text([&] { pilabda(intlayer, "Fe", "kb2", 1.0, pure); }), "Element Fe has no line kb2 \n");
    EXPECT_EQ(pilabda(intlayer, "Fe", "kb2", 5.0, pure), 0.0);
}

TEST_F(Primary, LookupFailuresKeepTheirMessages) {
    EXPECT_EQ(test::fatal_text([&] { pilabda(ctx, "Fe", "Ka", 1.0, steel); }), "Non-existing line in characwl is Ka \n");
    EXPECT_EQ(test::fatal_text([&] { pilabda(ctx, "Xx", "ka", 1.0, steel); }), "Element Xx not in element table \n");
    // Li: K lines, but no jump factor below Z 4.
    EXPECT_EQ(test::fatal_text([&] { pilabda(ctx, "Li", "ka", 1.0, make_layer(1.0, {{3, 1.0}})); }),
              "element number out of range in call to getjmpfact\n");
    // The edge table ends at Z 102 and the wavelength tables at 98; Lr is in
    // the element table.
    EXPECT_EQ(test::fatal_text([&] { edgewl(103, 0, ad); }), "Atomic number 103 outside the edge table \n");
    EXPECT_EQ(test::fatal_text([&] { pilabda(ctx, "Lr", "ka", 0.001, make_layer(1.0, {{103, 1.0}})); }),
              "Atomic number 103 outside the line wavelength tables \n");
}

// primint reads mu at E0 from the per-line table and takes the jump factor at
// 12.397 / lambda: equal to pilabda unless an edge lies between the two
// energies. Ag la1 (L3) at an L2 edge: J is jL3 at 12.396 / lambda and adds
// the L2 Coster-Kronig share at 12.397 / lambda.
TEST_F(Primary, PrimintDiffersFromPilabdaOnlyThroughTheJumpEnergy) {
    const double eL2 = fx_edge(Ag, 2);
    const double at_edge = 12.3965 / eL2;
    ASSERT_LT(12.396 / at_edge, eL2);
    ASSERT_GT(12.397 / at_edge, eL2);
    const Spectrum points = {{0.5, 1.0}, {1.0, 1.0}, {3.0, 1.0}, {at_edge, 1.0}, {50.0, 1.0}};
    ELayerSet set = test::one_layer(make_layer(0.01, {{Fe, 0.5}, {Ag, 0.5}}));
    const std::vector<LineRec> lines = {{Fe, "ka1"}, {Ag, "la1"}};
    const Spectra spectra = {points, points};
    MuLineTable mutab(2, static_cast<int>(points.size()));
    mutab.fillmutab(set, 2, spectra, ad.emutab);
    const LineTables tabs{lines, spectra, mutab};
    const ELayer& layer = getelayer(set, 0);
    for (int line = 0; line < 2; ++line)
        for (int k = 0; k < 5; ++k) {
            const double p = pilabda(ctx, line == 0 ? "Fe" : "Ag", lines[line].line.c_str(), points[k].lambda, layer);
            const double q = primint(ctx, tabs, line, k, layer);
            if (line == 1 && k == 3) {
                const double jL3 = fx_jump(test::fx_rl3(Ag));
                const double X = jL3 / 1.4 + fx_jump(1.4) * test::fx_ck(Ag, 2);
                EXPECT_LT(test::rel_diff(q / p, X / jL3), 1e-12);
                EXPECT_NE(q, p);
            } else {
                EXPECT_EQ(q, p) << line << " " << k;
            }
        }
    EXPECT_EQ(test::fatal_text([&] { primint(ctx, tabs, 2, 0, layer); }), "Line 2 not in the line list \n");
    EXPECT_EQ(test::fatal_text([&] { primint(ctx, tabs, 0, 5, layer); }),
              "Spectrum point 5 beyond the 5 points of line 0 \n");
}

// The element is looked up in the layer before the threshold, the jump
// factor after it: a missing element is fatal at any wavelength, and a line
// below its edge never reaches getjmpfact (Li has none).
TEST_F(Primary, LayerLookupBeforeAndJumpFactorAfterTheThreshold) {
    constexpr int Li = 3;
    ELayerSet set = test::one_layer(make_layer(0.05, {{Fe, 0.6}, {Ni, 0.3}, {Li, 0.1}}));
    const ELayer& layer = getelayer(set, 0);
    const Spectrum points = {{1.0, 1.0}, {200.0, 1.0}};
    ASSERT_GT(200.0, fx_edge_wl(Li, 0));
    ASSERT_GT(200.0, fx_edge_wl(Cu, 0));
    const std::vector<LineRec> lines = {{Cu, "ka1"}, {Fe, "Ka"}, {Li, "ka"}};
    const Spectra spectra(3, points);
    MuLineTable mutab(3, 2);
    mutab.fillmutab(set, 3, spectra, ad.emutab);
    const LineTables tabs{lines, spectra, mutab};
    const std::string jump = "element number out of range in call to getjmpfact\n";
    struct Case {
        int line, point;
        std::string fatal;
    } cases[] = {
        {0, 1, "Element Cu not in layer \n"},
        {1, 1, "Non-existing line in characwl is Ka \n"},
        {2, 0, jump},
        {2, 1, ""},
    };
    for (const Case& c : cases) {
        const char* sym = test::kSymbols[lines[c.line].Z - 1];
        const char* name = lines[c.line].line.c_str();
        const double lambda0 = points[c.point].lambda;
        double p = -1.0, q = -1.0;
        EXPECT_EQ(test::fatal_text([&] { q = primint(ctx, tabs, c.line, c.point, layer); }), c.fatal) << sym << name;
        EXPECT_EQ(test::fatal_text([&] { p = pilabda(ctx, sym, name, lambda0, layer); }), c.fatal) << sym << name;
        if (c.fatal.empty()) {
            EXPECT_EQ(q, 0.0);
            EXPECT_EQ(p, 0.0);
        }
    }
}

// --- PrimaryLine against pilabda ---------------------------------------------

// Wavelengths across every edge and line of the cases below, the edges and
// line wavelengths themselves and their neighbours.
std::vector<double> sweep(const AtomicData& ad) {
    std::vector<double> l;
    for (double x = 0.05; x < 20.0; x *= 1.07) l.push_back(x);
    for (int Z : {Fe, Ni, Ag, Pb})
        for (int c = 0; c < 9; ++c) {
            const double e = ad.edges[Z][c];
            if (e == 0.0) continue;
            const double w = 12.396 / e;
            l.insert(l.end(), {w, std::nextafter(w, 0.0), std::nextafter(w, kInf)});
        }
    for (double w : {ad.kwave[Fe - 1][1], ad.lwave[Ag - 1][0], ad.mwave[Pb - 1][0]})
        l.insert(l.end(), {w, std::nextafter(w, kInf)});
    return l;
}

TEST_F(Primary, ResolvedLineEqualsPilabdaBitForBit) {
    std::vector<double> lambdas = sweep(ad);
    // One point beyond the absorption table (E0 above 1000 keV) near the end,
    // so that the first error comes at the same call in both.
    lambdas.insert(lambdas.end() - 3, 0.01);
    const std::vector<ELayer> layers = {steel, make_layer(100.0, {{Fe, 1.0}}),
                                        make_layer(0.05, {{Ni, 0.3}, {Ag, 0.3}, {Pb, 0.2}, {Fe, 0.2}}),
                                        make_layer(1.0, {{Cu, 1.0}}), make_layer(0.0, {})};
    const struct {
        const char* sym;
        const char* line;
    } lines[] = {{"Fe", "ka1"}, {"Fe", "kb1"}, {"Ni", "ka"},  {"Ag", "la1"}, {"Ag", "lb1"}, {"Ag", "lb3"},
                 {"Pb", "ma1"}, {"Pb", "mb"},  {"Pb", "mg"},  {"Pb", "mx3"}, {"Fe", "kb2"}, {"Fe", "Ka"},
                 {"Xx", "ka"},  {"Li", "ka"}};
    int excited = 0, late_errors = 0;  // the cases must exercise both
    for (const IntensityContext* c : {&ctx, &intlayer, &calslope})
        for (const ELayer& layer : layers)
            for (const auto& l : lines) {
                const std::string what = cformat("%s %s %s in %d elements", c->profile.name, l.sym, l.line,
                                                 layer.nel());
                const auto by_name = test::record(
                    [&](size_t k) { return pilabda(*c, l.sym, l.line, lambdas[k], layer); }, lambdas.size());
                PrimaryLine resolved(*c, l.sym, l.line, layer);
                const auto once = test::record([&](size_t k) { return resolved.evaluate(lambdas[k]); },
                                               lambdas.size());
                test::expect_same_record(by_name, once, what);
                for (double v : by_name.values) excited += v > 0.0;
                late_errors += !by_name.fatal.empty() && !by_name.values.empty();
            }
    EXPECT_GT(excited, 1000);
    EXPECT_GT(late_errors, 10);
}

// Nothing is looked up before the first evaluation: an empty spectrum gives
// no error and no print, as pilabda is then never called.
TEST_F(Primary, ResolvedLineLooksNothingUpBeforeItsFirstCall) {
    EXPECT_EQ(test::captured_stdout([&] {
                  PrimaryLine missing(calslope, "Cu", "ka1", steel);
                  PrimaryLine bad(ctx, "Xx", "Ka", steel);
              }),
              "");
    PrimaryLine line(ctx, "Cu", "ka1", steel);
    EXPECT_EQ(test::fatal_text([&] { line.evaluate(50.0); }), "Element Cu not in layer \n");
}

}  // namespace
}  // namespace xrf
