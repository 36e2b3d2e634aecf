// Compton-scatter excitation on the fixture tables: the cross-sections
// against the Klein-Nishina and Thomson formulas and the incoherent function
// written out here, the layer sums, and comptexc against a numerical
// integration over the directions and both depths (GSL) written from the
// physics with the same cross-sections and absorption coefficients.
#include "intensity/compton.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "intensity/intensity_fixture.h"
#include "intensity/jumpfactor.h"
#include "intensity/primary.h"
#include "sample/elayers.h"
#include "support/periotbl.h"
#include "support/scatter_reference.h"
#include "tables/lines.h"
#include "tables/mass_absorption.h"

namespace xrf {
namespace {

constexpr int Cr = 24, Fe = 26, Ni = 28, Yb = 70, Np = 93;
constexpr double kPi = 3.14159265358979323846;
constexpr double kHalfRe2 = 3.9703872859219996e-26;
constexpr double kLambdaC = 0.0242631;

// The incoherent scattering function: v = (lambda_C / lambda) (137 (2/3) /
// Z^(2/3)) sin(theta/2), S = 1 - exp(-4.88 v^0.856).
double incoherent_function(int Z, double theta_deg, double E) {
    const double lambda = 12.396 / E;
    const double v = kLambdaC / lambda * (137.0 * 2.0 / 3.0 / std::cbrt(double(Z) * Z)) * std::sin(theta_deg * kPi / 360);
    return 1 - std::exp(-4.88 * std::pow(v, 0.856));
}

// Klein-Nishina: (r_e^2/2) P^2 (P + 1/P - sin^2 theta), P = E'/E from the
// Compton shift of the wavelength.
double klein_nishina(int Z, double theta_deg, double E) {
    const double lambda = 12.396 / E;
    const double th = theta_deg * kPi / 180;
    const double P = lambda / (lambda + kLambdaC * (1 - std::cos(th)));
    const double s = std::sin(th);
    return kHalfRe2 * P * P * (P + 1 / P - s * s) * incoherent_function(Z, theta_deg, E);
}

// Thomson's factor over the square of 1 + (E / m c^2)(1 - cos theta).
double thomson(int Z, double theta_deg, double E) {
    const double c = std::cos(theta_deg * kPi / 180);
    const double A = 1 + E / 510.98 * (1 - c);
    return kHalfRe2 * (1 + c * c) / (A * A) * incoherent_function(Z, theta_deg, E);
}

TEST(Comptoncs, IsKleinNishinaOrThomsonTimesTheIncoherentFunction) {
    for (int Z : {6, 26, 82})
        for (double theta : {10.0, 45.0, 90.0, 135.0, 180.0})
            for (double E : {5.0, 20.0, 60.0}) {
                const double kn = klein_nishina(Z, theta, E);
                const double th = thomson(Z, theta, E);
                EXPECT_NEAR(comptoncs(ComptonForm::KleinNishina, Z, theta, E), kn, 1e-12 * kn) << Z << " " << theta;
                EXPECT_NEAR(comptoncs(ComptonForm::Thomson, Z, theta, E), th, 1e-12 * th) << Z << " " << theta;
            }
}

// Without scattering the incoherent function is 0, so are both forms.
TEST(Comptoncs, IsZeroAtZeroDegrees) {
    for (double E : {5.0, 60.0}) {
        EXPECT_EQ(comptoncs(ComptonForm::KleinNishina, 26, 0.0, E), 0.0);
        EXPECT_EQ(comptoncs(ComptonForm::Thomson, 26, 0.0, E), 0.0);
    }
}

class Compton : public ::testing::Test {
protected:
    const AtomicData& ad = test::fixture_data();
    Settings settings = test::fixture_settings();
    IntensityContext intscat{kIntscat, ad, settings};
    IntensityContext rxifit{kRxifit, ad, settings};
    Out out = Out::buffered();

    static ELayer steel(double t) { return test::make_layer(t, {{Fe, 0.70}, {Cr, 0.18}, {Ni, 0.12}}); }

