// The calibration code in process: the fit arithmetic against the closed
// forms, the readers of the standard count, the standards and the measured
// intensities, and the whole run with a theoretical intensity chosen by the
// test (S = thickness x analyte fraction, P = 1), so that every result file
// can be checked exactly.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "calib/calib.h"
#include "core/format.h"
#include "intensity/intensity_fixture.h"
#include "intensity/primary.h"
#include "intensity/secondary.h"
#include "sample/elayers.h"
#include "support/fixture_tables.h"
#include "support/testutil.h"

namespace xrf {
namespace {

using calib::Matrix;

// Each value becomes its own row, so the matrix holds one standard per row and a single line in
// column 0, which is the line index the fit tests pass.
Matrix column(const std::vector<double>& v) {
    Matrix m;
    for (double x : v) m.push_back({x});
    return m;
}

// --- slope and spread -------------------------------------------------------

TEST(CalibFit, SlopeAndSpreadAgreeWithTheClosedForms) {
    // T are the theoretical intensities and M the measured ones, one per standard; slope and
    // spread are the expected results worked out by hand in each case's comment.
    struct Case {
        const char* what;
        std::vector<double> T, M;
        double slope, spread;
    } cases[] = {
        {"exact proportion", {1, 2}, {2, 4}, 2.0, 0.0},
        // A = 17, B = 14, R = 5/14, V = 5/392.
        {"three standards", {1, 2, 3}, {1, 2, 4}, 17.0 / 14.0, 100.0 * std::sqrt(5.0 / 392.0) / (17.0 / 14.0)},
        // The standard without the analyte adds nothing to A and B but its
        // M^2 = 25 to R: s = 10/5, V = 25 / 2 / 5.
        {"analyte absent from one standard", {0, 1, 2}, {5, 2, 4}, 2.0, 100.0 * std::sqrt(2.5) / 2.0},
        // A negative slope keeps the sign of the relative spread.
        {"negative slope", {1, 2}, {-1, -3}, -7.0 / 5.0, 100.0 * std::sqrt(0.2 / 1.0 / 5.0) / (-7.0 / 5.0)},
    };
    // The cases follow s = A / B with A = sum of M·T and B = sum of T², and spread = 100 · sqrt(R
    // / (n − 1) / B) / s, where R is the sum of the squared residuals (M − s·T)². For the negative
    // slope, T = (1, 2) and M = (−1, −3) give A = −7, B = 5 and R = 0.16 + 0.04 = 0.2.
    for (const auto& c : cases) {
        const Matrix T = column(c.T), M = column(c.M);
        // The trace flag is false here, so the fit prints nothing; the label only shows up in
        // fatal messages.
        const double s = calib::line_slope(T, M, 0, "Fe ka", false);
        EXPECT_DOUBLE_EQ(s, c.slope) << c.what;
        const double spread = calib::line_spread(T, M, 0, s, "Fe ka");
        // An exact proportion must give a spread of exactly 0, not merely a tiny one; the other
        // cases may differ by only 1e-12 relative to the expected value.
        if (c.spread == 0.0)
            EXPECT_EQ(spread, 0.0) << c.what;
        else
            EXPECT_NEAR(spread, c.spread, 1e-12 * std::fabs(c.spread)) << c.what;
    }
}

// Here 100 · sqrt(5/392) ≈ 11.294, and dividing by 17/14 ≈ 1.214 gives about 9.30.
TEST(CalibFit, ThreeStandardsGiveAboutNinePointThreePercent) {
    const Matrix T = column({1, 2, 3}), M = column({1, 2, 4});
    const double s = calib::line_slope(T, M, 0, "Fe ka", false);
    EXPECT_NEAR(calib::line_spread(T, M, 0, s, "Fe ka"), 9.30, 0.005);
}

TEST(CalibFit, UndefinedSlopesAndSpreadsAreFatal) {
    // Line 1 of two: no theoretical intensity, or nothing measured.
    const Matrix zeroT = {{1, 0}, {2, 0}}, someM = {{1, 2}, {2, 3}};
    // fatal_text returns the message of the fatal error raised inside the lambda, or "" when none
    // is raised.
    EXPECT_EQ(test::fatal_text([&] { calib::line_slope(zeroT, someM, 1, "Ni ka", false); }),
              "Line 1 (Ni ka) has theoretical intensity 0 in every standard: no slope \n");
    // T is nonzero in column 1 but M is all zero there, so A = 0 and the slope comes out as
    // exactly 0.
    const Matrix T = {{1, 1}, {2, 2}}, zeroM = {{1, 0}, {2, 0}};
    const double s = calib::line_slope(T, zeroM, 1, "Mn ka", false);
    EXPECT_EQ(s, 0.0);
    EXPECT_EQ(test::fatal_text([&] { calib::line_spread(T, zeroM, 1, s, "Mn ka"); }),
              "Line 1 (Mn ka) has slope 0: no relative spread \n");
    // With a single standard, n − 1 would be 0, so the spread is refused whatever slope is passed
    // in.
    const Matrix oneT = column({2}), oneM = column({3});
    EXPECT_EQ(test::fatal_text([&] { calib::line_spread(oneT, oneM, 0, 1.5, "Cr ka"); }),
              "Line 0 (Cr ka): at least 2 standards needed for the spread of the slope \n");
    // Sums that overflow.
    const Matrix bigT = column({1e200, 1e200}), bigM = column({1e300, 1e300});
    EXPECT_EQ(test::fatal_text([&] { calib::line_slope(bigT, bigM, 0, "Fe ka", false); }),
              "Line 0 (Fe ka): the slope is not a finite number \n");
}

// Only column 1 is fitted, so each trace line shows that column's T ("rxi") and M ("meas") in %g
// form, which is why 1e-7 prints as 1e-07.
TEST(CalibFit, TracePrintsEveryStandardAsItIsAdded) {
    const Matrix T = {{1, 0.5}, {2, 0.25}}, M = {{2, 7}, {4, 1e-7}};
    const std::string out = test::captured_stdout([&] { calib::line_slope(T, M, 1, "Cr ka", true); });
    EXPECT_EQ(out, "sample 0 rxi 0.5 meas 7\nsample 1 rxi 0.25 meas 1e-07\n");
    // With the trace flag off, the same fit writes nothing to standard output.
    EXPECT_EQ(test::captured_stdout([&] { calib::line_slope(T, M, 1, "Cr ka", false); }), "");
}

// Fe has T = (1, 2) and M = (2, 4), giving slope 2; Cr has T = (1, 1) and M = (0, 0), giving slope
// 0.
TEST(CalibFit, EverySlopeIsTracedBeforeAnySpread) {
    const Matrix T = {{1, 1}, {2, 1}}, M = {{2, 0}, {4, 0}};
    // The second line has slope 0: a valid slope, traced with the first;
    // only its spread is undefined.
    std::vector<double> slopes;
    // line_slopes fits the lines in order and traces each standard of each line. The four trace
    // lines all appear even though one slope is 0.
    const std::string out =
        test::captured_stdout([&] { slopes = calib::line_slopes(T, M, {"Fe ka", "Cr ka"}, true); });
    EXPECT_EQ(out, "sample 0 rxi 1 meas 2\nsample 1 rxi 2 meas 4\nsample 0 rxi 1 meas 0\nsample 1 rxi 1 meas 0\n");
    EXPECT_EQ(slopes, (std::vector<double>{2.0, 0.0}));
    EXPECT_EQ(test::fatal_text([&] { calib::line_spreads(T, M, slopes, {"Fe ka", "Cr ka"}); }),
              "Line 1 (Cr ka) has slope 0: no relative spread \n");
}

// --- readers ----------------------------------------------------------------

TEST(CalibReaders, StandardCountFrom2To40) {
    // n is the expected count; it stays 0 when the reader fails, because the assignment in the
    // lambda is never reached.
    struct Case {
        const char* text;
        int n;
        const char* fatal;
    } cases[] = {
        {"2\n", 2, ""},
        {"  40 1 1.0", 40, ""},
        {"41\n", 0, "More than 40 standards in ./data/concset.dat: 41 \n"},
        {"1\n", 0, "At least 2 standards needed in ./data/concset.dat, found 1 \n"},
        {"0\n", 0, "At least 2 standards needed in ./data/concset.dat, found 0 \n"},
        {"-3\n", 0, "At least 2 standards needed in ./data/concset.dat, found -3 \n"},
        {"two\n", 0, "Sample file ./data/concset.dat: number of standards expected, found two \n"},
        {"", 0, "Sample file ./data/concset.dat ends where the number of standards is expected \n"},
    };
    for (const auto& c : cases) {
        // f.get() passes the reader the underlying stream of the text_stream helper.
        auto f = test::text_stream(c.text);
        int n = 0;
        EXPECT_EQ(test::fatal_text([&] { n = calib::read_standard_count(f.get()); }), c.fatal) << c.text;
        EXPECT_EQ(n, c.n) << c.text;
    }
}

// Values fill the matrix row by row, one row per standard and one column per line. Blank lines,
// tabs and spaces all separate values, and 4e-1 reads as 0.4.
TEST(CalibReaders, IntsetIsStandardMajorWithFreeLineBreaks) {
    auto f = test::text_stream("1 2\n3\n\n  4e-1\t5 6.5\n");
    Matrix M(2, std::vector<double>(3));
    calib::read_intset(f.get(), M);
    EXPECT_EQ(M, (Matrix{{1, 2, 3}, {0.4, 5, 6.5}}));
}

TEST(CalibReaders, ShortMalformedOrLongIntsetIsFatal) {
    struct Case {
        const char* text;
        const char* fatal;
    } cases[] = {
        {"1 2 3\n", "./data/intset.dat ends before the intensity of line 1 in standard 1 \n"},
        {"", "./data/intset.dat ends before the intensity of line 0 in standard 0 \n"},
        {"1 2 x 4\n", "./data/intset.dat: intensity of line 0 in standard 1 is not a number: x \n"},
        {"1 2 3 4,5\n", "./data/intset.dat: intensity of line 1 in standard 1 is not a number: 4,5 \n"},
        {"1 nan 3 4\n", "./data/intset.dat: intensity of line 1 in standard 0 is not a number: nan \n"},
        {"1 2 inf 4\n", "./data/intset.dat: intensity of line 0 in standard 1 is not a number: inf \n"},
        {"1 2 3 4 5\n", "./data/intset.dat holds more than the 4 intensities of 2 standards and 2 lines \n"},
    };
    // A fifth value is reported as too many once all four slots are filled.
    for (const auto& c : cases) {
        auto f = test::text_stream(c.text);
        Matrix M(2, std::vector<double>(2));
        EXPECT_EQ(test::fatal_text([&] { calib::read_intset(f.get(), M); }), c.fatal) << c.text;
    }
}

// --- the run with a chosen theoretical intensity ----------------------------

// A calibration working directory: fixture tables, settings, a two-point
// spectrum, the compound list, the line list, standards and intensities.
class CalibRun : public ::testing::Test {
protected:
    // The spectrum has two points at 20 and 30 keV. The compound list includes Fe2O3, so a
    // compound made of two elements can be tested, and the default line list holds one line.
    void SetUp() override {
        test::FixtureTables().write(dir.path());
        test::write_file(dir / "spectrum.dat", "2\n20.0 1.0\n30.0 0.5\n");
        test::write_file(dir / "data/pwsettings.dat", "XRF 1.0 1.0 1.0 45.0 45.0\n");
        test::write_file(dir / "data/complist.dat",
                         "Fe iron AT 1 Fe 1\nCr chromium AT 1 Cr 1\nFe2O3 hematite AT 2 Fe 2 O 3\n");
        deflines("Fe ka 1.0\n");
    }
    void deflines(const std::string& text) { test::write_file(dir / "data/deflines.dat", text); }
    void concset(const std::string& text) { test::write_file(dir / "data/concset.dat", text); }
    void intset(const std::string& text) { test::write_file(dir / "data/intset.dat", text); }
    std::string file(const std::string& rel) { return test::read_file(dir / rel); }

