// The fundamental alpha and rho coefficients on the fixture tables, whose
// absorption is a power law of the energy: sums of two to four spectrum
// points done by hand from the closed forms, the order of the spectrum file,
// the cells written and the refusals.
#include "programs/alpha/alpharho.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/format.h"
#include "intensity/intensity_fixture.h"
#include "programs/alpha_fixture.h"
#include "tables/lines.h"

namespace xrf {
namespace {

using test::fx_mu;
using test::fx_mu_layer;
using test::make_layer;

constexpr int Cr = 24, Fe = 26, Ni = 28;

// The fixture holds mu to 7 digits; beta is a difference of two ratios near
// 1, so its error is absolute.
constexpr double kBetaTol = 1e-6;

const AtomicData& data() {
    static const auto ad = test::load_fixture_tables(kAlphafit);
    return *ad;
}

Spectrum spectrum(const std::vector<std::pair<double, double>>& lambda_intensity) {
    Spectrum s;
    for (const auto& [l, i] : lambda_intensity) s.push_back(SpecPt{l, i});
    return s;
}

// The sums written out with the closed forms of the fixture, for the analyte
// Cr ka1 in a layer of Cr, Fe and Ni. Of the lines the fixture gives, only
// Ni's K lines ka1, ka2, kb1 and kb3 are shorter than Cr's K edge, and they
// are excited where lambda_p is shorter than Ni's K edge.
struct ByHand {
    Settings s = test::fixture_settings();
    ELayer layer;
    Spectrum points;  // increasing wavelength
    std::vector<double> widths;

    double s1() const { return std::sin(s.psi1); }
    double s2() const { return std::sin(s.psi2); }
    static double EL() { return 12.396 / test::fx_kwave(Cr, 1); }
    double mustar(int Z, double Ep) const { return fx_mu(Z, Ep) / s1() + fx_mu(Z, EL()) / s2(); }
    double beta(int Zx, int Zy, double Ep) const { return mustar(Zy, Ep) / mustar(Zx, Ep) - 1.0; }

    double weight(size_t p) const {
        const double Ep = 12.396 / points[p].lambda;
        double S = 0.0;
        for (const El& e : layer.reeks)
            if (e.Z != Cr) S += beta(Cr, e.Z, Ep) * e.fractie;
        return points[p].intensity * widths[p] * fx_mu(Cr, Ep) / mustar(Cr, Ep) / (1.0 + S);
    }

    double enhancement_by_ni(double Ep) const {
        if (!(12.396 / Ep < test::fx_edge_wl(Ni, 0))) return 0.0;
        double e = 0.0;
        for (const char* l : {"ka1", "ka2", "kb1", "kb3"}) {
            const double El = 12.396 / test::fx_kwave(Ni, lineindex(l));
            const double J = test::fx_jump(test::fx_rk(Ni));
            const double g = test::fx_rate(Ni, rateindex(l));
            const double omega = test::fx_omega(Ni, 0);
            const double mu1 = fx_mu_layer(layer, Ep) / s1();
            const double mu2 = fx_mu_layer(layer, EL()) / s2();
            const double mul = fx_mu_layer(layer, El);
            const double G = std::log(1.0 + mu1 / mul) / mu1 + std::log(1.0 + mu2 / mul) / mu2;
            e += 0.5 * J * g * omega * G * fx_mu(Cr, El) * fx_mu(Ni, Ep) / fx_mu(Cr, Ep);
        }
        return e;
    }

    template <typename F>
    double mean(F f) const {
        double num = 0.0, den = 0.0;
        for (size_t p = 0; p < points.size() && points[p].lambda < 12.396 / EL(); ++p) {
            num += weight(p) * f(12.396 / points[p].lambda);
            den += weight(p);
        }
        return num / den;
    }
    double alpha(int Zj) const {
        return mean([&](double Ep) { return beta(Cr, Zj, Ep); });
    }
    double rho_ni() const {
        return mean([&](double Ep) { return enhancement_by_ni(Ep); });
    }
};

class AlphaRhoTest : public ::testing::Test {
protected:
    Settings settings = test::fixture_settings();
    IntensityContext ctx{kAlphafit, data(), settings};
    std::vector<LineRec> lines{LineRec{Cr, "ka1"}};
    Spectra spectra;
    MuLineTable mutab{30, 8};  // not read by the sums

