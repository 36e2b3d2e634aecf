// Secondary fluorescence between layers: the closed double depth integral
// against GSL's numerical one (also at and near b = e, where the closed form
// has no value of its own), secfluorx against a numerical integral of the
// physics over the depths in both layers and the direction of the enhancing
// photon, the edge cases of the layer geometry, and the resolved per-pair
// terms against secfluorx bit for bit. The atomic tables are the fixture's.
#include "programs/intensity/multilayer.h"

#include <gsl/gsl_errno.h>
#include <gsl/gsl_integration.h>
#include <gsl/gsl_sf_expint.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "intensity/intensity_fixture.h"
#include "support/testutil.h"

namespace xrf {
namespace {

using test::fx_mu;
using test::fx_mu_layer;
using test::make_layer;

constexpr int Al = 13, Cr = 24, Fe = 26, Ni = 28, Zn = 30;

// Nested adaptive quadrature; a workspace per level.
class Quad {
public:
    explicit Quad(double rel) : rel_(rel) {
        gsl_set_error_handler_off();
        for (auto& w : ws_) w = gsl_integration_workspace_alloc(1000);
    }
    ~Quad() {
        for (auto* w : ws_) gsl_integration_workspace_free(w);
    }
    Quad(const Quad&) = delete;
    Quad& operator=(const Quad&) = delete;

