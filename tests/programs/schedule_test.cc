// The fit schedule on small objectives whose course is known: when the
// quadratic fits run, how stall and qtime move, the cap and its warning, the
// stop on the tolerance, and the log's records.
#include "programs/rxifit/schedule.h"

#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <string>
#include <vector>

#include "support/testutil.h"

namespace xrf {
namespace {

// The iteration numbers of the quadratic-fit summaries of a log.
std::vector<int> quadfit_iterations(const std::string& log) {
    std::vector<int> its;
    const std::regex re("summary of results of quadratic fit\niteration number (\\d+)\n");
    for (std::sregex_iterator it(log.begin(), log.end(), re), end; it != end; ++it) its.push_back(std::stoi((*it)[1]));
    return its;
}

size_t count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// A run of the schedule over one parameter, with the log in a temporary
// directory and standard output captured.
struct OneParameterFit {
    test::TempDir dir;
    std::string log_path = (dir / "converge.dat").string();
    std::string out;
    FitOutcome outcome;
    Simplex s{1};

    void fit(const Objective& f, int cap, int ntol) {
        s.vertices[0].par[0] = 0.4;
        s.vertices[1].par[0] = 0.5;
        for (Vertex& v : s.vertices) f(v);
        out = test::captured_stdout([&] { outcome = run_fit(s, f, FitSpec{cap, ntol, "capped\n", log_path.c_str()}); });
    }
    std::string log() const { return test::read_file(log_path); }
};

int flat(Vertex& v) {
    v.val = 1.0;
    return 0;
}

TEST(Schedule, AQuadraticFitBeforeQtimeLeavesQtime) {
    Schedule s;
    s.after_quadfit(3, false);  // a simplex call that stopped on the tolerance early
    EXPECT_EQ(s.stall, 1);
    EXPECT_EQ(s.qtime, 5.0);
    s.after_quadfit(5, true);
    EXPECT_EQ(s.stall, 0);
    EXPECT_EQ(s.qtime, 10.0);
    EXPECT_FALSE(s.quadfit_due(5, 5));  // a full call before qtime
    EXPECT_TRUE(s.quadfit_due(10, 10));
    EXPECT_TRUE(s.quadfit_due(7, 10));  // a call that stopped on the tolerance
}

TEST(Schedule, EveryFitImprovingMeansAQuadraticFitEveryFiveIterations) {
    // On a flat objective the inversion fails; ypmin keeps its start value 0,
    // below yzero = 1, so every fit counts as improving and stall stays 0.
    OneParameterFit r;
    r.fit(flat, 400, 1);
    std::vector<int> expect;
    for (int it = 5; it <= 405; it += 5) expect.push_back(it);
    EXPECT_EQ(quadfit_iterations(r.log()), expect);
    EXPECT_EQ(r.s.iter, 405);  // the cap is tested after a quadratic fit only
    EXPECT_TRUE(r.outcome.capped);
    EXPECT_EQ(r.outcome.quadfits, 81);
    EXPECT_EQ(r.outcome.schedule.stall, 0);
    EXPECT_EQ(r.out, "capped\n");
    // One simplex block per call, each call opening with its banner.
    const std::string log = r.log();
    EXPECT_EQ(log.rfind("\n\ntype ^X to exit loop, ^S to pause\n\n", 0), 0u);
    EXPECT_EQ(count(log, "\n\ntype ^X to exit loop, ^S to pause\n\n"), 81u);
    EXPECT_EQ(count(log, "\x01\x0c\n\n\nsummary of simplex fitting results:\n"), 81u);
    EXPECT_EQ(count(log, "\x01\x0c\n\n\nsummary of results of quadratic fit\n"), 81u);
}

TEST(Schedule, FitsWithoutImprovementStretchTheIntervalUpToTheStallCap) {
    // A predicted value above every objective value: no fit improves, stall
    // grows by one per fit and the next fit is due (stall + 1) * 5
    // iterations later, up to (25 + 1) * 5 = 130.
    OneParameterFit r;
    r.s.ypmin = 2.0;
    r.fit(flat, 3000, 1);
    std::vector<int> expect;
    int stall = 0;
    for (int it = 5;; ) {
        expect.push_back(it);
        stall = std::min(stall + 1, 25);
        if (it > 3000) break;
        it += (stall + 1) * 5;
    }
    const std::vector<int> got = quadfit_iterations(r.log());
    EXPECT_EQ(got, expect);
    ASSERT_GE(got.size(), 6u);
    EXPECT_EQ(got[5] - got[4], 30);  // after five fits without improvement
    EXPECT_EQ(r.outcome.schedule.stall, 25);
    EXPECT_EQ(r.outcome.schedule.qtime, r.s.iter + 130.0);
    EXPECT_TRUE(r.outcome.capped);
}

TEST(Schedule, ToleranceMetInTheFirstCallRunsOneQuadraticFit) {
    OneParameterFit r;
    r.fit([](Vertex& v) { v.val = 0.0; return 0; }, 400, 1);
    EXPECT_EQ(r.s.iter, 1);
    EXPECT_EQ(quadfit_iterations(r.log()), std::vector<int>{1});
    EXPECT_FALSE(r.outcome.capped);
    EXPECT_EQ(r.out, "");
}

TEST(Schedule, ABowlConvergesOnTheTolerance) {
    // Two parameters, minimum 0 at (0.3, 0.6); tol = 3 * 2e-10.
    test::TempDir dir;
    const std::string log = (dir / "converge.dat").string();
    auto bowl = [](Vertex& v) {
        v.val = (v.par[0] - 0.3) * (v.par[0] - 0.3) + (v.par[1] - 0.6) * (v.par[1] - 0.6);
        return 0;
    };
    const double p[2] = {0.33, 0.55};
    Simplex s = start_simplex(p, bowl);
    FitOutcome o;
    const std::string out = test::captured_stdout([&] { o = run_fit(s, bowl, FitSpec{400, 3, "capped\n", log.c_str()}); });
    EXPECT_FALSE(o.capped);
    EXPECT_EQ(out, "");
    EXPECT_LT(s.test, 6e-10);
    EXPECT_NEAR(s.centroid.par[0], 0.3, 1e-4);
    EXPECT_NEAR(s.centroid.par[1], 0.6, 1e-4);
}

TEST(StartSimplex, VerticesOnTheSegmentFromPointNineToOnePointOne) {
    // A free fraction of 0.99 among four parameters: five vertices at
    // 0.9 + 0.2 v / 5 times p; the last two (1.02 and 1.06 times 0.99) are
    // out of [0, 1] and rejected.
    auto bounded = [](Vertex& v) {
        for (int i = 0; i < 4; ++i)
            if (v.par[i] < 0.0 || v.par[i] > 1.0) {
                v.val = 10000.0;
                return 1;
            }
        v.val = v.par[0];
        return 0;
    };
    const double p[4] = {0.99, 0.5, 0.2, 0.1};
    const Simplex s = start_simplex(p, bounded);
    ASSERT_EQ(s.nv(), 5);
    for (int v = 0; v < 5; ++v)
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(s.vertices[v].par[i], p[i] * (0.9 + 0.2 * v / 5), 1e-15) << v;
    const double vals[5] = {0.891, 0.9306, 0.9702, 10000.0, 10000.0};
    for (int v = 0; v < 5; ++v) EXPECT_NEAR(s.vertices[v].val, vals[v], 1e-12) << v;
    // A free thickness of 1.2: 0.9 * 1.2 is already above 1.
    const double thick[1] = {1.2};
    const Simplex t = start_simplex(thick, bounded);
    for (const Vertex& v : t.vertices) EXPECT_EQ(v.val, 10000.0);
}

TEST(RunFit, ALogThatCannotBeCreated) {
    test::TempDir dir;
    std::filesystem::create_directory(dir / "converge.dat");
    const std::string log = (dir / "converge.dat").string();
    Simplex s(1);
    EXPECT_EQ(test::fatal_text([&] { run_fit(s, flat, FitSpec{400, 1, "capped\n", log.c_str()}); }),
              "Cannot create " + log + " \n");
    const std::string missing = (dir / "no/such/dir/converge.dat").string();
    EXPECT_EQ(test::fatal_text([&] { run_fit(s, flat, FitSpec{400, 1, "capped\n", missing.c_str()}); }),
              "Cannot create " + missing + " \n");
}

}  // namespace
}  // namespace xrf
