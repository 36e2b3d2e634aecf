/*
 * Tests the readers of spectrum.dat, pwsettings.dat and the line lists, each in a temporary
 * working directory that holds the files the readers open by relative path. Which list file is
 * opened, whether it has a measured column and how symbols are looked up all depend on the
 * Profile. Element lookups use a 30-element fixture table read with the same profile, since fit
 * and intensity families match symbols differently.
 */
#include "tables/inputs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "support/periotbl.h"
#include "support/testutil.h"

namespace xrf {
namespace {

using test::fatal_text;

// The table must be read with the same profile as the reader under test, because the symbol index
// depends on the family.
ElemTab elements(const Profile& p) {
    ElemTab t;
    readperio(test::text_stream(test::periotbl_text(30)).get(), t, p);
    return t;
}

using Files = std::vector<std::pair<std::string, std::string>>;

// A working directory with the given files.
struct WorkDir {
    // dir is declared before cwd, so cwd is destroyed first and the old directory is restored
    // before the temporary one is removed.
    test::TempDir dir;
    std::unique_ptr<test::ScopedCwd> cwd;
    explicit WorkDir(const Files& files) {
        // Files are written through dir's absolute path before the directory change, so nested
        // names such as data/lines.dat get their parent directories.
        for (const auto& [name, text] : files) test::write_file(dir / name, text);
        cwd = std::make_unique<test::ScopedCwd>(dir.path());
    }
};

TEST(Readspectrum, EnergiesBecomeWavelengths) {
    WorkDir w(Files{{"spectrum.dat", "3\n12.396 1.5e3\n6.198\t2.5\n\n24.792 0.0\n"}});
    const Spectrum s = readspectrum();
    ASSERT_EQ(s.size(), 3u);
    EXPECT_DOUBLE_EQ(s[0].lambda, 1.0);
    EXPECT_DOUBLE_EQ(s[1].lambda, 2.0);
    EXPECT_DOUBLE_EQ(s[2].lambda, 0.5);
    EXPECT_EQ(s[0].intensity, 1500.0);
    EXPECT_EQ(s[1].intensity, 2.5);
    // Read afresh at every call.
    test::write_file("spectrum.dat", "1\n1.2396 7\n");
    EXPECT_DOUBLE_EQ(readspectrum()[0].lambda, 10.0);
}

// A missing pair, a token that does not convert and a short file all give the same "not enough
// data" message, naming the array and index being read.
TEST(Readspectrum, Failures) {
    struct Case {
        const char* what;
        const char* text;  // nullptr: no file
        const char* message;
    } cases[] = {
        {"no file", nullptr, "Cannot open file spectrum.dat \n"},
        {"three points, two pairs", "3\n10 1\n20 2\n", "not enough data in spectrum.dat while reading lambda[2]\n"},
        {"energy does not convert", "2\n10 1\nx 2\n", "not enough data in spectrum.dat while reading lambda[1]\n"},
        {"intensity missing", "2\n10 1\n20\n", "not enough data in spectrum.dat while reading intensity[1]\n"},
        {"intensity does not convert", "1\n10 y\n", "not enough data in spectrum.dat while reading intensity[0]\n"},
        {"count does not convert", "n\n10 1\n", "Cannot read the number of points in spectrum.dat \n"},
        {"empty file", "", "Cannot read the number of points in spectrum.dat \n"},
        {"no points", "0\n", "Number of points 0 in spectrum.dat is not positive \n"},
        {"negative count", "-2\n10 1\n", "Number of points -2 in spectrum.dat is not positive \n"},
    };
    for (const auto& c : cases) {
        // dir is built before cwd in the loop body, so the old directory is restored before the
        // temporary one is removed.
        test::TempDir dir;
        if (c.text) test::write_file(dir / "spectrum.dat", c.text);
        test::ScopedCwd cwd(dir.path());
        EXPECT_EQ(fatal_text([] { readspectrum(); }), c.message) << c.what;
    }
}

// The fit family reads data/lines.dat with a measured column, and the intensity family reads
// data/deflines.dat without one. Angles are stored in radians: 45 degrees gives pi/4 and 90 gives
// pi/2.
TEST(Readsettings, AnglesInRadiansAndTheLabel) {
    struct Case {
        const Profile* profile;
        const char* list_file;
        const char* list;
    } cases[] = {
        {&kRxifit, "data/lines.dat", "Fe ka 1.0 0.35\n"},
        {&kIntsplit, "data/deflines.dat", "Fe ka 1.0\n"},
    };
    for (const auto& c : cases) {
        // The first line holds the label and two values, and the second holds h, the incidence and
        // take-off angles and a trailing 17 this test does not check.
        WorkDir w(Files{{"data/pwsettings.dat", "Philips_PW1480_settings_2 30.0 40.0\n2.5e-3 45 90 17\n"}, {c.list_file, c.list}});
        const RunInputs in = readsettings(*c.profile, elements(*c.profile));
        EXPECT_EQ(in.settings.setval1, 30.0);
        EXPECT_EQ(in.settings.setval2, 40.0);
        EXPECT_EQ(in.settings.hfact, 2.5e-3);
        EXPECT_DOUBLE_EQ(in.settings.psi1, std::numbers::pi / 4);
        EXPECT_DOUBLE_EQ(in.settings.psi2, std::numbers::pi / 2);
        // The label keeps the characters its storage holds.
        EXPECT_EQ(in.settings.setlabel, std::string("Philips_PW1480_settings_2").substr(0, c.profile->setlabel_capacity));
        ASSERT_EQ(in.nlines(), 1);
        EXPECT_EQ(in.lines[0].Z, 26);
    }
}

// Reading stops at the first number that is missing or does not convert,
// and the rest stay 0.0; since every term divides by the sines of the
// angles, a file that stops before them is refused, and so are angles whose
// sine is not positive, angles outside (0, 180) degrees whose sine is
// positive in floating point, and a factor h that is not positive.
TEST(Readsettings, AnglesMustBeThereWithAPositiveSine) {
    // In "lbl 1 2 x 60 60" reading stops at x, so both angles stay 0.0 and the incidence angle
    // counts as missing. 1e999 overflows to inf, whose sine is not positive. 405 degrees has the
    // sine of 45, so only the range test catches it, and -0 is refused as a factor.
    struct Case {
        const char* text;
        const char* message;
    } cases[] = {
        {"", "./data/pwsettings.dat holds no incidence angle \n"},
        {"lbl 1 2 3\n", "./data/pwsettings.dat holds no incidence angle \n"},
        {"lbl 1 2 x 60 60\n", "./data/pwsettings.dat holds no incidence angle \n"},
        {"lbl 1 2 3 60\n", "./data/pwsettings.dat holds no take-off angle \n"},
        {"lbl 1 2 3 0 60\n", "Incidence angle 0 degrees in ./data/pwsettings.dat: its sine is not positive \n"},
        {"lbl 1 2 3 60 -10\n", "Take-off angle -10 degrees in ./data/pwsettings.dat: its sine is not positive \n"},
        {"lbl 1 2 3 200 60\n", "Incidence angle 200 degrees in ./data/pwsettings.dat: its sine is not positive \n"},
        {"lbl 1 2 3 nan 60\n", "Incidence angle nan degrees in ./data/pwsettings.dat: its sine is not positive \n"},
        {"lbl 1 2 3 60 1e999\n", "Take-off angle inf degrees in ./data/pwsettings.dat: its sine is not positive \n"},
        {"lbl 1 2 inf 60 60\n", "Factor inf in ./data/pwsettings.dat is not a finite number \n"},
        // sin(pi) in floating point is 1.2e-16.
        {"lbl 1 2 3 180 60\n", "Incidence angle 180 degrees in ./data/pwsettings.dat is not between 0 and 180 degrees \n"},
        {"lbl 1 2 3 60 180\n", "Take-off angle 180 degrees in ./data/pwsettings.dat is not between 0 and 180 degrees \n"},
        {"lbl 1 2 3 405 60\n", "Incidence angle 405 degrees in ./data/pwsettings.dat is not between 0 and 180 degrees \n"},
        {"lbl 1 2 3 60 -200\n", "Take-off angle -200 degrees in ./data/pwsettings.dat is not between 0 and 180 degrees \n"},
        {"lbl 1 2 0 60 60\n", "Factor 0 in ./data/pwsettings.dat is not positive \n"},
        {"lbl 1 2 -1 60 60\n", "Factor -1 in ./data/pwsettings.dat is not positive \n"},
        {"lbl 1 2 -0 60 60\n", "Factor -0 in ./data/pwsettings.dat is not positive \n"},
    };
    for (const auto& c : cases) {
        // An empty deflines.dat is enough here, because every case fails on the settings before
        // any line is read.
        WorkDir w(Files{{"data/pwsettings.dat", c.text}, {"data/deflines.dat", ""}});
        EXPECT_EQ(fatal_text([] { readsettings(kIntscat, elements(kIntscat)); }), c.message) << c.text;
    }
    // The unused numbers may be 0, the factor as small as it likes; 179
    // degrees has a positive sine.
    WorkDir w(Files{{"data/pwsettings.dat", "lbl 0 0 1e-300 179 1\n"}, {"data/deflines.dat", ""}});
    // 1e-300 is accepted as a factor, and 179 degrees passes because its sine is positive.
    const Settings s = readsettings(kIntscat, elements(kIntscat)).settings;
    EXPECT_EQ(s.hfact, 1e-300);
    EXPECT_DOUBLE_EQ(s.psi1, 179.0 / 180.0 * std::numbers::pi);
}

TEST(Readsettings, MissingFiles) {
    {
        // The settings file is opened first, so its absence is reported even though the line list
        // exists.
        WorkDir w(Files{{"data/lines.dat", "Fe ka 1.0 0.35\n"}});
        EXPECT_EQ(fatal_text([] { readsettings(kRxifit, elements(kRxifit)); }),
                  "Cannot open file ./data/pwsettings.dat \n");
    }
    {
        // Each family opens its own list.
        WorkDir w(Files{{"data/pwsettings.dat", "a 1 2 3 4 5\n"}, {"data/lines.dat", "Fe ka 1.0 0.35\n"}});
        // kCaltrace is in the intensity family and looks for deflines.dat, so the lines.dat
        // present does not satisfy it.
        EXPECT_EQ(fatal_text([] { readsettings(kCaltrace, elements(kCaltrace)); }),
                  "Cannot open file ./data/deflines.dat \n");
    }
}

std::vector<LineRec> lines_from(const std::string& text, const Profile& p) {
    return readlines(test::text_stream(text).get(), p, elements(p));
}

// Reads only the measured column of the first n lines with the kRxifit profile.
std::vector<double> rxi_from(const std::string& text, int n) {
    return readrximeas(test::text_stream(text).get(), n, kRxifit);
}

// In the fit family a line is symbol, line name and value, optionally a second element with its
// value, and then the measured value last. An unknown symbol gives Z 0 instead of a fatal error.
TEST(Readlines, FitFamilyWithTheMeasuredColumn) {
    const std::string text =
        "Fe ka 1.0 0.35\n"
        "Fe ka 1.0 Cr 2.0 0.35\n"
        "Few  kb1   3.5 0.1 \n"  // only the first two characters of a symbol count
        "Xy la1 1.0 0.2\n";      // not in the index: Z 0
    const auto r = lines_from(text, kAlphafit);
    ASSERT_EQ(r.size(), 4u);
    EXPECT_EQ(r[0].Z, 26);
    EXPECT_EQ(r[0].line, "ka");
    EXPECT_EQ(r[0].val1, 1.0);
    EXPECT_EQ(r[0].z2, 0);
    EXPECT_EQ(r[0].val2, 0.0);
    EXPECT_EQ(r[1].z2, 24);
    EXPECT_EQ(r[1].val2, 2.0);
    EXPECT_EQ(r[2].Z, 26);
    EXPECT_EQ(r[2].line, "kb1");
    EXPECT_EQ(r[2].val1, 3.5);
    EXPECT_EQ(r[3].Z, 0);

    const auto rxi = rxi_from(text, 4);
    EXPECT_EQ(rxi, (std::vector<double>{0.35, 0.35, 0.1, 0.2}));
    // Only the first n lines are read.
    EXPECT_EQ(rxi_from(text + "garbage\n", 2), (std::vector<double>{0.35, 0.35}));
}

// Without the measured column, a fourth token always starts a second element. An unknown symbol is
// fatal here, unlike the fit family's Z 0.
TEST(Readlines, IntensityFamilyWithoutTheMeasuredColumn) {
    const auto r = lines_from("Fe ka 1.0\nFe ka 1.0 Cr 2.0\n", kIntlayer);
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].Z, 26);
    EXPECT_EQ(r[0].line, "ka");
    EXPECT_EQ(r[0].z2, 0);
    EXPECT_EQ(r[0].val2, 0.0);
    EXPECT_EQ(r[1].z2, 24);
    EXPECT_EQ(r[1].val2, 2.0);
    // A fourth token is a second element whatever it starts with: "1.5" is
    // looked up as a symbol, and the whole-symbol lookup does not know it.
    EXPECT_EQ(fatal_text([] { lines_from("Ni kb1 1.0 1.5 3.0\n", kIntlayer); }),
              "Element 1.5 not in element table \n");
    // Whole symbols: a three-letter symbol starting with Fe is not Fe.
    EXPECT_EQ(fatal_text([] { lines_from("Few ka 1.0\n", kIntsplit); }), "Element Few not in element table \n");
}

