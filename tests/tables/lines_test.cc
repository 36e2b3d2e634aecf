/*
 * Checks the line and yield lookups against a fixture table set, and checks the readers that fill
 * those tables. Most tests share one AtomicData, loaded once with the kRxifit profile. The reader
 * tests feed text through test::text_stream. The rate-file tests write a FixtureTables set into a
 * temporary directory and change into it, since readrelrates takes no stream and opens its files
 * by name. Every error path is checked through fatal_text, which returns the Fatal message text,
 * or an empty string when none is raised.
 */
#include "tables/lines.h"

#include <gtest/gtest.h>

#include <cstring>

#include "support/fixture_tables.h"
#include "support/testutil.h"

namespace xrf {
namespace {

using test::fatal_text;

// The fixture is loaded on the first call only; the function-local static hands the same const
// tables to every later test.
const AtomicData& fixture() {
    static const auto ad = test::load_fixture_tables(kRxifit);
    return *ad;
}

// The 27 lines as the line table of the physics gives them: wavelength table
// and column, ratetab column, shell.
struct LineCase {
    const char* name;
    char table;  // k, l, m
    int col;
    int ratecol;
    const char* shell;
};
// The rate columns are a permutation of 0 to 26, grouped by shell: k 0–5, l1 6–10, l2 11–14, l3
// 15–19, m2 20, m3 21, m4 22–23, m5 24–26. The wavelength columns follow each table's own order,
// so lb1 is column 2 of the L table but rate column 11, an l2 line.
const LineCase kLines[] = {
    {"ka", 'k', 0, 0, "k"},     {"ka1", 'k', 1, 1, "k"},    {"ka2", 'k', 2, 2, "k"},    {"kb1", 'k', 3, 3, "k"},
    {"kb3", 'k', 4, 4, "k"},    {"kb2", 'k', 5, 5, "k"},    {"la1", 'l', 0, 15, "l3"},  {"la2", 'l', 1, 16, "l3"},
    {"lb1", 'l', 2, 11, "l2"},  {"lb2", 'l', 3, 17, "l3"},  {"lb3", 'l', 4, 6, "l1"},   {"lb4", 'l', 5, 7, "l1"},
    {"lb5", 'l', 6, 18, "l3"},  {"lg1", 'l', 7, 12, "l2"},  {"lg2", 'l', 8, 8, "l1"},   {"lg3", 'l', 9, 9, "l1"},
    {"lg4", 'l', 10, 10, "l1"}, {"lg6", 'l', 11, 13, "l2"}, {"ll", 'l', 12, 19, "l3"},  {"leta", 'l', 13, 14, "l2"},
    {"ma1", 'm', 0, 24, "m5"},  {"ma2", 'm', 1, 25, "m5"},  {"mb", 'm', 2, 22, "m4"},   {"mg", 'm', 3, 21, "m3"},
    {"mx1", 'm', 4, 26, "m5"},  {"mx2", 'm', 5, 23, "m4"},  {"mx3", 'm', 6, 20, "m2"},
};

TEST(LineNames, EveryLineHasItsColumnsAndShell) {
    const AtomicData& ad = fixture();
    for (const auto& c : kLines) {
        // Hg is read from row Z 80 of whichever wavelength table the line belongs to, so one
        // element covers all three tables.
        const double want = c.table == 'k' ? test::fx_kwave(80, c.col)
                            : c.table == 'l' ? test::fx_lwave(80, c.col)
                                             : test::fx_mwave(80, c.col);
        // The streamed name labels a failure with its line, since all 27 cases run inside one
        // test.
        EXPECT_DOUBLE_EQ(characwl(c.name, "Hg", ad), want) << c.name;
        EXPECT_EQ(rateindex(c.name), c.ratecol) << c.name;
        EXPECT_STREQ(linetoshell(c.name), c.shell) << c.name;
    }
}

TEST(Characwl, ColumnsOfTheThreeTables) {
    const AtomicData& ad = fixture();
    // The wavelength tables are indexed by Z - 1: Fe (26) sits in row 25, U (92) in row 91 and Ag
    // (47) in row 46.
    EXPECT_EQ(characwl("ka", "Fe", ad), ad.kwave[25][0]);
    EXPECT_DOUBLE_EQ(characwl("ka", "Fe", ad), test::fx_kwave(26, 0));
    EXPECT_EQ(characwl("mx3", "U", ad), ad.mwave[91][6]);
    EXPECT_EQ(characwl("leta", "Ag", ad), ad.lwave[46][13]);
    // This keeps the comparison above from passing only because both sides are an unfilled 0.0.
    EXPECT_NE(ad.lwave[46][13], 0.0);
    // The fixture has no kb2 below Z 30: 0.0 in kser.dat.
    EXPECT_EQ(characwl("kb2", "Ca", ad), 0.0);
    // Index forms give the same.
    EXPECT_EQ(characwl_z(26, lineindex("ka"), ad), characwl("ka", "Fe", ad));
}

TEST(Characwl, UnknownLineNamesAreFatal) {
    const AtomicData& ad = fixture();
    // Matching is exact and case-sensitive, so an upper-case letter, a shell name, a trailing
    // blank, a lone letter and the empty string are all rejected.
    for (const char* name : {"Ka", "k", "ka ", "l1", ""})
        EXPECT_EQ(fatal_text([&] { characwl(name, "Fe", ad); }),
                  std::string("Non-existing line in characwl is ") + name + " \n");
    // The line is checked before the element.
    EXPECT_EQ(fatal_text([&] { characwl("Ka", "Xx", ad); }), "Non-existing line in characwl is Ka \n");
}

TEST(Characwl, SymbolOutsideTheTablesIsFatal) {
    // Fit family: a symbol not in the index has Z 0.
    EXPECT_EQ(fatal_text([&] { characwl("ka", "Xx", fixture()); }),
              "Atomic number 0 outside the line wavelength tables \n");
    // Z 99 lies one past the last row the K file may fill (Z 98), so the index form rejects it
    // even with a valid line index.
    EXPECT_EQ(fatal_text([&] { characwl_z(99, 0, fixture()); }),
              "Atomic number 99 outside the line wavelength tables \n");
}

// The same two-line text goes to each of the three readers. The first token of a line is skipped
// whatever it holds, and the row comes from the line's position alone. The first line fills Z 3
// (row 2) for K, Z 16 (row 15) for L and Z 35 (row 34) for M.
TEST(Readkser, FirstLineFillsRowOfItsFileWhateverItsFirstToken) {
    struct Case {
        void (*read)(const std::string&, AtomicData&);
        int first_row;
    } cases[] = {
        {[](const std::string& t, AtomicData& ad) { readkser(test::text_stream(t).get(), ad.kwave, kIntsplit); }, 2},
        {[](const std::string& t, AtomicData& ad) { readlser(test::text_stream(t).get(), ad.lwave, kIntsplit); }, 15},
        {[](const std::string& t, AtomicData& ad) { readmser(test::text_stream(t).get(), ad.mwave, kIntsplit); }, 34},
    };
    // Each line carries 14 numbers after its label, as many as the L table has columns; the K and
    // M readers take the leading ones they need.
    const std::string text = "99 1.5 2.5 3.5 4.5 5.5 6.5 7.5 8.5 9.5 10.5 11.5 12.5 13.5 14.5\n"
                             "Xx  0.25   0.5 1 1 1 1 1 1 1 1 1 1 1 1\n";
    for (const auto& c : cases) {
        auto ad = std::make_unique<AtomicData>();
        c.read(text, *ad);
        auto value = [&](int row, int col) {
            // The first row tells the three cases apart, so it also picks the table to look in.
            return c.first_row == 2 ? ad->kwave[row][col] : c.first_row == 15 ? ad->lwave[row][col] : ad->mwave[row][col];
        };
        EXPECT_EQ(value(c.first_row, 0), 1.5);
        EXPECT_EQ(value(c.first_row, 5), 6.5);
        EXPECT_EQ(value(c.first_row + 1, 0), 0.25);  // several spaces are one separator
        EXPECT_EQ(value(c.first_row + 1, 1), 0.5);
        // Rows above the file's first row are never written.
        for (int row = 0; row < c.first_row; ++row) EXPECT_EQ(value(row, 0), 0.0);
        // The file ends after two lines and the next row stays 0.0, so a file shorter than its
        // table is accepted.
        EXPECT_EQ(value(c.first_row + 2, 0), 0.0);
    }
}

TEST(Readkser, MalformedFilesAreFatal) {
    std::string full;
    // These 96 lines, one for each Z from 3 to 98, exactly fill the K table.
    for (int z = 3; z <= 98; ++z) full += "X 1 2 3 4 5 6\n";
    struct Case {
        const char* what;
        std::string text;
        std::string message;
    } cases[] = {
        {"one line more than the table", full + "X 1 2 3 4 5 6\n",
         "kser.dat holds more lines than its table (up to Z= 98) \n"},
        {"a tab is no separator", "X 1 2 3 4 5\t6\n", "Line 1 of kser.dat holds fewer than 7 tokens \n"},
        {"empty line", "X 1 2 3 4 5 6\n\n", "Line 2 of kser.dat holds fewer than 7 tokens \n"},
        {"token that does not convert", "X 1 2 3 x 5 6\n", "Cannot read value 5 of line 1 of kser.dat \n"},
    };
    // The tab case fails because only blanks separate tokens here: "5\t6" is one token, which
    // leaves six. In the non-converting case, 5 counts tokens from the label: X, 1, 2, 3, x.
    for (const auto& c : cases) {
        AtomicData ad;
        EXPECT_EQ(fatal_text([&] { readkser(test::text_stream(c.text).get(), ad.kwave, kRxifit); }), c.message)
            << c.what;
    }
    AtomicData ad;
    // The full text, one line shorter than the first case, is accepted. Its last line fills row 97
    // (Z 98), whose sixth value is 6.
    readkser(test::text_stream(full).get(), ad.kwave, kRxifit);  // exactly 96 lines fit
    EXPECT_EQ(ad.kwave[97][5], 6.0);
}

TEST(Readkser, LineBufferOfTheFamily) {
    // 400 spaces after the first token: one line in the intensity family
    // (1000 characters), pieces of 299 in the fit family.
    const std::string text = "X" + std::string(400, ' ') + "1 2 3 4 5 6\n";
    AtomicData ad;
    // The line is 413 characters long with its newline, so it fits the kIntscat buffer whole.
    readkser(test::text_stream(text).get(), ad.kwave, kIntscat);
    EXPECT_EQ(ad.kwave[2][5], 6.0);
    EXPECT_EQ(fatal_text([&] { readkser(test::text_stream(text).get(), ad.kwave, kRxifit); }),
              "Line 1 of kser.dat holds fewer than 7 tokens \n");
}

TEST(Getomega, YieldsByShell) {
    const AtomicData& ad = fixture();
    // These Z values sit on both sides of the range limits of the three yield files tested below.
    for (int Z : {5, 19, 20, 26, 56, 57, 80, 92, 93, 102}) {
        for (int s = 0; s < kNumShells; ++s)
            EXPECT_DOUBLE_EQ(getomega(Z, shellnames[s], ad), test::fx_omega(Z, s)) << Z << " " << shellnames[s];
    }
    EXPECT_EQ(getomega(19, "m2", ad), 0.0);  // zm23.txt starts at 20
    EXPECT_NE(getomega(60, "m2", ad), 0.0);  // zm23.txt replaces the zeros of zm45.txt
    EXPECT_NE(getomega(92, "m3", ad), 0.0);
    EXPECT_EQ(getomega(93, "m2", ad), 0.0);  // zm23.txt ends at 92
    EXPECT_EQ(getomega(4, "k", ad), 0.0);    // omkl.txt starts at 5
    // The line past each file's last used one is not stored (it holds 9.0).
    EXPECT_EQ(getomega(103, "k", ad), 0.0);
    EXPECT_EQ(getomega(103, "m5", ad), 0.0);
    EXPECT_EQ(getomega_z(26, shellindex("l3"), ad), getomega(26, "l3", ad));
    // Shell names are exact and case-sensitive, and m1 is not among the eight shells the yield
    // table holds.
    EXPECT_EQ(fatal_text([&] { getomega(26, "m1", ad); }), "m1 is a non existing shell \n");
    EXPECT_EQ(fatal_text([&] { getomega(26, "K", ad); }), "K is a non existing shell \n");
}

TEST(Readomega, LinesWithTooFewTokensAreFatal) {
    AtomicData ad;
    // This line has five tokens, but a yield line needs Z, a symbol and four values, one each for
    // K, L1, L2 and L3.
    auto omkl = test::text_stream("5 B 0.1 0.2 0.3\n");
    // Empty streams for the other two files keep the failure down to omkl.txt.
    auto zm45 = test::text_stream("");
    auto zm23 = test::text_stream("");
    EXPECT_EQ(fatal_text([&] { readomega(omkl.get(), zm45.get(), zm23.get(), ad.omegatab, kRxifit); }),
              "Line 1 of omkl.txt holds fewer than 6 tokens \n");
}

TEST(Readomega, ShortFilesAndTheReadingOrder) {
    // Files that end early are accepted. zm45.txt zeroes M2/M3 of its rows,
    // and zm23.txt, read last, fills them again.
    auto ad = std::make_unique<AtomicData>();
    // Z 1 is in none of the three files, so finding 0.0 here shows that readomega clears the table
    // before reading.
    ad->omegatab[0][0] = 7.0;  // zeroed first
    // Tabs act as separators in the yield files, unlike in the series files.
    auto omkl = test::text_stream("5\tB\t0.1 0.2\t0.3 0.4\n");
    auto zm45 = test::text_stream("57 0.5 0.6\n58 0.7 0.8\n");
    std::string z23;
    // Each row Z gets M2 = 0.0d, where d is the last digit of Z, and M3 = 0.03; for Z 57 that
    // gives "57 0.07 0.03".
    for (int Z = 20; Z <= 57; ++Z) z23 += cformat("%d 0.0%d 0.03\n", Z, Z % 10);
    auto zm23 = test::text_stream(z23);
    readomega(omkl.get(), zm45.get(), zm23.get(), ad->omegatab, kIntlayer);
    EXPECT_EQ(ad->omegatab[0][0], 0.0);
    const std::array<double, 8> b = {0.1, 0.2, 0.3, 0.4, 0, 0, 0, 0};
    EXPECT_EQ(ad->omegatab[4], b);
    const std::array<double, 8> la = {0, 0, 0, 0, 0.07, 0.03, 0.5, 0.6};
    // Row 56 (Z 57) shows the order: zm45.txt sets M4 and M5 to 0.5 and 0.6, and zm23.txt, read
    // afterwards, puts back M2 and M3.
    EXPECT_EQ(ad->omegatab[56], la);
    const std::array<double, 8> ce = {0, 0, 0, 0, 0, 0, 0.7, 0.8};
    // Z 58 is in zm45.txt but past the end of this zm23.txt, so its M2 and M3 stay zero.
    EXPECT_EQ(ad->omegatab[57], ce);
}

TEST(Readomega, LineBufferOfTheFamily) {
    const std::string omkl = "5 B" + std::string(400, ' ') + "0.1 0.2 0.3 0.4\n";
    auto ad = std::make_unique<AtomicData>();
    // The Z 5 line, with 400 blanks before its values, is read whole under kIntsplit but yields
    // fewer than six tokens under kMassabs.
    readomega(test::text_stream(omkl).get(), test::text_stream("").get(), test::text_stream("").get(), ad->omegatab,
              kIntsplit);
    EXPECT_EQ(ad->omegatab[4][3], 0.4);
    EXPECT_EQ(fatal_text([&] {
                  readomega(test::text_stream(omkl).get(), test::text_stream("").get(), test::text_stream("").get(),
                            ad->omegatab, kMassabs);
              }),
              "Line 1 of omkl.txt holds fewer than 6 tokens \n");
}

TEST(Linetoshell, ShellOfALineAndItsHoleNumber) {
    // The three-argument form finds the name in the given name table and returns the entry at the
    // same index of the shell table; lb1 has rate index 11.
    const char* shell = linetoshell("lb1", ratenames, lineshell);
    EXPECT_STREQ(shell, "l2");
    EXPECT_EQ(shell, lineshell[11]);  // the entry itself, not a copy
    EXPECT_EQ(getholenr(shell), 3);
    const char* const shells[] = {"k", "l1", "l2", "l3", "m2", "m3", "m4", "m5"};
    // Hole numbers run from 1, in the order k, l1, l2, l3, m2, m3, m4, m5.
    for (int i = 0; i < 8; ++i) EXPECT_EQ(getholenr(shells[i]), i + 1) << shells[i];
}

TEST(Linetoshell, UnknownNamesAreFatal) {
    // After the name, the message lists its character codes: x and y are 120 and 121.
    EXPECT_EQ(fatal_text([] { linetoshell("xy"); }), "Non-existing line in line to shell xy \n120 121 \n");
    // Character codes are signed.
    EXPECT_EQ(fatal_text([] { linetoshell("K\xe9"); }), "Non-existing line in line to shell K\xe9 \n75 -23 \n");
    // An empty name leaves the code line empty.
    EXPECT_EQ(fatal_text([] { linetoshell(""); }), "Non-existing line in line to shell  \n\n");
    // getholenr knows only shell names, so a line name such as ka fails just as m1 does.
    EXPECT_EQ(fatal_text([] { getholenr("m1"); }), "Unknown shellname m1 \n");
    EXPECT_EQ(fatal_text([] { getholenr("ka"); }), "Unknown shellname ka \n");
}

TEST(Getrelrate, RowsOfTheElementAndTheCommonMRow) {
    const AtomicData& ad = fixture();
    // Unlike the wavelength tables, ratetab is indexed by Z itself, so Fe is row 26.
    EXPECT_EQ(getrelrate(26, "ka1", ad), ad.ratetab[26][1]);
    EXPECT_DOUBLE_EQ(getrelrate(26, "ka1", ad), test::fx_rate(26, 1));
    // Every M line reads row 0, shared by all elements, whatever Z is given.
    for (int Z : {26, 40, 80})
        EXPECT_DOUBLE_EQ(getrelrate(Z, "ma1", ad), test::fx_rate(0, 24)) << Z;
    EXPECT_EQ(getrelrate(26, "ma1", ad), ad.ratetab[0][24]);
    // In the fixture, lg4 is 0.0 at these Z.
    for (int Z : {26, 50, 95}) EXPECT_EQ(getrelrate(Z, "lg4", ad), 0.0);
    // Every line of every file range.
    for (int Z = 0; Z <= 102; ++Z)
        for (int i = 0; i < kFirstMRate; ++i)
            ASSERT_DOUBLE_EQ(getrelrate_z(Z, i, ad), test::fx_rate(Z, i)) << Z << " " << ratenames[i];
    EXPECT_EQ(fatal_text([&] { getrelrate(26, "Ka1", ad); }), " Ka1 unknown linbesymbol \n");
    // The rate table ends at Z 102.
    EXPECT_EQ(fatal_text([&] { getrelrate(103, "ka", ad); }), "Atomic number 103 outside the relative rate table \n");
}

TEST(Readrelrates, MalformedRateFiles) {
    struct Case {
        const char* what;
        const char* file;
        std::string text;
        std::string message;
    } cases[] = {
        {"file ends early", "l2relrts.dat", "S 0.1 0.2 0.3 0.4\nCl 0.1\n", "l2relrts.dat ends before the row of Z= 17 \n"},
        {"relrates.dat short", "relrates.dat", "0.1 0.2\n", "relrates.dat holds fewer numbers than it should \n"},
        {"label longer than the buffer", "krelrates.dat", std::string(300, 'x') + " 1 2 3 4 5 6\n",
         "Label longer than 299 characters in krelrates.dat \n"},
    };
    // A fresh directory per case keeps one broken file from reaching the next case.
    for (const auto& c : cases) {
        test::FixtureTables t;
        // In the first case the S row is complete, but the file stops one number into the Cl row,
        // so the message names Z 17.
        t.files[c.file] = c.text;
        test::TempDir dir;
        t.write(dir.path());
        test::ScopedCwd cwd(dir.path());
        auto ad = std::make_unique<AtomicData>();
        EXPECT_EQ(fatal_text([&] { readrelrates(ad->ratetab, kRxifit); }), c.message) << c.what;
    }
}

TEST(Readrelrates, LabelBufferOfTheFamily) {
    // The intensity family's label buffer holds 999 characters.
    for (size_t len : {300u, 1000u}) {
        test::FixtureTables t;
        std::string& k = t.files["krelrates.dat"];
        k.replace(0, k.find('\n'), std::string(len, 'x'));  // the label of Z = 3
        test::TempDir dir;
        t.write(dir.path());
        test::ScopedCwd cwd(dir.path());
        auto ad = std::make_unique<AtomicData>();
        const std::string text = fatal_text([&] { readrelrates(ad->ratetab, kCalslope); });
        // A 300-character first line stays within the 999-character buffer, so the load succeeds
        // and row 3 is read correctly after it; 1000 characters do not fit.
        if (len < 1000) {
            EXPECT_EQ(text, "");
            EXPECT_DOUBLE_EQ(ad->ratetab[3][0], test::fx_rate(3, 0));
        } else {
            EXPECT_EQ(text, "Label longer than 999 characters in krelrates.dat \n");
        }
    }
}

TEST(Readrelrates, TokenThatDoesNotConvertLeavesZero) {
    test::FixtureTables t;
    std::string& k = t.files["krelrates.dat"];
    // This relies on the fixture writing its rates with %.6g.
    const std::string first = cformat(" %.6g ", test::fx_rate(3, 0));  // the first number of Z = 3
    k.replace(k.find(first), first.size(), " x ");
    test::TempDir dir;
    t.write(dir.path());
    test::ScopedCwd cwd(dir.path());
    auto ad = std::make_unique<AtomicData>();
    // A nonzero start value shows that the failed conversion writes 0.0 instead of leaving the
    // cell alone.
    ad->ratetab[3][0] = 5.0;
    readrelrates(ad->ratetab, kIntsplit);
    EXPECT_EQ(ad->ratetab[3][0], 0.0);
    // The neighbouring value and a far later row are still read, so a bad token does not stop the
    // reader.
    EXPECT_DOUBLE_EQ(ad->ratetab[3][1], test::fx_rate(3, 1));
    EXPECT_DOUBLE_EQ(ad->ratetab[100][5], test::fx_rate(100, 5));
}

}  // namespace
}  // namespace xrf
