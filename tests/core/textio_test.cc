/*
 * Tests the text readers. read_line fills at most size - 1 characters per call. There are
 * blank-line and space-splitting rules. scan_double and scan_int work like %lf and %d, except that
 * int overflow clamps. WordReader pulls words and numbers across lines, with bounds on word length
 * and on runs of white space.
 */
#include "core/textio.h"

#include <gtest/gtest.h>

#include "support/testutil.h"

namespace xrf {
namespace {

TEST(ReadLine, LongLineComesInPiecesOfBufferMinusOne) {
    auto f = test::text_stream("abcdefg\nxy\n");
    std::string line;
    // With a buffer of 4, each read takes at most 3 characters, so "abcdefg\n" arrives as "abc",
    // "def", "g\n".
    ASSERT_TRUE(read_line(f.get(), 4, line));
    EXPECT_EQ(line, "abc");
    ASSERT_TRUE(read_line(f.get(), 4, line));
    EXPECT_EQ(line, "def");
    ASSERT_TRUE(read_line(f.get(), 4, line));
    EXPECT_EQ(line, "g\n");
    ASSERT_TRUE(read_line(f.get(), 4, line));
    EXPECT_EQ(line, "xy\n");
    EXPECT_FALSE(read_line(f.get(), 4, line));
}

TEST(ReadLine, LastLineWithoutNewline) {
    auto f = test::text_stream("end");
    std::string line;
    ASSERT_TRUE(read_line(f.get(), 100, line));
    EXPECT_EQ(line, "end");
    EXPECT_FALSE(read_line(f.get(), 100, line));
}

// A line is blank when every character before its last one is a space. The last character,
// normally the newline, is never examined, so "x" and "" count as blank, but a tab before the
// newline does not.
TEST(BlankLine, OnlyCharactersBeforeTheLastCount) {
    struct Case {
        const char* line;
        bool blank;
    } cases[] = {{"\n", true}, {" \n", true}, {"   \n", true}, {"a\n", false},
                 {"\t\n", false}, {" a\n", false}, {"x", true}, {"", true}};
    for (const auto& c : cases) EXPECT_EQ(is_blank_line(c.line), c.blank) << '"' << c.line << '"';
}

// Only the space character separates tokens; tabs and the trailing newline stay inside them.
TEST(Split, SpacesOnlyKeepTabsAndNewline) {
    const auto t = split_spaces("  Fe  ka\t1 2.0\n");
    ASSERT_EQ(t.size(), 3u);
    EXPECT_EQ(t[0], "Fe");
    EXPECT_EQ(t[1], "ka\t1");
    EXPECT_EQ(t[2], "2.0\n");
}

TEST(Split, BlanksAndTabs) {
    const auto t = split_blanks_tabs("26\tFe 0.34\t0.1\n");
    ASSERT_EQ(t.size(), 4u);
    EXPECT_EQ(t[0], "26");
    EXPECT_EQ(t[3], "0.1\n");
}

TEST(Scan, DoubleLikePercentLf) {
    double v = -1.0;
    size_t used = 0;
    EXPECT_TRUE(scan_double("  1.5e2xyz", v, &used));
    EXPECT_DOUBLE_EQ(v, 150.0);
    // used includes the leading blanks: two spaces plus the five characters of "1.5e2" give 7.
    EXPECT_EQ(used, 7u);
    v = -1.0;
    EXPECT_FALSE(scan_double("abc", v, &used));
    EXPECT_DOUBLE_EQ(v, -1.0);  // nothing stored
    EXPECT_EQ(used, 0u);
}

TEST(Scan, IntClampsInsteadOfOverflowing) {
    int v = 0;
    EXPECT_TRUE(scan_int(" 42abc", v));
    EXPECT_EQ(v, 42);
    EXPECT_TRUE(scan_int("99999999999999", v));
    // The value is past the int range and clamps to the largest int.
    EXPECT_EQ(v, 2147483647);
    // Without a leading digit, leading_int gives 0.
    EXPECT_EQ(leading_int("x3"), 0);
    EXPECT_EQ(leading_int("3x"), 3);
}

TEST(WordReader, WordsAndNumbersAcrossLines) {
    auto f = test::text_stream("  SiO2\t0.6\n 1\nx");
    WordReader r(f.get(), "words");
    std::string w;
    double d = 0;
    int i = 0;
    ASSERT_TRUE(r.word(w));
    EXPECT_EQ(w, "SiO2");
    ASSERT_TRUE(r.number(d));
    EXPECT_DOUBLE_EQ(d, 0.6);
    ASSERT_TRUE(r.number(i));
    EXPECT_EQ(i, 1);
    EXPECT_FALSE(r.number(i));  // "x" does not convert
    EXPECT_FALSE(r.word(w));
}

// A word is read no further than its limit + 1 characters, so a stream
// that never ends cannot keep the reader going; the rest of the word is the
// next read's.
TEST(WordReader, WordsAreReadNoFurtherThanTheirLimit) {
    auto f = test::text_stream("Fe2O3 abcdefgh");
    WordReader r(f.get(), "words");
    std::string w;
    // A limit of 5 exactly fits "Fe2O3".
    ASSERT_TRUE(r.word(w, 5));
    EXPECT_EQ(w, "Fe2O3");
    // With a limit of 3 the read takes limit + 1 characters, "abcd", and leaves "efgh" for the
    // next read.
    ASSERT_TRUE(r.word(w, 3));
    EXPECT_EQ(w, "abcd");
    ASSERT_TRUE(r.word(w, 3));
    EXPECT_EQ(w, "efgh");
}

TEST(WordReader, EndlessWordsAndWhiteSpaceAreFatal) {
    // One character beyond kMaxWord in a word, or one white-space character beyond kMaxSpaceRun,
    // is fatal. A stream at exactly both limits still reads, as the third stream shows.
    auto zeros = test::text_stream(std::string(WordReader::kMaxWord + 1, '0'));
    std::string w;
    EXPECT_EQ(test::fatal_text([&] { WordReader(zeros.get(), "zeros").word(w); }),
              "A field of zeros is longer than 1000 characters \n");
    auto blanks = test::text_stream(std::string(WordReader::kMaxSpaceRun + 1, '\n') + "1");
    EXPECT_EQ(test::fatal_text([&] { WordReader(blanks.get(), "blanks").word(w); }),
              "blanks holds more than 1048576 white-space characters in a row \n");
    auto fits = test::text_stream(std::string(WordReader::kMaxSpaceRun, ' ') + std::string(WordReader::kMaxWord, '7'));
    ASSERT_TRUE(WordReader(fits.get(), "fits").word(w));
    EXPECT_EQ(w.size(), WordReader::kMaxWord);
}

}  // namespace
}  // namespace xrf
