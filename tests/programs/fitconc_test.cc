// The compound-fraction objective on hand-made samples of the fixture
// element table (atomic weights 2Z + 0.25): values against the mass shares
// written out, the rejected vertices and the targets it refuses.
#include "programs/rxifit/fitconc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "programs/rxifit/fitrun.h"
#include "sample/compounds.h"
#include "sample/elayers.h"
#include "sample/sample_fixture.h"
#include "support/fixture_tables.h"
#include "support/testutil.h"

namespace xrf {
namespace {

constexpr int O = 8, Si = 14, Fe = 26, Zn = 30;

// Mass shares in the fixture table: Fe2O3 and SiO2.
constexpr double kFe2O3 = 2 * 52.25 + 3 * 16.25;
constexpr double kSiO2 = 28.25 + 2 * 16.25;
constexpr double kFeShare = 2 * 52.25 / kFe2O3;
constexpr double kSiShare = 28.25 / kSiO2;

Comp comp(const char* name, double f, int fix, std::vector<CEl> atoms) {
    Comp c;
    c.name = name;
    c.wfract = f;
    c.fix = fix;
    c.atoms = std::move(atoms);
    return c;
}

// One layer of 0.5 g/cm2 (fixed) of Fe2O3 and SiO2, both fractions free.
CLayer oxides(double fe2o3, double sio2) {
    CLayer l;
    l.massthickness = 0.5;
    l.fix = 1;
    l.comps = {comp("Fe2O3", fe2o3, 0, {{"Fe", 2}, {"O", 3}}), comp("SiO2", sio2, 0, {{"Si", 1}, {"O", 2}})};
    return l;
}

class SsqfractsTest : public ::testing::Test {
protected:
    ElemTab tab = test::fixture_table(kAlphafit);
    std::vector<LineRec> lines{LineRec{Fe, "ka"}, LineRec{Si, "ka"}};
    CLayerSet sample{{oxides(0.6, 0.4)}};
    ELayerSet target;

    void SetUp() override { comp2elem(sample, target, tab); }

    struct Result {
        int status;
        double val;
        std::string out;
    };
    Result eval(std::vector<double> par, int nfree = 2) {
        Ssqfracts f(sample, target, lines, tab, nfree);
        Vertex v;
        for (size_t i = 0; i < par.size(); ++i) v.par[i] = par[i];
        Result r{};
        r.out = test::captured_stdout([&] { r.status = f(v); });
        r.val = v.val;
        return r;
    }
};

// A target matched exactly, fractions summing to 1: 0. The sample keeps the
// vertex's parameters; the conversion's fraction sum is printed.
TEST_F(SsqfractsTest, ExactTargetGivesZero) {
    sample.layers[0] = oxides(0.1, 0.2);
    const Result r = eval({0.6, 0.4});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.val, 0.0);
    EXPECT_EQ(r.out, "sumfracts is 1 \n");
    EXPECT_EQ(sample.layers[0].comps[0].wfract, 0.6);
    EXPECT_EQ(sample.layers[0].comps[1].wfract, 0.4);
}

// Fe off by a sixth, Si matched, the fractions summing to 0.9; oxygen, no
// line's analyte, counts whatever its target fraction.
TEST_F(SsqfractsTest, ValueByHand) {
    const double w = 0.5 * kFeShare, wt = 0.6 * kFeShare;
    const double expected = (w - wt) * (w - wt) + (1.0 - w / wt) * (1.0 - w / wt) + 0.1 * 0.1;
    const Result r = eval({0.5, 0.4});
    EXPECT_NEAR(r.val, expected, 1e-15);
    EXPECT_EQ(r.out, "sumfracts is 0.9 \n");
    ASSERT_EQ(target.setlagen[0].reeks[0].Z, O);
    target.setlagen[0].reeks[0].fractie = 0.9;
    EXPECT_EQ(eval({0.5, 0.4}).val, r.val);
    target.setlagen[0].reeks[1].fractie = 0.3 * kSiShare;  // Si is an analyte
    EXPECT_GT(eval({0.5, 0.4}).val, r.val + 0.1);
}

// Free parameters outside [0, 1] or not a number: rejected, nothing printed, the sample
// untouched; the bounds themselves are accepted. Only the first nfree count.
TEST_F(SsqfractsTest, RangeCheck) {
    for (const auto& par : {std::vector<double>{-1e-300, 0.4}, {0.6, 1.0000000000000002}, {std::nan(""), 0.4}}) {
        const Result r = eval(par);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.val, kRejected);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(sample.layers[0].comps[0].wfract, 0.6);
    }
    EXPECT_EQ(eval({0.0, 1.0}).status, 0);
    EXPECT_EQ(eval({0.6, 0.4, 7.0}).status, 0);
}