    // The excited intensity written from the physics: the beam reaches depth
    // z, is scattered there into the direction (x, phi) with the layer's
    // incoherent coefficient, flies to depth z' with the shifted energy and
    // is photo-absorbed there by the analyte, whose line leaves towards the
    // detector:
    //   I = J omega g C / s1 int dOmega sigma(chi) tau(Es)
    //       int int exp(-mu0 z / s1 - mu(Es) |z' - z| / |x| - mui z' / s2) dz dz' / |x|.
    double reference(const IntensityContext& ctx, int Z, const char* line, double lambda0, const ELayer& layer,
                     double epsrel) {
        const char* sym = test::kSymbols[Z - 1];
        const double E0 = 12.396 / lambda0;
        const double s1 = std::sin(settings.psi1), c1 = std::cos(settings.psi1), s2 = std::sin(settings.psi2);
        const char* shell = linetoshell(line);
        const double edge = edgewl(Z, getholenr(shell) - 1, ad);
        const double pre = getjmpfact(ad, Z, getholenr(shell), E0) * getomega(Z, shell, ad) *
                           getrelrate(Z, line, ad) * elemfrac(layer, findelem(layer, sym, MissingElement::Fatal)) / s1;
        const double a = mulayer(E0, layer, ad.emutab) / s1;
        const double b = mulayer(12.396 / characwl(line, sym, ad), layer, ad.emutab) / s2;
        const double t = ethickness(layer);
        test::NestedGsl q(3);
        Out quiet = Out::buffered();
        const auto f = [&](double x, double phi) {
            const double st = std::sqrt(1 - x * x);
            const double cos_chi = std::clamp(c1 * st * std::cos(phi) + s1 * x, -1.0, 1.0);
            const double lambda_s = lambda0 + kLambdaC * (1 - cos_chi);
            if (lambda_s > edge) return 0.0;
            const double Es = 12.396 / lambda_s;
            const double sigma = incohmass(ctx.profile.compton, E0, layer, ad.elemtab, std::acos(cos_chi) * 180 / kPi, quiet);
            const double m = mulayer(Es, layer, ad.emutab);
            return sigma * muelem(Z, Es, ad.emutab) * test::depth_semi(q, 2, a, b, t, x, m, 0.1 * epsrel);
        };
        // The directions scattered beyond the edge: cos chi below C0.
        const double C0 = 1 - (edge - lambda0) / kLambdaC;
        const auto phimax = [&](double x) {
            const double v = (C0 - s1 * x) / (c1 * std::sqrt(1 - x * x));
            return v <= -1 ? kPi : v >= 1 ? 0.0 : std::acos(v);
        };
        return pre * (test::direction_integral(q, f, 0.0, 1.0, epsrel, phimax) +
                      test::direction_integral(q, f, -1.0, 0.0, epsrel, phimax));
    }

