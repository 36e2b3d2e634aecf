#include "numeric/expint.h"

#include <array>
#include <cmath>

namespace xrf {
namespace {

// Rational approximations of E1: numerator and denominator coefficients,
// summed from i = 0 upward. First range x <= 1 in powers of x (approximating
// E1(x) + ln x); the upper ranges in powers of 1/x.
template <size_t N>
struct Rational {
    std::array<double, N> p;
    std::array<double, N> q;
};

constexpr Rational<7> kFirst{
    {-148151.0210257575, 150260.59476436983, 89904.97200745725, 15924.175980637303, 2150.067290809292,
     116.6955266973446, 5.0196785185439845},
    {256664.93484897117, 184340.70063353676, 52440.529172056355, 8125.803517476874, 750.4316390710394,
     40.205465640027704, 1.0}};

constexpr Rational<8> kMiddle{
    {8.677459548384438e-08, 0.9999955193013903, 11.848310555494585, 45.59306442533898, 69.92794512910031,
     42.52020347688408, 8.83671808803844, 0.40137766494066474},
    {1.0, 12.848193537915664, 56.44335695618032, 106.64518376991388, 89.73110971252898, 31.497184917044073,
     3.7955900376212224, 0.09088045691888692}};

constexpr Rational<8> kUpper{
    {-0.9999999999999735, -34.40619950066849, -427.53267120198853, -2396.0194324749054, -6168.852100554764,
     -6576.096987480212, -2106.077371426333, -14.899084997294818},
    {1.0, 36.40619950064598, 494.34507020990367, 3190.272374895433, 10337.075308584097, 16324.14535577835,
     11149.775287109662, 2378.138991021602}};

constexpr Rational<9> kMiddleLong{
    {1.737331760720576e-08, 0.9999989642347613, 14.879677028404641, 76.33628843705947, 169.81067637642383,
     170.0632978311516, 72.46689782858597, 11.073266277868317, 0.3828573121022477},
    {1.0, 15.879645707589479, 90.21658450529372, 234.25735047176252, 295.3136335677909, 177.57281867172898,
     46.62179610356862, 4.3448363355092825, 0.08258160008564489}};

constexpr Rational<10> kUpperLong{
    {-1.0, -52.199632588522576, -1061.1777263550332, -10816.852399095915, -59346.84153883712,
     -175032.73087497082, -261814.54937205638, -172833.75773777594, -35846.1987439969, -132.76881505637445},
    {1.0, 54.19963258852256, 1163.5769915320848, 12842.808586627298, 79231.78794527904, 278581.34710520844,
     546168.4205069116, 559037.5621002286, 259897.6208360849, 39147.856245556344}};

// P(u)/Q(u), each sum taken term by term from i = 0 upward.
template <size_t N>
double ratio(const Rational<N>& r, double u) {
    double p = 0.0;
    double q = 0.0;
    double ui = 1.0;
    for (size_t i = 0; i < N; ++i) {
        p += r.p[i] * ui;
        q += r.q[i] * ui;
        ui *= u;
    }
    return p / q;
}

template <size_t NM, size_t NU>
double expint1_sets(double x, const Rational<NM>& middle, const Rational<NU>& upper) {
    if (x <= 1.0) return -std::log(std::fabs(x)) + ratio(kFirst, x);
    if (x <= 4.0) return std::exp(-x) * ratio(middle, 1.0 / x);
    return (std::exp(-x) / x) * (1.0 + ratio(upper, 1.0 / x) / x);
}

// Full Euler constant for the negative range, where no quirk is kept.
constexpr double kEulerGamma = 0.57721566490153286;

// Below this the first rational range is extrapolated too far for negative
// arguments (its error reaches 1e-13 near x = -0.5 and 1e-11 at x = -1);
// down to here it stays within about 1e-15.
constexpr double kFirstRangeLow = -0.25;

// Above this |x| the asymptotic series of e^-y Ei(y) reaches double precision
// (its smallest term is about sqrt(2 pi y) e^-y).
constexpr double kAsymptoticFrom = 40.0;

// -e^-y Ei(y) for y > 40 by the asymptotic series -(1/y) sum k!/y^k, cut at
// its smallest term.
double scaled_ei_asymptotic(double y) {
    double s = 1.0;
    double term = 1.0;
    for (int k = 1; k < 200; ++k) {
        const double next = term * k / y;
        if (next >= term) break;
        term = next;
        s += term;
        if (term < 1e-17 * s) break;
    }
    return -s / y;
}

// -e^x Ei(-x) for x < 0, the real part of e^x E1(x) there. For |x| <= 40 the
// power series of Ei(y), y = -x: all its terms are positive, so the sum keeps
// full relative accuracy; the only cancellation is between ln y + gamma and
// the sum near the zero of Ei at y = 0.3725..., where the error stays at a
// few units of 1e-17 absolute. Beyond 40 the asymptotic series.
double scaled_ei_negative(double x) {
    const double y = -x;
    if (y > kAsymptoticFrom) return scaled_ei_asymptotic(y);
    double s = 0.0;
    double term = 1.0;
    for (int k = 1; k < 500; ++k) {
        term *= y / k;
        const double d = term / k;
        s += d;
        if (d <= 1e-17 * s) break;
    }
    return -std::exp(-y) * (kEulerGamma + std::log(y) + s);
}

// Within this relative distance of c = b the two singular terms of the
// closed form are summed as one regular term.
constexpr double kNearDegenerate = 1e-3;

// secgeom of a thin layer. Below this (a + b) t the closed form's terms, of
// order ln(ct)/(ab) each, cancel to a value of order ct ln(1/ct): its loss
// grows as 1/((a + b) t)^2, to a few 1e-9 of the value at 1e-3.
constexpr double kThinLayer = 1e-3;

// int_0^1 y^n e^{-C y} dy for n = 0..N into I, C <= 40 (beyond, secgeom
// takes its thick limit): I_N = e^-C sum_j C^j N!/(N + 1 + j)!, positive
// terms, then downward by I_{n-1} = (C I_n + e^-C)/n, which is stable.
template <size_t M>
void exp_moments(double C, int N, std::array<double, M>& I) {
    const double eC = std::exp(-C);
    double term = 1.0 / (N + 1);
    double s = term;
    for (int j = 1; j < 400 && term > 1e-18 * s; ++j) {
        term *= C / (N + 1 + j);
        s += term;
    }
    I[static_cast<size_t>(N)] = eC * s;
    for (int n = N; n > 0; --n) I[static_cast<size_t>(n - 1)] = (C * I[static_cast<size_t>(n)] + eC) / n;
}

// secgeom for (a + b) t <= kThinLayer. With v = t y, A = at, B = bt, C = ct
// and S = A + B the depth integral is
//   C/(1 - e^-S) int_0^1 E1(C y) (e^{-A y} - e^{-S} e^{B y}) dy
// (v the depth of z' below z). The bracket is sum_n g_n y^n with
// g_0 = 1 - e^-S, g_n = ((-A)^n - e^-S B^n)/n!, and
//   int_0^1 y^n E1(C y) dy = (E1(C) + int_0^1 y^n e^{-C y} dy)/(n + 1),
// all positive: the sum loses nothing, whatever C. Its terms fall as S^n/n!.
// The caller has taken the thick limit for c t > 40.
double secgeom_thin(double a, double b, double c, double t) {
    if (t == 0.0) return 0.0;
    const double A = a * t, B = b * t, C = c * t, S = A + B;
    constexpr int kN = 12;  // S^12/12! < 1e-44 for S <= 1e-3
    std::array<double, kN + 1> I{};
    exp_moments(C, kN, I);
    const double E1C = expint1(C);
    const double eS = std::exp(-S);
    const double g0 = -std::expm1(-S);
    double sum = g0 * (E1C + I[0]);
    double pa = 1.0, pb = 1.0, fact = 1.0;
    for (int n = 1; n <= kN; ++n) {
        pa *= -A;
        pb *= B;
        fact *= n;
        sum += (pa - eS * pb) / fact * ((E1C + I[static_cast<size_t>(n)]) / (n + 1));
    }
    return C / g0 * sum;
}

}  // namespace

double e1_regular(double d) {
    const double u = -d;
    double term = u;
    double s = u;
    for (int k = 2; k <= 16; ++k) {
        term = term * u / k;
        s += term / k;
    }
    return -kEulerGamma - s;
}

double expint1(double x) { return expint1_sets(x, kMiddle, kUpper); }

double expint1_long(double x) { return expint1_sets(x, kMiddleLong, kUpperLong); }

double e1series(double x, int n) {
    double s = -kEulerGamma10 - std::log(std::fabs(x)) + x;
    double t = -x;
    for (int k = 2; k <= n; ++k) {
        t = (t / k) * (-x);
        s = s - t / k;
    }
    return s;
}

double eiseries(double x, int n) {
    double s = std::log(std::fabs(x)) + kEulerGamma10 + x;
    double t = x;
    for (int k = 2; k <= n; ++k) {
        t = (t / k) * x;
        s = s + t / k;
    }
    return s;
}

double eitail(double x) {
    double s = 0.0;
    double t = x;
    for (int k = 2; k <= 99; ++k) {
        t = t * x / k;
        s = s + t / k;
    }
    return s;
}

double expe1_rational(double x) {
    if (x < kFirstRangeLow) return scaled_ei_negative(x);
    return std::exp(x) * expint1(x);
}

double expe1_series(double x) {
    if (x > 1.0) return std::exp(x) * expint1(x);
    if (x < -kAsymptoticFrom) return scaled_ei_asymptotic(-x);
    return std::exp(x) * e1series(x, 1000);
}

double expe1_intlayer(double x) {
    if (x < kFirstRangeLow) return scaled_ei_negative(x);
    if (x <= 1.0) return std::exp(x) * (ratio(kFirst, x) - std::log(std::fabs(x)));
    if (x <= 4.0) return ratio(kMiddleLong, 1.0 / x);
    return (1.0 / x) * (1.0 + ratio(kUpperLong, 1.0 / x) / x);
}

Expe1Fn expe1_function(Expe1Form form) {
    switch (form) {
        case Expe1Form::Rational: return expe1_rational;
        case Expe1Form::Series: return expe1_series;
        case Expe1Form::IntlayerLong: return expe1_intlayer;
    }
    return expe1_rational;
}

double secthick(double a, double /*b*/, double c) { return std::log(1.0 + a / c) * (c / a); }

template <Expe1Form F>
double secgeom(double a, double b, double c, double t) {
    const double h = std::exp(-(a + b) * t);
    if (c * t > kSecgeomThick || std::fabs(c - b) * t > kSecgeomThick || (a + c) * t > kSecgeomThick)
        return secthick(a, b, c);
    if ((a + b) * t <= kThinLayer) return secgeom_thin(a, b, c, t);
    const double K = (a + b) * c / (1.0 - h);
    const double E = std::exp(-(a + c) * t);
    if (std::fabs(c - b) <= kNearDegenerate * c) {
        // E F((c-b)t) = h E1((c-b)t), and E1((c-b)t) + ln|1 - b/c| =
        // [E1(d) + ln|d|] - ln(c t) with d = (c-b)t: the logarithmic
        // singularities at c = b cancel, leaving a regular term.
        const double pair = h * (e1_regular((c - b) * t) - std::log(c * t)) / ((a + b) * b);
        return K * (E * (-expe1<F>(c * t) / (a * b) + expe1<F>((a + c) * t) / ((a + b) * a)) +
                    std::log(std::fabs(1.0 + a / c)) / ((a + b) * a) + pair);
    }
    return K * (E * (-expe1<F>(c * t) / (a * b) + expe1<F>((c - b) * t) / ((a + b) * b) +
                     expe1<F>((a + c) * t) / ((a + b) * a)) +
                std::log(std::fabs(1.0 + a / c)) / ((a + b) * a) +
                h * std::log(std::fabs(1.0 - b / c)) / ((a + b) * b));
}

template <Expe1Form F>
double secgeom2(double a, double b, double c, double t) {
    return secgeom<F>(a, b, c, t) + secgeom<F>(b, a, c, t);
}

template double secgeom<Expe1Form::Rational>(double, double, double, double);
template double secgeom<Expe1Form::Series>(double, double, double, double);
template double secgeom<Expe1Form::IntlayerLong>(double, double, double, double);
template double secgeom2<Expe1Form::Rational>(double, double, double, double);
template double secgeom2<Expe1Form::Series>(double, double, double, double);
template double secgeom2<Expe1Form::IntlayerLong>(double, double, double, double);

SecgeomFn secgeom2_function(Expe1Form form) {
    switch (form) {
        case Expe1Form::Rational: return secgeom2<Expe1Form::Rational>;
        case Expe1Form::Series: return secgeom2<Expe1Form::Series>;
        case Expe1Form::IntlayerLong: return secgeom2<Expe1Form::IntlayerLong>;
    }
    return secgeom2<Expe1Form::Rational>;
}

}  // namespace xrf
