/*
 * Computes the jump factor of one subshell hole of an element at a photon energy: the share of the
 * element's photo-absorption that ends as a vacancy in that subshell. getjmpfact checks Z and the
 * hole number, then gathers references to the element's rows of edge energies, Coster-Kronig
 * yields and K-to-L transfers into an Element. It hands that Element to the function of the
 * subshell. Each of those functions walks the edges upward from the subshell's own edge: below it
 * the result is 0, and at each higher edge it takes the previous value divided by the new shell's
 * jump ratio plus that shell's jump times the yields that move vacancies down.
 */
#include "intensity/jumpfactor.h"

#include <cstdio>

#include "core/error.h"

namespace xrf {
namespace {

// Jump ratios other than rK and rL3 (rM5 depends on Z).
constexpr double kRL1 = 1.2;
constexpr double kRL2 = 1.4;
constexpr double kRM1 = 1.1;
constexpr double kRM2 = 1.1;
constexpr double kRM3 = 1.2;
constexpr double kRM4 = 1.5;

// Share of the absorption above an edge that belongs to that shell, from its jump ratio r. For r =
// 8 it is 7/8 = 0.875; for kRL1 = 1.2 it is about 0.16667, the constant that l1 and l2 write out.
constexpr double jump(double r) { return (r - 1.0) / r; }

// Columns of the edge, Coster-Kronig and transfer tables.
enum EdgeCol { kK, kL1, kL2, kL3, kM1, kM2, kM3, kM4, kM5 };
enum CkCol { fL12, fL13, fL23, fM12, fM13, fM14, fM15, fM23, fM24, fM25, fM34, fM35, fM45 };
enum NklCol { nKL1, nKL2, nKL3 };

// Columns of omegatab.
constexpr int kOmegaM2 = 4;
constexpr int kOmegaM3 = 5;
constexpr int kOmegaM4 = 6;

// Holds references into the AtomicData rows, so it must not outlive the data it was built from.
struct Element {
    const std::array<double, 10>& e;  // edge energies
    const std::array<double, 13>& f;  // Coster-Kronig yields
    const std::array<double, 3>& n;   // K-to-L transfer
    double rK;
    double rL3;
};

double l1(const Element& el, double E) {
    if (E < el.e[kL1]) return 0.0;
    if (E < el.e[kK]) return jump(kRL1);
    // Above the K edge, the L1 value 0.16667 = jump(1.2) is diluted by the K jump ratio, plus the
    // K vacancies that transfer to L1.
    return 0.16667 / el.rK + jump(el.rK) * el.n[nKL1];
}

double l2(const Element& el, double E) {
    const auto& f = el.f;
    if (E < el.e[kL2]) return 0.0;
    if (E < el.e[kL1]) return jump(kRL2);
    // 0.2857142 is jump(1.4), the jump of kRL2. X2 is that L2 share diluted by the L1 ratio, plus
    // the L1 vacancies that fL12 moves to L2.
    const double X2 = 0.2857142 / kRL1 + 0.1666666666667 * f[fL12];
    if (E < el.e[kK]) return X2;
    return X2 / el.rK + jump(el.rK) * (el.n[nKL1] * f[fL12] + el.n[nKL2]);
}

double l3(const Element& el, double E) {
    const auto& f = el.f;
    const double jL3 = jump(el.rL3);
    if (E < el.e[kL3]) return 0.0;
    if (E < el.e[kL2]) return jL3;
    const double X = jL3 / kRL2 + jump(kRL2) * f[fL23];
    if (E < el.e[kL1]) return X;
    // Each step adds the vacancies that reach L3 from the shell just opened, either directly
    // (fL13) or by way of L2 (fL12 then fL23).
    const double X3 = X / kRL1 + jump(kRL1) * (f[fL12] * f[fL23] + f[fL13]);
    if (E < el.e[kK]) return X3;
    return X3 / el.rK + jump(el.rK) * (el.n[nKL2] * f[fL23] + el.n[nKL3] + el.n[nKL1] * f[fL13]);
}

// The share of M2, M3 or M4 (yield w of S = wM2 + wM3 + wM4) of the fixed
// M-vacancy fraction above the L3 edge; 0.0 when S is 0.
double m_share(const Element& el, double E, double w, double S) {
    // Above L3 the band's fraction is split by yield. With w = 0.01 and S = 0.04 below the L2
    // edge, the result is 0.2 / 0.04 * 0.01 = 0.05.
    if (S == 0.0) return 0.0;
    if (E < el.e[kL2]) return 0.2 / S * w;
    if (E < el.e[kL1]) return 0.54 / S * w;
    if (E < el.e[kK]) return 0.63 / S * w;
    return 0.2 / S * w;
}

// Below the M1 edge only the direct M2 share counts; up to L3 it is diluted by the M1 ratio and
// gains the M1 vacancies moved by fM12.
double m2(const Element& el, double E, double wM2, double S) {
    if (E < el.e[kM2]) return 0.0;
    if (E < el.e[kM1]) return jump(kRM2);
    if (E < el.e[kL3]) return jump(kRM2) / kRM1 + jump(kRM1) * el.f[fM12];
    return m_share(el, E, wM2, S);
}

double m3(const Element& el, double E, double wM3, double S) {
    const auto& f = el.f;
    if (E < el.e[kM3]) return 0.0;
    if (E < el.e[kM2]) return jump(kRM3);
    if (E < el.e[kM1]) return jump(kRM3) / kRM2 + jump(kRM2) * f[fM23];
    if (E < el.e[kL3]) return jump(kRM3) / (kRM2 * kRM1) + jump(kRM1) * f[fM13] * f[fM12] * f[fM23];
    return m_share(el, E, wM3, S);
}

double m4(const Element& el, double E, double wM4, double S) {
    const auto& f = el.f;
    if (E < el.e[kM4]) return 0.0;
    if (E < el.e[kM3]) return jump(kRM4);
    if (E < el.e[kM2]) return jump(kRM4) / kRM3 + jump(kRM3) * f[fM34];
    if (E < el.e[kM1]) return jump(kRM4) / (kRM3 * kRM2) + jump(kRM2) * (f[fM23] * f[fM34] + f[fM24]);
    if (E < el.e[kL3])
        return jump(kRM4) / (kRM3 * kRM2 * kRM1) +
               jump(kRM1) * (f[fM13] * f[fM34] + f[fM14] + (f[fM23] * f[fM34] + f[fM24]) * f[fM12]);
    return m_share(el, E, wM4, S);
}

double m5(const Element& el, int Z, double E) {
    const auto& f = el.f;
    // The M5 jump ratio falls with Z: Z = 50 gives 225/50 - 0.35 = 4.15, so jM5 = 3.15 / 4.15,
    // about 0.759.
    const double rM5 = 225.0 / static_cast<double>(Z) - 0.35;
    const double jM5 = jump(rM5);
    if (E < el.e[kM5]) return 0.0;
    if (E < el.e[kM4]) return jM5;
    if (E < el.e[kM3]) return jM5 / kRM4 + jump(kRM4) * f[fM45];
    if (E < el.e[kM2]) return jM5 / (kRM4 * kRM3) + jump(kRM3) * (f[fM34] * f[fM45] + f[fM35]);
    if (E < el.e[kM1])
        return jM5 / (kRM4 * kRM3 * kRM2) +
               jump(kRM2) * (f[fM24] * f[fM45] + f[fM25] + f[fM23] * f[fM34] * f[fM45]);
    if (E < el.e[kL3])
        return jM5 / (kRM4 * kRM3 * kRM2 * kRM1) +
               jump(kRM1) * (f[fM14] * f[fM45] + f[fM15] + (f[fM34] * f[fM45] + f[fM35]) * f[fM13] +
                             (f[fM24] * f[fM45] + f[fM25] + (f[fM34] * f[fM45] + f[fM35]) * f[fM23]) * f[fM12]);
    // Above L3: fixed fractions by energy band and by Z (57 and 79 open the
    // Z bands).
    static constexpr double kBelowL2[] = {0.0, 1.01, 0.92};
    static constexpr double kBelowL1[] = {0.0, 0.86, 0.68};
    static constexpr double kBelowK[] = {0.0, 0.92, 0.83};
    // Z below 57 takes band 0, whose fractions are 0.0; 57 to 78 takes band 1; 79 and up takes
    // band 2. Above the K edge every band gives 0.24.
    const int zband = Z < 57 ? 0 : (Z < 79 ? 1 : 2);
    if (E < el.e[kL2]) return kBelowL2[zband];
    if (E < el.e[kL1]) return kBelowL1[zband];
    if (E < el.e[kK]) return kBelowK[zband];
    return 0.24;
}

}  // namespace

double getjmpfact(const AtomicData& data, int Z, int hole, double E) {
    // Checked before the hole number, so a Z out of range is fatal even when the hole number is
    // also bad.
    if (Z < 4 || Z > 94) fatal("element number out of range in call to getjmpfact\n");
    // Hole numbers above 8 and below 1 each print their own message and give 0.0 instead of
    // stopping.
    if (hole > 8) {
        std::fputs("Creation of holes other than K or L123 M2345 not implemented\n", stdout);
        return 0.0;
    }
    if (hole < 1) {
        std::fputs("problems in jmpedg ?? \n", stdout);
        return 0.0;
    }
    // The jump ratios and omegatab are read at row Z - 1, while the edge, Coster-Kronig and
    // transfer rows are read at row Z.
    const JumpRatio& r = data.jumptab[Z - 1];
    const Element el{data.edges[Z], data.cktab[Z], data.nkl[Z], r.rk, r.rl3};
    if (hole == 1) return jump(el.rK);  // no energy test: callers apply the K threshold
    if (hole == 2) return l1(el, E);
    if (hole == 3) return l2(el, E);
    if (hole == 4) return l3(el, E);
    const auto& w = data.omegatab[Z - 1];
    // S is the sum of the M2, M3 and M4 yields that m_share divides by; it is formed only for M
    // holes.
    const double S = w[kOmegaM2] + w[kOmegaM3] + w[kOmegaM4];
    switch (hole) {
        case 5: return m2(el, E, w[kOmegaM2], S);
        case 6: return m3(el, E, w[kOmegaM3], S);
        case 7: return m4(el, E, w[kOmegaM4], S);
        default: return m5(el, Z, E);
    }
}

}  // namespace xrf
