/*
 * Checks the mass-absorption code. readmutable parses emutable.dat into a MuTab: an entry count,
 * then for each Z a "Z = n" line, blank lines and lines of energy/absorption pairs. muelem
 * interpolates one element on a log-log line between two pairs, mulayer weights element values by
 * their fractions in a layer, and MuLineTable caches absorption per line, element and spectrum
 * point. The tests build small tables from text, compare the lookup with a linear-scan reference,
 * and check every range and format error through fatal_text.
 */
#include "tables/mass_absorption.h"

#include <gtest/gtest.h>

#include <cmath>

#include "support/fixture_tables.h"
#include "support/testutil.h"

namespace xrf {
namespace {

using test::fatal_text;

MuTab mutab_from(const std::string& text, const Profile& p = kRxifit) {
    MuTab mt;
    readmutable(test::text_stream(text).get(), mt, p);
    return mt;
}

// An emutable.dat of n entries; entry Z gets body(Z) (data lines).
std::string emutable(int n, const std::function<std::string(int)>& body) {
    std::string s = cformat("%d\n\n", n);
    for (int Z = 1; Z <= n; ++Z) s += cformat("Z = %d\n\n", Z) + body(Z) + "\n";
    return s;
}

// The table is parsed once with the default kRxifit profile and shared by later tests.
const MuTab& fixture_mutab() {
    static const MuTab mt = mutab_from(test::fx_emutable_file());
    return mt;
}

TEST(Mucoefs, LogLogLineThroughTwoPoints) {
    MuPair prev{1.0, 1000.0};
    MuPair cur{10.0, 10.0};
    // slope = (ln 10 - ln 1000) / (ln 1 - ln 10) = 2 and icpt = ln 10 + 2 ln 10, so mu = e^icpt
    // E^-slope = 1000 E^-2 along the segment.
    mucoefs(cur, prev);
    EXPECT_NEAR(cur.slope, 2.0, 1e-14);
    EXPECT_NEAR(cur.icpt, 3.0 * std::log(10.0), 1e-14);
}

TEST(Muelem, InterpolatesLogLog) {
    for (const Profile* p : {&kRxifit, &kIntsplit}) {
        const MuTab mt = mutab_from(emutable(1, [](int) { return "1.0 1000.0 10.0 10.0\n"; }), *p);
        ASSERT_EQ(mt.n(), 1);
        // At E = sqrt 10 this gives 1000 / 10 = 100; the next check uses the top pair itself at 10
        // keV, the last energy the table accepts.
        EXPECT_NEAR(muelem(1, std::sqrt(10.0), mt), 100.0, 1e-12);
        EXPECT_NEAR(muelem(1, 10.0, mt), 10.0, 1e-13);
        // mu = 1000 E^-2 along the segment.
        EXPECT_NEAR(muelem(1, 2.5, mt), 1000.0 / 6.25, 1e-12);
    }
}

TEST(Muelem, EdgeAsTwoPairsOfEqualEnergy) {
    const MuTab mt = mutab_from(emutable(1, [](int) { return "5.0 100.0 7.0 50.0\n7.0 400.0 10.0 100.0\n"; }));
    // Two pairs share 7 keV, the lower and upper sides of an edge.
    ASSERT_EQ(mt.items[0].npairs(), 4);
    EXPECT_NEAR(muelem(1, 7.0, mt), 50.0, 1e-12);  // at the edge: the first pair
    const double E = 7.001;  // just above: between (7, 400) and (10, 100)
    const double want = 400.0 * std::pow(E / 7.0, std::log(100.0 / 400.0) / std::log(10.0 / 7.0));
    EXPECT_NEAR(muelem(1, E, mt), want, 1e-10);
    // The result is well above the lower side's 50, which shows that the upper segment was used.
    EXPECT_GT(muelem(1, E, mt), 399.0);
}

// The lookup of the suite's definition: the first pair with E_k >= E, with
// the coefficients computed from pairs k - 1 and k at the moment of lookup.
double muelem_linear(int Z, double E, const MuTab& mt) {
    const auto& p = mt.items[Z - 1].pairs;
    size_t k = 0;
    while (p[k].E < E) ++k;
    const double slope = (std::log(p[k].mu) - std::log(p[k - 1].mu)) / (std::log(p[k - 1].E) - std::log(p[k].E));
    const double icpt = std::log(p[k].mu) + slope * std::log(p[k].E);
    return std::exp(icpt - slope * std::log(E));
}

TEST(Muelem, BisectionSelectsTheSamePairAsTheLinearScan) {
    const MuTab& mt = fixture_mutab();
    for (int Z : {1, 2, 13, 26, 47, 82, 94}) {
        const auto& pairs = mt.items[Z - 1].pairs;
        std::vector<double> energies;
        for (size_t k = 1; k < pairs.size(); ++k) {
            energies.push_back(pairs[k].E);  // tabulated, edge energies included
            // Each tabulated energy is probed together with its neighbouring doubles on both
            // sides, where a different pair choice would show, plus the midpoint of each segment.
            energies.push_back(std::nextafter(pairs[k].E, 0.0));
            energies.push_back(std::nextafter(pairs[k].E, 1e9));
            energies.push_back(0.5 * (pairs[k - 1].E + pairs[k].E));
        }
        for (double E : energies) {
            // Only energies in (first, last] are valid for both muelem and the reference.
            if (!(E > pairs.front().E && E <= pairs.back().E)) continue;
            // Exact equality: muelem must pick the same pair and use the same formula as the
            // reference, down to the last bit.
            ASSERT_EQ(muelem(Z, E, mt), muelem_linear(Z, E, mt)) << Z << " " << E;
        }
    }
}

TEST(Muelem, FixtureFollowsItsPowerLaw) {
    // 10 Z E^-2.5 below the K edge, 80 Z E^-2.5 above.
    const MuTab& mt = fixture_mutab();
    const double edge = mt.items[25].pairs[6].E;  // Fe K edge of the fixture, 9.19 keV
    // The edge is stored as two pairs of equal energy.
    ASSERT_EQ(edge, mt.items[25].pairs[7].E);
    EXPECT_GT(edge, 9.0);
    // 9.5 keV lies above the edge, so the ratio is taken against the upper law; 5 and 2 keV use
    // the lower one.
    EXPECT_NEAR(muelem(26, 9.5, mt) / (80.0 * 26 * std::pow(9.5, -2.5)), 1.0, 1e-5);
    EXPECT_NEAR(muelem(26, 5.0, mt) / (10.0 * 26 * std::pow(5.0, -2.5)), 1.0, 1e-5);
    EXPECT_NEAR(muelem(26, 2.0, mt) / (10.0 * 26 * std::pow(2.0, -2.5)), 1.0, 1e-5);
}

TEST(Muelem, OutsideTheTableIsFatal) {
    // Three entries (Z 1 to 3) in a table that accepts Z 1 to 94.
    const MuTab mt = mutab_from(emutable(3, [](int) { return "1.0 1000.0 10.0 10.0\n"; }));
    struct Case {
        int Z;
        double E;
        const char* message;
    } cases[] = {
        {0, 5.0, "Atomic number 0 is out of range \n"},
        {95, 5.0, "Atomic number 95 is out of range \n"},
        {-3, 5.0, "Atomic number -3 is out of range \n"},
        {4, 5.0, "No mass-absorption data for element 4 (at 5 keV) \n"},
        {2, 1.0, "Energy 1 keV outside the mass-absorption table of element 2 \n"},
        {2, 0.5, "Energy 0.5 keV outside the mass-absorption table of element 2 \n"},
        {2, 10.5, "Energy 10.5 keV outside the mass-absorption table of element 2 \n"},
        {2, NAN, "Energy nan keV outside the mass-absorption table of element 2 \n"},
        {2, INFINITY, "Energy inf keV outside the mass-absorption table of element 2 \n"},
    };
    // Z 4 passes the range check but has no entry. E = 1.0 equals the first energy and is refused,
    // since an energy must lie above it. NaN fails every comparison.
    for (const auto& c : cases) EXPECT_EQ(fatal_text([&] { muelem(c.Z, c.E, mt); }), c.message) << c.Z << " " << c.E;
    // An entry without pairs has no valid energy.
    const MuTab empty = mutab_from(emutable(1, [](int) { return ""; }));
    // An entry with no data lines parses to zero pairs instead of failing.
    EXPECT_EQ(empty.items[0].npairs(), 0);
    EXPECT_EQ(fatal_text([&] { muelem(1, 5.0, empty); }),
              "Energy 5 keV outside the mass-absorption table of element 1 \n");
}

TEST(Readmutable, NumberScanStopsFourCharactersBeforeTheEnd) {
    // After "1.0" fewer than five characters remain (" 5\n"): 5 is not read.
    EXPECT_EQ(fatal_text([] { mutab_from(emutable(1, [](int) { return "1.0 5\n"; })); }),
              "uneven number of coefs \n");
    // After "1.0", the text " 5.00\n" leaves six characters, enough for the scan, so the pair is
    // read.
    const MuTab mt = mutab_from(emutable(1, [](int) { return "1.0 5.00\n"; }));
    ASSERT_EQ(mt.items[0].npairs(), 1);
    EXPECT_EQ(mt.items[0].pairs[0].E, 1.0);
    EXPECT_EQ(mt.items[0].pairs[0].mu, 5.0);
    // Trailing blanks: the scan that reads nothing ends the line.
    const MuTab tb = mutab_from(emutable(1, [](int) { return "1.0 5.00 2.0 3.00      \n"; }));
    EXPECT_EQ(tb.items[0].npairs(), 2);
}

TEST(Readmutable, LineBufferOfTheFamily) {
    // One data line of two numbers 400 blanks apart: read whole in the
    // intensity family, in pieces of 299 characters in the fit family, whose
    // first piece holds one number only.
    const std::string text = emutable(1, [](int) { return "1.0" + std::string(400, ' ') + "10.0\n"; });
    EXPECT_EQ(mutab_from(text, kIntlayer).items[0].npairs(), 1);
    EXPECT_EQ(fatal_text([&] { mutab_from(text, kRxifit); }), "uneven number of coefs \n");
}

TEST(Readmutable, PairsNeverSpanTwoLines) {
    // The first line ends on an odd count and is rejected, even though the entry as a whole holds
    // six numbers.
    EXPECT_EQ(fatal_text([] { mutab_from(emutable(1, [](int) { return "1.0 10.0 2.0\n3.00 4.0 5.00\n"; })); }),
              "uneven number of coefs \n");
    // Pairs do carry on across lines: lines of two and four numbers give three pairs in all.
    const MuTab mt = mutab_from(emutable(1, [](int) { return "1.0 10.0\n2.0 5.0 3.0 2.50\n"; }));
    ASSERT_EQ(mt.items[0].npairs(), 3);
    EXPECT_EQ(mt.items[0].pairs[2].E, 3.0);
    EXPECT_EQ(mt.items[0].pairs[2].mu, 2.5);
    EXPECT_EQ(mt.items[0].Z, 1);
}

TEST(Readmutable, FormatErrors) {
    const std::string entry = "1.0 10.0 2.0 5.00\n";
    struct Case {
        const char* what;
        std::string text;
        std::string message;
    } cases[] = {
        {"no blank second line", "1\nx\nZ = 1\n\n" + entry + "\n",
         "No blank line found where it should be \nOffending line is x\n \nblank line is  \n"},
        {"no Z", "1\n\nA = 1\n\n" + entry + "\n", "Error in mass-absorption data table\nCannot find Z \n"},
        {"no equals sign", "1\n\nZ 1\n\n" + entry + "\n", "Error in mass-absorption data table\nCannot find = \n"},
        {"wrong Z", "2\n\nZ = 1\n\n" + entry + "\nZ = 3\n\n" + entry + "\n",
         "Error in mass-absorption data table\nCannot wrong at Z= 2 \n"},
        {"no blank line after the Z line", "1\n\nZ = 1\n" + entry + "\n", "No blank line found where it should be \n"},
        {"count does not convert", "x\n\n", "Cannot read the entry count in emutable.dat \n"},
        {"no closing blank line", "1\n\nZ = 1\n\n" + entry, "emutable.dat ends inside the entry of Z= 1 \n"},
        {"text among the numbers", "1\n\nZ = 1\n\n1.0 10.0 abc 2.0\n\n",
         "Cannot read a number in the entry of Z= 1 in emutable.dat \n"},
        {"energies decrease", "1\n\nZ = 1\n\n2.0 10.0 1.0 5.00\n\n",
         "Energies not in increasing order in the entry of Z= 1 in emutable.dat \n"},
    };
    // Entries must be numbered 1, 2, … in file order; in the wrong-Z case the message names the Z
    // expected, 2, not the 3 found.
    for (const auto& c : cases) EXPECT_EQ(fatal_text([&] { mutab_from(c.text); }), c.message) << c.what;
}

TEST(Readmutable, AtMost200NumbersPerEntry) {
    auto numbers = [](int n) {
        std::string s;
        // Each line holds one pair with rising energies 1, 3, 5, …, so only the count can fail:
        // 200 numbers make 100 pairs, and 202 exceed the limit.
        for (int i = 0; i < n; i += 2) s += cformat("%d.0 %d.00\n", i + 1, 100 + i);
        return s;
    };
    EXPECT_EQ(mutab_from(emutable(1, [&](int) { return numbers(200); })).items[0].npairs(), 100);
    EXPECT_EQ(fatal_text([&] { mutab_from(emutable(1, [&](int) { return numbers(202); })); }),
              "More than 200 numbers in the entry of Z= 1 in emutable.dat \n");
}

TEST(Printmutable, ListsEveryPair) {
    const MuTab mt = mutab_from(emutable(1, [](int) { return "1.0 1000.0 10.0 10.0\n"; }));
    // Prints the entry count, then for each entry its Z, its pair count and every pair with six
    // decimals.
    EXPECT_EQ(test::captured_stdout([&] { printmutable(mt); }),
              "Totaal aantal entries in tabel is 1 \n"
              "Z is 1 \n"
              "Aantal paren voor Z= 1 is 2\n"
              " E= 1.000000  mu is  1000.000000 \n"
              " E= 10.000000  mu is  10.000000 \n");
}

ELayer layer_of(std::initializer_list<El> els) {
    ELayer l;
    l.massthickness = 0.1;
    l.reeks = els;
    return l;
}

TEST(Mulayer, SumOfFractionsTimesElementCoefficients) {
    const MuTab& mt = fixture_mutab();
    // Each El holds a symbol, a weight fraction and Z; mulayer sums the fraction times muelem of
    // that Z.
    const ELayer feni = layer_of({{"Fe", 0.5, 26}, {"Ni", 0.5, 28}});
    for (double E : {2.0, 7.5, 20.0})
        EXPECT_NEAR(mulayer(E, feni, mt), 0.5 * (muelem(26, E, mt) + muelem(28, E, mt)), 1e-12 * muelem(26, E, mt));
    // A layer with no elements gives 0.0.
    EXPECT_EQ(mulayer(5.0, ELayer{}, mt), 0.0);
    // Fit family: a symbol that the index lacks has Z 0.
    EXPECT_EQ(fatal_text([&] { mulayer(5.0, layer_of({{"Xx", 1.0, 0}}), mt); }), "Atomic number 0 is out of range \n");
}

Spectra two_spectra() {
    Spectrum s;
    // Points are stored as wavelengths, lambda = kKevAngstrom / E, and the tests convert back the
    // same way; the second spectrum drops the 15 keV point and keeps four.
    for (double E : {2.0, 4.5, 7.1, 9.0, 15.0}) s.push_back({kKevAngstrom / E, 1.0});
    Spectrum t = s;
    t.pop_back();
    return {s, t};
}

ELayerSet sample() {
    ELayerSet set;
    set.setlagen.push_back(layer_of({{"Fe", 0.3, 26}, {"Cr", 0.2, 24}, {"Ni", 0.5, 28}}));
    set.setlagen.push_back(layer_of({{"Al", 0.6, 13}, {"Fe", 0.4, 26}}));
    return set;
}

TEST(MuLineTable, LayerSumEqualsMulayerAtThePointEnergy) {
    const MuTab& mt = fixture_mutab();
    const Spectra spectra = two_spectra();
    const ELayerSet set = sample();
    // The table holds kRxifit's line capacity and five points per line; fillmutab fills two lines,
    // one per spectrum.
    MuLineTable tab(kRxifit.line_capacity, 5);
    tab.fillmutab(set, 2, spectra, mt);
    for (int i = 0; i < 2; ++i)
        for (int k = 0; k < static_cast<int>(spectra[i].size()); ++k)
            for (const ELayer& layer : set.setlagen) {
                const double want = mulayer(kKevAngstrom / spectra[i][k].lambda, layer, mt);
                // Exact equality: the table holds the very value mulayer gives at the point's
                // energy.
                EXPECT_EQ(tab.mulayertab(i, k, layer), want) << i << " " << k;
            }
    EXPECT_EQ(tab.at(0, 26, 2), muelem(26, kKevAngstrom / spectra[0][2].lambda, mt));
    // Cells not written hold 0.0: an element not in the sample, a line not
    // filled, the point beyond the second spectrum.
    EXPECT_EQ(tab.at(0, 29, 0), 0.0);
    EXPECT_EQ(tab.at(2, 26, 0), 0.0);
    EXPECT_EQ(tab.at(1, 26, 4), 0.0);
    EXPECT_EQ(tab.mulayertab(1, 0, layer_of({{"Cu", 1.0, 29}})), 0.0);
}

TEST(MuLineTable, IndicesOutsideTheTableAreFatal) {
    const MuTab& mt = fixture_mutab();
    const Spectra spectra = two_spectra();
    const ELayer fe = layer_of({{"Fe", 1.0, 26}});
    MuLineTable tab(kAlphaconc.line_capacity, 5);
    // kAlphaconc allows 30 lines, so valid line indices run from 0 to 29 and point indices from 0
    // to 4.
    EXPECT_EQ(tab.line_capacity(), 30);
    EXPECT_EQ(fatal_text([&] { tab.mulayertab(30, 0, fe); }), "Line 30 beyond the 30 lines of the absorption table \n");
    EXPECT_EQ(fatal_text([&] { tab.mulayertab(-1, 0, fe); }), "Line -1 beyond the 30 lines of the absorption table \n");
    EXPECT_EQ(fatal_text([&] { tab.mulayertab(0, 5, fe); }),
              "Spectrum point 5 beyond the 5 points of the absorption table \n");
    // Z runs up to 102 in this table.
    EXPECT_EQ(fatal_text([&] { tab.at(0, 103, 0); }), "Atomic number 103 outside the absorption table \n");

    // With 31 copies of one spectrum, filling fails at line index 30.
    Spectra many(31, spectra[1]);
    EXPECT_EQ(fatal_text([&] { tab.fillmutab(sample(), 31, many, mt); }),
              "Line 30 beyond the 30 lines of the absorption table \n");
    // This table has room for four points, while the first spectrum has five.
    MuLineTable small(30, 4);
    EXPECT_EQ(fatal_text([&] { small.fillmutab(sample(), 1, spectra, mt); }),
              "Spectrum point 4 beyond the 4 points of the absorption table \n");
    // Asking for three lines with only two spectra fails on the third.
    EXPECT_EQ(fatal_text([&] { tab.fillmutab(sample(), 3, spectra, mt); }), "No spectrum for line 2 \n");
    ELayerSet unknown;
    unknown.setlagen.push_back(layer_of({{"Xx", 1.0, 0}}));
    EXPECT_EQ(fatal_text([&] { tab.fillmutab(unknown, 1, spectra, mt); }), "Atomic number 0 is out of range \n");
}

TEST(MuLineTable, PrintmutabListsWholeTensOfPoints) {
    // The pairs (1, 1000) and (100, 0.1) lie on 1000 E^-2.
    const MuTab mt = mutab_from(emutable(1, [](int) { return "1.0 1000.0 100.0 0.1\n"; }));
    Spectrum s;
    // All twelve points sit at 10 keV.
    for (int k = 0; k < 12; ++k) s.push_back({kKevAngstrom / 10.0, 1.0});
    MuLineTable tab(1, 12);
    ELayerSet set;
    set.setlagen.push_back(layer_of({{"H", 1.0, 1}}));
    tab.fillmutab(set, 1, {s}, mt);
    std::string want;
    for (int k = 0; k < 10; ++k) want += "10 ";  // 1000 E^-2 at 10 keV; 12 points print 10
    EXPECT_EQ(test::captured_stdout([&] { tab.printmutab(1, 0, 12); }), want);
}

}  // namespace
}  // namespace xrf
