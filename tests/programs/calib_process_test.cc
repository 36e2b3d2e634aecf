// calslope and caltrace as processes in a working directory with the fixture
// tables. The primary intensities follow from the closed forms of the
// fixture (Sherman's equation with mu = 10 Z E^-2.5, 8 times that above the
// K edge), so the theoretical intensities are checked independently of the
// program.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "core/format.h"
#include "intensity/intensity_fixture.h"
#include "support/fixture_tables.h"
#include "support/testutil.h"

namespace xrf {
namespace {

constexpr int Fe = 26;

// hfact 2.5, incidence 60 degrees, take-off 40 degrees: the settings of
// test::fixture_settings().
const char* const kSettings = "XRF 1.0 1.0 2.5 60.0 40.0\n";

struct Point {
    double E;  // keV, as spectrum.dat holds it
    double I;
};
const std::vector<Point> kSpectrum = {{20.0, 1.0}, {30.0, 0.5}};

std::string spectrum_file(const std::vector<Point>& pts) {
    std::string s = cformat("%zu\n", pts.size());
    for (const Point& p : pts) s += cformat("%g %g\n", p.E, p.I);
    return s;
}

// Primary Fe ka1 intensity of a layer, summed over the spectrum points
// weighted by their intensities.
double fe_primary(const ELayer& layer) {
    const Settings s = test::fixture_settings();
    const double Ei = 12.396 / test::fx_kwave(Fe, 1);
    double Ci = 0.0;
    for (const El& e : layer.reeks)
        if (e.Z == Fe) Ci = e.fractie;
    double sum = 0.0;
    for (const Point& p : kSpectrum) {
        const double E0 = 12.396 / (12.396 / p.E);
        sum += p.I * test::sherman(s, Ci, test::fx_jump(test::fx_rk(Fe)), test::fx_omega(Fe, 0), test::fx_rate(Fe, 1),
                                   test::fx_mu(Fe, E0), test::fx_mu_layer(layer, E0), test::fx_mu_layer(layer, Ei),
                                   layer.massthickness);
    }
    return sum;
}

// The same for pure iron of mass thickness t.
double fe_primary(double t) { return fe_primary(test::make_layer(t, {{Fe, 1.0}})); }

class CalibProcess : public ::testing::Test {
protected:
    void SetUp() override {
        test::FixtureTables().write(dir.path());
        test::write_file(dir / "spectrum.dat", spectrum_file(kSpectrum));
        test::write_file(dir / "data/pwsettings.dat", kSettings);
        test::write_file(dir / "data/complist.dat",
                         "Fe iron AT 1 Fe 1\nCr chromium AT 1 Cr 1\nNi nickel AT 1 Ni 1\nZr zirconium AT 1 Zr 1\n");
        test::write_file(dir / "data/deflines.dat", "Fe ka1 1.0\n");
    }
    void concset(const std::string& text) { test::write_file(dir / "data/concset.dat", text); }
    void intset(const std::string& text) { test::write_file(dir / "data/intset.dat", text); }
    std::string file(const std::string& rel) { return test::read_file(dir / rel); }
    test::ProcessResult run(const char* program) {
        return test::run_process(test::program_path(std::string("programs/calib/") + program), dir.path());
    }

    // The pilabda trace of one standard: per point (calslope: after its own
    // line) the standard's call, the message when the standard lacks Fe, and
    // the pure element's call.
    static std::string point_trace(bool calslope, bool lacks_fe) {
        std::string s;
        for (size_t k = 0; k < kSpectrum.size(); ++k) {
            const double lambda = 12.396 / kSpectrum[k].E;
            const std::string energy = cformat("in pilabda energy is %g\n", 12.396 / lambda);
            if (calslope)
                s += cformat("Voor pilamba i is %d en intens %g lamda %g\n", static_cast<int>(k), kSpectrum[k].I,
                             lambda);
            s += energy + (lacks_fe ? "Element Fe not in layer \n" : "") + energy;
        }
        return s;
    }