// A target of fewer layers than the sample: its layers are compared, the
// deeper ones of the sample are not.
TEST_F(SsqfractsTest, TargetOfFewerLayers) {
    CLayer deep = oxides(0.3, 0.7);
    deep.comps[0].fix = 1;
    deep.comps[1].fix = 1;
    sample.layers.push_back(deep);
    EXPECT_EQ(eval({0.6, 0.4}).val, 0.0);
}

// Targets that cannot be paired with the converted sample are refused.
TEST_F(SsqfractsTest, RefusedTargets) {
    auto el = [&](const char* s, int Z, double f) { return El{s, f, Z}; };
    const double fe = 0.6 * kFeShare, si = 0.4 * kSiShare;
    struct Case {
        std::vector<std::vector<El>> layers;
        std::string message;
    } cases[] = {
        {{{el("O", O, 0.5), el("Si", Si, si), el("Fe", Fe, fe)}, {el("Fe", Fe, 1.0)}},
         "ssqfracts: the target has 2 layers, the converted sample 1 \n"},
        {{{el("O", O, 0.5), el("Fe", Fe, fe)}},
         "ssqfracts: layer 0 of the target holds 2 elements, of the converted sample 3 \n"},
        {{{el("O", O, 0.5), el("Fe", Fe, fe), el("Zn", Zn, 0.1)}},
         "ssqfracts: element 1 of layer 0 is Fe in the target, Si in the converted sample \n"},
        {{{el("O", O, 0.5), el("Si", Si, si), el("Fe", Fe, 0.0)}},
         "ssqfracts: the target fraction of Fe in layer 0 is 0 \n"},
    };
    for (const Case& c : cases) {
        target.setlagen.clear();
        for (const auto& els : c.layers) {
            ELayer l;
            l.massthickness = 0.5;
            l.reeks = els;
            target.setlagen.push_back(l);
        }
        EXPECT_EQ(test::fatal_text([&] { eval({0.6, 0.4}); }), c.message);
    }
}

// fitconc with one free parameter: two vertices, tolerance 4e-10, and the
// fit finds the fraction the target was made with; every accepted
// evaluation prints its fraction sum. With a cap it cannot keep, the fit
// ends with fitconc's warning and result 1.
class FitconcTest : public SsqfractsTest {
protected:
    void SetUp() override {
        SsqfractsTest::SetUp();
        test::write_file(dir / "data/.keep", "");
        sample.layers[0].comps[1].fix = 1;  // SiO2 0.4 fixed
        sample.layers[0].comps[0].wfract = 0.5;
    }
    test::TempDir dir;
    test::ScopedCwd cwd{dir.path()};
};

TEST_F(FitconcTest, OneFreeParameter) {
    Ssqfracts objective(sample, target, lines, tab, 1);
    std::string out;
    out = test::captured_stdout([&] {
        const CompoundFit fit = fit_compounds(sample, 1, std::ref(objective), kFitconcCap);
        EXPECT_EQ(fit.simplex.nv(), 2);
        EXPECT_EQ(fit.simplex.tol, 4e-10);
        EXPECT_FALSE(fit.outcome.capped);
    });
    EXPECT_NEAR(sample.layers[0].comps[0].wfract, 0.6, 1e-4);
    EXPECT_EQ(out.find("Warning"), std::string::npos);
    EXPECT_EQ(out.substr(0, 13), "sumfracts is ");
    EXPECT_FALSE(test::read_file(dir / "data/converge.dat").empty());

    sample.layers[0].comps[0].wfract = 0.5;
    int status = -1;
    test::captured_stdout([&] { status = fitconc(sample, 1, target, lines, tab); });
    EXPECT_EQ(status, 0);
    EXPECT_NEAR(sample.layers[0].comps[0].wfract, 0.6, 1e-4);
}

