// massabs as a process: the dialogue on standard input, the coefficient on
// standard output. The fixture tables tabulate mu = 10 Z E^-2.5 (8 times that
// above the K edge) as a power law, which log-log interpolation reproduces
// exactly, so the expected coefficients follow from the closed form.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/format.h"
#include "support/fixture_tables.h"
#include "support/testutil.h"

namespace xrf {
namespace {

const char* const kPrompts = "Give filename with sample data (L)ambda of (C)haracteristic line?\n";

// Closed-form mu of element Z at E keV in the fixture tables.
double fixture_mu(int Z, double E) { return test::fx_mu_raw(Z, E, E > test::fx_edge(Z, 0)); }

class Massabs : public ::testing::Test {
protected:
    void SetUp() override {
        test::FixtureTables().write(dir.path());
        test::write_file(dir / "data/complist.dat",
                         "Fe iron AT 1 Fe 1\nNi nickel AT 1 Ni 1\nNiO bunsenite AT 2 Ni 1 O 1\n");
        test::write_file(dir / "data/steel.dat", "1\n2 1.0 1\nFe 0.6 1\nNi 0.3 1\n");
        test::write_file(dir / "data/iron.dat", "2\n1 0.1 1\nFe 1.0 1\n1 1.0 1\nNiO 1.0 1\n");
    }
    test::ProcessResult run(const std::string& input) {
        return test::run_process(test::program_path("programs/massabs/massabs"), dir.path(), input);
    }
    test::TempDir dir;
};

// The fractions add up to 0.9: the coefficient is not normalised.
TEST_F(Massabs, WavelengthOfOneAngstromIsTheCoefficientAt12396eV) {
    const auto r = run("steel.dat\nL\n1.0\n");
    EXPECT_EQ(r.status, 0);
    const double mu = 0.6 * fixture_mu(26, 12.396) + 0.3 * fixture_mu(28, 12.396);
    EXPECT_EQ(r.out, std::string(kPrompts) + "Give lambda in aengstrom " + cformat("Mass abs. coeff. is %g \n", mu));
}

TEST_F(Massabs, EveryOtherAnswerTakesTheCharacteristicLine) {
    const double E = 12.396 / test::fx_kwave(28, 0);  // Ni ka
    const double mu = 0.6 * fixture_mu(26, E) + 0.3 * fixture_mu(28, E);
    const std::string expected = std::string(kPrompts) + "Give element symbol Give line symbol " +
                                 cformat("Mass abs. coeff. is %g \n", mu);
    for (const char* choice : {"l", "C", "c", "", "lambda"}) {
        const auto r = run(std::string("steel.dat\n") + choice + "\nNi\nka\n");
        EXPECT_EQ(r.status, 0) << choice;
        EXPECT_EQ(r.out, expected) << '"' << choice << '"';
    }
}

// The wavelength is one number, read as "%lf" reads it: blank lines and
// white space before it are skipped, and its length is not limited.
TEST_F(Massabs, WavelengthIsReadAsOneNumber) {
    const std::string expected = std::string(kPrompts) + "Give lambda in aengstrom " +
                                 cformat("Mass abs. coeff. is %g \n", 0.6 * fixture_mu(26, 12.396 / 2.0) +
                                                                           0.3 * fixture_mu(28, 12.396 / 2.0));
    const std::vector<std::string> answers = {"\n\n2.0\n", "   \n\t 2.0", "2.0 A\n", "2." + std::string(100, '0') + "\n"};
    for (const std::string& answer : answers) {
        const auto r = run("steel.dat\nL\n" + answer);
        EXPECT_EQ(r.status, 0) << answer;
        EXPECT_EQ(r.out, expected) << answer;
    }
}

// Only the first character of the choice counts, however long the answer.
TEST_F(Massabs, ChoiceOfAnyLengthCountsByItsFirstCharacter) {
    const std::string padding(200, 'x');
    auto r = run("steel.dat\nL" + padding + "\n1.0\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, std::string(kPrompts) + "Give lambda in aengstrom " +
                         cformat("Mass abs. coeff. is %g \n",
                                 0.6 * fixture_mu(26, 12.396) + 0.3 * fixture_mu(28, 12.396)));
    const double E = 12.396 / test::fx_kwave(28, 0);  // Ni ka
    r = run("steel.dat\nC" + padding + "\nNi\nka\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, std::string(kPrompts) + "Give element symbol Give line symbol " +
                         cformat("Mass abs. coeff. is %g \n", 0.6 * fixture_mu(26, E) + 0.3 * fixture_mu(28, E)));
}

TEST_F(Massabs, OnlyTheTopLayerCounts) {
    const auto r = run("iron.dat\nL\n2.0\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find(cformat("Mass abs. coeff. is %g \n", fixture_mu(26, 12.396 / 2.0))), std::string::npos)
        << r.out;
}

TEST_F(Massabs, FaultsEndWithOneLineAndStatusOne) {
    test::write_file(dir / "data/bad.dat", "1\n1 1.0 1\nFeO 1.0 1\n");
    struct Case {
        const char* input;
        std::string out;
    } cases[] = {
        // The sample is read before the choice is asked.
        {"bad.dat\nL\n1.0\n", "Give filename with sample data unknown compound FeO \n"},
        {"none.dat\n", "Give filename with sample data Cannot open file ./data/none.dat \n"},
        {"steel.dat\nL\nabc\n", std::string(kPrompts) + "Give lambda in aengstrom Wavelength abc is not a number \n"},
        {"steel.dat\nL\n-1.5\n",
         std::string(kPrompts) + "Give lambda in aengstrom Wavelength -1.5 is not a positive number \n"},
        {"steel.dat\nL\n0\n", std::string(kPrompts) + "Give lambda in aengstrom Wavelength 0 is not a positive number \n"},
        {"steel.dat\nC\nFe\nKa\n",
         std::string(kPrompts) + "Give element symbol Give line symbol Non-existing line in characwl is Ka \n"},
        // The fixture has no kb2 line below Z = 30.
        {"steel.dat\nC\nFe\nkb2\n",
         std::string(kPrompts) + "Give element symbol Give line symbol Element Fe has no line kb2 \n"},
        {"steel.dat\nC\nFeXY\n", std::string(kPrompts) + "Give element symbol The element symbol is longer than 3 characters \n"},
        {"steel.dat\n", std::string(kPrompts) + "No answer given for the choice \n"},
        {"steel.dat\nL\n \n\n", std::string(kPrompts) + "Give lambda in aengstrom No answer given for the wavelength \n"},
        {"", "Give filename with sample data No answer given for the file name \n"},
    };
    for (const auto& c : cases) {
        const auto r = run(c.input);
        EXPECT_EQ(r.status, 1) << c.input;
        EXPECT_EQ(r.out, c.out) << c.input;
    }
}

TEST_F(Massabs, FileNameLimitIs72Characters) {
    const std::string name72(72, 'a');
    auto r = run(name72 + "\n");
    EXPECT_EQ(r.out, "Give filename with sample data Cannot open file ./data/" + name72 + " \n");
    r = run(name72 + "a\n");
    EXPECT_EQ(r.out, "Give filename with sample data The file name is longer than 72 characters \n");
    EXPECT_EQ(r.status, 1);
}

}  // namespace
}  // namespace xrf
