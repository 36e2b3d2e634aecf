// rxifit on copies of examples/rxifit with the generated atomic data: the
// report of the first fit and a round trip through intsplit (the start and
// the first fit in this process: the second fit, with the scatter terms, takes
// minutes on this spectrum and is tested on small fixture tables), and as a
// process the start-order errors and the refusals before the fit.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "core/error.h"
#include "programs/rxifit/fits.h"
#include "support/testutil.h"

namespace xrf {
namespace {

namespace fs = std::filesystem;

// The inputs of examples/rxifit.
const std::vector<std::string> kExampleInputs = {"spectrum.dat", "data/pwsettings.dat", "data/complist.dat",
                                                 "data/lines.dat", "data/sample.dat"};

class Rxifit : public ::testing::Test {
protected:
    void SetUp() override {
        test::copy_files(fs::path(XRF_SOURCE_DIR) / "examples/rxifit", dir.path(), kExampleInputs);
        test::link_atomdata(dir.path());
    }
    void write(const std::string& rel, const std::string& text) { test::write_file(dir / rel, text); }
    test::ProcessResult run(const std::string& program = "programs/rxifit/rxifit") {
        return test::run_process(test::program_path(program), dir.path());
    }
    // What rxifit prints up to the end of its first fit, run here.
    std::string first_fit_output() {
        test::ScopedCwd cwd(dir.path());
        FitRun run(kRxifit);
        ::testing::internal::CaptureStdout();
        try {
            start_rxifit(run);
            first_fit(run);
        } catch (const Fatal& e) {
            ::testing::internal::GetCapturedStdout();
            ADD_FAILURE() << e.text();
            return "";
        }
        return ::testing::internal::GetCapturedStdout();
    }

