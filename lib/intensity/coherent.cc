#include "intensity/coherent.h"

#include <algorithm>
#include <cmath>

#include "intensity/primary.h"
#include "numeric/quadrature.h"

namespace xrf {

namespace {

// Energy brackets among blocks 1..58, angle brackets among rows 1..98.
constexpr int kEnergySearch = kFormFactorBlocks - 1;
constexpr int kAngleSearch = kFormFactorRows - 1;
// Element numbers from here on draw the warning of the scattering sums.
constexpr int kWarnAboveZ = 92;

}  // namespace

// --- CohLayer ---------------------------------------------------------------

CohLayer::CohLayer(const FormFactors& ff, double E, const ELayer& layer, const ElemTab& elemtab)
    : ff_(ff), elemtab_(elemtab), E_(E), nel_(layer.nel()), pi_(4.0 * std::atan(1.0)) {
    elems_.reserve(layer.reeks.size());
    for (const El& el : layer.reeks) {
        Elem e;
        e.Z = el.Z;
        e.w = el.fractie;
        elems_.push_back(e);
        Elem& r = elems_.back();
        if (r.Z < 1 || r.Z > kFormFactorElements || r.Z > elemtab.n()) continue;
        int b = 1;
        while (b <= kEnergySearch && !(ff.energy(r.Z, b) > E)) ++b;
        if (b > kEnergySearch || b == 1) continue;  // coherentcs's fault, when the sum reaches it
        r.resolved = true;
        r.NA = kAvogadroCoh / elemtab.elematw(r.Z);
        const double E_lo = ff.energy(r.Z, b - 1);
        r.dE = E - E_lo;
        r.spanE = ff.energy(r.Z, b) - E_lo;
        r.theta.resize(kAngleSearch);
        r.lo.resize(kAngleSearch);
        r.hi.resize(kAngleSearch);
        for (int row = 1; row <= kAngleSearch; ++row) {
            const size_t i = static_cast<size_t>(row - 1);
            r.theta[i] = ff.theta(r.Z, row);
            r.lo[i] = ff.ff(r.Z, b - 1, row);
            r.hi[i] = ff.ff(r.Z, b, row);
        }
        r.nasc = 1;
        while (r.nasc < r.theta.size() && !(r.theta[r.nasc] < r.theta[r.nasc - 1])) ++r.nasc;
    }
    // Elements that share one angle column share the bracket too.
    shared_rows_ = !elems_.empty();
    for (const Elem& e : elems_)
        shared_rows_ = shared_rows_ && e.resolved && e.theta == elems_.front().theta;
}

// The first row of 1..98 whose angle is at least theta, 99 when none: by
// bisection over the ascending rows from the first, then by scan.
int CohLayer::row(const Elem& e, double theta) const {
    const std::vector<double>& t = e.theta;
    const size_t n = e.nasc;
    size_t i = 0;
    if (theta == theta) {  // not NaN: bisection finds what the scan finds
        i = static_cast<size_t>(std::lower_bound(t.begin(), t.begin() + static_cast<long>(n), theta) - t.begin());
        if (i < n) return static_cast<int>(i) + 1;
    }
    for (; i < t.size(); ++i)
        if (t[i] >= theta) return static_cast<int>(i) + 1;
    return kAngleSearch + 1;
}

double CohLayer::term(const Elem& e, double theta, double c, int r) const {
    if (!e.resolved) return e.w * ((kAvogadroCoh / elemtab_.elematw(e.Z)) * coherentcs(ff_, e.Z, theta, E_));
    if (r == 0) r = row(e, theta);
    if (r > kAngleSearch) return coherentcs(ff_, e.Z, theta, E_);  // its fault
    double F_k[2];
    const std::vector<double>* blocks[2] = {&e.lo, &e.hi};
    for (int k = 0; k < 2; ++k) {
        const std::vector<double>& f = *blocks[k];
        if (r == 1) {
            F_k[k] = f[0];
        } else {
            const size_t i = static_cast<size_t>(r - 1);
            const double theta_lo = e.theta[i - 1];
            const double theta_hi = e.theta[i];
            const double f1 = f[i - 1];
            const double f2 = f[i];
            F_k[k] = f1 + (f2 - f1) * (theta - theta_lo) / (theta_hi - theta_lo);
        }
    }
    const double F = F_k[0] + (F_k[1] - F_k[0]) * e.dE / e.spanE;
    return e.w * (e.NA * ((F * F * kHalfRe2) * (1.0 + c * c)));
}

double CohLayer::evaluate(double theta, Out& out) const {
    const double c = std::cos(pi_ * (theta / 180.0));
    const int r = shared_rows_ ? row(elems_.front(), theta) : 0;
    double sum = 0.0;
    for (const Elem& e : elems_) {
        if (e.Z > kWarnAboveZ) out.printf("unknown elemen %d nr elements was %d \n", e.Z, nel_);
        sum = sum + term(e, theta, c, r);
    }
    return sum;
}

// --- setups -------------------------------------------------------------------

namespace {

// The state both operations write.
void common_state(ScatterState& st, const IntensityContext& ctx, const ScatterStart& s, const ELayer& layer) {
    set_angles(st, ctx.settings);
    st.ei = s.Ei;
    st.layer = &layer;
    st.mui = s.mui;
    st.mu0 = s.mu0;
    st.thick = s.t;
}

}  // namespace

bool cohersetup(const IntensityContext& ctx, const char* symbol, const char* line, double lambda0,
                const ELayer& layer, CoherentSetup& setup) {
    ScatterStart s;
    if (!scatter_start(ctx, symbol, line, lambda0, layer, true, s)) return false;
    ScatterState& st = setup.st;
    common_state(st, ctx, s, layer);
    st.lambda0 = lambda0;
    st.zan = s.Z;
    st.e0 = s.E0;
    // No factor hfact here.
    setup.P = s.J * s.omega * s.g * s.C * s.tau / (st.sinpsi1 * (s.mu0 / st.sinpsi1 + s.mui / st.sinpsi2));
    setup.u0 = ctx.profile.scatter_range_start;
    return true;
}

bool linesetup(const IntensityContext& ctx, const char* symbol, const char* line, double lambda0,
               const ELayer& layer, CoherentSetup& setup) {
    ScatterStart s;
    if (!scatter_start(ctx, symbol, line, lambda0, layer, true, s)) return false;
    common_state(setup.st, ctx, s, layer);
    setup.P = primform2(ctx.settings, s.C, s.J, s.omega, s.g, s.tau, s.mu0, s.mui);
    return true;
}

// --- integrands -----------------------------------------------------------------

CoherentIntegrand::CoherentIntegrand(const ScatterState& st, const CohLayer& sigma, Kind kind, Out& out)
    : st_(st), kind_(kind), depth_(st), sigma_(sigma), pi_(scatter_pi()), out_(out) {}

void CoherentIntegrand::at_outer(double outer) {
    if (have_outer_ && outer == last_) return;
    switch (kind_) {
        case Kind::CoherFwd:
        case Kind::CoherBwd: {  // outer = u
            sin_ = std::sin(std::acos(outer));
            D_ = kind_ == Kind::CoherFwd ? depth_.dfwd(outer, st_.mu0) : depth_.dbwd(outer, st_.mu0);
            break;
        }
        case Kind::LineFwd:
        case Kind::LineBwd: {  // outer = th
            cos_ = std::cos(outer);
            sin_ = std::sin(outer);
            D_ = kind_ == Kind::LineFwd ? depth_.dfwd(cos_, st_.mui) : depth_.dbwd(cos_, st_.mui);
            break;
        }
    }
    last_ = outer;
    have_outer_ = true;
}

double CoherentIntegrand::operator()(double outer, double phi) {
    at_outer(outer);
    const double cphi = std::cos(phi);
    double cos_chi = 0.0;
    switch (kind_) {
        case Kind::CoherFwd: cos_chi = cphi * sin_ * st_.cospsi1 + outer * st_.sinpsi1; break;
        case Kind::CoherBwd: cos_chi = cphi * (-sin_) * st_.cospsi1 + outer * st_.sinpsi1; break;
        case Kind::LineFwd: cos_chi = cos_ * (-st_.sinpsi2) - cphi * sin_ * st_.cospsi2; break;
        case Kind::LineBwd: cos_chi = cos_ * (-st_.sinpsi2) + cphi * sin_ * st_.cospsi2; break;
    }
    const double chi = std::acos(unit_cos(cos_chi));
    const double sigma = sigma_.evaluate(chi / pi_ * 180, out_);
    if (kind_ == Kind::CoherFwd || kind_ == Kind::CoherBwd) return D_ * sigma;
    return sin_ * sigma * D_;
}

// --- the operations --------------------------------------------------------------

namespace {

// One range of one integrand, tolerance 1e-6; a failure prints on out.
double integrate(CoherentIntegrand& f, double lo, double hi, Out& out) {
    return rectquadp(lo, hi, 0.0, 2 * scatter_pi(), kScatterEps, [&f](double x, double phi) { return f(x, phi); },
                     [&out] { out.printf("Error in adapquad!\n"); });
}

// The part of a domain from lo to hi, one end the domain's and the other a
// split point moved 1e-10 off. When the split lies within 1e-10 of the
// domain's end (u = s1 at u = 1 for an incidence of 90 degrees, th2 =
// acos(-s2) at pi for a take-off of 90 degrees) the ends meet or cross: the
// band left out around the split reaches the end, nothing of the domain lies
// on that side, and the part is 0 (the quadrature would integrate between the
// crossed ends, outside the domain). Otherwise the range as given, passed to
// the quadrature upper limit first when downward is set.
double part(CoherentIntegrand& f, double lo, double hi, Out& out, bool downward = false) {
    if (hi <= lo) return 0.0;
    return downward ? integrate(f, hi, lo, out) : integrate(f, lo, hi, out);
}

}  // namespace

double coherexc(const IntensityContext& ctx, const FormFactors& ff, const char* symbol, const char* line,
                double lambda0, const ELayer& layer, int point, int pure, Out& out) {
    static_cast<void>(point);
    static_cast<void>(pure);
    CoherentSetup su;
    if (!cohersetup(ctx, symbol, line, lambda0, layer, su)) return 0.0;
    const ScatterState& st = su.st;
    const CohLayer sigma(ff, st.e0, layer, ctx.ad.elemtab);
    const double s1 = st.sinpsi1;
    const double m = kRangeMargin;

    CoherentIntegrand fwd(st, sigma, CoherentIntegrand::Kind::CoherFwd, out);
    const double IF1 = part(fwd, su.u0, s1 - m, out);
    const double IF = IF1 + part(fwd, s1 + m, 1.0, out);

    CoherentIntegrand bwd(st, sigma, CoherentIntegrand::Kind::CoherBwd, out);
    const double N = -(st.mu0 / st.mui) * st.sinpsi2;
    double IB;
    if (N < -1.0) {
        IB = integrate(bwd, -1.0, -m, out);
    } else {
        const double IB1 = part(bwd, -1.0, N - m, out);
        IB = IB1 + part(bwd, N + m, -m, out);
    }
    return (IF + IB) * su.P;
}

double linescat(const IntensityContext& ctx, const FormFactors& ff, FirstRange& first, const char* symbol,
                const char* line, double lambda0, const ELayer& layer, int point, int pure, Out& out) {
    FirstRange::Slot& slot = first.slot(pure);
    if (point == 0) slot.valid = false;  // a new line
    CoherentSetup su;
    if (!linesetup(ctx, symbol, line, lambda0, layer, su)) return 0.0;
    const ScatterState& st = su.st;
    const CohLayer sigma(ff, st.ei, layer, ctx.ad.elemtab);
    const double pi = scatter_pi();
    const double m = kRangeMargin;

    double I1;
    if (slot.valid) {
        I1 = slot.value;
    } else {
        CoherentIntegrand fwd(st, sigma, CoherentIntegrand::Kind::LineFwd, out);
        const double B = st.mui * st.sinpsi1 / st.mu0;
        if (B < 1.0) {
            const double thB = std::acos(B);
            const double I11 = part(fwd, 0.0, thB - m, out);
            I1 = I11 + part(fwd, thB + m, pi / 2, out);
        } else {
            I1 = integrate(fwd, 0.0, pi / 2 - m, out);
        }
        slot.value = I1;
        slot.valid = true;
    }

    CoherentIntegrand bwd(st, sigma, CoherentIntegrand::Kind::LineBwd, out);
    const double th2 = std::acos(-st.sinpsi2);
    const double I2 = part(bwd, th2 + m, pi, out, true);
    const double I3 = part(bwd, pi / 2 + m, th2 - m, out, true);
    return (I1 + I2 + I3) * su.P;
}

}  // namespace xrf
