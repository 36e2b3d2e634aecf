// The depth integral of secondary fluorescence in one layer, by numerical
// quadrature (GSL), as the independent reference of the secondary terms:
//
//   G(a, b, c, t) = (a + b) / (1 - e^-(a+b)t)
//                   * int_0^t dz e^-bz int_0^t dz' e^-az' c E1(c |z' - z|),
//
// primary radiation absorbed at depth z (attenuation b per unit depth), the
// enhancing line emitted there isotropically and absorbed at z' (c E1 / 2 is
// the absorbed share per unit depth of a plane source; the 1/2 belongs to
// the prefactor), the analyte line leaving from z' (attenuation a). The
// first factor refers the result to the primary intensity of the layer.
// Link the test with GSL.
#pragma once

#include <gsl/gsl_errno.h>
#include <gsl/gsl_integration.h>
#include <gsl/gsl_sf_expint.h>

#include <cmath>
#include <functional>

namespace xrf::test {

class GslQuad {
public:
    GslQuad() {
        gsl_set_error_handler_off();  // E1 underflow far out is no error here
        outer_ = gsl_integration_workspace_alloc(2000);
        inner_ = gsl_integration_workspace_alloc(2000);
    }
    ~GslQuad() {
        gsl_integration_workspace_free(outer_);
        gsl_integration_workspace_free(inner_);
    }
    GslQuad(const GslQuad&) = delete;
    GslQuad& operator=(const GslQuad&) = delete;

    double depth_integral(double a, double b, double c, double t) {
        const auto E1 = [](double x) { return gsl_sf_expint_E1(x); };
        const double inner_sum_over_z = integrate(
            [&](double z) {
                // z' = z + u below z, z' = z - u above it; E1 has a
                // logarithmic singularity at u = 0, which qags handles.
                const double below =
                    integrate([&](double u) { return std::exp(-a * (z + u)) * E1(c * u); }, 0.0, t - z, inner_);
                const double above =
                    integrate([&](double u) { return std::exp(-a * (z - u)) * E1(c * u); }, 0.0, z, inner_);
                return std::exp(-b * z) * c * (below + above);
            },
            0.0, t, outer_);
        return (a + b) / -std::expm1(-(a + b) * t) * inner_sum_over_z;
    }

private:
    static double integrate(const std::function<double(double)>& f, double lo, double hi,
                            gsl_integration_workspace* w) {
        if (hi <= lo) return 0.0;
        gsl_function g;
        g.function = [](double x, void* p) { return (*static_cast<const std::function<double(double)>*>(p))(x); };
        g.params = const_cast<std::function<double(double)>*>(&f);
        double result = 0.0, abserr = 0.0;
        gsl_integration_qags(&g, lo, hi, 0.0, 1e-11, 2000, w, &result, &abserr);
        return result;
    }

    gsl_integration_workspace* outer_;
    gsl_integration_workspace* inner_;
};

}  // namespace xrf::test
