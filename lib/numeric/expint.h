// The exponential integral E1(x) = int_x^inf e^-u/u du, its scaled form
// e^x E1(x), and the closed-form depth integral of secondary fluorescence in
// a layer of finite mass thickness. All functions are pure.
#pragma once

#include <cmath>

#include "core/profile.h"

namespace xrf {

// Euler's constant as the power series use it (ten decimals).
inline constexpr double kEulerGamma10 = 0.5772156649;

// A product (c t, |c - b| t or (a + c) t) above this makes secgeom take its
// infinite-thickness limit.
inline constexpr double kSecgeomThick = 40.0;

// 1 - e^-y and e^y - 1 of the attenuation y of a layer. Below y = 1e-6,
// where the difference has lost more than 1e-10 of its value (all of it
// below 1e-16), taken by expm1; the plain difference above.
inline double one_minus_exp(double y) { return y < 1e-6 ? -std::expm1(-y) : 1.0 - std::exp(-y); }
inline double exp_minus_one(double y) { return y < 1e-6 ? std::expm1(y) : std::exp(y) - 1.0; }

// E1(x) by rational approximations on x <= 1, 1 < x <= 4 and x > 4 (each a
// few units in 1e-15 within its range). For x <= 1 it is -ln|x| + P(x)/Q(x)
// for any sign of x. expint1_long uses the longer sets on the two upper ranges.
double expint1(double x);
double expint1_long(double x);

// E1(d) + ln|d|, regular at d = 0: -gamma - sum (-d)^k/(k k!) to k = 16,
// full Euler constant; to about 1e-16 for |d| <= 0.5.
double e1_regular(double d);

// E1(x) by its power series with terms k = 1..n, ten-decimal Euler constant,
// no convergence test: -0.5772156649 - ln|x| - sum (-x)^k/(k k!).
double e1series(double x, int n);
// Ei(x) by its power series with terms k = 1..n: 0.5772156649 + ln|x| + sum x^k/(k k!).
double eiseries(double x, int n);
// sum for k = 2..99 of x^k/(k k!).
double eitail(double x);

// e^x E1(x) in the three program forms. For x < 0 each returns the real part,
// -e^x Ei(-x), which is what the closed form of secgeom needs for c < b.
//
// rational: e^x expint1(x) for x >= -0.25; below, the Ei series.
// series:   e^x e1series(x, 1000) for -40 <= x <= 1 (its terms are then
//           small or all of one sign); e^x expint1(x) above 1, where the
//           alternating series loses its digits; asymptotic below -40.
// intlayer: the first range and the long sets without forming e^x for x > 1;
//           below -0.25 the same Ei evaluation as the rational form.
//
// Accuracy against the true function: about 1e-15 relative for the rational
// and intlayer forms over -40..40, absolute about 1e-16 near the zero of Ei
// at x = -0.3725074107813666. The series form carries in addition the
// shortfall of the ten-decimal Euler constant, 1.53e-12 e^x for x <= 1.
double expe1_rational(double x);
double expe1_series(double x);
double expe1_intlayer(double x);

using Expe1Fn = double (*)(double);

// The form of a program, chosen once.
Expe1Fn expe1_function(Expe1Form form);

template <Expe1Form F>
inline double expe1(double x) {
    if constexpr (F == Expe1Form::Rational)
        return expe1_rational(x);
    else if constexpr (F == Expe1Form::Series)
        return expe1_series(x);
    else
        return expe1_intlayer(x);
}

// ln(1 + a/c) c/a, the limit of secgeom for infinite thickness; b unused.
double secthick(double a, double b, double c);

// Depth integral of secondary fluorescence in a layer of mass thickness t:
//   (a + b) c / (1 - e^-(a+b)t) * int_0^t dz e^-bz int_z^t dz' e^-az' E1(c (z' - z)),
// primary radiation absorbed at depth z (attenuation b), the enhancing line
// emitted there and absorbed deeper at z' (coefficient c), the analyte line
// leaving from z' (attenuation a). Closed form; a, b, c, t > 0. For a thin
// layer ((a + b) t <= 1e-3, where the closed form's terms cancel) a series
// in (a t, b t) whose terms are moments of E1(c t y) over y in [0, 1],
// positive and accurate to about 1e-15 down to t = 0, which gives 0.
template <Expe1Form F>
double secgeom(double a, double b, double c, double t);

// secgeom(a, b, c, t) + secgeom(b, a, c, t): both orders of z and z'.
template <Expe1Form F>
double secgeom2(double a, double b, double c, double t);

using SecgeomFn = double (*)(double, double, double, double);

// secgeom2 of a program's form, chosen once.
SecgeomFn secgeom2_function(Expe1Form form);

}  // namespace xrf
