/*
 * Tests how sample files are read into element layer sets, each test inside a SampleDir working
 * directory. simsample reads ./data/simsampl.dat in the layout of the given profile and converts
 * compounds with that profile's converter. asksample prints a prompt, reads a file name from the
 * stream it is given and reads that file. The checks cover the resulting layer count, element
 * symbols and thickness, and the fatal messages for a missing file or an over-long name.
 */
#include "sample/samplefiles.h"

#include <gtest/gtest.h>

#include "sample/elayers.h"
#include "sample_fixture.h"

namespace xrf {
namespace {

using test::captured_stdout;
using test::fatal_text;
using test::SampleDir;

// Joins the symbols of the layer's elements with single spaces, in stored order, so a whole layer
// can be compared as one string; an empty layer gives "".
std::string symbols(const ELayer& l) {
    std::string s;
    for (const El& e : l.reeks) s += (s.empty() ? "" : " ") + e.sym;
    return s;
}

// simsample reads in the program's layout and converts with its converter:
// the SiO2 of fraction 0 stays under comp2elem (intlayer) and goes under
// convcomp (intscat, intsplit).
TEST(Simsample, ReaderAndConverterByProgram) {
    struct Case {
        const Profile* p;
        const char* sample;
        const char* elements;
    } cases[] = {
        {&kIntscat, "1 2 0.5 0 Fe 1.0 1 SiO2 0 1", "Fe"},
        {&kIntsplit, "1 2 0.5 0 Fe 1.0 1 SiO2 0 1", "Fe"},
        {&kIntlayer, "1 2 0.5 Fe 1.0 SiO2 0", "O Si Fe"},
    };
    for (const auto& c : cases) {
        // A fresh directory per case, so one profile's simsampl.dat and working directory never
        // carry over to the next case.
        SampleDir dir;
        test::write_file(dir.dir() / "data/simsampl.dat", c.sample);
        const ElemTab tab = test::fixture_table(*c.p);
        ELayerSet out;
        simsample(out, *c.p, tab);
        ASSERT_EQ(nelayers(out), 1) << c.p->name;
        EXPECT_EQ(symbols(getelayer(out, 0)), c.elements) << c.p->name;
        EXPECT_EQ(ethickness(getelayer(out, 0)), 0.5);
    }
}

TEST(Simsample, MissingFile) {
    SampleDir dir;
    ELayerSet out;
    EXPECT_EQ(fatal_text([&] { simsample(out, kIntscat, test::fixture_table(kIntscat)); }),
              "Cannot open file ./data/simsampl.dat \n");
}

// The answer comes from the stream given (standard input by default).
TEST(Asksample, ReadsTheNamedFile) {
    SampleDir dir;
    test::write_file(dir.dir() / "my sample.dat", "2 2 0.5 0 Fe 1.0 1 SiO2 0 1  1 3 1 Al2O3 1 1");
    // comp2elem also in a convcomp program: the SiO2 of fraction 0 stays.
    const ElemTab tab = test::fixture_table(kIntscat);
    // Only the first line is the file name; the following "next line" must not become part of it.
    auto in = test::text_stream("my sample.dat\nnext line\n");
    ELayerSet out;
    EXPECT_EQ(captured_stdout([&] { asksample(out, kIntscat, tab, in.get()); }),
              "Give name of file with sample data ");
    ASSERT_EQ(nelayers(out), 2);
    EXPECT_EQ(symbols(getelayer(out, 0)), "O Si Fe");
    EXPECT_EQ(symbols(getelayer(out, 1)), "O Al");
    EXPECT_EQ(ethickness(getelayer(out, 1)), 3.0);
}

TEST(Asksample, NameLength) {
    SampleDir dir;
    const ElemTab tab = test::fixture_table(kRxifit);
    const std::string name79(79, 'n');
    test::write_file(dir.dir() / name79, "1 1 0.5 0 Fe 1 0");
    // A 79-character name is accepted both with and without a trailing newline.
    for (const std::string& answer : {name79 + "\n", name79}) {
        auto in = test::text_stream(answer);
        ELayerSet out;
        captured_stdout([&] { asksample(out, kRxifit, tab, in.get()); });
        EXPECT_EQ(symbols(getelayer(out, 0)), "Fe");
    }
    // One more character, 80 in all, must end in the fatal message instead.
    auto in = test::text_stream(name79 + "n\n");
    ELayerSet out;
    std::string fatal;
    captured_stdout([&] { fatal = fatal_text([&] { asksample(out, kRxifit, tab, in.get()); }); });
    EXPECT_EQ(fatal, "File name longer than 79 characters \n");
}

TEST(Asksample, NameAsTypedWithoutDataFolder) {
    SampleDir dir;
    // The file exists only under data/, but the typed name is opened relative to the working
    // directory, so it must fail.
    test::write_file(dir.dir() / "data/s.dat", "1 1 0.5 0 Fe 1 0");
    auto in = test::text_stream("s.dat\n");
    ELayerSet out;
    std::string fatal;
    captured_stdout([&] {
        fatal = fatal_text([&] { asksample(out, kRxifit, test::fixture_table(kRxifit), in.get()); });
    });
    EXPECT_EQ(fatal, "Cannot open file s.dat \n");
}

}  // namespace
}  // namespace xrf
