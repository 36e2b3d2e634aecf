// The generated atomic data files: their layout as the table readers take it
// (line counts, the element of each line, tokens, blank lines, buffer
// limits, the mass-absorption number scan) and their values against
// xraylib's own functions.
#include <gtest/gtest.h>
#include <xraylib.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <numbers>
#include <string>
#include <vector>

#include "core/format.h"
#include "support/testutil.h"
#include "tables/edges.h"

namespace {

namespace fs = std::filesystem;
using xrf::test::read_file;

fs::path data(const std::string& name) { return fs::path(XRF_ATOMDATA_DIR) / name; }

// The lines of a file, each with its newline (as fgets gives them).
std::vector<std::string> lines_of(const std::string& name) {
    const std::string text = read_file(data(name));
    std::vector<std::string> out;
    size_t start = 0;
    while (start < text.size()) {
        const size_t nl = text.find('\n', start);
        const size_t end = nl == std::string::npos ? text.size() : nl + 1;
        out.push_back(text.substr(start, end - start));
        start = end;
    }
    return out;
}

std::string chomp(std::string s) {
    if (!s.empty() && s.back() == '\n') s.pop_back();
    return s;
}

// Tokens separated by runs of spaces only (a tab stays inside a token).
std::vector<std::string> space_tokens(const std::string& line) {
    std::vector<std::string> out;
    std::string cur;
    for (char c : chomp(line)) {
        if (c == ' ') {
            if (!cur.empty()) out.push_back(cur), cur.clear();
        } else {
            cur += c;
        }
    }
    if (!cur.empty()) out.push_back(cur);
    return out;
}

// All white-space separated tokens of a file.
std::vector<std::string> words_of(const std::string& name) {
    std::vector<std::string> out;
    for (const std::string& l : lines_of(name))
        for (const std::string& t : space_tokens(l)) out.push_back(t);
    return out;
}

bool is_blank(const std::string& line) {
    return std::all_of(line.begin(), line.end() - (line.empty() ? 0 : 1), [](char c) { return c == ' '; });
}

double number(const std::string& tok) {
    char* end = nullptr;
    const double v = std::strtod(tok.c_str(), &end);
    EXPECT_TRUE(end != tok.c_str() && *end == '\0') << "not a number: " << tok;
    return v;
}

template <class F, class... A>
double xrl0(F f, A... args) {
    xrl_error* err = nullptr;
    const double v = f(args..., &err);
    if (err) {
        xrl_error_free(err);
        return 0.0;
    }
    return v;
}

std::string symbol(int Z) {
    char* s = AtomicNumberToSymbol(Z, nullptr);
    std::string out = s;
    xrlFree(s);
    return out;
}

// ---------------------------------------------------------------- periotbl

TEST(PeriodicTable, BlocksOfSixLinesWithZLinesInOrder) {
    const auto L = lines_of("periotbl.dat");
    ASSERT_EQ(std::atoi(L[0].c_str()), 103);
    ASSERT_TRUE(is_blank(L[1]));
    ASSERT_EQ(L.size(), 2u + 6u * 103u);
    for (int Z = 1; Z <= 103; ++Z) {
        const size_t b = 2 + 6 * (Z - 1);
        const std::string& zl = L[b];
        ASSERT_NE(zl.find('Z'), std::string::npos);
        ASSERT_NE(zl.find('='), std::string::npos);
        EXPECT_EQ(std::atoi(zl.c_str() + zl.find('=') + 1), Z);
        EXPECT_TRUE(is_blank(L[b + 1])) << Z;
        EXPECT_EQ(space_tokens(L[b + 2]).at(0), symbol(Z));
        EXPECT_DOUBLE_EQ(number(chomp(L[b + 3])), xrl0(AtomicWeight, Z));
        EXPECT_DOUBLE_EQ(number(chomp(L[b + 4])), xrl0(ElementDensity, Z));
        EXPECT_TRUE(is_blank(L[b + 5])) << Z;
        EXPECT_LT(L[b + 2].size(), 299u);
    }
}

// -------------------------------------------------------- line wavelengths

struct SeriesFile {
    const char* name;
    int zfirst, lines, values;
};

// One line per element from the first Z on, symbol then the wavelengths,
// spaces only, short enough for the 300-character buffer.
TEST(Wavelengths, OneLinePerElementFromTheFirstZ) {
    for (const SeriesFile& f : {SeriesFile{"kser.dat", 3, 96, 6}, SeriesFile{"lser.dat", 16, 83, 14},
                                SeriesFile{"mser.dat", 35, 64, 7}}) {
        const auto L = lines_of(f.name);
        ASSERT_EQ(static_cast<int>(L.size()), f.lines) << f.name;
        for (int i = 0; i < f.lines; ++i) {
            const auto t = space_tokens(L[i]);
            ASSERT_EQ(static_cast<int>(t.size()), 1 + f.values) << f.name << " line " << i + 1;
            EXPECT_EQ(t[0], symbol(f.zfirst + i)) << f.name;
            EXPECT_EQ(L[i].find('\t'), std::string::npos);
            EXPECT_LT(L[i].size(), 299u);
            for (int k = 1; k <= f.values; ++k) EXPECT_GE(number(t[k]), 0.0);
        }
    }
}

// The wavelength is 12.396 / E of xraylib's line energy, so the programs'
// 12.396 / lambda gives the energy back.
TEST(Wavelengths, InvertToXraylibEnergies) {
    const auto K = lines_of("kser.dat");
    const auto Fe = space_tokens(K[26 - 3]);
    EXPECT_NEAR(number(Fe[2]), 1.936, 0.001);  // ka1
    struct Case {
        const char* file;
        int zfirst, Z, column, line;
    };
    for (const Case& c : {Case{"kser.dat", 3, 26, 2, KL3_LINE}, Case{"kser.dat", 3, 26, 3, KL2_LINE},
                          Case{"kser.dat", 3, 29, 4, KM3_LINE}, Case{"kser.dat", 3, 8, 1, KA_LINE},
                          Case{"lser.dat", 16, 82, 1, L3M5_LINE}, Case{"lser.dat", 16, 82, 3, L2M4_LINE},
                          Case{"lser.dat", 16, 74, 8, L2N4_LINE}, Case{"lser.dat", 16, 56, 14, L2M1_LINE},
                          Case{"mser.dat", 35, 79, 1, M5N7_LINE}, Case{"mser.dat", 35, 92, 3, M4N6_LINE}}) {
        const auto t = space_tokens(lines_of(c.file)[c.Z - c.zfirst]);
        EXPECT_NEAR(12.396 / number(t[c.column]), xrl0(LineEnergy, c.Z, c.line), 1e-8) << c.file << " Z " << c.Z;
    }
}

// Below Al only ka stands for the K-alpha doublet; above, ka1 and ka2 are
// there and ka lies between them.
TEST(Wavelengths, KalphaDoubletSplitFromAluminium) {
    const auto K = lines_of("kser.dat");
    for (int Z = 5; Z <= 98; ++Z) {
        const auto t = space_tokens(K[Z - 3]);
        const double ka = number(t[1]), ka1 = number(t[2]), ka2 = number(t[3]);
        EXPECT_GT(ka, 0.0) << Z;
        if (Z < 13) {
            EXPECT_EQ(ka1, 0.0) << Z;
            EXPECT_EQ(ka2, 0.0) << Z;
        } else {
            EXPECT_GE(ka, ka1 * (1 - 1e-9)) << Z;
            EXPECT_LE(ka, ka2 * (1 + 1e-9)) << Z;
        }
    }
}

// ------------------------------------------------------------------ yields

TEST(Yields, RowsFromTheirFirstZMatchFluorYield) {
    struct Case {
        const char* file;
        int zfirst, zlast, skip;
        std::vector<int> shells;
    };
    for (const Case& c : {Case{"omkl.txt", 5, 102, 2, {K_SHELL, L1_SHELL, L2_SHELL, L3_SHELL}},
                          Case{"zm45.txt", 57, 102, 1, {M4_SHELL, M5_SHELL}},
                          Case{"zm23.txt", 20, 92, 1, {M2_SHELL, M3_SHELL}}}) {
        const auto L = lines_of(c.file);
        ASSERT_EQ(static_cast<int>(L.size()), c.zlast - c.zfirst + 1) << c.file;
        for (int Z = c.zfirst; Z <= c.zlast; ++Z) {
            const auto t = space_tokens(L[Z - c.zfirst]);
            ASSERT_EQ(t.size(), c.skip + c.shells.size()) << c.file << " Z " << Z;
            EXPECT_EQ(t[0], symbol(Z));
            for (size_t k = 0; k < c.shells.size(); ++k)
                EXPECT_NEAR(number(t[c.skip + k]), xrl0(FluorYield, Z, c.shells[k]), 1e-9) << c.file << " Z " << Z;
        }
    }
    EXPECT_NEAR(number(space_tokens(lines_of("omkl.txt")[26 - 5])[2]), 0.35, 0.01);  // Fe K yield
}

// ------------------------------------------------------------------- rates

struct RateFile {
    const char* name;
    int zfirst, zlast;
    std::vector<std::vector<int>> parts;  // xraylib lines summed per column
};

TEST(Rates, LabelledRowsFromTheirFirstZMatchRadRate) {
    const std::vector<RateFile> files = {
        {"krelrates.dat", 3, 100, {{KL1_LINE, KL2_LINE, KL3_LINE}, {KL3_LINE}, {KL2_LINE}, {KM3_LINE}, {KM2_LINE}, {KN2_LINE, KN3_LINE}}},
        {"l1relrts.dat", 23, 95, {{L1M3_LINE}, {L1M2_LINE}, {L1N2_LINE}, {L1N3_LINE}}},
        {"l2relrts.dat", 16, 96, {{L2M4_LINE}, {L2N4_LINE}, {L2O4_LINE}, {L2M1_LINE}}},
        {"l3relrts.dat", 21, 94, {{L3M5_LINE}, {L3M4_LINE}, {L3N5_LINE}, {L3O45_LINE}, {L3M1_LINE}}},
    };
    for (const RateFile& f : files) {
        const auto w = words_of(f.name);
        const size_t per = 1 + f.parts.size();
        ASSERT_EQ(w.size(), per * (f.zlast - f.zfirst + 1)) << f.name;
        for (int Z = f.zfirst; Z <= f.zlast; ++Z) {
            const size_t b = per * (Z - f.zfirst);
            EXPECT_EQ(w[b], symbol(Z)) << f.name;
            double shell_sum = 0.0;
            for (size_t k = 0; k < f.parts.size(); ++k) {
                double want = 0.0;
                for (int l : f.parts[k]) want += xrl0(RadRate, Z, l);
                const double got = number(w[b + 1 + k]);
                EXPECT_NEAR(got, want, 1e-9) << f.name << " Z " << Z << " column " << k + 1;
                if (std::string(f.name) != "krelrates.dat" || k > 0) shell_sum += got;
            }
            // shares of one shell's radiative transitions
            EXPECT_LE(shell_sum, 1.0 + 1e-4) << f.name << " Z " << Z;
        }
    }
}

// One M rate set for every element: between the lightest and heaviest
// element that xraylib gives all seven for, and shares of their shells.
TEST(Rates, OneMSetWithinTheRangeOfTheElements) {
    const auto w = words_of("relrates.dat");
    ASSERT_EQ(w.size(), 7u);
    const int lines[7] = {M2N4_LINE, M3N5_LINE, M4N6_LINE, M4N2_LINE, M5N7_LINE, M5N6_LINE, M5N3_LINE};
    for (int k = 0; k < 7; ++k) {
        double lo = 1.0, hi = 0.0;
        for (int Z = 64; Z <= 92; ++Z) {
            lo = std::min(lo, xrl0(RadRate, Z, lines[k]));
            hi = std::max(hi, xrl0(RadRate, Z, lines[k]));
        }
        EXPECT_GE(number(w[k]), lo - 1e-5) << k;
        EXPECT_LE(number(w[k]), hi + 1e-5) << k;
    }
    EXPECT_LE(number(w[2]) + number(w[3]), 1.0);                  // M4
    EXPECT_LE(number(w[4]) + number(w[5]) + number(w[6]), 1.0);  // M5
    EXPECT_NEAR(number(w[4]), 0.86, 0.02);                        // ma1
}

// ------------------------------------------------------------------- edges

// Five lines per element: four skipped lines that fit the 80-character
// buffer in one read each, and a data line within the 120-character buffer
// holding the element's first n edges.
TEST(Edges, BlocksFitTheReadersBuffers) {
    const auto L = lines_of("edges.dat");
    ASSERT_EQ(L.size(), 93u * 5u);
    const int shells[10] = {K_SHELL, L1_SHELL, L2_SHELL, L3_SHELL, M1_SHELL, M2_SHELL, M3_SHELL, M4_SHELL, M5_SHELL, N1_SHELL};
    for (int Z = 2; Z <= 94; ++Z) {
        const size_t b = 5 * (Z - 2);
        for (int k = 0; k < 4; ++k) EXPECT_LE(chomp(L[b + k]).size(), 78u) << Z;
        ASSERT_LE(chomp(L[b + 4]).size(), 118u) << Z;
        const auto t = space_tokens(L[b + 4]);
        ASSERT_GE(static_cast<int>(t.size()), xrf::edges_count(Z)) << Z;
        for (int k = 0; k < xrf::edges_count(Z); ++k)
            EXPECT_DOUBLE_EQ(number(t[k]), xrl0(EdgeEnergy, Z, shells[k])) << "Z " << Z << " edge " << k;
    }
    EXPECT_DOUBLE_EQ(number(space_tokens(L[5 * (26 - 2) + 4])[0]), 7.112);  // Fe K
}

TEST(Edges, JumpRatiosWithDashWhereL3HasNone) {
    const auto L = lines_of("appendix8.txt");
    ASSERT_EQ(L.size(), 91u);
    for (int Z = 4; Z <= 94; ++Z) {
        const auto t = space_tokens(L[Z - 4]);
        ASSERT_GE(t.size(), 4u);
        EXPECT_EQ(t[0], symbol(Z));
        EXPECT_DOUBLE_EQ(number(t[1]), xrl0(JumpFactor, Z, K_SHELL)) << Z;
        EXPECT_GT(number(t[1]), 1.0) << Z;
        const double rl3 = xrl0(JumpFactor, Z, L3_SHELL);
        if (rl3 > 1.0) {
            EXPECT_DOUBLE_EQ(number(t[3]), rl3) << Z;
        } else {
            EXPECT_EQ(t[3], "-") << Z;
        }
    }
    EXPECT_EQ(space_tokens(L[19]).at(0), "V");  // the twentieth line is Z = 23
}

TEST(Edges, CosterKronigYieldsAreProbabilities) {
    struct Case {
        const char* file;
        int zfirst, zlast;
        std::vector<int> trans;
    };
    for (const Case& c : {Case{"costerkr.dat", 12, 94, {FL12_TRANS, FL13_TRANS, FL23_TRANS}},
                          Case{"costerkm.dat", 20, 90,
                               {FM12_TRANS, FM13_TRANS, FM14_TRANS, FM15_TRANS, FM23_TRANS, FM24_TRANS, FM25_TRANS,
                                FM34_TRANS, FM35_TRANS, FM45_TRANS}}}) {
        const auto w = words_of(c.file);
        const size_t per = 1 + c.trans.size();
        ASSERT_EQ(w.size(), per * (c.zlast - c.zfirst + 1)) << c.file;
        for (int Z = c.zfirst; Z <= c.zlast; ++Z) {
            const size_t b = per * (Z - c.zfirst);
            EXPECT_EQ(w[b], symbol(Z));
            std::vector<double> v;
            for (size_t k = 0; k < c.trans.size(); ++k) {
                v.push_back(number(w[b + 1 + k]));
                EXPECT_DOUBLE_EQ(v.back(), xrl0(CosKronTransProb, Z, c.trans[k])) << c.file << " Z " << Z;
                EXPECT_GE(v.back(), 0.0);
            }
            // a vacancy moves at most once out of each subshell
            if (v.size() == 3) {
                EXPECT_LE(v[0] + v[1], 1.0) << Z;
            } else {
                // xraylib's M1 yields of Ho, Er and Tm add up to 1.03-1.10
                EXPECT_LE(v[0] + v[1] + v[2] + v[3], Z >= 67 && Z <= 69 ? 1.1 : 1.0) << Z;
                EXPECT_LE(v[4] + v[5] + v[6], 1.0) << Z;
                EXPECT_LE(v[7] + v[8], 1.0) << Z;
            }
        }
    }
}

// Vacancies moved from K to L1, L2, L3: 75 rows of three numbers. Each K
// vacancy leaves at most two L vacancies (an Auger K-LL transition), and a
// radiative KL transition (fraction omega_K of them) leaves one.
TEST(Edges, KToLTransferNumbers) {
    const auto w = words_of("nkl123.dat");
    ASSERT_EQ(w.size(), 75u * 3u);
    for (int Z = 20; Z <= 94; ++Z) {
        const double n1 = number(w[3 * (Z - 20)]), n2 = number(w[3 * (Z - 20) + 1]), n3 = number(w[3 * (Z - 20) + 2]);
        for (double n : {n1, n2, n3}) {
            EXPECT_GE(n, 0.0) << Z;
            EXPECT_LE(n, 1.0) << Z;
        }
        EXPECT_LE(n1 + n2 + n3, 2.0) << Z;
        const double wk = xrl0(FluorYield, Z, K_SHELL);
        EXPECT_GE(n2, wk * xrl0(RadRate, Z, KL2_LINE) - 1e-5) << Z;
        EXPECT_GE(n3, wk * xrl0(RadRate, Z, KL3_LINE) - 1e-5) << Z;
    }
    const size_t fe = 3 * (26 - 20);
    EXPECT_NEAR(number(w[fe]), 0.25, 0.02);
    EXPECT_NEAR(number(w[fe + 1]), 0.41, 0.02);
    EXPECT_NEAR(number(w[fe + 2]), 0.80, 0.02);
}

// --------------------------------------------------------- mass absorption

struct Pair {
    double E, mu;
};

// The numbers of a data line as the reader scans them: the first always,
// a further one while the position after the last lies more than four
// characters before the end of the line (newline counted).
std::vector<double> scan_line(const std::string& line, bool& ok) {
    std::vector<double> out;
    const char* s = line.c_str();
    const long L = static_cast<long>(line.size());
    long p = 0;
    ok = true;
    do {
        char* end = nullptr;
        const double v = std::strtod(s + p, &end);
        if (end == s + p) {
            ok = false;
            break;
        }
        out.push_back(v);
        p = end - s;
    } while (p < L - 4);
    return out;
}

std::vector<std::vector<Pair>> read_emutable() {
    const auto L = lines_of("emutable.dat");
    std::vector<std::vector<Pair>> tab(1);
    const int n = std::atoi(L.at(0).c_str());
    EXPECT_EQ(n, 94);
    EXPECT_TRUE(is_blank(L.at(1)));
    size_t i = 2;
    for (int Z = 1; Z <= n; ++Z) {
        const std::string& zl = L.at(i++);
        EXPECT_NE(zl.find('Z'), std::string::npos);
        EXPECT_EQ(std::atoi(zl.c_str() + zl.find('=') + 1), Z);
        EXPECT_TRUE(is_blank(L.at(i++)));
        std::vector<double> nums;
        while (!is_blank(L.at(i))) {
            const std::string& d = L.at(i++);
            EXPECT_LT(d.size(), 299u);
            EXPECT_NE(chomp(d).back(), ' ') << "trailing blank, Z " << Z;
            bool ok = false;
            const auto got = scan_line(d, ok);
            EXPECT_TRUE(ok);
            // the scan takes every number on the line, an even count
            EXPECT_EQ(got.size(), space_tokens(d).size()) << "Z " << Z << ": " << d;
            EXPECT_EQ(got.size() % 2, 0u) << "Z " << Z << ": " << d;
            nums.insert(nums.end(), got.begin(), got.end());
        }
        ++i;  // the blank line that ends the entry
        EXPECT_LE(nums.size(), 200u) << Z;
        std::vector<Pair> pairs;
        for (size_t k = 0; k + 1 < nums.size(); k += 2) pairs.push_back({nums[k], nums[k + 1]});
        tab.push_back(pairs);
    }
    return tab;
}

const std::vector<std::vector<Pair>>& emutable() {
    static const auto tab = read_emutable();
    return tab;
}

// The suite's lookup: the first pair not below E, log-log from its
// predecessor.
double muelem(int Z, double E) {
    const auto& p = emutable().at(Z);
    size_t k = 0;
    while (p[k].E < E) ++k;
    const double slope = (std::log(p[k].mu) - std::log(p[k - 1].mu)) / (std::log(p[k - 1].E) - std::log(p[k].E));
    const double icpt = std::log(p[k].mu) + slope * std::log(p[k].E);
    return std::exp(icpt - slope * std::log(E));
}

double cs_total(int Z, double E) { return xrl0(CS_Total, Z, E); }

std::vector<double> edge_energies(int Z) {
    std::vector<double> out;
    for (int s = K_SHELL; s <= Q3_SHELL; ++s) {
        const double e = xrl0(EdgeEnergy, Z, s);
        if (e > 0.1 && e < 200.0) out.push_back(e);
    }
    return out;
}

TEST(MassAbsorption, EntriesFollowTheReadersRules) {
    const auto& tab = emutable();
    ASSERT_EQ(tab.size(), 95u);
    for (int Z = 1; Z <= 94; ++Z) {
        const auto& p = tab[Z];
        ASSERT_GE(p.size(), 2u);
        EXPECT_DOUBLE_EQ(p.front().E, 0.1) << Z;
        EXPECT_DOUBLE_EQ(p.back().E, 200.0) << Z;
        for (size_t k = 1; k < p.size(); ++k) {
            EXPECT_GE(p[k].E, p[k - 1].E) << Z;
            EXPECT_GT(p[k].mu, 0.0) << Z;
            if (k > 1) {
                EXPECT_FALSE(p[k].E == p[k - 1].E && p[k].E == p[k - 2].E) << Z << " at " << p[k].E;
            }
        }
        // every absorption edge in range is a pair of equal energies
        for (double e : edge_energies(Z)) {
            int count = 0;
            for (const Pair& q : p) count += q.E == e;
            EXPECT_EQ(count, 2) << "Z " << Z << " edge " << e;
        }
    }
}

// The two pairs of an edge hold the values just below and just above it
// (xraylib's own jump may lie a little off EdgeEnergy: compare 0.3 % away),
// and the lookup takes the lower at the edge itself.
TEST(MassAbsorption, EdgePairsCarryTheJump) {
    struct Case {
        int Z, shell;
    };
    for (const Case& c : {Case{26, K_SHELL}, Case{29, K_SHELL}, Case{42, K_SHELL}, Case{82, L3_SHELL},
                          Case{82, L2_SHELL}, Case{82, K_SHELL}, Case{92, M5_SHELL}}) {
        const double e = xrl0(EdgeEnergy, c.Z, c.shell);
        const auto& p = emutable().at(c.Z);
        size_t k = 0;
        while (p[k].E != e) ++k;
        ASSERT_EQ(p[k + 1].E, e);
        EXPECT_NEAR(p[k].mu / cs_total(c.Z, e * (1 - 3e-3)), 1.0, 0.015) << c.Z << " " << c.shell;
        EXPECT_NEAR(p[k + 1].mu / cs_total(c.Z, e * (1 + 3e-3)), 1.0, 0.015) << c.Z << " " << c.shell;
        EXPECT_GT(p[k + 1].mu, p[k].mu);
        EXPECT_NEAR(muelem(c.Z, e), p[k].mu, 1e-12 * p[k].mu);
    }
    // Fe K: a jump of about 7.7 in total attenuation
    const auto& fe = emutable().at(26);
    size_t k = 0;
    while (fe[k].E != 7.112) ++k;
    EXPECT_NEAR(fe[k + 1].mu / fe[k].mu, 7.7, 0.3);
}

// Log-log interpolation of the table follows CS_Total within 2 % at every
// energy away from the edges (4 %) and from the stretch above a K edge
// where xraylib's spline rings.
TEST(MassAbsorption, InterpolationFollowsCsTotal) {
    int checked = 0;
    for (int Z = 1; Z <= 94; ++Z) {
        const auto edges = edge_energies(Z);
        const double ek = xrl0(EdgeEnergy, Z, K_SHELL);
        for (int i = 1; i < 400; ++i) {
            const double E = 0.1 * std::pow(2000.0, i / 400.0);
            bool near = E > ek && E < 2 * ek;
            for (double e : edges) near = near || std::fabs(std::log(E / e)) < std::log(1.04);
            if (near) continue;
            ++checked;
            EXPECT_NEAR(muelem(Z, E) / cs_total(Z, E), 1.0, 0.02) << "Z " << Z << " E " << E;
        }
    }
    EXPECT_GT(checked, 25000);
}

// xraylib's CS_Total overshoots in the first interval above some K edges;
// the table follows the tabulated points there (NIST XCOM: Cr 439 and 360
// cm2/g, Ti 544 cm2/g), exactly where iron lines are absorbed in steel.
TEST(MassAbsorption, NoOvershootAboveEdges) {
    struct Case {
        int Z;
        double E, reference;
    };
    for (const Case& c : {Case{24, 6.40, 439.0}, Case{24, 6.93, 360.0}, Case{22, 5.48, 544.0}}) {
        EXPECT_NEAR(muelem(c.Z, c.E) / c.reference, 1.0, 0.02) << c.Z << " at " << c.E;
        EXPECT_GT(cs_total(c.Z, c.E) / c.reference, 1.04) << "xraylib no longer overshoots: revisit";
    }
}

// ------------------------------------------------------------ form factors

struct Block {
    double E;
    std::vector<double> theta, F;
};

// The blocks of a file as the reader takes them: header energy after the
// ':' up to the 'k', rows after the THETA line up to the row above 179.999.
std::vector<Block> read_formfactors(int Z) {
    const auto L = lines_of(xrf::cformat("scattercoefs/%03d_cs0sl_mf", Z));
    std::vector<Block> out;
    size_t i = 0;
    while (i < L.size()) {
        if (L[i++].find("*BLOCK:") == std::string::npos) continue;
        const std::string& h = L[i - 1];
        Block b;
        b.E = std::strtod(h.c_str() + h.find(':') + 1, nullptr);
        EXPECT_LT(h.find(':'), h.find('k', h.find(':')));
        while (i < L.size() && L[i].find("THETA") == std::string::npos) ++i;
        ++i;
        for (;;) {
            EXPECT_LT(i, L.size()) << "block without its 180-degree row, Z " << Z;
            if (i >= L.size()) break;
            double t, x, s, f;
            EXPECT_EQ(std::sscanf(L[i++].c_str(), "%lf %lf %lf %lf", &t, &x, &s, &f), 4);
            b.theta.push_back(t);
            b.F.push_back(f);
            if (t > 179.999) break;
        }
        out.push_back(b);
    }
    return out;
}

TEST(FormFactors, BlocksCoverTheEnergiesWithinTheReadersCapacity) {
    for (int Z = 1; Z <= 98; ++Z) {
        const auto blocks = read_formfactors(Z);
        ASSERT_GE(blocks.size(), 2u) << Z;
        ASSERT_LE(blocks.size(), 58u) << Z;
        EXPECT_LE(blocks.front().E, 0.1) << Z;
        EXPECT_GE(blocks.back().E, 150.0) << Z;
        for (size_t k = 0; k < blocks.size(); ++k) {
            const Block& b = blocks[k];
            if (k > 0) {
                EXPECT_GT(b.E, blocks[k - 1].E) << Z;
            }
            EXPECT_LE(b.theta.size(), 98u);
            EXPECT_EQ(b.theta, blocks[0].theta) << "one angle column per element, Z " << Z;
            EXPECT_EQ(b.theta.front(), 0.0);
            EXPECT_EQ(b.theta.back(), 180.0);
            for (size_t r = 1; r < b.theta.size(); ++r) EXPECT_GT(b.theta[r], b.theta[r - 1]);
            EXPECT_NEAR(b.F.front(), Z, 1e-3 * Z);  // no momentum transfer at 0 degrees
        }
    }
    EXPECT_TRUE(read_formfactors(99).empty());  // xraylib has no form factors for Es
    std::uintmax_t size = 0;
    for (const auto& e : fs::directory_iterator(data("scattercoefs"))) size += e.file_size();
    EXPECT_LT(size, 5u << 20);
}

double ff(int Z, double E, double theta) {
    return xrl0(FF_Rayl, Z, xrl0(MomentTransf, E, theta * std::numbers::pi / 180.0));
}

// The energy bracket is the first block above an energy: the last block lies
// above the attenuation table's last energy, so that every energy the table
// accepts (up to and including its last) has a bracket, and it is the only
// block beyond the table. It holds FF_Rayl like the others.
TEST(FormFactors, OneBlockPastTheAttenuationTablesLastEnergy) {
    double emax = 0.0;
    for (int Z = 1; Z <= 94; ++Z) emax = std::max(emax, emutable().at(Z).back().E);
    for (int Z = 1; Z <= 98; ++Z) {
        const auto blocks = read_formfactors(Z);
        ASSERT_GE(blocks.size(), 2u) << Z;
        const Block& last = blocks.back();
        EXPECT_GT(last.E, emax) << Z;
        EXPECT_LE(blocks[blocks.size() - 2].E, emax) << Z;
        for (size_t r = 0; r < last.theta.size(); r += 3) {
            const double want = ff(Z, last.E, last.theta[r]);
            EXPECT_NEAR(last.F[r], want, 1e-3 * want) << "Z " << Z << " theta " << last.theta[r];
        }
    }
}

// The reader's interpolation (linear in angle, then in energy) stays close
// to FF_Rayl: exact at the rows, within 0.5 % on average between them.
TEST(FormFactors, InterpolationFollowsFfRayl) {
    for (int Z : {6, 26, 47, 82, 92}) {
        const auto blocks = read_formfactors(Z);
        for (size_t k = 0; k < blocks.size(); k += 7)
            for (size_t r = 0; r < blocks[k].theta.size(); r += 5)
                EXPECT_NEAR(blocks[k].F[r], ff(Z, blocks[k].E, blocks[k].theta[r]), 1e-3 * Z);
        double sum = 0.0;
        int n = 0;
        for (double E = 1.05; E < 100.0; E *= 1.13)
            for (double t = 3.5; t < 180.0; t += 11.0) {
                size_t b = 1;
                while (blocks[b].E <= E) ++b;
                const auto& th = blocks[0].theta;
                size_t r = 1;
                while (th[r] < t) ++r;
                auto at = [&](const Block& blk) {
                    return blk.F[r - 1] + (blk.F[r] - blk.F[r - 1]) * (t - th[r - 1]) / (th[r] - th[r - 1]);
                };
                const double f0 = at(blocks[b - 1]), f1 = at(blocks[b]);
                const double F = f0 + (f1 - f0) * (E - blocks[b - 1].E) / (blocks[b].E - blocks[b - 1].E);
                const double want = ff(Z, E, t);
                const double err = std::fabs(F - want) / std::max(want, 0.05 * Z);
                EXPECT_LT(err, 0.05) << "Z " << Z << " E " << E << " theta " << t;
                sum += err;
                ++n;
            }
        EXPECT_LT(sum / n, 0.005) << Z;
    }
}

}  // namespace
