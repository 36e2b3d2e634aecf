// rxifit on copies of examples/rxifit with the generated atomic data: the
// report of the first fit and a round trip through intsplit (the start and
// the first fit in this process: the second fit, with the scatter terms, takes
// minutes on this spectrum), and as a process the start-order errors and the
// refusals before the fit. Both fits' reports, caps and log, and the runs on
// one and on three threads, on reduced inputs with the fixture tables.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "core/error.h"
#include "core/format.h"
#include "programs/rxifit/fits.h"
#include "programs/rxifit/ssqrxi.h"
#include "programs/rxifit/ssqrxiscat.h"
#include "support/fixture_tables.h"
#include "support/formfactor_fixture.h"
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

// The example's measured intensities carry the scatter terms, which the
// first fit leaves out: it cannot match them, runs to its cap and lands off
// the film they were made for (0.004 g/cm2, Ni 0.10) by more than a percent.
TEST_F(Rxifit, ReportOfTheFirstFit) {
    const std::string out = first_fit_output();
    const std::string num = "[-+0-9.e]+";
    const std::regex report(
        "Warning maximum # iterations reached \n"
        "\n"
        "Line  Fe ka RXI found " + num + " RXI meas 0.330834\n"
        "Line  Cr ka RXI found " + num + " RXI meas 0.159753\n"
        "Line  Ni ka RXI found " + num + " RXI meas 0.0316766\n"
        "Line  Mn ka RXI found " + num + " RXI meas 0.0156255\n"
        "\n"
        "Layer 0 has 4 compounds and a massthickness of " + num + "  g/cm2\n"
        "Compound Fe wfract " + num + "  \n"
        "Compound Cr wfract " + num + "  \n"
        "Compound Ni wfract " + num + "  \n"
        "Compound Mn wfract 0.02  \n"
        "Ssq is " + num + "\n");
    EXPECT_TRUE(std::regex_match(out, report)) << out;
    const std::map<std::string, double> fit = fitted(out);
    ASSERT_TRUE(fit.count("thickness") && fit.count("Ni")) << out;
    EXPECT_GT(std::fabs(fit.at("thickness") / 0.004 - 1.0), 0.01) << out;
    EXPECT_GT(std::fabs(fit.at("Ni") / 0.10 - 1.0), 0.01) << out;
    // The intensities found are those of the sample printed (one evaluation
    // gives both): the objective on the printed digits, within their
    // rounding.
    std::vector<double> found;
    const std::regex line("RXI found (\\S+) RXI meas");
    for (std::sregex_iterator it(out.begin(), out.end(), line), end; it != end; ++it)
        found.push_back(std::strtod((*it)[1].str().c_str(), nullptr));
    ASSERT_EQ(found.size(), 4u) << out;
    test::ScopedCwd cwd(dir.path());
    FitRun fresh(kRxifit);
    start_rxifit(fresh);
    Ssqrxi objective(fresh);
    Vertex v;
    v.par[0] = fit.at("thickness");
    v.par[1] = fit.at("Fe");
    v.par[2] = fit.at("Cr");
    v.par[3] = fit.at("Ni");
    ASSERT_EQ(objective(v), 0);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(found[i] / fresh.rxi_calc[i], 1.0, 2e-5) << i << "\n" << out;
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

// --- the reports against the fit state, on reduced inputs ------------------

// One quadratic-fit summary of a log and what the quadratic fit before it
// logged.
struct QuadSummary {
    int iter = 0;
    double yzero = 0.0;
    std::vector<int> k;                 // the parameter of each free row
    std::vector<double> q, centroid;    // per free row
    bool rebuilt = false;               // the fit went on to rebuild the simplex
};

std::vector<QuadSummary> quad_summaries(const std::string& log) {
    std::vector<QuadSummary> v;
    const std::string head = "summary of results of quadratic fit\niteration number ";
    size_t from = 0;
    for (size_t at = log.find(head); at != std::string::npos; at = log.find(head, at + 1)) {
        QuadSummary s;
        s.rebuilt = log.substr(from, at - from).find("Calculating for reconstructed simplex...") != std::string::npos;
        const char* p = log.c_str() + at + head.size();
        s.iter = std::atoi(p);
        const size_t y = log.find("yzero  = ", at);
        if (y != std::string::npos) s.yzero = std::strtod(log.c_str() + y + 9, nullptr);
        const std::string cols = "free parm    q                centroid         pmin             std_dev\n";
        size_t row = log.find(cols, at);
        if (row != std::string::npos) {
            row += cols.size();
            std::istringstream rows(log.substr(row, log.find("\x01", row) - row));
            int kk = 0, i = 0;
            double q = 0.0, c = 0.0, pmin = 0.0, sd = 0.0;
            while (rows >> kk >> i >> q >> c >> pmin >> sd) {
                s.k.push_back(kk);
                s.q.push_back(q);
                s.centroid.push_back(c);
            }
        }
        v.push_back(s);
        from = at;
    }
    return v;
}

size_t count_of(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// Whether the iteration numbers of a log's quadratic fits rise from one to
// the next, as they do in the log of one fit.
bool counts_up(const std::string& fitlog) {
    const std::vector<QuadSummary> qs = quad_summaries(fitlog);
    for (size_t i = 1; i < qs.size(); ++i)
        if (qs[i].iter <= qs[i - 1].iter) return false;
    return !qs.empty();
}

const char* const kBanner =
    "================================================\n"
    "results with scattering taken into account\n"
    "================================================\n";

// rxifit on one line, Ni ka1, of a nickel film, on the fixture tables with
// flat form factors (a second fit to its cap in a fraction of a second).
class RxifitReduced : public ::testing::Test {
protected:
    void SetUp() override {
        test::FixtureTables().write(dir.path());
        test::write_flat_formfactors(dir.path());
        write("data/pwsettings.dat", "XRF 1.0 1.0 2.5 60.0 40.0\n");
        write("data/complist.dat", "Ni nickel AT 1 Ni 1\n");
    }
    void write(const std::string& rel, const std::string& text) { test::write_file(dir / rel, text); }
    std::string log() { return test::read_file(dir / "data/converge.dat"); }

    // rxifit as a process on the given number of threads.
    test::ProcessResult run(const char* threads) {
        const std::string cmd = "cd '" + dir.str() + "' && XRF_THREADS=" + threads + " '" +
                                test::program_path("programs/rxifit/rxifit") + "' > .stdout 2>&1";
        const int rc = std::system(cmd.c_str());
        test::ProcessResult r;
        r.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
        r.out = test::read_file(dir / ".stdout");
        fs::remove(dir / ".stdout");
        return r;
    }

    // The start and the first fit in this process: what they print.
    std::string first_fit_here() {
        test::ScopedCwd cwd(dir.path());
        FitRun run(kRxifit);
        return test::captured_stdout([&] {
            start_rxifit(run);
            first_fit(run);
        });
    }

    // The relative intensity of the one line for mass thickness t, by a
    // fresh run's objective of the first fit or of the second.
    double relint(bool scatter, double t) {
        test::ScopedCwd cwd(dir.path());
        FitRun run(kRxifit);
        start_rxifit(run);
        Vertex v;
        v.par[0] = t;
        int rejected = 1;
        if (scatter) {
            Ssqrxiscat objective(run, 1);
            rejected = objective(v);
        } else {
            Ssqrxi objective(run);
            rejected = objective(v);
        }
        EXPECT_EQ(rejected, 0) << t;
        return run.rxi_calc[0];
    }

    // The report a fit must print, from its log: the values of the last
    // accepted evaluation, which is the last vertex of the simplex rebuilt by
    // the last quadratic fit (the centre moved by q along the parameter), and
    // the value at the centre, yzero.
    std::string expected_report(const std::string& fitlog, bool scatter, double measured, const char* warning) {
        const std::vector<QuadSummary> qs = quad_summaries(fitlog);
        if (qs.empty()) {
            ADD_FAILURE() << "no quadratic fit in the log";
            return "";
        }
        const QuadSummary& last = qs.back();
        EXPECT_TRUE(last.rebuilt);
        EXPECT_EQ(last.k, std::vector<int>{0});
        if (last.k.size() != 1) return "";
        const double t = last.centroid[0] + last.q[0];
        return cformat("%s\nLine  Ni ka1 RXI found %g RXI meas %g\n\n"
                       "Layer 0 has 1 compounds and a massthickness of %g  g/cm2\n"
                       "Compound Ni wfract 1  \n"
                       "Ssq is %g\n",
                       warning, relint(scatter, t), measured, t, last.yzero);
    }

    test::TempDir dir;
};

// Both fits end on their tolerance. Each report is the state the fit left:
// the intensities and the sample of its last accepted evaluation, the sum
// of squares of the centre. On two points the last evaluation's thickness
// lies a quadratic-fit step from the centre's in the printed digits, so a
// report of the centre (or of the best vertex) shows other digits; on
// three, a sum over the points in another grouping shows other bits. The
// second fit's log replaces the first's, and three threads give the bytes
// of one.
TEST_F(RxifitReduced, ReportsTheLastEvaluationAndTheCentreOnAnyNumberOfThreads) {
    const double measured = 0.025;
    write("data/lines.dat", cformat("Ni ka1 1.0 %g\n", measured));
    write("data/sample.dat", "1\n1 0.0042 0\nNi 1.0 1\n");
    for (const char* spectrum : {"2\n12.396 2.5\n20.0 1.5\n", "3\n12.396 2.5\n16.0 2.0\n20.0 1.5\n"}) {
        write("spectrum.dat", spectrum);
        const test::ProcessResult serial = run("1");
        ASSERT_EQ(serial.status, 0) << serial.out;
        const std::string serial_log = log();
        const test::ProcessResult parallel = run("3");
        EXPECT_EQ(parallel.status, 0);
        EXPECT_EQ(parallel.out, serial.out) << spectrum;
        EXPECT_TRUE(log() == serial_log) << "the logs differ, spectrum " << spectrum;

        const size_t at = serial.out.find(kBanner);
        ASSERT_NE(at, std::string::npos) << serial.out;
        const std::string first = serial.out.substr(0, at), second = serial.out.substr(at + std::strlen(kBanner));
        EXPECT_EQ(second, expected_report(serial_log, true, measured, "")) << spectrum;
        EXPECT_TRUE(counts_up(serial_log)) << spectrum;

        EXPECT_EQ(first_fit_here(), first) << spectrum;
        EXPECT_EQ(first, expected_report(log(), false, measured, "")) << spectrum;
    }
}

// Measured intensities that no film of the sample gives: with its Ni
// fraction free and its thickness fixed, each fit trades the fraction's
// penalty against the deviation and never meets the tolerance. Each ends
// after the quadratic fit at which its iteration count first exceeds its
// cap (400, then 50), with its own warning; the log then holds the second
// fit alone. The quadratic fits fall at other iterations in each case
// (the second fit's at 30, 50, 75 and at 40, 60), which pins the caps
// closer than one case would.
TEST_F(RxifitReduced, EachFitEndsOnItsCapWithItsWarning) {
    write("spectrum.dat", "1\n12.396 2.5\n");
    write("data/sample.dat", "1\n1 0.0042 1\nNi 0.9 0\n");
    const std::string line = "\nLine  Ni ka1 RXI found ";
    const auto ends_on_cap = [](const std::string& fitlog, int cap, const std::string& what) {
        const std::vector<QuadSummary> qs = quad_summaries(fitlog);
        ASSERT_GE(qs.size(), 2u) << what;
        EXPECT_GT(qs.back().iter, cap) << what;
        EXPECT_LE(qs[qs.size() - 2].iter, cap) << what;
    };
    for (const char* measured : {"0.02", "0.009894"}) {
        write("data/lines.dat", std::string("Ni ka1 1.0 ") + measured + "\n");
        const test::ProcessResult r = run("1");
        ASSERT_EQ(r.status, 0) << r.out;
        const size_t at = r.out.find(kBanner);
        ASSERT_NE(at, std::string::npos) << r.out;
        const std::string first = r.out.substr(0, at), second = r.out.substr(at + std::strlen(kBanner));
        EXPECT_EQ(first.rfind("Warning maximum # iterations reached \n" + line, 0), 0u) << first;
        EXPECT_EQ(second.rfind("Warning maximum # iterations in scatter reached \n" + line, 0), 0u) << second;
        EXPECT_EQ(count_of(r.out, "Warning"), 2u) << r.out;
        const std::string scatter_log = log();
        EXPECT_TRUE(counts_up(scatter_log)) << measured;
        ends_on_cap(scatter_log, 50, std::string("second fit, measured ") + measured);

        EXPECT_EQ(first_fit_here(), first) << measured;
        ends_on_cap(log(), 400, std::string("first fit, measured ") + measured);
    }
}

}  // namespace
}  // namespace xrf