    // S = mass thickness x fraction of the analyte in layer 0 (0 when the
    // standard lacks it), P = pure, as given.
    static calib::TheoryFn chosen(double pure = 1.0) {
        // The spectrum and pure layer are ignored. The analyte is matched by symbol in layer 0 of
        // the standard, which holds the elements left after its compounds have been expanded.
        return [pure](const char* sym, const char*, const ELayerSet& st, const ELayer&, const Spectrum&) {
            const ELayer& l = getelayer(st, 0);
            for (const El& e : l.reeks)
                if (e.sym == sym) return calib::LineSums{l.massthickness * e.fractie, pure};
            return calib::LineSums{0.0, pure};
        };
    }

    // Runs the calibration; returns the fatal text ("" when none) and puts
    // the standard output in out.
    std::string run(const calib::CalibVariant& v, const calib::TheoryFn& theory, std::string* out = nullptr) {
        // Changing into the working directory lets the relative ./data paths of the program
        // resolve there. Capturing standard output around fatal_text keeps whatever was printed
        // before a fatal error.
        test::ScopedCwd cwd(dir.path());
        std::string text;
        const std::string printed = test::captured_stdout([&] {
            text = test::fatal_text([&] {
                // Inputs are loaded before the theory runs, so loader faults come out as the fatal
                // text; the check that calibrate returns 0 is only reached when no fatal occurs.
                const calib::CalibInputs in = calib::load_inputs(v);
                EXPECT_EQ(calib::calibrate(v, in, theory), 0);
            });
        });
        if (out) *out = printed;
        return text;
    }

