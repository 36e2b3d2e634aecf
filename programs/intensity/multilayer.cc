#include "programs/intensity/multilayer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "core/error.h"
#include "intensity/jumpfactor.h"
#include "intensity/primary.h"
#include "numeric/expint.h"
#include "sample/elayers.h"
#include "tables/lines.h"
#include "tables/mass_absorption.h"

namespace xrf {
namespace {

double F(double x) { return expe1_intlayer(x); }

// E1(z) + ln|z|: the series near 0, e^-z F(z) + ln|z| beyond.
double e1_plus_log(double z) {
    if (std::fabs(z) <= 0.5) return e1_regular(z);
    return std::exp(-z) * F(z) + std::log(std::fabs(z));
}

// The parameters of one closed form; the corners share them.
struct Sflayint {
    double e, f, g, h, a, b;
    bool regular;  // b within the band around e
    double shift;  // every corner term multiplied by exp(-shift)

    // sfterm at (X, Y). In the band the middle term lacks its part
    // -ln|1 - b/e| e/(b B) v(Y), which the corners at X = c and X = 0 cancel.
    double corner(double X, double Y) const {
        const double t = e * X + g * h + f * Y;
        const double B = e * a + b * f;
        const double u = std::exp((b - e) * X - (a + f) * Y - g * h - shift);
        if (!regular)
            return (f / (a * B) * F((a / f + 1.0) * t) + e / (b * B) * F((1.0 - b / e) * t) - F(t) / (a * b)) * u;
        const double dl = 1.0 - b / e;
        const double v = std::exp(dl * (f * Y + g * h) - (a + f) * Y - g * h - shift);
        return (f / (a * B) * F((a / f + 1.0) * t) - F(t) / (a * b)) * u +
               e / (b * B) * v * (e1_plus_log(dl * t) - std::log(t));
    }

