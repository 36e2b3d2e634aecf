// alphaconc and alphathick as processes in working directories with the
// fixture tables. The measured relative intensities are computed in process
// by the same intensity sums for a stated composition (and thickness); the
// programs must bring the composition (and the thickness) back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/format.h"
#include "programs/alpha/iterations.h"
#include "programs/alpha_fixture.h"

namespace xrf {
namespace {

using namespace test::z;
using test::make_layer;
using test::one_layer;

// The three spectrum points serve both the in-process measurement in measured() and the
// spectrum.dat that SetUp writes, so the programs see the spectrum the intensities were computed
// from.
const std::vector<test::Point> kPoints = {{12.0, 1.0}, {20.0, 0.6}, {30.0, 0.3}};

// The composition and mass thickness the intensities are computed from; the tests use Ti 0.35 and
// Fe 0.65, which sum to 1.
struct Truth {
    double ti, fe, t;  // fractions and mass thickness of the top layer
};

// The relative intensities of Ti ka1 and Fe ka1 for a Ti-Fe layer.
std::vector<double> measured(const Truth& x) {
    // One layer of mass thickness x.t, with lines in the order Ti ka1 then Fe ka1, so the returned
    // vector holds Ti first.
    test::AlphaRun run({{Ti, "ka1"}, {Fe, "ka1"}}, one_layer(make_layer(x.t, {{Ti, x.ti}, {Fe, x.fe}})), kPoints);
    AlphaLines l = run.lines();
    // The lines are taken from run before the coefficients are made, and calc_relint then uses
    // them with the same true sample.
    run.in_dir([&] { return calc_alphas(l, run.sample, 2); });
    calc_relint(l, run.sample);
    // The relative intensities that calc_relint left for the true sample, which the programs must
    // invert.
    return run.rxi_calc;
}

std::string sample_file(double t, double ti, double fe) {
    // %.17g writes each double with enough digits to read back as the same value, so the program
    // starts exactly from the stated thickness and fractions.
    return cformat("1\n2 %.17g 1\nTi %.17g 1\nFe %.17g 1\n", t, ti, fe);
}

// Each test gets its own temporary directory with the fixture tables, the spectrum, the settings
// and a compound list, so no run sees files left by another.
class AlphaProcess : public ::testing::Test {
protected:
    void SetUp() override {
        test::FixtureTables().write(dir.path());
        test::write_file(dir / "spectrum.dat", test::spectrum_text(kPoints));
        test::write_file(dir / "data/pwsettings.dat", "XRF 1.0 1.0 2.5 60.0 40.0\n");
        // Ni is listed although no sample here contains it; the refusal case below uses a Ni line
        // with a Ti-Fe top layer.
        test::write_file(dir / "data/complist.dat",
                         "Ti titanium AT 1 Ti 1\nFe iron AT 1 Fe 1\nNi nickel AT 1 Ni 1\n");
    }
    // Writes data/lines.dat with one row per name, "name 1.0 rxi"; rxi is indexed by the names, so
    // it must be at least as long.
    void lines(const std::vector<std::string>& names, const std::vector<double>& rxi) {
        std::string s;
        for (size_t i = 0; i < names.size(); ++i) s += cformat("%s 1.0 %.17g\n", names[i].c_str(), rxi[i]);
        test::write_file(dir / "data/lines.dat", s);
    }
    void sample(double t, double ti, double fe) { test::write_file(dir / "data/sample.dat", sample_file(t, ti, fe)); }
    // Runs the built program with dir as its working directory, which is why its messages name
    // ./data/... paths.
    test::ProcessResult run(const char* program) {
        return test::run_process(test::program_path(std::string("programs/alpha/") + program), dir.path());
    }
    test::TempDir dir;
};


// The expected text of the first Rousseau step; the tests read the two values back from the output
// and then compare the whole block, which checks every character around them.
std::string conc_block(double ti, double fe) {
    return cformat("----------------------------------------------\n"
                   "Estimated conc. after first step rousseau algorithm\n"
                   "conc. Ti is %g\nconc. Fe is %g\n"
                   "-----------------------------------------------\n",
                   ti, fe);
}

TEST_F(AlphaProcess, AlphaconcBringsBackTheComposition) {
    const Truth x{0.35, 0.65, 0.3};
    lines({"Ti ka1", "Fe ka1"}, measured(x));
    // The start sample has the true thickness but a 0.5/0.5 composition, so only the fractions
    // have to move.
    sample(x.t, 0.5, 0.5);
    const test::ProcessResult r = run("alphaconc");
    ASSERT_EQ(r.status, 0) << r.out;
    // The search key begins with a newline, so it matches only the rows of the weight-fraction
    // table, and the last such row is taken.
    const double ti = test::last_value(r.out, "\nTi       "), fe = test::last_value(r.out, "\nFe       ");
    // Within the hyperbolic iteration's stop rule (a summed relative change
    // of 0.1 % in its last pass, or Ssq no longer falling).
    EXPECT_NEAR(ti, x.ti, 0.01 * x.ti) << r.out;
    EXPECT_NEAR(fe, x.fe, 0.01 * x.fe) << r.out;
    // The block of conciter, then the block of fpiter, nothing else.
    const size_t fp = r.out.find("element  weightfraction\n");
    ASSERT_NE(fp, std::string::npos) << r.out;
    const double ti1 = test::last_value(r.out.substr(0, fp), "conc. Ti is "), fe1 = test::last_value(r.out.substr(0, fp), "conc. Fe is ");
    EXPECT_EQ(r.out.substr(0, fp), conc_block(ti1, fe1));
    const std::string tail = cformat("element  weightfraction\n-----------------------\nTi       %g\nFe       %g\nSsq is ", ti, fe);
    EXPECT_EQ(r.out.substr(fp, tail.size()), tail);
    // The first newline after "Ssq is " must be the last character, so the output ends with the
    // Ssq line.
    EXPECT_EQ(r.out.find('\n', fp + tail.size()), r.out.size() - 1) << r.out;
}

TEST_F(AlphaProcess, AlphathickBringsBackTheThicknessAndTheComposition) {
    const Truth x{0.35, 0.65, 0.3};
    const std::vector<double> rxi = measured(x);
    lines({"Ti ka1", "Fe ka1"}, rxi);
    // Both the thickness (0.5 against a true 0.3) and the composition start away from the truth.
    sample(0.5, 0.5, 0.5);
    const test::ProcessResult r = run("alphathick");
    ASSERT_EQ(r.status, 0) << r.out;
    // The rxi are printed with %g, so the expected prefix is built from the same values that were
    // written to lines.dat.
    const std::string head = cformat("nal lezen rxi's \n0 Z: 22 lijn ka1 rel int. %g \n1 Z: 26 lijn ka1 rel int. %g \n"
                                     "Na calc_alphas\n",
                                     rxi[0], rxi[1]);
    ASSERT_EQ(r.out.substr(0, head.size()), head) << r.out;
    // At this marker the thickness is still the starting 0.5: the first conciter pass runs before
    // any thickness step.
    const size_t nc = r.out.find("na conciter \nthickness layer 0 is 0.5 \nelement  weightfraction\n");
    ASSERT_NE(nc, std::string::npos) << r.out;
    // The text between the header and the marker must be exactly one conciter block.
    const std::string conc = r.out.substr(head.size(), nc - head.size());
    EXPECT_EQ(conc, conc_block(test::last_value(conc, "conc. Ti is "), test::last_value(conc, "conc. Fe is ")));
    EXPECT_NEAR(test::last_value(r.out, "curr. thickness is "), x.t, 0.01 * x.t) << r.out;
    EXPECT_NEAR(test::last_value(r.out, "\nTi       "), x.ti, 0.01 * x.ti) << r.out;
    EXPECT_NEAR(test::last_value(r.out, "\nFe       "), x.fe, 0.01 * x.fe) << r.out;
    const std::string end = cformat("curr. thickness is %g\n", test::last_value(r.out, "curr. thickness is "));
    // The output must end with the line that reports the last thickness.
    EXPECT_EQ(r.out.substr(r.out.size() - end.size()), end);
}

// Line lists and samples the programs refuse, with their one line and
// status 1.
TEST_F(AlphaProcess, RefusesInputItCannotWorkOn) {
    // 31 rows, one more than the limit of 30 that the message names.
    std::vector<std::string> many(31, "Fe ka1");
    struct Case {
        std::string what;
        std::vector<std::string> lines;
        std::vector<double> rxi;
        std::string message;
    } cases[] = {
        {"more than 30 lines", many, std::vector<double>(31, 0.5), "More than 30 lines in ./data/lines.dat \n"},
        {"measured 0", {"Ti ka1", "Fe ka1"}, {0.2, 0.0},
         "Measured relative intensity of Fe ka1 is 0: the iterations cannot divide by it \n"},
        {"element not in the top layer", {"Ti ka1", "Ni ka1"}, {0.2, 0.3},
         "error in finding element Ni  belonging to line 1\n"},
    };
    // One sample serves all cases; only lines.dat changes between them.
    sample(0.3, 0.4, 0.6);
    for (const Case& c : cases) {
        lines(c.lines, c.rxi);
        for (const char* program : {"alphaconc", "alphathick"}) {
            const test::ProcessResult r = run(program);
            EXPECT_EQ(r.status, 1) << c.what << " " << program;
            // This guard keeps the substr below in range: with a start position past the end of
            // the string, std::string::substr throws std::out_of_range.
            ASSERT_GE(r.out.size(), c.message.size()) << c.what << " " << program << ": " << r.out;
            EXPECT_EQ(r.out.substr(r.out.size() - c.message.size()), c.message) << c.what << " " << program;
            // Nothing of the iterations before a refusal at start.
            if (c.what != "element not in the top layer") {
                EXPECT_EQ(r.out.find("weightfraction"), std::string::npos) << c.what << " " << program;
            }
        }
    }
}

}  // namespace
}  // namespace xrf
