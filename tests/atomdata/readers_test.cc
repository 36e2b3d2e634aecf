// The generated atomic data read by the suite's own table loader, in every
// variant of the loader, and looked up through the library: the values that
// reach the calculations, checked against xraylib's functions.
#include <gtest/gtest.h>
#include <xraylib.h>

#include <cmath>
#include <memory>

#include "support/testutil.h"
#include "tables/atomic_data.h"
#include "tables/edges.h"
#include "tables/lines.h"
#include "tables/loader.h"
#include "tables/mass_absorption.h"

namespace xrf {
namespace {

std::unique_ptr<AtomicData> load_generated(const Profile& profile) {
    test::TempDir dir;
    test::link_atomdata(dir.path());
    test::ScopedCwd cwd(dir.path());
    auto ad = std::make_unique<AtomicData>();
    const std::string out = test::captured_stdout([&] { readtables(*ad, profile); });
    EXPECT_EQ(out, "") << profile.name;  // a well-formed set loads silently
    return ad;
}

TEST(GeneratedTables, LoadInEveryLoaderVariant) {
    for (const Profile* p : {&kRxifit, &kMassabs, &kIntsplit, &kIntlayer, &kCalslope, &kCaltrace}) {
        const auto ad = load_generated(*p);
        EXPECT_EQ(ad->elemtab.n(), 103) << p->name;
        EXPECT_EQ(ad->emutab.n(), 94) << p->name;
        EXPECT_EQ(ad->elemtab.getelemnr("Fe"), 26) << p->name;
    }
}

TEST(GeneratedTables, LookupsGiveXraylibValues) {
    const auto ad = load_generated(kIntsplit);
    // Wavelengths give xraylib's energies back through E = 12.396 / lambda.
    EXPECT_NEAR(characwl("ka1", "Fe", *ad), 1.936, 0.001);
    EXPECT_NEAR(12.396 / characwl("ka1", "Fe", *ad), LineEnergy(26, KL3_LINE, nullptr), 1e-8);
    EXPECT_NEAR(12.396 / characwl("la1", "Pb", *ad), LineEnergy(82, L3M5_LINE, nullptr), 1e-8);
    EXPECT_NEAR(12.396 / characwl("ma1", "Pb", *ad), LineEnergy(82, M5N7_LINE, nullptr), 1e-8);
    EXPECT_NEAR(ad->edges[26][0], 7.112, 0.001);
    EXPECT_DOUBLE_EQ(ad->edges[26][0], EdgeEnergy(26, K_SHELL, nullptr));
    EXPECT_DOUBLE_EQ(ad->edges[82][3], EdgeEnergy(82, L3_SHELL, nullptr));
    EXPECT_DOUBLE_EQ(getomega(26, "k", *ad), FluorYield(26, K_SHELL, nullptr));
    EXPECT_DOUBLE_EQ(getomega(82, "m5", *ad), FluorYield(82, M5_SHELL, nullptr));
    EXPECT_DOUBLE_EQ(getrelrate(26, "ka1", *ad), RadRate(26, KL3_LINE, nullptr));
    EXPECT_DOUBLE_EQ(getrelrate(82, "lb1", *ad), RadRate(82, L2M4_LINE, nullptr));
    EXPECT_DOUBLE_EQ(ad->jumptab[25].rk, JumpFactor(26, K_SHELL, nullptr));
    EXPECT_DOUBLE_EQ(ad->jumptab[81].rl3, JumpFactor(82, L3_SHELL, nullptr));
    EXPECT_DOUBLE_EQ(ad->cktab[82][2], CosKronTransProb(82, FL23_TRANS, nullptr));
    EXPECT_NEAR(ad->nkl[26][0], 0.25, 0.01);
    EXPECT_NEAR(ad->nkl[26][1], 0.41, 0.01);
    EXPECT_NEAR(ad->nkl[26][2], 0.80, 0.01);
}

TEST(GeneratedTables, MassAbsorptionFollowsCsTotalAwayFromEdges) {
    const auto ad = load_generated(kRxifit);
    struct Case {
        int Z;
        double E;
    } cases[] = {{26, 5.0}, {26, 8.0}, {26, 17.4}, {24, 4.0}, {28, 9.0}, {29, 15.0}, {82, 20.0}, {8, 1.5}, {14, 3.0}};
    for (const auto& c : cases) {
        const double ref = CS_Total(c.Z, c.E, nullptr);
        EXPECT_NEAR(muelem(c.Z, c.E, ad->emutab) / ref, 1.0, 0.02) << "Z " << c.Z << " E " << c.E;
    }
    // The K edge of iron is a pair: the value below at the edge, the jump just above.
    const double eK = EdgeEnergy(26, K_SHELL, nullptr);
    EXPECT_GT(muelem(26, eK * 1.0001, ad->emutab) / muelem(26, eK, ad->emutab), 5.0);
}

}  // namespace
}  // namespace xrf
