// intlayer on the bundled zinc-coated steel with the generated tables: it
// runs and gives a relative intensity between 0 and 1 for every line; and
// with the coating of thickness 0 it gives intsplit's results for the bare
// steel of examples/steel.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "support/testutil.h"

namespace xrf {
namespace {

namespace fs = std::filesystem;

std::vector<double> results(const fs::path& dir) {
    std::vector<double> r;
    for (const auto& row : test::numbers_by_line(test::read_file(dir / "uitvoer"))) r.push_back(row.at(2));
    return r;
}

TEST(IntlayerExample, RunsAndGivesEveryLine) {
    test::TempDir dir;
    fs::copy(fs::path(XRF_SOURCE_DIR) / "examples/intlayer", dir.path(), fs::copy_options::recursive);
    test::link_atomdata(dir.path());
    const auto r = test::run_process(test::program_path("programs/intensity/intlayer"), dir.path());
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out.rfind("aantal lagen is 2\n", 0), 0u) << r.out;
    const std::vector<double> v = results(dir.path());
    ASSERT_EQ(v.size(), 4u);  // Zn ka, Fe ka, Cr ka, Ni ka
    for (double x : v) {
        EXPECT_GT(x, 0.0);
        EXPECT_LT(x, 1.0);
    }
}

TEST(IntlayerExample, CoatingOfThicknessZeroLeavesIntsplitsSteel) {
    test::TempDir split, layer;
    fs::copy(fs::path(XRF_SOURCE_DIR) / "examples/steel", split.path(), fs::copy_options::recursive);
    fs::copy(fs::path(XRF_SOURCE_DIR) / "examples/intlayer", layer.path(), fs::copy_options::recursive);
    test::link_atomdata(split.path());
    test::link_atomdata(layer.path());
    test::write_file(layer / "data/deflines.dat", test::read_file(split / "data/deflines.dat"));
    test::write_file(layer / "data/simsampl.dat", "2\n1 0.0\nZn 1.0\n3 1.0\nFe 0.70\nCr 0.18\nNi 0.12\n");
    ASSERT_EQ(test::run_process(test::program_path("programs/intensity/intsplit"), split.path()).status, 0);
    ASSERT_EQ(test::run_process(test::program_path("programs/intensity/intlayer"), layer.path()).status, 0);
    const std::vector<double> a = results(split.path()), b = results(layer.path());
    ASSERT_EQ(a.size(), 4u);
    ASSERT_EQ(b.size(), 4u);
    for (size_t k = 0; k < a.size(); ++k) EXPECT_LT(std::fabs(b[k] - a[k]) / a[k], 2e-6) << k;
}

}  // namespace
}  // namespace xrf