    double operator()(int level, const std::function<double(double)>& f, double lo, double hi) {
        if (hi <= lo) return 0.0;
        gsl_function g;
        g.function = [](double x, void* p) { return (*static_cast<const std::function<double(double)>*>(p))(x); };
        g.params = const_cast<std::function<double(double)>*>(&f);
        double r = 0.0, err = 0.0;
        gsl_integration_qags(&g, lo, hi, 0.0, rel_, 1000, ws_[level], &r, &err);
        return r;
    }

private:
    double rel_;
    gsl_integration_workspace* ws_[3];
};

// The definition of sflayint, integrated numerically.
double sflayint_numeric(double a, double b, double c, double d, double e, double f, double g, double h) {
    Quad q(1e-11);
    return q(0,
             [&](double X) {
                 return q(1, [&](double Y) { return std::exp(b * X - a * Y) * gsl_sf_expint_E1(e * X + f * Y + g * h); },
                          0.0, d);
             },
             0.0, c);
}

TEST(Sflayint, AgreesWithTheNumericalDoubleIntegral) {
    struct Case {
        double a, b, c, d, e, f, g, h;
    } cases[] = {
        {3, 2, 0.05, 0.08, 40, 25, 30, 0.02},
        {3, 2, 0.05, 0.08, 40, 25, 30, 0.0},     // the limit L
        {3, 70, 0.05, 0.08, 40, 25, 30, 0.02},   // b > e: negative argument of F
        {3, 70, 0.05, 0.08, 40, 25, 30, 0.0},
        {12, 5, 0.3, 0.01, 8, 90, 20, 0.1},
        {0.5, 1.5, 2.0, 1.0, 0.7, 2.5, 1.0, 0.0},  // thick layers
    };
    for (const Case& k : cases) {
        const double got = sflayint(k.a, k.b, k.c, k.d, k.e, k.f, k.g, k.h);
        const double ref = sflayint_numeric(k.a, k.b, k.c, k.d, k.e, k.f, k.g, k.h);
        EXPECT_LT(test::rel_diff(got, ref), 1e-10) << k.a << " " << k.b << " " << k.h << ": " << got << " " << ref;
    }
}

// Thin layers: sflayint's closed form evaluated at 250 digits with mpmath
// from the same double inputs (tests/support/thin_layer_values.py sflayint;
// the script also checks it against the double integral), and the two
// kernels built on it with their thickness factors G (... kernels). In
// double precision the corner terms cancel as a layer's thickness goes to
// 0; they must hold 1e-6 down to t = 1e-12 and stay positive and finite
// below. They hold 1e-10 (the closed forms where they are kept, down to the
// switch to the thin forms, lose up to a few 1e-11).
constexpr std::array<double, 8> kThinT = {1e-4, 1e-6, 1e-8, 1e-10, 1e-12, 1e-16, 1e-22, 1e-30};

struct ThinSflayint {
    const char* what;
    std::array<double, 8> I;  // at the thicknesses of kThinT
};

// (a, b, c, d, e, f, g, h) of each row, t the thin thickness.
std::array<double, 8> thin_args(size_t row, double t) {
    switch (row) {
        case 0: return {150, 100, t, 0.01, 200, 80, 0, 0};
        case 1: return {150, 100, t, 0.01, 200, 80, 60, 1e-3};
        case 2: return {150, 100, 0.01, t, 200, 80, 0, 0};
        case 3: return {100, 300, 0.02, t, 200, 80, 60, 1e-3};
        case 4: return {150, 100, t, t, 200, 80, 0, 0};
        default: return {150, 100, t, t, 200, 80, 60, 1e-3};
    }
}

const std::vector<ThinSflayint> kThinSflayint = {
    {"thin analyte layer, adjacent", {6.3503866678307069e-7, 6.7849081978737382e-9, 6.794851287162895e-11, 6.7950076861447297e-13, 6.7950098200211771e-15, 6.7950098473862048e-19, 6.7950098473900935e-25, 6.7950098473900937e-33}},
    {"thin analyte layer, 1 mg between", {4.8910629512930738e-7, 5.0401839259206441e-9, 5.0417609171504408e-11, 5.0417766964911675e-13, 5.0417768542855183e-15, 5.0417768558792414e-19, 5.0417768558794011e-25, 5.0417768558794013e-33}},
    {"thin enhancing layer, adjacent", {5.8984293686861999e-7, 6.0642653949395865e-9, 6.0668507377135314e-11, 6.0668857119360666e-13, 6.0668861528610204e-15, 6.0668861582444226e-19, 6.0668861582451457e-25, 6.0668861582451459e-33}},
    {"thin enhancing layer, b > e", {2.1090625482932674e-6, 2.1337785703333344e-8, 2.1340283121312018e-10, 2.1340308098118862e-12, 2.1340308347887192e-14, 2.1340308350409852e-18, 2.1340308350410105e-24, 2.1340308350410106e-32}},
    {"both thin, adjacent", {3.8311189282359896e-8, 8.4322867676676618e-12, 1.3037530678733304e-15, 1.7642702741804421e-19, 2.2247872957961149e-23, 3.1458213330358292e-31, 4.5273723888322637e-43, 6.3694404632275009e-59}},
    {"both thin, 1 mg between", {2.0973700797068465e-8, 2.2930553800296475e-12, 2.2952843701414544e-16, 2.2953066926604904e-20, 2.295306915888949e-24, 2.2953069181435567e-32, 2.2953069181437825e-44, 2.2953069181437827e-60}},
};

TEST(Sflayint, ThinLayersKeepTheirDigitsDownToZeroThickness) {
    for (size_t r = 0; r < kThinSflayint.size(); ++r)
        for (size_t k = 0; k < kThinT.size(); ++k) {
            const auto x = thin_args(r, kThinT[k]);
            const double got = sflayint(x[0], x[1], x[2], x[3], x[4], x[5], x[6], x[7]);
            const double want = kThinSflayint[r].I[k];
            EXPECT_GT(got, 0.0) << kThinSflayint[r].what << " " << kThinT[k];
            EXPECT_LT(test::rel_diff(got, want), 1e-10) << kThinSflayint[r].what << " " << kThinT[k];
        }
}

// sfgeomdn(200, 100, 60, 150, 200, 80, 60, t, 0.01, 1e-3), a thin analyte
// layer above its enhancing layer, and sfgeomup(200, 100, 60, 300, 80, 200,
// 60, t, 0.02, 1e-3), one below: chi/(e^{chi t} - 1) and chi/(1 - e^{-chi
// t}) grow as 1/t, sflayint falls as t.
TEST(Sfgeom, ThinAnalyteLayerKeepsItsDigitsDownToZeroThickness) {
    const std::array<double, 8> dn = {
        4.5374816368094164e-3, 4.7459544998038556e-3, 4.748144496359612e-3, 4.7481664077844417e-3,
        4.7481666268998369e-3, 4.7481666291129025e-3, 4.7481666291131239e-3, 4.7481666291131239e-3};
    const std::array<double, 8> up = {
        2.2732398465763908e-2, 2.2660639438184054e-2, 2.2659926521689973e-2, 2.265991939301929e-2,
        2.2659919321732633e-2, 2.2659919321012638e-2, 2.2659919321012566e-2, 2.2659919321012566e-2};
    for (size_t k = 0; k < kThinT.size(); ++k) {
        const double t = kThinT[k];
        EXPECT_LT(test::rel_diff(sfgeomdn(200, 100, 60, 150, 200, 80, 60, t, 0.01, 1e-3), dn[k]), 1e-10) << t;
        EXPECT_LT(test::rel_diff(sfgeomup(200, 100, 60, 300, 80, 200, 60, t, 0.02, 1e-3), up[k]), 1e-10) << t;
    }
}

// At b = e the corner terms are infinite and cancel only analytically: the
// finite limit at the point, and the same accuracy on both sides of it,
// inside and outside the band and at its edges.
TEST(Sflayint, FiniteAndAccurateAtAndNearBEqualsE) {
    const double e = 40.0;
    for (double h : {0.02, 0.0}) {
        for (double rel : {0.0, 1e-12, -1e-12, 0.999e-6, -0.999e-6, 1.001e-6, -1.001e-6, 1e-4, -1e-4, 1e-2}) {
            const double b = e * (1.0 - rel);
            const double got = sflayint(3, b, 0.05, 0.08, e, 25, 30, h);
            ASSERT_TRUE(std::isfinite(got)) << rel << " " << h;
            const double ref = sflayint_numeric(3, b, 0.05, 0.08, e, 25, 30, h);
            EXPECT_LT(test::rel_diff(got, ref), 1e-10) << rel << " " << h << ": " << got << " " << ref;
        }
    }
    // Continuous across the edge of the band: the two forms meet.
    const double in = sflayint(3, e * (1.0 - 0.9999999e-6), 0.05, 0.08, e, 25, 30, 0.0);
    const double out = sflayint(3, e * (1.0 - 1.0000001e-6), 0.05, 0.08, e, 25, 30, 0.0);
    EXPECT_LT(test::rel_diff(in, out), 1e-11);
}

// The integral over an empty depth range is 0 (a layer of mass thickness 0),
// also where the corner at the origin has no finite value (h = 0).
TEST(Sflayint, EmptyRangeGivesZero) {
    EXPECT_EQ(sflayint(3, 2, 0.0, 0.08, 40, 25, 30, 0.0), 0.0);
    EXPECT_EQ(sflayint(3, 2, 0.05, 0.0, 40, 25, 30, 0.0), 0.0);
    EXPECT_EQ(sflayint(3, 2, 0.0, 0.08, 40, 25, 30, 0.02), 0.0);
}

TEST(Sfprefac, GroupsItsFactors) {
    EXPECT_EQ(sfprefac(1, 1, 1, 1, 1, 1, 1, 1, 1), 0.5);
    EXPECT_DOUBLE_EQ(sfprefac(2, 3, 0.5, 0.25, 6, 3, 10, 4, 0.2), 0.5 * 2 * 3 * 0.5 * 0.25 * 2.0 * 0.5);
}

// A thick analyte layer above a deeper enhancing one: exp(chi t_d) and the
// corner terms overflow in the plain form; the result is the small finite
// value the integral has.
TEST(Sfgeomdn, ThickAnalyteLayerStaysFinite) {
    const double v = sfgeomdn(300, 400, 0, 50, 30, 30, 0, 3.0, 0.1, 0);
    EXPECT_TRUE(std::isfinite(v));
    EXPECT_GE(v, 0.0);
    EXPECT_LT(v, 1e-300);
    // Where the plain form is finite it is the one used.
    const double x[] = {3, 4, 0, 5, 30, 30, 0, 0.05, 0.1, 0};
    const double chi = x[0] + x[1];
    EXPECT_EQ(sfgeomdn(x[0], x[1], x[2], x[3], x[4], x[5], x[6], x[7], x[8], x[9]),
              chi / (std::exp(chi * x[7]) - 1.0) * 1.0 * sflayint(x[3], x[1], x[7], x[8], x[4], x[5], x[6], x[9]));
}

// sfgeomup grows as exp(x3 x10 + x4 x9); divided by that it is the same
// kernel, finite where the kernel overflows.
TEST(Sfgeomup, ScaledKernelTimesItsGrowthIsTheKernel) {
    const double cases[][10] = {{3, 4, 2, 5, 30, 30, 8, 0.05, 0.1, 0.3}, {3, 4, 0, 50, 30, 3, 0, 0.05, 0.4, 0},
                                {30, 4, 20, 5, 3, 30, 8, 0.5, 0.1, 0.02}};
    for (const auto& x : cases) {
        const double plain = sfgeomup(x[0], x[1], x[2], x[3], x[4], x[5], x[6], x[7], x[8], x[9]);
        const double scaled = sfgeomup_scaled(x[0], x[1], x[2], x[3], x[4], x[5], x[6], x[7], x[8], x[9]);
        EXPECT_LT(test::rel_diff(scaled * std::exp(up_growth(x[2], x[3], x[8], x[9])), plain), 1e-13) << x[3];
    }
    EXPECT_FALSE(std::isfinite(sfgeomup(3, 4, 2, 500, 30, 3, 8, 0.05, 2.0, 0.3)));
    EXPECT_TRUE(std::isfinite(sfgeomup_scaled(3, 4, 2, 500, 30, 3, 8, 0.05, 2.0, 0.3)));
}

// --- layer geometry -----------------------------------------------------------

class Interlayer : public ::testing::Test {
protected:
    const AtomicData& ad = test::fixture_data();
    Settings settings = test::fixture_settings();
    IntensityContext ctx{kIntlayer, ad, settings};