// Every field count is checked per family: the fit family needs the measured value even after a
// second element.
TEST(Readlines, MalformedListsAreFatal) {
    struct Case {
        const char* what;
        const Profile* profile;
        std::string text;
        std::string message;
    } cases[] = {
        {"three tokens in lines.dat", &kRxifit, "Fe ka 1.0\n", "Too few fields in line 1 of ./data/lines.dat \n"},
        {"second element without its number", &kRxifit, "Fe ka 1.0 Cr\n",
         "Too few fields in line 1 of ./data/lines.dat \n"},
        {"second element without the measured value", &kRxifit, "Fe ka 1.0 Cr 2.0\n",
         "Too few fields in line 1 of ./data/lines.dat \n"},
        {"two tokens in deflines.dat", &kIntsplit, "Fe ka\n", "Too few fields in line 1 of ./data/deflines.dat \n"},
        {"second element without its number", &kIntsplit, "Fe ka 1.0 Cr\n",
         "Too few fields in line 1 of ./data/deflines.dat \n"},
        {"a tab is no separator", &kIntsplit, "Fe ka\t1.0\n", "Too few fields in line 1 of ./data/deflines.dat \n"},
        {"empty line", &kIntsplit, "Fe ka 1.0\n\n", "Empty line 2 in ./data/deflines.dat \n"},
        {"blank line", &kRxifit, "   \nFe ka 1.0 0.3\n", "Empty line 1 in ./data/lines.dat \n"},
        {"number does not convert", &kIntsplit, "Fe ka one\n",
         "Cannot read the number one in line 1 of ./data/deflines.dat \n"},
    };
    for (const auto& c : cases) EXPECT_EQ(fatal_text([&] { lines_from(c.text, *c.profile); }), c.message) << c.what;
}

