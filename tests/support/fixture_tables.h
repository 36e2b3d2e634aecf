// A complete, small set of atomic table files in the formats the readers
// expect, written from closed forms of Z and column. The fx_* functions give
// the value each file holds (as printed and read back), so a test can check
// what a reader stored without copying the reader's own output.
//
//   FixtureTables t;              // every file, well formed
//   t.files.erase("edges.dat");   // or replace a file's text
//   t.write(dir);
#pragma once

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/format.h"
#include "core/profile.h"
#include "tables/atomic_data.h"
#include "tables/loader.h"
#include "support/periotbl.h"
#include "support/testutil.h"

namespace xrf::test {

// The value as a file holds it: printed with fmt and read back.
inline double printed(double v, const char* fmt = "%.6g") { return std::strtod(cformat(fmt, v).c_str(), nullptr); }

inline constexpr int kFixtureElements = 103;  // periotbl.dat: H .. Lr

// --- edges.dat, Z 2..94: column c of Z ---------------------------------------
inline int fx_edges_count(int Z) {
    return Z <= 10 ? 1 : Z <= 27 ? 2 : Z <= 29 ? 3 : Z <= 51 ? 5 : Z <= 54 ? 6 : Z == 55 ? 7 : Z <= 60 ? 8 : 10;
}
inline double fx_edge_raw(int Z, int c) { return c == 9 ? 0.001 * Z : 0.0136 * Z * Z / (1.0 + 4.0 * c); }
inline double fx_edge(int Z, int c) {
    return (Z < 2 || Z > 94 || c >= fx_edges_count(Z)) ? 0.0 : printed(fx_edge_raw(Z, c));
}

// --- kser.dat (Z 3..98), lser.dat (16..98), mser.dat (35..98) ---------------
// Line energies just below the edge of their shell, as wavelengths.
inline double fx_kwave(int Z, int c) {
    if (Z < 3 || Z > 98 || (c == 5 && Z < 30)) return 0.0;  // no kb2 below Z = 30
    return printed(12.396 / (0.0136 * Z * Z * (0.75 + 0.02 * c)));
}
inline double fx_lwave(int Z, int c) {
    if (Z < 16 || Z > 98) return 0.0;
    return printed(12.396 / (0.0136 * Z * Z / 13.0 * (0.80 + 0.01 * c)));
}
inline double fx_mwave(int Z, int c) {
    if (Z < 35 || Z > 98) return 0.0;
    return printed(12.396 / (0.0136 * Z * Z / 33.0 * (0.85 + 0.01 * c)));
}

// --- omkl.txt (k l1 l2 l3, Z 5..102), zm45.txt (m4 m5, 57..102),
// zm23.txt (m2 m3, 20..92); columns of omegatab ----------------------------
inline double fx_omega(int Z, int col) {
    const double z4 = std::pow(Z, 4.0);
    switch (col) {
        case 0: return (Z < 5 || Z > 102) ? 0.0 : printed(z4 / (z4 + 1.12e6));
        case 1:
        case 2:
        case 3: return (Z < 5 || Z > 102) ? 0.0 : printed((0.2 + 0.3 * col) * z4 / (z4 + 1.0e8));
        case 4:
        case 5: return (Z < 20 || Z > 92) ? 0.0 : printed(1e-4 * Z * (col - 3));
        default: return (Z < 57 || Z > 102) ? 0.0 : printed(2e-4 * Z * (col - 5));
    }
}

// --- rate files: ratetab[Z][col], the M rates (col >= 20) in row 0 ---------
inline bool fx_rate_present(int Z, int col) {
    if (col < 6) return Z >= 3 && Z <= 100;
    if (col < 10) return Z >= 23 && Z <= 95;
    if (col == 10) return false;  // lg4
    if (col < 15) return Z >= 16 && Z <= 96;
    if (col < 20) return Z >= 21 && Z <= 94;
    return Z == 0;
}
inline double fx_rate(int Z, int col) {
    return fx_rate_present(Z, col) ? printed(col >= 20 ? 0.05 * (col - 19) : 0.01 * (col + 1) + 1e-4 * Z) : 0.0;
}

// --- appendix8.txt, Z 4..94: a dash for rl3 below Z 30 -----------------------
inline double fx_rk(int Z) { return (Z < 4 || Z > 94) ? 0.0 : printed(6.0 + 0.01 * Z); }
inline double fx_rl3(int Z) { return (Z < 4 || Z > 94) ? 0.0 : Z < 30 ? 1.0 : printed(2.0 + 0.01 * Z); }

// --- costerkr.dat (cols 0-2, Z 12..94), costerkm.dat (3-12, Z 20..90) -------
inline double fx_ck(int Z, int col) {
    const bool present = col < 3 ? (Z >= 12 && Z <= 94) : (Z >= 20 && Z <= 90);
    return present ? printed(0.01 * (col + 1) + 1e-4 * Z) : 0.0;
}

// --- nkl123.dat, Z 20..94 ---------------------------------------------------
inline double fx_nkl(int Z, int col) { return (Z < 20 || Z > 94) ? 0.0 : printed(0.1 * (col + 1) + 1e-3 * Z); }

// --- emutable.dat, Z 1..94 --------------------------------------------------
// mu = 10 Z E^-2.5 below the K edge and 8 times that above it, tabulated on a
// grid of energies with the K edge (Z >= 2) as two pairs of equal energy.
inline double fx_mu_raw(int Z, double E, bool above_edge) {
    return (above_edge ? 80.0 : 10.0) * Z * std::pow(E, -2.5);
}
inline std::vector<std::pair<double, double>> fx_mu_pairs(int Z) {
    const double grid[] = {0.01, 0.03, 0.1, 0.3, 1.0, 3.0, 10.0, 30.0, 100.0, 300.0, 1000.0};
    const double edge = Z >= 2 ? printed(fx_edge_raw(Z, 0), "%.6e") : 0.0;
    std::vector<std::pair<double, double>> pairs;
    bool edge_done = Z < 2;
    for (double E : grid) {
        if (!edge_done && E > edge) {
            pairs.emplace_back(edge, printed(fx_mu_raw(Z, edge, false), "%.6e"));
            pairs.emplace_back(edge, printed(fx_mu_raw(Z, edge, true), "%.6e"));
            edge_done = true;
        }
        pairs.emplace_back(E, printed(fx_mu_raw(Z, E, edge_done && Z >= 2), "%.6e"));
    }
    return pairs;
}

// --- the files ----------------------------------------------------------------

inline std::string fx_sym(int Z) { return kSymbols[Z - 1]; }

inline std::string fx_wave_file(int z0, int ncols, double (*value)(int, int)) {
    std::string s;
    for (int Z = z0; Z <= 98; ++Z) {
        s += fx_sym(Z);
        for (int c = 0; c < ncols; ++c) s += cformat(" %.6g", value(Z, c));
        s += "\n";
    }
    return s;
}

inline std::string fx_edges_file() {
    std::string s;
    for (int Z = 2; Z <= 94; ++Z) {
        s += cformat("Element %s\n  Z = %d\n\n  edges in keV:\n", fx_sym(Z).c_str(), Z);
        for (int c = 0; c < fx_edges_count(Z); ++c) s += cformat(" %.6g", fx_edge(Z, c));
        s += "\n";
    }
    return s;
}

inline std::string fx_emutable_file() {
    std::string s = "94\n\n";
    for (int Z = 1; Z <= 94; ++Z) {
        s += cformat("Z = %d\n\n", Z);
        const auto pairs = fx_mu_pairs(Z);
        for (size_t k = 0; k < pairs.size(); ++k)  // two pairs per line
            s += cformat(k % 2 ? " %.6e %.6e\n" : "%.6e %.6e", pairs[k].first, pairs[k].second);
        if (pairs.size() % 2) s += "\n";
        s += "\n";
    }
    return s;
}

inline std::map<std::string, std::string> fixture_table_files() {
    std::map<std::string, std::string> f;
    f["periotbl.dat"] = periotbl_text(kFixtureElements);
    f["kser.dat"] = fx_wave_file(3, 6, fx_kwave);
    f["lser.dat"] = fx_wave_file(16, 14, fx_lwave);
    f["mser.dat"] = fx_wave_file(35, 7, fx_mwave);

    // Yields, tokens separated by tabs and spaces; one line past the last used
    // one in each file, which the reader must not store.
    std::string omkl, zm45, zm23;
    for (int Z = 5; Z <= 103; ++Z)
        omkl += cformat("%d\t%s\t%.6g %.6g\t%.6g\t%.6g\n", Z, fx_sym(Z).c_str(), Z > 102 ? 9.0 : fx_omega(Z, 0),
                        Z > 102 ? 9.0 : fx_omega(Z, 1), Z > 102 ? 9.0 : fx_omega(Z, 2), Z > 102 ? 9.0 : fx_omega(Z, 3));
    for (int Z = 57; Z <= 103; ++Z)
        zm45 += cformat("%d %.6g\t%.6g\n", Z, Z > 102 ? 9.0 : fx_omega(Z, 6), Z > 102 ? 9.0 : fx_omega(Z, 7));
    for (int Z = 20; Z <= 93; ++Z)
        zm23 += cformat("%d\t%.6g %.6g\n", Z, Z > 92 ? 9.0 : fx_omega(Z, 4), Z > 92 ? 9.0 : fx_omega(Z, 5));
    f["omkl.txt"] = omkl;
    f["zm45.txt"] = zm45;
    f["zm23.txt"] = zm23;

    // Rate files: a label and the numbers; the line structure is free, so the
    // K file puts each row's numbers on a line of their own.
    auto rates = [](int z0, int z1, int col0, int ncols, bool split) {
        std::string s;
        for (int Z = z0; Z <= z1; ++Z) {
            s += fx_sym(Z) + (split ? "\n" : "");
            for (int c = col0; c < col0 + ncols; ++c) s += cformat(" %.6g", fx_rate(Z, c));
            s += "\n";
        }
        return s;
    };
    f["krelrates.dat"] = rates(3, 100, 0, 6, true);
    f["l1relrts.dat"] = rates(23, 95, 6, 4, false);
    f["l2relrts.dat"] = rates(16, 96, 11, 4, false);
    f["l3relrts.dat"] = rates(21, 94, 15, 5, false);
    std::string m;
    for (int c = 20; c < 27; ++c) m += cformat("%.6g\n", fx_rate(0, c));
    f["relrates.dat"] = m;

    f["edges.dat"] = fx_edges_file();

    std::string app8;
    for (int Z = 4; Z <= 94; ++Z)
        app8 += Z < 30 ? cformat("%s %.6g 0.5 -\n", fx_sym(Z).c_str(), fx_rk(Z))
                       : cformat("%s %.6g 0.5 %.6g\n", fx_sym(Z).c_str(), fx_rk(Z), fx_rl3(Z));
    f["appendix8.txt"] = app8;

    std::string kr, km, nkl;
    for (int Z = 12; Z <= 94; ++Z)
        kr += cformat("%s %.6g %.6g %.6g\n", fx_sym(Z).c_str(), fx_ck(Z, 0), fx_ck(Z, 1), fx_ck(Z, 2));
    for (int Z = 20; Z <= 90; ++Z) {
        km += fx_sym(Z);
        for (int c = 3; c < 13; ++c) km += cformat(" %.6g", fx_ck(Z, c));
        km += "\n";
    }
    for (int Z = 20; Z <= 94; ++Z) nkl += cformat("%.6g %.6g %.6g\n", fx_nkl(Z, 0), fx_nkl(Z, 1), fx_nkl(Z, 2));
    f["costerkr.dat"] = kr;
    f["costerkm.dat"] = km;
    f["nkl123.dat"] = nkl;

    f["emutable.dat"] = fx_emutable_file();
    return f;
}

// The table files in loading order.
inline const char* const kTableFilesInOrder[] = {
    "periotbl.dat", "omkl.txt",      "zm45.txt",     "zm23.txt",     "edges.dat",    "nkl123.dat",
    "costerkr.dat", "costerkm.dat",  "appendix8.txt", "krelrates.dat", "l1relrts.dat", "l2relrts.dat",
    "l3relrts.dat", "relrates.dat",  "kser.dat",     "lser.dat",     "mser.dat",     "emutable.dat"};

struct FixtureTables {
    std::map<std::string, std::string> files = fixture_table_files();

    void write(const std::filesystem::path& dir) const {
        for (const auto& [name, text] : files) write_file(dir / name, text);
    }
};

// Loads the tables with readtables from a temporary directory holding the
// fixture files. AtomicData is large: it lives on the heap.
inline std::unique_ptr<AtomicData> load_fixture_tables(const Profile& profile, const FixtureTables& t = {}) {
    TempDir dir;
    t.write(dir.path());
    ScopedCwd cwd(dir.path());
    auto ad = std::make_unique<AtomicData>();
    readtables(*ad, profile);
    return ad;
}

}  // namespace xrf::test