TEST_F(FitconcTest, CapReached) {
    Ssqfracts objective(sample, target, lines, tab, 1);
    const std::string out = test::captured_stdout([&] {
        EXPECT_TRUE(fit_compounds(sample, 1, std::ref(objective), 0).outcome.capped);
    });
    const std::string warning = kFitconcWarning;
    ASSERT_GE(out.size(), warning.size());
    EXPECT_EQ(out.substr(out.size() - warning.size()), warning);
    EXPECT_EQ(warning, "Warning maximum # iterations reached in fitconc\n");
}

// The iteration numbers of the quadratic-fit summaries of a log, in order.
std::vector<int> quadfit_iterations(const std::string& log) {
    const std::string key = "summary of results of quadratic fit\niteration number ";
    std::vector<int> at;
    for (size_t i = log.find(key); i != std::string::npos; i = log.find(key, i + 1))
        at.push_back(std::atoi(log.c_str() + i + key.size()));
    return at;
}

// A fit on the cap ends at the first quadratic fit after which iter passes
// the cap (strictly): every earlier one stood at or below it.
void expect_ended_on_cap(const std::string& log, int cap) {
    const std::vector<int> at = quadfit_iterations(log);
    ASSERT_FALSE(at.empty());
    EXPECT_GT(at.back(), cap);
    for (size_t i = 0; i + 1 < at.size(); ++i) EXPECT_LE(at[i], cap) << i;
}

// A target that no fractions reach (Fe at 0.6 and Si at 0.25 of their
// shares in the oxides, which would leave the fractions at a sum of 0.85):
// fitconc, both fractions free, runs to its cap of 1000 and returns 1 after
// its warning. Its quadratic fits come at 990 and 1090.
TEST_F(FitconcTest, OwnCapOfAThousand) {
    sample.layers[0].comps[1].fix = 0;
    target.setlagen[0].reeks[1].fractie = 0.25 * kSiShare;
    int status = -1;
    const std::string out = test::captured_stdout([&] { status = fitconc(sample, 2, target, lines, tab); });
    EXPECT_EQ(status, 1);
    const std::string warning = "Warning maximum # iterations reached in fitconc\n";
    ASSERT_GE(out.size(), warning.size());
    EXPECT_EQ(out.substr(out.size() - warning.size()), warning);
    expect_ended_on_cap(test::read_file(dir / "data/converge.dat"), 1000);
}

// fitconcrs on a run of the fixture tables whose measured intensities no
// sample reaches (Ni, fixed at 0.12, measured at 0.2): the cap of 200,
// passed strictly (a quadratic fit at 200 exactly does not end the fit),
// its warning, then the compound sample as the fit left it, and 1.
class FitconcrsTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::FixtureTables().write(dir.path());
        write("data/pwsettings.dat", "XRF 1.0 1.0 2.5 60.0 40.0\n");
        write("data/complist.dat", "Fe iron AT 1 Fe 1\nCr chromium AT 1 Cr 1\nNi nickel AT 1 Ni 1\n");
        write("data/sample.dat", "1\n3 0.05 1\nFe 0.70 0\nCr 0.18 0\nNi 0.12 1\n");
        write("spectrum.dat", "3\n6.0 2.0\n12.396 2.5\n20.0 1.5\n");
        write("data/lines.dat", "Fe ka1 1.0 0.1\nNi ka1 1.0 0.2\n");
    }
    void write(const std::string& rel, const std::string& text) { test::write_file(dir / rel, text); }

    test::TempDir dir;
    test::ScopedCwd cwd{dir.path()};
};

TEST_F(FitconcrsTest, CapOfTwoHundred) {
    FitRun run(kAlphafit);
    start_fit_run(run, false);
    pure_intensities(run);
    int status = -1;
    const std::string out = test::captured_stdout([&] { status = fitconcrs(run); });
    EXPECT_EQ(status, 1);
    const std::string log = test::read_file(dir / "data/converge.dat");
    expect_ended_on_cap(log, 200);
    const std::vector<int> at = quadfit_iterations(log);
    EXPECT_NE(std::find(at.begin(), at.end(), 200), at.end());

    test::FileHandle listing(std::tmpfile());
    fprintlayers(listing.get(), run.csample);
    const std::string tail = "Warning maximum # iterations reached in fitconc\n" + test::stream_text(listing.get());
    EXPECT_EQ(out, tail);
    EXPECT_NE(tail.find("Layer 0 has 3 compounds and a massthickness of 0.05  g/cm2\n"), std::string::npos) << tail;
}

}  // namespace
}  // namespace xrf
