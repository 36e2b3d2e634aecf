// Secondary fluorescence: the enhancer list's selection rules on the fixture
// tables, the secondary intensity against the formula written out with the
// depth integral done by quadrature, the shortcuts, and the resolved
// EnhancerSet against enhsumwl bit for bit.
#include "intensity/secondary.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "core/format.h"
#include "intensity/intensity_fixture.h"
#include "intensity/primary.h"
#include "support/depth_integral.h"
#include "support/testutil.h"

namespace xrf {
namespace {

using test::fx_edge_wl;
using test::fx_jump;
using test::fx_mu;
using test::fx_mu_layer;
using test::make_layer;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr int Mg = 12, Al = 13, Cr = 24, Fe = 26, Ni = 28, Br = 35, Ba = 56;

class Secondary : public ::testing::Test {
protected:
    const AtomicData& ad = test::fixture_data();
    Settings settings = test::fixture_settings();
    IntensityContext ctx{kIntsplit, ad, settings};
    IntensityContext intlayer{kIntlayer, ad, settings};

    std::string listed(const IntensityContext& c, const char* sym, const char* line, const ELayer& layer,
                       double lambda0) {
        EnhList list{{99, "stale"}};
        const int n = enhanc(c, sym, line, layer, lambda0, list);
        EXPECT_EQ(n, static_cast<int>(list.size()));
        std::string s;
        for (const Enhancer& e : list) s += cformat("%s %s, ", test::kSymbols[e.z - 1], e.line);
        return s;
    }
};

// Br la1 (L3 edge 9.7 A) is excited by the K lines of Mg and Al; below Z 13
// the unresolved ka is listed too. Element by element in layer order, the
// analyte's own element skipped wherever it stands, another element listed
// twice contributing twice. Mg and Al have no L lines in the fixture.
TEST_F(Secondary, ListRunsElementByElementInLayerOrder) {
    const std::string mg = "Mg ka, Mg ka1, Mg ka2, Mg kb1, Mg kb3, ";
    const std::string al = "Al ka1, Al ka2, Al kb1, Al kb3, ";
    struct Case {
        std::vector<std::pair<int, double>> elements;
        std::string expected;
    } cases[] = {
        {{{Br, 0.5}, {Mg, 0.3}, {Al, 0.2}}, mg + al},
        {{{Al, 0.2}, {Br, 0.5}, {Mg, 0.3}}, al + mg},
        {{{Al, 0.2}, {Br, 0.3}, {Mg, 0.3}, {Br, 0.1}, {Al, 0.1}}, al + mg + al},
        {{{Br, 1.0}}, ""},
        {{{Br, 0.5}, {Br, 0.5}}, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(listed(ctx, "Br", "la1", make_layer(1.0, c.elements), 1.0), c.expected);
    // The analyte need not be in the layer.
    EXPECT_EQ(listed(ctx, "Br", "la1", make_layer(1.0, {{Mg, 1.0}}), 1.0), mg);
}

// An enhancing line whose wavelength equals the analyte's edge wavelength is
// not listed, nor a line whose element's edge wavelength equals lambda0.
TEST_F(Secondary, StrictThresholds) {
    auto data = std::make_unique<AtomicData>(ad);
    const double edgeA = fx_edge_wl(Br, 3);
    data->kwave[Mg - 1][1] = edgeA;                      // ka1 on the edge
    data->kwave[Mg - 1][2] = std::nextafter(edgeA, 0.0);  // ka2 just inside
    IntensityContext c{kIntsplit, *data, settings};
    const ELayer layer = make_layer(1.0, {{Br, 0.5}, {Mg, 0.3}, {Al, 0.2}});
    EXPECT_EQ(listed(c, "Br", "la1", layer, 1.0),
              "Mg ka, Mg ka2, Mg kb1, Mg kb3, Al ka1, Al ka2, Al kb1, Al kb3, ");
    // Al's K edge lies at a shorter wavelength than Mg's.
    const double alK = fx_edge_wl(Al, 0);
    EXPECT_EQ(listed(ctx, "Br", "la1", layer, alK), "Mg ka, Mg ka1, Mg ka2, Mg kb1, Mg kb3, ");
    EXPECT_EQ(listed(ctx, "Br", "la1", layer, std::nextafter(alK, 0.0)),
              "Mg ka, Mg ka1, Mg ka2, Mg kb1, Mg kb3, Al ka1, Al ka2, Al kb1, Al kb3, ");
    EXPECT_EQ(listed(ctx, "Br", "la1", layer, fx_edge_wl(Mg, 0)), "");
}

// The fixture stores no M5 edge for Ba and no L2, L3 edges for Fe: as the
// analyte's edge it admits every existing line of Fe, as Fe's edge it admits
// Fe's L2 and L3 lines at every lambda0. With Br's finite edge the long Fe L
// lines stay out.
TEST_F(Secondary, EdgeStoredAsZeroIsInfinitelyLong) {
    ASSERT_EQ(ad.edges[Ba][8], 0.0);
    ASSERT_EQ(ad.edges[Fe][2], 0.0);
    ASSERT_EQ(ad.edges[Fe][3], 0.0);
    const ELayer layer = make_layer(1.0, {{Ba, 0.5}, {Fe, 0.5}});
    const std::string k = "Fe ka1, Fe ka2, Fe kb1, Fe kb3, ";
    EXPECT_EQ(listed(ctx, "Ba", "ma1", layer, 1.0),
              k + "Fe la1, Fe la2, Fe lb1, Fe lb2, " + "Fe lb3, Fe lb4, Fe lb5, Fe lg1, Fe lg2, Fe lg3, Fe lg4, "
                                                       "Fe lg6, Fe ll, Fe leta, ");
    EXPECT_EQ(listed(ctx, "Ba", "ma1", layer, 50.0), "Fe la1, Fe la2, Fe lb1, Fe lb2, Fe lb5, Fe lg1, Fe lg6, Fe ll, Fe leta, ");
    EXPECT_EQ(listed(ctx, "Br", "ka1", make_layer(1.0, {{Br, 0.5}, {Fe, 0.5}}), 1.0), "");
}

TEST_F(Secondary, FreeenhAndPrintenh) {
    EnhList list{{26, "ka1"}, {28, "kb1"}, {12, "ka"}};
    EXPECT_EQ(test::captured_stdout([&] { printenh(2, list); }), "z 26 line ka1 \nz 28 line kb1 \n");
    freeenh(list, 0);
    EXPECT_EQ(list.size(), 3u);
    freeenh(list, 3);
    EXPECT_TRUE(list.empty());
}

// Cr ka1 in a Cr-Ni layer is enhanced by the four K lines of Ni (no ka from
// Z 13 on, no kb2 below Z 30 in the fixture). Each term is the formula with
// the fixture's closed forms and the depth integral by quadrature.
TEST_F(Secondary, CrEnhancedByNiFollowsTheFormulaWithTheNumericalDepthIntegral) {
    test::GslQuad quad;
    const double s1 = std::sin(settings.psi1), s2 = std::sin(settings.psi2);
    for (double t : {0.003, 0.05, 2.0}) {
        ELayerSet set = test::one_layer(make_layer(t, {{Cr, 0.45}, {Ni, 0.55}}));
        const ELayer& layer = getelayer(set, 0);
        for (double lambda0 : {0.4, 1.0}) {
            const double E0 = 12.396 / lambda0;
            const double EA = 12.396 / test::fx_kwave(Cr, 1);
            const double iprim = 0.37;
            double expected = 0.0;
            for (int col : {1, 2, 3, 4}) {  // ka1 ka2 kb1 kb3
                const double EB = 12.396 / test::fx_kwave(Ni, col);
                const double muA = fx_mu_layer(layer, EA), mu0 = fx_mu_layer(layer, E0), muB = fx_mu_layer(layer, EB);
                const double prefactor = 0.5 * 0.55 * fx_jump(test::fx_rk(Ni)) * test::fx_omega(Ni, 0) *
                                         test::fx_rate(Ni, col) * (fx_mu(Ni, E0) * fx_mu(Cr, EB)) /
                                         (fx_mu(Cr, E0) * muB);  // JAB / JA0 = 1 for a K line
                expected += prefactor * quad.depth_integral(muA / s2, mu0 / s1, muB, t) * iprim;
            }
            const double got = enhsumwl(ctx, "Cr", "ka1", lambda0, set, 0, iprim);
            EXPECT_LT(test::rel_diff(got, expected), 1e-5) << t << " " << lambda0;
            EXPECT_EQ(enhsumwl(ctx, "Ni", "ka1", lambda0, set, 0, iprim), 0.0);  // Cr lines are too soft
        }
    }
}

// enhsum reads mu at E0 from the per-line table, filled at the same energy:
// the same result.
TEST_F(Secondary, TabulatedPathEqualsTheExplicitWavelengthPath) {
    ELayerSet set = test::one_layer(make_layer(0.05, {{Cr, 0.2}, {Fe, 0.5}, {Ni, 0.3}}));
    const Spectrum points = {{0.4, 1.0}, {1.0, 1.0}, {1.9, 1.0}, {3.0, 1.0}};
    const Spectra spectra = {points, points};
    MuLineTable mutab(2, 4);
    mutab.fillmutab(set, 2, spectra, ad.emutab);
    for (int k = 0; k < 4; ++k)
        for (int line = 0; line < 2; ++line) {
            const char* name = line == 0 ? "ka1" : "kb1";
            const double wl = enhsumwl(ctx, "Cr", name, points[k].lambda, set, 0, 0.8);
            EXPECT_EQ(enhsum(ctx, mutab, "Cr", name, points[k].lambda, set, 0, 0.8, line, k), wl) << name << k;
            if (k < 2) {
                EXPECT_GT(wl, 0.0) << name << k;
            }
        }
}

// No list and no lookup for iprim = 0; nothing when the analyte line is not
// longer than lambda0; nothing when no element of the layer can enhance it.
TEST_F(Secondary, Shortcuts) {
    ELayerSet set = test::one_layer(make_layer(0.05, {{Cr, 0.2}, {Fe, 0.5}, {Ni, 0.3}}));
    EXPECT_EQ(enhsumwl(ctx, "Xx", "nonsense", 1.0, set, 7, 0.0), 0.0);
    const double lambdaA = test::fx_kwave(Cr, 1);
    EXPECT_EQ(enhsumwl(ctx, "Cr", "ka1", lambdaA, set, 0, 1.0), 0.0);
    EXPECT_EQ(enhsumwl(ctx, "Cr", "ka1", 1.1 * lambdaA, set, 0, 1.0), 0.0);
    // Only Ni enhances Cr in the fixture (the Fe lines lie below the Cr edge).
    EXPECT_EQ(enhsumwl(ctx, "Cr", "ka1", fx_edge_wl(Ni, 0), set, 0, 1.0), 0.0);
    EXPECT_GT(enhsumwl(ctx, "Cr", "ka1", std::nextafter(fx_edge_wl(Ni, 0), 0.0), set, 0, 1.0), 0.0);
    // Fe ka1 in Fe-Ni: the Ni lines lie below the Fe K edge in the fixture.
    ELayerSet feni = test::one_layer(make_layer(1.0, {{Fe, 0.6}, {Ni, 0.4}}));
    EXPECT_EQ(listed(ctx, "Fe", "ka1", getelayer(feni, 0), 0.5), "");
    EXPECT_EQ(enhsumwl(ctx, "Fe", "ka1", 0.5, feni, 0, 1.0), 0.0);
    EXPECT_EQ(test::fatal_text([&] { enhsumwl(ctx, "Cr", "ka1", 1.0, set, 1, 1.0); }), "Layer 1 not in the sample \n");
}

// intlayer's secfluorwl and secform2 give 0 at once for a zero weight; the
// other programs evaluate (here a zero jump factor makes 0/0).
TEST_F(Secondary, ZeroWeightShortcutOfIntlayer) {
    const ELayer layer = make_layer(0.05, {{Cr, 0.5}, {Ni, 0.5}});
    EXPECT_EQ(secfluorwl(intlayer, "Xx", "Yy", "no", "line", layer, 1.0, 0.0), 0.0);
    EXPECT_NE(test::fatal_text([&] { secfluorwl(ctx, "Xx", "Yy", "no", "line", layer, 1.0, 0.0); }), "");
    EXPECT_EQ(secform2(intlayer, 1, 1, 1, 1, 1, 0.0, 1, 1, 1, 1, 1, 1, 0.1, 0.0), 0.0);
    EXPECT_TRUE(std::isnan(secform2(ctx, 1, 1, 1, 1, 1, 0.0, 1, 1, 1, 1, 1, 1, 0.1, 0.0)));
    EXPECT_TRUE(std::isnan(secform(intlayer, 1, 1, 1, 1, 1, 0.0, 1, 1, 1, 1, 1, 1, 0.1, 0.0)));
    // Away from zero the term is computed.
    EXPECT_GT(secfluorwl(intlayer, "Cr", "Ni", "ka1", "ka1", layer, 1.0, 0.5), 0.0);
}

// secfluor and secfluorwl look up in this order: both symbols, the enhancing
// element in the layer, the analyte's shell and its jump factor at E0, the
// enhancing line's shell and jump factor, then the absorption at E0 (the
// enhancing element first). Each case breaks two steps; the earlier reports.
TEST_F(Secondary, SecfluorLookupOrder) {
    constexpr int Li = 3;
    ELayerSet set = test::one_layer(make_layer(0.05, {{Cr, 0.4}, {Ni, 0.4}, {Li, 0.2}}));
    const ELayer& layer = getelayer(set, 0);
    const Spectra spectra = {{{1.0, 1.0}}};
    MuLineTable mutab(1, 1);
    mutab.fillmutab(set, 1, spectra, ad.emutab);
    const std::string jump = "element number out of range in call to getjmpfact\n";
    const std::string bad_shell = "Non-existing line in line to shell bad \n98 97 100 \n";
    struct Case {
        const char *symA, *symB, *lineA, *lineB;
        double lambda0;
        std::string fatal;
    } cases[] = {
        {"Xx", "Yy", "ka1", "ka1", 1.0, "Element Xx not in element table \n"},
        {"Cr", "Yy", "bad", "ka1", 1.0, "Element Yy not in element table \n"},
        {"Cr", "Cu", "bad", "ka1", 1.0, "Element Cu not in layer \n"},
        {"Cr", "Ni", "bad", "bad2", 1.0, bad_shell},
        {"Li", "Ni", "ka", "bad", 1.0, jump},
        {"Cr", "Ni", "ka1", "bad", 1.0, bad_shell},
        {"Cr", "Li", "ka1", "ka", 0.01, jump},
        {"Cr", "Ni", "ka1", "ka1", 0.01, "Energy 1239.6 keV outside the mass-absorption table of element 28 \n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(test::fatal_text([&] { secfluorwl(ctx, c.symA, c.symB, c.lineA, c.lineB, layer, c.lambda0, 1.0); }),
                  c.fatal)
            << c.symA << " " << c.symB << " " << c.lineA << " " << c.lineB;
        if (c.lambda0 == 1.0) {
            EXPECT_EQ(test::fatal_text(
                          [&] { secfluor(ctx, mutab, c.symA, c.symB, c.lineA, c.lineB, layer, 1.0, 1.0, 0, 0); }),
                      c.fatal)
                << c.symA << " " << c.symB << " " << c.lineA << " " << c.lineB;
        }
    }
}

// secform is the product of its groups with secgeom2 of the program's form.
TEST_F(Secondary, SecformGroupsItsFactors) {
    const double s1 = std::sin(settings.psi1), s2 = std::sin(settings.psi2);
    const double v = secform(ctx, 0.4, 0.8, 0.3, 0.6, 0.5, 0.9, 70, 30, 200, 40, 90, 120, 0.02, 2.0);
    const double expected = 0.5 * 0.4 * 0.8 * 0.3 * 0.6 * (0.5 / 0.9) * (70.0 * 200.0 / (30.0 * 120.0)) *
                            secgeom2<Expe1Form::Series>(40 / s2, 90 / s1, 120, 0.02) * 2.0;
    EXPECT_LT(test::rel_diff(v, expected), 1e-14);
    EXPECT_EQ(secform2(ctx, 0.4, 0.8, 0.3, 0.6, 0.5, 0.9, 70, 30, 200, 40, 90, 120, 0.02, 2.0), v);
    // intlayer's own e^x E1(x).
    const double w = secform(intlayer, 0.4, 0.8, 0.3, 0.6, 0.5, 0.9, 70, 30, 200, 40, 90, 120, 0.02, 2.0);
    EXPECT_EQ(w / v, secgeom2<Expe1Form::IntlayerLong>(40 / s2, 90 / s1, 120, 0.02) /
                         secgeom2<Expe1Form::Series>(40 / s2, 90 / s1, 120, 0.02));
}

// --- EnhancerSet against enhsumwl -------------------------------------------

TEST_F(Secondary, ResolvedSetEqualsEnhsumwlBitForBit) {
    std::vector<double> lambdas;
    for (double x = 0.05; x < 30.0; x *= 1.09) lambdas.push_back(x);
    for (int Z : {Mg, Al, Cr, Fe, Ni, Br, Ba})
        for (int c = 0; c < 9; ++c)
            if (ad.edges[Z][c] != 0.0) {
                const double w = 12.396 / ad.edges[Z][c];
                lambdas.insert(lambdas.end(), {w, std::nextafter(w, 0.0), std::nextafter(w, kInf)});
            }
    lambdas.insert(lambdas.end() - 3, 0.01);  // beyond the absorption table

    std::vector<ELayerSet> samples;
    samples.push_back(test::one_layer(make_layer(0.05, {{Cr, 0.2}, {Fe, 0.5}, {Ni, 0.3}})));
    samples.push_back(test::one_layer(make_layer(3.0, {{Cr, 0.2}, {Fe, 0.5}, {Ni, 0.3}})));
    samples.push_back(test::one_layer(make_layer(0.2, {{Al, 0.2}, {Br, 0.3}, {Mg, 0.3}, {Br, 0.1}, {Al, 0.1}})));
    samples.push_back(test::one_layer(make_layer(0.01, {{Ba, 0.5}, {Fe, 0.5}})));
    ELayerSet two = test::one_layer(make_layer(1.0, {{Fe, 1.0}}));
    two.setlagen.push_back(make_layer(0.02, {{Ni, 0.5}, {Cr, 0.5}}));
    samples.push_back(two);
    ELayer unknown = make_layer(1.0, {{Cr, 0.5}});
    unknown.reeks.push_back(El{"Xx", 0.5, 0});
    samples.push_back(test::one_layer(unknown));

    const struct {
        const char* sym;
        const char* line;
    } lines[] = {{"Cr", "ka1"}, {"Cr", "kb1"}, {"Fe", "ka"}, {"Br", "la1"}, {"Br", "lb3"},
                 {"Ba", "ma1"}, {"Ba", "mb"},  {"Cr", "Ka"}, {"Xx", "ka"}};
    int nonzero = 0, late_errors = 0;
    for (const IntensityContext* c : {&ctx, &intlayer})
        for (const ELayerSet& set : samples)
            for (int layer : {0, 1})
                for (const auto& l : lines)
                    for (bool weighted : {false, true}) {
                        const std::string what = cformat("%s %s %s layer %d of %d, %s", c->profile.name, l.sym,
                                                         l.line, layer, set.nlayers(),
                                                         weighted ? "weighted" : "unit weight");
                        // The weight: the primary intensity, or 0.7 everywhere
                        // (also where no primary is excited).
                        const auto weight = [&](double lambda0) {
                            if (!weighted) return 0.7;
                            try {
                                return pilabda(*c, l.sym, l.line, lambda0, getelayer(set, 0));
                            } catch (const Fatal&) {
                                return 0.0;
                            }
                        };
                        std::vector<double> w;
                        for (double x : lambdas) w.push_back(weight(x));
                        const auto by_name = test::record(
                            [&](size_t k) { return enhsumwl(*c, l.sym, l.line, lambdas[k], set, layer, w[k]); },
                            lambdas.size());
                        EnhancerSet resolved(*c, l.sym, l.line, set, layer);
                        const auto once = test::record([&](size_t k) { return resolved.evaluate(lambdas[k], w[k]); },
                                                       lambdas.size());
                        test::expect_same_record(by_name, once, what);
                        for (double v : by_name.values) nonzero += v > 0.0;
                        late_errors += !by_name.fatal.empty() && !by_name.values.empty();
                    }
    EXPECT_GT(nonzero, 500);
    EXPECT_GT(late_errors, 10);
}

TEST_F(Secondary, ResolvedSetLooksNothingUpBeforeItsFirstCall) {
    ELayerSet set = test::one_layer(make_layer(1.0, {{Cr, 1.0}}));
    EnhancerSet bad(ctx, "Xx", "Ka", set, 5);
    EXPECT_EQ(bad.evaluate(1.0, 0.0), 0.0);
    EXPECT_EQ(test::fatal_text([&] { bad.evaluate(1.0, 1.0); }), "Non-existing line in characwl is Ka \n");
    EnhancerSet far(ctx, "Cr", "ka1", set, 5);
    EXPECT_EQ(far.evaluate(10.0, 1.0), 0.0);  // longer than the line: no layer needed
    EXPECT_EQ(test::fatal_text([&] { far.evaluate(1.0, 1.0); }), "Layer 5 not in the sample \n");
}

}  // namespace
}  // namespace xrf
