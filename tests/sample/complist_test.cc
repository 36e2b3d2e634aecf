/*
 * Tests findformula, which finds a compound by name in the compound list and returns its atoms as
 * symbol and count pairs. Each test writes list text through SampleDir, looks a name up under one
 * program profile and compares the result as one string. fatal_text captures the message of a
 * fatal stop. The cases cover which line is taken as the entry, how its fields are split and
 * parsed, how each profile cuts long lines into pieces, entries that are not AT, malformed entries
 * and a missing list file.
 */
#include "sample/complist.h"

#include <gtest/gtest.h>

#include "sample/compounds.h"
#include "sample_fixture.h"

namespace xrf {
namespace {

using test::fatal_text;
using test::SampleDir;

// "sym:count sym:count ..." of a formula.
std::string formula_text(const std::vector<CEl>& atoms) {
    std::string s;
    // Joins each atom as sym:count, with one blank between atoms. For example Al 2 then O 3 gives
    // "Al:2 O:3", and a formula with no atoms gives an empty string.
    for (const CEl& a : atoms) s += (s.empty() ? "" : " ") + a.sym + ":" + std::to_string(a.count);
    return s;
}

// The SampleDir stays alive until findformula returns, so the lookup reads the given text as its
// list. The profile defaults to kRxifit.
std::string lookup(const std::string& complist, const std::string& name, const Profile& p = kRxifit) {
    SampleDir dir(complist);
    return formula_text(findformula(name, p));
}

TEST(Findformula, EntryForms) {
    // An entry is a name, a second field, AT, the number of elements and then symbol and count
    // pairs. Only a line's first field is compared with the name, so garbage lines and a name
    // sitting in another field are passed over. "2x" reads as 2 and "abc" reads as 0.
    struct Case {
        const char* what;
        std::string complist;
        std::string name;
        std::string formula;
    } cases[] = {
        {"plain entry", test::kComplist, "Al2O3", "Al:2 O:3"},
        {"first of two entries of one name", "X s AT 1 Fe 1\nX s AT 1 Cu 1\n", "X", "Fe:1"},
        {"same element twice, both kept in order", "Y s AT 3 O 1 Si 1 O 1\n", "Y", "O:1 Si:1 O:1"},
        {"last line without line end", "SiO2 s AT 2 Si 1 O 2\nFe s AT 1 Fe 12", "Fe", "Fe:12"},
        {"leading blanks and runs of blanks", "   SiO2   s  AT 2   Si 1 O  2  \n", "SiO2", "Si:1 O:2"},
        {"only the first field of other lines counts", "junk AT AT -3 \t!\n\nFe x AT 1 Fe 1\n", "Fe", "Fe:1"},
        {"name field of another entry elsewhere on a line", "Z Fe AT 1 Cu 1\nFe x AT 1 Fe 1\n", "Fe", "Fe:1"},
        {"counts by their leading integer", "Fe s AT 2x Fe 3y O abc\n", "Fe", "Fe:3 O:0"},
        {"fields after the last pair ignored", "Fe s AT 1 Fe 1 extra 7\n", "Fe", "Fe:1"},
    };
    // The streamed c.what names the case that failed.
    for (const auto& c : cases) EXPECT_EQ(lookup(c.complist, c.name), c.formula) << c.what;
}

TEST(Findformula, UnknownCompound) {
    // Names must match the first field exactly and with the same letter case. Only blanks split
    // fields, so "SiO2\ts" is a single first field that does not equal "SiO2". Each of these cases
    // stops with the same message, including its trailing blank.
    struct Case {
        const char* what;
        std::string complist;
        std::string name;
    } cases[] = {
        {"name differing in letter case", test::kComplist, "sio2"},
        {"tab is no separator", "SiO2\ts AT 2 Si 1 O 2\n", "SiO2"},
        {"prefix of an entry's name", test::kComplist, "Si"},
        {"empty list", "", "SiO2"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fatal_text([&] { lookup(c.complist, c.name); }), "unknown compound " + c.name + " \n")
            << c.what;
}

// A line longer than the program's line length comes in pieces, and each
// piece is looked at as a line of its own.
TEST(Findformula, LineLengthByProgram) {
    // After 299 leading characters the entry starts a piece of its own under kRxifit's line
    // length, but not under kIntscat's. With 999 leading characters it does start a piece under
    // kIntscat.
    const std::string complist = std::string(299, 'y') + "Fe s AT 1 Fe 1\n";
    EXPECT_EQ(lookup(complist, "Fe", kRxifit), "Fe:1");
    EXPECT_EQ(fatal_text([&] { lookup(complist, "Fe", kIntscat); }), "unknown compound Fe \n");
    const std::string long_complist = std::string(999, 'y') + "Fe s AT 1 Fe 1\n";
    EXPECT_EQ(lookup(long_complist, "Fe", kIntscat), "Fe:1");

    // An entry of the full line length is read whole: its last count ends in
    // the line's last two characters.
    std::string entry = "Fe s AT 1 Fe ";
    // The fixed part "Fe s AT 1 Fe " has 13 characters, followed by 299 - 13 - 2 = 284 blanks and
    // then "12". That makes 299 characters before the newline, so the count fills the last two
    // positions of a kRxifit line.
    entry += std::string(299 - entry.size() - 2, ' ') + "12\n";
    EXPECT_EQ(lookup(entry, "Fe", kRxifit), "Fe:12");
}

TEST(Findformula, AtMessageByProgram) {
    // SiO2 is a WT entry and Fe has only two fields. The message shows the list path each profile
    // reports: ./data/complist.dat for kRxifit and kMassabs, and complist.dat for the other
    // profiles.
    const std::string complist = "SiO2 s WT 2 Si 1 O 2\nFe s\n";
    struct Case {
        const Profile* p;
        const char* message;
    } cases[] = {
        {&kRxifit, "In ./data/complist.dat only AT entries for now\n"},
        {&kMassabs, "In ./data/complist.dat only AT entries for now\n"},
        {&kIntscat, "In complist.dat only AT entries for now\n"},
        {&kIntlayer, "In complist.dat only AT entries for now\n"},
        {&kCaltrace, "In complist.dat only AT entries for now\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fatal_text([&] { lookup(complist, "SiO2", *c.p); }), c.message) << c.p->name;
        // A missing third field is not "AT" either.
        EXPECT_EQ(fatal_text([&] { lookup(complist, "Fe", *c.p); }), c.message) << c.p->name;
    }
}

// Counts are read by their leading integer, so "0x" means zero elements and the pairs after it are
// never read. A symbol with no count field at all is short of a pair, unlike "abc", which reads as
// 0. Element symbols are limited to 3 characters.
TEST(Findformula, MalformedEntries) {
    struct Case {
        const char* what;
        std::string complist;
        std::string message;
    } cases[] = {
        {"no element count", "X s AT\n", "Compound X in ./data/complist.dat has no element count \n"},
        {"negative element count", "X s AT -1 Fe 1\n",
         "Compound X in ./data/complist.dat has a negative element count -1 \n"},
        // A compound of no elements would be weighed at its fraction and
        // contribute nothing.
        {"no elements", "X s AT 0\n", "Compound X in ./data/complist.dat has no elements \n"},
        {"no elements, pairs after it", "X s AT 0x Fe 1\n", "Compound X in ./data/complist.dat has no elements \n"},
        {"fewer pairs than announced", "X s AT 2 Fe 1 O\n",
         "Compound X in ./data/complist.dat lists fewer than 2 elements \n"},
        {"symbol of four characters", "X s AT 1 Fexx 1\n",
         "Compound X in ./data/complist.dat: element symbol Fexx longer than 3 characters \n"},
        {"negative atom count", "X s AT 1 Fe -2\n",
         "Compound X in ./data/complist.dat: negative atom count -2 \n"},
    };
    for (const auto& c : cases) EXPECT_EQ(fatal_text([&] { lookup(c.complist, "X"); }), c.message) << c.what;
}

// The working directory is an empty temporary one, so ./data/complist.dat cannot be found and the
// lookup stops with the open failure.
TEST(Findformula, MissingList) {
    test::TempDir dir;
    test::ScopedCwd cwd(dir.path());
    EXPECT_EQ(fatal_text([] { findformula("SiO2", kRxifit); }), "Cannot open file ./data/complist.dat \n");
}

// Every compound is looked up from the first line of the list, also when the
// same name came before, in the same layer or in another one.
TEST(Findformula, SameNameTwiceInASample) {
    SampleDir dir("X s AT 1 Fe 1\nX s AT 1 Cu 1\n");
    CLayerSet s;
    // The text has two layers. The first holds X twice (0.5 and 0.5) and the second holds X once
    // (1.0). Every fix flag is 1.
    test::read_text("2  2 0.1 1  X 0.5 1  X 0.5 1   1 0.2 1  X 1.0 1\n", s, kRxifit);
    for (const CLayer& l : s.layers)
        for (const Comp& c : l.comps) EXPECT_EQ(formula_text(c.atoms), "Fe:1");
    // Three compounds in all, and each of them resolved to the first X entry.
    EXPECT_EQ(s.layers[0].comps.size() + s.layers[1].comps.size(), 3u);
}

}  // namespace
}  // namespace xrf
