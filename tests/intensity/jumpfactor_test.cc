#include "intensity/jumpfactor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "support/testutil.h"

namespace xrf {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// Hypothetical edge energies (keV), K down to M5, decreasing like a heavy
// element's.
struct Edges {
    double K, L1, L2, L3, M1, M2, M3, M4, M5;
};
constexpr Edges kEdges{61.3, 10.49, 9.98, 8.94, 2.17, 1.95, 1.73, 1.58, 1.53};

// Coster-Kronig yields and K-to-L transfer, all different so that a wrong
// column shows.
struct Yields {
    double L12 = 0.11, L13 = 0.30, L23 = 0.14;
    double M12 = 0.03, M13 = 0.45, M14 = 0.06, M15 = 0.09, M23 = 0.12, M24 = 0.55, M25 = 0.07, M34 = 0.04,
           M35 = 0.50, M45 = 0.08;
    double KL1 = 0.08, KL2 = 0.35, KL3 = 0.55;
    double wM2 = 0.0041, wM3 = 0.0047, wM4 = 0.021;
};

void set_element(AtomicData& d, int Z, const Edges& e, double rk, double rl3, const Yields& y, bool with_ck = true) {
    d.edges[Z] = {e.K, e.L1, e.L2, e.L3, e.M1, e.M2, e.M3, e.M4, e.M5, 0.77};
    d.jumptab[Z - 1] = {rk, rl3};
    if (with_ck) {
        d.cktab[Z] = {y.L12, y.L13, y.L23, y.M12, y.M13, y.M14, y.M15, y.M23, y.M24, y.M25, y.M34, y.M35, y.M45};
        d.nkl[Z] = {y.KL1, y.KL2, y.KL3};
    }
    // K L1 L2 L3 M2 M3 M4 M5; the neighbours of the M2..M4 columns are set
    // too, so that reading a wrong column changes the result.
    d.omegatab[Z - 1] = {0.9, 0.01, 0.2, 0.25, y.wM2, y.wM3, y.wM4, 0.03};
}

// Jump factor of a jump ratio r: the share of the absorption above the edge
// that belongs to the subshell.
double j(double r) { return (r - 1) / r; }

// The result of one subshell as a walk over energy bands: value applies
// from the previous band's edge (included) up to `below` (excluded).
struct Band {
    double below;
    double value;
};
struct Walk {
    int hole;
    std::vector<Band> bands;
};

// The expected bands of every hole for element Z with the fixture data,
// from the physics: direct ionisation (r - 1)/r, the deeper shells removed by
// dividing by their jump ratios, K-to-L transfer and Coster-Kronig moves.
std::vector<Walk> expected_walks(int Z, double rK, double rL3, const Yields& y) {
    const double jK = j(rK), jL3 = j(rL3);
    const double jL1 = j(1.2), jL2 = j(1.4), jM1 = j(1.1), jM2 = j(1.1), jM3 = j(1.2), jM4 = j(1.5);
    const double jM5 = j(225.0 / Z - 0.35);
    const Edges& e = kEdges;
    const double S = y.wM2 + y.wM3 + y.wM4;

    const double x2 = 0.2857142 / 1.2 + 0.1666666666667 * y.L12;
    const double x = jL3 / 1.4 + jL2 * y.L23;
    const double x3 = x / 1.2 + jL1 * (y.L12 * y.L23 + y.L13);
    // The fixed M share above L3, by energy band.
    const auto share = [&](double w) {
        return std::vector<Band>{{e.L2, 0.2 * w / S}, {e.L1, 0.54 * w / S}, {e.K, 0.63 * w / S}, {kInf, 0.2 * w / S}};
    };
    const auto join = [](std::vector<Band> a, const std::vector<Band>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const double m5_l2 = Z < 57 ? 0 : Z < 79 ? 1.01 : 0.92;
    const double m5_l1 = Z < 57 ? 0 : Z < 79 ? 0.86 : 0.68;
    const double m5_k = Z < 57 ? 0 : Z < 79 ? 0.92 : 0.83;
    const double f45 = y.M34 * y.M45 + y.M35;  // M3 to M5, direct or through M4
    return {
        {1, {{kInf, jK}}},
        {2, {{e.L1, 0}, {e.K, jL1}, {kInf, 0.16667 / rK + jK * y.KL1}}},
        {3, {{e.L2, 0}, {e.L1, jL2}, {e.K, x2}, {kInf, x2 / rK + jK * (y.KL1 * y.L12 + y.KL2)}}},
        {4, {{e.L3, 0}, {e.L2, jL3}, {e.L1, x}, {e.K, x3}, {kInf, x3 / rK + jK * (y.KL2 * y.L23 + y.KL3 + y.KL1 * y.L13)}}},
        {5, join({{e.M2, 0}, {e.M1, jM2}, {e.L3, jM2 / 1.1 + jM1 * y.M12}}, share(y.wM2))},
        {6, join({{e.M3, 0},
                  {e.M2, jM3},
                  {e.M1, jM3 / 1.1 + jM2 * y.M23},
                  {e.L3, jM3 / (1.1 * 1.1) + jM1 * y.M13 * y.M12 * y.M23}},
                 share(y.wM3))},
        {7, join({{e.M4, 0},
                  {e.M3, jM4},
                  {e.M2, jM4 / 1.2 + jM3 * y.M34},
                  {e.M1, jM4 / (1.2 * 1.1) + jM2 * (y.M23 * y.M34 + y.M24)},
                  {e.L3, jM4 / (1.2 * 1.1 * 1.1) +
                             jM1 * (y.M13 * y.M34 + y.M14 + (y.M23 * y.M34 + y.M24) * y.M12)}},
                 share(y.wM4))},
        {8,
         {{e.M5, 0},
          {e.M4, jM5},
          {e.M3, jM5 / 1.5 + jM4 * y.M45},
          {e.M2, jM5 / (1.5 * 1.2) + jM3 * f45},
          {e.M1, jM5 / (1.5 * 1.2 * 1.1) + jM2 * (y.M24 * y.M45 + y.M25 + y.M23 * y.M34 * y.M45)},
          {e.L3, jM5 / (1.5 * 1.2 * 1.1 * 1.1) +
                     jM1 * (y.M14 * y.M45 + y.M15 + f45 * y.M13 + (y.M24 * y.M45 + y.M25 + f45 * y.M23) * y.M12)},
          {e.L2, m5_l2},
          {e.L1, m5_l1},
          {e.K, m5_k},
          {kInf, 0.24}}},
    };
}

std::unique_ptr<AtomicData> fixture(int Z, double rK, double rL3, const Yields& y) {
    auto d = std::make_unique<AtomicData>();
    set_element(*d, Z, kEdges, rK, rL3, y);
    return d;
}

// Checks every band of every hole: just inside the band, at its lower edge
// (an edge counts as above it) and just below its upper edge.
void check_walks(const AtomicData& d, int Z, const std::vector<Walk>& walks) {
    for (const Walk& w : walks) {
        double lower = 0.0;
        for (const Band& b : w.bands) {
            const double upper = b.below;
            std::vector<double> energies = {lower, std::isinf(upper) ? 2 * lower + 1 : 0.5 * (lower + upper)};
            if (!std::isinf(upper)) energies.push_back(std::nextafter(upper, 0.0));
            if (lower == 0.0) energies.push_back(0.05);
            for (double E : energies)
                EXPECT_DOUBLE_EQ(getjmpfact(d, Z, w.hole, E), b.value)
                    << "Z=" << Z << " hole " << w.hole << " E=" << E;
            lower = upper;
        }
    }
}

TEST(Getjmpfact, CaseTablesOfEveryHole) {
    const Yields y;
    for (int Z : {70, 56, 57, 78, 79}) {
        const auto d = fixture(Z, 5.7, 2.9, y);
        check_walks(*d, Z, expected_walks(Z, 5.7, 2.9, y));
    }
}

TEST(Getjmpfact, ExactEdgeCountsAsAbove) {
    const Yields y;
    const auto d = fixture(70, 5.7, 2.9, y);
    EXPECT_DOUBLE_EQ(getjmpfact(*d, 70, 4, kEdges.L3), j(2.9));
    EXPECT_EQ(getjmpfact(*d, 70, 4, std::nextafter(kEdges.L3, 0.0)), 0.0);
    EXPECT_DOUBLE_EQ(getjmpfact(*d, 70, 2, kEdges.L1), j(1.2));
    // K: jK at every energy, also far below the K edge.
    for (double E : {0.01, 30.0, 61.3, 100.0}) EXPECT_DOUBLE_EQ(getjmpfact(*d, 70, 1, E), j(5.7));
}

TEST(Getjmpfact, M5EdgeStoredAsZero) {
    Yields y;
    AtomicData d;
    Edges e = kEdges;
    e.M5 = 0.0;
    set_element(d, 58, e, 5.9, 2.9, y);
    for (double E : {0.001, 1.0, std::nextafter(e.M4, 0.0)})
        EXPECT_DOUBLE_EQ(getjmpfact(d, 58, 8, E), j(225.0 / 58 - 0.35));
}

TEST(Getjmpfact, RowsBelowTheCosterKronigAndTransferFiles) {
    // Z = 11: only K and L1 edges; Coster-Kronig and K-to-L rows hold 0.
    AtomicData d;
    const Edges e{1.07, 0.063, 0, 0, 0, 0, 0, 0, 0};
    const double rK = 15.0, rL3 = 1.6;
    set_element(d, 11, e, rK, rL3, Yields{}, false);
    const double jL3 = j(rL3);
    EXPECT_DOUBLE_EQ(getjmpfact(d, 11, 4, 2.0), jL3 / (1.4 * 1.2 * rK));
    // The stored-zero L3 and L2 edges never stop the walk.
    EXPECT_DOUBLE_EQ(getjmpfact(d, 11, 4, 0.5), jL3 / (1.4 * 1.2));
    EXPECT_DOUBLE_EQ(getjmpfact(d, 11, 4, 0.01), jL3 / 1.4);
    EXPECT_DOUBLE_EQ(getjmpfact(d, 11, 2, 2.0), 0.16667 / rK);
}

TEST(Getjmpfact, NoMYieldsGiveZeroAboveL3) {
    Yields y;
    y.wM2 = y.wM3 = y.wM4 = 0.0;
    const auto d = fixture(50, 5.7, 2.9, y);
    for (int hole : {5, 6, 7})
        for (double E : {kEdges.L3, 9.5, 20.0, 80.0}) EXPECT_EQ(getjmpfact(*d, 50, hole, E), 0.0) << hole << " " << E;
    // Below L3 the jump ratios still give the result.
    EXPECT_DOUBLE_EQ(getjmpfact(*d, 50, 5, 2.5), j(1.1) / 1.1 + j(1.1) * y.M12);
    EXPECT_DOUBLE_EQ(getjmpfact(*d, 50, 8, 80.0), 0.24);
}

TEST(Getjmpfact, ElementOutOfRange) {
    const Yields y;
    auto d = fixture(70, 5.7, 2.9, y);
    set_element(*d, 4, kEdges, 30.0, 1.0, y);
    set_element(*d, 94, kEdges, 4.5, 2.2, y);
    for (int Z : {3, 95, 0, -1})
        EXPECT_EQ(test::fatal_text([&] { getjmpfact(*d, Z, 1, 10.0); }),
                  "element number out of range in call to getjmpfact\n")
            << Z;
    EXPECT_DOUBLE_EQ(getjmpfact(*d, 4, 1, 10.0), j(30.0));
    EXPECT_DOUBLE_EQ(getjmpfact(*d, 94, 1, 10.0), j(4.5));
}

TEST(Getjmpfact, HoleOutOfRange) {
    const Yields y;
    const auto d = fixture(70, 5.7, 2.9, y);
    struct Case {
        int hole;
        const char* message;
    } cases[] = {
        {9, "Creation of holes other than K or L123 M2345 not implemented\n"},
        {100, "Creation of holes other than K or L123 M2345 not implemented\n"},
        {0, "problems in jmpedg ?? \n"},
        {-2, "problems in jmpedg ?? \n"},
    };
    for (const Case& c : cases) {
        double r = -1;
        EXPECT_EQ(test::captured_stdout([&] { r = getjmpfact(*d, 70, c.hole, 20.0); }), c.message) << c.hole;
        EXPECT_EQ(r, 0.0) << c.hole;
    }
}

}  // namespace
}  // namespace xrf