    // The quadrature's absolute tolerance 1e-6 on each of the two angular
    // integrals, carried through the prefactor.
    double tolerance(const IntensityContext& ctx, int Z, const char* line, double lambda0, const ELayer& layer) {
        ComptonSetup su;
        EXPECT_TRUE(comptsetup(ctx, test::kSymbols[Z - 1], line, lambda0, layer, su));
        return 2e-6 * su.P;
    }
};

TEST_F(Compton, IncohmassSumsTheAtomsOfTheLayer) {
    const ELayer layer = steel(1.0);
    for (double theta : {20.0, 120.0}) {
        double want = 0.0;
        for (const El& e : layer.reeks)
            want += e.fractie * e.Z * 6.02486e23 / test::fixture_atw(e.Z) * klein_nishina(e.Z, theta, 17.0);
        EXPECT_NEAR(incohmass(ComptonForm::KleinNishina, 17.0, layer, ad.elemtab, theta, out), want, 1e-12 * want);
    }
    EXPECT_EQ(out.text(), "");
}

// An element above 92 draws the warning once per call and is still summed.
TEST_F(Compton, IncohmassWarnsOfAnElementAbove92AndSumsIt) {
    const ELayer layer = test::make_layer(1.0, {{Fe, 0.5}, {Np, 0.5}});
    const double got = incohmass(ComptonForm::Thomson, 17.0, layer, ad.elemtab, 60.0, out);
    EXPECT_EQ(out.text(), "unknown elemen 93 nr elements was 2 \n");
    const double np = 0.5 * Np * 6.02486e23 / test::fixture_atw(Np) * thomson(Np, 60.0, 17.0);
    const double fe = 0.5 * Fe * 6.02486e23 / test::fixture_atw(Fe) * thomson(Fe, 60.0, 17.0);
    EXPECT_NEAR(got, fe + np, 1e-12 * (fe + np));
}

// Both program forms, a thick and a thin layer; Fe ka1 at 1 A (edge 1.35 A),
// and at 1.33 A, where the shift carries the photons scattered through more
// than about 77 degrees beyond the edge.
TEST_F(Compton, ComptexcAgreesWithTheIntegralOverDirectionsAndDepths) {
    struct Case {
        const char* what;
        const IntensityContext* ctx;
        double t;
        double lambda0;
    };
    const Case cases[] = {
        {"intscat thick", &intscat, 2.0, 1.0},
        {"intscat thin", &intscat, 0.002, 1.0},
        {"rxifit thick", &rxifit, 2.0, 1.0},
        {"rxifit thin, shift beyond the edge", &rxifit, 0.002, 1.33},
    };
    for (const Case& c : cases) {
        const ELayer layer = steel(c.t);
        const double got = comptexc(*c.ctx, "Fe", "ka1", c.lambda0, layer, 0, 0, out);
        const double want = reference(*c.ctx, Fe, "ka1", c.lambda0, layer, 1e-6);
        EXPECT_GT(want, 0.0) << c.what;
        EXPECT_NEAR(got, want, tolerance(*c.ctx, Fe, "ka1", c.lambda0, layer)) << c.what;
    }
    EXPECT_EQ(out.text(), "");
}

// The quadrature's absolute tolerance leaves a thin layer's value a few
// parts in 1000 off; its integrands, integrated closely, agree with the
// physics to 1e-7.
TEST_F(Compton, IntegrandsIntegrateToTheIntensityOfAThinLayer) {
    for (const IntensityContext* ctx : {&intscat, &rxifit}) {
        const ELayer layer = steel(0.002);
        const double lambda0 = 1.0;
        ComptonSetup su;
        ASSERT_TRUE(comptsetup(*ctx, "Fe", "ka1", lambda0, layer, su));
        ComptonIntegrand f(*ctx, su.st, out);
        test::NestedGsl q(2);
        const double fwd = test::direction_integral(q, [&](double x, double phi) { return f.comptfwd(x, phi); },
                                                    su.x0, 1.0, 1e-9);
        const double bwd = test::direction_integral(q, [&](double x, double phi) { return f.comptbwd(x, phi); },
                                                    -1.0, 0.0, 1e-9);
        const double want = reference(*ctx, Fe, "ka1", lambda0, layer, 1e-8);
        EXPECT_NEAR((fwd + bwd) * su.P, want, 1e-7 * want) << ctx->profile.name;
    }
}

// Beyond the edge wavelength nothing is integrated: the layer's element 93
// would warn at every evaluation of the coefficient.
TEST_F(Compton, ComptexcBeyondTheEdgeGivesZeroAtOnce) {
    const ELayer layer = test::make_layer(1.0, {{Fe, 0.9}, {Np, 0.1}});
    const double edge = edgewl(Fe, 0, ad);
    EXPECT_EQ(comptexc(intscat, "Fe", "ka1", std::nextafter(edge, 2.0), layer, 0, 0, out), 0.0);
    EXPECT_EQ(out.text(), "");
    EXPECT_GT(comptexc(intscat, "Fe", "ka1", edge - 0.02, layer, 0, 0, out), 0.0);
    EXPECT_NE(out.text().find("unknown elemen 93 nr elements was 2 \n"), std::string::npos);
}

// lambda0 equal to the edge wavelength still passes the test.
TEST_F(Compton, ComptsetupAtTheEdgeStillExcites) {
    const ELayer layer = steel(1.0);
    const double edge = edgewl(Fe, 0, ad);
    ComptonSetup su;
    EXPECT_TRUE(comptsetup(intscat, "Fe", "ka1", edge, layer, su));
    EXPECT_EQ(su.st.edgewl, edge);
    EXPECT_GT(su.P, 0.0);
    EXPECT_FALSE(comptsetup(intscat, "Fe", "ka1", std::nextafter(edge, 2.0), layer, su));
}

// Yb ma1 belongs to the M5 shell: excited between the M4 and M5 edges.
TEST_F(Compton, AnM5LineIsExcitedBetweenItsM4AndM5Edges) {
    const ELayer layer = test::make_layer(1.0, {{Yb, 1.0}});
    const double m4 = edgewl(Yb, 6, ad), m5 = edgewl(Yb, 7, ad);
    ASSERT_LT(m4, m5);
    EXPECT_GT(comptexc(intscat, "Yb", "ma1", 0.5 * (m4 + m5), layer, 0, 0, out), 0.0);
    EXPECT_EQ(comptexc(intscat, "Yb", "ma1", m5 * 1.001, layer, 0, 0, out), 0.0);
}

TEST_F(Compton, IntegrandsAtTheirSpecialDirections) {
    const ELayer layer = steel(0.01);
    const double lambda0 = 1.33;
    ComptonSetup su;
    ASSERT_TRUE(comptsetup(intscat, "Fe", "ka1", lambda0, layer, su));
    ComptonIntegrand f(intscat, su.st, out);
    const double s1 = su.st.sinpsi1;

    // Along the incident beam: no scattering, coefficient 0, never NaN.
    const double along = f.comptfwd(s1, 0.0);
    EXPECT_TRUE(std::isfinite(along));
    EXPECT_EQ(along, 0.0);
    // Straight back towards the tube: shifted beyond the edge.
    EXPECT_EQ(f.comptbwd(-s1, 0.0), 0.0);
    EXPECT_GT(f.comptfwd(0.9, 0.5), 0.0);

    // Along the surface, Dbwd's first two terms (1 - e^-(a+b)t) / mu(Es).
    const double th = kPi / 2;
    const double cos_chi = std::cos(th) * s1 + std::sin(th) * su.st.cospsi1;
    const double Es = 12.396 / (lambda0 + kLambdaC * (1 - cos_chi));
    const double sigma = incohmass(ComptonForm::KleinNishina, su.st.e0, layer, ad.elemtab, std::acos(cos_chi) * 180 / kPi, out);
    const double a = su.st.mu0 / s1, b = su.st.mui / su.st.sinpsi2;
    const double want = sigma * muelem(Fe, Es, ad.emutab) * (1 - std::exp(-(a + b) * 0.01)) / mulayer(Es, layer, ad.emutab);
    EXPECT_NEAR(f.comptbwd(0.0, kPi), want, 1e-12 * want);
}

}  // namespace
}  // namespace xrf
