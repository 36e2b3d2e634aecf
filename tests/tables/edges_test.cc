/*
 * Tests the readers of the edge-energy, jump-ratio, Coster-Kronig and nkl tables by feeding them
 * text through temporary streams and comparing what lands in a fresh AtomicData against the
 * fixture values. edges_with_data_line builds a whole edges file from the fixture with one
 * element's data line swapped out. This lets each case change a single line and check that the
 * neighbouring block is still read in step. Failures are checked by the exact text of the Fatal
 * they throw, including the space before the closing newline.
 */
#include "tables/edges.h"

#include <gtest/gtest.h>

#include "support/fixture_tables.h"
#include "support/testutil.h"

namespace xrf {
namespace {

using test::fatal_text;

// The FileHandle temporary lives until the end of the full expression, so the stream stays open
// for the whole read and is closed right after readedges returns.
std::unique_ptr<AtomicData> edges_from(const std::string& text) {
    auto ad = std::make_unique<AtomicData>();
    readedges(test::text_stream(text).get(), ad->edges);
    return ad;
}

// The fixture's edges.dat with the data line of element Z replaced.
std::string edges_with_data_line(int Z, const std::string& data) {
    // Each block is four lines before its data: "block z", "Z = z", an empty line and the "edges
    // in keV:" header. Element 3, for instance, starts "block 3\n  Z = 3\n\n  edges in keV:\n".
    std::string s;
    for (int z = 2; z <= 94; ++z) {
        s += cformat("block %d\n  Z = %d\n\n  edges in keV:\n", z, z);
        // The caller's text replaces the data line verbatim, so it must bring its own newline or
        // the next block's first line joins it.
        if (z == Z) {
            s += data;
        } else {
            // Every other element gets exactly fx_edges_count(z) fixture values at six significant
            // digits, so only element Z differs from the fixture.
            for (int c = 0; c < test::fx_edges_count(z); ++c) s += cformat(" %.6g", test::fx_edge(z, c));
            s += "\n";
        }
    }
    return s;
}

// Rows 0, 1 and 95 to 102 are never written and stay 0.0, while rows 2 to 94 match the fixture in
// all ten columns. For Z 2 to 10 only the K edge is set.
TEST(Readedges, RowsAndColumnsOutsideTheFileAreZero) {
    const auto ad = edges_from(test::fx_edges_file());
    for (int c = 0; c < 10; ++c) {
        EXPECT_EQ(ad->edges[0][c], 0.0);
        EXPECT_EQ(ad->edges[1][c], 0.0);
        for (int Z = 95; Z <= 102; ++Z) EXPECT_EQ(ad->edges[Z][c], 0.0) << Z;
    }
    for (int Z = 2; Z <= 94; ++Z)
        for (int c = 0; c < 10; ++c) ASSERT_DOUBLE_EQ(ad->edges[Z][c], test::fx_edge(Z, c)) << Z << " " << c;
    for (int Z = 2; Z <= 10; ++Z) {
        EXPECT_NE(ad->edges[Z][kEdgeK], 0.0);
        for (int c = 1; c < 10; ++c) EXPECT_EQ(ad->edges[Z][c], 0.0);
    }
}

// Each element reads a fixed number of values from its line; for example Z = 29 takes three of
// five numbers and Z = 61 takes ten of eleven.
TEST(Readedges, NumberOfValuesByElement) {
    struct Case {
        int Z;
        std::string line;
        std::array<double, 10> want;
    } cases[] = {
        // Every Z reads only its own count, whatever the line holds more.
        {10, "1 2 3\n", {1, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {27, "1 2 3\n", {1, 2, 0, 0, 0, 0, 0, 0, 0, 0}},
        {28, "8.333 1.008 0.872\n", {8.333, 1.008, 0.872, 0, 0, 0, 0, 0, 0, 0}},
        {29, "8.979 1.096 0.951 0.931 0.120\n", {8.979, 1.096, 0.951, 0, 0, 0, 0, 0, 0, 0}},
        {51, "1 2 3 4 5 6 7\n", {1, 2, 3, 4, 5, 0, 0, 0, 0, 0}},
        {54, "1 2 3 4 5 6 7\n", {1, 2, 3, 4, 5, 6, 0, 0, 0, 0}},
        {55, "1 2 3 4 5 6 7 8\n", {1, 2, 3, 4, 5, 6, 7, 0, 0, 0}},
        {60, "1 2 3 4 5 6 7 8 9\n", {1, 2, 3, 4, 5, 6, 7, 8, 0, 0}},
        {61, "1 2 3 4 5 6 7 8 9 10 11\n", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        // Fewer numbers than the count: the missing ones are 0.0; after a
        // token that does not convert, every later one is 0.0 too.
        {40, "33.2 5.1\n", {33.2, 5.1, 0, 0, 0, 0, 0, 0, 0, 0}},
        {70, "61.3\t10.5 x 9.9\n", {61.3, 10.5, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        const auto ad = edges_from(edges_with_data_line(c.Z, c.line));
        // Compares the whole ten-column row at once, so stray values past the element's count
        // would also fail.
        EXPECT_EQ(ad->edges[c.Z], c.want) << c.Z;
        // The next element still matching the fixture shows that the changed line did not shift
        // the reading of later blocks.
        EXPECT_DOUBLE_EQ(ad->edges[c.Z + 1][0], test::fx_edge(c.Z + 1, 0)) << c.Z;
    }
}

// The skipped lines go through an 80-character buffer: 78 characters plus the newline and the
// terminating null fill it exactly. A shifted block reads its data from the "edges in keV:"
// header, which does not convert and leaves 0.0.
TEST(Readedges, LineBuffersOf80And120) {
    // A skipped line of 78 characters is one line; of 79 it takes two reads,
    // so every later block is read one line early: the data of Z = 2 comes
    // from its "edges in keV" line.
    auto with_first_line = [](const std::string& line) {
        std::string s = test::fx_edges_file();
        // Replaces only the fixture's first line and keeps the rest byte for byte.
        return line + "\n" + s.substr(s.find('\n') + 1);
    };
    const auto fits = edges_from(with_first_line(std::string(78, 'a')));
    EXPECT_DOUBLE_EQ(fits->edges[2][0], test::fx_edge(2, 0));
    EXPECT_DOUBLE_EQ(fits->edges[94][0], test::fx_edge(94, 0));
    const auto shifted = edges_from(with_first_line(std::string(79, 'a')));
    EXPECT_EQ(shifted->edges[2][0], 0.0);
    EXPECT_EQ(shifted->edges[94][0], 0.0);

    // A data line of 118 characters fits; at 119 its newline is read as the
    // first line of the next block, whose data then come one line early.
    const std::string v = " 0.0245";
    // Right-aligns the value in a line of len characters before the newline: at 118 the
    // characters, newline and null fill a 120-byte buffer.
    auto data = [&](size_t len) { return std::string(len - v.size(), ' ') + v + "\n"; };
    const auto d118 = edges_from(edges_with_data_line(2, data(118)));
    EXPECT_DOUBLE_EQ(d118->edges[2][0], 0.0245);
    EXPECT_DOUBLE_EQ(d118->edges[3][0], test::fx_edge(3, 0));
    const auto d119 = edges_from(edges_with_data_line(2, data(119)));
    EXPECT_DOUBLE_EQ(d119->edges[2][0], 0.0245);
    // The leftover newline ends Z = 3's first line early, so its header takes the data slot and
    // gives 0.0.
    EXPECT_EQ(d119->edges[3][0], 0.0);
}

// Cutting at the last "Element" drops the final block, so the message names Z = 94; empty input
// fails at the first block, Z = 2.
TEST(Readedges, ShortFileIsFatal) {
    const std::string s = test::fx_edges_file();
    EXPECT_EQ(fatal_text([&] { edges_from(s.substr(0, s.rfind("Element"))); }),
              "edges.dat ends before the block of Z= 94 \n");
    EXPECT_EQ(fatal_text([&] { edges_from(""); }), "edges.dat ends before the block of Z= 2 \n");
}

// Defaults to the kRxifit profile, whose line buffer the tests below contrast with other families.
std::unique_ptr<AtomicData> app8_from(const std::string& text, const Profile& p = kRxifit) {
    auto ad = std::make_unique<AtomicData>();
    readapp8(test::text_stream(text).get(), ad->jumptab, p);
    return ad;
}

TEST(Readapp8, JumpRatiosByLine) {
    std::string text;
    for (int i = 1; i <= 19; ++i) text += "Xx 1.0 0.5 2.0\n";
    text += "V  7.75  0.5   1.25\n";  // line 20: Z = 23
    text += "Cr 8.0 0.5 -\n";         // a dash: no L3 ratio
    text += "Mn 8.5 0.5 -0.3\n";      // any minus sign reads the same
    text += "Fe 9.0 x 3.0\n";         // token 3 is not read
    const auto ad = app8_from(text);
    EXPECT_EQ(ad->jumptab[22].rk, 7.75);
    EXPECT_EQ(ad->jumptab[22].rl3, 1.25);
    EXPECT_EQ(ad->jumptab[23].rl3, 1.0);
    EXPECT_EQ(ad->jumptab[23].rk, 8.0);
    EXPECT_EQ(ad->jumptab[24].rl3, 1.0);
    EXPECT_EQ(ad->jumptab[25].rl3, 3.0);
    EXPECT_EQ(ad->jumptab[3].rk, 1.0);  // first line: Z = 4
    // Indexes 0 to 2 come before the first line's Z = 4 and stay 0.0.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(ad->jumptab[i].rk, 0.0);
        EXPECT_EQ(ad->jumptab[i].rl3, 0.0);
    }
    EXPECT_EQ(ad->jumptab[26].rk, 0.0);  // after the file's end
}

// A full file is 91 lines, Z = 4 to 94. Tokens are split on spaces only, so a tab joins two
// numbers into one token.
TEST(Readapp8, MalformedFilesAreFatal) {
    std::string full;
    for (int Z = 4; Z <= 94; ++Z) full += "Xx 1.0 0.5 2.0\n";
    struct Case {
        const char* what;
        std::string text;
        std::string message;
    } cases[] = {
        {"92 lines", full + "Xx 1.0 0.5 2.0\n", "appendix8.txt holds more than 91 lines \n"},
        {"three tokens", "Be 1.0 0.5\n", "Line 1 of appendix8.txt holds fewer than 4 tokens \n"},
        {"a tab is no separator", "Be 1.0 0.5\t2.0\n", "Line 1 of appendix8.txt holds fewer than 4 tokens \n"},
        {"empty line", "Be 1.0 0.5 2.0\n\n", "Line 2 of appendix8.txt holds fewer than 4 tokens \n"},
        {"rk does not convert", "Be x 0.5 2.0\n", "Cannot read value 2 of line 1 of appendix8.txt \n"},
        {"rl3 does not convert", "Be 1.0 0.5 x\n", "Cannot read value 4 of line 1 of appendix8.txt \n"},
    };
    // Each case states what it checks, so a failure names the broken rule.
    for (const auto& c : cases) EXPECT_EQ(fatal_text([&] { app8_from(c.text); }), c.message) << c.what;
    EXPECT_EQ(app8_from(full)->jumptab[93].rk, 1.0);  // 91 lines fit
}

// The 400 spaces fit in the intensity family's line buffer but not in the alpha family's, which
// sees the rest of the line as too few tokens.
TEST(Readapp8, LineBufferOfTheFamily) {
    const std::string text = "Be" + std::string(400, ' ') + "1.5 0.5 2.5\n";
    EXPECT_EQ(app8_from(text, kIntscat)->jumptab[3].rl3, 2.5);
    EXPECT_EQ(fatal_text([&] { app8_from(text, kAlphaconc); }), "Line 1 of appendix8.txt holds fewer than 4 tokens \n");
}

// Rows 12 and 91 carry L values but no M values, so both files must be consumed independently.
TEST(Readcoster, RowsOfTheLAndMFiles) {
    auto ad = std::make_unique<AtomicData>();
    const auto t = test::fixture_table_files();
    readcoster(test::text_stream(t.at("costerkr.dat")).get(), test::text_stream(t.at("costerkm.dat")).get(),
               ad->cktab);
    for (int Z = 0; Z <= 102; ++Z)
        for (int c = 0; c < 13; ++c) ASSERT_DOUBLE_EQ(ad->cktab[Z][c], test::fx_ck(Z, c)) << Z << " " << c;
    // Row 12: the L values of the first row, no M values; row 91 likewise.
    for (int Z : {12, 91}) {
        EXPECT_NE(ad->cktab[Z][kFL12], 0.0);
        EXPECT_NE(ad->cktab[Z][kFL23], 0.0);
        for (int c = kFM12; c <= kFM45; ++c) EXPECT_EQ(ad->cktab[Z][c], 0.0) << Z;
    }
}

// Labels start rows and numbers may run across lines, blank lines and tabs. Mg's row takes 0.11,
// 0.12 and 0.13, putting 0.11 in kFL12 and 0.13 in kFL23. The M file starts at Z = 20 with ten
// values per row.
TEST(Readcoster, FreeLineStructureAndShortFiles) {
    auto ad = std::make_unique<AtomicData>();
    std::string kr = "Mg\n0.11\n0.12 0.13 Al 0.21\n\n0.22\t0.23";
    for (int Z = 14; Z <= 94; ++Z) kr += " L 0 0 0";
    std::string km;
    for (int Z = 20; Z <= 90; ++Z) km += "M 1 2 3 4 5 6 7 8 9 10\n";
    readcoster(test::text_stream(kr).get(), test::text_stream(km).get(), ad->cktab);
    EXPECT_EQ(ad->cktab[12][kFL12], 0.11);
    EXPECT_EQ(ad->cktab[12][kFL23], 0.13);
    EXPECT_EQ(ad->cktab[13][kFL12], 0.21);
    EXPECT_EQ(ad->cktab[13][kFL23], 0.23);
    EXPECT_EQ(ad->cktab[90][kFM45], 10.0);

    // One L row is not enough: reading stops before the row of Z = 13.
    EXPECT_EQ(fatal_text([&] {
                  readcoster(test::text_stream("Mg 0.1 0.2 0.3\n").get(), test::text_stream(km).get(), ad->cktab);
              }),
              "costerkr.dat ends before the row of Z= 13 \n");
    EXPECT_EQ(fatal_text([&] {
                  readcoster(test::text_stream(kr).get(), test::text_stream("Ca 1 2 3\n").get(), ad->cktab);
              }),
              "costerkm.dat ends before the row of Z= 20 \n");
    // An 80-character label overflows the label buffer and is refused rather than split.
    EXPECT_EQ(fatal_text([&] {
                  readcoster(test::text_stream(std::string(80, 'x') + " 1 2 3").get(), test::text_stream(km).get(),
                             ad->cktab);
              }),
              "Label longer than 79 characters in costerkr.dat \n");
}

// The reader overwrites the whole table, so the planted 3.0 at row 5 is replaced by the fixture
// value 0.0. Rows below 20 are zero.
TEST(Readnkl, RowsFromZ20) {
    auto ad = std::make_unique<AtomicData>();
    ad->nkl[5][0] = 3.0;  // replaced by the reader
    readnkl(test::text_stream(test::fixture_table_files().at("nkl123.dat")).get(), ad->nkl);
    for (int Z = 0; Z <= 103; ++Z)
        for (int c = 0; c < 3; ++c) ASSERT_DOUBLE_EQ(ad->nkl[Z][c], test::fx_nkl(Z, c)) << Z;
    for (int Z = 0; Z < 20; ++Z) EXPECT_EQ(ad->nkl[Z][0], 0.0);
    EXPECT_NE(ad->nkl[20][0], 0.0);
    // Four numbers fill row 20's three values plus one of row 21, so the file ends before the row
    // of Z = 21.
    EXPECT_EQ(fatal_text([&] { readnkl(test::text_stream("0.1 0.2 0.3 0.4").get(), ad->nkl); }),
              "nkl123.dat ends before the row of Z= 21 \n");
}

}  // namespace
}  // namespace xrf
