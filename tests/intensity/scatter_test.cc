// The depth integrals of one scattering event against numerical double
// integrals of their definitions (GSL), forward and backward, in thin and
// thick layers, at and near their removable singularities; and the clamped
// cosine of the scattering angle.
#include "intensity/scatter.h"

#include <gtest/gtest.h>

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