    static ELayerSet set_of(std::vector<ELayer> layers) {
        ELayerSet s;
        s.setlagen = std::move(layers);
        return s;
    }
};

TEST_F(Interlayer, ThicknessAndMeanAbsorptionBetweenLayers) {
    const ELayerSet s = set_of({make_layer(0.1, {{Cr, 1.0}}), make_layer(0.2, {{Fe, 1.0}}),
                                make_layer(0.3, {{Al, 0.5}, {Fe, 0.5}}), make_layer(0.4, {{Ni, 1.0}})});
    const double E = 12.396 / 1.3;
    const double mean = (fx_mu_layer(getelayer(s, 1), E) * 0.2 + fx_mu_layer(getelayer(s, 2), E) * 0.3) / 0.5;
    for (auto [i, j] : {std::pair{0, 3}, std::pair{3, 0}}) {
        EXPECT_DOUBLE_EQ(calc_th_b(s, i, j), 0.5);
        EXPECT_LT(test::rel_diff(calc_mu_b(ad, s, i, j, 1.3), mean), 1e-5);
    }
    EXPECT_EQ(calc_mu_b(ad, s, 0, 3, 1.3), calc_mu_b(ad, s, 3, 0, 1.3));
    EXPECT_EQ(calc_th_b(s, 1, 3), 0.3);
    EXPECT_EQ(calc_th_b(s, 2, 1), 0.0);
    EXPECT_EQ(calc_mu_b(ad, s, 2, 1, 1.3), 0.0);
    EXPECT_EQ(calc_mu_b(ad, s, 2, 2, 1.3), 0.0);
    EXPECT_EQ(test::fatal_text([&] { calc_th_b(s, 2, 2); }), "Error in calc_th_b with layer indices \n");
    const ELayerSet thin = set_of({make_layer(0.1, {{Cr, 1.0}}), make_layer(0.0, {{Fe, 1.0}}),
                                   make_layer(0.4, {{Ni, 1.0}})});
    EXPECT_EQ(calc_mu_b(ad, thin, 0, 2, 1.3), 0.0);
}

// --- secfluorx against the physics ------------------------------------------
//
// Cr ka1 excited in layer d by the K lines of Ni (ka1, ka2, kb1, kb3; the
// fixture has no kb2 below Z 30) emitted in layer e. With depth z in g/cm2
// from the surface and M_E(z1, z2) the mass-absorption path between two
// depths at energy E through the layers there:
//   primary of Cr in d:  int_d dz  tau_Cr(E0) J_Cr exp(-M_E0(0,z)/s1 - M_Ei(0,z)/s2) / s1
//   secondary:           int_e dz' tau_Ni(E0) J_Ni omega_Ni p exp(-M_E0(0,z')/s1) / s1
//                        * int_d dz  (1/2) C_Cr tau_Cr(Ej) J_Cr exp(-M_Ei(0,z)/s2)
//                        * int_0^1 du exp(-M_Ej(z,z')/u) / u,
// the last integral over the direction cosine u of the enhancing photon
// (isotropic: 1/2 du per hemisphere, path dz/u through a slab). The common
// factors hfact, omega_Cr, p_Cr cancel in the ratio, which secfluorx gives
// for w = 1. Above every K edge the jump factors are (r - 1)/r.
class SecfluorxPhysics : public Interlayer {
protected:
    // mu of every layer at E.
    static std::vector<double> mus(const ELayerSet& s, double E) {
        std::vector<double> m;
        for (const ELayer& l : s.setlagen) m.push_back(fx_mu_layer(l, E));
        return m;
    }
    // Mass-absorption path between depths z1 < z2, mu of each layer given.
    static double path(const ELayerSet& s, const std::vector<double>& mu, double z1, double z2) {
        double top = 0.0, M = 0.0;
        for (size_t k = 0; k < mu.size(); ++k) {
            const double bottom = top + s.setlagen[k].massthickness;
            const double lo = std::max(z1, top), hi = std::min(z2, bottom);
            if (hi > lo) M += mu[k] * (hi - lo);
            top = bottom;
        }
        return M;
    }
    static double top_of(const ELayerSet& s, int k) {
        double z = 0.0;
        for (int m = 0; m < k; ++m) z += s.setlagen[static_cast<size_t>(m)].massthickness;
        return z;
    }

