// alphaconc and alphathick on their bundled examples with the generated
// tables. The examples' measured relative intensities are intsplit's results
// for the stated composition (data/simsampl.dat of each example, see
// examples/README.md): the test checks that rule, then that the programs,
// started from other fractions (and another thickness), bring the stated
// ones back.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "programs/alpha_fixture.h"
#include "support/testutil.h"

namespace xrf {
namespace {

namespace fs = std::filesystem;

class AlphaExample : public ::testing::Test {
protected:
    void open(const std::string& name) {
        fs::copy(fs::path(XRF_SOURCE_DIR) / "examples" / name, dir.path(),
                 fs::copy_options::recursive | fs::copy_options::skip_symlinks);
        test::link_atomdata(dir.path());
    }
    test::ProcessResult run(const std::string& rel) { return test::run_process(test::program_path(rel), dir.path()); }

    // intsplit's relative intensities for data/simsampl.dat against the last
    // column of data/lines.dat, which holds them as printed.
    void measured_column_is_intsplits() {
        const test::ProcessResult r = run("programs/intensity/intsplit");
        ASSERT_EQ(r.status, 0) << r.out;
        std::istringstream u(test::read_file(dir / "uitvoer")), l(test::read_file(dir / "data/lines.dat"));
        std::string us, ul, ls, ll, one;
        double uv = 0.0, lv = 0.0;
        int n = 0;
        while (u >> us >> ul >> uv) {
            ASSERT_TRUE(l >> ls >> ll >> one >> lv);
            EXPECT_EQ(us + ul, ls + ll);
            EXPECT_EQ(uv, lv) << us << " " << ul;
            ++n;
        }
        EXPECT_GT(n, 0);
    }
    test::TempDir dir;
};


struct Stated {
    const char* sym;
    double fraction;
};

// A thick steel: the relative intensities fix the ratios of the fractions;
// their common scale stays where the iterations leave it (within 1 %).
TEST_F(AlphaExample, AlphaconcRecoversTheSteel) {
    open("alphaconc");
    measured_column_is_intsplits();
    const test::ProcessResult r = run("programs/alpha/alphaconc");
    ASSERT_EQ(r.status, 0) << r.out;
    const Stated stated[] = {{"Fe", 0.68}, {"Cr", 0.18}, {"Ni", 0.12}, {"Mn", 0.02}};
    double sum = 0.0;
    for (const Stated& s : stated) sum += test::last_value(r.out, std::string("\n") + s.sym + "       ");
    for (const Stated& s : stated) {
        const double c = test::last_value(r.out, std::string("\n") + s.sym + "       ");
        EXPECT_NEAR(c, s.fraction, 0.01 * s.fraction) << s.sym << "\n" << r.out;
        EXPECT_NEAR(c / sum, s.fraction, 2e-4 * s.fraction) << s.sym << "\n" << r.out;
    }
}

// A Ni-Cr-Fe coating of 0.003 g/cm2 on quartz, started at 0.006 g/cm2.
TEST_F(AlphaExample, AlphathickRecoversTheCoating) {
    open("alphathick");
    measured_column_is_intsplits();
    const test::ProcessResult r = run("programs/alpha/alphathick");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NEAR(test::last_value(r.out, "curr. thickness is "), 0.003, 0.003 * 0.003) << r.out;
    const Stated stated[] = {{"Ni", 0.60}, {"Cr", 0.25}, {"Fe", 0.15}};
    for (const Stated& s : stated)
        EXPECT_NEAR(test::last_value(r.out, std::string("\n") + s.sym + "       "), s.fraction, 0.003 * s.fraction)
            << s.sym << "\n" << r.out;
}

}  // namespace
}  // namespace xrf
