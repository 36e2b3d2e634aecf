// Coherent-scatter excitation and line scatter on the fixture tables with
// form-factor tables written here: the resolved coefficient against cohmass
// bit for bit, coherexc and linescat against numerical integrations over the
// directions and both depths (GSL) written from the physics with the same
// cross-sections, the edge tests, the range splits and the reuse of the
// forward part of linescat.
#include "intensity/coherent.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <utility>

#include "core/format.h"
#include "intensity/intensity_fixture.h"
#include "intensity/jumpfactor.h"
#include "intensity/primary.h"
#include "sample/elayers.h"
#include "support/periotbl.h"
#include "support/scatter_reference.h"
#include "support/testutil.h"
#include "tables/lines.h"
#include "tables/loader.h"
#include "tables/mass_absorption.h"

namespace xrf {
namespace {

constexpr int Cr = 24, Fe = 26, Ni = 28, Yb = 70, Np = 93;
constexpr double kPi = 3.14159265358979323846;

// Form factors falling with the momentum transfer, F = Z / (1 + (E sin(th/2)
// / 4 keV)^2)^2, in blocks from 1 to 80 keV, rows every 5 degrees: brackets
// and interpolation everywhere.
std::string curved_file(int Z) {
    std::string s = "fixture form factors\n";
    for (double E : {1.0, 2.0, 5.0, 10.0, 20.0, 40.0, 80.0}) {
        s += cformat("*BLOCK: %g keV\n THETA Q S F\n", E);
        for (int th = 0; th <= 180; th += 5) {
            const double q = E * std::sin(th * kPi / 360) / 4.0;
            s += cformat("%d 0 0 %.6g\n", th, Z / ((1 + q * q) * (1 + q * q)));
        }
    }
    return s;
}

// F = Z (1 - E/200) at every angle, which the interpolation reproduces
// exactly: a coefficient smooth over the directions (Thomson's factor
// alone), which the integrations of the references and of the terms follow
// closely. (Form factors interpolated linearly in angle have kinks that the
// quadrature of the terms meets only to a few parts in 1e5.)
inline double flat_F(int Z, double E) { return Z * (1 - E / 200); }
std::string flat_file(int Z) {
    std::string s;
    for (double E : {0.5, 100.0}) {
        s += cformat("*BLOCK: %g keV\nTHETA\n", E);
        for (int th : {0, 90, 180}) s += cformat("%d 0 0 %.17g\n", th, flat_F(Z, E));
    }
    return s;
}

FormFactors formfactors(std::string (*file)(int)) {
    FormFactors f;
    for (int Z : {Cr, Fe, Ni, Yb, Np}) {
        const test::FileHandle h = test::text_stream(file(Z));
        f.read_file(Z, h.get(), formfactor_path(Z), 1000);
    }
    return f;
}

const FormFactors& curved_formfactors() {
    static const FormFactors ff = formfactors(curved_file);
    return ff;
}

const FormFactors& fixture_formfactors() {
    static const FormFactors ff = formfactors(flat_file);
    return ff;
}

class Coherent : public ::testing::Test {
protected:
    const AtomicData& ad = test::fixture_data();
    const FormFactors& ff = fixture_formfactors();
    Settings settings = test::fixture_settings();
    IntensityContext intscat{kIntscat, ad, settings};
    IntensityContext rxifit{kRxifit, ad, settings};
    Out out = Out::buffered();

    static ELayer steel(double t) { return test::make_layer(t, {{Fe, 0.70}, {Cr, 0.18}, {Ni, 0.12}}); }

    // The factors of the analyte line that both references share: J omega g C
    // tau(E0) / s1, and a, b of the depth integral.
    struct Line {
        double pre, a, b, E0, Ei;
    };
    Line line_of(int Z, const char* line, double lambda0, const ELayer& layer) const {
        const char* sym = test::kSymbols[Z - 1];
        const char* shell = linetoshell(line);
        const double s1 = std::sin(settings.psi1), s2 = std::sin(settings.psi2);
        Line l;
        l.E0 = 12.396 / lambda0;
        l.Ei = 12.396 / characwl(line, sym, ad);
        l.pre = getjmpfact(ad, Z, getholenr(shell), l.E0) * getomega(Z, shell, ad) * getrelrate(Z, line, ad) *
                elemfrac(layer, findelem(layer, sym, MissingElement::Fatal)) * muelem(Z, l.E0, ad.emutab) / s1;
        l.a = mulayer(l.E0, layer, ad.emutab) / s1;
        l.b = mulayer(l.Ei, layer, ad.emutab) / s2;
        return l;
    }

