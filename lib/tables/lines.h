// Characteristic lines and shells: the 27 line names and 8 shells, the
// wavelength tables (kser.dat, lser.dat, mser.dat), the fluorescence yields
// (omkl.txt, zm45.txt, zm23.txt) and the relative line rates (five rate
// files), with their lookups by name and by index.
#pragma once

#include <array>
#include <cstdio>

#include "core/profile.h"
#include "tables/atomic_data.h"

namespace xrf {

inline constexpr int kNumLines = 27;
inline constexpr int kNumShells = 8;

using LineNames = std::array<const char*, kNumLines>;

// Wavelength order: the columns of kwave (0-5), lwave (6-19) and mwave (20-26).
inline constexpr LineNames linenames = {
    "ka",  "ka1", "ka2", "kb1", "kb3", "kb2", "la1", "la2", "lb1",  "lb2", "lb3", "lb4", "lb5", "lg1",
    "lg2", "lg3", "lg4", "lg6", "ll",  "leta", "ma1", "ma2", "mb",  "mg",  "mx1", "mx2", "mx3"};

// Rate order: the columns of ratetab; K, then by shell L1, L2, L3, then M.
inline constexpr LineNames ratenames = {
    "ka",  "ka1", "ka2", "kb1", "kb3", "kb2", "lb3", "lb4", "lg2", "lg3", "lg4", "lb1", "lg1", "lg6",
    "leta", "la1", "la2", "lb2", "lb5", "ll",  "mx3", "mg",  "mb",  "mx2", "ma1", "ma2", "mx1"};

// The shell whose vacancy emits each line of ratenames.
inline constexpr LineNames lineshell = {
    "k",  "k",  "k",  "k",  "k",  "k",  "l1", "l1", "l1", "l1", "l1", "l2", "l2", "l2",
    "l2", "l3", "l3", "l3", "l3", "l3", "m2", "m3", "m4", "m4", "m5", "m5", "m5"};

// Position + 1 is the hole number; position is the column of omegatab.
inline constexpr std::array<const char*, kNumShells> shellnames = {"k", "l1", "l2", "l3",
                                                                   "m2", "m3", "m4", "m5"};

// First ratetab column of the M rates, which are common to all elements and
// lie in row 0.
inline constexpr int kFirstMRate = 20;

// --- Readers --------------------------------------------------------------

// One line per element from Z = 3 (kser.dat), 16 (lser.dat), 35 (mser.dat);
// tokens separated by spaces only, token 1 skipped.
void readkser(std::FILE* f, Table<98, 6>& kwave, const Profile& profile);
void readlser(std::FILE* f, Table<98, 14>& lwave, const Profile& profile);
void readmser(std::FILE* f, Table<98, 7>& mwave, const Profile& profile);

// K and L yields from omkl.txt (Z 5..102), M4/M5 from zm45.txt (Z 57..102),
// M2/M3 from zm23.txt (Z 20..92), read in that order; tokens separated by
// spaces or tabs.
void readomega(std::FILE* omkl, std::FILE* zm45, std::FILE* zm23, Table<103, 8>& omegatab,
               const Profile& profile);

// Opens, reads and closes krelrates.dat, l1relrts.dat, l2relrts.dat,
// l3relrts.dat and relrates.dat (working directory), in this order.
void readrelrates(Table<103, 28>& ratetab, const Profile& profile);

// --- Lookups by name ------------------------------------------------------

// Wavelength (Angstrom) of a line of the element with symbol sym; 0.0 when the
// element has no such line.
double characwl(const char* line, const char* sym, const AtomicData& ad);

// Fluorescence yield of a shell of element Z.
double getomega(int Z, const char* shell, const AtomicData& ad);

// Shell name of a line, found in names; the result is the entry of shells at
// that position. The one-argument form searches ratenames/lineshell.
const char* linetoshell(const char* line, const LineNames& names, const LineNames& shells);
inline const char* linetoshell(const char* line) { return linetoshell(line, ratenames, lineshell); }

// Hole number of a shell: 1 for k, 2 l1, ... 8 m5.
int getholenr(const char* shell);

// Relative rate of a line of element Z (the M rates are the same for all Z).
double getrelrate(int Z, const char* line, const AtomicData& ad);

// --- Index forms, for names resolved once outside the hot loops ----------

// Position of a line in linenames ("Non-existing line in characwl" when none).
int lineindex(const char* line);
// Position of a shell in shellnames ("... is a non existing shell" when none).
int shellindex(const char* shell);
// Position of a line in ratenames ("... unknown linbesymbol" when none).
int rateindex(const char* line);

double characwl_z(int Z, int lineidx, const AtomicData& ad);
double getomega_z(int Z, int shellidx, const AtomicData& ad);
double getrelrate_z(int Z, int rateidx, const AtomicData& ad);

}  // namespace xrf
