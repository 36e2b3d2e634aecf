/*
 * Checks readtables, which loads every table file from the working directory for a given profile.
 * Each test writes the fixture files into a temporary directory, leaves some out or replaces one,
 * changes into the directory and loads. Which file is reported missing, and which tables are still
 * zero afterwards, show the order in which files are opened and read. Further tests check the
 * open-file message per profile, which file handle outlives the load, and that a reader's format
 * error ends it.
 */
#include "tables/loader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/fixture_tables.h"
#include "support/testutil.h"
#include "tables/edges.h"
#include "tables/lines.h"
#include "tables/mass_absorption.h"

namespace xrf {
namespace {

using test::fatal_text;

// Returns true when every cell is 0.0; the tests use it to show that a load never reached a
// table's step.
template <size_t R, size_t C>
bool all_zero(const Table<R, C>& t) {
    return std::all_of(t.begin(), t.end(), [](const auto& row) {
        return std::all_of(row.begin(), row.end(), [](double v) { return v == 0.0; });
    });
}

// Runs readtables in a directory holding the fixture files without the named
// ones; returns the Fatal text and leaves the tables in ad.
std::string load_without(AtomicData& ad, const Profile& p, std::initializer_list<const char*> missing) {
    test::FixtureTables t;
    for (const char* name : missing) t.files.erase(name);
    test::TempDir dir;
    t.write(dir.path());
    test::ScopedCwd cwd(dir.path());
    std::string text;
    // stdout is captured around fatal_text, so anything readtables prints lands in out, apart from
    // the Fatal message returned in text.
    const std::string out = test::captured_stdout([&] { text = fatal_text([&] { readtables(ad, p); }); });
    EXPECT_EQ(out, "");  // the loader prints nothing itself
    return text;
}

TEST(Readtables, CompleteSetPrintsNothingAndFillsEveryTable) {
    // The three profiles are one fit profile, one intensity profile and one calibration profile.
    for (const Profile* p : {&kRxifit, &kIntscat, &kCaltrace}) {
        auto ad = std::make_unique<AtomicData>();
        EXPECT_EQ(load_without(*ad, *p, {}), "") << p->name;
        EXPECT_EQ(ad->elemtab.n(), test::kFixtureElements);
        EXPECT_EQ(ad->elemtab.getelemnr("Fe"), 26);
        EXPECT_DOUBLE_EQ(ad->omegatab[25][0], test::fx_omega(26, 0));
        EXPECT_DOUBLE_EQ(ad->edges[26][kEdgeK], test::fx_edge(26, 0));
        EXPECT_DOUBLE_EQ(ad->nkl[40][2], test::fx_nkl(40, 2));
        EXPECT_DOUBLE_EQ(ad->cktab[60][kFM45], test::fx_ck(60, kFM45));
        EXPECT_DOUBLE_EQ(ad->jumptab[25].rk, test::fx_rk(26));
        EXPECT_DOUBLE_EQ(getrelrate(26, "kb1", *ad), test::fx_rate(26, 3));
        EXPECT_DOUBLE_EQ(characwl("la1", "Pb", *ad), test::fx_lwave(82, 0));
        EXPECT_DOUBLE_EQ(characwl("mb", "U", *ad), test::fx_mwave(92, 2));
        // emutable.dat holds entries for Z 1 to 94.
        EXPECT_EQ(ad->emutab.n(), 94);
        // Above its K edge, the fixture's Fe absorption is 80 Z E^-2.5. Log-log interpolation
        // reproduces a power law, so the ratio is 1 up to the rounding of the file.
        EXPECT_NEAR(muelem(26, 20.0, ad->emutab) / (80.0 * 26 * std::pow(20.0, -2.5)), 1.0, 1e-5);
    }
}

TEST(Readtables, EdgesMissingStopsAfterElementsAndYields) {
    auto ad = std::make_unique<AtomicData>();
    // nkl123.dat is missing too: the message names edges.dat, opened first.
    EXPECT_EQ(load_without(*ad, kIntsplit, {"edges.dat", "nkl123.dat"}), "Cannot open file edges.dat \n");
    EXPECT_EQ(ad->elemtab.n(), test::kFixtureElements);
    // The yields were loaded before edges.dat was opened, so they are already in place.
    EXPECT_DOUBLE_EQ(ad->omegatab[79][3], test::fx_omega(80, 3));
    EXPECT_DOUBLE_EQ(ad->omegatab[79][4], test::fx_omega(80, 4));
    // Every table from edges.dat onward is left unwritten, and the mass-absorption table has no
    // entries.
    EXPECT_TRUE(all_zero(ad->edges));
    EXPECT_TRUE(all_zero(ad->nkl));
    EXPECT_TRUE(all_zero(ad->kwave));
    EXPECT_EQ(ad->emutab.n(), 0);
}

TEST(Readtables, EachFileIsOpenedAtItsStep) {
    // With the files before file k present and file k and all later ones
    // missing, the load ends at file k: each file is opened after all earlier
    // ones and before any later one.
    const auto& order = test::kTableFilesInOrder;
    const size_t n = std::size(order);
    for (size_t k = 0; k < n; ++k) {
        test::FixtureTables t;
        // With k = 0 every file is missing, and the load fails at the first one.
        for (size_t j = k; j < n; ++j) t.files.erase(order[j]);
        test::TempDir dir;
        t.write(dir.path());
        test::ScopedCwd cwd(dir.path());
        auto ad = std::make_unique<AtomicData>();
        EXPECT_EQ(fatal_text([&] { readtables(*ad, kRxifit); }), std::string("Cannot open file ") + order[k] + " \n");
    }
}

TEST(Readtables, FilesOfOneStepAreAllOpenedBeforeReading) {
    {
        auto ad = std::make_unique<AtomicData>();
        EXPECT_EQ(load_without(*ad, kRxifit, {"zm23.txt"}), "Cannot open file zm23.txt \n");
        // All three yield files are opened before any of them is read.
        EXPECT_TRUE(all_zero(ad->omegatab));  // omkl.txt was opened but not read
    }
    {
        auto ad = std::make_unique<AtomicData>();
        EXPECT_EQ(load_without(*ad, kRxifit, {"costerkm.dat"}), "Cannot open file costerkm.dat \n");
        EXPECT_TRUE(all_zero(ad->cktab));
        // nkl123.dat is read before costerkm.dat is opened.
        EXPECT_FALSE(all_zero(ad->nkl));  // the step before
    }
    {
        // The rate files are read one after another.
        auto ad = std::make_unique<AtomicData>();
        EXPECT_EQ(load_without(*ad, kRxifit, {"l3relrts.dat"}), "Cannot open file l3relrts.dat \n");
        // Column 12 (lg1, an l2 line) comes from l2relrts.dat, read before l3relrts.dat failed to
        // open; column 15 (la1, an l3 line) stays zero.
        EXPECT_DOUBLE_EQ(ad->ratetab[40][12], test::fx_rate(40, 12));
        EXPECT_EQ(ad->ratetab[40][15], 0.0);
    }
}

TEST(Readtables, PeriotblMissing) {
    struct Case {
        const Profile* profile;
        const char* message;
    } cases[] = {
        {&kRxifit, "Cannot open file periotbl.dat \n"},  {&kIntlayer, "Cannot open file periotbl.dat \n"},
        {&kCalslope, "No file periotbl.dat \n"},         {&kCaltrace, "No file periotbl.dat \n"},
    };
    // Fit and intensity profiles say the file cannot be opened, while the calibration profiles
    // give a shorter message for periotbl.dat.
    for (const auto& c : cases) {
        auto ad = std::make_unique<AtomicData>();
        EXPECT_EQ(load_without(*ad, *c.profile, {"periotbl.dat"}), c.message) << c.profile->name;
    }
}

// Table files of the directory that the process holds open.
std::vector<std::string> open_files_in(const std::filesystem::path& dir) {
    // Reads the /proc/self/fd symlinks, which exist on Linux. Descriptors whose link cannot be
    // read are skipped, and only targets directly inside the canonical test directory are kept.
    std::vector<std::string> names;
    for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code ec;
        const auto target = std::filesystem::read_symlink(fd.path(), ec);
        if (!ec && target.parent_path() == std::filesystem::canonical(dir)) names.push_back(target.filename());
    }
    return names;
}

TEST(Readtables, EmutableStaysOpenButInTheCalibrationPrograms) {
    struct Case {
        const Profile* profile;
        std::vector<std::string> open;
    } cases[] = {
        {&kRxifit, {"emutable.dat"}}, {&kMassabs, {"emutable.dat"}},  {&kIntsplit, {"emutable.dat"}},
        {&kIntlayer, {"emutable.dat"}}, {&kCalslope, {}},             {&kCaltrace, {}},
    };
    for (const auto& c : cases) {
        test::TempDir dir;
        test::FixtureTables().write(dir.path());
        test::ScopedCwd cwd(dir.path());
        auto ad = std::make_unique<AtomicData>();
        readtables(*ad, *c.profile);
        // After a load, emutable.dat remains open only for the non-calibration profiles.
        EXPECT_EQ(open_files_in(dir.path()), c.open) << c.profile->name;
        // Destroying the AtomicData closes the file, so the handle lives exactly as long as the
        // tables.
        ad.reset();
        EXPECT_EQ(open_files_in(dir.path()), std::vector<std::string>{}) << c.profile->name;
    }
}

TEST(Readtables, FormatErrorsOfTheReadersEndTheLoad) {
    test::FixtureTables t;
    // This entry holds three numbers, an odd count, which readmutable rejects.
    t.files["emutable.dat"] = "1\n\nZ = 1\n\n1.0 2.0 3.0\n\n";
    test::TempDir dir;
    t.write(dir.path());
    test::ScopedCwd cwd(dir.path());
    auto ad = std::make_unique<AtomicData>();
    EXPECT_EQ(fatal_text([&] { readtables(*ad, kMassabs); }), "uneven number of coefs \n");
    // The K wavelengths are already read when emutable.dat fails, so the series files come before
    // it.
    EXPECT_DOUBLE_EQ(ad->kwave[25][0], test::fx_kwave(26, 0));
}

}  // namespace
}  // namespace xrf