    // coherexc from the physics: the beam reaches depth z, is scattered
    // coherently into (x, phi) and photo-absorbed by the analyte at z',
    // whose line leaves towards the detector:
    //   I = J omega g C tau / s1 int dOmega sigma(E0, chi)
    //       int int exp(-mu0 z / s1 - mu0 |z' - z| / |x| - mui z' / s2) dz dz' / |x|,
    // chi between the beam (c1, 0, s1) and the flight.
    double coherexc_reference(int Z, const char* line, double lambda0, const ELayer& layer, double epsrel) {
        const Line l = line_of(Z, line, lambda0, layer);
        const double s1 = std::sin(settings.psi1), c1 = std::cos(settings.psi1);
        const double mu0 = l.a * s1;
        test::NestedGsl q(3);
        const auto f = [&](double x, double phi) {
            const double cos_chi = std::clamp(c1 * std::sqrt(1 - x * x) * std::cos(phi) + s1 * x, -1.0, 1.0);
            const double sigma = cohmass(ff, l.E0, layer, ad.elemtab, std::acos(cos_chi) * 180 / kPi);
            return sigma * test::depth_semi(q, 2, l.a, l.b, ethickness(layer), x, mu0, 0.1 * epsrel);
        };
        return l.pre * (test::direction_integral(q, f, 0.0, 1.0, epsrel) +
                        test::direction_integral(q, f, -1.0, 0.0, epsrel));
    }

    // linescat from the physics: the beam is photo-absorbed by the analyte at
    // depth z, the line photon flies in (x, phi) to z', is scattered there
    // coherently towards the detector (-c2, 0, -s2) and leaves:
    //   I = hfact J omega g C tau / s1 int dOmega sigma(Ei, chi)
    //       int int exp(-mu0 z / s1 - mui |z' - z| / |x| - mui z' / s2) dz dz' / |x|,
    // over the flights into the layer (x > 0) or towards the surface.
    double linescat_reference(int Z, const char* line, double lambda0, const ELayer& layer, bool forward,
                              double epsrel) {
        const Line l = line_of(Z, line, lambda0, layer);
        const double s2 = std::sin(settings.psi2), c2 = std::cos(settings.psi2);
        const double mui = l.b * s2;
        test::NestedGsl q(3);
        const auto f = [&](double x, double phi) {
            const double cos_chi = std::clamp(-c2 * std::sqrt(1 - x * x) * std::cos(phi) - s2 * x, -1.0, 1.0);
            const double sigma = cohmass(ff, l.Ei, layer, ad.elemtab, std::acos(cos_chi) * 180 / kPi);
            return sigma * test::depth_semi(q, 2, l.a, l.b, ethickness(layer), x, mui, 0.1 * epsrel);
        };
        const double I = forward ? test::direction_integral(q, f, 0.0, 1.0, epsrel)
                                 : test::direction_integral(q, f, -1.0, 0.0, epsrel);
        return settings.hfact * l.pre * I;
    }