    test::TempDir dir;
};

// T = (1, 2) and M = (2, 4) give A = 10 and B = 5, so s = 2 and R = 0. Each calib0.dat line holds
// T, M and the fitted s·T.
TEST_F(CalibRun, TwoStandardsOnOneProportionGiveSlopeTwoAndNoSpread) {
    concset("2\n1 1.0\nFe 1.0\n1 2.0\nFe 1.0\n");
    intset("2\n4\n");
    EXPECT_EQ(run(calib::kCalslopeVariant, chosen()), "");
    EXPECT_EQ(file("data/calibres.dat"), "2.000000e+00\n");
    EXPECT_EQ(file("data/stdevcal.dat"), "Lijn nr 0 stdev slope 0.000000e+00 procent\n");
    EXPECT_EQ(file("data/calib0.dat"), "1 2 2\n2 4 4\n");
}

// A = 17 and B = 14 as in the fit test, so the point file holds T, M and s·T for each of the three
// standards.
TEST_F(CalibRun, ThreeStandardsAndTheRelativeIntensity) {
    // S = (4, 8, 12) and P = 4: calslope divides, T = (1, 2, 3).
    concset("3\n1 4.0\nFe 1.0\n1 8.0\nFe 1.0\n1 12.0\nFe 1.0\n");
    intset("1 2 4\n");
    EXPECT_EQ(run(calib::kCalslopeVariant, chosen(4.0)), "");
    const double s = 17.0 / 14.0;
    EXPECT_EQ(file("data/calibres.dat"), cformat("%e\n", s));
    EXPECT_EQ(file("data/stdevcal.dat"),
              cformat("Lijn nr 0 stdev slope %e procent\n", 100.0 * std::sqrt(5.0 / 392.0) / s));
    EXPECT_EQ(file("data/calib0.dat"), cformat("1 1 %g\n2 2 %g\n3 4 %g\n", s, 2 * s, 3 * s));
}

// P = 4 is ignored here, so T = S = (1, 2) and the slope stays 2. The fit is traced, then the
// closing messages are printed, and then the slope is printed as "%g ".
TEST_F(CalibRun, CaltraceTakesTheUndividedIntensityAndTracesTheFit) {
    concset("2\n1 1.0\nFe 1.0\n1 2.0\nFe 1.0\n");
    intset("2\n4\n");
    std::string out;
    EXPECT_EQ(run(calib::kCaltraceVariant, chosen(4.0), &out), "");
    EXPECT_EQ(out,
              "sample 0 rxi 1 meas 2\nsample 1 rxi 2 meas 4\n"
              "Na flush\nna close fpcalres \nNa printen calibres.dat \n"
              "2 \n");
    EXPECT_EQ(file("data/calibres.dat"), "2.000000e+00\n");
    EXPECT_EQ(file("data/calib0.dat"), "1 2 2\n2 4 4\n");
}

// The chosen theory bypasses the spectrum loop, so calslope's own code prints nothing at all.
TEST_F(CalibRun, CalslopePrintsNothingOfItsOwnOutsideTheSpectrumLoop) {
    concset("2\n1 1.0\nFe 1.0\n1 2.0\nFe 1.0\n");
    intset("2 4");
    std::string out;
    EXPECT_EQ(run(calib::kCalslopeVariant, chosen(), &out), "");
    EXPECT_EQ(out, "");
}

TEST_F(CalibRun, EleventhLineWritesCalib10) {
    std::string lines, meas;
    for (int j = 0; j < 11; ++j) lines += "Fe ka 1.0\n";
    deflines(lines);
    concset("2\n1 1.0\nFe 1.0\n1 2.0\nFe 1.0\n");
    for (int i = 1; i <= 2; ++i)
        for (int j = 0; j < 11; ++j) meas += cformat("%d ", i * (j + 1));
    intset(meas);
    EXPECT_EQ(run(calib::kCalslopeVariant, chosen()), "");
    EXPECT_EQ(file("data/calib10.dat"), "1 11 11\n2 22 22\n");
    EXPECT_EQ(file("data/calib9.dat"), "1 10 10\n2 20 20\n");
    std::string slopes;
    for (int j = 0; j < 11; ++j) slopes += cformat("%e\n", j + 1.0);
    EXPECT_EQ(file("data/calibres.dat"), slopes);
}

// Standard 2 holds Fe and Cr at 0.5 each, which gives it T = 0.5 for both lines.
TEST_F(CalibRun, AbsentAnalyteGivesZeroAndTheSlopeOfTheOthers) {
    deflines("Fe ka 1.0\nCr ka 1.0\n");
    // Fe2O3 spreads its fraction over Fe and O; the second standard has no
    // Fe, the first no Cr.
    concset("3\n1 1.0\nFe 1.0\n1 1.0\nCr 1.0\n2 1.0\nFe 0.5\nCr 0.5\n");
    // Values are read per standard: "3 0.1" gives Fe and Cr of standard 0.
    intset("3 0.1\n5 2\n1.5 1\n");
    EXPECT_EQ(run(calib::kCalslopeVariant, chosen()), "");
    // Fe: T = (1, 0, 0.5), M = (3, 5, 1.5): s = 3.75 / 1.25 = 3, R = 25.
    // Cr: T = (0, 1, 0.5), M = (0.1, 2, 1): s = 2.5 / 1.25 = 2, R = 0.01.
    EXPECT_EQ(file("data/calibres.dat"), cformat("%e\n%e\n", 3.0, 2.0));
    EXPECT_EQ(file("data/stdevcal.dat"),
              cformat("Lijn nr 0 stdev slope %e procent\nLijn nr 1 stdev slope %e procent\n",
                      100.0 * std::sqrt(25.0 / 2.0 / 1.25) / 3.0, 100.0 * std::sqrt(0.01 / 2.0 / 1.25) / 2.0));
    // The standard without Fe still gets a point line, with T = 0 and a fitted value of 0.
    EXPECT_EQ(file("data/calib0.dat"), "1 3 3\n0 5 0\n0.5 1.5 1.5\n");
}

// Opening intset.dat fails before calibres.dat is created, so no result file is truncated.
TEST_F(CalibRun, MissingIntsetLeavesEarlierResultsUntouched) {
    concset("2\n1 1.0\nFe 1.0\n1 2.0\nFe 1.0\n");
    for (const char* f : {"data/calibres.dat", "data/stdevcal.dat", "data/calib0.dat"})
        test::write_file(dir / f, "earlier\n");
    EXPECT_EQ(run(calib::kCalslopeVariant, chosen()), "Cannot open file ./data/intset.dat \n");
    for (const char* f : {"data/calibres.dat", "data/stdevcal.dat", "data/calib0.dat"})
        EXPECT_EQ(file(f), "earlier\n") << f;
}

// Each case carries the expected fatal message and the exact contents calibres.dat must have
// afterwards.
TEST_F(CalibRun, FaultsFoundAfterTheTheoryKeepTheResultsWrittenBefore) {
    // calibres.dat is created anew once intset.dat is open, and written whole
    // before any spread is formed; stdevcal.dat and the point files of an
    // earlier run stay when the run ends before them.
    struct Case {
        const char* what;
        const char* deflines;
        const char* concset;
        const char* intset;
        const char* fatal;
        std::string calibres;
    } cases[] = {
        {"short intset", "Fe ka 1.0\n", "2\n1 1.0\nFe 1.0\n1 2.0\nFe 1.0\n", "2\n",
         "./data/intset.dat ends before the intensity of line 0 in standard 1 \n", ""},
        {"malformed intset", "Fe ka 1.0\n", "2\n1 1.0\nFe 1.0\n1 2.0\nFe 1.0\n", "2 four\n",
         "./data/intset.dat: intensity of line 0 in standard 1 is not a number: four \n", ""},
        {"analyte in no standard", "Fe ka 1.0\nCr ka 1.0\n", "2\n1 1.0\nFe 1.0\n1 2.0\nFe 1.0\n", "1 0 2 0\n",
         "Line 1 (Cr ka) has theoretical intensity 0 in every standard: no slope \n", ""},
        // Fe: T = (1, 0), M = (0, 0); Cr: T = (0, 2), M = (1, 2): s = 4 / 4.
        {"nothing measured", "Fe ka 1.0\nCr ka 1.0\n", "2\n1 1.0\nFe 1.0\n1 2.0\nCr 1.0\n", "0 1 0 2\n",
         "Line 0 (Fe ka) has slope 0: no relative spread \n", cformat("%e\n%e\n", 0.0, 1.0)},
        // Fe: T = (1, 2), M = (2, 4): s = 2; Cr: T = (0, 2), M = (0, 0).
        {"nothing measured of the last line", "Fe ka 1.0\nCr ka 1.0\n", "2\n1 1.0\nFe 1.0\n2 4.0\nFe 0.5\nCr 0.5\n",
         "2 0 4 0\n", "Line 1 (Cr ka) has slope 0: no relative spread \n", cformat("%e\n%e\n", 2.0, 0.0)},
    };
    for (const auto& c : cases) {
        deflines(c.deflines);
        concset(c.concset);
        intset(c.intset);
        // The three result files are reset before every program run, so a file that was never
        // rewritten still reads "earlier".
        for (const char* f : {"data/calibres.dat", "data/stdevcal.dat", "data/calib0.dat"})
            test::write_file(dir / f, "earlier\n");
        // chosen() has P = 1, so both variants get the same T and must end the same way.
        for (const calib::CalibVariant* v : {&calib::kCalslopeVariant, &calib::kCaltraceVariant}) {
            EXPECT_EQ(run(*v, chosen()), c.fatal) << c.what;
            EXPECT_EQ(file("data/calibres.dat"), c.calibres) << c.what;
            for (const char* f : {"data/stdevcal.dat", "data/calib0.dat"})
                EXPECT_EQ(file(f), "earlier\n") << c.what << ": " << f;
        }
    }
}

// The trace shows both lines' fits and the closing messages before the slope-0 fatal is raised.
// The temporary directory is fresh for each test, so the files after that point do not exist.
TEST_F(CalibRun, SlopeZeroEndsTheRunAfterTheClosingTraceOfCalibres) {
    deflines("Fe ka 1.0\nCr ka 1.0\n");
    concset("2\n1 1.0\nFe 1.0\n2 4.0\nFe 0.5\nCr 0.5\n");
    intset("2 0 4 0\n");
    std::string out;
    EXPECT_EQ(run(calib::kCaltraceVariant, chosen(), &out), "Line 1 (Cr ka) has slope 0: no relative spread \n");
    EXPECT_EQ(out,
              "sample 0 rxi 1 meas 2\nsample 1 rxi 2 meas 4\nsample 0 rxi 0 meas 0\nsample 1 rxi 2 meas 0\n"
              "Na flush\nna close fpcalres \nNa printen calibres.dat \n");
    EXPECT_FALSE(std::filesystem::exists(dir / "data/stdevcal.dat"));
    EXPECT_FALSE(std::filesystem::exists(dir / "data/calib0.dat"));
}

// Making each result path a directory in turn shows how far the run gets before it fails.
TEST_F(CalibRun, ResultFileThatCannotBeCreatedIsFatal) {
    concset("2\n1 1.0\nFe 1.0\n1 2.0\nFe 1.0\n");
    intset("2 4\n");
    // A directory in the way of a file.
    std::filesystem::create_directories(dir / "data/calibres.dat");
    test::write_file(dir / "data/stdevcal.dat", "earlier\n");
    EXPECT_EQ(run(calib::kCalslopeVariant, chosen()), "Cannot open file ./data/calibres.dat\n");
    EXPECT_EQ(file("data/stdevcal.dat"), "earlier\n");
    // caltrace fails before its fit traces anything.
    std::string out;
    // The failure comes before the fit, so caltrace prints no trace lines.
    EXPECT_EQ(run(calib::kCaltraceVariant, chosen(), &out), "Cannot open file ./data/calibres.dat\n");
    EXPECT_EQ(out, "");
    // calibres.dat is created before intset.dat is read.
    intset("2 four\n");
    EXPECT_EQ(run(calib::kCalslopeVariant, chosen()), "Cannot open file ./data/calibres.dat\n");
    intset("2 4\n");
    std::filesystem::remove(dir / "data/calibres.dat");

    // These steps replace the earlier stdevcal.dat file with a directory of the same name.
    std::filesystem::create_directories(dir / "data/stdevcal.dat.d");
    std::filesystem::remove(dir / "data/stdevcal.dat");
    std::filesystem::rename(dir / "data/stdevcal.dat.d", dir / "data/stdevcal.dat");
    EXPECT_EQ(run(calib::kCalslopeVariant, chosen()), "Cannot open file ./data/stdevcal.dat\n");
    // calibres.dat was written in full before stdevcal.dat failed to open.
    EXPECT_EQ(file("data/calibres.dat"), "2.000000e+00\n");
    std::filesystem::remove(dir / "data/stdevcal.dat");

    // stdevcal.dat can be written again now, so the run gets as far as the first point file.
    std::filesystem::create_directories(dir / "data/calib0.dat");
    EXPECT_EQ(run(calib::kCaltraceVariant, chosen()), "Cannot open file ./data/calib0.dat\n");
}

// counting runs once per line for each standard and returns nonzero sums, so the number of calls
// shows how many standards reached the theory.
TEST_F(CalibRun, CountOfStandardsIsCheckedBeforeAnyStandardIsRead) {
    int calls = 0;
    const calib::TheoryFn counting = [&](const char*, const char*, const ELayerSet&, const ELayer&,
                                         const Spectrum&) {
        ++calls;
        return calib::LineSums{1.0, 1.0};
    };
    concset("41\n");
    EXPECT_EQ(run(calib::kCalslopeVariant, counting), "More than 40 standards in ./data/concset.dat: 41 \n");
    concset("1\n1 1.0\nFe 1.0\n");
    EXPECT_EQ(run(calib::kCalslopeVariant, counting),
              "At least 2 standards needed in ./data/concset.dat, found 1 \n");
    // Counts outside 2 to 40 are rejected before any standard block is read or computed.
    EXPECT_EQ(calls, 0);
    // Fewer blocks than announced.
    concset("3\n1 1.0\nFe 1.0\n1 2.0\nFe 1.0\n");
    EXPECT_EQ(run(calib::kCalslopeVariant, counting),
              "Sample file ./data/concset.dat ends where the compound count is expected \n");
    // Two calls show that the theory ran for each standard as it was read, before the missing
    // third block was found.
    EXPECT_EQ(calls, 2);
}

// unexcited returns S = 0 and P = 0, as if the spectrum does not excite the line at all.
TEST_F(CalibRun, LineTheSpectrumCannotExciteIsFatalInCalslopeOnly) {
    concset("2\n1 1.0\nFe 1.0\n1 2.0\nFe 1.0\n");
    intset("2 4\n");
    const auto unexcited = [](const char*, const char*, const ELayerSet&, const ELayer&, const Spectrum&) {
        return calib::LineSums{0.0, 0.0};
    };
    // calslope divides S by P, so a zero P stops the run before any division takes place.
    EXPECT_EQ(run(calib::kCalslopeVariant, unexcited),
              "Line 0 (Fe ka): pure-element intensity 0, the spectrum does not excite the line \n");
    // caltrace does not use P; its T are 0, so there is no slope.
    EXPECT_EQ(run(calib::kCaltraceVariant, unexcited),
              "Line 0 (Fe ka) has theoretical intensity 0 in every standard: no slope \n");
}

// The Fe2O3 standard at 3.5 is followed by pure Cr at 2.0.
TEST_F(CalibRun, TheoryGetsTheStandardThePureLayerAndAFreshSpectrum) {
    concset("2\n2 3.5\nFe2O3 0.8\nCr 0.2\n1 2.0\nCr 1.0\n");
    intset("2 4\n");
    std::vector<std::string> seen;
    const calib::TheoryFn recording = [&](const char* sym, const char* line, const ELayerSet& st, const ELayer& pure,
                                          const Spectrum& spectrum) {
        const ELayer& l = getelayer(st, 0);
        std::string s = cformat("%s %s: %d layer, t %g, pure %s %g %g, %zu points %g %g;", sym, line, st.nlayers(),
                                l.massthickness, pure.reeks.at(0).sym.c_str(), pure.reeks.at(0).fractie,
                                pure.massthickness, spectrum.size(), spectrum.at(0).lambda, spectrum.at(1).intensity);
        for (const El& e : l.reeks) s += cformat(" %s", e.sym.c_str());
        seen.push_back(s);
        // Returning 2 and then 3 gives nonzero T that differ, so the fit that follows is well
        // defined.
        return calib::LineSums{1.0 + static_cast<double>(seen.size()), 1.0};
    };
    EXPECT_EQ(run(calib::kCalslopeVariant, recording), "");
    // The first point's wavelength is 12.396/20 and the second point's intensity is 0.5; every
    // call must see both points exactly like this.
    const std::string points = cformat("2 points %g %g;", 12.396 / 20.0, 0.5);
    // Fe2O3 at 0.8 and Cr at 0.2 expand to the elements O, Cr and Fe, and the pure layer is Fe
    // alone at mass thickness 100.
    EXPECT_EQ(seen, (std::vector<std::string>{"Fe ka: 1 layer, t 3.5, pure Fe 1 100, " + points + " O Cr Fe",
                                              "Fe ka: 1 layer, t 2, pure Fe 1 100, " + points + " Cr"}));
}

// --- the spectrum loop -------------------------------------------------------

// The loop with the resolved per-line forms against the same loop written
// with pilabda and enhsumwl by name: the same sums to the bit and the same
// prints, with and without the analyte in the standard, below, at and
// above the Fe K edge and on both sides of the Zr K edge.
TEST(CalibSpectrumSums, ResolvedFormsGiveTheSumsAndPrintsOfTheCallsByName) {
    // The spectrum points lie below the Fe K edge, at it and above it, and on both sides of the Zr
    // K edge, with intensity 0.1·E.
    const auto ad = test::load_fixture_tables(kCalslope);
    const Settings settings = test::fixture_settings();
    const IntensityContext ctx(kCalslope, *ad, settings);
    Spectrum spectrum;
    for (double E : {5.0, test::fx_edge(26, 0), 15.0, 21.0, 25.0, 30.0})
        spectrum.push_back(SpecPt{12.396 / E, 0.1 * E});
    // The Fe–Zr standard lets Zr enhance Fe, while the pure Cr layer lacks the analyte altogether.
    const ELayerSet standards[] = {test::one_layer(test::make_layer(0.3, {{26, 0.7}, {40, 0.3}})),
                                   test::one_layer(test::make_layer(1.0, {{24, 1.0}}))};
    const ELayer pure = newpurelayer("Fe", ad->elemtab);
    for (const calib::CalibVariant* v : {&calib::kCalslopeVariant, &calib::kCaltraceVariant}) {
        for (const ELayerSet& st : standards) {
            calib::LineSums resolved, by_name;
            const std::string out_resolved = test::captured_stdout(
                [&] { resolved = calib::spectrum_sums(ctx, *v, "Fe", "ka1", st, pure, spectrum); });
            const std::string out_by_name = test::captured_stdout([&] {
                for (size_t k = 0; k < spectrum.size(); ++k) {
                    const SpecPt& pt = spectrum[k];
                    // Only a variant with point_line set prints a line for each point before its
                    // intensities are computed.
                    if (v->point_line)
                        std::printf("Voor pilamba i is %d en intens %g lamda %g\n", static_cast<int>(k), pt.intensity,
                                    pt.lambda);
                    // p is the standard's primary intensity at this point and q is the pure
                    // element's, both weighted by the point's intensity. The enhancement e is
                    // computed from p.
                    const double p = pilabda(ctx, "Fe", "ka1", pt.lambda, getelayer(st, 0)) * pt.intensity;
                    const double q = pilabda(ctx, "Fe", "ka1", pt.lambda, pure) * pt.intensity;
                    const double e = enhsumwl(ctx, "Fe", "ka1", pt.lambda, st, 0, p);
                    // p + e is formed before it is added, because same_bits requires exactly the
                    // same order of rounding as the resolved sums.
                    by_name.S = by_name.S + (p + e);
                    by_name.P = by_name.P + q;
                }
            });
            EXPECT_TRUE(test::same_bits(resolved.S, by_name.S)) << resolved.S << " " << by_name.S;
            EXPECT_TRUE(test::same_bits(resolved.P, by_name.P)) << resolved.P << " " << by_name.P;
            EXPECT_EQ(out_resolved, out_by_name);
            // A positive P shows that the fixture spectrum does excite pure iron, so the equality
            // checks above are not just comparisons of zeros.
            EXPECT_GT(resolved.P, 0.0);
        }
    }
}

}  // namespace
}  // namespace xrf