    test::TempDir dir;
};

// Pure iron as thick as the reference layer and a standard without iron.
const char* const kTinyStandards = "2\n1 100.0\nFe 1.0\n1 1.0\nCr 1.0\n";

TEST_F(CalibProcess, CalslopeTraceAndResultsOfATinyRun) {
    concset(kTinyStandards);
    intset("2 0.1\n");
    const auto r = run("calslope");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, point_trace(true, false) + point_trace(true, true));
    // T = (1, 0): the standard without iron adds only its M^2 to R.
    EXPECT_EQ(file("data/calibres.dat"), "2.000000e+00\n");
    EXPECT_EQ(file("data/stdevcal.dat"),
              cformat("Lijn nr 0 stdev slope %e procent\n", 100.0 * std::sqrt(0.1 * 0.1 / 1.0 / 1.0) / 2.0));
    EXPECT_EQ(file("data/calib0.dat"), "1 2 2\n0 0.1 0\n");
}

TEST_F(CalibProcess, CaltraceTraceAndResultsOfATinyRun) {
    concset(kTinyStandards);
    intset("2 0.1\n");
    const auto r = run("caltrace");
    ASSERT_EQ(r.status, 0) << r.out;
    // T of pure iron is the undivided primary intensity P.
    const double P = fe_primary(100.0);
    const auto points = test::numbers_by_line(file("data/calib0.dat"));
    ASSERT_EQ(points.size(), 2u);
    EXPECT_LT(test::rel_diff(points[0][0], P), 1e-5);
    EXPECT_EQ(points[1], (std::vector<double>{0.0, 0.1, 0.0}));
    const std::string T0 = file("data/calib0.dat").substr(0, file("data/calib0.dat").find(' '));
    const std::string fixed = point_trace(false, false) + point_trace(false, true) + "sample 0 rxi " + T0 +
                              " meas 2\nsample 1 rxi 0 meas 0.1\nNa flush\nna close fpcalres \n"
                              "Na printen calibres.dat \n";
    ASSERT_EQ(r.out.substr(0, fixed.size()), fixed);
    // The last line is the slope 2 / P.
    const std::string last = r.out.substr(fixed.size());
    const double s = std::strtod(last.c_str(), nullptr);
    EXPECT_EQ(last, cformat("%g \n", s));
    EXPECT_LT(test::rel_diff(s, 2.0 / P), 1e-5);
    // The spread is that of calslope: scaling T does not change it.
    EXPECT_EQ(file("data/stdevcal.dat"),
              cformat("Lijn nr 0 stdev slope %e procent\n", 100.0 * std::sqrt(0.1 * 0.1 / 1.0 / 1.0) / 2.0));
}

TEST_F(CalibProcess, RelativeIntensityFollowsShermansEquation) {
    // Pure iron at several thicknesses: T = primary(t) / primary(100).
    concset("4\n1 100.0\nFe 1.0\n1 0.002\nFe 1.0\n1 0.01\nFe 1.0\n1 0.05\nFe 1.0\n");
    intset("1 0.1 0.3 0.7\n");
    const auto r = run("calslope");
    ASSERT_EQ(r.status, 0) << r.out;
    const auto points = test::numbers_by_line(file("data/calib0.dat"));
    ASSERT_EQ(points.size(), 4u);
    const double t[] = {100.0, 0.002, 0.01, 0.05};
    double A = 0, B = 0;
    for (size_t i = 0; i < 4; ++i) {
        const double T = fe_primary(t[i]) / fe_primary(100.0);
        EXPECT_LT(test::rel_diff(points[i][0], T), 1e-5) << t[i];
        A += points[i][1] * T;
        B += T * T;
    }
    EXPECT_LT(test::rel_diff(std::strtod(file("data/calibres.dat").c_str(), nullptr), A / B), 1e-5);
}

TEST_F(CalibProcess, CaltraceSlopeIsCalslopesDividedByThePureSum) {
    // Zr is excited at 30 keV only and enhances Fe there.
    concset("4\n1 100.0\nFe 1.0\n2 0.3\nFe 0.7\nZr 0.3\n1 1.0\nCr 1.0\n3 0.01\nFe 0.6\nNi 0.3\nCr 0.1\n");
    intset("2\n1.3\n0.1\n0.4\n");
    const auto slope_run = run("calslope");
    ASSERT_EQ(slope_run.status, 0) << slope_run.out;
    const auto rel = test::numbers_by_line(file("data/calib0.dat"));
    const double s = std::strtod(file("data/calibres.dat").c_str(), nullptr);
    const std::string spread = file("data/stdevcal.dat");

    const auto trace_run = run("caltrace");
    ASSERT_EQ(trace_run.status, 0) << trace_run.out;
    const auto abs = test::numbers_by_line(file("data/calib0.dat"));
    const double P = abs[0][0];  // the standard identical to the pure element
    EXPECT_LT(test::rel_diff(P, fe_primary(100.0)), 1e-5);
    EXPECT_LT(test::rel_diff(std::strtod(file("data/calibres.dat").c_str(), nullptr), s / P), 1e-6);
    ASSERT_EQ(abs.size(), 4u);
    ASSERT_EQ(rel.size(), 4u);
    for (size_t i = 0; i < abs.size(); ++i) {
        EXPECT_EQ(abs[i][1], rel[i][1]) << i;  // the measured column
        if (rel[i][0] == 0.0)
            EXPECT_EQ(abs[i][0], 0.0) << i;
        else
            EXPECT_LT(test::rel_diff(abs[i][0], P * rel[i][0]), 1e-5) << i;
    }
    const double d1 = std::strtod(spread.c_str() + spread.find("slope ") + 6, nullptr);
    const std::string spread2 = file("data/stdevcal.dat");
    const double d2 = std::strtod(spread2.c_str() + spread2.find("slope ") + 6, nullptr);
    EXPECT_LT(test::rel_diff(d2, d1), 1e-6);

    // S holds the secondary fluorescence: the Fe-Zr standard is brighter
    // than its primary intensity, the Fe-Ni-Cr standard (no enhancer of Fe
    // K in the fixture) is not.
    const double fezr = fe_primary(test::make_layer(0.3, {{Fe, 0.7}, {40, 0.3}}));
    const double feni = fe_primary(test::make_layer(0.01, {{24, 0.1}, {Fe, 0.6}, {28, 0.3}}));
    EXPECT_GT(abs[1][0], fezr * (1.0 + 1e-4));
    EXPECT_LT(test::rel_diff(abs[3][0], feni), 1e-5);
}

TEST_F(CalibProcess, EleventhLineWritesCalib10) {
    std::string lines, meas;
    for (int j = 0; j < 11; ++j) lines += "Fe ka1 1.0\n";
    test::write_file(dir / "data/deflines.dat", lines);
    concset(kTinyStandards);
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 11; ++j) meas += cformat("%d ", (i == 0 ? 1 : 0) * (j + 1));
    intset(meas);
    const auto r = run("calslope");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(file("data/calib10.dat"), "1 11 11\n0 0 0\n");
    EXPECT_EQ(file("data/calib1.dat"), "1 2 2\n0 0 0\n");
    EXPECT_FALSE(std::filesystem::exists(dir / "data/calib11.dat"));
}

