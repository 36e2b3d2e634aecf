// What the scatter excitation terms share: the state their integrands read,
// the common start of an excitation operation, and the closed-form depth
// integrals of a photon scattered once inside a layer.
//
// Geometry: directions are unit vectors (sin th cos phi, sin th sin phi,
// cos th) with the third axis along the inward normal of the layer and the
// first in the plane of incidence. The incident beam travels along (c1, 0,
// s1), the detector lies along (-c2, 0, -s2) seen from inside the layer; s1,
// c1 are the sine and cosine of the incidence angle psi1, s2, c2 those of the
// take-off angle psi2. A scattering angle chi is the angle between the
// directions before and after scattering.
//
// Each excitation operation fills its own ScatterState and hands it to its
// integrands (inside the integrand's own context): nothing is shared between
// two operations, and a state lives no longer than its operation.
#pragma once

#include <algorithm>
#include <cmath>

#include "intensity/context.h"
#include "sample/layers.h"

namespace xrf {

// keV Angstrom of E = 12.396 / lambda, as every scatter term uses it.
inline constexpr double kScatterHc = 12.396;
// Distance kept from a range end.
inline constexpr double kRangeMargin = 1e-10;
// Absolute tolerance of every scatter integration.
inline constexpr double kScatterEps = 1e-6;

// pi as the scatter terms compute it, 4 atan(1).
inline double scatter_pi() { return 4.0 * std::atan(1.0); }

// The values an excitation operation computes before its integrations and
// its integrands read. Fields an operation does not set stay 0.
struct ScatterState {
    double sinpsi1 = 0.0, sinpsi2 = 0.0;
    double cospsi1 = 0.0, cospsi2 = 0.0;
    const ELayer* layer = nullptr;  // not owned
    double thick = 0.0;             // t, g/cm^2
    double mu0 = 0.0;               // mu of the layer at the incident energy
    double mui = 0.0;               // mu of the layer at the analyte line's energy
    double e0 = 0.0;                // incident energy 12.396 / lambda0, keV
    double ei = 0.0;                // analyte line's energy, keV
    double lambda0 = 0.0;           // incident wavelength, Angstrom
    int zan = 0;                    // analyte's atomic number
    double edgewl = 0.0;            // analyte line's edge wavelength, Angstrom
};

// The start of an excitation operation, in this order: E0; the line's
// wavelength and energy; the analyte's Z; the layer's thickness and the
// analyte's mass fraction; the line's shell and hole number; the edge
// wavelength. Then, only for a lambda0 not beyond the edge (equal still
// excites): the jump factor at E0, the yield and the rate, the analyte's mu
// at E0 (when the operation needs it), mu of the layer at E0 and at Ei.
struct ScatterStart {
    double E0 = 0.0;
    double lambda_i = 0.0;
    double Ei = 0.0;
    int Z = 0;
    double t = 0.0;
    double C = 0.0;
    int hole = 0;
    double lambda_edge = 0.0;
    double J = 0.0, omega = 0.0, g = 0.0;
    double tau = 0.0;  // muelem(Z, E0), when asked for
    double mu0 = 0.0, mui = 0.0;
};

// Fills s; false when lambda0 lies beyond the edge (s then holds the values
// up to the edge wavelength). The lookups' failures are fatal as theirs.
bool scatter_start(const IntensityContext& ctx, const char* symbol, const char* line, double lambda0,
                   const ELayer& layer, bool with_tau, ScatterStart& s);

// The angle fields of a state from the settings.
void set_angles(ScatterState& st, const Settings& settings);

// A scattering angle's cosine, the scalar product of two unit vectors, which
// rounding may carry a little beyond [-1, 1] for two directions along nearly
// the same line: clamped, so that a direction along the incident beam or the
// detector has the angle 0 or pi (acos would give NaN). Elsewhere the value
// is unchanged.
inline double unit_cos(double cos_chi) { return std::clamp(cos_chi, -1.0, 1.0); }

// The depth integrals of one scattering event, with a = mu0 / s1 and b = mui /
// s2, for a flight of direction cosine x from the inward normal and
// attenuation m along it:
//
//   Dfwd(x, m) = (a + b) int_{0 <= z <= z' <= t} exp(-a z - m (z' - z)/x - b z') dz dz' / x
//              = 1/(x b + m) + e^{-(a+b) t}/(x a - m)
//                - x (a + b) e^{-(m/x + b) t} / ((x b + m)(x a - m)),      x > 0,
//   Dbwd(x, m) = (a + b) int_{0 <= z' <= z <= t} exp(-a z - m (z - z')/|x| - b z') dz dz' / |x|
//              = 1/(m - x a) + e^{-(a+b) t}/(-x b - m)
//                + x (a + b) e^{-(a - m/x) t} / ((x b + m)(x a - m)),      x < 0,
//
// the event at depth z reached by the incident beam, the flight to z', the
// line's way out from z'. At x = 0 the last term of either is 0 (Dfwd's
// exponential vanishes there; Dbwd's is taken as 0).
//
// The closed forms have removable singularities at x a = m (Dfwd) and x b =
// -m (Dbwd), where two terms of size e^{-(a+b)t}/|x a - m| cancel: near them
// the forms lose digits, at them they give 0/0. There the equivalent forms
//   Dfwd = (1 - e^{-(m/x+b)t})/(x b + m) - e^{-(a+b)t} (t/x) expm1(w)/w,  w = (x a - m) t/x,
//   Dbwd = (e^{-(a-m/x)t} - 1)/(x a - m) + e^{-(a+b)t} (t/x) expm1(w)/w,  w = (x b + m) t/x,
// are used instead, for |w| < 1e-4; elsewhere the closed forms as written
// (where they lose at most 1e-12 of their value).
//
// Both are D = (a + b) (t^2/|x|) D2(P, Q) with P = (a + b) t, Q = (m/|x| + b) t
// (Dfwd) or (m/|x| + a) t (Dbwd), and
//   D2(P, Q) = int_{0 <= u <= u' <= 1} e^{-P u - Q (u' - u)} du du'
//            = (h(P) - h(Q))/(Q - P) = sum_n (-1)^n H_n(P, Q)/(n + 2)!,
// h(s) = (1 - e^-s)/s, H_n the complete symmetric polynomial of degree n.
// The closed forms lose about 1e-16/(P' min(1, Q')) of their value, P' and
// Q' the smaller and the larger of P and Q: for a thin layer, where that
// product falls below 1e-6, D2 is summed as its series (both below 0.1) or
// taken from h evaluated by expm1 (then |Q - P| > 0.09, no cancellation).
// Either is positive and loses nothing down to t = 0, where D = 0.
struct DepthTerms {
    double a = 0.0, b = 0.0, t = 0.0;
    double apb = 0.0;  // a + b
    double e1 = 0.0;   // exp(-(a + b) t)