    test::TempDir dir;
};

// The fitted sample of a report: the thickness of layer 0 and the fraction
// of every compound.
std::map<std::string, double> fitted(const std::string& out) {
    std::map<std::string, double> v;
    std::smatch m;
    if (std::regex_search(out, m, std::regex("Layer 0 has \\d+ compounds and a massthickness of (\\S+)  g/cm2\n")))
        v["thickness"] = std::strtod(m[1].str().c_str(), nullptr);
    const std::regex comp("Compound (\\S+) wfract (\\S+)  \n");
    for (std::sregex_iterator it(out.begin(), out.end(), comp), end; it != end; ++it)
        v[(*it)[1]] = std::strtod((*it)[2].str().c_str(), nullptr);
    return v;
}

TEST_F(Rxifit, ReportOfTheFirstFit) {
    const std::string out = first_fit_output();
    const std::string num = "[-+0-9.e]+";
    const std::regex report(
        "\n"
        "Line  Fe ka RXI found " + num + " RXI meas 0.365426\n"
        "Line  Cr ka RXI found " + num + " RXI meas 0.163508\n"
        "Line  Ni ka RXI found " + num + " RXI meas 0.0316771\n"
        "Line  Mn ka RXI found " + num + " RXI meas 0.0136034\n"
        "\n"
        "Layer 0 has 4 compounds and a massthickness of " + num + "  g/cm2\n"
        "Compound Fe wfract " + num + "  \n"
        "Compound Cr wfract " + num + "  \n"
        "Compound Ni wfract " + num + "  \n"
        "Compound Mn wfract 0.02  \n"
        "Ssq is " + num + "\n");
    EXPECT_TRUE(std::regex_match(out, report)) << out;
    // The log holds the fit: simplex calls and quadratic fits.
    const std::string log = test::read_file(dir / "data/converge.dat");
    EXPECT_EQ(log.rfind("\n\ntype ^X to exit loop, ^S to pause\n\n", 0), 0u);
    EXPECT_NE(log.find("summary of results of quadratic fit"), std::string::npos);
}

TEST_F(Rxifit, RoundTripRecoversTheComposition) {
    // "Measured" intensities: intsplit's relative intensities of a known
    // film, 6 mg/cm2 of Fe 0.62, Cr 0.22, Ni 0.13, Mn 0.03; the fit starts
    // 3 to 5 % away, with Mn fixed.
    write("data/simsampl.dat", "1\n4 0.006 0\nFe 0.62 0\nCr 0.22 0\nNi 0.13 0\nMn 0.03 1\n");
    write("data/deflines.dat", "Fe ka 1.0\nCr ka 1.0\nNi ka 1.0\nMn ka 1.0\n");
    const test::ProcessResult truth = run("programs/intensity/intsplit");
    ASSERT_EQ(truth.status, 0) << truth.out;
    std::string lines;
    {
        std::istringstream in(test::read_file(dir / "uitvoer"));
        std::string sym, line, value;
        while (in >> sym >> line >> value) lines += sym + " " + line + " 1.0 " + value + "\n";
    }
    write("data/lines.dat", lines);
    write("data/sample.dat", "1\n4 0.0063 0\nFe 0.60 0\nCr 0.23 0\nNi 0.125 0\nMn 0.03 1\n");
    const std::string out = first_fit_output();
    const std::map<std::string, double> fit = fitted(out);
    const std::map<std::string, double> truth_values = {
        {"thickness", 0.006}, {"Fe", 0.62}, {"Cr", 0.22}, {"Ni", 0.13}, {"Mn", 0.03}};
    for (const auto& [name, value] : truth_values) {
        ASSERT_TRUE(fit.count(name)) << name << "\n" << out;
        EXPECT_NEAR(fit.at(name) / value, 1.0, 2e-5) << name << "\n" << out;
    }
    EXPECT_EQ(out.find("Warning"), std::string::npos);
}

TEST_F(Rxifit, StartOrderErrors) {
    // Each case removes inputs; the message is that of the first start step
    // that needs one of them.
    struct Case {
        std::vector<std::string> remove;
        std::string message;
    };
    const Case cases[] = {
        {{"spectrum.dat", "periotbl.dat"}, "Cannot open file spectrum.dat \n"},
        {{"emutable.dat", "data/pwsettings.dat"}, "Cannot open file emutable.dat \n"},
        {{"data/pwsettings.dat", "scattercoefs"}, "Cannot open file ./data/pwsettings.dat \n"},
        {{"scattercoefs", "data/sample.dat"}, "Cannot open ./scattercoefs/001_cs0sl_mf\n"},
        {{"data/sample.dat"}, "Cannot open file ./data/sample.dat \n"},
    };
    for (const Case& c : cases) {
        test::TempDir d;
        fs::copy(dir.path(), d.path(), fs::copy_options::recursive | fs::copy_options::copy_symlinks);
        for (const std::string& f : c.remove) fs::remove(d / f);
        const test::ProcessResult r = test::run_process(test::program_path("programs/rxifit/rxifit"), d.path());
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, c.message) << c.remove[0];
        EXPECT_FALSE(fs::exists(d / "data/converge.dat"));
    }
}

TEST_F(Rxifit, RefusedBeforeTheFit) {
    struct Case {
        std::string file, text, message;
    };
    const Case cases[] = {
        {"data/sample.dat", "1\n4 0.0042 1\nFe 0.68 1\nCr 0.19 1\nNi 0.105 1\nMn 0.02 1\n",
         "Sample ./data/sample.dat has no free parameter: nothing to fit \n"},
        {"data/lines.dat", "Fe ka 1.0 0.365\nCr ka 1.0 0\n",
         "Measured relative intensity of Cr ka is 0: the fit cannot divide by it \n"},
        // The Pb K edge (88 keV) lies above every point of the 40 kV tube.
        {"data/sample.dat", "1\n5 0.0042 0\nFe 0.68 0\nCr 0.19 0\nNi 0.105 0\nMn 0.02 1\nPb 0.005 1\n", ""},
    };
    for (const Case& c : cases) {
        test::TempDir d;
        fs::copy(dir.path(), d.path(), fs::copy_options::recursive | fs::copy_options::copy_symlinks);
        test::write_file(d / c.file, c.text);
        std::string message = c.message;
        if (message.empty()) {
            test::write_file(d / "data/lines.dat", "Fe ka 1.0 0.365\nPb ka 1.0 0.01\n");
            message = "Pure-element intensity of Pb ka is 0: no spectrum point excites the line \n";
        }
        const test::ProcessResult r = test::run_process(test::program_path("programs/rxifit/rxifit"), d.path());
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, message);
        EXPECT_FALSE(fs::exists(d / "data/converge.dat"));
    }
}

TEST_F(Rxifit, ALogThatCannotBeWrittenEndsTheRun) {
    fs::create_directory(dir / "data/converge.dat");
    test::ProcessResult r = run();
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "Cannot create ./data/converge.dat \n");
    fs::remove(dir / "data/converge.dat");
    // A file-size limit of 8 kB stops the log's writes (the signal ignored,
    // a write fails instead): no report of a fit with a truncated log.
    const std::string cmd = "cd '" + dir.str() + "' && (trap '' XFSZ; ulimit -f 16; '" +
                            test::program_path("programs/rxifit/rxifit") + "') > .stdout 2>&1";
    const int rc = std::system(cmd.c_str());
    EXPECT_EQ(WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, 1);
    EXPECT_EQ(test::read_file(dir / ".stdout"), "Cannot write ./data/converge.dat \n");
}

}  // namespace
}  // namespace xrf