TEST_F(CalibProcess, MissingIntsetEndsTheRunAfterTheTheory) {
    concset(kTinyStandards);
    for (const char* f : {"data/calibres.dat", "data/stdevcal.dat", "data/calib0.dat"})
        test::write_file(dir / f, "earlier\n");
    for (const char* program : {"calslope", "caltrace"}) {
        const auto r = run(program);
        EXPECT_EQ(r.status, 1) << program;
        const bool calslope = std::string(program) == "calslope";
        EXPECT_EQ(r.out, point_trace(calslope, false) + point_trace(calslope, true) +
                             "Cannot open file ./data/intset.dat \n")
            << program;
        for (const char* f : {"data/calibres.dat", "data/stdevcal.dat", "data/calib0.dat"})
            EXPECT_EQ(file(f), "earlier\n") << program << " " << f;
    }
}

TEST_F(CalibProcess, FaultsEndWithOneLineAndStatusOne) {
    struct Case {
        const char* what;
        const char* concset;
        const char* intset;
        std::string tail;  // the end of the output
        const char* calibres = nullptr;  // what calibres.dat holds; nullptr: not created
    } cases[] = {
        {"too many standards", "41\n", "", "More than 40 standards in ./data/concset.dat: 41 \n"},
        {"one standard", "1\n1 100.0\nFe 1.0\n", "1\n",
         "At least 2 standards needed in ./data/concset.dat, found 1 \n"},
        {"no standards", "0\n", "", "At least 2 standards needed in ./data/concset.dat, found 0 \n"},
        {"unknown compound", "2\n1 1.0\nFeO 1.0\n", "", "unknown compound FeO \n"},
        {"short intset", kTinyStandards, "2\n",
         "./data/intset.dat ends before the intensity of line 0 in standard 1 \n", ""},
        {"extra intset", kTinyStandards, "2 0.1 7\n",
         "./data/intset.dat holds more than the 2 intensities of 2 standards and 1 lines \n", ""},
        {"no iron anywhere", "2\n1 1.0\nCr 1.0\n1 1.0\nNi 1.0\n", "1 2\n",
         "Line 0 (Fe ka1) has theoretical intensity 0 in every standard: no slope \n", ""},
        {"nothing measured", kTinyStandards, "0 0\n", "Line 0 (Fe ka1) has slope 0: no relative spread \n",
         "0.000000e+00\n"},
    };
    for (const auto& c : cases) {
        concset(c.concset);
        intset(c.intset);
        for (const char* program : {"calslope", "caltrace"}) {
            const auto r = run(program);
            EXPECT_EQ(r.status, 1) << c.what << " " << program;
            ASSERT_GE(r.out.size(), c.tail.size()) << c.what << " " << program;
            EXPECT_EQ(r.out.substr(r.out.size() - c.tail.size()), c.tail) << c.what << " " << program;
            if (c.calibres)
                EXPECT_EQ(file("data/calibres.dat"), c.calibres) << c.what << " " << program;
            else
                EXPECT_FALSE(std::filesystem::exists(dir / "data/calibres.dat")) << c.what << " " << program;
            EXPECT_FALSE(std::filesystem::exists(dir / "data/stdevcal.dat")) << c.what << " " << program;
        }
    }
}

