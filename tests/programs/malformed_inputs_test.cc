// Malformed inputs of every reader family, run as processes on a small
// working directory with the fixture tables: each row names a file, what it
// holds (a text, /dev/zero, a FIFO or a directory) and the message that must
// end standard output. Every row must end with exit status 1, the message on
// standard output and nothing on standard error, within the time limit.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>
#include <string>
#include <vector>

#include "core/format.h"
#include "support/fixture_tables.h"
#include "support/periotbl.h"
#include "support/process.h"
#include "support/testutil.h"

namespace xrf {
namespace {

namespace fs = std::filesystem;

// Each kind other than Text stands for input that no size limit in a reader can stop: the symbolic
// link makes the name resolve to an endless character device, and the FIFO has no writer, so a
// blocking open for reading would wait. Every non-Text row in this file expects the message "is
// not a regular file", and run_watched's limit turns a reader that did block or read on into a
// timed_out failure instead of a hung suite.
enum class Kind {
    Text,       // a regular file holding `content`
    DevZero,    // a symbolic link to /dev/zero: input that never ends
    Fifo,       // a FIFO that nobody writes
    Directory,  // a directory of that name
};

// One malformed input and the verdict on it; every other file of the run stays as the fixtures and
// the test's inputs give it.
struct Row {
    const char* file;  // relative to the working directory
    Kind kind;
    // Written only for Kind::Text; the other kinds pass an empty string, and its first 60
    // characters also label failures.
    std::string content;
    // The whole standard output when expect_rows runs exact, otherwise only its tail; every
    // message here ends in " \n".
    std::string message;
};

using Files = std::map<std::string, std::string>;

// Damages a fixture at one anchor: only the first occurrence is replaced, e.g.
// replace_first(periotbl, "103\n", "128\n") changes the element count and nothing after it. A
// missing anchor throws, so a fixture that no longer holds the text fails the test instead of
// running the program on an unaltered file, which would then pass its reader.
std::string replace_first(std::string text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    if (at == std::string::npos) throw std::runtime_error("fixture text lacks " + from);
    // std::string::replace edits the by-value copy in place, and that copy is what is returned.
    return text.replace(at, from.size(), to);
}

// The working directory of a run: the fixture tables, the program's inputs,
// then the row's file in place of its own.
void make_workdir(const fs::path& dir, const Files& inputs, const Row& row) {
    // Order matters: tables first, then the symlinked form-factor tables and the program's inputs,
    // and only then the row's file, so the row always replaces whatever the earlier steps put
    // under its name.
    test::FixtureTables().write(dir);
    // The form-factor tables of the fit family, as generated.
    fs::create_directory_symlink(fs::path(XRF_ATOMDATA_DIR) / "scattercoefs", dir / "scattercoefs");
    for (const auto& [name, text] : inputs) test::write_file(dir / name, text);
    const fs::path p = dir / row.file;
    // Removes the file the fixtures or inputs wrote under this name, since create_symlink, mkfifo
    // and create_directory all fail on a path that exists; on a missing path fs::remove returns
    // false without throwing.
    fs::remove(p);
    // Needed for names that sit in a subdirectory, such as data/zero.dat; on a directory that
    // exists it does nothing.
    fs::create_directories(p.parent_path());
    switch (row.kind) {
    case Kind::Text:
        test::write_file(p, row.content);
        break;
    case Kind::DevZero:
        // Reading through the link yields zero bytes for ever, so only a reader that refuses
        // non-regular files ends.
        fs::create_symlink("/dev/zero", p);
        break;
    case Kind::Fifo:
        // Mode 0600 and no process ever opens it for writing, so opening it to read would block; a
        // failed mkfifo throws rather than leaving the row to test a missing file.
        if (mkfifo(p.c_str(), 0600) != 0) throw std::runtime_error("mkfifo failed");
        break;
    case Kind::Directory:
        fs::create_directory(p);
        break;
    }
}

// The size check comes first so that s.size() - tail.size() cannot wrap around as size_t; e.g. s
// "abc", tail "bc" compares from position 1 and matches.
bool ends_with(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Runs program on every row. exact: standard output is the message alone
// (the program prints nothing before its readers are done).
void expect_rows(const char* program, const Files& inputs, const std::vector<Row>& rows, bool exact,
                 const std::string& stdin_text = "") {
    // Each row gets a fresh temporary directory, so the damage of one row never reaches the next.
    for (const Row& row : rows) {
        test::TempDir dir;
        make_workdir(dir.path(), inputs, row);
        // The console input lives in a second temporary directory, outside the program's working
        // directory; an empty stdin_text gives an empty file, so a program that asks a question
        // sees end of input at once.
        test::TempDir in;
        test::write_file(in / "stdin", stdin_text);
        // The 30-second limit is what turns a reader stuck on a FIFO or on /dev/zero into
        // r.timed_out rather than a hang.
        const auto r = test::run_watched(test::program_path(program), dir.path(), (in / "stdin").string(),
                                         std::chrono::seconds(30));
        // Labels each failure with the row's file and the start of its content; substr takes the
        // whole content when it is shorter than 60 characters, and non-Text rows show only the
        // file name.
        const std::string what = std::string(row.file) + ": " + row.content.substr(0, 60);
        // EXPECT rather than ASSERT, so every check reports and the loop goes on to the remaining
        // rows after a failure.
        EXPECT_FALSE(r.timed_out) << what;
        EXPECT_TRUE(r.exited) << what;
        EXPECT_EQ(r.status, 1) << what;
        EXPECT_EQ(r.err, "") << what;
        // In the suffix branch the failure also shows the last 300 characters of output; the min
        // keeps substr's start at 0 when the output is shorter.
        if (exact)
            EXPECT_EQ(r.out, row.message) << what;
        else
            EXPECT_TRUE(ends_with(r.out, row.message)) << what << "\n" << r.out.substr(r.out.size() - std::min<size_t>(r.out.size(), 300));
    }
}

// Program paths are relative to the build tree and are resolved by test::program_path at each run.
const char* const kIntsplit = "programs/intensity/intsplit";
const char* const kCalslope = "programs/calib/calslope";
const char* const kMassabs = "programs/massabs/massabs";

// Six whitespace-separated fields; the rows below show the fourth is the factor that must be
// positive, the fifth the incidence angle and the sixth the take-off angle.
const char* const kSettings = "XRF 1.0 1.0 2.5 60.0 40.0\n";
// One compound per line, each a pure element; the number after AT counts the element entries that
// follow, as the row with "AT 0" and its "has no elements" message shows.
const char* const kComplist = "Fe iron AT 1 Fe 1\nCr chromium AT 1 Cr 1\nNi nickel AT 1 Ni 1\n";

// The inputs intsplit needs besides the tables: a three-point spectrum whose first line is the
// point count, one layer of three compounds at mass thickness 0.05, and two analyte lines.
Files intsplit_inputs() {
    return {{"spectrum.dat", "3\n9.5 3.5\n12.396 2.5\n20.0 1.5\n"},
            {"data/pwsettings.dat", kSettings},
            {"data/complist.dat", kComplist},
            {"data/simsampl.dat", "1\n3 0.05 1\nFe 0.70 1\nCr 0.18 1\nNi 0.12 1\n"},
            {"data/deflines.dat", "Fe ka1 1.0\nNi kb1 1.0\n"}};
}

// --- the atomic tables ------------------------------------------------------

TEST(MalformedInputs, AtomicTables) {
    // Fixture file texts by name; at() throws if a name is absent, failing the test before any
    // process runs.
    const Files t = test::fixture_table_files();
    const std::string periotbl = test::periotbl_text(test::kFixtureElements);
    const std::string emutable = t.at("emutable.dat");
    // Empty content for the rows whose kind writes no text.
    const std::string ignore;
    std::string pairs101;
    // 101 pairs are 202 numbers, already past the 200 the message names; they are inserted
    // directly after the Z = 1 header so they land in that element's entry.
    for (int k = 0; k < 101; ++k) pairs101 += "1.0 2.0\n";
    // The count rows pair a value far beyond the limit (2147483647) with one just past it (128
    // against 127). The overflowing literals 1e999 are parsed as infinity, which is why some
    // messages print inf; others echo the text as written, as krelrates.dat does.
    const std::vector<Row> rows = {
        // Counts that size storage.
        {"periotbl.dat", Kind::Text, replace_first(periotbl, "103\n", "2147483647\n"),
         "The element count in periotbl.dat is 2147483647, more than the 127 the tables hold \n"},
        {"periotbl.dat", Kind::Text, replace_first(periotbl, "103\n", "128\n"),
         "The element count in periotbl.dat is 128, more than the 127 the tables hold \n"},
        {"emutable.dat", Kind::Text, replace_first(emutable, "94\n", "2147483647\n"),
         "The entry count in emutable.dat is 2147483647, more than the 127 the tables hold \n"},
        {"emutable.dat", Kind::Text, replace_first(emutable, "Z = 1\n\n", "Z = 1\n\n" + pairs101),
         "More than 200 numbers in the entry of Z= 1 in emutable.dat \n"},
        {"kser.dat", Kind::Text, t.at("kser.dat") + "Cf 1 1 1 1 1 1\n",
         "kser.dat holds more lines than its table (up to Z= 98) \n"},
        // Non-finite and unusable numbers.
        {"periotbl.dat", Kind::Text, replace_first(periotbl, "H\n2.2500\n", "H\ninf\n"),
         "Atomic weight or density of Z= 1 in periotbl.dat is not a finite number \n"},
        {"emutable.dat", Kind::Text, replace_first(emutable, "Z = 1\n\n1.000000e-02", "Z = 1\n\nnan"),
         "Value nan in the entry of Z= 1 in emutable.dat is not a finite positive number \n"},
        // A NaN between ascending energies.
        {"emutable.dat", Kind::Text, replace_first(emutable, "3.000000e-02", "-nan"),
         "Value -nan in the entry of Z= 1 in emutable.dat is not a finite positive number \n"},
        {"emutable.dat", Kind::Text, replace_first(emutable, "Z = 1\n\n1.000000e-02 ", "Z = 1\n\n1.000000e-02 -5 "),
         "Value -5 in the entry of Z= 1 in emutable.dat is not a finite positive number \n"},
        {"emutable.dat", Kind::Text, replace_first(emutable, "Z = 2\n\n1.000000e-02 ", "Z = 2\n\n1.000000e-02 1e999 "),
         "Value inf in the entry of Z= 2 in emutable.dat is not a finite positive number \n"},
        {"kser.dat", Kind::Text, replace_first(t.at("kser.dat"), "Li ", "Li nan "),
         "Value 2 of line 1 of kser.dat is not a finite number \n"},
        {"omkl.txt", Kind::Text, replace_first(t.at("omkl.txt"), "5\tB\t", "5\tB\tinf "),
         "Value 3 of line 1 of omkl.txt is not a finite number \n"},
        {"edges.dat", Kind::Text, replace_first(t.at("edges.dat"), "edges in keV:\n ", "edges in keV:\n inf "),
         "Value 1 for Z= 2 in edges.dat is not a finite number \n"},
        {"appendix8.txt", Kind::Text, replace_first(t.at("appendix8.txt"), "Be ", "Be nan "),
         "Jump ratio in line 1 of appendix8.txt is not a finite number \n"},
        {"krelrates.dat", Kind::Text, replace_first(t.at("krelrates.dat"), "Li\n ", "Li\n 1e999 "),
         "Value 1e999 for Z= 3 in krelrates.dat is not a finite number \n"},
        {"nkl123.dat", Kind::Text, "-nan " + t.at("nkl123.dat"), "Value -nan for Z= 20 in nkl123.dat is not a finite number \n"},
        {"costerkm.dat", Kind::Text, replace_first(t.at("costerkm.dat"), "Ca ", "Ca inf "),
         "Value inf for Z= 20 in costerkm.dat is not a finite number \n"},
        // Endless labels stop at their buffer.
        {"costerkr.dat", Kind::Text, std::string(100000, 'x'), "Label longer than 79 characters in costerkr.dat \n"},
        // Only regular files are read.
        {"periotbl.dat", Kind::DevZero, ignore, "periotbl.dat is not a regular file \n"},
        {"costerkr.dat", Kind::DevZero, ignore, "costerkr.dat is not a regular file \n"},
        {"emutable.dat", Kind::Fifo, ignore, "emutable.dat is not a regular file \n"},
        {"edges.dat", Kind::Directory, ignore, "edges.dat is not a regular file \n"},
    };
    // All rows run intsplit on the same inputs, each with only its own file damaged.
    expect_rows(kIntsplit, intsplit_inputs(), rows, true);
}

// --- the spectrum, the settings and the line list ---------------------------

TEST(MalformedInputs, SpectrumSettingsAndLineList) {
    const std::string ignore;
    std::string lines101;
    // 101 copies of the same line, one past the limit of 100 the message names.
    for (int i = 0; i < 101; ++i) lines101 += "Fe ka1 1.0\n";
    // Points are numbered from 0. 1e-320 is a positive subnormal that passes the energy check but
    // yields no finite wavelength; the expected message formats the same value with %g, so it
    // matches the program's rendering of it. 420 degrees has the sine of 60 degrees, so only the
    // range check can refuse it.
    const std::vector<Row> rows = {
        {"spectrum.dat", Kind::Text, "2147483647\n9.5 3.5\n",
         "Number of points 2147483647 in spectrum.dat is above 100000 \n"},
        {"spectrum.dat", Kind::Text, "2\n9.5 3.5\nnan 2.0\n",
         "Energy nan keV of point 1 in spectrum.dat is not a finite positive number \n"},
        {"spectrum.dat", Kind::Text, "1\n0 1\n", "Energy 0 keV of point 0 in spectrum.dat is not a finite positive number \n"},
        {"spectrum.dat", Kind::Text, "1\n-9.5 1\n",
         "Energy -9.5 keV of point 0 in spectrum.dat is not a finite positive number \n"},
        {"spectrum.dat", Kind::Text, "1\n1e999 1\n",
         "Energy inf keV of point 0 in spectrum.dat is not a finite positive number \n"},
        {"spectrum.dat", Kind::Text, "1\n1e-320 1\n",
         cformat("Energy %g keV of point 0 in spectrum.dat gives no finite wavelength \n", 1e-320)},
        {"spectrum.dat", Kind::Text, "2\n9.5 3.5\n12 inf\n",
         "Intensity inf of point 1 in spectrum.dat is not a finite non-negative number \n"},
        {"spectrum.dat", Kind::Text, "1\n9.5 1e999\n",
         "Intensity inf of point 0 in spectrum.dat is not a finite non-negative number \n"},
        {"spectrum.dat", Kind::Text, "1\n9.5 nan\n",
         "Intensity nan of point 0 in spectrum.dat is not a finite non-negative number \n"},
        {"spectrum.dat", Kind::Text, "1\n9.5 -2\n",
         "Intensity -2 of point 0 in spectrum.dat is not a finite non-negative number \n"},
        {"spectrum.dat", Kind::Text, "1\n" + std::string(5000, '9'), "A field of spectrum.dat is longer than 1000 characters \n"},
        {"spectrum.dat", Kind::DevZero, ignore, "spectrum.dat is not a regular file \n"},
        {"spectrum.dat", Kind::Fifo, ignore, "spectrum.dat is not a regular file \n"},
        {"spectrum.dat", Kind::Directory, ignore, "spectrum.dat is not a regular file \n"},
        {"data/pwsettings.dat", Kind::Text, "", "./data/pwsettings.dat holds no incidence angle \n"},
        {"data/pwsettings.dat", Kind::Text, "XRF 1.0 1.0 2.5\n", "./data/pwsettings.dat holds no incidence angle \n"},
        {"data/pwsettings.dat", Kind::Text, "XRF 1.0 1.0 2.5 60.0\n", "./data/pwsettings.dat holds no take-off angle \n"},
        {"data/pwsettings.dat", Kind::Text, "XRF 1.0 1.0 2.5 0 40.0\n",
         "Incidence angle 0 degrees in ./data/pwsettings.dat: its sine is not positive \n"},
        {"data/pwsettings.dat", Kind::Text, "XRF 1.0 1.0 2.5 nan 40.0\n",
         "Incidence angle nan degrees in ./data/pwsettings.dat: its sine is not positive \n"},
        {"data/pwsettings.dat", Kind::Text, "XRF 1.0 1.0 2.5 60.0 inf\n",
         "Take-off angle inf degrees in ./data/pwsettings.dat: its sine is not positive \n"},
        {"data/pwsettings.dat", Kind::Text, "XRF 1.0 1.0 2.5 60.0 -40\n",
         "Take-off angle -40 degrees in ./data/pwsettings.dat: its sine is not positive \n"},
        {"data/pwsettings.dat", Kind::Text, "XRF 1.0 1.0 -nan 60.0 40.0\n",
         "Factor -nan in ./data/pwsettings.dat is not a finite number \n"},
        // Angles whose sine is positive in floating point but that are no
        // angle to the surface.
        {"data/pwsettings.dat", Kind::Text, "XRF 1.0 1.0 2.5 180 40.0\n",
         "Incidence angle 180 degrees in ./data/pwsettings.dat is not between 0 and 180 degrees \n"},
        {"data/pwsettings.dat", Kind::Text, "XRF 1.0 1.0 2.5 60.0 180.0\n",
         "Take-off angle 180 degrees in ./data/pwsettings.dat is not between 0 and 180 degrees \n"},
        {"data/pwsettings.dat", Kind::Text, "XRF 1.0 1.0 2.5 420 40.0\n",
         "Incidence angle 420 degrees in ./data/pwsettings.dat is not between 0 and 180 degrees \n"},
        {"data/pwsettings.dat", Kind::Text, "XRF 1.0 1.0 0 60.0 40.0\n",
         "Factor 0 in ./data/pwsettings.dat is not positive \n"},
        {"data/pwsettings.dat", Kind::Text, "XRF 1.0 1.0 -1 60.0 40.0\n",
         "Factor -1 in ./data/pwsettings.dat is not positive \n"},
        {"data/pwsettings.dat", Kind::DevZero, ignore, "./data/pwsettings.dat is not a regular file \n"},
        {"data/deflines.dat", Kind::Text, lines101, "More than 100 lines in ./data/deflines.dat \n"},
        {"data/deflines.dat", Kind::Fifo, ignore, "./data/deflines.dat is not a regular file \n"},
    };
    // exact is true here as well: the message must be the whole output.
    expect_rows(kIntsplit, intsplit_inputs(), rows, true);
}

// --- the sample files and the compound list ---------------------------------

TEST(MalformedInputs, SamplesAndCompoundList) {
    const char* const f = "data/simsampl.dat";
    const std::string ignore;
    // Every sample-file message starts with this prefix naming the file as the program opens it,
    // under ./data/.
    const std::string head = "Sample file ./data/simsampl.dat: ";
    std::vector<Row> rows = {
        {f, Kind::Text, "2147483647\n", head + "layer count 2147483647 is above 1000 \n"},
        {f, Kind::Text, "1\n2147483647 1.0 1\nFe 1.0 1\n", head + "compound count 2147483647 is above 1000 \n"},
        {f, Kind::Text, "1\n1 -1.0 1\nFe 1.0 1\n", head + "mass thickness -1 is not a finite non-negative number \n"},
        {f, Kind::Text, "1\n1 nan 1\nFe 1.0 1\n", head + "mass thickness nan is not a finite non-negative number \n"},
        {f, Kind::Text, "1\n1 1e999 1\nFe 1.0 1\n", head + "mass thickness inf is not a finite non-negative number \n"},
        {f, Kind::Text, "1\n1 1.0 1\n" + std::string(100000, 'x'),
         head + "compound name " + std::string(60, 'x') + " longer than 59 characters \n"},
        {f, Kind::Text, "1\n1 " + std::string(100000, '1'), head + "the mass thickness is longer than 1000 characters \n"},
        {f, Kind::DevZero, ignore, "./data/simsampl.dat is not a regular file \n"},
        {f, Kind::Fifo, ignore, "./data/simsampl.dat is not a regular file \n"},
        {f, Kind::Directory, ignore, "./data/simsampl.dat is not a regular file \n"},
        {"data/complist.dat", Kind::DevZero, ignore, "./data/complist.dat is not a regular file \n"},
        {"data/complist.dat", Kind::Directory, ignore, "./data/complist.dat is not a regular file \n"},
        // A formula of no elements and a layer of no compounds.
        {"data/complist.dat", Kind::Text, "Fe iron AT 1 Fe 1\nCr chromium AT 0\nNi nickel AT 1 Ni 1\n",
         "Compound Cr in ./data/complist.dat has no elements \n"},
        {f, Kind::Text, "1\n0 0.05 1\n", head + "layer 0 has no compounds \n"},
        {f, Kind::Text, "2\n1 0.05 1\nFe 1.0 1\n0 1.0 1\n", head + "layer 1 has no compounds \n"},
    };
    // Weight fractions that are not numbers, infinite, finite but huge, or just outside 0 to 1 on
    // either side, each set as Cr's fraction beside Fe 0.5 in a two-compound layer.
    for (const char* v : {"nan", "-nan", "inf", "-inf", "1e308", "-1e308", "-0.1", "1.5"}) {
        // The expected text goes through strtod and %g rather than the raw input, so 1e308 is
        // expected as 1e+308, as the program prints it.
        double d = std::strtod(v, nullptr);
        rows.push_back({f, Kind::Text, cformat("1\n2 1.0 1\nFe 0.5 1\nCr %s 1\n", v),
                        head + cformat("weight fraction %g is not a number from 0 to 1 \n", d)});
    }
    expect_rows(kIntsplit, intsplit_inputs(), rows, true);
}

// --- the standards and the measured intensities -----------------------------

TEST(MalformedInputs, StandardsAndMeasuredIntensities) {
    // Inputs of the calibration programs: two standards in concset.dat, each a compound count and
    // mass thickness followed by its compounds, and the measured intensities in intset.dat.
    const Files inputs = {{"spectrum.dat", "2\n20.0 1.0\n30.0 0.5\n"},
                          {"data/pwsettings.dat", kSettings},
                          {"data/complist.dat", kComplist},
                          {"data/deflines.dat", "Fe ka1 1.0\n"},
                          {"data/concset.dat", "2\n1 100.0\nFe 1.0\n2 1.0\nFe 0.5\nCr 0.5\n"},
                          {"data/intset.dat", "2 0.5\n"}};
    const std::string ignore;
    // The same reader families as in the intsplit tests, now reached through the calibration
    // programs, with concset.dat read as a sample file, as its messages show.
    const std::vector<Row> rows = {
        {"data/concset.dat", Kind::Text, "2147483647\n", "More than 40 standards in ./data/concset.dat: 2147483647 \n"},
        {"data/concset.dat", Kind::Text, "2\n2147483647 1.0\n",
         "Sample file ./data/concset.dat: compound count 2147483647 is above 1000 \n"},
        {"data/concset.dat", Kind::Text, "2\n1 100.0\nFe 1.0\n1 1.0\nFe -0.5\n",
         "Sample file ./data/concset.dat: weight fraction -0.5 is not a number from 0 to 1 \n"},
        {"data/concset.dat", Kind::Text, "2\n1 inf\nFe 1.0\n",
         "Sample file ./data/concset.dat: mass thickness inf is not a finite non-negative number \n"},
        {"data/concset.dat", Kind::Fifo, ignore, "./data/concset.dat is not a regular file \n"},
        {"data/intset.dat", Kind::Text, "2 inf\n",
         "./data/intset.dat: intensity of line 0 in standard 1 is not a number: inf \n"},
        {"data/intset.dat", Kind::DevZero, ignore, "./data/intset.dat is not a regular file \n"},
        {"data/intset.dat", Kind::Text, "2 " + std::string(100000, '5'),
         "A field of ./data/intset.dat is longer than 1000 characters \n"},
        {"spectrum.dat", Kind::Text, "1\n20.0 -1\n",
         "Intensity -1 of point 0 in spectrum.dat is not a finite non-negative number \n"},
        {"data/concset.dat", Kind::Text, "2\n1 100.0\nFe 1.0\n0 1.0\n",
         "Sample file ./data/concset.dat: layer 0 has no compounds \n"},
        {"data/pwsettings.dat", Kind::Text, "XRF 1.0 1.0 -1 60.0 40.0\n",
         "Factor -1 in ./data/pwsettings.dat is not positive \n"},
        // The calibration programs open periotbl.dat themselves.
        {"periotbl.dat", Kind::DevZero, ignore, "periotbl.dat is not a regular file \n"},
    };
    // calslope is checked only on the tail of its output, so output printed before the message is
    // not pinned; caltrace gets one row and must print the message alone.
    expect_rows(kCalslope, inputs, rows, false);
    expect_rows("programs/calib/caltrace", inputs,
                {{"data/pwsettings.dat", Kind::Text, "XRF 1.0 1.0 -1 60.0 40.0\n",
                  "Factor -1 in ./data/pwsettings.dat is not positive \n"}},
                true);
}

// --- the fit family's line list with the measured column ---------------------

TEST(MalformedInputs, FitFamilyLinesAndSample) {
    // The fit family reads lines.dat with a measured value after each line's weight, and
    // sample.dat instead of simsampl.dat.
    const Files inputs = {{"spectrum.dat", "3\n9.5 3.5\n12.396 2.5\n20.0 1.5\n"},
                          {"data/pwsettings.dat", kSettings},
                          {"data/complist.dat", kComplist},
                          {"data/sample.dat", "1\n2 0.05 0\nFe 0.7 0\nNi 0.3 0\n"},
                          {"data/lines.dat", "Fe ka1 1.0 0.5\nNi kb1 1.0 0.2\n"}};
    const std::string ignore;
    // The measured-value messages echo the text as written, 1e999, unlike the spectrum reader,
    // which reports inf.
    const std::vector<Row> rows = {
        // (A token 4 that starts with a letter names a second element.)
        {"data/lines.dat", Kind::Text, "Fe ka1 1.0 0.5\nNi kb1 1.0 -nan\n",
         "Measured value -nan in line 2 of ./data/lines.dat is not a finite number \n"},
        {"data/lines.dat", Kind::Text, "Fe ka1 1.0 Ni 2.0 1e999\n",
         "Measured value 1e999 in line 1 of ./data/lines.dat is not a finite number \n"},
        {"data/sample.dat", Kind::Text, "1\n2 0.05 0\nFe inf 0\nNi 0.3 0\n",
         "Sample file ./data/sample.dat: weight fraction inf is not a number from 0 to 1 \n"},
        {"data/sample.dat", Kind::DevZero, ignore, "./data/sample.dat is not a regular file \n"},
        {"data/pwsettings.dat", Kind::Text, "XRF 1.0 1.0 2.5 60.0 180\n",
         "Take-off angle 180 degrees in ./data/pwsettings.dat is not between 0 and 180 degrees \n"},
    };
    // Every row must give rxifit's message alone on standard output.
    expect_rows("programs/rxifit/rxifit", inputs, rows, true);
}

// --- what the fit family refuses before it starts -------------------------

// A top layer of mass thickness 0 leaves the iterations of the coefficient
// programs nothing to compare, and a spectrum longer than the per-line
// absorption table takes is refused before the table is made.
TEST(MalformedInputs, FitFamilyTopLayerAndSpectrumLength) {
    // Two layers: a thin Fe/Ni top layer over 1.0 of Cr, so zeroing only the top thickness leaves
    // the sample otherwise valid.
    const Files inputs = {{"spectrum.dat", "3\n9.5 3.5\n12.396 2.5\n20.0 1.5\n"},
                          {"data/pwsettings.dat", kSettings},
                          {"data/complist.dat", kComplist},
                          {"data/sample.dat", "2\n2 0.05 0\nFe 0.7 0\nNi 0.3 0\n1 1.0 1\nCr 1.0 1\n"},
                          {"data/lines.dat", "Fe ka1 1.0 0.5\nNi kb1 1.0 0.2\n"}};
    std::string long_spectrum = "801\n";
    // Energies 9.00 to 17.00 keV in steps of 0.01: 9.0 + 0.01 * 800 is the last, and 801 points is
    // one past the 800 the table holds.
    for (int k = 0; k < 801; ++k) long_spectrum += cformat("%g 1.0\n", 9.0 + 0.01 * k);
    const Row too_long{"spectrum.dat", Kind::Text, long_spectrum,
                       "Number of points 801 in spectrum.dat is above the 800 of the per-line absorption table \n"};
    // Only the top layer's thickness changes to 0; the Cr layer keeps 1.0, so only the top-layer
    // rule can fire.
    const Row top_zero{"data/sample.dat", Kind::Text, "2\n2 0 0\nFe 0.7 0\nNi 0.3 0\n1 1.0 1\nCr 1.0 1\n",
                       "Sample file ./data/sample.dat: the top layer has mass thickness 0 \n"};
    // All four fit-family programs must refuse the long spectrum with nothing printed before it.
    for (const char* program : {"programs/rxifit/rxifit", "programs/alpha/alphaconc", "programs/alpha/alphathick",
                                "programs/alpha/alphafit"})
        expect_rows(program, inputs, {too_long}, true);
    // Only these two are held to the bare message for the zero top layer; alphathick prints first
    // and is checked below.
    for (const char* program : {"programs/alpha/alphaconc", "programs/alpha/alphafit"})
        expect_rows(program, inputs, {top_zero}, true);
    // alphathick shows the measured intensities first.
    Row shown = top_zero;
    // The prefix must match alphathick's output character for character: index, Z, line and the
    // measured values 0.5 and 0.2 of lines.dat, for Fe (26) and Ni (28).
    shown.message = "nal lezen rxi's \n0 Z: 26 lijn ka1 rel int. 0.5 \n1 Z: 28 lijn kb1 rel int. 0.2 \n" + top_zero.message;
    expect_rows("programs/alpha/alphathick", inputs, {shown}, true);
}

// --- the console dialogue of massabs ----------------------------------------

const char* const kPrompts = "Give filename with sample data (L)ambda of (C)haracteristic line?\n";

// The file named on the console is looked up under ./data/, as the messages show for the name
// zero.dat; steel.dat is a valid one-layer sample for the dialogues that get past that question.
Files massabs_inputs() {
    return {{"data/complist.dat", kComplist}, {"data/steel.dat", "1\n2 1.0 1\nFe 0.6 1\nNi 0.3 1\n"}};
}

// A file named on the console is read only when it is a regular file.
TEST(MalformedInputs, MassabsSampleNamedOnTheConsole) {
    const std::string ignore;
    // Each message starts with the prompt, printed without a line break before the answer is read.
    const std::vector<Row> rows = {
        {"data/zero.dat", Kind::DevZero, ignore, "Give filename with sample data ./data/zero.dat is not a regular file \n"},
        {"data/fifo.dat", Kind::Fifo, ignore, "Give filename with sample data ./data/fifo.dat is not a regular file \n"},
        {"data/dir.dat", Kind::Directory, ignore, "Give filename with sample data ./data/dir.dat is not a regular file \n"},
        {"data/bad.dat", Kind::Text, "1\n1 1.0 1\nFe nan 1\n",
         "Give filename with sample data Sample file ./data/bad.dat: weight fraction nan is not a number from 0 to 1 \n"},
    };
    // Only the file name part goes to the console, since massabs adds ./data/ itself; the answers
    // L and 1.0 after it would serve the later questions if the file were accepted.
    for (const Row& row : rows) {
        const std::string name = fs::path(row.file).filename().string();
        expect_rows(kMassabs, massabs_inputs(), {row}, true, name + "\nL\n1.0\n");
    }
    // "./data/" itself.
    expect_rows(kMassabs, massabs_inputs(),
                {{"data/steel.dat", Kind::Text, "1\n1 1.0 1\nFe 1.0 1\n",
                  "Give filename with sample data ./data/ is not a regular file \n"}},
                true, "\nL\n1.0\n");
}

// Console input that never ends: each answer is read no further than its
// field.
TEST(MalformedInputs, MassabsEndlessConsoleInput) {
    // Endless console input: each case answers some questions normally, then feeds one character
    // for ever, so the read that fails is the one just after the prefix.
    struct Case {
        const char* prefix;  // answers given, then the filler for ever; nullptr: /dev/zero
        // Repeated after the prefix: space tests the run of white space, the other characters a
        // field that grows without end.
        char filler;
        // The whole expected standard output, prompts included.
        std::string out;
    } cases[] = {
        {nullptr, 0, "Give filename with sample data The file name is longer than 72 characters \n"},
        {"", 'a', "Give filename with sample data The file name is longer than 72 characters \n"},
        {"steel.dat\n", 'x', std::string(kPrompts) + "The choice is longer than 1000 characters \n"},
        {"steel.dat\nL\n", ' ',
         std::string(kPrompts) + "Give lambda in aengstrom standard input holds more than 1048576 white-space "
                                 "characters in a row \n"},
        {"steel.dat\nL\n", '7', std::string(kPrompts) + "Give lambda in aengstrom The wavelength is longer than 1000 characters \n"},
        {"steel.dat\nC\n", 'F', std::string(kPrompts) + "Give element symbol The element symbol is longer than 3 characters \n"},
        {"steel.dat\nC\nFe\n", 'k',
         std::string(kPrompts) + "Give element symbol Give line symbol The line symbol is longer than 7 characters \n"},
    };
    for (const Case& c : cases) {
        test::TempDir dir;
        // Each case starts from fresh tables and inputs; no file is damaged, only the console.
        test::FixtureTables().write(dir.path());
        for (const auto& [name, text] : massabs_inputs()) test::write_file(dir / name, text);
        test::TempDir pipe;
        std::unique_ptr<test::EndlessFifo> fifo;
        // The FIFO is made only when there is a prefix, and the unique_ptr keeps it alive until
        // the end of the iteration, after the process has been watched.
        if (c.prefix) fifo = std::make_unique<test::EndlessFifo>(pipe / "stdin", c.prefix, c.filler);
        // With no prefix the program reads /dev/zero directly; the filename question is then the
        // one that must stop, as the first case's message shows.
        const auto r = test::run_watched(test::program_path(kMassabs), dir.path(),
                                         c.prefix ? (pipe / "stdin").string() : "/dev/zero", std::chrono::seconds(30));
        // Failures are labelled by the prefix and filler, or by /dev/zero.
        const std::string what = c.prefix ? std::string(c.prefix) + "+" + c.filler : "/dev/zero";
        EXPECT_FALSE(r.timed_out) << what;
        EXPECT_EQ(r.status, 1) << what;
        EXPECT_EQ(r.err, "") << what;
        EXPECT_EQ(r.out, c.out) << what;
    }
}

// A wavelength of 1e-320 Å is positive but its energy is not finite; the expected text formats the
// same value with %g so it matches the program's rendering, and the console answers steel.dat,
// then L, then the wavelength.
TEST(MalformedInputs, MassabsWavelengthWithoutFiniteEnergy) {
    expect_rows(kMassabs, massabs_inputs(),
                {{"data/steel.dat", Kind::Text, "1\n2 1.0 1\nFe 0.6 1\nNi 0.3 1\n",
                  std::string(kPrompts) + "Give lambda in aengstrom " +
                      cformat("Wavelength %g A gives no finite energy \n", 1e-320)}},
                true, "steel.dat\nL\n1e-320\n");
}

}  // namespace
}  // namespace xrf
