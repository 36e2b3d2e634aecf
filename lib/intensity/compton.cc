/*
 * Computes incoherent (Compton) scattering cross-sections and the analyte intensity that
 * once-scattered tube photons excite in a layer. comptoncs gives one atom's cross-section.
 * IncohLayer takes the per-element constants once so that evaluate needs only the angle, and
 * incohmass wraps a one-shot IncohLayer. comptexc runs comptsetup to fill a ComptonSetup, builds a
 * ComptonIntegrand over its state and integrates the forward and backward integrands over x and
 * phi with rectquadp. The integrand caches the polar angle of its last x and turns each direction
 * into a scattering angle chi, a scattered wavelength and the product of sigma, tau and a depth
 * term.
 */
#include "intensity/compton.h"

#include <algorithm>
#include <cmath>

#include "numeric/quadrature.h"
#include "tables/mass_absorption.h"

namespace xrf {

namespace {

constexpr double kComptonWl = 0.0242631;            // A, shift per unit (1 - cos chi)
constexpr double kElectronRest = 510.98;            // keV
constexpr double kHalfRe2 = 3.9703872859219996e-26;  // cm^2, r_e^2 / 2
constexpr double kAvogadro = 6.02486e23;            // per mole
constexpr double kIncohScale = 137.0;
constexpr double kTwoThirds = 0.6666666666666666;
constexpr double kIncohRate = 4.88;
constexpr double kIncohPower = 0.856;
// Element numbers from here on draw the warning of the scattering sums.
constexpr int kWarnAboveZ = 92;

// The factor of v that depends only on Z: (137 / Z^(2/3)) (2/3).
double incoh_zfactor(int Z) { return (kIncohScale / std::pow(static_cast<double>(Z), kTwoThirds)) * kTwoThirds; }

// The incoherent scattering function from v's factor and sqrt((1 - c)/2).
double incoh_function(double vfac, double sq) { return 1.0 - std::exp(-kIncohRate * std::pow(vfac * sq, kIncohPower)); }

// r_e^2/2 times the energy factor of the form, at cos theta = c.
double energy_factor(ComptonForm form, double c, double E, double lambda) {
    if (form == ComptonForm::Thomson) {
        // A grows with energy and angle: at E = 51.098 keV and c = 0, A = 0.1 + 1 = 1.1, so the
        // factor is r_e^2/2 divided by 1.21.
        const double A = (E / kElectronRest) * (1 - c) + 1;
        return kHalfRe2 * ((1 + c * c) / (A * A));
    }
    // R is the scattered over the incident wavelength: for lambda = 1 A and c = -1, the shift is 2
    // x 0.0242631, so R = 1.0485262.
    const double R = (lambda + kComptonWl * (1 - c)) / lambda;
    const double inv = 1 / R;
    // (1 - c)(1 + c) is sin^2 theta.
    return kHalfRe2 * (inv * inv) * (R + 1 / R - (1 - c) * (1 + c));
}

}  // namespace

double comptoncs(ComptonForm form, int Z, double theta, double E) {
    const double lambda = kScatterHc / E;
    // theta arrives in degrees and is turned into radians with the program's own pi.
    const double c = std::cos(scatter_pi() * theta / 180);
    const double vfac = (kComptonWl / lambda) * incoh_zfactor(Z);
    const double S = incoh_function(vfac, std::sqrt((1 - c) / 2));
    return energy_factor(form, c, E, lambda) * S;
}

IncohLayer::IncohLayer(ComptonForm form, double E, const ELayer& layer, const ElemTab& elemtab)
    : form_(form), E_(E), lambda_(kScatterHc / E), nel_(layer.nel()) {
    elems_.reserve(layer.reeks.size());
    for (const El& e : layer.reeks) {
        Elem it;
        it.Z = elemtab.getelemnr(e.sym);
        it.w = e.fractie;
        // Electrons per gram of the element; evaluate weights this by the mass fraction w.
        it.nz = it.Z * kAvogadro / elemtab.elematw(it.Z);
        // vfac depends only on Z and the fixed energy, so evaluate adds only the angle term sq.
        it.vfac = (kComptonWl / lambda_) * incoh_zfactor(it.Z);
        elems_.push_back(it);
    }
}

double IncohLayer::evaluate(double theta, Out& out) const {
    const double c = std::cos(scatter_pi() * theta / 180);
    const double sq = std::sqrt((1 - c) / 2);
    const double pre = energy_factor(form_, c, E_, lambda_);
    double sum = 0.0;
    for (const Elem& e : elems_) {
        // The warning prints for each such element on every evaluation, and that element still
        // enters the sum.
        if (e.Z > kWarnAboveZ) out.printf("unknown elemen %d nr elements was %d \n", e.Z, nel_);
        sum += e.w * (e.nz * (pre * incoh_function(e.vfac, sq)));
    }
    return sum;
}

double incohmass(ComptonForm form, double E, const ELayer& layer, const ElemTab& elemtab, double theta, Out& out) {
    return IncohLayer(form, E, layer, elemtab).evaluate(theta, out);
}

bool comptsetup(const IntensityContext& ctx, const char* symbol, const char* line, double lambda0,
                const ELayer& layer, ComptonSetup& setup) {
    ScatterStart s;
    // scatter_start fails for lambda0 beyond the edge; setup is left untouched and the caller
    // returns 0.
    if (!scatter_start(ctx, symbol, line, lambda0, layer, false, s)) return false;
    ScatterState& st = setup.st;
    // The prefactor below divides by st.sinpsi1 and st.sinpsi2, so the angles must be set first.
    set_angles(st, ctx.settings);
    st.e0 = s.E0;
    st.ei = s.Ei;
    st.layer = &layer;
    st.thick = s.t;
    st.mui = s.mui;
    st.mu0 = s.mu0;
    st.lambda0 = lambda0;
    st.zan = s.Z;
    st.edgewl = s.lambda_edge;
    // No factor hfact here.
    setup.P = s.J * s.omega * s.g * s.C / (st.sinpsi1 * (s.mu0 / st.sinpsi1 + s.mui / st.sinpsi2));
    setup.x0 = ctx.profile.scatter_range_start;
    return true;
}

ComptonIntegrand::ComptonIntegrand(const IntensityContext& ctx, const ScatterState& st, Out& out)
    : st_(st),
      depth_(st),
      mu_(*st.layer, ctx.ad.emutab),
      sigma_(ctx.profile.compton, st.e0, *st.layer, ctx.ad.elemtab),
      zan_index_(-1),
      pi_(scatter_pi()),
      out_(out),
      emutab_(ctx.ad.emutab) {
    const ELayer& layer = *st.layer;
    for (int i = 0; i < layer.nel(); ++i)
        if (layer.reeks[static_cast<size_t>(i)].Z == st.zan) {
            // zan_index_ stays -1 when the analyte is absent from the layer; at_angle then looks
            // its absorption up with muelem.
            zan_index_ = i;
            break;
        }
}

void ComptonIntegrand::polar(double x) {
    // Calls at the same x with different phi reuse the cosine and sine of the polar angle.
    if (have_x_ && x == last_x_) return;
    const double theta = std::acos(x);
    cos_theta_ = std::cos(theta);
    sin_theta_ = std::sin(theta);
    last_x_ = x;
    have_x_ = true;
}

double ComptonIntegrand::at_angle(double cos_chi, bool forward, double x) {
    const double lambda_s = st_.lambda0 + kComptonWl * (1 - cos_chi);
    // A scattered wavelength beyond the analyte edge cannot excite it; an equal wavelength still
    // counts.
    if (lambda_s > st_.edgewl) return 0.0;
    const double chi = std::acos(cos_chi);
    const double Es = kScatterHc / lambda_s;
    const double mus = mu_.at(Es);
    const double tau = zan_index_ >= 0 ? mu_.element(zan_index_) : muelem(st_.zan, Es, emutab_);
    // sigma_ takes degrees, so chi is converted back from radians.
    const double sigma = sigma_.evaluate(chi / pi_ * 180, out_);
    return sigma * tau * (forward ? depth_.dfwd(x, mus) : depth_.dbwd(x, mus));
}

double ComptonIntegrand::comptfwd(double x, double phi) {
    polar(x);
    const double cos_chi = unit_cos(x * st_.sinpsi1 + std::cos(phi) * sin_theta_ * st_.cospsi1);
    return at_angle(cos_chi, true, x);
}

double ComptonIntegrand::comptbwd(double x, double phi) {
    polar(x);
    const double cos_chi = unit_cos(cos_theta_ * st_.sinpsi1 - std::cos(phi) * sin_theta_ * st_.cospsi1);
    return at_angle(cos_chi, false, x);
}

double comptexc(const IntensityContext& ctx, const char* symbol, const char* line, double lambda0,
                const ELayer& layer, int point, int pure, Out& out) {
    static_cast<void>(point);
    static_cast<void>(pure);
    ComptonSetup su;
    if (!comptsetup(ctx, symbol, line, lambda0, layer, su)) return 0.0;
    ComptonIntegrand f(ctx, su.st, out);
    const auto fail = [&out] { out.printf("Error in adapquad!\n"); };
    const double twopi = 2 * scatter_pi();
    // Forward runs x from the profile's x0 to 1, and backward runs x from -1 to 0; both take phi
    // over a full turn.
    const double IF = rectquadp(su.x0, 1.0, 0.0, twopi, kScatterEps,
                                [&f](double x, double phi) { return f.comptfwd(x, phi); }, fail);
    const double IB = rectquadp(-1.0, 0.0, 0.0, twopi, kScatterEps,
                                [&f](double x, double phi) { return f.comptbwd(x, phi); }, fail);
    return (IB + IF) * su.P;
}

}  // namespace xrf