    // S(0, 0), or at h = 0 its limit as h -> 0.
    double origin() const {
        if (h != 0.0) return corner(0.0, 0.0);
        const double lnb = regular ? 0.0 : std::log(std::fabs(1.0 - b / e)) * (e / b);
        return (std::log(std::fabs(a / f + 1.0)) * (f / a) + lnb) * (-1.0 / (a * e + f * b)) * std::exp(-shift);
    }
};

// (e^z - 1)/z e^-shift, 1 at z = 0.
double phi_shifted(double z, double shift) {
    if (z > 1.0) return (std::exp(z - shift) - std::exp(-shift)) / z;
    return std::exp(-shift) * (z == 0.0 ? 1.0 : std::expm1(z) / z);
}

// sflayint of thin layers. With E1(z) = int_1^inf e^-zs ds/s and s = e^v,
//   sflayint = c d int_0^inf e^{-g h s} phi((b - e s) c) phi(-(a + f s) d) dv,
// phi(z) = (e^z - 1)/z: a positive integrand, falling with v, flat up to s
// of about 1/(e c), 1/(f d) or 1/(g h) and then at least as e^-v. Summed by
// 10-point Gauss-Legendre on unit panels until a panel's end value is 0 or
// below 1e-17 of the sum (the tail beyond is smaller than that value); the
// integrand is analytic in the strip |Im v| < pi/2, so each panel is exact
// to about 1e-16.
double sflayint_thin(double a, double b, double c, double d, double e, double f, double g, double h,
                     double shift) {
    static constexpr std::array<double, 5> kNode{0.14887433898163121, 0.43339539412924719, 0.67940956829902441,
                                                 0.86506336668898451, 0.97390652851717172};
    static constexpr std::array<double, 5> kWeight{0.29552422471475287, 0.26926671930999636, 0.21908636251598204,
                                                   0.14945134915058059, 0.066671344308688138};
    const double gh = g * h;
    const auto F = [&](double v) {
        const double s = std::exp(v);
        return std::exp(-gh * s) * phi_shifted((b - e * s) * c, shift) * -std::expm1(-(a + f * s) * d) /
               ((a + f * s) * d);
    };
    double sum = 0.0;
    for (int k = 0; k < 2000; ++k) {
        double panel = 0.0;
        for (size_t i = 0; i < kNode.size(); ++i)
            panel += kWeight[i] * (F(k + 0.5 - 0.5 * kNode[i]) + F(k + 0.5 + 0.5 * kNode[i]));
        sum += 0.5 * panel;
        const double end = F(k + 1.0);
        if (!(end >= 1e-17 * sum) || end == 0.0) break;
    }
    return c * d * sum;
}

// chi/(e^{chi t} - 1) and chi/(1 - e^{-chi t}), their differences kept
// exact for thin layers.
double chi_over_growth(double chi, double t) { return chi / exp_minus_one(chi * t); }
double chi_over_share(double chi, double t) { return chi / one_minus_exp(chi * t); }

// With x = c (e + |b|) and y = d (a + f), the products of each layer's
// thickness and its attenuations, the closed form's corner terms cancel to
// a loss of about 5e-15/(x' min(1, y')), x' and y' the smaller and the
// larger of x and y: below 1e-4 of that product, the thin form.
constexpr double kSflayintThin = 1e-4;

double sflayint_shifted(double a, double b, double c, double d, double e, double f, double g, double h,
                        double shift) {
    if (c == 0.0 || d == 0.0) return 0.0;
    const double x = c * (e + std::fabs(b)), y = d * (a + f);
    if (std::min(x, y) * std::min(1.0, std::max(x, y)) < kSflayintThin)
        return sflayint_thin(a, b, c, d, e, f, g, h, shift);
    const Sflayint s{e, f, g, h, a, b, std::fabs(1.0 - b / e) <= kSflayintBand, shift};
    const double L = s.origin();
    return s.corner(c, d) - s.corner(c, 0.0) - s.corner(0.0, d) + L;
}

// Thickness-weighted mean of mu_of(k) over the layers strictly between i and
// j, in increasing order.
template <typename MuOf>
double mean_mu_between(const ELayerSet& sample, int i, int j, MuOf mu_of) {
    double num = 0.0;
    double den = 0.0;
    for (int k = std::min(i, j) + 1; k < std::max(i, j); ++k) {
        const double t = ethickness(getelayer(sample, k));
        num = num + mu_of(k) * t;
        den = den + t;
    }
    return den != 0.0 ? num / den : 0.0;
}

const ELayer& layer_at(const ELayerSet& sample, int k) {
    if (k < 0 || k >= sample.nlayers()) fatal("Layer %d not in the sample \n", k);
    return getelayer(sample, k);
}

using Kernel = double (*)(double, double, double, double, double, double, double, double, double, double);

// w times a sum of scaled up-kernel terms, the growth taken into w.
double grown(double w, double scaled_sum, double growth) {
    if (scaled_sum == 0.0) return 0.0;
    return std::copysign(std::exp(std::log(std::fabs(w)) + growth), w) * scaled_sum;
}

// secfluordn and secfluorup: the quantities in their gathering order, then
// the kernel. growth, when given, receives up_growth of the inputs.
double interlayer_line(const IntensityContext& ctx, const char* i, const char* j, const char* Li, const char* Lj,
                       const ELayerSet& sample, int d, int e, double lambda0, Kernel kernel,
                       double* growth = nullptr) {
    const AtomicData& ad = ctx.ad;
    const MuTab& mt = ad.emutab;
    const ELayer& Ld = layer_at(sample, d);
    const ELayer& Le = layer_at(sample, e);
    const double Cj = elemfrac(Le, findelem(Le, j, ctx.profile.missing_element));
    const double td = ethickness(Ld);
    const double te = ethickness(Le);
    const double E0 = kKevAngstrom / lambda0;
    const int Zi = ad.elemtab.getelemnr(i);
    const int Zj = ad.elemtab.getelemnr(j);
    const int holei = getholenr(linetoshell(Li));
    const char* shellj = linetoshell(Lj);
    const int holej = getholenr(shellj);
    const double JiE0 = getjmpfact(ad, Zi, holei, E0);
    const double JjE0 = getjmpfact(ad, Zj, holej, E0);
    const double lambdaj = characwl(Lj, j, ad);
    const double Ej = kKevAngstrom / lambdaj;
    const double JiEj = getjmpfact(ad, Zi, holei, Ej);
    const double taujE0 = muelem(Zj, E0, mt);
    const double tauiE0 = muelem(Zi, E0, mt);
    const double tauiEj = muelem(Zi, Ej, mt);
    const double Ei = kKevAngstrom / characwl(Li, i, ad);
    double T = 0.0, m0 = 0.0, mj = 0.0;
    if (std::abs(d - e) >= 2) {
        T = calc_th_b(sample, d, e);
        m0 = calc_mu_b(ad, sample, d, e, lambda0);
        mj = calc_mu_b(ad, sample, d, e, lambdaj);
    }
    const double mueE0 = mulayer(E0, Le, mt);
    const double mueEj = mulayer(Ej, Le, mt);
    const double mudEj = mulayer(Ej, Ld, mt);
    const double mudEi = mulayer(Ei, Ld, mt);
    const double mudE0 = mulayer(E0, Ld, mt);
    const double omegaj = getomega(Zj, shellj, ad);
    const double pj = getrelrate(Zj, Lj, ad);
    const double P = sfprefac(Cj, JjE0, omegaj, pj, JiEj, JiE0, taujE0, tauiE0, tauiEj);
    const double s1 = std::sin(ctx.settings.psi1);
    const double s2 = std::sin(ctx.settings.psi2);
    if (growth) *growth = up_growth(m0 / s1, mueE0 / s1, te, T);
    return P * kernel(mudE0 / s1, mudEi / s2, m0 / s1, mueE0 / s1, mudEj, mueEj, mj, td, te, T);
}

}  // namespace

double sfprefac(double a, double b, double c, double d, double e, double f, double g, double h, double l) {
    return 0.5 * a * b * c * d * (e / f) * (g * l / h);
}

double sfterm(double X, double Y, double e, double f, double g, double h, double a, double b) {
    return Sflayint{e, f, g, h, a, b, false, 0.0}.corner(X, Y);
}

double sflayint(double a, double b, double c, double d, double e, double f, double g, double h) {
    return sflayint_shifted(a, b, c, d, e, f, g, h, 0.0);
}

double sfgeomdn(double x1, double x2, double x3, double x4, double x5, double x6, double x7, double x8, double x9,
                double x10) {
    const double chi = x1 + x2;
    const double G = chi_over_growth(chi, x8);
    const double R = x10 != 0.0 ? std::exp(-x3 * x10) : 1.0;
    const double v = G * R * sflayint(x4, x2, x8, x9, x5, x6, x7, x10);
    if (std::isfinite(v)) return v;
    // G = chi/(1 - exp(-chi x8)) exp(-chi x8), the exponential taken into
    // the corner terms, whose exp(x2 x8) it outweighs.
    const double Gs = chi_over_share(chi, x8);
    return Gs * R * sflayint_shifted(x4, x2, x8, x9, x5, x6, x7, x10, chi * x8);
}

double sfgeomup(double x1, double x2, double x3, double x4, double x5, double x6, double x7, double x8, double x9,
                double x10) {
    const double chi = x1 + x2;
    const double G = chi_over_share(chi, x8);
    const double R = x10 != 0.0 ? std::exp(x3 * x10) : 1.0;
    return G * R * sflayint(x2, x4, x9, x8, x6, x5, x7, x10);
}

double up_growth(double x3, double x4, double x9, double x10) { return x3 * x10 + x4 * x9; }

double sfgeomup_scaled(double x1, double x2, double /*x3*/, double x4, double x5, double x6, double x7, double x8,
                       double x9, double x10) {
    const double chi = x1 + x2;
    const double G = chi_over_share(chi, x8);
    return G * sflayint_shifted(x2, x4, x9, x8, x6, x5, x7, x10, x4 * x9);
}

double calc_th_b(const ELayerSet& sample, int i, int j) {
    if (i == j) fatal("Error in calc_th_b with layer indices \n");
    double T = 0.0;
    for (int k = std::min(i, j) + 1; k < std::max(i, j); ++k) T = T + ethickness(layer_at(sample, k));
    return T;
}

double calc_mu_b(const AtomicData& ad, const ELayerSet& sample, int i, int j, double lambda) {
    const double E = kKevAngstrom / lambda;
    return mean_mu_between(sample, i, j, [&](int k) { return mulayer(E, layer_at(sample, k), ad.emutab); });
}

double secfluordn(const IntensityContext& ctx, const char* i, const char* j, const char* Li, const char* Lj,
                  const ELayerSet& sample, int d, int e, double lambda0, double /*w*/) {
    return interlayer_line(ctx, i, j, Li, Lj, sample, d, e, lambda0, sfgeomdn);
}

double secfluorup(const IntensityContext& ctx, const char* i, const char* j, const char* Li, const char* Lj,
                  const ELayerSet& sample, int d, int e, double lambda0, double /*w*/) {
    return interlayer_line(ctx, i, j, Li, Lj, sample, d, e, lambda0, sfgeomup);
}

double secfluorx(const IntensityContext& ctx, const char* sym, const char* line, double lambda0,
                 const ELayerSet& sample, int b, int c, double w) {
    if (!(characwl(line, sym, ctx.ad) > lambda0)) return 0.0;
    if (w == 0.0) return 0.0;
    EnhList list;
    const int n = enhanc(ctx, sym, line, layer_at(sample, c), lambda0, list);
    if (n == 0) return 0.0;
    double sum = 0.0;
    for (int m = 0; m < n; ++m) {
        const Enhancer& en = list[static_cast<size_t>(m)];
        const char* symj = ctx.ad.elemtab.elemsym(en.z);
        const double value = b < c ? secfluordn(ctx, sym, symj, line, en.line, sample, b, c, lambda0, w)
                                   : secfluorup(ctx, sym, symj, line, en.line, sample, b, c, lambda0, w);
        sum = sum + value;
    }
    if (!std::isfinite(sum) && b > c) {
        // The up kernel overflowed (layers above b opaque to the tube): the
        // same sum without the growth that w cancels.
        double scaled = 0.0, growth = 0.0;
        for (int m = 0; m < n; ++m) {
            const Enhancer& en = list[static_cast<size_t>(m)];
            scaled = scaled + interlayer_line(ctx, sym, ctx.ad.elemtab.elemsym(en.z), line, en.line, sample, b, c,
                                              lambda0, sfgeomup_scaled, &growth);
        }
        freeenh(list, n);
        return grown(w, scaled, growth);
    }
    freeenh(list, n);
    return w * sum;
}

// --- LayerMuAtPoint ---------------------------------------------------------

LayerMuAtPoint::LayerMuAtPoint(const AtomicData& ad, const ELayerSet& sample)
    : ad_(ad), sample_(sample), mu_(static_cast<size_t>(sample.nlayers())), have_(mu_.size(), 0) {}

void LayerMuAtPoint::reset(double E0) {
    E0_ = E0;
    std::fill(have_.begin(), have_.end(), 0);
}

double LayerMuAtPoint::at(int layer) {
    const size_t k = static_cast<size_t>(layer);
    if (!have_[k]) {
        mu_[k] = mulayer(E0_, getelayer(sample_, layer), ad_.emutab);
        have_[k] = 1;
    }
    return mu_[k];
}

// --- InterlayerPair ---------------------------------------------------------

InterlayerPair::InterlayerPair(const IntensityContext& ctx, std::string sym, std::string line,
                               const ELayerSet& sample, int b, int c)
    : ctx_(ctx), sym_(std::move(sym)), line_(std::move(line)), sample_(sample), d_(b), e_(c) {}

void InterlayerPair::resolve() {
    const AtomicData& ad = ctx_.ad;
    const ELayer& Ld = layer_at(sample_, d_);
    const ELayer& Le = layer_at(sample_, e_);
    Zi_ = ad.elemtab.getelemnr(sym_);
    const int shelli = shellindex(linetoshell(line_.c_str()));
    holei_ = shelli + 1;
    const double lambda_edgei = edgewl(Zi_, shelli, ad);
    for (int m = 0; m < nelems(Le); ++m) {
        const int Zh = ad.elemtab.getelemnr(elemname(Le, m));
        if (Zh == Zi_) continue;  // enhanc skips the analyte's own element
        enhancing_lines(ad, Zh, lambda_edgei, [&](const EnhancingLine& l) {
            Candidate k;
            static_cast<EnhancingLine&>(k) = l;
            candidates_.push_back(k);
        });
    }
    s1_ = std::sin(ctx_.settings.psi1);
    s2_ = std::sin(ctx_.settings.psi2);
    Ei_ = kKevAngstrom / lambda_i_;
    mudEi_ = mulayer(Ei_, Ld, ad.emutab);
    td_ = ethickness(Ld);
    te_ = ethickness(Le);
    apart_ = std::abs(d_ - e_) >= 2;
    if (apart_) T_ = calc_th_b(sample_, d_, e_);
    done_ = true;
}

double InterlayerPair::term(Candidate& k, double E0, LayerMuAtPoint& mu, bool scaled) {
    const AtomicData& ad = ctx_.ad;
    const MuTab& mt = ad.emutab;
    if (!k.ready) {
        const ELayer& Le = getelayer(sample_, e_);
        const char* symj = ad.elemtab.elemsym(k.Z);
        k.Cj = elemfrac(Le, findelem(Le, symj, ctx_.profile.missing_element));
        const double lambdaj = characwl_z(k.Z, k.lineidx, ad);
        k.Ej = kKevAngstrom / lambdaj;
        k.JiEj = getjmpfact(ad, Zi_, holei_, k.Ej);
        k.tauiEj = muelem(Zi_, k.Ej, mt);
        if (apart_) k.mj = calc_mu_b(ad, sample_, d_, e_, lambdaj);
        k.mueEj = mulayer(k.Ej, Le, mt);
        k.mudEj = mulayer(k.Ej, getelayer(sample_, d_), mt);
        k.omegaj = getomega_z(k.Z, k.hole - 1, ad);
        k.pj = getrelrate_z(k.Z, rateindex(linenames[static_cast<size_t>(k.lineidx)]), ad);
        k.ready = true;
    }
    if (!have_point_) {
        JiE0_ = getjmpfact(ad, Zi_, holei_, E0);
        tauiE0_ = muelem(Zi_, E0, mt);
        m0_ = apart_ ? mean_mu_between(sample_, d_, e_, [&](int m) { return mu.at(m); }) : 0.0;
        have_point_ = true;
    }
    const double JjE0 = getjmpfact(ad, k.Z, k.hole, E0);
    const double taujE0 = muelem(k.Z, E0, mt);
    const double P = sfprefac(k.Cj, JjE0, k.omegaj, k.pj, k.JiEj, JiE0_, taujE0, tauiE0_, k.tauiEj);
    const Kernel kernel = scaled ? sfgeomup_scaled : d_ < e_ ? sfgeomdn : sfgeomup;
    return P * kernel(mu.at(d_) / s1_, mudEi_ / s2_, m0_ / s1_, mu.at(e_) / s1_, k.mudEj, k.mueEj, k.mj, td_, te_,
                      T_);
}

double InterlayerPair::evaluate(double lambda0, double w, LayerMuAtPoint& mu) {
    if (!line_done_) {
        lambda_i_ = characwl(line_.c_str(), sym_.c_str(), ctx_.ad);
        line_done_ = true;
    }
    if (!(lambda_i_ > lambda0)) return 0.0;
    if (w == 0.0) return 0.0;
    if (!done_) resolve();
    have_point_ = false;
    const double E0 = mu.E0();
    double sum = 0.0;
    int n = 0;
    for (Candidate& k : candidates_) {
        if (!(k.lambda_edge > lambda0)) continue;
        sum = sum + term(k, E0, mu, false);
        ++n;
    }
    if (n == 0) return 0.0;
    if (!std::isfinite(sum) && d_ > e_) {
        double scaled = 0.0;
        for (Candidate& k : candidates_)
            if (k.lambda_edge > lambda0) scaled = scaled + term(k, E0, mu, true);
        return grown(w, scaled, up_growth(m0_ / s1_, mu.at(e_) / s1_, te_, T_));
    }
    return w * sum;
}

}  // namespace xrf