    AlphaRho run(const ELayerSet& sample) {
        return calc_alpharho(ctx, LineTables{lines, spectra, mutab}, sample, static_cast<int>(lines.size()));
    }
};

// Cr ka1 (2.055 A) in Cr-Fe-Ni. Cr's K edge lies at 1.582 A, Fe's at 1.348,
// Ni's at 1.163: the point at 1.0 A excites all three, 1.2 A Cr and Fe, 1.5
// A Cr only, and every point below the line counts in the weights. The last
// point below the line takes the width to the next point when there is one
// (2.5 A, itself beyond the line), else to its neighbour below. Fe has no
// line that reaches Cr's edge: rho of Fe is 0 while its alpha is not.
TEST_F(AlphaRhoTest, SumsDoneByHand) {
    struct Case {
        std::vector<std::pair<double, double>> points;
        std::vector<double> widths;
        double cr, fe, ni;
    } cases[] = {
        {{{1.0, 3.0}, {1.2, 2.0}, {1.5, 1.0}}, {0.2, 0.3, 0.3}, 0.3, 0.5, 0.2},
        {{{1.0, 3.0}, {1.2, 2.0}, {1.5, 1.0}, {2.5, 7.0}}, {0.2, 0.3, 1.0}, 0.3, 0.5, 0.2},
        {{{1.0, 3.0}, {1.2, 2.0}, {1.5, 1.0}}, {0.2, 0.3, 0.3}, 0.6, 0.1, 0.3},
        {{{1.0, 1.0}, {1.5, 4.0}}, {0.5, 0.5}, 0.3, 0.5, 0.2},
    };
    for (const Case& c : cases) {
        ByHand h;
        h.layer = make_layer(1.0, {{Cr, c.cr}, {Fe, c.fe}, {Ni, c.ni}});
        h.points = spectrum(c.points);
        h.widths = c.widths;
        spectra = {h.points};
        const AlphaRho ar = run(test::one_layer(h.layer));
        const std::string what = cformat("%zu points, Cr %g", c.points.size(), c.cr);
        EXPECT_NEAR(ar.alpha_ij[0][1], h.alpha(Fe), kBetaTol) << what;
        EXPECT_NEAR(ar.alpha_ij[0][2], h.alpha(Ni), kBetaTol) << what;
        EXPECT_NEAR(ar.rho_ij[0][2], h.rho_ni(), 1e-6 * h.rho_ni()) << what;
        EXPECT_GT(h.rho_ni(), 0.0) << what;
        EXPECT_EQ(ar.rho_ij[0][1], 0.0) << what;
        EXPECT_NE(ar.alpha_ij[0][1], 0.0) << what;
    }
}

// The weights follow the fractions: the same points with another
// composition give other coefficients.
TEST_F(AlphaRhoTest, CoefficientsFollowTheFractions) {
    spectra = {spectrum({{1.0, 3.0}, {1.2, 2.0}, {1.5, 1.0}})};
    const AlphaRho a = run(test::one_layer(make_layer(1.0, {{Cr, 0.3}, {Fe, 0.5}, {Ni, 0.2}})));
    const AlphaRho b = run(test::one_layer(make_layer(1.0, {{Cr, 0.6}, {Fe, 0.1}, {Ni, 0.3}})));
    EXPECT_NE(a.alpha_ij[0][1], b.alpha_ij[0][1]);
    EXPECT_NE(a.rho_ij[0][2], b.rho_ij[0][2]);
}

// spectrum.dat in increasing and in decreasing energy: the same coefficients
// bit for bit; in decreasing energy the sums take the points in the file's
// own order.
TEST_F(AlphaRhoTest, EnergyOrderOfTheFileDoesNotMatter) {
    const double energies[] = {6.5, 8.0, 10.0, 12.5, 15.0, 20.0};
    const double intensity[] = {1.0, 4.0, 3.0, 2.5, 1.5, 0.5};
    auto read = [&](bool increasing) {
        std::string text = "6\n";
        for (int k = 0; k < 6; ++k) {
            const int i = increasing ? k : 5 - k;
            text += cformat("%g %g\n", energies[i], intensity[i]);
        }
        test::TempDir dir;
        test::write_file(dir / "spectrum.dat", text);
        test::ScopedCwd cwd(dir.path());
        return readspectrum();
    };
    const Spectrum up = read(true);
    const Spectrum down = read(false);
    lines = {LineRec{Cr, "ka1"}, LineRec{Ni, "ka1"}};
    const ELayerSet sample = test::one_layer(make_layer(1.0, {{Cr, 0.3}, {Fe, 0.5}, {Ni, 0.2}}));

    spectra = {down, down};
    const CoefLine L = coefline(ctx, LineTables{lines, spectra, mutab}, 0);
    ASSERT_EQ(L.spectrum.size(), down.size());
    for (size_t p = 0; p < down.size(); ++p) EXPECT_TRUE(test::same_bits(L.spectrum[p].lambda, down[p].lambda));
    const AlphaRho from_down = run(sample);

    spectra = {up, up};
    const AlphaRho from_up = run(sample);
    for (size_t r = 0; r < 2; ++r)
        for (size_t j = 0; j < 3; ++j) {
            if (lines[r].Z == sample.setlagen[0].reeks[j].Z) continue;
            EXPECT_TRUE(test::same_bits(from_up.alpha_ij[r][j], from_down.alpha_ij[r][j])) << r << " " << j;
            EXPECT_TRUE(test::same_bits(from_up.rho_ij[r][j], from_down.rho_ij[r][j])) << r << " " << j;
            EXPECT_TRUE(std::isfinite(from_up.alpha_ij[r][j]));
        }
}

// Every cell but the analyte's own column is written, in each line's row;
// a layer of the analyte alone writes none, and the second-step sums are
// then 1.
TEST_F(AlphaRhoTest, CellsWritten) {
    spectra = {spectrum({{1.0, 3.0}, {1.2, 2.0}}), spectrum({{1.0, 3.0}, {1.2, 2.0}}),
               spectrum({{1.0, 3.0}, {1.2, 2.0}})};
    lines = {LineRec{Cr, "ka1"}, LineRec{Ni, "ka1"}, LineRec{Cr, "kb1"}};
    const ELayerSet sample = test::one_layer(make_layer(1.0, {{Cr, 0.3}, {Fe, 0.5}, {Ni, 0.2}}));
    const AlphaRho ar = run(sample);
    const int own[] = {0, 2, 0};
    for (size_t r = 0; r < 3; ++r) {
        ASSERT_EQ(ar.alpha_ij[r].size(), 3u);
        for (size_t j = 0; j < 3; ++j) {
            EXPECT_EQ(std::isnan(ar.alpha_ij[r][j]), static_cast<int>(j) == own[r]) << r << " " << j;
            EXPECT_EQ(std::isnan(ar.rho_ij[r][j]), static_cast<int>(j) == own[r]) << r << " " << j;
        }
    }
    EXPECT_NE(ar.alpha_ij[0][1], ar.alpha_ij[2][1]);  // each line its own row

    lines = {LineRec{Cr, "ka1"}};
    const ELayerSet alone = test::one_layer(make_layer(1.0, {{Cr, 1.0}}));
    const AlphaRho one = run(alone);
    ASSERT_EQ(one.alpha_ij[0].size(), 1u);
    EXPECT_TRUE(std::isnan(one.alpha_ij[0][0]));
    EXPECT_TRUE(std::isnan(one.rho_ij[0][0]));
    const std::vector<int> map{0};
    EXPECT_EQ(rsnumer(one, 0, alone.setlagen[0].reeks.data(), 1, map), 1.0);
    EXPECT_EQ(rsdenom(one, 0, alone.setlagen[0].reeks.data(), 1, map), 1.0);
}

// 1 + the fraction-weighted row, the analyte's own position left out.
TEST_F(AlphaRhoTest, SecondStepSums) {
    AlphaRho ar;
    const double nan = std::nan("");
    ar.alpha_ij = {{0.5, nan, -0.25}, {nan, 2.0, 4.0}};
    ar.rho_ij = {{0.125, nan, 0.0}, {nan, 1.0, 0.5}};
    const std::vector<El> els{{"Cr", 0.2, Cr}, {"Fe", 0.5, Fe}, {"Ni", 0.3, Ni}};
    const std::vector<int> map{1, 0};
    EXPECT_DOUBLE_EQ(rsnumer(ar, 0, els.data(), 3, map), 1.0 + 0.2 * 0.5 + 0.3 * -0.25);
    EXPECT_DOUBLE_EQ(rsdenom(ar, 0, els.data(), 3, map), 1.0 + 0.2 * 0.125);
    EXPECT_DOUBLE_EQ(rsnumer(ar, 1, els.data(), 3, map), 1.0 + 0.5 * 2.0 + 0.3 * 4.0);
    EXPECT_DOUBLE_EQ(rsdenom(ar, 1, els.data(), 3, map), 1.0 + 0.5 * 1.0 + 0.3 * 0.5);
    EXPECT_NE(test::fatal_text([&] { rsnumer(ar, 0, els.data(), 4, map); }), "");
}

// Widths of the points sorted by wavelength; a monochromatic spectrum gives
// the coefficient of its one point whatever its width.
TEST_F(AlphaRhoTest, PointWidths) {
    const Spectrum s = spectrum({{1.0, 1.0}, {1.25, 1.0}, {1.25, 1.0}, {2.0, 1.0}});
    EXPECT_DOUBLE_EQ(pointwidth(s, 0), 0.25);
    EXPECT_DOUBLE_EQ(pointwidth(s, 1), 0.0);
    EXPECT_DOUBLE_EQ(pointwidth(s, 2), 0.75);
    EXPECT_DOUBLE_EQ(pointwidth(s, 3), 0.75);
    EXPECT_DOUBLE_EQ(pointwidth(spectrum({{1.0, 1.0}}), 0), 1.0);

    ByHand h;
    h.layer = make_layer(1.0, {{Cr, 0.3}, {Fe, 0.5}, {Ni, 0.2}});
    spectra = {spectrum({{1.2, 5.0}})};
    const AlphaRho ar = run(test::one_layer(h.layer));
    const double Ep = 12.396 / 1.2;
    EXPECT_NEAR(ar.alpha_ij[0][1], h.beta(Cr, Fe, Ep), kBetaTol);
}

// A spectrum without weight below the line is refused instead of giving
// 0 / 0, and so is a point that cannot be sorted.
TEST_F(AlphaRhoTest, Refusals) {
    const ELayerSet sample = test::one_layer(make_layer(1.0, {{Cr, 0.3}, {Fe, 0.7}}));
    const std::string none = "No spectrum point below the wavelength of line Cr ka1 carries weight in calc_alpharho\n";
    struct Case {
        Spectrum points;
        std::string message;
    } cases[] = {
        {spectrum({{2.1, 1.0}, {3.0, 1.0}}), none},
        {spectrum({{test::fx_kwave(Cr, 1), 1.0}}), none},
        {spectrum({{1.0, 0.0}, {1.5, 0.0}, {3.0, 1.0}}), none},
        {spectrum({{1.0, 1.0}, {-1.5, 1.0}}), "Spectrum point 1 has no positive finite wavelength \n"},
        {spectrum({{std::nan(""), 1.0}}), "Spectrum point 0 has no positive finite wavelength \n"},
    };
    for (const Case& c : cases) {
        spectra = {c.points};
        EXPECT_EQ(test::fatal_text([&] { run(sample); }), c.message);
    }
    lines = {LineRec{Cr, "ma1"}};  // the fixture gives Cr no M lines
    spectra = {spectrum({{1.0, 1.0}})};
    EXPECT_EQ(test::fatal_text([&] { run(sample); }), "Element Cr has no line ma1 \n");
}

const std::string kDash46(46, '-');
const std::string kDash47(47, '-');

std::string step2_block(const std::vector<std::string>& rows) {
    std::string s = kDash46 + "\nEstimated conc. after 2nd step rousseau algorithm\n";
    for (const std::string& r : rows) s += r;
    return s + kDash47 + "\n";
}

// A layer of the analyte alone: both sums are 1 and the fraction becomes
// the measured relative intensity; the second pass moves nothing.
TEST(Rousstep2, OneElementTakesTheMeasuredIntensity) {
    test::AlphaRun run({{Fe, "ka1"}}, test::one_layer(make_layer(1.0, {{Fe, 0.3}})), {{20.0, 1.0}});
    run.rxi = {0.42};
    AlphaRho ar;
    ar.alpha_ij = {{std::nan("")}};
    ar.rho_ij = {{std::nan("")}};
    int passes = 0;
    const std::string out = test::captured_stdout([&] { passes = rousstep2(run.lines(), ar, run.sample); });
    EXPECT_EQ(run.top().reeks[0].fractie, 0.42);
    EXPECT_EQ(passes, 2);
    EXPECT_EQ(out, step2_block({"conc. Fe is 0.42\n"}));
}

// Two elements: the result solves C_i = R_i (1 + alpha C_j) / (1 + rho C_j)
// for both lines.
TEST(Rousstep2, TwoElementsReachTheFixedPoint) {
    test::AlphaRun run({{Fe, "ka1"}, {Ni, "ka1"}}, test::one_layer(make_layer(1.0, {{Fe, 0.5}, {Ni, 0.5}})),
                       {{20.0, 1.0}});
    run.rxi = {0.55, 0.31};
    AlphaRho ar;
    const double nan = std::nan("");
    ar.alpha_ij = {{nan, 0.35}, {-0.2, nan}};
    ar.rho_ij = {{nan, 0.1}, {0.05, nan}};
    int passes = 0;
    const std::string out = test::captured_stdout([&] { passes = rousstep2(run.lines(), ar, run.sample); });
    const double fe = run.top().reeks[0].fractie, ni = run.top().reeks[1].fractie;
    EXPECT_NEAR(fe, 0.55 * (1.0 + 0.35 * ni) / (1.0 + 0.1 * ni), 1e-10);
    EXPECT_NEAR(ni, 0.31 * (1.0 - 0.2 * fe) / (1.0 + 0.05 * fe), 1e-10);
    EXPECT_GT(passes, 2);
    EXPECT_EQ(out, step2_block({cformat("conc. Fe is %g\n", fe), cformat("conc. Ni is %g\n", ni)}));
}

// Two lines of one element with different estimates never settle: the pass
// limit of conciter ends it with its warning; a line whose element the top
// layer lacks is fatal with conciter's message.
TEST(Rousstep2, PassLimitAndMissingElement) {
    test::AlphaRun run({{Fe, "ka1"}, {Fe, "kb1"}}, test::one_layer(make_layer(1.0, {{Fe, 0.4}})), {{20.0, 1.0}});
    run.rxi = {0.3, 0.5};
    AlphaRho ar;
    ar.alpha_ij = {{std::nan("")}, {std::nan("")}};
    ar.rho_ij = ar.alpha_ij;
    int passes = 0;
    const std::string out = test::captured_stdout([&] { passes = rousstep2(run.lines(), ar, run.sample); });
    EXPECT_EQ(passes, kMaxPasses);
    EXPECT_EQ(out, "Warning maximum # passes (1000) reached in rousstep2: fractions not settled \n" +
                       step2_block({"conc. Fe is 0.5\n", "conc. Fe is 0.5\n"}));

    test::AlphaRun other({{Fe, "ka1"}, {Ni, "ka1"}}, test::one_layer(make_layer(1.0, {{Fe, 1.0}})), {{20.0, 1.0}});
    EXPECT_EQ(test::fatal_text([&] { rousstep2(other.lines(), ar, other.sample); }),
              "error in finding element Ni  belonging to line 1\n");
}

}  // namespace
}  // namespace xrf
