// The depth integrals of one scattering event against numerical double
// integrals of their definitions (GSL), forward and backward, in thin and
// thick layers, at and near their removable singularities; and the clamped
// cosine of the scattering angle.
#include "intensity/scatter.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "support/scatter_reference.h"

namespace xrf {
namespace {

struct DepthCase {
    const char* what;
    double a, b, t, x, m;
};

// Forward: the singularity where x a = m; backward: where x b = -m. The
// near cases lie inside (1e-9, 1e-6) and just outside (1e-3) the band where
// the closed form gives way to its stable twin.
const std::vector<DepthCase> kDepthCases = {
    {"forward thin", 20.0, 30.0, 0.01, 0.8, 7.0},
    {"forward thick", 20.0, 30.0, 5.0, 0.8, 7.0},
    {"forward grazing thin", 20.0, 30.0, 0.01, 0.02, 7.0},
    {"forward at x a = m thin", 20.0, 30.0, 0.01, 0.5, 10.0},
    {"forward at x a = m thick", 20.0, 30.0, 5.0, 0.5, 10.0},
    {"forward 1e-9 off x a = m thin", 20.0, 30.0, 0.01, 0.5, 10.0 * (1 + 1e-9)},
    {"forward 1e-6 off x a = m thin", 20.0, 30.0, 0.01, 0.5, 10.0 * (1 - 1e-6)},
    {"forward 1e-3 off x a = m thin", 20.0, 30.0, 0.01, 0.5, 10.0 * (1 + 1e-3)},
    {"forward 1e-9 off x a = m medium", 20.0, 30.0, 0.2, 0.5, 10.0 * (1 - 1e-9)},
    {"backward thin", 20.0, 30.0, 0.01, -0.7, 7.0},
    {"backward thick", 20.0, 30.0, 5.0, -0.7, 7.0},
    {"backward at x b = -m thin", 20.0, 30.0, 0.01, -0.5, 15.0},
    {"backward at x b = -m thick", 20.0, 30.0, 5.0, -0.5, 15.0},
    {"backward 1e-9 off x b = -m thin", 20.0, 30.0, 0.01, -0.5, 15.0 * (1 + 1e-9)},
    {"backward 1e-6 off x b = -m thin", 20.0, 30.0, 0.01, -0.5, 15.0 * (1 - 1e-6)},
    {"backward 1e-3 off x b = -m thin", 20.0, 30.0, 0.01, -0.5, 15.0 * (1 + 1e-3)},
    {"backward 1e-9 off x b = -m medium", 20.0, 30.0, 0.2, -0.5, 15.0 * (1 - 1e-9)},
};

DepthTerms depth_terms(const DepthCase& c) {
    // a = mu0 / s1 and b = mui / s2 with s1 = s2 = 1.
    return DepthTerms(c.a, c.b, 1.0, 1.0, c.t);
}

// Thin layers: the closed forms evaluated at 250 digits with mpmath from the
// same double inputs (tests/support/thin_layer_values.py depth; the script
// also checks them against the double integrals), with mu0 = 40, mui = 30,
// s1 = 0.5, s2 = 0.25 (a = 80, b = 120), at the attenuation m each term
// passes: Compton any m (50 here), the coherent terms m = mu0 and the line
// scatter m = mui, both also 1e-10 either side of their vanishing
// denominators, and at x = 0 and +-1. In double precision the closed forms
// cancel as t goes to 0 (to negative values and zero); they must hold 1e-6
// down to t = 1e-12 and stay non-negative and finite below. They hold 1e-10
// (the closed forms, down to the switch to the thin forms, lose up to a few
// 1e-11).
constexpr std::array<double, 8> kThinT = {1e-4, 1e-6, 1e-8, 1e-10, 1e-12, 1e-16, 1e-22, 1e-30};

struct ThinDepth {
    const char* term;
    bool forward;
    double m, x;
    std::array<double, 8> D;  // at the thicknesses of kThinT
};

const std::vector<ThinDepth> kThinDepth = {
    {"Compton", true, 50.0, 0.0, {3.9602653386489397e-4, 3.9996000266653332e-6, 3.9999960000026667e-8, 3.9999999600000004e-10, 3.9999999995999999e-12, 3.9999999999999599e-16, 4.0000000000000002e-22, 4.0000000000000003e-30}},
    {"Compton", true, 50.0, 1e-06, {3.9594716757236163e-4, 3.9196064900352565e-6, 8.5224437321106855e-9, 9.9833540393671175e-13, 9.9998333343499976e-17, 9.9999999833332267e-25, 9.9999999999999848e-37, 1.0000000000000002e-52}},
    {"Compton", true, 50.0, 0.2, {4.9060370676652232e-6, 4.9990501045332637e-10, 4.9999905000104541e-14, 4.9999999050000011e-18, 4.9999999990499995e-22, 4.9999999999999045e-30, 5.0000000000000002e-42, 5.0000000000000006e-58}},
    {"Compton", true, 50.0, 1.0, {9.8775199342635552e-7, 9.9987667524124171e-11, 9.9999876666752421e-15, 9.9999998766666683e-19, 9.9999999987666663e-23, 9.9999999999998762e-31, 1.0000000000000001e-42, 1.0000000000000002e-58}},
    {"Compton", false, 50.0, 0.0, {3.9602653386489397e-4, 3.9996000266653332e-6, 3.9999960000026667e-8, 3.9999999600000004e-10, 3.9999999995999999e-12, 3.9999999999999599e-16, 4.0000000000000002e-22, 4.0000000000000003e-30}},
    {"Compton", false, 50.0, -1e-06, {3.9594748426685601e-4, 3.9196095617280766e-6, 8.5224447770151946e-9, 9.9833540526671673e-13, 9.9998333344833276e-17, 9.9999999833332401e-25, 9.9999999999999848e-37, 1.0000000000000002e-52}},
    {"Compton", false, 50.0, -0.6, {1.6466187894894645e-6, 1.6664648286119813e-10, 1.6666646481495281e-14, 1.6666666464814818e-18, 1.6666666664648148e-22, 1.6666666666666465e-30, 1.6666666666666669e-42, 1.666666666666667e-58}},
    {"Compton", false, 50.0, -1.0, {9.8906877150249032e-7, 9.998900069080203e-11, 9.9999890000069087e-15, 9.9999998900000014e-19, 9.9999999988999996e-23, 9.9999999999998896e-31, 1.0000000000000001e-42, 1.0000000000000002e-58}},
    {"coherent", true, 40.0, 0.0, {4.9503316733111747e-4, 4.9995000333316665e-6, 4.9999950000033334e-8, 4.9999999500000005e-10, 4.9999999994999999e-12, 4.9999999999999499e-16, 5.0000000000000002e-22, 5.0000000000000004e-30}},
    {"coherent", true, 40.0, 0.4999999999, {1.9735322714895732e-6, 1.9997333537322026e-10, 1.9999973337353328e-14, 1.9999999737333337e-18, 2.0000000001333333e-22, 2.0000000003999733e-30, 2.0000000004000002e-42, 2.0000000004000004e-58}},
    {"coherent", true, 40.0, 0.5000000001, {1.9735322707022618e-6, 1.9997333529323305e-10, 1.999997332935334e-14, 1.9999999729333337e-18, 1.9999999993333332e-22, 1.9999999995999732e-30, 1.9999999996000002e-42, 1.9999999996000003e-58}},
    {"coherent", true, 40.0, 1.0, {9.8808094122270559e-7, 9.9988000813293966e-11, 9.9999880000081337e-15, 9.9999998800000015e-19, 9.9999999987999996e-23, 9.9999999999998796e-31, 1.0000000000000001e-42, 1.0000000000000002e-58}},
    {"coherent", false, 40.0, 0.0, {4.9503316733111747e-4, 4.9995000333316665e-6, 4.9999950000033334e-8, 4.9999999500000005e-10, 4.9999999994999999e-12, 4.9999999999999499e-16, 5.0000000000000002e-22, 5.0000000000000004e-30}},
    {"coherent", false, 40.0, -0.3333333332333333, {2.9602984075284196e-6, 2.9996000308982441e-10, 2.9999960009029988e-14, 2.9999999609000007e-18, 3.0000000005000001e-22, 3.0000000008999601e-30, 3.0000000009000005e-42, 3.0000000009000007e-58}},
    {"coherent", false, 40.0, -1e-10, {4.9503315497962742e-4, 4.9994875348315153e-6, 4.9987450015032069e-8, 4.8749999514875005e-10, 8.7900057536307121e-13, 9.9998666679998952e-21, 9.9999999998666673e-33, 1.0000000000000001e-48}},
    {"coherent", false, 40.0, -1.0, {9.8939837755502575e-7, 9.9989333986637645e-11, 9.9999893333398671e-15, 9.9999998933333347e-19, 9.9999999989333329e-23, 9.9999999999998929e-31, 1.0000000000000001e-42, 1.0000000000000002e-58}},
    {"line scatter", true, 30.0, 0.0, {6.6004422310815662e-4, 6.666000044442222e-6, 6.6666600000044446e-8, 6.6666666000000007e-10, 6.6666666659999999e-12, 6.6666666666665999e-16, 6.666666666666667e-22, 6.6666666666666672e-30}},
    {"line scatter", true, 30.0, 0.3749999999, {2.6313763621610557e-6, 2.6663111384873528e-10, 2.6666631118248879e-14, 2.6666666318222227e-18, 2.6666666670222222e-22, 2.6666666673777422e-30, 2.6666666673777781e-42, 2.6666666673777783e-58}},
    {"line scatter", true, 30.0, 0.3750000001, {2.631376360761391e-6, 2.666311137065358e-10, 2.6666631104026679e-14, 2.6666666304000004e-18, 2.6666666655999998e-22, 2.6666666659555198e-30, 2.6666666659555558e-42, 2.6666666659555559e-58}},
    {"line scatter", true, 30.0, 1.0, {9.8841005343507184e-7, 9.9988334104130201e-11, 9.9999883333410421e-15, 9.9999998833333348e-19, 9.9999999988333329e-23, 9.9999999999998829e-31, 1.0000000000000001e-42, 1.0000000000000002e-58}},
    {"line scatter", false, 30.0, 0.0, {6.6004422310815662e-4, 6.666000044442222e-6, 6.6666600000044446e-8, 6.6666666000000007e-10, 6.6666666659999999e-12, 6.6666666666665999e-16, 6.666666666666667e-22, 6.6666666666666672e-30}},
    {"line scatter", false, 30.0, -0.2500000001, {3.9470645406193139e-6, 3.9994667050648102e-10, 3.9999946650706695e-14, 3.9999999450666673e-18, 3.9999999978666664e-22, 3.9999999983999464e-30, 3.9999999984000003e-42, 3.9999999984000005e-58}},
    {"line scatter", false, 30.0, -0.2499999999, {3.9470645437643563e-6, 3.9994667082642559e-10, 3.9999946682706642e-14, 3.9999999482666675e-18, 4.0000000010666666e-22, 4.0000000015999466e-30, 4.0000000016000005e-42, 4.0000000016000008e-58}},
    {"line scatter", false, 30.0, -1.0, {9.8972814841854382e-7, 9.998966728413974e-11, 9.9999896666728421e-15, 9.999999896666668e-19, 9.9999999989666663e-23, 9.9999999999998962e-31, 1.0000000000000001e-42, 1.0000000000000002e-58}},
};

TEST(DepthTerms, ThinLayersKeepTheirDigitsDownToZeroThickness) {
    for (const ThinDepth& r : kThinDepth)
        for (size_t k = 0; k < kThinT.size(); ++k) {
            const DepthTerms d(40.0, 30.0, 0.5, 0.25, kThinT[k]);
            const double got = r.forward ? d.dfwd(r.x, r.m) : d.dbwd(r.x, r.m);
            EXPECT_GT(got, 0.0) << r.term << " " << r.x << " " << kThinT[k];
            EXPECT_NEAR(got, r.D[k], 1e-10 * r.D[k]) << r.term << " " << r.forward << " " << r.x << " " << kThinT[k];
        }
    const DepthTerms zero(40.0, 30.0, 0.5, 0.25, 0.0);
    for (const double x : {0.0, 0.2, 0.5, 1.0}) {
        EXPECT_EQ(zero.dfwd(x, 40.0), 0.0) << x;
        EXPECT_EQ(zero.dbwd(-x, 40.0), 0.0) << x;
    }
}

TEST(DepthTerms, AgreeWithTheDoubleIntegralsOfTheirDefinitions) {
    test::NestedGsl q(2);
    for (const DepthCase& c : kDepthCases) {
        const DepthTerms d = depth_terms(c);
        const double got = c.x > 0 ? d.dfwd(c.x, c.m) : d.dbwd(c.x, c.m);
        const double want = (c.a + c.b) * test::depth_numeric(q, 0, c.a, c.b, c.t, c.x, c.m);
        ASSERT_TRUE(std::isfinite(got)) << c.what;
        EXPECT_NEAR(got, want, 1e-9 * want) << c.what;
    }
}

// Away from the singularities the closed forms stand as written, term by
// term in their order.
TEST(DepthTerms, AreTheClosedFormsAwayFromTheSingularities) {
    const double a = 20.0, b = 30.0, t = 0.01;
    const DepthTerms d(a, b, 1.0, 1.0, t);
    const double E1 = std::exp(-(a + b) * t);
    for (double x : {0.05, 0.3, 0.9}) {
        const double m = 4.0;
        const double fwd = 1 / (x * b + m) + E1 / (x * a - m) -
                           x * (a + b) * std::exp(-(m / x + b) * t) / ((x * b + m) * (x * a - m));
        EXPECT_EQ(d.dfwd(x, m), fwd) << x;
        const double bwd = 1 / (m - -x * a) + E1 / (x * b - m) +
                           -x * (a + b) * std::exp(-(a + m / x) * t) / ((-x * b + m) * (-x * a - m));
        EXPECT_EQ(d.dbwd(-x, m), bwd) << x;
    }
}

// At x = 0 both take the limit of the integral, (1 - e^-(a+b)t) / m: the
// flight along the surface never leaves its depth.
TEST(DepthTerms, AtGrazingFlightGiveTheirFirstTwoTerms) {
    for (double t : {0.01, 5.0}) {
        const double a = 20.0, b = 30.0, m = 7.0;
        const DepthTerms d(a, b, 1.0, 1.0, t);
        const double limit = (1 - std::exp(-(a + b) * t)) / m;
        EXPECT_NEAR(d.dfwd(0.0, m), limit, 1e-15) << t;
        EXPECT_NEAR(d.dbwd(0.0, m), limit, 1e-15) << t;
        EXPECT_NEAR(d.dfwd(1e-9, m), limit, 1e-7 * limit) << t;
        EXPECT_NEAR(d.dbwd(-1e-9, m), limit, 1e-7 * limit) << t;
    }
}

TEST(DepthTerms, VanishInALayerOfNoThickness) {
    const DepthTerms d(20.0, 30.0, 1.0, 1.0, 0.0);
    EXPECT_EQ(d.dfwd(0.5, 10.0), 0.0);
    EXPECT_EQ(d.dfwd(0.0, 10.0), 0.0);
    EXPECT_EQ(d.dbwd(-0.5, 15.0), 0.0);
    EXPECT_EQ(d.dbwd(0.0, 15.0), 0.0);
}

TEST(UnitCos, ClampsOnlyWhatLiesBeyondOne) {
    EXPECT_EQ(unit_cos(1.0000000000000002), 1.0);
    EXPECT_EQ(unit_cos(-1.0000000000000002), -1.0);
    EXPECT_EQ(unit_cos(0.3), 0.3);
    EXPECT_EQ(unit_cos(0.9999999999999999), 0.9999999999999999);
}

}  // namespace
}  // namespace xrf
