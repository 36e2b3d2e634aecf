// massabs on the bundled example with the generated tables: the coefficient
// of the top layer against the mass-fraction-weighted CS_Total of xraylib.
#include <gtest/gtest.h>
#include <xraylib.h>

#include <cstdlib>
#include <filesystem>

#include "support/testutil.h"

namespace xrf {
namespace {

namespace fs = std::filesystem;

// Returns the number printed after "Mass abs. coeff. is " in the output, or 0 after recording a
// failure when that phrase is missing, so the ratio check below then fails too.
double printed_coefficient(const std::string& out) {
    const std::string key = "Mass abs. coeff. is ";
    const size_t at = out.find(key);
    EXPECT_NE(at, std::string::npos) << out;
    return at == std::string::npos ? 0.0 : std::strtod(out.c_str() + at + key.size(), nullptr);
}

TEST(MassabsExample, TopLayerAgreesWithXraylibAwayFromEdges) {
    test::TempDir dir;
    fs::copy(fs::path(XRF_SOURCE_DIR) / "examples/steel/data", dir / "data");
    test::link_atomdata(dir.path());
    struct Case {
        const char* file;
        double lambda;  // Angstrom
        std::vector<std::pair<int, double>> fractions;
    } cases[] = {
        {"steel.dat", 0.5, {{26, 0.70}, {24, 0.18}, {28, 0.12}}},
        {"steel.dat", 1.2, {{26, 0.70}, {24, 0.18}, {28, 0.12}}},
        {"steel.dat", 2.5, {{26, 0.70}, {24, 0.18}, {28, 0.12}}},
        {"brass.dat", 0.7, {{29, 0.63}, {30, 0.35}, {82, 0.02}}},
        {"brass.dat", 1.8, {{29, 0.63}, {30, 0.35}, {82, 0.02}}},
    };
    for (const auto& c : cases) {
        // The answers follow the program's dialogue: the sample file, L to give a wavelength, then
        // that wavelength in Angstrom.
        const auto r = test::run_process(test::program_path("programs/massabs/massabs"), dir.path(),
                                         std::string(c.file) + "\nL\n" + std::to_string(c.lambda) + "\n");
        ASSERT_EQ(r.status, 0) << r.out;
        // 12.396 keV·Å turns the wavelength into photon energy in keV; for example 0.5 Å gives
        // 24.792 keV.
        const double E = 12.396 / c.lambda;
        double ref = 0.0;
        // The reference is the sum, over the top layer's elements, of each mass fraction times
        // xraylib's total cross section at E.
        for (const auto& [Z, w] : c.fractions) ref += w * CS_Total(Z, E, nullptr);
        // The printed coefficient must lie within 1 % of the reference.
        EXPECT_NEAR(printed_coefficient(r.out) / ref, 1.0, 0.01) << c.file << " at " << c.lambda << " A";
    }
}

}  // namespace
}  // namespace xrf
