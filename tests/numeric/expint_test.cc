#include "numeric/expint.h"

#include <gsl/gsl_errno.h>
#include <gsl/gsl_integration.h>
#include <gsl/gsl_sf_expint.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace xrf {
namespace {

constexpr double kGamma = 0.57721566490153286061;
// What the ten-decimal Euler constant leaves out: e1series exceeds E1 by it.
constexpr double kGammaShortfall = kGamma - 0.5772156649;

class GslEnvironment : public testing::Environment {
public:
    // Underflow of E1 far out in the integrands is not an error here.
    void SetUp() override { gsl_set_error_handler_off(); }
};
const auto* const kGslEnv = testing::AddGlobalTestEnvironment(new GslEnvironment);

// e^x E1(x) from GSL; for x < 0 the real part -e^x Ei(-x).
double ref_expe1(double x) {
    if (x > 0) return gsl_sf_expint_E1_scaled(x);
    return -std::exp(x) * gsl_sf_expint_Ei(-x);
}

double rel_err(double v, double ref) { return std::fabs(v - ref) / std::fabs(ref); }

// ---------------------------------------------------------------------------
// The coefficient sets, written out again here to check which form each range
// takes at its limits.

constexpr std::array<double, 7> kP1{-148151.0210257575, 150260.59476436983, 89904.97200745725,
                                    15924.175980637303, 2150.067290809292,  116.6955266973446,
                                    5.0196785185439845};
constexpr std::array<double, 7> kQ1{256664.93484897117, 184340.70063353676, 52440.529172056355,
                                    8125.803517476874,  750.4316390710394,  40.205465640027704,
                                    1.0};
constexpr std::array<double, 8> kP2{8.677459548384438e-08, 0.9999955193013903, 11.848310555494585,
                                    45.59306442533898,     69.92794512910031,  42.52020347688408,
                                    8.83671808803844,      0.40137766494066474};
constexpr std::array<double, 8> kQ2{1.0,               12.848193537915664, 56.44335695618032,
                                    106.64518376991388, 89.73110971252898,  31.497184917044073,
                                    3.7955900376212224, 0.09088045691888692};
constexpr std::array<double, 8> kP3{-0.9999999999999735, -34.40619950066849, -427.53267120198853,
                                    -2396.0194324749054, -6168.852100554764, -6576.096987480212,
                                    -2106.077371426333,  -14.899084997294818};
constexpr std::array<double, 8> kQ3{1.0,               36.40619950064598, 494.34507020990367,
                                    3190.272374895433, 10337.075308584097, 16324.14535577835,
                                    11149.775287109662, 2378.138991021602};
constexpr std::array<double, 9> kP2L{1.737331760720576e-08, 0.9999989642347613, 14.879677028404641,
                                     76.33628843705947,     169.81067637642383, 170.0632978311516,
                                     72.46689782858597,     11.073266277868317, 0.3828573121022477};
constexpr std::array<double, 9> kQ2L{1.0,                15.879645707589479, 90.21658450529372,
                                     234.25735047176252, 295.3136335677909,  177.57281867172898,
                                     46.62179610356862,  4.3448363355092825, 0.08258160008564489};
constexpr std::array<double, 10> kP3L{-1.0,
                                      -52.199632588522576,
                                      -1061.1777263550332,
                                      -10816.852399095915,
                                      -59346.84153883712,
                                      -175032.73087497082,
                                      -261814.54937205638,
                                      -172833.75773777594,
                                      -35846.1987439969,
                                      -132.76881505637445};
constexpr std::array<double, 10> kQ3L{1.0,
                                      54.19963258852256,
                                      1163.5769915320848,
                                      12842.808586627298,
                                      79231.78794527904,
                                      278581.34710520844,
                                      546168.4205069116,
                                      559037.5621002286,
                                      259897.6208360849,
                                      39147.856245556344};

// sum p_i u^i / sum q_i u^i. At u = 1 and u = 1/4 every power is exact, so any
// way of forming the powers gives the same sums.
template <size_t N>
double poly_ratio(const std::array<double, N>& p, const std::array<double, N>& q, double u) {
    double sp = 0, sq = 0;
    for (size_t i = 0; i < N; ++i) {
        sp += p[i] * std::pow(u, static_cast<double>(i));
        sq += q[i] * std::pow(u, static_cast<double>(i));
    }
    return sp / sq;
}

TEST(Expint1, MatchesE1AtTheRangeLimitsAndInside) {
    for (double x : {0.5, 1.0, 4.0}) {
        EXPECT_LT(rel_err(expint1(x), gsl_sf_expint_E1(x)), 5e-15) << x;
        EXPECT_LT(rel_err(expint1_long(x), gsl_sf_expint_E1(x)), 5e-15) << x;
    }
}

TEST(Expint1, EachSetHoldsItsRange) {
    double worst = 0, worst_long = 0;
    for (double x = 1e-6; x <= 40.0; x *= 1.01) {
        const double ref = gsl_sf_expint_E1(x);
        worst = std::max(worst, rel_err(expint1(x), ref));
        worst_long = std::max(worst_long, rel_err(expint1_long(x), ref));
    }
    EXPECT_LT(worst, 5e-15);
    EXPECT_LT(worst_long, 5e-15);
}

TEST(Expint1, LimitBelongsToTheLowerRange) {
    // x = 1: first form, -ln 1 + P(1)/Q(1); x = 4: middle form.
    const double first1 = poly_ratio(kP1, kQ1, 1.0);
    const double middle1 = std::exp(-1.0) * poly_ratio(kP2, kQ2, 1.0);
    ASSERT_NE(first1, middle1);
    EXPECT_EQ(expint1(1.0), first1);
    EXPECT_EQ(expint1_long(1.0), first1);

    const double middle4 = std::exp(-4.0) * poly_ratio(kP2, kQ2, 0.25);
    const double upper4 = (std::exp(-4.0) / 4.0) * (1.0 + poly_ratio(kP3, kQ3, 0.25) / 4.0);
    ASSERT_NE(middle4, upper4);
    EXPECT_EQ(expint1(4.0), middle4);

    // The long sets meet exactly at 4 (both forms give the same double), so
    // there the limit shows in the coefficients only.
    EXPECT_EQ(expint1_long(4.0), std::exp(-4.0) * poly_ratio(kP2L, kQ2L, 0.25));
    EXPECT_EQ(expint1_long(5.0), (std::exp(-5.0) / 5.0) * (1.0 + poly_ratio(kP3L, kQ3L, 0.2) / 5.0));

    // intlayer's direct forms: no e^x above 1.
    EXPECT_EQ(expe1_intlayer(4.0), poly_ratio(kP2L, kQ2L, 0.25));
    EXPECT_EQ(expe1_intlayer(1.0), std::exp(1.0) * (poly_ratio(kP1, kQ1, 1.0) - std::log(1.0)));
}

// ---------------------------------------------------------------------------

TEST(Series, E1SeriesExceedsE1ByTheEulerShortfall) {
    const double d = e1series(1.0, 1000) - gsl_sf_expint_E1(1.0);
    EXPECT_GT(d, 0.0);
    EXPECT_LT(d, 2e-12);
    EXPECT_NEAR(d, kGammaShortfall, 1e-15);
    // Near zero and for negative x the series converges with all terms.
    EXPECT_NEAR(e1series(0.01, 1000), gsl_sf_expint_E1(0.01) + kGammaShortfall, 1e-15);
    EXPECT_NEAR(e1series(-2.0, 1000), -gsl_sf_expint_Ei(2.0) + kGammaShortfall, 1e-15 * gsl_sf_expint_Ei(2.0));
}

TEST(Series, FewerThanTwoTermsLeaveTheFirstTerm) {
    for (int n : {-3, 0, 1}) EXPECT_EQ(e1series(0.3, n), -0.5772156649 - std::log(0.3) + 0.3);
    for (int n : {-3, 0, 1}) EXPECT_EQ(eiseries(0.3, n), std::log(0.3) + 0.5772156649 + 0.3);
}

TEST(Series, TheLastTermIsTermN) {
    // -sum (-x)^k/(k k!) and sum x^k/(k k!) for k = 1..n, n = 2 and 3.
    for (double x : {0.5, -2.0}) {
        const double l = std::log(std::fabs(x));
        EXPECT_NEAR(e1series(x, 2), -0.5772156649 - l + x - x * x / 4, 1e-15) << x;
        EXPECT_NEAR(e1series(x, 3), -0.5772156649 - l + x - x * x / 4 + x * x * x / 18, 1e-15) << x;
        EXPECT_NEAR(eiseries(x, 2), 0.5772156649 + l + x + x * x / 4, 1e-15) << x;
        EXPECT_NEAR(eiseries(x, 3), 0.5772156649 + l + x + x * x / 4 + x * x * x / 18, 1e-15) << x;
    }
}

TEST(Series, EiSeriesAndTail) {
    for (double x : {0.5, 2.0, 10.0})
        EXPECT_NEAR(eiseries(x, 500), gsl_sf_expint_Ei(x) - kGammaShortfall, 1e-14 * gsl_sf_expint_Ei(x)) << x;
    // Negative x: Ei(x) = -E1(-x).
    EXPECT_NEAR(eiseries(-0.5, 500), -gsl_sf_expint_E1(0.5) - kGammaShortfall, 1e-15);
    for (double x : {0.5, 3.0, 10.0, 30.0}) {
        const double tail = gsl_sf_expint_Ei(x) - kGamma - std::log(x) - x;
        EXPECT_LT(rel_err(eitail(x), tail), 1e-13) << x;
    }
}

// ---------------------------------------------------------------------------
// e^x E1(x) over every argument the callers pass.

struct Form {
    const char* name;
    Expe1Fn f;
    bool ten_decimal_gamma;  // the series form below x = 1
};
const Form kForms[] = {
    {"rational", expe1_rational, false},
    {"series", expe1_series, true},
    {"intlayer", expe1_intlayer, false},
};

// The reference of a form: GSL, plus for the series form the known excess of
// its Euler constant.
double form_ref(const Form& f, double x) {
    double r = ref_expe1(x);
    if (f.ten_decimal_gamma && x <= 1.0 && x >= -40.0) r += std::exp(x) * kGammaShortfall;
    return r;
}

std::vector<double> arguments() {
    std::vector<double> xs;
    for (int i = -4000; i <= 4000; ++i) xs.push_back(i * 0.01);
    const double x0 = -0.37250741078136663;  // zero of Ei(-x)
    for (double d : {1e-3, 1e-5, 1e-8, 1e-11, 1e-14}) {
        xs.push_back(x0 - d);
        xs.push_back(x0 + d);
    }
    for (double x : {1e-12, 1e-6, -1e-12, -1e-6, -0.25, std::nextafter(-0.25, -1.0), 1.0,
                     std::nextafter(1.0, 2.0), 4.0, std::nextafter(4.0, 5.0), -40.0,
                     std::nextafter(-40.0, -41.0), -45.0, -60.0, -200.0})
        xs.push_back(x);
    xs.erase(std::remove(xs.begin(), xs.end(), 0.0), xs.end());
    return xs;
}

TEST(Expe1, EveryFormAccurateFromMinus40To40) {
    // Relative 1e-13, with an absolute floor of 1e-16 that only matters within
    // about 1e-4 of the zero of -e^x Ei(-x) at x = -0.3725...
    const auto xs = arguments();
    for (const Form& f : kForms) {
        for (double x : xs) {
            const double ref = form_ref(f, x);
            ASSERT_LE(std::fabs(f.f(x) - ref), 1e-13 * std::fabs(ref) + 1e-16)
                << f.name << " x=" << x << " value " << f.f(x) << " ref " << ref;
        }
    }
}

TEST(Expe1, FormsAgreeAtOne) {
    const double r = expe1_rational(1.0);
    EXPECT_NEAR(expe1_intlayer(1.0), r, 2e-16);
    const double excess = expe1_series(1.0) - r;
    EXPECT_GT(excess, 0.0);
    EXPECT_LT(excess, 5e-12);
}

TEST(Expe1, RangesWhereTheBareFormsFail) {
    // The alternating series at large x and the first rational range at
    // large negative x: each form now follows the function there.
    for (const Form& f : kForms) {
        EXPECT_LT(rel_err(f.f(10.0), gsl_sf_expint_E1_scaled(10.0)), 1e-14) << f.name;
        EXPECT_LT(rel_err(f.f(20.0), gsl_sf_expint_E1_scaled(20.0)), 1e-14) << f.name;
        EXPECT_LT(rel_err(f.f(-10.0), -std::exp(-10.0) * gsl_sf_expint_Ei(10.0)), 1e-14) << f.name;
        EXPECT_LT(f.f(-10.0), 0.0) << f.name;
    }
}

TEST(Expe1, FunctionOfEachProgramForm) {
    EXPECT_EQ(expe1_function(Expe1Form::Rational), &expe1_rational);
    EXPECT_EQ(expe1_function(Expe1Form::Series), &expe1_series);
    EXPECT_EQ(expe1_function(Expe1Form::IntlayerLong), &expe1_intlayer);
    EXPECT_EQ(expe1<Expe1Form::Series>(0.7), expe1_series(0.7));
    EXPECT_EQ(expe1<Expe1Form::IntlayerLong>(2.5), expe1_intlayer(2.5));
}

// ---------------------------------------------------------------------------
// secgeom against a numerical double integral of its definition.

struct Workspace {
    gsl_integration_workspace* w = gsl_integration_workspace_alloc(2000);
    ~Workspace() { gsl_integration_workspace_free(w); }
};

double integrate(const std::function<double(double)>& f, double lo, double hi, gsl_integration_workspace* w,
                 double epsrel) {
    if (hi <= lo) return 0.0;
    gsl_function g;
    g.function = [](double x, void* p) { return (*static_cast<const std::function<double(double)>*>(p))(x); };
    g.params = const_cast<std::function<double(double)>*>(&f);
    double result = 0, abserr = 0;
    gsl_integration_qags(&g, lo, hi, 0.0, epsrel, 2000, w, &result, &abserr);
    return result;
}

// int_0^t dz e^-bz int e^-az' E1(c|z' - z|) dz', over z' > z (deeper) or
// over the whole layer.
double depth_integral(double a, double b, double c, double t, bool whole_layer) {
    Workspace outer, inner;
    const auto E1 = [](double x) { return gsl_sf_expint_E1(x); };
    return integrate(
        [&](double z) {
            // z' = z + u below z, z' = z - u above it.
            const double deeper = integrate([&](double u) { return std::exp(-a * u) * E1(c * u); }, 0.0, t - z,
                                            inner.w, 1e-13);
            const double shallower =
                whole_layer
                    ? integrate([&](double u) { return std::exp(a * u) * E1(c * u); }, 0.0, z, inner.w, 1e-13)
                    : 0.0;
            return std::exp(-b * z) * std::exp(-a * z) * (deeper + shallower);
        },
        0.0, t, outer.w, 1e-12);
}

// The closed form carries (a + b) c / (1 - e^-(a+b)t): c for the absorption
// of the enhancing line, 1/int_0^t e^-(a+b)z dz for the primary.
double secgeom_by_quadrature(double a, double b, double c, double t, bool whole_layer = false) {
    return (a + b) * c / -std::expm1(-(a + b) * t) * depth_integral(a, b, c, t, whole_layer);
}

struct Layer {
    const char* what;
    double a, b, c, t;
    double tol;  // relative; the closed form cancels to O((c t)^2) in thin layers
};
const Layer kLayers[] = {
    {"c < b", 5, 7, 3, 0.2, 1e-14},
    {"c < b, (c-b)t = -12", 1, 10, 2, 1.5, 1e-14},
    {"c < b, (c-b)t = -30", 0.5, 31, 1, 1.0, 1e-14},
    {"c > b", 5, 3, 7, 0.2, 1e-14},
    {"c > b, strong line absorption", 2, 1, 30, 1.0, 1e-14},
    {"c much smaller than a and b", 40, 60, 0.5, 0.3, 1e-14},
    {"thin layer", 50, 80, 60, 1e-3, 1e-13},
    {"very thin layer", 20, 30, 25, 1e-4, 2e-10},
    {"nearly thick, (a+c)t = 39", 10, 20, 16, 1.5, 1e-14},
    {"c = b", 3, 5, 5, 0.4, 1e-14},
    {"c = b (1 + 1e-12)", 3, 5, 5 * (1 + 1e-12), 0.4, 1e-14},
    {"c = b (1 - 1e-9)", 3, 5, 5 * (1 - 1e-9), 0.4, 1e-14},
    {"c = b (1 + 1e-5)", 3, 5, 5 * (1 + 1e-5), 0.4, 1e-14},
    {"c = b (1 - 9.9e-4)", 3, 5, 5 * (1 - 9.9e-4), 0.4, 1e-14},
    {"c = b (1 + 1.1e-3)", 3, 5, 5 * (1 + 1.1e-3), 0.4, 1e-14},
    {"c = b, thick for the primary", 2, 30, 30, 1.2, 1e-14},
};

using SecgeomOne = double (*)(double, double, double, double);
struct SecForm {
    const char* name;
    SecgeomOne secgeom;
    SecgeomFn secgeom2;
    // The series form's F terms at x <= 1 are high by 1.53e-12 e^x (its
    // ten-decimal Euler constant), a few 1e-12 of the result.
    double own_tol;
};
const SecForm kSecForms[] = {
    {"rational", secgeom<Expe1Form::Rational>, secgeom2<Expe1Form::Rational>, 0.0},
    {"series", secgeom<Expe1Form::Series>, secgeom2<Expe1Form::Series>, 5e-12},
    {"intlayer", secgeom<Expe1Form::IntlayerLong>, secgeom2<Expe1Form::IntlayerLong>, 0.0},
};

TEST(Secgeom, EqualsTheDepthIntegral) {
    for (const Layer& l : kLayers) {
        const double num = secgeom_by_quadrature(l.a, l.b, l.c, l.t);
        for (const SecForm& f : kSecForms) {
            const double v = f.secgeom(l.a, l.b, l.c, l.t);
            EXPECT_TRUE(std::isfinite(v) && v > 0) << l.what << " " << f.name;
            EXPECT_LE(rel_err(v, num), std::max(l.tol, f.own_tol))
                << l.what << " " << f.name << ": " << v << " vs " << num;
        }
    }
}

TEST(Secgeom, BothOrdersGiveTheWholeLayerIntegral) {
    for (const Layer& l : kLayers) {
        const double num = secgeom_by_quadrature(l.a, l.b, l.c, l.t, true);
        for (const SecForm& f : kSecForms) {

            const double tol = std::max(l.tol, f.own_tol);
            EXPECT_LE(rel_err(f.secgeom2(l.a, l.b, l.c, l.t), num), tol) << l.what << " " << f.name;
            EXPECT_LE(rel_err(f.secgeom2(l.b, l.a, l.c, l.t), num), tol) << l.what << " " << f.name;
        }
    }
}

TEST(Secgeom, ContinuousThroughCEqualsB) {
    for (const SecForm& f : kSecForms) {
        const double at = f.secgeom(3, 5, 5, 0.4);
        for (double eps : {1e-14, 1e-10, 1e-6, 9.99e-4, 1.001e-3}) {
            EXPECT_NEAR(f.secgeom(3, 5, 5 * (1 + eps), 0.4), at, 2 * eps * at + 1e-13) << eps << " " << f.name;
            EXPECT_NEAR(f.secgeom(3, 5, 5 * (1 - eps), 0.4), at, 2 * eps * at + 1e-13) << eps << " " << f.name;
        }
    }
}

TEST(Secgeom, ThickLimitThresholds) {
    // (a+c)t = 40 exactly: closed form, which differs from the limit as the
    // layer is thin for the primary ((a+b)t = 1).
    for (const SecForm& f : kSecForms) {
        const double a = 0.5, b = 0.5, c = 39.5;
        const double at40 = f.secgeom(a, b, c, 1.0);
        EXPECT_GT(std::fabs(at40 - secthick(a, b, c)), 1e-3) << f.name;
        EXPECT_LE(rel_err(at40, secgeom_by_quadrature(a, b, c, 1.0)), 1e-10) << f.name;
        EXPECT_EQ(f.secgeom(a, b, c, std::nextafter(1.0, 2.0)), secthick(a, b, c)) << f.name;

        // |c - b| t = 40 exactly with c < b: closed form; just above: limit.
        const double b2 = 40.5, c2 = 0.5;
        const double at40b = f.secgeom(a, b2, c2, 1.0);
        EXPECT_GT(std::fabs(at40b - secthick(a, b2, c2)), 1e-3) << f.name;
        EXPECT_LE(rel_err(at40b, secgeom_by_quadrature(a, b2, c2, 1.0)), 1e-10) << f.name;
        EXPECT_EQ(f.secgeom(a, std::nextafter(b2, 41.0), c2, 1.0), secthick(a, b2, c2)) << f.name;
    }
}

TEST(Secgeom, ThickLayerMeetsTheLimit) {
    for (const SecForm& f : kSecForms) {
        // (a+c)t = 40: closed form, equal to ln 2 to about ten digits.
        EXPECT_NEAR(f.secgeom(10, 20, 10, 2.0), std::log(2.0), 1e-10) << f.name;
        EXPECT_EQ(secthick(10, 20, 10), std::log(2.0));
        // At t = 1 the finite layer falls short of ln 2 by
        // K E (F(ct)/(ab) - F((c-b)t)/((a+b)b) - F((a+c)t)/((a+b)a)) = 3.01e-10
        // with the true F(-10); the first rational range at -10 gave 1.66e-10.
        const double d = std::log(2.0) - f.secgeom(10, 20, 10, 1.0);
        EXPECT_GT(d, 0.0) << f.name;
        EXPECT_LT(d, 4e-10) << f.name;
        EXPECT_LE(rel_err(f.secgeom(10, 20, 10, 1.0), secgeom_by_quadrature(10, 20, 10, 1.0)), 1e-11) << f.name;
    }
    // secthick is the infinite-thickness integral: at t = 30 (products far
    // above 40) the finite layer differs by e^-90.
    EXPECT_LE(rel_err(secthick(1, 2, 1.5), secgeom_by_quadrature(1, 2, 1.5, 30.0)), 1e-11);
    EXPECT_EQ(secgeom<Expe1Form::Rational>(1, 2, 1.5, 30.0), secthick(1, 2, 1.5));
}

TEST(Secgeom, Homogeneous) {
    for (const Layer& l : kLayers) {
        if (l.t < 1e-2) continue;  // thin layers cancel to a few digits
        for (const SecForm& f : kSecForms) {
            const double v = f.secgeom(l.a, l.b, l.c, l.t);
            EXPECT_LE(rel_err(f.secgeom(10 * l.a, 10 * l.b, 10 * l.c, l.t / 10), v), 1e-12) << l.what << " " << f.name;
            EXPECT_LE(rel_err(f.secgeom2(10 * l.a, 10 * l.b, 10 * l.c, l.t / 10), f.secgeom2(l.a, l.b, l.c, l.t)),
                      1e-12)
                << l.what << " " << f.name;
        }
    }
}

// Thin layers: secgeom(a, b, c, t) and secgeom(b, a, c, t) from the closed
// form evaluated at 250 digits with mpmath from the same double inputs
// (tests/support/thin_layer_values.py secgeom; the script also checks the
// closed form against the defining integral). In double precision the
// closed form's terms cancel as t goes to 0; every form must hold 1e-6 down
// to t = 1e-12 and stay positive and finite below. They hold more: 1e-10
// (rational and intlayer; the closed form at t = 1e-4 loses up to 8e-11, the
// thin form below less than 1e-12) and 1e-7 (series, whose ten-decimal Euler
// constant the cancellation at t = 1e-4 magnifies to a few 1e-8).
struct ThinSecgeom {
    double a, b, c, t;
    double ab, ba;  // secgeom(a, b, c, t), secgeom(b, a, c, t)
};

const std::vector<ThinSecgeom> kThinSecgeom = {
    {60.0, 90.0, 120.0, 0.0001, 3.2111687517287635e-2, 3.2083577958190934e-2},
    {60.0, 90.0, 120.0, 1e-06, 5.9705337398648709e-4, 5.9704780346860109e-4},
    {60.0, 90.0, 120.0, 1e-08, 8.7335846584400766e-6, 8.7335838250816404e-6},
    {60.0, 90.0, 120.0, 1e-09, 1.0115135130133371e-6, 1.011513503298202e-6},
    {60.0, 90.0, 120.0, 1e-10, 1.149668612130247e-7, 1.1496686110205784e-7},
    {60.0, 90.0, 120.0, 1e-11, 1.2878237170014465e-8, 1.2878237168766642e-8},
    {60.0, 90.0, 120.0, 1e-12, 1.425978822504028e-9, 1.4259788224901682e-9},
    {60.0, 90.0, 120.0, 1e-14, 1.7022890336540908e-11, 1.7022890336539245e-11},
    {60.0, 90.0, 120.0, 1e-16, 1.9785992448132703e-13, 1.9785992448132684e-13},
    {60.0, 90.0, 120.0, 1e-20, 2.53121966713184e-17, 2.53121966713184e-17},
    {60.0, 90.0, 120.0, 1e-25, 3.2219951950300539e-22, 3.2219951950300539e-22},
    {60.0, 90.0, 120.0, 1e-30, 3.9127707229282678e-27, 3.9127707229282678e-27},
    {150.0, 40.0, 25.0, 0.0001, 8.6294917059066858e-3, 8.6581319331514828e-3},
    {150.0, 40.0, 25.0, 1e-06, 1.4399035535741757e-4, 1.4399532954132633e-4},
    {150.0, 40.0, 25.0, 1e-08, 2.015573312945335e-6, 2.0155740214334593e-6},
    {150.0, 40.0, 25.0, 1e-09, 2.3033967537375869e-7, 2.3033968351399138e-7},
    {150.0, 40.0, 25.0, 1e-10, 2.5912199255277151e-8, 2.5912199347232992e-8},
    {150.0, 40.0, 25.0, 1e-11, 2.8790430661434658e-9, 2.8790430671685594e-9},
    {150.0, 40.0, 25.0, 1e-12, 3.166866203214362e-10, 3.1668662033274249e-10},
    {150.0, 40.0, 25.0, 1e-14, 3.7425124765177028e-12, 3.7425124765190445e-12},
    {150.0, 40.0, 25.0, 1e-16, 4.3181587497668669e-14, 4.3181587497668824e-14},
    {150.0, 40.0, 25.0, 1e-20, 5.4694512962638972e-18, 5.4694512962638972e-18},
    {150.0, 40.0, 25.0, 1e-25, 6.9085669793851763e-23, 6.9085669793851763e-23},
    {150.0, 40.0, 25.0, 1e-30, 8.3476826625064553e-28, 8.3476826625064553e-28},
    {20.0, 30.0, 3000.0, 0.0001, 3.3351271915788351e-1, 3.3343253776728241e-1},
    {20.0, 30.0, 3000.0, 1e-06, 1.0099405592281326e-2, 1.0099375258481408e-2},
    {20.0, 30.0, 3000.0, 1e-08, 1.7005661533805695e-4, 1.7005661000283402e-4},
    {20.0, 30.0, 3000.0, 1e-09, 2.0459525439023929e-5, 2.0459525374158841e-5},
    {20.0, 30.0, 3000.0, 1e-10, 2.3913401699901911e-6, 2.3913401692264111e-6},
    {20.0, 30.0, 3000.0, 1e-11, 2.7367279201013537e-7, 2.7367279200134628e-7},
    {20.0, 30.0, 3000.0, 1e-12, 3.0821156826614854e-8, 3.082115682651545e-8},
    {20.0, 30.0, 3000.0, 1e-14, 3.7728912104062902e-10, 3.7728912104061678e-10},
    {20.0, 30.0, 3000.0, 1e-16, 4.4636667383029583e-12, 4.4636667383029569e-12},
    {20.0, 30.0, 3000.0, 1e-20, 5.8452177940993698e-16, 5.8452177940993698e-16},
    {20.0, 30.0, 3000.0, 1e-25, 7.5721566138449047e-21, 7.5721566138449047e-21},
    {20.0, 30.0, 3000.0, 1e-30, 9.2990954335904394e-26, 9.2990954335904394e-26},
    {1.0, 2.0, 100000.0, 0.0001, 9.5000252126480087e-1, 9.4999818788937516e-1},
    {1.0, 2.0, 100000.0, 1e-06, 1.6291460081579592e-1, 1.6291455734973383e-1},
    {1.0, 2.0, 100000.0, 1e-08, 3.9154364588467236e-3, 3.9154364469061021e-3},
    {1.0, 2.0, 100000.0, 1e-09, 5.066579020784537e-4, 5.0665790192067857e-4},
    {1.0, 2.0, 100000.0, 1e-10, 6.2178565667970067e-5, 6.2178565666008559e-5},
    {1.0, 2.0, 100000.0, 1e-11, 7.3691476132097424e-6, 7.3691476131862897e-6},
    {1.0, 2.0, 100000.0, 1e-12, 8.5204400096964243e-7, 8.5204400096936952e-7},
    {1.0, 2.0, 100000.0, 1e-14, 1.0823025086189123e-8, 1.0823025086189088e-8},
    {1.0, 2.0, 100000.0, 1e-16, 1.3125610179018151e-10, 1.3125610179018151e-10},
    {1.0, 2.0, 100000.0, 1e-20, 1.7730780365004575e-14, 1.7730780365004575e-14},
    {1.0, 2.0, 100000.0, 1e-25, 2.3487243097489691e-19, 2.3487243097489691e-19},
    {1.0, 2.0, 100000.0, 1e-30, 2.9243705829974807e-24, 2.9243705829974807e-24},
};

TEST(Secgeom, ThinLayersKeepTheirDigitsDownToZeroThickness) {
    for (const SecForm& f : kSecForms) {
        const double tol = f.name == std::string("series") ? 1e-7 : 1e-10;
        for (const ThinSecgeom& r : kThinSecgeom) {
            const double ab = f.secgeom(r.a, r.b, r.c, r.t);
            const double ba = f.secgeom(r.b, r.a, r.c, r.t);
            EXPECT_GT(ab, 0.0) << f.name << " " << r.a << " " << r.t;
            EXPECT_LE(rel_err(ab, r.ab), tol) << f.name << " " << r.a << " " << r.b << " " << r.c << " " << r.t;
            EXPECT_LE(rel_err(ba, r.ba), tol) << f.name << " " << r.b << " " << r.a << " " << r.c << " " << r.t;
            EXPECT_LE(rel_err(f.secgeom2(r.a, r.b, r.c, r.t), r.ab + r.ba), tol) << f.name << " " << r.t;
        }
        EXPECT_EQ(f.secgeom(60, 90, 120, 0.0), 0.0) << f.name;
        EXPECT_EQ(f.secgeom2(60, 90, 120, 0.0), 0.0) << f.name;
        const double tiny = f.secgeom2(60, 90, 120, 1e-300);
        EXPECT_TRUE(std::isfinite(tiny) && tiny > 0.0) << f.name;
    }
}

// The switch to the thin form lies where the closed form has lost about
// 1e-9: just above it the closed form, just below the thin form, agree.
TEST(Secgeom, ThinFormMeetsTheClosedFormAtTheSwitch) {
    const double t = 1e-3 / 150.0;
    for (const SecForm& f : kSecForms) {
        const double above = f.secgeom(60, 90, 120, t * (1 + 1e-12));
        const double below = f.secgeom(60, 90, 120, t * (1 - 1e-12));
        EXPECT_LE(rel_err(above, below), f.name == std::string("series") ? 1e-7 : 1e-8) << f.name;
    }
}

TEST(Secgeom, FunctionOfEachProgramForm) {
    EXPECT_EQ(secgeom2_function(Expe1Form::Rational)(5, 7, 3, 0.2), secgeom2<Expe1Form::Rational>(5, 7, 3, 0.2));
    EXPECT_EQ(secgeom2_function(Expe1Form::Series)(5, 7, 3, 0.2), secgeom2<Expe1Form::Series>(5, 7, 3, 0.2));
    EXPECT_EQ(secgeom2_function(Expe1Form::IntlayerLong)(5, 7, 3, 0.2),
              secgeom2<Expe1Form::IntlayerLong>(5, 7, 3, 0.2));
    EXPECT_NE(secgeom2<Expe1Form::Series>(5, 7, 3, 0.2), secgeom2<Expe1Form::Rational>(5, 7, 3, 0.2));
}

}  // namespace
}  // namespace xrf