    CoherentSetup coher(const IntensityContext& ctx, double lambda0, const ELayer& layer) {
        CoherentSetup su;
        EXPECT_TRUE(cohersetup(ctx, "Fe", "ka1", lambda0, layer, su));
        return su;
    }
    CoherentSetup lines(double lambda0, const ELayer& layer) {
        CoherentSetup su;
        EXPECT_TRUE(linesetup(intscat, "Fe", "ka1", lambda0, layer, su));
        return su;
    }
};

// The resolved coefficient is cohmass: tabulated and interpolated angles,
// block energies and energies between them, the warning of an element above
// 92 at every call, and the faults in cohmass's order and words.
TEST_F(Coherent, CohLayerIsCohmassBitForBit) {
    const FormFactors& curved = curved_formfactors();
    const ELayer layer = test::make_layer(1.0, {{Fe, 0.6}, {Np, 0.1}, {Ni, 0.3}});
    for (double E : {1.5, 5.0, 7.08, 12.396, 79.9}) {
        const CohLayer resolved(curved, E, layer, ad.elemtab);
        for (double theta : {-3.0, 0.0, 2.5, 5.0, 47.3, 90.0, 133.0, 179.999, 180.0}) {
            double byname = 0.0;
            const std::string printed = test::captured_stdout([&] { byname = cohmass(curved, E, layer, ad.elemtab, theta); });
            Out o = Out::buffered();
            const double got = resolved.evaluate(theta, o);
            EXPECT_TRUE(test::same_bits(got, byname)) << E << " keV " << theta << " deg";
            EXPECT_EQ(o.text(), printed);
            EXPECT_EQ(o.text(), "unknown elemen 93 nr elements was 3 \n");
        }
    }
    const ELayer two = test::make_layer(1.0, {{Fe, 0.5}, {Ni, 0.5}});
    for (double E : {0.5, 80.0}) {  // below the first block, at the last one
        const CohLayer resolved(curved, E, two, ad.elemtab);
        EXPECT_EQ(test::fatal_text([&] { resolved.evaluate(30.0, out); }),
                  test::fatal_text([&] { cohmass(curved, E, two, ad.elemtab, 30.0); }));
    }
    const CohLayer resolved(curved, 10.0, two, ad.elemtab);
    EXPECT_EQ(test::fatal_text([&] { resolved.evaluate(181.0, out); }), "Theta bounds not found \nLast theta in tables is 0\n");
}

// Both branches of the backward range of coherexc (N below -1 at 1 A, a
// split at N at 0.6 A), a thick and a thin layer, both program forms of the
// first forward range.
TEST_F(Coherent, CoherexcAgreesWithTheIntegralOverDirectionsAndDepths) {
    struct Case {
        const char* what;
        const IntensityContext* ctx;
        double t, lambda0;
        bool split;  // N >= -1
    };
    const Case cases[] = {
        {"intscat thick, one backward range", &intscat, 2.0, 1.0, false},
        {"intscat thin, split backward range", &intscat, 0.002, 0.6, true},
        {"rxifit thick, split backward range", &rxifit, 2.0, 0.6, true},
        {"rxifit thin, one backward range", &rxifit, 0.002, 1.0, false},
    };
    for (const Case& c : cases) {
        const ELayer layer = steel(c.t);
        const CoherentSetup su = coher(*c.ctx, c.lambda0, layer);
        EXPECT_EQ(-(su.st.mu0 / su.st.mui) * su.st.sinpsi2 >= -1.0, c.split) << c.what;
        const double got = coherexc(*c.ctx, ff, "Fe", "ka1", c.lambda0, layer, 0, 0, out);
        const double want = coherexc_reference(Fe, "ka1", c.lambda0, layer, 1e-6);
        EXPECT_GT(want, 0.0);
        // The quadrature's absolute tolerance on each of four ranges.
        EXPECT_NEAR(got, want, 4e-6 * su.P + 2e-6 * want) << c.what;
    }
    EXPECT_EQ(out.text(), "");
}

// Both branches of the forward part of linescat (split at acos(B) for B < 1
// at 1 A, one range at 0.6 A), thick and thin.
TEST_F(Coherent, LinescatAgreesWithTheIntegralOverDirectionsAndDepths) {
    struct Case {
        const char* what;
        double t, lambda0;
        bool split;  // B < 1
    };
    const Case cases[] = {
        {"thick, split forward range", 2.0, 1.0, true},
        {"thin, split forward range", 0.002, 1.0, true},
        {"thick, one forward range", 2.0, 0.6, false},
        {"thin, one forward range", 0.002, 0.6, false},
    };
    for (const Case& c : cases) {
        const ELayer layer = steel(c.t);
        const CoherentSetup su = lines(c.lambda0, layer);
        EXPECT_EQ(su.st.mui * su.st.sinpsi1 / su.st.mu0 < 1.0, c.split) << c.what;
        FirstRange first;
        const double got = linescat(intscat, ff, first, "Fe", "ka1", c.lambda0, layer, 0, 0, out);
        const double want = linescat_reference(Fe, "ka1", c.lambda0, layer, true, 1e-6) +
                            linescat_reference(Fe, "ka1", c.lambda0, layer, false, 1e-6);
        EXPECT_GT(want, 0.0);
        EXPECT_NEAR(got, want, 4e-6 * su.P + 2e-6 * want) << c.what;
        EXPECT_TRUE(first.slot(0).valid);
        EXPECT_FALSE(first.slot(1).valid);
    }
    EXPECT_EQ(out.text(), "");
}

// A later point takes the forward part of point 0 (computed at point 0's
// wavelength) and its own backward part and prefactor.
TEST_F(Coherent, LinescatReusesTheForwardPartOfPointZero) {
    const ELayer layer = steel(0.5);
    FirstRange first;
    linescat(intscat, ff, first, "Fe", "ka1", 1.0, layer, 0, 0, out);
    const double stored = first.slot(0).value;
    const double got = linescat(intscat, ff, first, "Fe", "ka1", 0.6, layer, 3, 0, out);
    EXPECT_EQ(first.slot(0).value, stored);
    const double P0 = lines(1.0, layer).P, P3 = lines(0.6, layer).P;
    const double want = linescat_reference(Fe, "ka1", 1.0, layer, true, 1e-6) * P3 / P0 +
                        linescat_reference(Fe, "ka1", 0.6, layer, false, 1e-6);
    EXPECT_NEAR(got, want, 4e-6 * P3 + 2e-6 * want);
    // Not the value a forward part of its own would give.
    FirstRange fresh;
    EXPECT_GT(std::fabs(linescat(intscat, ff, fresh, "Fe", "ka1", 0.6, layer, 0, 0, out) - got), 1e-3 * got);
}

// The sample's and the pure element's calls at one point use their own
// slots; a line's later points use the part of its own point 0, also after
// another line; a line whose point 0 lies beyond its edge computes its own
// forward part at its first excited point.
TEST_F(Coherent, LinescatSlotsBelongToTheirFlagAndLine) {
    const ELayer sample = steel(0.5);
    const ELayer pure = test::make_layer(100.0, {{Fe, 1.0}});
    const ELayer pure_ni = test::make_layer(100.0, {{Ni, 1.0}});
    const auto call = [&](FirstRange& f, const char* sym, double lambda0, const ELayer& layer, int point, int flag) {
        return linescat(intscat, ff, f, sym, "ka1", lambda0, layer, point, flag, out);
    };

    FirstRange both;
    call(both, "Fe", 1.0, sample, 0, 0);
    call(both, "Fe", 1.0, pure, 0, 1);
    const double sample3 = call(both, "Fe", 0.8, sample, 3, 0);
    const double pure3 = call(both, "Fe", 0.8, pure, 3, 1);
    FirstRange only_pure, only_sample;
    call(only_pure, "Fe", 1.0, pure, 0, 1);
    call(only_sample, "Fe", 1.0, sample, 0, 0);
    EXPECT_TRUE(test::same_bits(pure3, call(only_pure, "Fe", 0.8, pure, 3, 1)));
    EXPECT_TRUE(test::same_bits(sample3, call(only_sample, "Fe", 0.8, sample, 3, 0)));
    EXPECT_NE(both.slot(0).value, both.slot(1).value);

    // The next line, Ni ka1: its point 1 uses its own point 0.
    call(both, "Ni", 1.0, pure_ni, 0, 1);
    const double ni1 = call(both, "Ni", 0.8, pure_ni, 1, 1);
    FirstRange fresh;
    call(fresh, "Ni", 1.0, pure_ni, 0, 1);
    EXPECT_TRUE(test::same_bits(ni1, call(fresh, "Ni", 0.8, pure_ni, 1, 1)));

    // A line whose point 0 is beyond its edge (Fe K edge 1.35 A): 0 there,
    // and its point 1 computes what a point 0 at its wavelength would.
    EXPECT_EQ(call(both, "Fe", 2.0, pure, 0, 1), 0.0);
    EXPECT_FALSE(both.slot(1).valid);
    const double first_excited = call(both, "Fe", 0.8, pure, 1, 1);
    FirstRange at_zero;
    EXPECT_TRUE(test::same_bits(first_excited, call(at_zero, "Fe", 0.8, pure, 0, 1)));
    EXPECT_TRUE(both.slot(1).valid);
}

// Beyond the edge wavelength nothing is integrated (the element 93 would
// warn at every evaluation); equal to it still excites.
TEST_F(Coherent, BeyondTheEdgeBothGiveZeroAtOnce) {
    const ELayer layer = test::make_layer(1.0, {{Fe, 0.9}, {Np, 0.1}});
    const double edge = edgewl(Fe, 0, ad);
    const double beyond = std::nextafter(edge, 2.0);
    FirstRange first;
    first.slot(0) = {true, 0.25};
    EXPECT_EQ(coherexc(intscat, ff, "Fe", "ka1", beyond, layer, 2, 0, out), 0.0);
    EXPECT_EQ(linescat(intscat, ff, first, "Fe", "ka1", beyond, layer, 2, 0, out), 0.0);
    EXPECT_EQ(out.text(), "");
    EXPECT_TRUE(first.slot(0).valid);
    EXPECT_EQ(first.slot(0).value, 0.25);

    CoherentSetup su;
    EXPECT_TRUE(cohersetup(intscat, "Fe", "ka1", edge, layer, su));
    EXPECT_TRUE(linesetup(intscat, "Fe", "ka1", edge, layer, su));
    EXPECT_FALSE(cohersetup(intscat, "Fe", "ka1", beyond, layer, su));
    EXPECT_GT(coherexc(intscat, ff, "Fe", "ka1", edge, layer, 0, 0, out), 0.0);
    EXPECT_NE(out.text().find("unknown elemen 93 nr elements was 2 \n"), std::string::npos);
}

// At an incidence of 48.4 degrees the direction at the start u = s1 + 1e-10
// of the second forward range and phi = 0, along the beam, has a computed
// cos chi one unit in the last place above 1: its angle is 0, not NaN (which
// would find no angle row in the form-factor table).
TEST_F(Coherent, ADirectionAlongTheBeamHasTheAngleZero) {
    Settings s = settings;
    s.psi1 = test::deg(48.4);
    const IntensityContext ctx(kIntscat, ad, s);
    const double s1 = std::sin(s.psi1), c1 = std::cos(s.psi1), u = s1 + 1e-10;
    ASSERT_GT(std::cos(0.0) * std::sin(std::acos(u)) * c1 + u * s1, 1.0);
    const ELayer layer = steel(0.5);
    double got = 0.0;
    EXPECT_EQ(test::fatal_text([&] { got = coherexc(ctx, ff, "Fe", "ka1", 1.0, layer, 0, 0, out); }), "");
    EXPECT_TRUE(std::isfinite(got));
    EXPECT_GT(got, 0.0);
}

// A right angle puts a split of the ranges at the end of its domain:
// coherexc's forward split u = s1 at u = 1 for an incidence of 90 degrees
// (and within 1e-10 of it from about 89.9992 to 90.0008 degrees), linescat's
// backward split th2 = acos(-s2) at pi for a take-off of 90 degrees. The
// part beyond the split is empty: the value at 90 degrees is finite, agrees
// with the integral over directions and depths and is the limit of the
// values at the neighbouring angles.
TEST_F(Coherent, RightAnglesAreTheLimitsOfTheirNeighbours) {
    struct Case {
        const char* what;
        double Settings::*angle;
        const IntensityContext* ctx;
        bool line;  // linescat, else coherexc
    };
    const Case cases[] = {
        {"coherexc, incidence, intscat", &Settings::psi1, &intscat, false},
        {"coherexc, incidence, rxifit", &Settings::psi1, &rxifit, false},
        {"coherexc, take-off", &Settings::psi2, &intscat, false},
        {"linescat, take-off", &Settings::psi2, &intscat, true},
        {"linescat, incidence", &Settings::psi1, &intscat, true},
    };
    const ELayer layer = steel(0.5);
    const double lambda0 = 1.0;
    for (const Case& c : cases) {
        const auto at = [&](double degrees) {
            settings.*c.angle = test::deg(degrees);
            FirstRange first;
            double v = 0.0;
            const std::string fault = test::fatal_text([&] {
                v = c.line ? linescat(*c.ctx, ff, first, "Fe", "ka1", lambda0, layer, 0, 0, out)
                           : coherexc(*c.ctx, ff, "Fe", "ka1", lambda0, layer, 0, 0, out);
            });
            EXPECT_EQ(fault, "") << c.what << " at " << degrees;
            EXPECT_TRUE(std::isfinite(v) && v > 0.0) << c.what << " at " << degrees << ": " << v;
            return v;
        };
        const double below = at(89.999), near = at(89.9995), above = at(90.001), right = at(90.0);
        const double P = c.line ? lines(lambda0, layer).P : coher(*c.ctx, lambda0, layer).P;
        const double want = c.line ? linescat_reference(Fe, "ka1", lambda0, layer, true, 1e-6) +
                                         linescat_reference(Fe, "ka1", lambda0, layer, false, 1e-6)
                                   : coherexc_reference(Fe, "ka1", lambda0, layer, 1e-6);
        const double tol = 4e-6 * P + 2e-6 * want;
        EXPECT_NEAR(right, want, tol) << c.what;
        // Over 1e-3 degrees the terms change by about 1e-10 of their value:
        // the neighbours differ from the value at 90 degrees by the
        // integration's error only.
        EXPECT_NEAR(right, 0.5 * (below + above), tol) << c.what;
        EXPECT_NEAR(near, right, tol) << c.what;
        settings = test::fixture_settings();
    }
    EXPECT_EQ(out.text(), "");
}

// A take-off angle that puts coherexc's backward split N = -(mu0/mui) s2
// less than 1e-10 above -1: the range from -1 to N - 1e-10 is empty, and the
// value is that of the integral over directions and depths and of a split
// just below -1 (one range from -1).
TEST_F(Coherent, ABackwardSplitNextToMinusOneLeavesNoRangeBelowIt) {
    const ELayer layer = steel(0.5);
    const double lambda0 = 1.0;
    const CoherentSetup at40 = coher(intscat, lambda0, layer);
    const double ratio = at40.st.mui / at40.st.mu0;  // s2 where N = -1
    ASSERT_LT(ratio, 1.0);
    const auto at = [&](double above) {  // N about -1 + above
        settings.psi2 = std::asin(ratio * (1.0 - above));
        const CoherentSetup su = coher(intscat, lambda0, layer);
        const double N = -(su.st.mu0 / su.st.mui) * su.st.sinpsi2;
        EXPECT_EQ(N >= -1.0, above > 0.0) << above;
        EXPECT_LT(N, -1.0 + 1e-10) << above;
        double v = 0.0;
        EXPECT_EQ(test::fatal_text([&] { v = coherexc(intscat, ff, "Fe", "ka1", lambda0, layer, 0, 0, out); }), "")
            << above;
        EXPECT_TRUE(std::isfinite(v) && v > 0.0) << above << ": " << v;
        return std::make_pair(v, su.P);
    };
    const auto [one_range, P] = at(-1e-9);
    const double want = coherexc_reference(Fe, "ka1", lambda0, layer, 1e-6);
    const double tol = 4e-6 * P + 2e-6 * want;
    EXPECT_NEAR(one_range, want, tol);
    for (double above : {5e-11, 1e-12}) EXPECT_NEAR(at(above).first, one_range, tol) << above;
    EXPECT_EQ(out.text(), "");
}

// Grazing angles put a split within 1e-10 of the other end of its domain:
// at an incidence whose sine is below 1e-10 (2e-10 with rxifit's start at u
// = 1e-10) coherexc's first forward range ends before it starts; at a
// take-off whose sine is below 2e-10 linescat's range from pi/2 + 1e-10 to
// th2 - 1e-10 and coherexc's backward range from N + 1e-10 to -1e-10 do.
// Each is empty (integrated between its crossed ends it reached u < 0 and
// failed), so nothing is printed, and the value is the limit of the values
// at a larger grazing angle: the same towards incidence 0, proportional to
// sin(psi2) towards take-off 0.
TEST_F(Coherent, GrazingAnglesAreTheLimitsOfTheirNeighbours) {
    struct Case {
        const char* what;
        double Settings::*angle;
        const IntensityContext* ctx;
        bool line;          // linescat, else coherexc
        bool proportional;  // to the sine of the angle
    };
    const Case cases[] = {
        {"coherexc, incidence, intscat", &Settings::psi1, &intscat, false, false},
        {"coherexc, incidence, rxifit", &Settings::psi1, &rxifit, false, false},
        {"coherexc, take-off", &Settings::psi2, &intscat, false, true},
        {"linescat, take-off", &Settings::psi2, &intscat, true, true},
    };
    const ELayer layer = steel(0.5);
    const double lambda0 = 1.0;
    for (const Case& c : cases) {
        const auto at = [&](double degrees) {
            settings.*c.angle = test::deg(degrees);
            FirstRange first;
            Out o = Out::buffered();
            double v = 0.0;
            const std::string fault = test::fatal_text([&] {
                v = c.line ? linescat(*c.ctx, ff, first, "Fe", "ka1", lambda0, layer, 0, 0, o)
                           : coherexc(*c.ctx, ff, "Fe", "ka1", lambda0, layer, 0, 0, o);
            });
            EXPECT_EQ(fault, "") << c.what << " at " << degrees;
            EXPECT_EQ(o.text(), "") << c.what << " at " << degrees;
            EXPECT_TRUE(std::isfinite(v) && v > 0.0) << c.what << " at " << degrees << ": " << v;
            const double P = c.line ? lines(lambda0, layer).P : coher(*c.ctx, lambda0, layer).P;
            const double scale = c.proportional ? std::sin(settings.*c.angle) : 1.0;
            return std::make_pair(v / scale, (4e-6 * P + 2e-6 * v) / scale);
        };
        const auto [neighbour, tol] = at(2e-8);  // sine 3.5e-10
        for (double degrees : {5e-9, 2e-9}) EXPECT_NEAR(at(degrees).first, neighbour, tol) << c.what << " at " << degrees;
        settings = test::fixture_settings();
    }
}

// Yb ma1 belongs to the M5 shell: excited between the M4 and M5 edges.
TEST_F(Coherent, AnM5LineIsExcitedBetweenItsM4AndM5Edges) {
    const ELayer layer = test::make_layer(1.0, {{Yb, 1.0}});
    const double m4 = edgewl(Yb, 6, ad), m5 = edgewl(Yb, 7, ad);
    const double between = 0.5 * (m4 + m5);
    FirstRange first;
    EXPECT_GT(coherexc(intscat, ff, "Yb", "ma1", between, layer, 0, 0, out), 0.0);
    EXPECT_GT(linescat(intscat, ff, first, "Yb", "ma1", between, layer, 0, 0, out), 0.0);
    EXPECT_EQ(coherexc(intscat, ff, "Yb", "ma1", m5 * 1.001, layer, 0, 0, out), 0.0);
}

// On the generated tables: a tube energy of 200 keV, the last energy of the
// attenuation table and of a form-factor block, has its energy bracket, and
// both terms there are the limit from below: every table is interpolated
// linearly (form factors) or log-linearly (attenuation) up to its point at
// 200 keV, so the value lies on the line through the values at 199.9 and
// 199.98 keV, to about 1e-7 of it for these smooth terms.
TEST(CoherentGenerated, TheAttenuationTablesLastEnergyIsTheLimitFromBelow) {
    auto ad = std::make_unique<AtomicData>();
    FormFactors ff;
    {
        test::ScopedCwd cwd(XRF_ATOMDATA_DIR);
        readtables(*ad, kIntscat);
        readscatter(ff, kIntscat);
    }
    const Settings settings = test::fixture_settings();
    const IntensityContext ctx(kIntscat, *ad, settings);
    const ELayer layer = test::make_layer(1.0, {{Fe, 0.70}, {Cr, 0.18}, {Ni, 0.12}});
    Out out = Out::buffered();
    ASSERT_EQ(12.396 / (12.396 / 200.0), 200.0);
    for (const bool line : {false, true}) {
        const auto at = [&](double E) {
            const double lambda0 = 12.396 / E;
            FirstRange first;
            double v = 0.0;
            EXPECT_EQ(test::fatal_text([&] {
                          v = line ? linescat(ctx, ff, first, "Fe", "ka", lambda0, layer, 0, 0, out)
                                   : coherexc(ctx, ff, "Fe", "ka", lambda0, layer, 0, 0, out);
                      }),
                      "")
                << line << " at " << E;
            EXPECT_TRUE(std::isfinite(v) && v > 0.0) << line << " at " << E << ": " << v;
            return v;
        };
        const double v1 = at(199.9), v2 = at(199.98), top = at(200.0);
        EXPECT_NEAR(top, v2 + (v2 - v1) * 0.25, 1e-5 * top) << line;
    }
    EXPECT_EQ(out.text(), "");
}

}  // namespace
}  // namespace xrf
