#include "numeric/simplex.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "core/format.h"
#include "numeric/quadfit.h"
#include "support/testutil.h"

namespace xrf {
namespace {

// An objective of one parameter: g(p), rejected where reject(p) holds.
struct Obj1 {
    explicit Obj1(std::function<double(double)> fn) : g(std::move(fn)) {}
    std::function<double(double)> g;
    std::function<bool(double)> reject = [](double) { return false; };
    std::vector<double> at;  // parameters evaluated, in order
    int operator()(Vertex& v) {
        at.push_back(v.par[0]);
        if (reject(v.par[0])) {
            v.val = kRejected;
            return 1;
        }
        v.val = g(v.par[0]);
        return 0;
    }
};

// A one-parameter simplex with vertices at p0 and p1, evaluated.
Simplex simplex1(double p0, double p1, Obj1& f) {
    Simplex s(1);
    s.vertices[0].par[0] = p0;
    s.vertices[1].par[0] = p1;
    f(s.vertices[0]);
    f(s.vertices[1]);
    f.at.clear();
    return s;
}

std::string step_line(int iter, double hval, const char* name) {
    return cformat("\n%5d %20.14e  %s\n", iter, hval, name);
}

TEST(Simplex, EachStepOfOneIterationWithOneParameter) {
    const auto sq = [](double p) { return p * p; };
    struct Case {
        const char* what;
        double p0, p1;
        std::function<double(double)> g;
        std::function<bool(double)> reject;
        const char* step;
        double hval;         // logged value of the highest vertex
        double new0, new1;   // vertex parameters after the iteration
        int evals;           // in the call, the centroid included
    } cases[] = {
        // c = L = 1, H = 2, R = 0, E = -2.
        {"expansion better than L", 1, 2, [](double p) { return (p + 10) * (p + 10); }, {}, "reflect and expand", 144, 1,
         -2, 3},
        {"expansion not better than L", 1, 2, sq, {}, "reflect after fail to expand", 4, 1, 0, 3},
        {"expansion equal to L", 1, 2, [](double p) { return p == -2 ? 1.0 : p * p; }, {},
         "reflect after fail to expand", 4, 1, 0, 3},
        // R = -1 has the value of L: no expansion; with two vertices N is L.
        {"reflection equal to the lowest", 1, 3, sq, {}, "reflect", 9, 1, -1, 2},
        // R = 0 has the value of H: H becomes R, the contraction is C = 0.5.
        {"reflection equal to the highest", 1, 2, [](double p) { return (p - 1) * (p - 1); }, {}, "reflect & contract",
         1, 1, 0.5, 3},
        {"contraction equal to the replaced highest", 1, 2, [](double p) { return p >= 1 ? p - 1 : 1.0; }, {},
         "reflect & contract", 1, 1, 0.5, 3},
        // A rejected R above an admissible H: contraction between H = 2 and c.
        {"rejected reflection", 1, 2, sq, [](double p) { return p < 0.5; }, "contract", 4, 1, 1.5, 3},
        // H rejected too: R (10000) <= H (10000), H becomes R = 0, C = 0.5.
        {"rejected reflection, rejected highest", 1, 2, sq, [](double p) { return p < 0.25 || p > 1.75; },
         "reflect & contract", kRejected, 1, 0.5, 3},
        // f(0) = 5 and f(1.5) = 3 above H: shrink, H moves to 1.5.
        {"shrink", 1, 2, [](double p) { return p == 1 ? 0.0 : p == 2 ? 1.0 : p == 0 ? 5.0 : 3.0; }, {},
         "shrink on lowest vertex", 1, 1, 1.5, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Obj1 f{c.g};
        if (c.reject) f.reject = c.reject;
        Simplex s = simplex1(c.p0, c.p1, f);
        s.itercap = 1;
        test::FileHandle log(std::tmpfile());
        EXPECT_EQ(s.simplex(log.get(), std::ref(f)), 0);
        EXPECT_EQ(s.iter, 1);
        EXPECT_EQ(s.vertices[0].par[0], c.new0);
        EXPECT_EQ(s.vertices[1].par[0], c.new1);
        EXPECT_EQ(static_cast<int>(f.at.size()), c.evals);
        const std::string text = test::stream_text(log.get());
        EXPECT_NE(text.find(step_line(1, c.hval, c.step)), std::string::npos) << text;
        EXPECT_EQ(text.find(" pbest.val") == std::string::npos, std::string(c.step) == "shrink on lowest vertex");
        // The centroid is evaluated last, at the mean of the vertices.
        EXPECT_EQ(f.at.back(), (c.new0 + c.new1) / 2);
        EXPECT_EQ(s.centroid.par[0], (c.new0 + c.new1) / 2);
    }
}

TEST(Simplex, ShrinkKeepsLowestAndReevaluatesOthersInSortedOrder) {
    // Storage order H, L, N; every point off the three vertices costs 100.
    std::vector<std::pair<double, double>> at;
    const auto f = [&at](Vertex& v) {
        at.emplace_back(v.par[0], v.par[1]);
        const double x = v.par[0], y = v.par[1];
        v.val = (x == 0 && y == 0) ? 3.0 : (x == 1 && y == 0) ? 1.0 : (x == 0 && y == 1) ? 2.0 : 100.0;
        return 0;
    };
    Simplex s(2);
    s.vertices[0].par[0] = 0, s.vertices[0].par[1] = 0;
    s.vertices[1].par[0] = 1, s.vertices[1].par[1] = 0;
    s.vertices[2].par[0] = 0, s.vertices[2].par[1] = 1;
    for (Vertex& v : s.vertices) f(v);
    at.clear();
    s.itercap = 1;
    test::FileHandle log(std::tmpfile());
    s.simplex(log.get(), f);
    // c = (0.5, 0.5); R = (1, 1) and C = (0.25, 0.25) cost 100 > H.
    const std::vector<std::pair<double, double>> expected = {{1, 1}, {0.25, 0.25}, {0.5, 0.5}, {0.5, 0}};
    ASSERT_EQ(at.size(), 5u);  // 2 + (nv - 1) in the iteration, 1 for the centroid
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(at[i], expected[i]) << i;
    EXPECT_EQ(s.vertices[1].par[0], 1.0);  // L neither moved
    EXPECT_EQ(s.vertices[1].val, 1.0);     // nor re-evaluated
    EXPECT_EQ(s.vertices[0].val, 100.0);
    const std::string text = test::stream_text(log.get());
    // H, then the centroid (1 - 1/6 - 1/6, 1/6); no accepted vertex.
    EXPECT_NE(text.find(step_line(1, 3.0, "shrink on lowest vertex") + "   0.0000000000e+00   0.0000000000e+00\n" +
                        "   6.6666666667e-01   1.6666666667e-01\n"),
              std::string::npos)
        << text;
}

TEST(Simplex, EqualValuesKeepStorageOrder) {
    // Both vertices have value 0.25; the one stored first counts as lower.
    Obj1 f{[](double p) { return (p - 1.5) * (p - 1.5); }};
    Simplex s = simplex1(2.0, 1.0, f);
    s.swapvertex(0, 1);  // an order left from before: the call starts from storage order
    s.itercap = 1;
    test::FileHandle log(std::tmpfile());
    s.simplex(log.get(), std::ref(f));
    // H = vertex 1 (p = 1): R = 3 is worse, C = (1 + 2)/2 = 1.5 is accepted.
    EXPECT_EQ(s.vertices[0].par[0], 2.0);
    EXPECT_EQ(s.vertices[1].par[0], 1.5);
}

TEST(Simplex, SortIsAStableBubbleSortOfPointers) {
    Simplex s(4);
    const double vals[] = {3, 1, 3, 1, 2};
    for (int i = 0; i < 5; ++i) s.vertices[i].val = vals[i];
    s.sortsimplex(5);
    const int order[] = {1, 3, 4, 0, 2};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(s.p_p[i], &s.vertices[order[i]]) << i;
    EXPECT_EQ(s.cmpvertex(0, 1), 0);
    EXPECT_EQ(s.cmpvertex(1, 2), -1);
    EXPECT_EQ(s.cmpvertex(4, 0), 1);
    s.swapvertex(0, 4);
    EXPECT_EQ(s.p_p[0], &s.vertices[2]);
    EXPECT_EQ(s.vertices[2].val, 3.0);  // the records stay in place
}

TEST(Simplex, VertexOperations) {
    Simplex s(3);
    Vertex a, b, out;
    a.val = 7, b.val = 9, out.val = -1;
    const double pa[] = {1, 2, 3}, pb[] = {5, -2, 3};
    for (int j = 0; j < 3; ++j) a.par[j] = pa[j], b.par[j] = pb[j];
    a.par[3] = 42;  // beyond ndim: never touched
    s.linvertex(out, a, b, -1.0);
    EXPECT_EQ(out.par[0], -3.0);
    EXPECT_EQ(out.par[1], 6.0);
    EXPECT_EQ(out.par[2], 3.0);
    EXPECT_EQ(out.val, -1.0);
    s.linvertex(a, a, b, 0.5);  // in place
    EXPECT_EQ(a.par[0], 3.0);
    EXPECT_EQ(a.par[1], 0.0);
    s.copyvertex(out, b);
    EXPECT_EQ(out.val, 9.0);
    EXPECT_EQ(out.par[1], -2.0);
    EXPECT_EQ(out.par[3], 0.0);
    Vertex v[3];
    for (int i = 0; i < 3; ++i) v[i].par[0] = i * 3.0, v[i].par[1] = 1.0;
    Vertex* p[] = {&v[0], &v[1], &v[2]};
    s.calc_centroid(out, p, 3);
    EXPECT_EQ(out.par[0], 3.0);
    EXPECT_EQ(out.par[1], 1.0);
    EXPECT_EQ(out.val, 9.0);
    s.calc_centroid(out, p, 2);
    EXPECT_EQ(out.par[0], 1.5);
}

TEST(Simplex, IterationCountsAndStops) {
    Obj1 f{[](double p) { return p * p; }};
    {
        // One below the cap: exactly one iteration.
        Simplex s = simplex1(1, 2, f);
        s.iter = 7;
        s.itercap = 8;
        test::FileHandle log(std::tmpfile());
        s.simplex(log.get(), std::ref(f));
        EXPECT_EQ(s.iter, 8);
        const std::string text = test::stream_text(log.get());
        EXPECT_NE(text.find("\n    8 "), std::string::npos);
        EXPECT_EQ(text.find("\n    9 "), std::string::npos);
        EXPECT_EQ(text.find("\n\ntype ^X to exit loop, ^S to pause\n\n"), 0u);
    }
    {
        // Five iterations to the cap, each logged once.
        f.at.clear();
        Simplex s = simplex1(10, 12, f);
        s.itercap = 5;
        s.tol = 1e-30;
        test::FileHandle log(std::tmpfile());
        s.simplex(log.get(), std::ref(f));
        EXPECT_EQ(s.iter, 5);
        const std::string text = test::stream_text(log.get());
        for (int i = 1; i <= 5; ++i) EXPECT_NE(text.find(cformat("\n%5d ", i)), std::string::npos) << i;
        EXPECT_EQ(text.find("\n    6 "), std::string::npos);
    }
    {
        // The mean below tol ends the call before the cap.
        f.at.clear();
        Simplex s = simplex1(1, 2, f);
        s.itercap = 100;
        s.tol = 0.6;  // mean after the first iteration: (1 + 0)/2
        test::FileHandle log(std::tmpfile());
        s.simplex(log.get(), std::ref(f));
        EXPECT_EQ(s.iter, 1);
        EXPECT_EQ(s.test, 0.5);
        EXPECT_EQ(s.mean, 0.5);
        EXPECT_EQ(s.rms, 0.5);
        EXPECT_EQ(s.rmswe, 1.0);
        EXPECT_EQ(s.centroid.val, 0.25);
    }
    {
        // A mean equal to tol does not stop: the second iteration runs.
        Simplex s = simplex1(1, 2, f);
        s.itercap = 2;
        s.tol = 0.5;  // the mean after the first iteration
        test::FileHandle log(std::tmpfile());
        s.simplex(log.get(), std::ref(f));
        EXPECT_EQ(s.iter, 2);
    }
    {
        // A cap not above the count is refused.
        Simplex s = simplex1(1, 2, f);
        s.iter = 5;
        s.itercap = 5;
        test::FileHandle log(std::tmpfile());
        EXPECT_EQ(test::fatal_text([&] { s.simplex(log.get(), std::ref(f)); }),
                  "Simplex iteration cap 5 is not above the iteration count 5\n");
        EXPECT_EQ(s.iter, 5);
    }
}

TEST(Simplex, SetUpValidatesTheNumberOfFreeParameters) {
    EXPECT_EQ(test::fatal_text([] { Simplex s(0); }), "Cannot fit 0 free parameters: the simplex takes 1 to 25\n");
    EXPECT_EQ(test::fatal_text([] { Simplex s(26); }), "Cannot fit 26 free parameters: the simplex takes 1 to 25\n");
    Simplex s(25);
    EXPECT_EQ(s.nv(), 26);
    EXPECT_EQ(s.ndim(), 25);
    EXPECT_EQ(s.nfreeq, 25);
    EXPECT_EQ(s.iter, 0);
    for (int i = 0; i < 26; ++i) EXPECT_EQ(s.p_p[i], &s.vertices[i]);
}

TEST(SimplexLog, OneParameterOneIterationAndQuadraticFit) {
    // The driver's order: simplex, printsimplex, quadfit, printquadfit, into
    // ./data/converge.dat.
    test::TempDir dir;
    test::ScopedCwd cwd(dir.path());
    std::filesystem::create_directory("data");
    Obj1 f{[](double p) { return p * p; }};
    Simplex s = simplex1(1, 2, f);
    s.iter = 0;
    s.itercap = s.iter + 1;
    s.tol = 1e-10;
    std::FILE* log = std::fopen("./data/converge.dat", "w");
    ASSERT_NE(log, nullptr);
    s.simplex(log, std::ref(f));
    s.printsimplex(log);
    EXPECT_EQ(quadfit(s, log, std::ref(f)), 0);
    printquadfit(s, log);
    std::fclose(log);
    EXPECT_EQ(test::read_file("data/converge.dat"),
              test::read_file(std::string(XRF_SOURCE_DIR) + "/tests/numeric/data/converge_1par.dat"));
}

// One iteration of g(p) = (p - 1/4)^2 from the vertices 1 and 2: c = L = 1,
// R = 0 beats L, E = -2 does not, so R replaces H. The records written from
// the values by hand: vertex values g(1) and g(0), centroid 1/2 with value
// g(1/2); mean, rms and the rms weighted error (L's value) all differ.
TEST(SimplexLog, RecordsOfAnIterationAndTheSummary) {
    const auto g = [](double p) { return (p - 0.25) * (p - 0.25); };
    Obj1 f{g};
    Simplex s = simplex1(1, 2, f);
    s.itercap = 1;
    test::FileHandle log(std::tmpfile());
    s.simplex(log.get(), std::ref(f));
    s.printsimplex(log.get());

    const double v0 = g(1.0), v1 = g(0.0);
    const double mean = (v0 + v1) / 2;
    const double rms = std::sqrt(((v0 - mean) * (v0 - mean) + (v1 - mean) * (v1 - mean)) / 2);
    const double rmswe = g(1.0);
    ASSERT_EQ(mean, 0.3125);
    ASSERT_EQ(rms, 0.25);
    const std::string stats = cformat("mean=%20.14e rms=%20.14e test=%20.14e\n", mean, rms, mean) +
                              cformat("root mean square weighted error of best fit to data = %20.14e\n\n", rmswe);
    const std::string iteration = "\n\ntype ^X to exit loop, ^S to pause\n\n" +
                                  step_line(1, g(2.0), "reflect after fail to expand") +
                                  cformat(" pbest.val %20.14e \n", g(0.0)) +
                                  "   2.0000000000e+00\n"    // H
                                  "   0.0000000000e+00\n"    // R
                                  "   5.0000000000e-01\n" +  // the centroid
                                  stats;
    const std::string summary = std::string("\x01\x0c\n") +
                                "\n\nsummary of simplex fitting results:\niteration number 1\n" +
                                "\nsimplex:\n" + cformat("vertex = 0   function value = %20.14e\n", v0) +
                                "   1.0000000000e+00\n" + cformat("vertex = 1   function value = %20.14e\n", v1) +
                                "   0.0000000000e+00\n" +
                                cformat("\ncentroid:\nfunction value = %20.14e\n", g(0.5)) +
                                "   5.0000000000e-01\n" + stats;
    EXPECT_EQ(test::stream_text(log.get()), iteration + summary);
}

// Every field of the quadratic-fit summary a value of its own, the free
// parameters mapped to other parameter indices (2 and 0 of 3).
TEST(QuadfitLog, SummaryPutsEachValueInItsPlace) {
    Simplex s(3);
    s.iter = 17;
    s.mean = 1.25, s.rms = 0.375, s.test = 1.125;
    s.mse = 0.0625, s.rmswe = 0.25;
    s.yzero = 3.5, s.ymin = 2.75, s.ypmin = 2.875;
    s.nfreeq = 2;
    s.freemap[0] = 2, s.freemap[1] = 0;
    s.q[0] = 0.015625, s.q[1] = 0.03125;
    s.centroid.par[0] = 0.4, s.centroid.par[1] = 0.5, s.centroid.par[2] = 0.6;
    s.pmin.par[0] = 0.41, s.pmin.par[1] = 0.51, s.pmin.par[2] = 0.61;
    s.std_dev[0] = 0.001, s.std_dev[1] = 0.002;
    test::FileHandle log(std::tmpfile());
    printquadfit(s, log.get());
    EXPECT_EQ(test::stream_text(log.get()),
              "\x01\x0c\n"
              "\n\nsummary of results of quadratic fit\niteration number 17\n"
              "\nmean=1.25000000000000e+00 rms=3.75000000000000e-01 test=1.12500000000000e+00\n"
              "\nmse    = 6.25000000000000e-02   rms weighted error = 2.50000000000000e-01\n"
              "\nyzero  = 3.50000000000000e+00\nymin   = 2.75000000000000e+00\ny-pmin = 2.87500000000000e+00\n\n"
              "free parm    q                centroid         pmin             std_dev\n"
              "  2   0 1.56250000000e-02 6.00000000000e-01 6.10000000000e-01 1.00000000000e-03\n"
              "  0   1 3.12500000000e-02 4.00000000000e-01 4.10000000000e-01 2.00000000000e-03\n");
}

TEST(SimplexLog, VectorLayoutFourToALine) {
    Simplex s(5);
    Vertex v;
    for (int i = 0; i < 5; ++i) v.par[i] = i + 1;
    test::FileHandle log(std::tmpfile());
    s.printparvec(log.get(), v);
    EXPECT_EQ(test::stream_text(log.get()),
              "   1.0000000000e+00   2.0000000000e+00   3.0000000000e+00   4.0000000000e+00\n"
              "     5.0000000000e+00\n");

    Simplex t(9);
    t.nfreeq = 9;
    double x[kMaxPar] = {};
    for (int i = 0; i < 9; ++i) x[i] = 0.5 * (1 - i);
    test::FileHandle log2(std::tmpfile());
    t.printfreevec(log2.get(), x);
    EXPECT_EQ(test::stream_text(log2.get()),
              "   5.0000000000e-01   0.0000000000e+00  -5.0000000000e-01  -1.0000000000e+00\n"
              "    -1.5000000000e+00  -2.0000000000e+00  -2.5000000000e+00  -3.0000000000e+00\n"
              "    -3.5000000000e+00\n");

    // printbmat: the first nfreeq entries of the first nfreeq rows.
    t.nfreeq = 2;
    double m[kMaxPar][kMaxPar] = {};
    m[0][0] = 1, m[0][1] = 2, m[0][2] = 99, m[1][0] = 3, m[1][1] = 4, m[2][0] = 99;
    test::FileHandle log3(std::tmpfile());
    t.printbmat(log3.get(), m);
    EXPECT_EQ(test::stream_text(log3.get()),
              "   1.0000000000e+00   2.0000000000e+00\n"
              "   3.0000000000e+00   4.0000000000e+00\n");
}

TEST(Printssq, FreeParametersAndValueOnStdout) {
    Simplex s(3);
    s.nfreeq = 2;
    Vertex v;
    v.val = 0.125;
    v.par[0] = 1.5, v.par[1] = 2e-7, v.par[2] = 9;
    EXPECT_EQ(test::captured_stdout([&] { s.printssq(v); }), " 1.5 2e-07 ssq 0.125 \n");
}

TEST(Readword, WordsAndTheDelimiterAfterThem) {
    auto f = test::text_stream("  alpha\tbeta\n\n gamma");
    std::string w;
    ASSERT_TRUE(readword(f.get(), w));
    EXPECT_EQ(w, "alpha");
    EXPECT_EQ(std::fgetc(f.get()), 'b');  // the tab was read and dropped
    std::ungetc('b', f.get());
    ASSERT_TRUE(readword(f.get(), w));
    EXPECT_EQ(w, "beta");
    EXPECT_EQ(std::fgetc(f.get()), '\n');  // only the first delimiter is taken
    ASSERT_TRUE(readword(f.get(), w));
    EXPECT_EQ(w, "gamma");
    EXPECT_FALSE(readword(f.get(), w));
    EXPECT_EQ(w, "");
}

}  // namespace
}  // namespace xrf
