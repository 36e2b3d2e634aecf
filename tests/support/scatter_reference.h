// Independent references of the scatter terms, by numerical quadrature
// (GSL): the depth integral of one scattering event in a layer, written as
// the integral over the two depths it is defined by, and integrals over the
// directions of flight. Link the test with GSL.
//
// One event: a photon reaches mass depth z (attenuation a per unit depth), a
// flight of direction cosine x (from the inward normal) takes it, or the
// photon it makes, to depth z' (attenuation m per unit path), and the
// detected photon leaves from z' (attenuation b per unit depth):
//
//   depth(x) = int int_{0 <= z, z' <= t, z' on the side of z that x points to}
//              exp(-a z - m |z' - z| / |x| - b z') dz dz' / |x|.
#pragma once

#include <gsl/gsl_errno.h>
#include <gsl/gsl_integration.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace xrf::test {

// Nested adaptive Gauss-Kronrod integration, one workspace per level.
class NestedGsl {
public:
    explicit NestedGsl(int levels) {
        gsl_set_error_handler_off();
        for (int i = 0; i < levels; ++i) ws_.push_back(gsl_integration_workspace_alloc(1000));
    }
    ~NestedGsl() {
        for (gsl_integration_workspace* w : ws_) gsl_integration_workspace_free(w);
    }
    NestedGsl(const NestedGsl&) = delete;
    NestedGsl& operator=(const NestedGsl&) = delete;

    // The integral of f over [lo, hi] at nesting level `level`, relative
    // tolerance epsrel (21-point rule: smooth integrands converge fast).
    double integrate(int level, const std::function<double(double)>& f, double lo, double hi, double epsrel) {
        if (hi <= lo) return 0.0;
        gsl_function g;
        g.function = [](double x, void* p) { return (*static_cast<const std::function<double(double)>*>(p))(x); };
        g.params = const_cast<std::function<double(double)>*>(&f);
        double result = 0.0, abserr = 0.0;
        gsl_integration_qag(&g, lo, hi, 0.0, epsrel, 1000, GSL_INTEG_GAUSS21, ws_[static_cast<size_t>(level)],
                            &result, &abserr);
        return result;
    }

private:
    std::vector<gsl_integration_workspace*> ws_;
};

// depth(x) above, by quadrature over both depths at levels `level` and
// `level` + 1. The range is cut where the integrand has fallen below e^-45
// of its value at the surface, so that a thick layer's integrand is not
// missed by the first rule.
inline double depth_numeric(NestedGsl& q, int level, double a, double b, double t, double x, double m,
                            double epsrel = 1e-11) {
    const double ax = std::fabs(x);
    if (x > 0) {  // z <= z'
        const double top = std::min(t, 45.0 / std::min(a + b, m / ax + b));
        return q.integrate(
                   level,
                   [&](double zp) {
                       return std::exp(-b * zp) *
                              q.integrate(
                                  level + 1, [&](double z) { return std::exp(-a * z - m * (zp - z) / ax); }, 0.0,
                                  zp, epsrel);
                   },
                   0.0, top, epsrel) /
               ax;
    }
    // z' <= z
    const double top = std::min(t, 45.0 / std::min(a + b, a + m / ax));
    return q.integrate(
               level,
               [&](double z) {
                   return std::exp(-a * z) *
                          q.integrate(
                              level + 1, [&](double zp) { return std::exp(-m * (z - zp) / ax - b * zp); }, 0.0, z,
                              epsrel);
               },
               0.0, top, epsrel) /
           ax;
}

// int_0^s exp(-p u - r (s - u)) du = (e^{-p s} - e^{-r s}) / (r - p), for
// p, r >= 0; s (1 - k s / 2) where k = r - p is too small for the difference.
inline double exp_segment(double p, double r, double s) {
    const double k = r - p;
    if (std::fabs(k * s) < 1e-6) return s * std::exp(-p * s) * (1 - k * s / 2);
    return (std::exp(-p * s) - std::exp(-r * s)) / k;
}

// depth(x) with the depth nearer the surface integrated in closed form and
// the other one by quadrature at level `level`; the range cut as in
// depth_numeric.
inline double depth_semi(NestedGsl& q, int level, double a, double b, double t, double x, double m,
                         double epsrel = 1e-10) {
    const double ax = std::fabs(x);
    const double r = m / ax;
    if (x > 0) {  // inner z in [0, z']: exp(-a z - r (z' - z))
        const double top = std::min(t, 45.0 / std::min(a + b, r + b));
        return q.integrate(level, [&](double zp) { return std::exp(-b * zp) * exp_segment(a, r, zp); }, 0.0, top,
                           epsrel) /
               ax;
    }
    // inner z' in [0, z]: exp(-b z' - r (z - z'))
    const double top = std::min(t, 45.0 / std::min(a + b, a + r));
    return q.integrate(level, [&](double z) { return std::exp(-a * z) * exp_segment(b, r, z); }, 0.0, top, epsrel) /
           ax;
}

// The integral of f(x, phi) over x in [x0, x1] and phi in [0, 2 pi] at levels
// 0 and 1, for an f even in phi (a geometry symmetric about the plane of
// incidence): twice the integral over [0, pi]. Where f vanishes for phi
// above a limit that depends on x, phimax(x) gives it, so that the
// quadrature never meets the step.
inline double direction_integral(NestedGsl& q, const std::function<double(double, double)>& f, double x0,
                                 double x1, double epsrel,
                                 const std::function<double(double)>& phimax = nullptr) {
    const double pi = 3.14159265358979323846;
    return 2 * q.integrate(
                   0,
                   [&](double x) {
                       const double top = phimax ? phimax(x) : pi;
                       return q.integrate(1, [&](double phi) { return f(x, phi); }, 0.0, top, epsrel);
                   },
                   x0, x1, epsrel);
}

}  // namespace xrf::test
