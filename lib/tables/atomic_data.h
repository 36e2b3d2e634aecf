// All atomic tables of one run, loaded once by readtables and then only read.
// A program owns one AtomicData and hands it down by const reference.
#pragma once

#include <array>
#include <cstdio>
#include <memory>
#include <vector>

#include "tables/elements.h"

namespace xrf {

struct JumpRatio {
    double rk = 0.0;   // K-edge jump ratio
    double rl3 = 0.0;  // L3-edge jump ratio, 1.0 where the file gives none
};

// One tabulated point of the mass-absorption table. slope and icpt describe
// the log-log segment that ends at this point: ln mu(E) = icpt - slope ln E.
struct MuPair {
    double E = 0.0;   // keV
    double mu = 0.0;  // cm^2/g
    double slope = 0.0;
    double icpt = 0.0;
};

struct MuElem {
    int Z = 0;
    std::vector<MuPair> pairs;  // energies non-decreasing; an edge is two pairs of equal E
    int npairs() const { return static_cast<int>(pairs.size()); }
};

struct MuTab {
    std::vector<MuElem> items;  // index Z - 1
    int n() const { return static_cast<int>(items.size()); }
};

template <size_t R, size_t C>
using Table = std::array<std::array<double, C>, R>;

struct AtomicData {
    ElemTab elemtab;
    // Characteristic wavelengths in Angstrom, row Z - 1, 0.0 where no line.
    Table<98, 6> kwave{};
    Table<98, 14> lwave{};
    Table<98, 7> mwave{};
    Table<103, 8> omegatab{};   // fluorescence yields, row Z - 1, shell order k l1 l2 l3 m2 m3 m4 m5
    Table<103, 28> ratetab{};   // relative rates, row Z (M rates in row 0), rate-name order
    Table<103, 10> edges{};     // edge energies keV, row Z: K L1 L2 L3 M1 M2 M3 M4 M5 (tenth)
    std::array<JumpRatio, 94> jumptab{};  // index Z - 1
    Table<103, 13> cktab{};     // Coster-Kronig yields, row Z
    Table<104, 3> nkl{};        // K-to-L1, L2, L3 vacancy transfer, row Z
    MuTab emutab;
    // emutable.dat as loaded: held open for the rest of the run (not in the
    // calibration programs, which close it after loading).
    std::shared_ptr<std::FILE> emutable_stream;
};

}  // namespace xrf