    DepthTerms() = default;
    DepthTerms(double mu0, double mui, double s1, double s2, double thick)
        : a(mu0 / s1), b(mui / s2), t(thick), apb(a + b), e1(std::exp(-(a + b) * thick)) {}
    explicit DepthTerms(const ScatterState& st) : DepthTerms(st.mu0, st.mui, st.sinpsi1, st.sinpsi2, st.thick) {}

    double dfwd(double x, double m) const {
        if (thin(std::fabs(x), m + x * b)) return thin_depth(std::fabs(x), m + x * b, m - x * a);
        const double u = x * a - m;
        const double w = u * t / x;
        if (std::fabs(w) < kBand) return (1.0 - std::exp(-(m / x + b) * t)) / (x * b + m) - e1 * (t / x) * phi(w);
        const double first = 1.0 / (x * b + m) + e1 / u;
        if (x == 0.0) return first;
        return first - x * apb * std::exp(-(m / x + b) * t) / ((x * b + m) * u);
    }

    double dbwd(double x, double m) const {
        if (thin(std::fabs(x), m - x * a)) return thin_depth(std::fabs(x), m - x * a, m + x * b);
        const double p = x * b + m;
        const double w = p * t / x;
        if (std::fabs(w) < kBand) return (std::exp(-(a - m / x) * t) - 1.0) / (x * a - m) + e1 * (t / x) * phi(w);
        const double first = 1.0 / (m - x * a) + e1 / (-x * b - m);
        if (x == 0.0) return first;
        return first + x * apb * std::exp(-(a - m / x) * t) / (p * (x * a - m));
    }

private:
    static constexpr double kBand = 1e-4;
    static constexpr double kThin = 1e-6;
    static constexpr double kSeriesBelow = 0.1;

    // Q t^-1 |x| = m + |x| (b or a), the flight's attenuation times |x|.
    // True where the closed forms would lose more than about 1e-10.
    bool thin(double ax, double qx) const {
        const double P = apb * t;
        const double Q = qx / ax * t;  // +inf at x = 0
        const double lo = std::min(P, Q), hi = std::max(P, Q);
        return !(lo * std::min(1.0, hi) >= kThin);
    }

    // D of a thin layer; ax = |x|, qx as in thin, dx = |x| (Q - P)/t.
    double thin_depth(double ax, double qx, double dx) const {
        if (t == 0.0) return 0.0;
        const double P = apb * t;
        const double Q = qx / ax * t;
        if (std::max(P, Q) < kSeriesBelow) {
            // sum_n (-1)^n H_n/(n + 2)!, H_n = Q H_{n-1} + P^n; its terms
            // fall by 0.2/(n + 3) at least.
            double H = 1.0, Pn = 1.0, fact = 2.0, s = 0.5, sign = 1.0;
            for (int n = 1; n <= 14; ++n) {
                Pn *= P;
                H = Q * H + Pn;
                fact *= n + 2;
                sign = -sign;
                s += sign * H / fact;
            }
            return apb * t * (t / ax) * s;
        }
        return apb * t * (h(P) - h(Q)) / dx;
    }

    // (1 - e^-s)/s, 1 at s = 0, 0 at s = inf.
    static double h(double s) { return s == 0.0 ? 1.0 : -std::expm1(-s) / s; }
    // expm1(w)/w, 1 at w = 0.
    static double phi(double w) { return w == 0.0 ? 1.0 : std::expm1(w) / w; }
};

}  // namespace xrf
