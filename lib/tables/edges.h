// Vacancy data: absorption-edge energies (edges.dat), K and L3 jump ratios
// (appendix8.txt), Coster-Kronig yields (costerkr.dat, costerkm.dat) and the
// K-to-L vacancy transfer numbers (nkl123.dat). Users index the tables of
// AtomicData directly: edges[Z][col], jumptab[Z - 1], cktab[Z][col], nkl[Z][col].
#pragma once

#include <array>
#include <cstdio>

#include "core/profile.h"
#include "tables/atomic_data.h"

namespace xrf {

// Columns of edges.
enum EdgeCol { kEdgeK, kEdgeL1, kEdgeL2, kEdgeL3, kEdgeM1, kEdgeM2, kEdgeM3, kEdgeM4, kEdgeM5, kEdgeTenth };

// Columns of cktab: fXab, the probability that a vacancy in subshell a moves
// to subshell b.
enum CosterKronigCol { kFL12, kFL13, kFL23, kFM12, kFM13, kFM14, kFM15, kFM23, kFM24, kFM25, kFM34, kFM35, kFM45 };

// Line buffers of edges.dat, terminator included, in every program.
inline constexpr int kEdgesSkipBuf = 80;
inline constexpr int kEdgesDataBuf = 120;

// Number of edge energies on the data line of element Z (2..94).
int edges_count(int Z);

// 93 blocks of four skipped lines and one data line, Z = 2..94.
void readedges(std::FILE* f, Table<103, 10>& edges);

// One line per element from Z = 4 (at most 91 lines), spaces only: token 2 is
// rk, token 4 rl3 (1.0 when it starts with a minus sign).
void readapp8(std::FILE* f, std::array<JumpRatio, 94>& jumptab, const Profile& profile);

// costerkr.dat: Z 12..94, a label and fL12 fL13 fL23; costerkm.dat: Z 20..90,
// a label and the ten M values.
void readcoster(std::FILE* costerkr, std::FILE* costerkm, Table<103, 13>& cktab);

// nkl123.dat: Z 20..94, three numbers each.
void readnkl(std::FILE* f, Table<104, 3>& nkl);

}  // namespace xrf
