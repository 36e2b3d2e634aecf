/*
 * Tests reading a compound sample into a CLayerSet and moving its free parameters in and out as a
 * vector. Under kRxifit the layout is a layer count, then for each layer a compound count, a
 * thickness and a fix flag, then a name, fraction and flag for each compound. A flag of 0 marks
 * the field as free. read_text returns the number of free fields for the profiles that count them.
 * getpars and setpars walk the free fields in one order, each layer's thickness before its
 * compounds, and both need a vector at least that long. Further tests cover the other profiles'
 * layouts, reading standard blocks one after another, malformed input and the printed listings.
 */
#include "sample/compounds.h"

#include <gtest/gtest.h>

#include <vector>

#include "sample_fixture.h"

namespace xrf {
namespace {

using test::captured_stdout;
using test::fatal_text;
using test::read_text;
using test::SampleDir;

// One layer, free thickness, compounds with flags 0, 1, 0.
const char* const kThreeFree = "1\n3 0.05 0\nSiO2 0.5 0\nAl2O3 0.3 1\nFe2O3 0.2 0\n";

TEST(Readsample, FreeParametersInFitOrder) {
    SampleDir dir;
    CLayerSet s;
    EXPECT_EQ(read_text(kThreeFree, s, kRxifit), 3);
    std::vector<double> p(4, -1.0);
    EXPECT_EQ(getpars(s, p), 3);
    EXPECT_EQ(p, (std::vector<double>{0.05, 0.5, 0.2, -1.0}));

    // The same vector back leaves the sample as it was.
    EXPECT_EQ(setpars(s, p), 3);
    EXPECT_EQ(thickness(getlayer(s, 0)), 0.05);
    EXPECT_EQ(compfrac(getlayer(s, 0), 0), 0.5);
    EXPECT_EQ(compfrac(getlayer(s, 0), 1), 0.3);
    EXPECT_EQ(compfrac(getlayer(s, 0), 2), 0.2);

    // A new vector lands in exactly the free fields.
    const std::vector<double> q{0.07, 0.6, 0.1};
    // Al2O3 is fixed, so it keeps 0.3 while the three free fields take the new values.
    EXPECT_EQ(setpars(s, q), 3);
    EXPECT_EQ(thickness(getlayer(s, 0)), 0.07);
    EXPECT_EQ(compfrac(getlayer(s, 0), 0), 0.6);
    EXPECT_EQ(compfrac(getlayer(s, 0), 1), 0.3);
    EXPECT_EQ(compfrac(getlayer(s, 0), 2), 0.1);
}

// A layer's thickness comes before its compounds, layer by layer.
TEST(Readsample, ParameterOrderOverLayers) {
    SampleDir dir;
    CLayerSet s;
    // In layer 0 the thickness 0.01 is fixed and SiO2 0.4 and Fe 0.6 are free. In layer 1 the
    // thickness 0.5 is free, Al2O3 is fixed and CaCO3 0.1 is free. That gives the order 0.4, 0.6,
    // 0.5, 0.1.
    const char* text = "2  2 0.01 1  SiO2 0.4 0  Fe 0.6 0   2 0.5 0  Al2O3 0.9 1  CaCO3 0.1 0\n";
    EXPECT_EQ(read_text(text, s, kAlphafit), 4);
    std::vector<double> p(4);
    EXPECT_EQ(getpars(s, p), 4);
    EXPECT_EQ(p, (std::vector<double>{0.4, 0.6, 0.5, 0.1}));
}

TEST(Readsample, SecondReadCountsAfresh) {
    SampleDir dir;
    CLayerSet s;
    EXPECT_EQ(read_text(kThreeFree, s, kRxifit), 3);
    // The second read replaces the whole set. Fe is fixed and only the thickness is free, so it
    // returns 1.
    EXPECT_EQ(read_text("1\n1 0.05 0\nFe 1.0 1\n", s, kRxifit), 1);
    EXPECT_EQ(nlayers(s), 1);
    EXPECT_EQ(ncomps(getlayer(s, 0)), 1);
    EXPECT_STREQ(compname(getlayer(s, 0), 0), "Fe");
}

TEST(Readsample, AllFlagsFixed) {
    SampleDir dir;
    CLayerSet s;
    // Any nonzero flag is fixed, negative ones too.
    EXPECT_EQ(read_text("2 1 0.1 1 Fe 1.0 2  1 0.2 -1 SiO2 1.0 7\n", s, kMassabs), 0);
    std::vector<double> p;
    EXPECT_EQ(getpars(s, p), 0);
    EXPECT_EQ(setpars(s, p), 0);
}

TEST(Readsample, LayoutsByProgram) {
    SampleDir dir;
    struct Case {
        const Profile* p;
        const char* text;
        int returned;
        int layer_fix;
        int comp_fix;
    } cases[] = {
        {&kRxifit, "1 2 0.25 0 SiO2 0.6 0 Al2O3 0.4 0", 3, 0, 0},
        {&kIntsplit, "1 2 0.25 0 SiO2 0.6 0 Al2O3 0.4 0", 0, 0, 0},
        {&kIntscat, "1\t2\t0.25\t0\nSiO2\t0.6 0\n\nAl2O3 0.4\t0", 0, 0, 0},
        {&kIntlayer, "1 2 0.25 SiO2 0.6 Al2O3 0.4", 0, 1, 1},
        {&kCalslope, "2 0.25 SiO2 0.6 Al2O3 0.4", 0, 1, 1},
    };
    for (const auto& c : cases) {
        CLayerSet s;
        // kIntsplit reads the kRxifit layout but returns 0. kIntscat also accepts tabs and line
        // breaks between fields. kIntlayer has no flag fields and marks everything fixed.
        // kCalslope also drops the layer count and reads a single layer.
        EXPECT_EQ(read_text(c.text, s, *c.p), c.returned) << c.p->name;
        ASSERT_EQ(nlayers(s), 1) << c.p->name;
        const CLayer& l = getlayer(s, 0);
        EXPECT_EQ(thickness(l), 0.25);
        EXPECT_EQ(thickfix(l), c.layer_fix) << c.p->name;
        ASSERT_EQ(ncomps(l), 2);
        EXPECT_STREQ(compname(l, 0), "SiO2");
        EXPECT_EQ(compfrac(l, 0), 0.6);
        EXPECT_STREQ(compname(l, 1), "Al2O3");
        EXPECT_EQ(compfrac(l, 1), 0.4);
        EXPECT_EQ(compfix(l, 0), c.comp_fix) << c.p->name;
        EXPECT_EQ(compfix(l, 1), c.comp_fix) << c.p->name;
        // Reading also looks up each compound's formula, so Al2O3 already carries Al with count 2.
        ASSERT_EQ(l.comps[1].natoms(), 2);
        EXPECT_EQ(l.comps[1].atoms[0].sym, "Al");
        EXPECT_EQ(l.comps[1].atoms[0].count, 2);
    }
}

// Consecutive standard blocks come one per call from the same stream.
TEST(Readsample, StandardBlocksFromOneStream) {
    SampleDir dir;
    // Each kCaltrace block is a compound count and a thickness followed by name and fraction
    // pairs. Two calls on one stream take one block each.
    auto f = test::text_stream("2 0.5 SiO2 0.6 Al2O3 0.4\n1 1.5\nFe 1.0\n");
    CLayerSet a, b;
    readsample(f.get(), a, kCaltrace, "concset.dat");
    readsample(f.get(), b, kCaltrace, "concset.dat");
    ASSERT_EQ(nlayers(a), 1);
    ASSERT_EQ(ncomps(getlayer(a, 0)), 2);
    EXPECT_EQ(thickness(getlayer(a, 0)), 0.5);
    ASSERT_EQ(nlayers(b), 1);
    ASSERT_EQ(ncomps(getlayer(b, 0)), 1);
    EXPECT_EQ(thickness(getlayer(b, 0)), 1.5);
    EXPECT_STREQ(compname(getlayer(b, 0), 0), "Fe");
    EXPECT_EQ(thickfix(getlayer(b, 0)), 1);
}

TEST(Readsample, MalformedInput) {
    SampleDir dir;
    const std::string name60(60, 'N');
    // "2 1 0.1 0 Fe 1.0 0" announces two layers but ends after the first, so it runs out at layer
    // 1's compound count. Counts and flags must be whole numbers with nothing after them, so "1.0"
    // as a flag and "1x" as a count are refused. A name may have at most 59 characters.
    struct Case {
        const char* what;
        const Profile* p;
        std::string text;
        std::string message;
    } cases[] = {
        {"empty file", &kRxifit, "", "Sample file sample.dat ends where the layer count is expected \n"},
        {"file shorter than its counts", &kRxifit, "2 1 0.1 0 Fe 1.0 0\n",
         "Sample file sample.dat ends where the compound count is expected \n"},
        {"compound without its flag", &kRxifit, "1 1 0.1 0 Fe 1.0\n",
         "Sample file sample.dat ends where the fix flag is expected \n"},
        {"standard block short of a fraction", &kCalslope, "1 0.1 Fe",
         "Sample file sample.dat ends where the weight fraction is expected \n"},
        {"fraction not numeric", &kIntlayer, "1 1 0.1 Fe x",
         "Sample file sample.dat: weight fraction expected, found x \n"},
        {"flag written as a decimal", &kRxifit, "1 1 0.1 1.0 Fe 1.0 1",
         "Sample file sample.dat: fix flag expected, found 1.0 \n"},
        {"count with trailing text", &kRxifit, "1x",
         "Sample file sample.dat: layer count expected, found 1x \n"},
        {"negative layer count", &kRxifit, "-1", "Sample file sample.dat: negative layer count -1 \n"},
        {"negative compound count", &kIntscat, "1 -2 0.1 0",
         "Sample file sample.dat: negative compound count -2 \n"},
        {"name of 60 characters", &kRxifit, "1 1 0.1 0 " + name60 + " 1.0 0",
         "Sample file sample.dat: compound name " + name60 + " longer than 59 characters \n"},
    };
    for (const auto& c : cases) {
        CLayerSet s;
        EXPECT_EQ(fatal_text([&] { read_text(c.text, s, *c.p); }), c.message) << c.what;
    }
}

TEST(Readsample, NameOf59CharactersIsLookedUp) {
    const std::string name59(59, 'N');
    SampleDir dir(name59 + " s AT 1 Fe 1\n");
    CLayerSet s;
    // 59 characters is the longest name accepted, and it is still found in the list.
    read_text("1 1 0.1 0 " + name59 + " 1.0 0", s, kRxifit);
    EXPECT_EQ(getlayer(s, 0).comps[0].atoms[0].sym, "Fe");
}

// A sample of no layers is read as such; a layer of no compounds, which has
// no absorption and emits nothing, is refused in every layout.
TEST(Readsample, NoLayersButNoLayerWithoutCompounds) {
    SampleDir dir;
    CLayerSet s;
    // "0" reads as a sample with no layers and returns 0.
    EXPECT_EQ(read_text("0", s, kRxifit), 0);
    EXPECT_EQ(nlayers(s), 0);
    struct Case {
        const char* text;
        const Profile* profile;
        const char* message;
    } cases[] = {
        {"1 0 0.1 0", &kRxifit, "Sample file sample.dat: layer 0 has no compounds \n"},
        {"2 1 0.1 0 Fe 1.0 0 0 0.1 0", &kRxifit, "Sample file sample.dat: layer 1 has no compounds \n"},
        {"1 0 0.1", &kIntlayer, "Sample file sample.dat: layer 0 has no compounds \n"},
        {"0 1.0", &kCalslope, "Sample file sample.dat: layer 0 has no compounds \n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fatal_text([&] { read_text(c.text, s, *c.profile); }), c.message) << c.text;
}

TEST(Readsample, UnknownCompoundStopsTheRead) {
    SampleDir dir;
    CLayerSet s;
    // Looking up the unknown name during the read stops it with findformula's message.
    EXPECT_EQ(fatal_text([&] { read_text("1 1 0.1 0 Quartz 1.0 0", s, kRxifit); }),
              "unknown compound Quartz \n");
}

TEST(Getpars, VectorTooShort) {
    SampleDir dir;
    CLayerSet s;
    read_text(kThreeFree, s, kRxifit);
    // Two slots for three free values is refused by both calls. The check comes before anything is
    // written, so the thickness keeps 0.05.
    std::vector<double> p(2);
    EXPECT_EQ(fatal_text([&] { getpars(s, p); }),
              "Parameter vector of 2 values for a sample with 3 free parameters \n");
    EXPECT_EQ(fatal_text([&] { setpars(s, p); }),
              "Parameter vector of 2 values for a sample with 3 free parameters \n");
    EXPECT_EQ(thickness(getlayer(s, 0)), 0.05);  // nothing written
}

TEST(Listings, CompoundSample) {
    SampleDir dir;
    CLayerSet s;
    // Two layers: one of SiO2 and Al2O3 with a free thickness, and one of Fe with a fixed
    // thickness.
    read_text("2  2 0.0125 0  SiO2 0.6 0  Al2O3 0.4 1   1 2.5 1  Fe 1 0\n", s, kRxifit);

    test::FileHandle out(std::tmpfile());
    // For this sample fprintlayers returns 1, while printlayers below returns 2, as many as there
    // are layers.
    EXPECT_EQ(fprintlayers(out.get(), s), 1);
    std::rewind(out.get());
    std::string text;
    // The temporary file is read back from the start, one character at a time, until EOF.
    for (int c; (c = std::fgetc(out.get())) != EOF;) text.push_back(static_cast<char>(c));
    EXPECT_EQ(text,
              "Layer 0 has 2 compounds and a massthickness of 0.0125  g/cm2\n"
              "Compound SiO2 wfract 0.6  \n"
              "Compound Al2O3 wfract 0.4  \n"
              "Layer 1 has 1 compounds and a massthickness of 2.5  g/cm2\n"
              "Compound Fe wfract 1  \n");

    int r = -1;
    EXPECT_EQ(captured_stdout([&] { r = printlayers(s); }),
              "Number of layers with compounds is 2 \n"
              "Thickness layer 0 (fix 0) is 0.0125 with 2 compounds\n"
              "Compounds SiO2 - fraction 0.6 (fix 0) \n"
              "Compounds Al2O3 - fraction 0.4 (fix 1) \n"
              "Thickness layer 1 (fix 1) is 2.5 with 1 compounds\n"
              "Compounds Fe - fraction 1 (fix 0) \n");
    EXPECT_EQ(r, 2);
}

TEST(Listings, Vertex) {
    const double v[] = {0.5, 1e-7, 12.25};
    // printvertex prints n parameters and then v[n] as the response. With n = 0 the response is
    // v[0], and 1e-7 prints as 1e-07.
    EXPECT_EQ(captured_stdout([&] { printvertex(v, 2); }), " Par 0 0.5 \n Par 1 1e-07 \nRespons is 12.25 \n");
    EXPECT_EQ(captured_stdout([&] { printvertex(v, 0); }), "Respons is 0.5 \n");
}

}  // namespace
}  // namespace xrf
