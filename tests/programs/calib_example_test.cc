// calslope and caltrace on the bundled calibration example with the
// generated tables. Its measured intensities were made as k x T x (1 + d)
// with |d| below 3 percent (examples/README.md), so each slope must lie
// within 3 percent of its line's sensitivity k, whatever the tables give.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/testutil.h"

namespace xrf {
namespace {

namespace fs = std::filesystem;

// The search restarts one character past each hit, so overlapping hits count: count("aaa", "aa")
// gives 2.
size_t count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// The spreads of stdevcal.dat, whose lines must read
// "Lijn nr <j> stdev slope <spread> procent".
std::vector<double> spreads(const std::string& text) {
    std::vector<double> v;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        // The line number in each row must equal its position in the file, starting at 0.
        const std::string head = "Lijn nr " + std::to_string(v.size()) + " stdev slope ";
        EXPECT_EQ(line.substr(0, head.size()), head);
        char* end = nullptr;
        // std::min keeps the pointer inside a row shorter than the expected head; the EXPECT above
        // has already failed for such a row, and parsing goes on.
        v.push_back(std::strtod(line.c_str() + std::min(head.size(), line.size()), &end));
        // The number must be followed by exactly " procent" and nothing more.
        EXPECT_STREQ(end, " procent") << line;
    }
    return v;
}

class CalibExample : public ::testing::Test {
protected:
    void SetUp() override {
        // A recursive copy of the example, so the programs can write their results without
        // touching the source tree.
        fs::copy(fs::path(XRF_SOURCE_DIR) / "examples/calib", dir.path(), fs::copy_options::recursive);
        test::link_atomdata(dir.path());
    }
    // Rows of data/calib<j>.dat for line j; column 1 must equal the measured intensity and column
    // 0 the computed value of that standard.
    std::vector<std::vector<double>> points(int j) {
        return test::numbers_by_line(test::read_file(dir / ("data/calib" + std::to_string(j) + ".dat")));
    }
    test::TempDir dir;
};

constexpr int kStandards = 6;
constexpr int kLines = 4;
const double kSensitivity[kLines] = {120000, 85000, 60000, 70000};  // Fe ka, Cr ka, Ni ka, Mn ka
constexpr int kNoNickel = 3;                                         // AISI 430

TEST_F(CalibExample, CalslopeRecoversTheSensitivities) {
    const auto r = test::run_process(test::program_path("programs/calib/calslope"), dir.path());
    // Only the last 2000 characters are shown, and the test keeps the unsigned start position from
    // wrapping when the output is shorter.
    ASSERT_EQ(r.status, 0) << r.out.substr(r.out.size() > 2000 ? r.out.size() - 2000 : 0);
    // atoi reads the leading count of spectrum.dat and stops at the newline after it.
    const int npoints = std::atoi(test::read_file(dir / "spectrum.dat").c_str());
    // Expects one message per standard, line and spectrum point, and two of the second kind: with
    // 10 points that would be 240 and 480.
    EXPECT_EQ(count(r.out, "Voor pilamba i is "), static_cast<size_t>(kStandards * kLines * npoints));
    EXPECT_EQ(count(r.out, "in pilabda energy is "), static_cast<size_t>(2 * kStandards * kLines * npoints));
    // Only the nickel-free standard lacks Ni, so this message appears once per spectrum point.
    EXPECT_EQ(count(r.out, "Element Ni not in layer \n"), static_cast<size_t>(npoints));

    const auto slopes = test::numbers_by_line(test::read_file(dir / "data/calibres.dat"));
    const auto measured = test::numbers_by_line(test::read_file(dir / "data/intset.dat"));
    ASSERT_EQ(slopes.size(), static_cast<size_t>(kLines));
    for (int j = 0; j < kLines; ++j) {
        EXPECT_NEAR(slopes[j][0] / kSensitivity[j], 1.0, 0.03) << j;
        const auto p = points(j);
        ASSERT_EQ(p.size(), static_cast<size_t>(kStandards)) << j;
        for (int i = 0; i < kStandards; ++i) {
            EXPECT_EQ(p[i][1], measured[i][j]) << i << " " << j;
            // j == 2 is Ni ka and i == kNoNickel is the nickel-free standard.
            if (j == 2 && i == kNoNickel)
                EXPECT_EQ(p[i][0], 0.0);
            else
                EXPECT_TRUE(p[i][0] > 0.0 && p[i][0] < 1.0) << i << " " << j << ": " << p[i][0];
        }
    }
    const auto spread = spreads(test::read_file(dir / "data/stdevcal.dat"));
    ASSERT_EQ(spread.size(), static_cast<size_t>(kLines));
    for (int j = 0; j < kLines; ++j) EXPECT_TRUE(spread[j] > 0.0 && spread[j] < 3.0) << j << ": " << spread[j];
}

// caltrace's intensities are calslope's times the pure-element sum P of the
// line, the same for every standard.
TEST_F(CalibExample, CaltraceScalesByThePureElementSum) {
    const auto a = test::run_process(test::program_path("programs/calib/calslope"), dir.path());
    ASSERT_EQ(a.status, 0);
    std::vector<std::vector<std::vector<double>>> rel;
    for (int j = 0; j < kLines; ++j) rel.push_back(points(j));
    const auto rel_slopes = test::numbers_by_line(test::read_file(dir / "data/calibres.dat"));
    const std::string rel_stdev = test::read_file(dir / "data/stdevcal.dat");

    const auto b = test::run_process(test::program_path("programs/calib/caltrace"), dir.path());
    ASSERT_EQ(b.status, 0);
    EXPECT_EQ(count(b.out, "Voor pilamba"), 0u);
    const auto abs_slopes = test::numbers_by_line(test::read_file(dir / "data/calibres.dat"));
    for (int j = 0; j < kLines; ++j) {
        const auto p = points(j);
        // P is taken from standard 0, which contains every element, so the division is not by 0.
        const double P = p[0][0] / rel[j][0][0];
        for (int i = 0; i < kStandards; ++i) {
            // A zero stays zero under scaling; every other value must differ from rel times P by
            // at most 2e-5.
            if (rel[j][i][0] == 0.0)
                EXPECT_EQ(p[i][0], 0.0) << i << " " << j;
            else
                EXPECT_NEAR(p[i][0] / rel[j][i][0] / P, 1.0, 2e-5) << i << " " << j;
        }
        // The intensities grow by P, so the slope shrinks by P: with P = 2 the slope would halve.
        EXPECT_NEAR(abs_slopes[j][0] * P / rel_slopes[j][0], 1.0, 2e-5) << j;
    }
    const auto s1 = spreads(rel_stdev);
    const auto s2 = spreads(test::read_file(dir / "data/stdevcal.dat"));
    ASSERT_EQ(s1.size(), static_cast<size_t>(kLines));
    ASSERT_EQ(s2.size(), s1.size());
    // The spreads are percentages, so a common factor on every standard leaves them unchanged.
    for (int j = 0; j < kLines; ++j) EXPECT_NEAR(s2[j] / s1[j], 1.0, 1e-6) << j;
}

}  // namespace
}  // namespace xrf
