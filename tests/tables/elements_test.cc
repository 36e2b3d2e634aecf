#include "tables/elements.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "support/periotbl.h"
#include "support/testutil.h"

namespace xrf {
namespace {

ElemTab load(const std::string& text, const Profile& p) {
    auto f = test::text_stream(text);
    ElemTab t;
    readperio(f.get(), t, p);
    return t;
}

TEST(Readperio, IronInBothFamilies) {
    for (const Profile* p : {&kRxifit, &kIntsplit}) {
        const ElemTab t = load(test::periotbl_text(30), *p);
        EXPECT_EQ(t.n(), 30);
        EXPECT_STREQ(t.elemsym(26), "Fe");
        EXPECT_DOUBLE_EQ(t.elematw(26), test::fixture_atw(26));
        EXPECT_DOUBLE_EQ(t.elemrho(26), 13.0);
        EXPECT_EQ(t.getelemnr("Fe"), 26) << p->name;
    }
}

TEST(Readperio, FormatErrors) {
    const std::string head = "30\n\n";
    std::string blocks;
    for (int z = 1; z <= 25; ++z) blocks += test::periotbl_block(z, test::kSymbols[z - 1]);
    struct Case {
        const char* what;
        std::string text;
        std::string message;
    } cases[] = {
        {"Z = 27 where 26 is due", head + blocks + test::periotbl_block(26, "Fe", "Z = 27\n"),
         "Error in atomic data table\nwrong at Z= 26 \n"},
        {"no Z", head + test::periotbl_block(1, "H", "A = 1\n"), "Error in atomic data table\nCannot find Z \n"},
        {"no equals sign", head + test::periotbl_block(1, "H", "Z 1\n"),
         "Error in atomic data table\nCannot find = \n"},
        {"second line holds a letter", "30\nx\n",
         "No blank line found where it should be \nOffending line is x\n \nblank line is  \n"},
        {"block without its blank line", "1\n\nZ = 1\nH\n1.0\n1.0\n\n", "No blank line found where it should be \n"},
        // The file ends early: the last line stays in the buffer and is
        // tested again as the closing blank line.
        {"file ends inside a block", "1\n\nZ = 1\n\nH\n1.0\n", "No blank line found where it should be \n"},
        // The line kept in the buffer is the blank line after the Z line: it
        // must not pass for the block's closing blank line.
        {"last block ends after its first blank line", "1\n\nZ = 1\n\n",
         "No blank line found where it should be \n"},
        {"second of two blocks ends after its first blank line", "2\n\n" + test::periotbl_block(1, "H") + "Z = 2\n\n",
         "No blank line found where it should be \n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(test::fatal_text([&] { load(c.text, kRxifit); }), c.message) << c.what;
}

TEST(Readperio, SecondLineWithOneSpaceIsBlank) {
    const ElemTab t = load("1\n \nZ = 1\n\nH\n1.008\n0.1\n\n", kIntsplit);
    EXPECT_STREQ(t.elemsym(1), "H");
}

TEST(Readperio, LineBufferOfTheFamily) {
    // A symbol line of 400 characters is one line in the intensity family;
    // in the fit family its rest is read as the weight line and the block
    // slips by one line.
    const std::string text = "1\n\nZ = 1\n\nH" + std::string(400, ' ') + "\n1.008\n0.1\n\n";
    EXPECT_STREQ(load(text, kCaltrace).elemsym(1), "H");
    EXPECT_EQ(test::fatal_text([&] { load(text, kAlphafit); }), "No blank line found where it should be \n");
}

TEST(Getelemnr, FitFamilyUsesFirstTwoCharacters) {
    const ElemTab t = load(test::periotbl_text(30), kRxifit);
    EXPECT_EQ(t.getelemnr("Fe"), 26);
    EXPECT_EQ(t.getelemnr("Fex"), 26);
    EXPECT_EQ(t.getelemnr("Fe2"), 26);
    EXPECT_EQ(t.getelemnr("fe"), 0);
    EXPECT_EQ(t.getelemnr("C"), 6);
    EXPECT_EQ(t.symindex[256 * 'C'], 6);
    EXPECT_EQ(t.getelemnr("\xc3\xa9"), 0);  // 8-bit characters give no index
    EXPECT_EQ(t.getelemnr("Xx"), 0);
}

TEST(Getelemnr, LaterOfTwoSymbolsWithOneKeyOwnsTheSlot) {
    // Symbols registered in table order: of those that share their first two
    // characters the later element answers for all of them in the fit
    // family; the intensity family still tells them apart.
    struct Case {
        std::vector<std::string> symbols;  // the table, Z = 1, 2, ...
        std::vector<std::pair<std::string, int>> fit, intensity;
    };
    const Case cases[] = {
        {{"Fe", "Co", "Fex"}, {{"Fe", 3}, {"Fex", 3}, {"Fey", 3}, {"Co", 2}}, {{"Fe", 1}, {"Fex", 3}}},
        {{"Fex", "Co", "Fe"}, {{"Fe", 3}, {"Fex", 3}, {"Co", 2}}, {{"Fex", 1}, {"Fe", 3}}},
        {{"Ni", "Nib", "Co", "Nic"}, {{"Ni", 4}, {"Nib", 4}, {"Co", 3}}, {{"Ni", 1}, {"Nib", 2}, {"Nic", 4}}},
    };
    for (const Case& c : cases) {
        std::string text = std::to_string(c.symbols.size()) + "\n\n";
        for (size_t i = 0; i < c.symbols.size(); ++i) text += test::periotbl_block(static_cast<int>(i) + 1, c.symbols[i]);
        const ElemTab fit = load(text, kRxifit), intensity = load(text, kIntsplit);
        for (const auto& [sym, z] : c.fit) EXPECT_EQ(fit.getelemnr(sym), z) << c.symbols[0] << " table, " << sym;
        for (const auto& [sym, z] : c.intensity)
            EXPECT_EQ(intensity.getelemnr(sym), z) << c.symbols[0] << " table, " << sym;
    }
}

TEST(Getelemnr, IntensityFamilyComparesWholeStrings) {
    const ElemTab t = load(test::periotbl_text(30), kCalslope);
    EXPECT_EQ(t.getelemnr("Fe"), 26);  // F (9) is a prefix of Fe but does not match
    EXPECT_EQ(t.getelemnr("Zn"), 30);  // the last symbol gives n
    EXPECT_EQ(test::fatal_text([&] { t.getelemnr("Fex"); }), "Element Fex not in element table \n");
}

TEST(Elements, AccessorOutsideTableIsFatal) {
    const ElemTab t = load(test::periotbl_text(3), kRxifit);
    EXPECT_EQ(test::fatal_text([&] { t.elemsym(4); }), "Atomic number 4 outside the element table \n");
    EXPECT_EQ(test::fatal_text([&] { t.elematw(0); }), "Atomic number 0 outside the element table \n");
}

TEST(Printperio, ListsEveryElement) {
    const ElemTab t = load(test::periotbl_text(2), kRxifit);
    int n = 0;
    const std::string out = test::captured_stdout([&] { n = printperio(t); });
    EXPECT_EQ(n, 2);
    EXPECT_EQ(out,
              "number of elements in table is 2 \n"
              "Z 1  , H : atw 2.250000 , rho 0.500000 \n"
              "Z 2  , He : atw 4.250000 , rho 1.000000 \n");
}

}  // namespace
}  // namespace xrf
