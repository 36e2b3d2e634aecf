#include "numeric/quadfit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "support/testutil.h"

namespace xrf {
namespace {

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// f(p) = fmin + (p - pstar)^T H (p - pstar), rejected where reject(p) holds.
struct Bowl {
    int n = 0;
    double H[3][3] = {};
    double pstar[3] = {};
    double fmin = 0.0;
    std::function<bool(const double*)> reject = [](const double*) { return false; };
    int calls = 0;

    double value(const double* p) const {
        double s = 0.0;
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) s += (p[i] - pstar[i]) * H[i][j] * (p[j] - pstar[j]);
        return fmin + s;
    }
    int operator()(Vertex& v) {
        ++calls;
        if (reject(v.par)) {
            v.val = kRejected;
            return 1;
        }
        v.val = value(v.par);
        return 0;
    }
};

// A simplex around centre c: vertex i = c + d_i e_i (i < n), vertex n =
// c - sum d_i e_i; all evaluated, the centroid computed as simplex() does.
Simplex around(int n, const double* c, const double* d, Bowl& f) {
    Simplex s(n);
    for (int i = 0; i <= n; ++i)
        for (int j = 0; j < n; ++j) s.vertices[i].par[j] = c[j] + (i == j ? d[j] : i == n ? -d[j] : 0.0);
    for (Vertex& v : s.vertices) f(v);
    s.calc_centroid(s.centroid, s.p_p.data(), s.nv());
    f.calls = 0;
    return s;
}

const double kCentre[3] = {1.5, 0.25, -0.5};
const double kOffset[3] = {0.375, 0.1875, 0.25};
const double kShift[3] = {0.0625, -0.03125, 0.015625};  // minimum - centre

TEST(Quadfit, ExactQuadraticRecoversMinimumAndCovariance) {
    struct Case {
        int n;
        double H[3][3];
        double Hinv[3][3];  // by hand
    } cases[] = {
        {1, {{2, 0, 0}}, {{0.5, 0, 0}}},
        {2, {{2, 0.5, 0}, {0.5, 1, 0}}, {{1 / 1.75, -0.5 / 1.75, 0}, {-0.5 / 1.75, 2 / 1.75, 0}}},
        // det 43; inverse = adjugate / 43.
        {3,
         {{4, 1, 2}, {1, 3, 0}, {2, 0, 5}},
         {{15 / 43.0, -5 / 43.0, -6 / 43.0}, {-5 / 43.0, 16 / 43.0, 2 / 43.0}, {-6 / 43.0, 2 / 43.0, 11 / 43.0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        const int n = c.n;
        Bowl f;
        f.n = n;
        f.fmin = 0.25;
        for (int i = 0; i < n; ++i) {
            f.pstar[i] = kCentre[i] + kShift[i];
            for (int j = 0; j < n; ++j) f.H[i][j] = c.H[i][j];
        }
        Simplex s = around(n, kCentre, kOffset, f);
        test::FileHandle log(std::tmpfile());
        ASSERT_EQ(quadfit(s, log.get(), std::ref(f)), 0);
        const std::string text = test::stream_text(log.get());
        ASSERT_FALSE(contains(text, "lowest vertex replaces centroid"));

        EXPECT_EQ(s.nfreeq, n);
        const double yzero = f.value(kCentre);
        EXPECT_DOUBLE_EQ(s.yzero, yzero);
        EXPECT_NEAR(s.ymin, f.fmin, 1e-14);
        EXPECT_NEAR(s.ypmin, f.fmin, 1e-14);
        const double mse = yzero / (n > 1 ? n - 1 : 1);
        EXPECT_DOUBLE_EQ(s.mse, mse);
        EXPECT_DOUBLE_EQ(s.rmswe, std::sqrt(mse));
        for (int i = 0; i < n; ++i) {
            EXPECT_EQ(s.freemap[i], i);
            EXPECT_DOUBLE_EQ(s.q[i], 2 * kOffset[i] / (n + 1));
            EXPECT_NEAR(s.pmin.par[i], f.pstar[i], 1e-14) << i;
            // Variance-covariance matrix = H^-1 * mse in the parameters' own units.
            for (int j = 0; j < n; ++j) EXPECT_NEAR(s.bmat[i][j], c.Hinv[i][j] * mse, 1e-14) << i << j;
            EXPECT_NEAR(s.std_dev[i], std::sqrt(c.Hinv[i][i] * mse), 1e-14);
        }
        if (n == 1) {  // pmin = c - q a / B
            EXPECT_NEAR(s.pmin.par[0], kCentre[0] - s.q[0] * s.avec[0] / s.bdiag[0], 1e-15);
        }
        // Evaluations: centre, 2 per axis, 2 per pair, pmin, the new vertices.
        EXPECT_EQ(f.calls, 1 + 2 * n + n * (n - 1) + 1 + n);

        // The rebuilt simplex: pmin (better than the centre) last, and the
        // centre moved by q along each axis.
        EXPECT_EQ(s.vertices[n].val, s.pmin.val);
        for (int i = 0; i < n; ++i) {
            EXPECT_EQ(s.vertices[n].par[i], s.pmin.par[i]);
            for (int j = 0; j < n; ++j)
                EXPECT_EQ(s.vertices[i].par[j], s.centroid.par[j] + (i == j ? s.q[i] : 0.0)) << i << j;
            EXPECT_EQ(s.vertices[i].val, f.value(s.vertices[i].par));
        }
        if (n >= 2) {
            EXPECT_TRUE(contains(text, "\ncalculating off-diag Bij for row 1: *"));
        }
        if (n == 3) {
            EXPECT_TRUE(contains(text, "\ncalculating off-diag Bij for row 2: **"));
        }
        EXPECT_TRUE(contains(text, "\n\nCalculating for reconstructed simplex...\n\n"));
    }
}

TEST(Quadfit, StepCrossingTheAdmissibleRangeIsHalved) {
    struct Case {
        const char* what;
        std::function<bool(const double*)> reject;
        const char* stars;
        double q, yminus_at, yplus_at;
        int evals;  // centre and axial points
    } cases[] = {
        // Centre 0.5, q = 0.25: 0.25 is rejected, q halves to 0.125.
        {"minus side", [](const double* p) { return p[0] < 0.3; }, "*", 0.125, 0.375, 0.625, 1 + 2 + 1},
        // 0.75 is rejected: the plus step halves, then the minus side is
        // measured again at the smaller step.
        {"plus side", [](const double* p) { return p[0] > 0.7; }, "**", 0.125, 0.375, 0.625, 1 + 1 + 2 + 1 + 1},
        {"neither side", [](const double*) { return false; }, "*", 0.25, 0.25, 0.75, 1 + 1 + 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bowl f;
        f.n = 1;
        f.H[0][0] = 1;
        f.pstar[0] = 0.5;
        f.fmin = 1.0;
        f.reject = c.reject;
        const double centre = 0.5, offset = 0.25;
        Simplex s = around(1, &centre, &offset, f);
        int calls = 0;
        const Objective counted = [&](Vertex& v) {
            ++calls;
            return f(v);
        };
        test::FileHandle log(std::tmpfile());
        quadfit(s, log.get(), counted);
        const std::string text = test::stream_text(log.get());
        EXPECT_TRUE(contains(text, std::string("\nchecking q value 0, for parameter 0: ") + c.stars +
                                       "\n\nadjusted q values:\n"))
            << text;
        EXPECT_EQ(s.q[0], c.q);
        EXPECT_EQ(s.yminus[0], f.value(&c.yminus_at));
        EXPECT_EQ(s.yplus[0], f.value(&c.yplus_at));
        EXPECT_EQ(calls, c.evals + 1 + 1);  // + pmin + one rebuilt vertex
    }
}

TEST(Quadfit, FixedParameterEndsTheFit) {
    struct Case {
        const char* what;
        double p1[3];  // parameter 1 at the three vertices
        bool fixed;
    } cases[] = {
        {"all equal", {3.0, 3.0, 3.0}, true},
        {"all zero (0/0)", {0.0, 0.0, 0.0}, true},
        {"spread below 1e-16 of the centre", {1e20, 1e20 + 16384, 1e20}, true},
        {"centre 0 with a spread", {-0.75, 0.75, 0.0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bowl f;
        f.n = 2;
        f.H[0][0] = 1;
        f.fmin = 0.5;
        f.pstar[0] = 1.0;
        Simplex s(2);
        const double p0[3] = {1.25, 0.5, 1.25};
        for (int v = 0; v < 3; ++v) s.vertices[v].par[0] = p0[v], s.vertices[v].par[1] = c.p1[v];
        for (Vertex& v : s.vertices) f(v);
        s.calc_centroid(s.centroid, s.p_p.data(), 3);
        const std::vector<Vertex> before = s.vertices;
        test::FileHandle log(std::tmpfile());
        const int rc = quadfit(s, log.get(), std::ref(f));
        const std::string text = test::stream_text(log.get());
        if (c.fixed) {
            EXPECT_EQ(rc, 1);
            EXPECT_EQ(s.nfreeq, 1);
            EXPECT_EQ(s.freemap[0], 0);
            const std::string tail = "parameter 1 is fixed\n\nerror in count of free parameters\n";
            ASSERT_GE(text.size(), tail.size());
            EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
            for (int v = 0; v < 3; ++v) {
                EXPECT_EQ(s.vertices[v].val, before[v].val);
                EXPECT_EQ(s.vertices[v].par[1], before[v].par[1]);
            }
        } else {
            EXPECT_FALSE(contains(text, "is fixed"));
            EXPECT_EQ(s.nfreeq, 2);
        }
    }
}

// A two-parameter bowl (curvatures 2 and 1, minimum 0.25) whose minimum lies
// kShift away from kCentre.
Bowl shifted_bowl() {
    Bowl f;
    f.n = 2;
    f.H[0][0] = 2, f.H[1][1] = 1;
    f.fmin = 0.25;
    f.pstar[0] = kCentre[0] + kShift[0], f.pstar[1] = kCentre[1] + kShift[1];
    return f;
}

TEST(Quadfit, RejectedDiagonalPointsStopBeforeTheInversion) {
    struct Case {
        const char* what;
        std::function<bool(const double*)> reject;
        int errors;
    } cases[] = {
        // (+q0, +q1) and (-q0, -q1) around the centre (1.5, 0.25).
        {"plus side", [](const double* p) { return p[0] > 1.6 && p[1] > 0.3; }, 1},
        {"minus side", [](const double* p) { return p[0] < 1.4 && p[1] < 0.2; }, 1},
        {"both", [](const double* p) { return (p[0] > 1.6 && p[1] > 0.3) || (p[0] < 1.4 && p[1] < 0.2); }, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bowl f = shifted_bowl();
        Simplex s = around(2, kCentre, kOffset, f);
        f.reject = c.reject;
        const std::vector<Vertex> before = s.vertices;
        test::FileHandle log(std::tmpfile());
        EXPECT_EQ(quadfit(s, log.get(), std::ref(f)), 1);
        const std::string text = test::stream_text(log.get());
        const std::string tail = std::string("\ncalculating off-diag Bij for row 1: *\n\n") +
                                 std::to_string(c.errors) + " function errors in <B> matrix calculation\n";
        ASSERT_GE(text.size(), tail.size());
        EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
        EXPECT_EQ(s.pmin.par[0], 0.0);  // untouched
        for (int v = 0; v < 3; ++v) EXPECT_EQ(s.vertices[v].par[0], before[v].par[0]);
    }
}

TEST(Quadfit, ZeroLeadingElementStopsBeforeThePrediction) {
    // The objective does not depend on parameter 0: B[0][0] = 0.
    Bowl f;
    f.n = 2;
    f.H[1][1] = 1;
    f.fmin = 10;
    f.pstar[1] = kCentre[1];
    Simplex s = around(2, kCentre, kOffset, f);
    s.ymin = -7;  // from an earlier fit
    const std::vector<Vertex> before = s.vertices;
    test::FileHandle log(std::tmpfile());
    EXPECT_EQ(quadfit(s, log.get(), std::ref(f)), 1);
    const std::string text = test::stream_text(log.get());
    EXPECT_EQ(s.bdiag[0], 0.0);
    const std::string tail = "\n\n<B> matrix cannot be inverted\n";
    ASSERT_GE(text.size(), tail.size());
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
    EXPECT_EQ(s.ymin, -7.0);
    for (int v = 0; v < 3; ++v) EXPECT_EQ(s.vertices[v].par[0], before[v].par[0]);
}

TEST(Quadfit, RejectedCentreReturnsAtOnce) {
    Bowl f;
    f.n = 1;
    f.H[0][0] = 1;
    f.reject = [](const double* p) { return p[0] > 1.4; };
    Simplex s = around(1, kCentre, kOffset, f);
    test::FileHandle log(std::tmpfile());
    EXPECT_EQ(quadfit(s, log.get(), std::ref(f)), 1);
    EXPECT_EQ(test::stream_text(log.get()), "");
    EXPECT_EQ(s.centroid.val, kRejected);
    EXPECT_EQ(f.calls, 1);
}

TEST(Quadfit, PminNotBetterThanTheCentreKeepsTheCentreAsLastVertex) {
    struct Case {
        const char* what;
        bool reject;  // at pmin: rejected, or as low as the centre
    } cases[] = {{"rejected", true}, {"equal to the centre's value", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bowl f = shifted_bowl();
        const double p0 = f.pstar[0];
        const auto near_pmin = [p0](const double* p) { return std::fabs(p[0] - p0) < 1e-3; };
        if (c.reject) f.reject = near_pmin;
        Simplex s = around(2, kCentre, kOffset, f);
        const double ycentre = f.value(kCentre);
        const Objective objective = [&](Vertex& v) {
            const int rc = f(v);
            if (!c.reject && near_pmin(v.par)) v.val = ycentre;
            return rc;
        };
        test::FileHandle log(std::tmpfile());
        EXPECT_EQ(quadfit(s, log.get(), objective), 0);
        EXPECT_EQ(contains(test::stream_text(log.get()), "\nerror in y-pmin\n"), c.reject);
        EXPECT_EQ(s.ypmin, c.reject ? kRejected : ycentre);
        EXPECT_NEAR(s.pmin.par[0], p0, 1e-12);
        EXPECT_EQ(s.vertices[2].val, s.centroid.val);
        EXPECT_EQ(s.vertices[2].par[0], s.centroid.par[0]);
        EXPECT_EQ(s.vertices[2].par[1], s.centroid.par[1]);
    }
}

TEST(Quadfit, LowestVertexReplacesCentroid) {
    Bowl f;
    f.n = 1;
    f.H[0][0] = 1;
    f.pstar[0] = 1.875;  // at vertex 0
    Simplex s = around(1, kCentre, kOffset, f);
    test::FileHandle log(std::tmpfile());
    quadfit(s, log.get(), std::ref(f));
    EXPECT_EQ(s.yzero, 0.0);
    EXPECT_TRUE(contains(test::stream_text(log.get()), "\n\nlowest vertex replaces centroid\n\nlowest function value = yzero = "
                                           "0.00000000000000e+00\n\n   1.8750000000e+00\n\n"));

    // A vertex only as low as the centre does not replace it.
    Bowl g;
    g.n = 1;
    g.H[0][0] = 1;
    g.pstar[0] = 1.6875;  // halfway between the centre 1.5 and vertex 0 at 1.875
    Simplex t = around(1, kCentre, kOffset, g);
    ASSERT_EQ(t.vertices[0].val, g.value(kCentre));
    test::FileHandle log2(std::tmpfile());
    quadfit(t, log2.get(), std::ref(g));
    EXPECT_FALSE(contains(test::stream_text(log2.get()), "lowest vertex replaces centroid"));
    EXPECT_EQ(t.centroid.par[0], kCentre[0]);
}

// Admissible values above the rejection value 10000: the rejected vertex is
// the lowest and takes the centre's place, and no halved step around it is
// admissible. The fit gives up, with one "*" and its message, at the first
// halving that leaves the trial point on the centre instead of halving on to
// a step of 0. With centre c and step 0.375 = 3 2^-3 on the failing side,
// that halving is the 52nd: 3 2^-55 is below half the spacing 2^-52 of the
// doubles next to c = 1.875 (plus side) and c = 1.125 (minus side), 3 2^-54
// is above it. Halving on to 0 took 1074 halvings (3 2^-1074, then 2^-1073,
// 2^-1074 and 0), 1077 and 1076 evaluations in these two cases.
TEST(Quadfit, RejectedLowestVertexAsCentreEndsTheFit) {
    struct Case {
        const char* what;
        double bound;    // rejected beyond it, towards the vertex that becomes the centre
        bool above;      // rejected above the bound (else below)
        int rejected;    // that vertex
        double centre;
        int evals;       // centre; minus side; plus side
        double q_after;  // the step the summary shows
    } cases[] = {
        {"rejected plus side", 1.8, true, 0, 1.875, 1 + 1 + (1 + 52), 0.375},
        {"rejected minus side", 1.2, false, 1, 1.125, 1 + (1 + 52), 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bowl f;
        f.n = 1;
        f.H[0][0] = 1;
        f.fmin = 1e6;
        const double bound = c.bound;
        if (c.above)
            f.reject = [bound](const double* p) { return p[0] > bound; };
        else
            f.reject = [bound](const double* p) { return p[0] < bound; };
        Simplex s = around(1, kCentre, kOffset, f);  // vertices at 1.875 and 1.125
        ASSERT_EQ(s.vertices[c.rejected].val, kRejected);
        const Vertex before = s.vertices[1 - c.rejected];
        test::FileHandle log(std::tmpfile());
        EXPECT_EQ(quadfit(s, log.get(), std::ref(f)), 1);
        EXPECT_EQ(f.calls, c.evals);
        const std::string text = test::stream_text(log.get());
        EXPECT_TRUE(contains(text, "lowest vertex replaces centroid")) << text;
        EXPECT_EQ(s.centroid.par[0], c.centre);
        const std::string tail =
            "\nchecking q value 0, for parameter 0: *\n\nno admissible axial point: the centre is rejected\n";
        ASSERT_GE(text.size(), tail.size());
        EXPECT_EQ(text.substr(text.size() - tail.size()), tail) << text;
        EXPECT_EQ(s.q[0], c.q_after);
        EXPECT_EQ(s.vertices[1 - c.rejected].par[0], before.par[0]);
        EXPECT_EQ(s.vertices[1 - c.rejected].val, before.val);
    }
}

// An admissible centre on the bound of the admissible range (c = 1, the
// minimum, rejected above): the plus step halves until it no longer moves
// the trial point off the centre, 0.375 2^-52 = 3 2^-55, where the centre
// itself is accepted, and the fit goes on with that step.
TEST(Quadfit, AdmissibleCentreOnTheBoundKeepsTheLastHalvedStep) {
    Bowl f;
    f.n = 1;
    f.H[0][0] = 1;
    f.pstar[0] = 1.0;
    f.reject = [](const double* p) { return p[0] > 1.0; };
    const double c[1] = {1.0}, d[1] = {0.375};
    Simplex s = around(1, c, d, f);
    ASSERT_EQ(s.vertices[0].val, kRejected);
    test::FileHandle log(std::tmpfile());
    EXPECT_EQ(quadfit(s, log.get(), std::ref(f)), 0);
    const std::string text = test::stream_text(log.get());
    EXPECT_FALSE(contains(text, "no admissible axial point")) << text;
    EXPECT_TRUE(contains(text, "\nchecking q value 0, for parameter 0: **\n")) << text;
    EXPECT_EQ(s.q[0], std::ldexp(3.0, -55));
    EXPECT_EQ(s.yplus[0], 0.0);
}

TEST(Invsym, AgreesWithTheExactInverse) {
    double B[kMaxPar][kMaxPar] = {};
    const double A[3][3] = {{4, 1, 2}, {1, 3, 0}, {2, 0, 5}};
    const double adj[3][3] = {{15, -5, -6}, {-5, 16, 2}, {-6, 2, 11}};  // det 43
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) B[i][j] = A[i][j];
    ASSERT_TRUE(invsym(B, 3));
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(B[i][j], adj[i][j] / 43.0, 1e-15) << i << j;

    double one[kMaxPar][kMaxPar] = {};
    one[0][0] = 0.25;
    ASSERT_TRUE(invsym(one, 1));
    EXPECT_EQ(one[0][0], 4.0);
}

TEST(Invsym, ZeroLeadingElementInAnyPassFails) {
    double B[kMaxPar][kMaxPar] = {};
    B[0][1] = B[1][0] = 1;  // invertible, but B[0][0] = 0 and no pivoting
    EXPECT_FALSE(invsym(B, 2));
    double S[kMaxPar][kMaxPar] = {};
    S[0][0] = S[0][1] = S[1][0] = S[1][1] = 1;  // singular: 0 leads the second pass
    EXPECT_FALSE(invsym(S, 2));
}

TEST(Fit, SimplexRoundsAndQuadraticFitsReachTheMinimum) {
    // The drivers' start: all vertices on the segment from 0.9 p to 1.1 p.
    Bowl f;
    f.n = 2;
    f.H[0][0] = 1, f.H[0][1] = f.H[1][0] = 0.5, f.H[1][1] = 2;
    f.pstar[0] = 1.0, f.pstar[1] = -0.5;
    const double p[2] = {2.0, 1.0};
    Simplex s(2);
    for (int v = 0; v < s.nv(); ++v) {
        for (int i = 0; i < 2; ++i) s.vertices[v].par[i] = ((1.1 * p[i] - 0.9 * p[i]) * v) / s.nv() + 0.9 * p[i];
        f(s.vertices[v]);
    }
    s.tol = 1e-12;
    s.iter = 0;
    test::FileHandle log(std::tmpfile());

    // Simplex moves alone keep the vertices on that line.
    Simplex line(2);
    line.vertices = s.vertices;
    line.itercap = 30;
    line.simplex(log.get(), std::ref(f));
    for (const Vertex& v : line.vertices) EXPECT_NEAR(v.par[0], 2 * v.par[1], 1e-12);

    int fits = 0;
    while (true) {
        s.itercap = s.iter + 5;
        s.simplex(log.get(), std::ref(f));
        s.printsimplex(log.get());
        quadfit(s, log.get(), std::ref(f));
        printquadfit(s, log.get());
        ++fits;
        if (s.iter > 400 || s.test < s.tol) break;
    }
    EXPECT_LT(s.test, s.tol);
    EXPECT_LE(s.iter, 400);
    EXPECT_NEAR(s.centroid.par[0], 1.0, 1e-5);
    EXPECT_NEAR(s.centroid.par[1], -0.5, 1e-5);
    EXPECT_NEAR(s.pmin.par[0], 1.0, 1e-6);
    EXPECT_NEAR(s.pmin.par[1], -0.5, 1e-6);
    EXPECT_GE(fits, 1);
}

}  // namespace
}  // namespace xrf