// kAlphaconc and kAlphathick hold at most 30 lines, and kRxifit takes a 31st.
TEST(Readlines, CapacityOfTheProgram) {
    std::string thirty;
    for (int i = 0; i < 30; ++i) thirty += "Fe ka 1.0 0.3\n";
    EXPECT_EQ(lines_from(thirty, kAlphaconc).size(), 30u);
    EXPECT_EQ(fatal_text([&] { lines_from(thirty + "Ni ka 1.0 0.3\n", kAlphathick); }),
              "More than 30 lines in ./data/lines.dat \n");
    EXPECT_EQ(lines_from(thirty + "Ni ka 1.0 0.3\n", kRxifit).size(), 31u);
}

// The line is 316 characters plus its newline. Its first 299-character piece holds only "Fe ka
// 1.0", which is too few fields for the fit family.
TEST(Readlines, LongLineComesInPieces) {
    // In the fit family a line is read in pieces of 299 characters, each a
    // record of its own; the intensity family's buffer holds 999.
    const std::string line = "Fe ka 1.0" + std::string(300, ' ') + "Ni 2.0\n";
    EXPECT_EQ(fatal_text([&] { lines_from(line, kRxifit); }), "Too few fields in line 1 of ./data/lines.dat \n");
    const auto r = lines_from(line, kIntscat);
    ASSERT_EQ(r.size(), 1u);
    // The intensity family reads the whole line, so Ni becomes the second element, Z 28.
    EXPECT_EQ(r[0].z2, 28);
}

TEST(Readrximeas, Failures) {
    EXPECT_EQ(fatal_text([] { rxi_from("Fe ka 1.0 0.35\n", 2); }), "./data/lines.dat ends before line 2 \n");
    // A lone minus sign is not a number to this reader.
    EXPECT_EQ(fatal_text([] { rxi_from("Fe ka 1.0 -\n", 1); }),
              "Cannot read the number - in line 1 of ./data/lines.dat \n");
    EXPECT_EQ(fatal_text([] { rxi_from("Fe ka 1.0 Cr 2.0 x\n", 1); }),
              "Cannot read the number x in line 1 of ./data/lines.dat \n");
    // With a second element present the measured value must come sixth; here it is missing.
    EXPECT_EQ(fatal_text([] { rxi_from("Fe ka 1.0 Cr 2.0\n", 1); }), "Too few fields in line 1 of ./data/lines.dat \n");
}

}  // namespace
}  // namespace xrf
