#include "numeric/quadrature.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/testutil.h"

namespace xrf {
namespace {

const double kPi = std::acos(-1.0);

// ccquad with the tolerances of rectquadp and a counter of evaluations.
struct CCRun {
    int rc = -1;
    double result = -1.0, abserr = -1.0, epsabs = 0.0;
    std::vector<double> xs;
};

template <class F>
CCRun run_ccquad(F f, double a, double b, double epsabs, int maxlev = 512) {
    CCRun r;
    r.epsabs = epsabs;
    r.rc = ccquad(
        [&](double x) {
            r.xs.push_back(x);
            return f(x);
        },
        a, b, r.epsabs, 1e-14, kQuadTiny, maxlev, r.result, r.abserr);
    return r;
}

TEST(Ccquad, TableOfIntegrandsValueHonestErrorAndCounts) {
    struct Case {
        const char* name;
        double (*f)(double);
        double a, b, eps, exact;
        int evals;  // -1: not stated
    } cases[] = {
        {"constant", [](double) { return 3.0; }, 0.0, 1.0, 1e-12, 3.0, 9},
        {"linear", [](double x) { return 2 * x + 1; }, 0.0, 1.0, 1e-12, 2.0, 9},
        {"linear on [-2,5]", [](double x) { return 0.5 * x - 1; }, -2.0, 5.0, 1e-12, 0.5 * (25.0 - 4.0) / 2 - 7.0, 9},
        {"x^2", [](double x) { return x * x; }, 0.0, 1.0, 1e-6, 1.0 / 3, 9},
        {"x^3", [](double x) { return x * x * x; }, 0.0, 1.0, 1e-6, 0.25, 9},
        {"x^7", [](double x) { return std::pow(x, 7); }, 0.0, 2.0, 1e-12, 32.0, -1},
        {"exp", [](double x) { return std::exp(x); }, 0.0, 1.0, 1e-12, std::exp(1.0) - 1, 17},
        {"sqrt", [](double x) { return std::sqrt(x); }, 0.0, 1.0, 1e-12, 2.0 / 3, -1},
        {"kink |x-1/3|", [](double x) { return std::fabs(x - 1.0 / 3); }, 0.0, 1.0, 1e-12, 5.0 / 18, -1},
        {"peak 1/(1+((x-1/2)/0.01)^2)",
         [](double x) {
             const double u = (x - 0.5) / 0.01;
             return 1 / (1 + u * u);
         },
         0.0, 1.0, 1e-12, 0.02 * std::atan(50.0), -1},
        {"cos", [](double x) { return std::cos(x); }, 0.0, 10.0, 1e-12, std::sin(10.0), -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CCRun r = run_ccquad(c.f, c.a, c.b, c.eps);
        EXPECT_EQ(r.rc, 0);
        EXPECT_NEAR(r.result, c.exact, c.eps);
        EXPECT_LE(std::fabs(r.result - c.exact), r.abserr);
        if (c.evals >= 0) {
            EXPECT_EQ(static_cast<int>(r.xs.size()), c.evals);
        }
        // Every function value is reused: no point is evaluated twice.
        EXPECT_EQ(std::set<double>(r.xs.begin(), r.xs.end()).size(), r.xs.size());
    }
}

TEST(Ccquad, OrderOfEvaluationsEndsMidpointThenNodesInPairs) {
    const CCRun r = run_ccquad([](double) { return 1.0; }, 0.0, 1.0, 1e-12);
    const double h = 0.5;
    const double c4 = std::cos(kPi / 4), c8 = std::cos(kPi / 8), c38 = std::cos(3 * kPi / 8);
    const std::vector<double> expected = {1.0,          0.0,          0.5,           h * (1 + c4),  h * (1 - c4),
                                          h * (1 + c8), h * (1 - c8), h * (1 + c38), h * (1 - c38)};
    ASSERT_EQ(r.xs.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_DOUBLE_EQ(r.xs[i], expected[i]) << i;
    EXPECT_DOUBLE_EQ(r.result, 1.0);
}

TEST(Ccquad, SubintervalsLeftHalfFirstDepthFirst) {
    // sqrt halves [0, 1]: the left half [0, 1/2] (midpoint 1/4) is finished
    // before the right half (midpoint 3/4) starts, and neither re-evaluates
    // the shared end value f(1/2).
    const CCRun r = run_ccquad([](double x) { return std::sqrt(x); }, 0.0, 1.0, 1e-12);
    ASSERT_EQ(r.rc, 0);
    size_t left = r.xs.size(), right = r.xs.size();
    for (size_t i = 0; i < r.xs.size(); ++i) {
        if (r.xs[i] == 0.25 && left == r.xs.size()) left = i;
        if (r.xs[i] == 0.75 && right == r.xs.size()) right = i;
    }
    ASSERT_LT(left, right);
    ASSERT_LT(right, r.xs.size());
    for (size_t i = left; i < right; ++i) EXPECT_LT(r.xs[i], 0.5) << i;
    for (size_t i = right; i < r.xs.size(); ++i) EXPECT_GT(r.xs[i], 0.5) << i;
}

TEST(Ccquad, SubintervalRightOfTheMarkIsAcceptedAtFourPanels) {
    // A step at 1/2: [0, 1] and [0, 1/2] are halved at n = 4, so the mark
    // stays at 0. [0, 1/4] is constant and not the whole range: it is
    // accepted at n = 4 after its midpoint and two nodes, and the next value
    // is the midpoint of [1/4, 1/2].
    const CCRun r = run_ccquad([](double x) { return x < 0.5 ? 0.0 : 1.0; }, 0.0, 1.0, 1e-10);
    EXPECT_EQ(r.rc, 0);
    EXPECT_LE(std::fabs(r.result - 0.5), r.abserr);
    const double c4 = std::cos(kPi / 4);
    std::vector<double> expected = {1.0, 0.0};
    for (const double h : {0.5, 0.25, 0.125}) {
        expected.push_back(h);
        expected.push_back(h * (1 + c4));
        expected.push_back(h * (1 - c4));
    }
    expected.push_back(0.375);
    ASSERT_GE(r.xs.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_DOUBLE_EQ(r.xs[i], expected[i]) << i;
}

TEST(Ccquad, EqualLimitsReturnAtOnce) {
    const CCRun r = run_ccquad([](double) { return 1.0; }, 0.7, 0.7, 1e-12);
    EXPECT_EQ(r.rc, 0);
    EXPECT_EQ(r.result, 0.0);
    EXPECT_EQ(r.abserr, 0.0);
    EXPECT_TRUE(r.xs.empty());
}

TEST(Ccquad, ReversedLimitsIntegrateTheOrderedInterval) {
    const auto f = [](double x) { return std::exp(x); };
    const CCRun up = run_ccquad(f, 0.0, 1.0, 1e-12);
    const CCRun down = run_ccquad(f, 1.0, 0.0, 1e-12);
    EXPECT_EQ(down.rc, 0);
    EXPECT_EQ(down.result, up.result);
    EXPECT_GT(down.result, 0.0);
    EXPECT_EQ(down.xs, up.xs);
}

TEST(Ccquad, ToleranceBookkeeping) {
    // One subinterval: the remaining tolerance is the start value less the
    // error spent, but never below a tenth of the error spent.
    const CCRun e = run_ccquad([](double x) { return std::exp(x); }, 0.0, 1.0, 1e-12);
    ASSERT_EQ(e.rc, 0);
    EXPECT_EQ(e.epsabs, std::max(1e-12 - e.abserr, 0.1 * e.abserr));

    // Many subintervals.
    const CCRun s = run_ccquad([](double x) { return std::sqrt(x); }, 0.0, 1.0, 1e-12);
    ASSERT_EQ(s.rc, 0);
    EXPECT_LT(s.epsabs, 1e-12);
    EXPECT_GE(s.epsabs, 0.1 * s.abserr);
    EXPECT_GT(s.abserr, 0.0);

    // 1/sqrt(x) spends far more than 1e-12 (its values grow without bound,
    // and with them the noise level): the remaining tolerance ends at a tenth
    // of the error spent, and the error estimate stays honest.
    const CCRun p = run_ccquad([](double x) { return x > 0 ? 1 / std::sqrt(x) : 0.0; }, 0.0, 1.0, 1e-12);
    ASSERT_EQ(p.rc, 0);
    EXPECT_GT(p.abserr, 1e-11);
    EXPECT_EQ(p.epsabs, 0.1 * p.abserr);
    EXPECT_LE(std::fabs(p.result - 2.0), p.abserr);
}

TEST(Ccquad, HalvingBelowHminFails) {
    // maxlev 8: the leftmost subinterval of sqrt must be halved below
    // (b - a)/2^8 before any subinterval is accepted.
    const CCRun r = run_ccquad([](double x) { return std::sqrt(x); }, 0.0, 1.0, 1e-12, 8);
    EXPECT_EQ(r.rc, 1);
    EXPECT_EQ(r.result, 0.0);
    EXPECT_EQ(r.abserr, 0.0);
}

TEST(Ccquad, SixtySixthPendingSubintervalFails) {
    // sin(1/x) on a wide range keeps halving its leftmost subinterval: 65
    // right halves are pending when the 66th would be pushed.
    const double b = std::ldexp(1.0, 40);
    const CCRun r = run_ccquad([](double x) { return x > 0 ? std::sin(1 / x) : 0.0; }, 0.0, b, 1e-12);
    EXPECT_EQ(r.rc, 1);
    EXPECT_EQ(r.result, 0.0);
    const std::set<double> xs(r.xs.begin(), r.xs.end());
    EXPECT_EQ(xs.count(std::ldexp(b, -66)), 1u);  // midpoint of [0, b/2^65], the 66th subinterval
    EXPECT_EQ(xs.count(std::ldexp(b, -67)), 0u);
}

TEST(Ccquad, SubintervalThatCannotBeHalvedFails) {
    // A step far from 0: the subinterval holding it shrinks to one unit in
    // the last place, whose midpoint rounds to one of its ends. Rounding to r
    // would push the same subinterval again and again, rounding to l would
    // accept the empty left half and pop the same subinterval for ever.
    const double a = std::ldexp(1.0, 20), b = 2 * a;
    for (const double at : {1.1, 1.05}) {
        SCOPED_TRACE(at);
        const double s = at * a;
        int budget = 100000;
        const CCRun r = run_ccquad(
            [s, &budget](double x) {
                if (--budget < 0) throw std::runtime_error("no end to the halving");
                return x < s ? 1.0 : 2.0;
            },
            a, b, 1e-12);
        EXPECT_EQ(r.rc, 1);
        // What was accepted lies left of the step.
        EXPECT_NEAR(r.result, s - a, 1e-9 * (s - a));
    }
}

// v_i = sum_j b_j T_j(cos(i pi/n)): its Chebyshev coefficients are known.
void chebyshev_values(detail::CCWork& w, int n, const std::vector<std::pair<int, double>>& terms) {
    for (int i = 0; i <= n; ++i) {
        w.v[i] = 0.0;
        for (const auto& [j, bj] : terms) w.v[i] += bj * std::cos(j * i * kPi / n);
    }
}

TEST(CcquadLevel, ErrorDoublingStartsAtKdiv) {
    detail::CCWork w;
    w.setup();
    // n = 4: |c_4|/2 = 0.5, |c_2| = 1, |c_0| = 2 give K = 0.5, above Kdiv
    // 0.455 and t1 0.272, not above t2 0.606: err is doubled twice.
    chebyshev_values(w, 4, {{0, 1.0}, {2, 1.0}, {4, 0.5}});
    detail::CCLevel lev = detail::cc_level(w, 4, 1, 1.0, 1e-13);
    EXPECT_NEAR(lev.K, 0.5, 1e-14);
    ASSERT_TRUE(lev.trusted);
    const double sigma4 = 64.0 / (15.0 * 7.0);
    EXPECT_NEAR(lev.err, 4 * 2.0 * sigma4 * 0.125, 1e-13);
    EXPECT_DOUBLE_EQ(lev.noise, 1e-13);  // scaled by h = 1

    // n = 8: K = 0.5 lies above t1, t2 and t3 but below Kdiv 0.55 (and Kcrit
    // 0.511): no doubling. h = 0.25 scales err and noise.
    w.tables(8);
    chebyshev_values(w, 8, {{2, 2.0}, {4, 1.0}, {6, 0.5}, {8, 0.25}});
    lev = detail::cc_level(w, 8, 2, 0.25, 1e-13);
    EXPECT_NEAR(lev.K, 0.5, 1e-14);
    ASSERT_TRUE(lev.trusted);
    const double sigma8 = 128.0 / (63.0 * 55.0);
    EXPECT_NEAR(lev.err, 0.25 * 1.0 * sigma8 * 0.125, 1e-15);
    EXPECT_DOUBLE_EQ(lev.noise, 0.25e-13);

    // n = 128: Kdiv is -1.0, so even a small K doubles once (0.1 < t1 0.292).
    for (int n = 16; n <= 128; n *= 2) w.tables(n);
    chebyshev_values(w, 128, {{120, 1.0}, {122, 0.1}, {124, 0.01}, {126, 0.001}, {128, 0.0001}});
    lev = detail::cc_level(w, 128, 6, 1.0, 1e-13);
    EXPECT_NEAR(lev.K, 0.1, 1e-11);
    ASSERT_TRUE(lev.trusted);
    const double sigma128 = 16.0 * 128 / ((128.0 * 128 - 1) * (128.0 * 128 - 9));
    EXPECT_NEAR(lev.err, 2 * 0.01 * sigma128 * 1e-3, 1e-18);
}

TEST(CcquadLevel, RateAboveKcritGivesNoEstimateAndNoiseRules) {
    detail::CCWork w;
    w.setup();
    // K = |c_4|/2 / |c_2| = 0.95 > Kcrit 0.908.
    chebyshev_values(w, 4, {{0, 1.0}, {2, 1.0}, {4, 0.95}});
    detail::CCLevel lev = detail::cc_level(w, 4, 1, 0.5, 1e-13);
    EXPECT_NEAR(lev.K, 0.95, 1e-14);
    EXPECT_FALSE(lev.trusted);
    EXPECT_DOUBLE_EQ(lev.noise, 1e-13);  // not scaled

    // A lower member at or below noise with an upper one above: K = 1.0.
    chebyshev_values(w, 4, {{0, 1.0}, {4, 0.3}});
    lev = detail::cc_level(w, 4, 1, 0.5, 1e-6);
    EXPECT_EQ(lev.K, 1.0);
    // The same after a larger ratio: K is set to 1.0, not raised to it.
    chebyshev_values(w, 4, {{2, 1.0}, {4, 2.0}});
    lev = detail::cc_level(w, 4, 1, 0.5, 1e-6);
    EXPECT_EQ(lev.K, 1.0);
    // Both members of every pair at noise level: K = 0.
    chebyshev_values(w, 4, {{0, 1e-9}, {2, 1e-9}, {4, 1e-9}});
    lev = detail::cc_level(w, 4, 1, 0.5, 1e-6);
    EXPECT_EQ(lev.K, 0.0);
    EXPECT_EQ(lev.err, 0.0);
}

TEST(CcquadSteps, ComparisonWithThePreviousLevel) {
    struct Case {
        const char* what;
        double I, Iprev, errprev;
        bool trusted;
        double est;  // the level's own estimate
        double r, mark_in;
        bool flag;
        double err, mark;
    } cases[] = {
        // d = 0.25 below errprev: no flag; the estimate, capped by d.
        {"estimate below d", 1.0, 1.25, 0.5, true, 0.125, 2.0, 0.0, false, 0.125, 0.0},
        {"estimate above d", 1.0, 1.25, 0.5, true, 0.75, 2.0, 0.0, false, 0.25, 0.0},
        {"estimate not trusted", 1.0, 1.25, 0.5, false, 0.0, 2.0, 0.0, false, 0.25, 0.0},
        // d = 0.25 above errprev: flag, err = d, the mark moves up to r.
        {"d above the previous error", 1.0, 0.75, 0.125, true, 0.0625, 2.0, 1.0, true, 0.25, 2.0},
        {"mark already right of r", 1.0, 0.75, 0.125, true, 0.0625, 2.0, 3.0, true, 0.25, 3.0},
        {"d equal to the previous error", 1.0, 0.75, 0.25, true, 0.0625, 2.0, 1.0, false, 0.0625, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        detail::CCLevel lev;
        lev.trusted = c.trusted;
        lev.err = c.est;
        bool flag = !c.flag;
        double mark = c.mark_in;
        EXPECT_EQ(detail::cc_compare(c.I, c.Iprev, c.errprev, lev, c.r, flag, mark), c.err);
        EXPECT_EQ(flag, c.flag);
        EXPECT_EQ(mark, c.mark);
    }
}

TEST(CcquadSteps, AcceptDoubleOrRangeTest) {
    using detail::CCNext;
    struct Case {
        double err, noise, q, epsabs, K, kdiv;
        int n;
        CCNext next;
    } cases[] = {
        {1e-9, 2e-9, 0.5, 0.0, 0.9, 0.455, 4, CCNext::Accept},     // below noise
        {1e-9, 1e-9, 0.5, 0.0, 0.9, 0.455, 4, CCNext::Range},      // noise is a strict bound
        {0.5e-6, 0.0, 0.5, 1e-6, 0.1, 0.55, 8, CCNext::Accept},    // the share q of epsabs, inclusive
        {0.6e-6, 0.0, 0.5, 1e-6, 0.1, 0.55, 8, CCNext::Double},    // K <= Kdiv
        {0.6e-6, 0.0, 0.5, 1e-6, 0.56, 0.55, 8, CCNext::Range},    // K > Kdiv
        {0.6e-6, 0.0, 0.5, 1e-6, 0.0, -1.0, 128, CCNext::Range},   // level 6
    };
    for (const Case& c : cases) EXPECT_EQ(detail::cc_next(c.err, c.noise, c.q, c.epsabs, c.K, c.kdiv, c.n), c.next);
}

TEST(CcquadSteps, ShareOfTheRemainingRange) {
    EXPECT_EQ(detail::cc_share(0.0, 0.5, 1.0), 0.5);
    EXPECT_EQ(detail::cc_share(0.5, 0.75, 1.0), 0.5);  // of the range not yet accepted
    EXPECT_EQ(detail::cc_share(0.0, 0.0625, 1.0), 0.1);
    EXPECT_EQ(detail::cc_share(0.75, 1.0, 1.0), 1.0);
}

TEST(CcquadSteps, SpendingTheTolerance) {
    double epsabs = 1e-6, abserr = 0.0, result = 0.0;
    detail::cc_spend(0.25e-6, 1e-9, 2.0, epsabs, abserr, result);
    EXPECT_EQ(abserr, 0.25e-6);
    EXPECT_EQ(epsabs, 1e-6 - 0.25e-6);
    EXPECT_EQ(result, 2.0);
    detail::cc_spend(1e-12, 1e-9, 0.5, epsabs, abserr, result);  // at least noise is spent
    EXPECT_EQ(abserr, 0.25e-6 + 1e-9);
    EXPECT_EQ(result, 2.5);
    // Spending more than remains: raised to a tenth of the error spent.
    detail::cc_spend(2e-6, 0.0, 0.0, epsabs, abserr, result);
    EXPECT_EQ(abserr, 0.25e-6 + 1e-9 + 2e-6);
    EXPECT_EQ(epsabs, 0.1 * abserr);
}

TEST(Chebsum, ClenshawAgreesWithTheDirectSum) {
    const double c[] = {0.3, -1.2, 0.7, 2.5, -0.4, 0.9};
    for (int n = 1; n <= 5; ++n) {
        for (double x : {-1.0, -0.37, 0.0, 0.5, 1.0}) {
            double direct = c[0] / 2 + c[n] * std::cos(n * std::acos(x)) / 2;
            for (int k = 1; k < n; ++k) direct += c[k] * std::cos(k * std::acos(x));
            EXPECT_NEAR(chebsum(x, c, n), direct, 1e-14) << n << " " << x;
        }
    }
}

TEST(Ccweights, WeightsAreTheClenshawCurtisWeights) {
    double cosines[65] = {}, weights[129] = {}, coefs[129] = {};
    cosines[0] = 1.0;
    coefs[0] = -1.0;
    int known = 0;
    for (int n = 4; n <= 128; n *= 2) {
        SCOPED_TRACE(n);
        EXPECT_EQ(ccweights(n, n / 2, 128 / n, known, cosines, weights, coefs), 0);
        EXPECT_EQ(known, n);
        EXPECT_DOUBLE_EQ(coefs[n], 1.0 / (n * n - 1.0));
        for (int i = 1; i <= n / 2; ++i) {
            const double t = i * kPi / n;
            double s = 0.5 + std::cos(n * t) / (2 * (1.0 - n * n));
            for (int k = 2; k <= n - 2; k += 2) s += std::cos(k * t) / (1.0 - k * k);
            EXPECT_NEAR(weights[n / 2 + i], 4.0 / n * s, 1e-15) << i;
            EXPECT_NEAR(cosines[i * (128 / n)], std::cos(t), 1e-16) << i;
        }
        // The rule integrates x^2 (and 1) exactly on [-1, 1].
        double s0 = 2 * coefs[n], s2 = 2 * coefs[n];
        for (int i = 1; i <= n / 2; ++i) {
            const double mult = i == n / 2 ? 1 : 2;
            const double x = cosines[i * (128 / n)];
            s0 += mult * weights[n / 2 + i];
            s2 += mult * weights[n / 2 + i] * x * x;
        }
        EXPECT_NEAR(s0, 2.0, 1e-14);
        EXPECT_NEAR(s2, 2.0 / 3, 1e-14);
    }
}

TEST(Rectquadp, SeparableIntegrandIsTheProductOfItsFactors) {
    struct Case {
        double (*f)(double, double);
        double x0, x1, y0, y1, exact;
    } cases[] = {
        {[](double x, double y) { return std::exp(x) * std::cos(y); }, 0.0, 1.0, 0.0, kPi / 2, std::exp(1.0) - 1},
        {[](double x, double y) { return x * x * std::sqrt(y); }, 0.0, 1.0, 0.0, 4.0, (1.0 / 3) * (16.0 / 3)},
        // Reversed limits on both axes integrate the ordered rectangle.
        {[](double x, double y) { return (1 + x) * std::sin(y); }, 1.0, -1.0, kPi, 0.0, 2.0 * 2.0},
    };
    for (const Case& c : cases) {
        const double r = rectquadp(c.x0, c.x1, c.y0, c.y1, 1e-6, c.f);
        EXPECT_NEAR(r, c.exact, 1e-6 * std::fabs(c.exact));
    }
}

TEST(Rectquadp, ContextCarriesTheIntegrandsParameters) {
    // The integrand carries its own parameters; the inner integrals see the
    // outer x through the context.
    const double k = 3.0;
    int calls = 0;
    const double r = rectquadp(0.0, 1.0, 0.0, 2.0, 1e-8, [k, &calls](double x, double y) {
        ++calls;
        return k * x * y;
    });
    EXPECT_NEAR(r, k * 0.5 * 2.0, 1e-8);
    EXPECT_GT(calls, 9 * 9 - 1);
}

TEST(Rectquadp, FailingInnerIntegralIsReportedOnceAndCountsZero) {
    // At x = 1 (evaluated once, first) the inner integrand sin(1/y) over the
    // wide range fails; elsewhere the inner integral of 2x e^-y is 2x.
    const double y1 = std::ldexp(1.0, 40);
    double r = -1.0;
    const std::string out = test::captured_stdout([&] {
        r = rectquadp(0.0, 1.0, 0.0, y1, 1e-6, [](double x, double y) {
            if (x == 1.0) return y > 0 ? std::sin(1 / y) : 0.0;
            return 2 * x * std::exp(-y);
        });
    });
    EXPECT_EQ(out, "Error in adapquad!\n");
    EXPECT_NEAR(r, 1.0, 1e-5);
}

TEST(Rectquadp, FailingOuterIntegralGivesZero) {
    const double x1 = std::ldexp(1.0, 40);
    double r = -1.0;
    const std::string out = test::captured_stdout(
        [&] { r = rectquadp(0.0, x1, 0.0, 1.0, 1e-6, [](double x, double) { return x > 0 ? std::sin(1 / x) : 0.0; }); });
    EXPECT_EQ(out, "Error in adapquad!\n");
    EXPECT_EQ(r, 0.0);
}

// A caller's own report takes the place of the print, at both levels.
TEST(Rectquadp, FailuresGoToTheCallersReport) {
    const double big = std::ldexp(1.0, 40);
    int reports = 0;
    const auto report = [&reports] { ++reports; };
    double inner = -1.0, outer = -1.0;
    const std::string out = test::captured_stdout([&] {
        inner = rectquadp(0.0, 1.0, 0.0, big, 1e-6, [](double x, double y) {
            if (x == 1.0) return y > 0 ? std::sin(1 / y) : 0.0;
            return 2 * x * std::exp(-y);
        }, report);
        outer = rectquadp(0.0, big, 0.0, 1.0, 1e-6, [](double x, double) { return x > 0 ? std::sin(1 / x) : 0.0; },
                          report);
    });
    EXPECT_EQ(out, "");
    EXPECT_EQ(reports, 2);
    EXPECT_NEAR(inner, 1.0, 1e-5);
    EXPECT_EQ(outer, 0.0);
}

TEST(Adapquad, EqualEndValuesSplitAtMidpointsHalvingDepth) {
    std::vector<double> xs;
    const auto f = [&xs](double x) {
        xs.push_back(x);
        return 1.0;
    };
    // depth 2: [0,1] -> [0,1/2] (depth 1) -> [0,1/4] (depth 0) goes to ccquad,
    // which starts with f(b), f(a).
    const double r = adapquad(0.0, 1.0, 1e-10, f, 2);
    EXPECT_DOUBLE_EQ(r, 1.0);
    const std::vector<double> head = {0.0, 1.0, 0.0, 0.5, 0.0, 0.25, 0.25, 0.0, 0.125};
    ASSERT_GE(xs.size(), head.size());
    for (size_t i = 0; i < head.size(); ++i) EXPECT_EQ(xs[i], head[i]) << i;
    // 3 splitting nodes (2 evaluations each) and 4 pieces (2 + 9 each).
    EXPECT_EQ(xs.size(), 3u * 2 + 4u * 11);

    // adapint: depth 128, 64, ..., 1, 0: 255 splitting nodes and 256 pieces.
    xs.clear();
    EXPECT_DOUBLE_EQ(adapint(0.0, 1.0, 1e-10, f), 1.0);
    EXPECT_EQ(xs.size(), 255u * 2 + 256u * 11);
}

TEST(Adapquad, EndValuesApartGoStraightToCcquad) {
    int calls = 0;
    // f(0) and f(1) differ by 2e-15, above the 1e-15 of the split test.
    const auto f = [&calls](double x) {
        ++calls;
        return 1.0 + 2e-15 * x;
    };
    EXPECT_NEAR(adapint(0.0, 1.0, 1e-10, f), 1.0, 1e-14);
    EXPECT_EQ(calls, 2 + 9);

    const double r = adapint(0.0, 1.0, 1e-12, [](double x) { return std::exp(x); });
    EXPECT_NEAR(r, std::exp(1.0) - 1, 1e-12);
}

TEST(Adapquad, FailureIsReportedAndGivesZero) {
    const double b = std::ldexp(1.0, 40);
    double r = -1.0;
    const std::string out =
        test::captured_stdout([&] { r = adapint(0.0, b, 1e-12, [](double x) { return x > 0 ? std::sin(1 / x) : 1.0; }); });
    EXPECT_EQ(out, "Error in adapquad!\n");
    EXPECT_EQ(r, 0.0);
}

TEST(Dblquad, RegionBetweenTwoCurves) {
    std::vector<char> order;
    const auto g1 = [&order](double) {
        order.push_back('1');
        return 0.0;
    };
    const auto g2 = [&order](double x) {
        order.push_back('2');
        return x;
    };
    // Triangle 0 <= y <= x <= 1 of x y: 1/8.
    const double r = dblquad(0.0, 1.0, g1, g2, [](double x, double y) { return x * y; }, 1e-10);
    EXPECT_NEAR(r, 0.125, 1e-10);
    ASSERT_FALSE(order.empty());
    for (size_t i = 0; i + 1 < order.size(); i += 2) {
        EXPECT_EQ(order[i], '1');
        EXPECT_EQ(order[i + 1], '2');
    }
}

TEST(Rectquad, RectangleWithoutContextPointer) {
    const double r = rectquad(0.0, 1.0, 0.0, 2.0, [](double x, double y) { return x * y + std::exp(y); }, 1e-10);
    EXPECT_NEAR(r, 1.0 + (std::exp(2.0) - 1), 1e-9);
}

}  // namespace
}  // namespace xrf
