// alphafit as a process on the inputs of examples/alphafit with the
// generated tables: the order of its blocks, the log of the second fit only,
// a log that cannot be made, and the round trip from relative intensities
// that intsplit computes for a known composition back to that composition.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "core/format.h"
#include "support/testutil.h"

namespace xrf {
namespace {

namespace fs = std::filesystem;

const char* const kInputs[] = {"spectrum.dat",          "data/pwsettings.dat", "data/complist.dat",
                               "data/deflines.dat",     "data/simsampl.dat",   "data/sample.dat",
                               "data/lines.dat"};

const char* const kSymbols[] = {"Fe", "Cr", "Ni", "Mn"};

class Alphafit : public ::testing::Test {
protected:
    void SetUp() override {
        const fs::path example = fs::path(XRF_SOURCE_DIR) / "examples/alphafit";
        for (const char* f : kInputs) test::write_file(dir / f, test::read_file(example / f));
        test::link_atomdata(dir.path());
    }

    test::ProcessResult run(const char* program) {
        return test::run_process(test::program_path(program), dir.path());
    }

    // data/lines.dat from the relative intensities intsplit computes for a
    // one-layer steel of 1 g/cm2 of the given Fe, Cr, Ni, Mn fractions.
    void measure(const std::vector<double>& fractions) {
        std::string s = "1\n4 1.0 1\n";
        for (size_t k = 0; k < 4; ++k) s += cformat("%s %.17g 1\n", kSymbols[k], fractions[k]);
        test::write_file(dir / "data/simsampl.dat", s);
        ASSERT_EQ(run("programs/intensity/intsplit").status, 0);
        std::istringstream in(test::read_file(dir / "uitvoer"));
        std::string lines, sym, line, value;
        while (in >> sym >> line >> value) lines += sym + " " + line + " 1.0 " + value + "\n";
        test::write_file(dir / "data/lines.dat", lines);
    }

    test::TempDir dir;
};

// The compound fractions of the last "Compound %s wfract %g" block.
std::vector<double> last_fractions(const std::string& out) {
    std::vector<double> f;
    size_t at = out.rfind("Layer 0 has 4 compounds");
    for (const char* sym : kSymbols) {
        const std::string key = cformat("Compound %s wfract ", sym);
        at = out.find(key, at);
        if (at == std::string::npos) return {};
        at += key.size();
        f.push_back(std::strtod(out.c_str() + at, nullptr));
    }
    return f;
}

// Both coefficient steps, both fits, in the program's order; each fit ends
// with the compound sample, without the cap warning.
TEST_F(Alphafit, BlocksInOrder) {
    const test::ProcessResult r = run("programs/alpha/alphafit");
    ASSERT_EQ(r.status, 0) << r.out;
    const char* blocks[] = {
        "----------------------------------------------\nEstimated conc. after first step rousseau algorithm\n",
        "-----------------------------------------------\n========== after first conciter ======\nLayer 0 has 4 "
        "compounds and a massthickness of 1  g/cm2\n",
        "----------------------------------------------\nEstimated conc. after first step rousseau algorithm\n",
        "-----------------------------------------------\n========== after second conciter ====\n"
        "----------------------------------------------\nEstimated conc. after 2nd step rousseau algorithm\n",
        "-----------------------------------------------\nLayer 0 has 4 compounds and a massthickness of 1  g/cm2\n",
    };
    size_t at = 0;
    for (const char* b : blocks) {
        at = r.out.find(b, at);
        ASSERT_NE(at, std::string::npos) << b << "\n" << r.out;
        ++at;
    }
    EXPECT_EQ(r.out.find("Warning"), std::string::npos);
    EXPECT_EQ(r.out.find("nan"), std::string::npos);
}

// Each fit empties the log: after the run it holds one fit, whose first
// vertex lies at 0.9 times the parameters the first fit left (printed after
// it), not at 0.9 times those of the sample file (0.64 0.24 0.08 0.04).
TEST_F(Alphafit, LogHoldsTheSecondFitOnly) {
    const test::ProcessResult r = run("programs/alpha/alphafit");
    ASSERT_EQ(r.status, 0) << r.out;
    const std::string log = test::read_file(dir / "data/converge.dat");
    size_t resets = 0, at = 0;
    for (int last = -1; (at = log.find("iteration number ", at)) != std::string::npos;) {
        const int n = std::atoi(log.c_str() + at + 17);
        if (n < last) ++resets;
        last = n;
        ++at;
    }
    EXPECT_EQ(resets, 0u);
    const std::string first_fit = r.out.substr(0, r.out.find("========== after second conciter"));
    const std::vector<double> left = last_fractions(first_fit);
    ASSERT_EQ(left.size(), 4u);
    const size_t row = log.find("pbest.val");
    ASSERT_NE(row, std::string::npos);
    std::istringstream in(log.substr(log.find('\n', row) + 1));
    for (size_t k = 0; k < 4; ++k) {
        double v = 0.0;
        in >> v;
        EXPECT_NEAR(v, 0.9 * left[k], 1e-5 * left[k]) << kSymbols[k];
    }
    EXPECT_EQ(log.find("5.7600000000e-01"), std::string::npos);
}

TEST_F(Alphafit, LogThatCannotBeMadeIsFatal) {
    fs::create_directories(dir / "data/converge.dat");
    const test::ProcessResult r = run("programs/alpha/alphafit");
    EXPECT_EQ(r.status, 1);
    const std::string tail = "Cannot create ./data/converge.dat \n";
    ASSERT_GE(r.out.size(), tail.size());
    EXPECT_EQ(r.out.substr(r.out.size() - tail.size()), tail);
}

// A sample without a free parameter has nothing to fit: refused before the
// coefficients are made.
TEST_F(Alphafit, SampleWithoutFreeParameterIsRefused) {
    test::write_file(dir / "data/sample.dat", "1\n4 1.0 1\nFe 0.64 1\nCr 0.24 1\nNi 0.08 1\nMn 0.04 1\n");
    const test::ProcessResult r = run("programs/alpha/alphafit");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "Sample ./data/sample.dat has no free parameter: nothing to fit \n");
}

// Relative intensities computed by intsplit for a known composition, at the
// 7 digits uitvoer holds, fitted from the example's start sample: the second
// fit ends within 2e-6 of every fraction.
TEST_F(Alphafit, RoundTrip) {
    const std::vector<std::vector<double>> truths = {
        {0.55, 0.25, 0.15, 0.05}, {0.80, 0.12, 0.05, 0.03}, {0.40, 0.30, 0.25, 0.05}};
    for (const auto& truth : truths) {
        measure(truth);
        const test::ProcessResult r = run("programs/alpha/alphafit");
        ASSERT_EQ(r.status, 0) << r.out;
        const std::vector<double> got = last_fractions(r.out);
        ASSERT_EQ(got.size(), 4u) << r.out;
        for (size_t k = 0; k < 4; ++k) EXPECT_NEAR(got[k], truth[k], 2e-6) << kSymbols[k];
    }
}

}  // namespace
}  // namespace xrf