// calibres.dat is created right after intset.dat is opened: a calibres.dat
// that cannot be created ends the run before the fit is traced, whatever
// intset.dat holds.
TEST_F(CalibProcess, UncreatableCalibresEndsTheRunBeforeTheFit) {
    concset(kTinyStandards);
    std::filesystem::create_directories(dir / "data/calibres.dat");
    for (const char* measured : {"2 0.1\n", "2\n"}) {
        intset(measured);
        for (const char* program : {"calslope", "caltrace"}) {
            const auto r = run(program);
            EXPECT_EQ(r.status, 1) << program << " " << measured;
            const bool calslope = std::string(program) == "calslope";
            EXPECT_EQ(r.out, point_trace(calslope, false) + point_trace(calslope, true) +
                                 "Cannot open file ./data/calibres.dat\n")
                << program << " " << measured;
        }
    }
}

// A line of slope 0 keeps the slopes of the others: calibres.dat is written
// whole, then the run ends naming the line, before stdevcal.dat.
TEST_F(CalibProcess, SlopeZeroKeepsCalibresWhole) {
    test::write_file(dir / "data/deflines.dat", "Fe ka1 1.0\nFe kb1 1.0\n");
    concset(kTinyStandards);
    intset("2 0\n0.1 0\n");
    test::write_file(dir / "data/stdevcal.dat", "earlier\n");
    for (const char* program : {"calslope", "caltrace"}) {
        const auto r = run(program);
        EXPECT_EQ(r.status, 1) << program;
        const std::string tail = "Line 1 (Fe kb1) has slope 0: no relative spread \n";
        ASSERT_GE(r.out.size(), tail.size()) << program;
        EXPECT_EQ(r.out.substr(r.out.size() - tail.size()), tail) << program;
        const auto slopes = test::numbers_by_line(file("data/calibres.dat"));
        ASSERT_EQ(slopes.size(), 2u) << program;
        EXPECT_GT(slopes[0][0], 0.0) << program;
        EXPECT_EQ(slopes[1][0], 0.0) << program;
        EXPECT_EQ(file("data/stdevcal.dat"), "earlier\n") << program;
        EXPECT_FALSE(std::filesystem::exists(dir / "data/calib0.dat")) << program;
    }
}

TEST_F(CalibProcess, LoaderFaultsOfTheCalibrationPrograms) {
    concset(kTinyStandards);
    intset("2 0.1\n");
    std::filesystem::remove(dir / "periotbl.dat");
    for (const char* program : {"calslope", "caltrace"}) {
        const auto r = run(program);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "No file periotbl.dat \n") << program;
    }
    // spectrum.dat is read before the tables.
    std::filesystem::remove(dir / "spectrum.dat");
    EXPECT_EQ(run("calslope").out, "Cannot open file spectrum.dat \n");
}

}  // namespace
}  // namespace xrf
