/*
 * Tests turning compound layers into element layers and working with those layers. comp2elem and
 * convcomp weight each compound's fraction by count times atomic weight over the formula mass,
 * adding up shares of the same element and ordering elements by ascending Z. comp2elem returns the
 * fraction sum of the last layer and keeps elements of zero-fraction compounds at a tiny
 * substitute value, while convcomp drops them. The tests also cover copying and freeing sets,
 * building a pure layer, finding elements by symbol or Z under each profile's handling of missing
 * elements, reading element samples and the listings.
 */
#include "sample/elayers.h"

#include <gtest/gtest.h>

#include "core/format.h"
#include "sample_fixture.h"

namespace xrf {
namespace {

using test::captured_stdout;
using test::fatal_text;
using test::fixture_atw;
using test::read_text;
using test::SampleDir;

// "sym(Z) sym(Z) ..." of an element layer.
std::string symbols(const ELayer& l) {
    std::string s;
    // Writes each element as sym(Z), separated by blanks, for example "O(8) Si(14)".
    for (const El& e : l.reeks) s += (s.empty() ? "" : " ") + e.sym + "(" + std::to_string(e.Z) + ")";
    return s;
}

// Adds up the layer's element fractions in list order.
double fraction_sum(const ELayer& l) {
    double s = 0.0;
    for (const El& e : l.reeks) s += e.fractie;
    return s;
}

// Mass shares of the fixture weights, worked out by hand.
const double kO = fixture_atw(8), kAl = fixture_atw(13), kSi = fixture_atw(14), kFe = fixture_atw(26);
// Formula masses, each the atomic weight times the count summed over the formula. For example SiO2
// is Si plus twice O.
const double kMSiO2 = kSi + 2 * kO, kMAl2O3 = 2 * kAl + 3 * kO;

// Reads the text as a compound sample, with kRxifit as the default profile.
CLayerSet read_sample(const std::string& text, const Profile& p = kRxifit) {
    CLayerSet s;
    read_text(text, s, p);
    return s;
}

TEST(Conversion, SilicaAndAlumina) {
    SampleDir dir;
    // kRxifit finds symbols through a two-character index and kIntscat through a linear search, so
    // this loop checks that both paths give the same layer.
    for (const Profile* p : {&kRxifit, &kIntscat}) {
        const ElemTab tab = test::fixture_table(*p);
        const CLayerSet cs = read_sample("1 2 0.3 0 SiO2 0.6 0 Al2O3 0.4 0", *p);
        ELayerSet out;
        EXPECT_DOUBLE_EQ(comp2elem(cs, out, tab), 1.0) << p->name;
        ASSERT_EQ(nelayers(out), 1);
        const ELayer& l = getelayer(out, 0);
        EXPECT_EQ(symbols(l), "O(8) Al(13) Si(14)") << p->name;
        EXPECT_EQ(ethickness(l), 0.3);
        // O comes from both compounds: 0.6 times the oxygen share of SiO2 plus 0.4 times the
        // oxygen share of Al2O3.
        EXPECT_NEAR(elemfrac(l, 0), 0.6 * 2 * kO / kMSiO2 + 0.4 * 3 * kO / kMAl2O3, 1e-15);
        EXPECT_NEAR(elemfrac(l, 1), 0.4 * 2 * kAl / kMAl2O3, 1e-15);
        EXPECT_NEAR(elemfrac(l, 2), 0.6 * kSi / kMSiO2, 1e-15);
        EXPECT_NEAR(fraction_sum(l), 1.0, 1e-15);

        ELayerSet out2;
        // convcomp yields the same symbols and bit-identical fractions here, because no fraction
        // in this input is zero.
        convcomp(cs, out2, tab);
        ASSERT_EQ(nelayers(out2), 1);
        EXPECT_EQ(symbols(getelayer(out2, 0)), "O(8) Al(13) Si(14)");
        for (int i = 0; i < 3; ++i) EXPECT_EQ(elemfrac(getelayer(out2, 0), i), elemfrac(l, i));
    }
}

// Later code compares intensities exactly, so the accumulation keeps its
// order: w[Z] + count * f * atw / M, left to right, with M summed over the
// formula in order. For Al2O3 at 0.4 other orders differ in the last bit.
TEST(Conversion, OrderOfOperations) {
    SampleDir dir;
    const ElemTab tab = test::fixture_table(kRxifit);
    ELayerSet out;
    comp2elem(read_sample("1 1 0.3 0 Al2O3 0.4 0"), out, tab);
    // M is built the way the code builds it: it starts at 0.0, adds 2 Al and then 3 O.
    const double M = (0.0 + 2 * kAl) + 3 * kO;
    EXPECT_EQ(elemfrac(getelayer(out, 0), 0), 0.0 + 3 * 0.4 * kO / M);
    EXPECT_EQ(elemfrac(getelayer(out, 0), 1), 0.0 + 2 * 0.4 * kAl / M);
    EXPECT_NE(3 * 0.4 * kO / M, 3 * (0.4 * kO / M));  // the case does tell the orders apart
}

TEST(Conversion, ZeroFraction) {
    SampleDir dir;
    const ElemTab tab = test::fixture_table(kRxifit);
    const CLayerSet cs = read_sample("1 2 0.3 0 Fe2O3 1.0 0 SiO2 0 0");
    ELayerSet out;
    // The zero fraction of SiO2 is replaced by 1e-32, so Si appears with a tiny positive share.
    EXPECT_EQ(comp2elem(cs, out, tab), 1.0);  // 1.0 + 1e-32 rounds to 1.0
    const ELayer& l = getelayer(out, 0);
    ASSERT_EQ(symbols(l), "O(8) Si(14) Fe(26)");
    EXPECT_NEAR(elemfrac(l, 1), 1e-32 * kSi / kMSiO2, 1e-47);
    EXPECT_GT(elemfrac(l, 1), 0.0);

    // convcomp drops Si, whose only source has a zero fraction. O now comes only from Fe2O3 at
    // fraction 1.0.
    convcomp(cs, out, tab);
    // O stays: Fe2O3 holds it too; Si goes.
    EXPECT_EQ(symbols(getelayer(out, 0)), "O(8) Fe(26)");
    EXPECT_NEAR(elemfrac(getelayer(out, 0), 0), 3 * kO / (2 * kFe + 3 * kO), 1e-15);

    // Only zero fractions: the sum is the substitutes' sum.
    const CLayerSet zeros = read_sample("1 2 0.3 0 SiO2 0 0 Al2O3 0.0 0");
    // With both fractions zero, each is replaced by 1e-32 and the sum is 2e-32. comp2elem keeps O,
    // Al and Si, while convcomp leaves no elements at all.
    EXPECT_EQ(comp2elem(zeros, out, tab), 2e-32);
    EXPECT_EQ(nelems(getelayer(out, 0)), 3);
    convcomp(zeros, out, tab);
    EXPECT_EQ(nelems(getelayer(out, 0)), 0);
}

TEST(Conversion, SumOfTheLastLayerNotNormalised) {
    SampleDir dir;
    const ElemTab tab = test::fixture_table(kRxifit);
    const CLayerSet cs = read_sample("2  1 0.1 0 Fe 1.0 0   2 5.0 0 SiO2 0.5 0 Al2O3 0.4 0");
    ELayerSet out;
    // Only the last layer's sum is returned, 0.5 + 0.4. The fractions are not rescaled to reach 1.
    EXPECT_DOUBLE_EQ(comp2elem(cs, out, tab), 0.9);
    ASSERT_EQ(nelayers(out), 2);
    EXPECT_EQ(symbols(getelayer(out, 0)), "Fe(26)");
    EXPECT_EQ(elemfrac(getelayer(out, 0), 0), 1.0);
    EXPECT_EQ(ethickness(getelayer(out, 1)), 5.0);
    EXPECT_NEAR(fraction_sum(getelayer(out, 1)), 0.9, 1e-15);
    EXPECT_NEAR(elemfrac(getelayer(out, 1), 2), 0.5 * kSi / kMSiO2, 1e-15);
}

TEST(Conversion, ElementListedTwiceInAFormula) {
    // Y lists O twice, and each O adds to one O entry. O, Si, O has the same mass as SiO2.
    SampleDir dir("Y s AT 3 O 1 Si 1 O 1\nCaCO3 s AT 3 Ca 1 C 1 O 3\n");
    const ElemTab tab = test::fixture_table(kIntscat);
    ELayerSet out;
    convcomp(read_sample("1 2 0.3 0 Y 0.25 0 CaCO3 0.75 0", kIntscat), out, tab);
    const ELayer& l = getelayer(out, 0);
    // Ascending Z whatever the formula order.
    ASSERT_EQ(symbols(l), "C(6) O(8) Si(14) Ca(20)");
    const double mcaco3 = fixture_atw(20) + fixture_atw(6) + 3 * kO;
    EXPECT_NEAR(elemfrac(l, 1), 0.25 * 2 * kO / kMSiO2 + 0.75 * 3 * kO / mcaco3, 1e-15);
    EXPECT_NEAR(elemfrac(l, 2), 0.25 * kSi / kMSiO2, 1e-15);
}

TEST(Conversion, EmptySetAndReplacedContents) {
    SampleDir dir;
    const ElemTab tab = test::fixture_table(kRxifit);
    ELayerSet out;
    comp2elem(read_sample("2 1 0.1 0 Fe 1.0 0 1 0.1 0 Fe 1.0 0"), out, tab);
    // Converting an empty set returns 0.0 and clears the two layers left from before.
    EXPECT_EQ(comp2elem(CLayerSet{}, out, tab), 0.0);
    EXPECT_EQ(nelayers(out), 0);
    comp2elem(read_sample("2 1 0.1 0 Fe 1.0 0 1 0.1 0 Fe 1.0 0"), out, tab);
    // convcomp also replaces the previous contents instead of adding to them.
    convcomp(read_sample("1 1 0.2 0 SiO2 1.0 0"), out, tab);
    ASSERT_EQ(nelayers(out), 1);
    EXPECT_EQ(symbols(getelayer(out, 0)), "O(8) Si(14)");
}

TEST(Conversion, SymbolsOutsideTheModel) {
    // Xx is in no element table, Fm has Z 100 and Nil has only zero counts, which gives a formula
    // of zero mass.
    SampleDir dir("Xx s AT 1 Xx 1\nFmO s AT 2 Fm 1 O 1\nNil s AT 2 Fe 0 O 0\nBig s AT 1 Fe 1\n");
    struct Case {
        const char* what;
        const Profile* p;
        std::string sample;
        std::string message;
    } cases[] = {
        {"unknown symbol, two-character index", &kRxifit, "1 1 0.1 0 Xx 1 0",
         "Element Xx not in element table \n"},
        {"unknown symbol, linear search", &kIntscat, "1 1 0.1 0 Xx 1 0",
         "Element Xx not in element table \n"},
        {"Z above 99", &kRxifit, "1 1 0.1 0 FmO 1 0",
         "Element Fm of compound FmO has atomic number 100, above 99 \n"},
        {"formula of zero mass", &kIntscat, "1 1 0.1 0 Nil 1 0",
         "Compound Nil has a formula of zero mass \n"},
    };
    for (const auto& c : cases) {
        const ElemTab tab = test::fixture_table(*c.p);
        const CLayerSet cs = read_sample(c.sample, *c.p);
        ELayerSet out;
        EXPECT_EQ(fatal_text([&] { comp2elem(cs, out, tab); }), c.message) << c.what;
        // comp2elem and convcomp stop with the same message in every case.
        EXPECT_EQ(fatal_text([&] { convcomp(cs, out, tab); }), c.message) << c.what;
    }
    // Element 99 is still inside.
    SampleDir dir99("EsO s AT 2 Es 1 O 1\n");
    const ElemTab tab = test::fixture_table(kRxifit);
    ELayerSet out;
    comp2elem(read_sample("1 1 0.1 0 EsO 1 0"), out, tab);
    EXPECT_EQ(symbols(getelayer(out, 0)), "O(8) Es(99)");
}

TEST(Elayers, FreeCopyAndReconvert) {
    SampleDir dir;
    const ElemTab tab = test::fixture_table(kRxifit);
    const CLayerSet cs = read_sample("2 1 0.1 0 SiO2 1 0  1 0.2 0 Fe 1 0");
    ELayerSet a;
    comp2elem(cs, a, tab);
    ELayerSet b;
    // b receives its own copy, so freeing a empties a and leaves b whole.
    copyelayers(a, b);
    freeelayers(a);
    EXPECT_EQ(nelayers(a), 0);
    // The copy is independent of what it was copied from.
    ASSERT_EQ(nelayers(b), 2);
    EXPECT_EQ(symbols(getelayer(b, 0)), "O(8) Si(14)");
    EXPECT_EQ(ethickness(getelayer(b, 1)), 0.2);

    comp2elem(cs, a, tab);
    ASSERT_EQ(nelayers(a), 2);
    // Changing the reconverted a does not reach b: b still holds SiO2's oxygen share and a
    // thickness of 0.2.
    a.setlagen[0].reeks[0].fractie = 0.5;
    a.setlagen[1].massthickness = 9.0;
    EXPECT_NEAR(elemfrac(getelayer(b, 0), 0), 2 * kO / kMSiO2, 1e-15);
    EXPECT_EQ(ethickness(getelayer(b, 1)), 0.2);
    EXPECT_EQ(elemfrac(getelayer(a, 0), 0), 0.5);
}

TEST(Elayers, PureLayer) {
    for (const Profile* p : {&kRxifit, &kIntsplit}) {
        const ElemTab tab = test::fixture_table(*p);
        // The layer holds the one element at fraction 1.0 with thickness 100.0, under both lookup
        // paths.
        const ELayer l = newpurelayer("Fe", tab);
        EXPECT_EQ(symbols(l), "Fe(26)");
        EXPECT_EQ(elemfrac(l, 0), 1.0);
        EXPECT_EQ(ethickness(l), 100.0);
    }
    EXPECT_EQ(fatal_text([] { newpurelayer("Xx", test::fixture_table(kRxifit)); }),
              "Element Xx not in element table \n");
}

// Builds a layer of thickness 1.0 from elements given as symbol, fraction and Z.
ELayer layer_of(std::initializer_list<El> els) {
    ELayer l;
    l.massthickness = 1.0;
    l.reeks = els;
    return l;
}

TEST(Findelem, FirstExactMatch) {
    // Si is listed twice, and the first one, at index 1, is returned by both symbol and Z.
    const ELayer l = layer_of({{"O", 0.1, 8}, {"Si", 0.2, 14}, {"Si", 0.3, 14}, {"S", 0.4, 16}});
    EXPECT_EQ(findelem(l, "Si", MissingElement::Fatal), 1);
    EXPECT_EQ(findelem(l, "S", MissingElement::Fatal), 3);
    EXPECT_EQ(findelem(l, "O", MissingElement::Fatal), 0);
    EXPECT_EQ(findelem_z(l, 14, "Si", MissingElement::Fatal), 1);
    EXPECT_EQ(findelem_z(l, 16, "S", MissingElement::Fatal), 3);
    // Case matters; a prefix is no match.
    EXPECT_EQ(findelem(l, "si", MissingElement::Silent200), kNotInLayer);
    EXPECT_EQ(findelem(l, "Sil", MissingElement::Silent200), kNotInLayer);
}

TEST(Findelem, MissingElementByProgram) {
    const ELayer l = layer_of({{"Fe", 1.0, 26}});
    struct Case {
        const Profile* p;
        std::string fatal;
        std::string printed;
    } cases[] = {
        {&kRxifit, "Element Cu not in layer \n", ""},
        {&kIntscat, "Element Cu not in layer \n", ""},
        {&kIntlayer, "", ""},
        {&kCalslope, "", "Element Cu not in layer \n"},
        {&kCaltrace, "", "Element Cu not in layer \n"},
    };
    for (const auto& c : cases) {
        // Each profile carries its own handling. kRxifit and kIntscat stop, kIntlayer returns
        // quietly, and kCalslope and kCaltrace print the message and go on. The lookup by Z
        // behaves the same as the lookup by symbol.
        const MissingElement m = c.p->missing_element;
        for (bool by_z : {false, true}) {
            int idx = -1;
            std::string fatal;
            const std::string printed = captured_stdout([&] {
                fatal = fatal_text([&] { idx = by_z ? findelem_z(l, 29, "Cu", m) : findelem(l, "Cu", m); });
            });
            EXPECT_EQ(fatal, c.fatal) << c.p->name;
            EXPECT_EQ(printed, c.printed) << c.p->name;
            if (c.fatal.empty()) {
                EXPECT_EQ(idx, kNotInLayer) << c.p->name;
                // kNotInLayer can be passed to elemfrac, which gives 0.0 for it.
                EXPECT_EQ(elemfrac(l, idx), 0.0);
            }
        }
    }
}

// Both lookups agree on every element of a converted layer.
TEST(Findelem, ByZAgreesOnConvertedLayers) {
    SampleDir dir;
    const ElemTab tab = test::fixture_table(kIntscat);
    ELayerSet out;
    convcomp(read_sample("1 3 0.1 0 CaCO3 0.3 0 Fe2O3 0.3 0 SiO2 0.4 0", kIntscat), out, tab);
    const ELayer& l = getelayer(out, 0);
    ASSERT_EQ(symbols(l), "C(6) O(8) Si(14) Ca(20) Fe(26)");
    // Z 1 to 30 includes elements missing from the layer, for which both lookups must return the
    // same value.
    for (int Z = 1; Z <= 30; ++Z)
        EXPECT_EQ(findelem_z(l, Z, tab.elemsym(Z), MissingElement::Silent200),
                  findelem(l, tab.elemsym(Z), MissingElement::Silent200))
            << Z;
}

// The layout is a layer count, then for each layer an element count and a thickness, followed by
// symbol and fraction pairs.
const char* const kElementSample = "2\n2 0.5\nFe 0.75 Ni 0.25\n1 10\nSi 1\n";

TEST(Readelayers, Listing) {
    const ElemTab tab = test::fixture_table(kIntsplit);
    auto f = test::text_stream(kElementSample);
    ELayerSet s;
    int n = -1;
    // kIntsplit prints each element as it is read, then lists every layer with its address,
    // element count, thickness and fractions. The call returns 2, the number of layers read.
    const std::string out = captured_stdout([&] { n = readelayers(f.get(), s, kIntsplit, tab, "el.dat"); });
    EXPECT_EQ(n, 2);
    ASSERT_EQ(nelayers(s), 2);
    EXPECT_EQ(symbols(getelayer(s, 0)), "Fe(26) Ni(28)");
    EXPECT_EQ(ethickness(getelayer(s, 1)), 10.0);
    EXPECT_EQ(out,
              "gelezen Fe 0.75 \n"
              "gelezen Ni 0.25 \n"
              "gelezen Si 1 \n" +
                  cformat("pointer naar %d -e laag is %p\n", 0, static_cast<const void*>(&getelayer(s, 0))) +
                  "aantal elementen in 0 -e laag is 2\n"
                  "dikte laag 0 is 0.5 \n"
                  "laag 0 Fe is 0.75  \n"
                  "laag 0 Ni is 0.25  \n" +
                  cformat("pointer naar %d -e laag is %p\n", 1, static_cast<const void*>(&getelayer(s, 1))) +
                  "aantal elementen in 1 -e laag is 1\n"
                  "dikte laag 1 is 10 \n"
                  "laag 1 Si is 1  \n");
}

TEST(Readelayers, SilentAndEchoBack) {
    const ElemTab tab = test::fixture_table(kIntscat);
    ELayerSet s;
    auto f = test::text_stream(kElementSample);
    // kIntscat reads without printing anything.
    EXPECT_EQ(captured_stdout([&] { readelayers(f.get(), s, kIntscat, tab, "el.dat"); }), "");
    EXPECT_EQ(symbols(getelayer(s, 0)), "Fe(26) Ni(28)");
    EXPECT_EQ(elemfrac(getelayer(s, 0), 1), 0.25);

    auto g = test::text_stream(kElementSample);
    // kIntlayer prints each layer's elements as they are read, then prints them again once that
    // layer is complete. Reading into the same s replaces its layers.
    EXPECT_EQ(captured_stdout([&] { readelayers(g.get(), s, kIntlayer, tab, "el.dat"); }),
              "gelezen Fe 0.75 \n"
              "gelezen Ni 0.25 \n"
              "terug gelezen Fe 0.75 \n"
              "terug gelezen Ni 0.25 \n"
              "gelezen Si 1 \n"
              "terug gelezen Si 1 \n");
    EXPECT_EQ(nelayers(s), 2);
}

TEST(Readelayers, MalformedInput) {
    const ElemTab tab = test::fixture_table(kIntscat);
    struct Case {
        const char* what;
        std::string text;
        std::string message;
    } cases[] = {
        {"short of an element", "1 2 0.5 Fe 1.0",
         "Sample file el.dat ends where the element symbol is expected \n"},
        {"fraction not numeric", "1 1 0.5 Fe one",
         "Sample file el.dat: element fraction expected, found one \n"},
        {"symbol of eight characters", "1 1 0.5 Feeeeeee 1",
         "Sample file el.dat: element symbol Feeeeeee longer than 7 characters \n"},
        {"symbol not in the table", "1 1 0.5 Xx 1", "Element Xx not in element table \n"},
    };
    for (const auto& c : cases) {
        auto f = test::text_stream(c.text);
        ELayerSet s;
        EXPECT_EQ(fatal_text([&] { readelayers(f.get(), s, kIntscat, tab, "el.dat"); }), c.message) << c.what;
    }
}

TEST(Listings, ElementSample) {
    const ElemTab tab = test::fixture_table(kIntscat);
    ELayerSet s;
    auto f = test::text_stream(kElementSample);
    readelayers(f.get(), s, kIntscat, tab, "el.dat");
    // dumpelayers and printelayers list the same layers in different text, and printelayers
    // returns 2 for this sample.
    EXPECT_EQ(captured_stdout([&] { dumpelayers(s); }),
              "aantal lagen is 2\n"
              "laag 0 heeft 2 elementen\n"
              "massthickness laag 0 is 0.5 \n"
              "El is Fe, fractie is 0.75 \n"
              "El is Ni, fractie is 0.25 \n"
              "laag 1 heeft 1 elementen\n"
              "massthickness laag 1 is 10 \n"
              "El is Si, fractie is 1 \n");
    int n = -1;
    EXPECT_EQ(captured_stdout([&] { n = printelayers(s); }),
              "Number of layers is 2\n"
              "Dikte laag 0 is 0.5 en hij telt 2 elementen\n"
              " El Fe  -- gehalte 0.75 \n"
              " El Ni  -- gehalte 0.25 \n"
              "Dikte laag 1 is 10 en hij telt 1 elementen\n"
              " El Si  -- gehalte 1 \n");
    EXPECT_EQ(n, 2);
}

}  // namespace
}  // namespace xrf