    double ratio(const ELayerSet& s, int d, int e, double lambda0) {
        Quad q(1e-7);
        const double s1 = std::sin(settings.psi1), s2 = std::sin(settings.psi2);
        const double E0 = 12.396 / lambda0, Ei = 12.396 / test::fx_kwave(Cr, 1);
        const double jCr = test::fx_jump(test::fx_rk(Cr)), jNi = test::fx_jump(test::fx_rk(Ni));
        const ELayer& Ld = s.setlagen[static_cast<size_t>(d)];
        const ELayer& Le = s.setlagen[static_cast<size_t>(e)];
        const double CCr = Ld.reeks[0].fractie, CNi = Le.reeks[0].fractie;  // first element in the tests
        const double dtop = top_of(s, d), etop = top_of(s, e);
        const std::vector<double> mu0 = mus(s, E0), mui = mus(s, Ei);
        const double primary = q(0,
                                 [&](double z) {
                                     return CCr * fx_mu(Cr, E0) * jCr *
                                            std::exp(-path(s, mu0, 0, z) / s1 - path(s, mui, 0, z) / s2) / s1;
                                 },
                                 dtop, dtop + Ld.massthickness);
        double secondary = 0.0;
        for (int col : {1, 2, 3, 4}) {
            const double Ej = 12.396 / test::fx_kwave(Ni, col);
            const std::vector<double> muj = mus(s, Ej);
            const double source = CNi * fx_mu(Ni, E0) * jNi * test::fx_omega(Ni, 0) * test::fx_rate(Ni, col);
            secondary += q(0,
                           [&](double ze) {
                               const double excited = source * std::exp(-path(s, mu0, 0, ze) / s1) / s1;
                               return excited *
                                      q(1,
                                        [&](double zd) {
                                            const double M = zd < ze ? path(s, muj, zd, ze) : path(s, muj, ze, zd);
                                            const double dir =
                                                q(2, [&](double u) { return std::exp(-M / u) / u; }, 0.0, 1.0);
                                            return 0.5 * CCr * fx_mu(Cr, Ej) * jCr *
                                                   std::exp(-path(s, mui, 0, zd) / s2) * dir;
                                        },
                                        dtop, dtop + Ld.massthickness);
                           },
                           etop, etop + Le.massthickness);
        }
        return secondary / primary;
    }
};

TEST_F(SecfluorxPhysics, AdjacentAndApartLayersBothWays) {
    const ELayer cr = make_layer(0.15, {{Cr, 0.6}, {Fe, 0.4}});
    const ELayer ni = make_layer(0.25, {{Ni, 0.7}, {Fe, 0.3}});
    const ELayer fe = make_layer(0.2, {{Fe, 1.0}});
    const ELayer alfe = make_layer(0.3, {{Al, 0.5}, {Fe, 0.5}});
    struct Case {
        const char* what;
        ELayerSet s;
        int d, e;
    } cases[] = {
        {"adjacent, enhancer below", set_of({cr, ni}), 0, 1},
        {"adjacent, enhancer above", set_of({ni, cr}), 1, 0},
        {"two layers between, enhancer below", set_of({cr, fe, alfe, ni}), 0, 3},
        {"two layers between, enhancer above", set_of({ni, alfe, fe, cr}), 3, 0},
        {"under a cover, one layer between", set_of({alfe, ni, fe, cr}), 3, 1},
    };
    for (const Case& c : cases)
        for (double lambda0 : {1.0, 0.5}) {
            if (lambda0 == 0.5 && c.d + c.e != 1) continue;  // a harder spectrum point on adjacent layers only
            const double got = secfluorx(ctx, "Cr", "ka1", lambda0, c.s, c.d, c.e, 1.0);
            const double ref = ratio(c.s, c.d, c.e, lambda0);
            EXPECT_GT(got, 0.0) << c.what;
            EXPECT_LT(test::rel_diff(got, ref), 1e-6) << c.what << " " << lambda0 << ": " << got << " " << ref;
            EXPECT_EQ(secfluorx(ctx, "Cr", "ka1", lambda0, c.s, c.d, c.e, 0.37), 0.37 * got) << c.what;
        }
}

// Layers between of thickness 0 give the adjacent result exactly; an
// enhancing layer of thickness 0 gives nothing.
TEST_F(SecfluorxPhysics, LayersOfThicknessZero) {
    const ELayer cr = make_layer(0.15, {{Cr, 0.6}, {Fe, 0.4}});
    const ELayer ni = make_layer(0.25, {{Ni, 0.7}, {Fe, 0.3}});
    const ELayer none = make_layer(0.0, {{Fe, 1.0}});
    const ELayerSet adjacent = set_of({cr, ni});
    const ELayerSet between = set_of({cr, none, none, ni});
    EXPECT_EQ(secfluorx(ctx, "Cr", "ka1", 1.0, between, 0, 3, 0.8), secfluorx(ctx, "Cr", "ka1", 1.0, adjacent, 0, 1, 0.8));
    EXPECT_EQ(secfluorx(ctx, "Cr", "ka1", 1.0, set_of({ni, none, cr}), 2, 0, 0.8),
              secfluorx(ctx, "Cr", "ka1", 1.0, set_of({ni, cr}), 1, 0, 0.8));
    ELayer ni0 = ni;
    ni0.massthickness = 0.0;
    EXPECT_EQ(secfluorx(ctx, "Cr", "ka1", 1.0, set_of({cr, ni0}), 0, 1, 0.8), 0.0);
    EXPECT_EQ(secfluorx(ctx, "Cr", "ka1", 1.0, set_of({ni0, cr}), 1, 0, 0.8), 0.0);
}

// Under 250 g/cm2 of nickel the up kernel overflows, while the analyte's
// primary intensity w, which holds the inverse of its growth, is tiny: the
// product is finite, and the resolved pair gives it too.
TEST_F(SecfluorxPhysics, OpaqueEnhancingLayerAboveStaysFinite) {
    const ELayerSet s = set_of({make_layer(250.0, {{Ni, 1.0}}), make_layer(0.1, {{Cr, 1.0}})});
    ASSERT_FALSE(std::isfinite(secfluorup(ctx, "Cr", "Ni", "ka1", "ka1", s, 1, 0, 1.0, 1.0)));
    const double w = 1e-300;
    const double v = secfluorx(ctx, "Cr", "ka1", 1.0, s, 1, 0, w);
    EXPECT_TRUE(std::isfinite(v));
    EXPECT_GT(v, 0.0);
    InterlayerPair pair(ctx, "Cr", "ka1", s, 1, 0);
    LayerMuAtPoint mu(ad, s);
    mu.reset(12.396);
    EXPECT_TRUE(test::same_bits(pair.evaluate(1.0, w, mu), v));
}

// 0 without a list for w = 0 or an analyte line not longer than lambda0, and
// for an enhancing layer with nothing that can enhance the line.
TEST_F(SecfluorxPhysics, Shortcuts) {
    const ELayerSet s = set_of({make_layer(0.15, {{Cr, 1.0}}), make_layer(0.25, {{Ni, 1.0}}),
                                make_layer(0.1, {{Fe, 1.0}, {Al, 0.5}})});
    EXPECT_EQ(secfluorx(ctx, "Cr", "ka1", 1.0, s, 0, 1, 0.0), 0.0);
    const double lambda_i = test::fx_kwave(Cr, 1);
    EXPECT_EQ(secfluorx(ctx, "Cr", "ka1", lambda_i, s, 0, 1, 1.0), 0.0);
    EXPECT_GT(secfluorx(ctx, "Cr", "ka1", 1.0, s, 0, 1, 1.0), 0.0);
    EXPECT_EQ(secfluorx(ctx, "Cr", "ka1", 1.0, s, 0, 2, 1.0), 0.0);  // Fe and Al K lines are too soft
    // Ni's K edge lies above 11 keV: 1.2 A excites no Ni line.
    EXPECT_EQ(secfluorx(ctx, "Cr", "ka1", 1.2, s, 0, 1, 1.0), 0.0);
}

// The resolved pair gives secfluorx's values bit for bit, point after point,
// for every ordered pair of a sample with enhancers of two edges (Zn and Ni)
// and a layer without the analyte.
TEST_F(SecfluorxPhysics, ResolvedPairEqualsSecfluorxBitForBit) {
    const ELayerSet s = set_of({make_layer(0.05, {{Cr, 0.3}, {Zn, 0.7}}), make_layer(0.1, {{Fe, 1.0}}),
                                make_layer(0.2, {{Cr, 0.5}, {Ni, 0.5}}), make_layer(0.3, {{Zn, 0.4}, {Ni, 0.3}, {Cr, 0.3}})});
    const double points[] = {0.5, 1.0, 1.05, 1.1, 0.8, 3.0, 1.0};
    const double weights[] = {0.7, 1.3, 0.0, 2.0, 0.4, 1.0, 0.9};
    for (int d = 0; d < s.nlayers(); ++d)
        for (int e = 0; e < s.nlayers(); ++e) {
            if (d == e) continue;
            InterlayerPair pair(ctx, "Cr", "ka1", s, d, e);
            LayerMuAtPoint mu(ad, s);
            for (size_t k = 0; k < std::size(points); ++k) {
                mu.reset(12.396 / points[k]);
                const double got = pair.evaluate(points[k], weights[k], mu);
                const double ref = secfluorx(ctx, "Cr", "ka1", points[k], s, d, e, weights[k]);
                EXPECT_TRUE(test::same_bits(got, ref)) << d << " " << e << " " << points[k] << ": " << got << " " << ref;
            }
        }
}

}  // namespace
}  // namespace xrf
