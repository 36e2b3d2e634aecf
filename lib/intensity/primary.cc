/*
 * Evaluates the primary fluorescence intensity of an analyte line in one layer, per unit incident
 * intensity. It does this by name (pilabda), from the fit family's per-line tables (primint), or
 * through PrimaryLine, which caches pilabda's lookups. All three gather concentration, jump
 * factor, fluorescence yield, line rate and absorptions, and return 0 when the incident wavelength
 * is longer than the edge of the line's shell. They combine the values through the kernel
 * formulas, so every path runs the same operations in the same order. primform2 and printprim2
 * forward to the same code as their plain forms.
 */
#include "intensity/primary.h"

#include <cmath>
#include <cstdio>
#include <utility>

#include "core/error.h"
#include "intensity/jumpfactor.h"
#include "intensity/kernels.h"
#include "sample/elayers.h"
#include "tables/edges.h"
#include "tables/lines.h"

namespace xrf {

namespace {

// Column of edges for each position of shellnames (M1 has no hole number).
constexpr int kShellEdge[kNumShells] = {kEdgeK, kEdgeL1, kEdgeL2, kEdgeL3, kEdgeM2, kEdgeM3, kEdgeM4, kEdgeM5};

// mu of the layer at the analyte line's energy. A line the element does not
// have (wavelength 0) has no energy to look the absorption up at.
double line_mu(double lambda_i, double Ei, const char* sym, const char* line, const ELayer& layer,
               const AtomicData& ad) {
    // The negated test also stops a NaN wavelength. The callers reach this only after the edge
    // test, so a line that is never excited never gets this message.
    if (!(lambda_i > 0.0)) fatal("Element %s has no line %s \n", sym, line);
    return mulayer(Ei, layer, ad.emutab);
}

void print_prim(int Z, double Ci, const char* shell, int hole_nr, double J, double omega, double g, double tau,
                double mu0, double lambda_i, double lambda0, double Ei, double mui) {
    const char* stars = "********************************************************\n";
    std::fputs(stars, stdout);
    std::printf("Z is %d, Ci is %f, shell is %s, hole_nr is %d\n", Z, Ci, shell, hole_nr);
    std::printf("Jilambda is %f, omegai is %f, gi is %f\n", J, omega, g);
    std::printf("tauilambda is %f, mu1lambda is %f, lambdai is %f, lambda is %f\n", tau, mu0, lambda_i, lambda0);
    std::printf("Ei is %f, mu1i is %f \n", Ei, mui);
    std::fputs(stars, stdout);
}

using kernel::Geometry;
using kernel::geometry;
using kernel::primary_factor;
using kernel::thickness_factor;

}  // namespace

double edgewl(int Z, int shellidx, const AtomicData& ad) {
    if (Z < 0 || Z >= static_cast<int>(ad.edges.size())) fatal("Atomic number %d outside the edge table \n", Z);
    if (shellidx < 0 || shellidx >= kNumShells) fatal("Shell %d has no absorption edge \n", shellidx);
    // Maps the shell position to its edge column. An edge stored as 0 divides to +infinity, so no
    // wavelength is ever beyond it. Example: an 8.98 keV edge gives 12.396 / 8.98, about 1.380
    // Angstrom.
    return kKevAngstrom / ad.edges[static_cast<size_t>(Z)][static_cast<size_t>(kShellEdge[shellidx])];
}

double primform(const Settings& s, double Ci, double J, double omega, double g, double tau, double mu0, double mui) {
    return primary_factor(geometry(s), Ci, J, omega, g, tau, mu0, mui);
}

double primform2(const Settings& s, double Ci, double J, double omega, double g, double tau, double mu0,
                 double mui) {
    return primform(s, Ci, J, omega, g, tau, mu0, mui);
}

double thickfact(const Settings& s, double mu0, double mui, double t) {
    return thickness_factor(geometry(s), mu0, mui, t);
}

// Takes its angles in radians directly rather than from Settings; d = 0 gives 1.
double attenfac(double mu_a, double psi_a, double mu_b, double psi_b, double d) {
    return std::exp(-(mu_a / std::sin(psi_a) + mu_b / std::sin(psi_b)) * d);
}

void printprim(int Z, double Ci, const char* shell, int hole_nr, double J, double omega, double g, double tau,
               double mu0, double lambda_i, double lambda0, double Ei, double mui) {
    print_prim(Z, Ci, shell, hole_nr, J, omega, g, tau, mu0, lambda_i, lambda0, Ei, mui);
}

void printprim2(int Z, double Ci, const char* shell, int hole_nr, double J, double omega, double g, double tau,
                double mu0, double lambda_i, double lambda0, double Ei, double mui) {
    print_prim(Z, Ci, shell, hole_nr, J, omega, g, tau, mu0, lambda_i, lambda0, Ei, mui);
}

double primint(const IntensityContext& ctx, const LineTables& tabs, int line, int point, const ELayer& layer) {
    const AtomicData& ad = ctx.ad;
    if (line < 0 || line >= static_cast<int>(tabs.lines.size()) || line >= static_cast<int>(tabs.spectra.size()))
        fatal("Line %d not in the line list \n", line);
    const Spectrum& spectrum = tabs.spectra[static_cast<size_t>(line)];
    if (point < 0 || point >= static_cast<int>(spectrum.size()))
        fatal("Spectrum point %d beyond the %zu points of line %d \n", point, spectrum.size(), line);

    const double lambda0 = spectrum[static_cast<size_t>(point)].lambda;
    // This 12.397 energy goes only to getjmpfact. The edge test compares wavelengths, so it does
    // not use this value.
    const double EJ = kKevAngstromJump / lambda0;
    const LineRec& rec = tabs.lines[static_cast<size_t>(line)];
    const char* name = rec.line.c_str();
    const int Z = rec.Z;
    const char* sym = ad.elemtab.elemsym(Z);
    const double lambda_i = characwl(name, sym, ad);
    const double Ei = kKevAngstrom / lambda_i;
    const double t = ethickness(layer);
    // findelem gets the profile's missing-element setting, so its message or fatal error happens
    // at this point.
    const double Ci = elemfrac(layer, findelem(layer, sym, ctx.profile.missing_element));
    const char* shell = linetoshell(name);
    const int hole = getholenr(shell);
    // hole - 1 turns the hole number (1 K to 8 M5) into the shell position edgewl expects. A
    // lambda0 of 1.5 Angstrom against a 1.380 Angstrom edge means the incident energy is below the
    // edge, so the result is 0.
    if (lambda0 > edgewl(Z, hole - 1, ad)) return 0.0;
    const double J = getjmpfact(ad, Z, hole, EJ);
    const double omega = getomega(Z, shell, ad);
    const double g = getrelrate(Z, name, ad);
    // tau and mu0 come from the per-line table at this spectrum point, not from muelem and
    // mulayer.
    const double tau = tabs.mutab.at(line, Z, point);
    const double mu0 = tabs.mutab.mulayertab(line, point, layer);
    const double mui = line_mu(lambda_i, Ei, sym, name, layer, ad);
    // Both factors use the same mu0 and mui; since the thickness share is 1 - e^-y, t = 0 gives 0.
    return primform(ctx.settings, Ci, J, omega, g, tau, mu0, mui) * thickfact(ctx.settings, mu0, mui, t);
}

double pilabda(const IntensityContext& ctx, const char* sym, const char* line, double lambda0, const ELayer& layer) {
    const AtomicData& ad = ctx.ad;
    const Profile& pr = ctx.profile;
    const double E0 = kKevAngstrom / lambda0;
    if (pr.pilabda_trace) std::printf("in pilabda energy is %g\n", E0);
    const double lambda_i = characwl(line, sym, ad);
    const double Ei = kKevAngstrom / lambda_i;
    const int Z = ad.elemtab.getelemnr(sym);
    const double t = ethickness(layer);
    const int index = findelem(layer, sym, pr.missing_element);
    // Silent200 returns 0 before elemfrac is called with the missing index. Under the other
    // settings, findelem has already printed its message or stopped.
    if (index == kNotInLayer && pr.missing_element == MissingElement::Silent200) return 0.0;
    const double Ci = elemfrac(layer, index);
    const char* shell = linetoshell(line);
    const int hole = getholenr(shell);
    if (lambda0 > edgewl(Z, hole - 1, ad)) return 0.0;
    const double J = getjmpfact(ad, Z, hole, E0);
    const double omega = getomega(Z, shell, ad);
    const double g = getrelrate(Z, line, ad);
    const double tau = muelem(Z, E0, ad.emutab);
    const double mu0 = mulayer(E0, layer, ad.emutab);
    const double mui = line_mu(lambda_i, Ei, sym, line, layer, ad);
    return primform2(ctx.settings, Ci, J, omega, g, tau, mu0, mui) * thickfact(ctx.settings, mu0, mui, t);
}

// --- PrimaryLine ------------------------------------------------------------

PrimaryLine::PrimaryLine(const IntensityContext& ctx, std::string sym, std::string line, const ELayer& layer)
    : ctx_(ctx), sym_(std::move(sym)), line_(std::move(line)), layer_(layer) {}

// Caches the line's wavelength and energy and the geometry. The settings are read only here, so a
// change to them after the first evaluate is not seen.
void PrimaryLine::resolve_line() {
    lambda_i_ = characwl(line_.c_str(), sym_.c_str(), ctx_.ad);
    Ei_ = kKevAngstrom / lambda_i_;
    const Settings& st = ctx_.settings;
    hfact_ = st.hfact;
    s1_ = std::sin(st.psi1);
    s2_ = std::sin(st.psi2);
    line_done_ = true;
}

// Calls getelemnr, ethickness and findelem in pilabda's order, so messages and fatal errors come
// at the same point in the sequence.
void PrimaryLine::resolve_element() {
    Z_ = ctx_.ad.elemtab.getelemnr(sym_);
    t_ = ethickness(layer_);
    index_ = findelem(layer_, sym_, ctx_.profile.missing_element);
    Ci_ = elemfrac(layer_, index_);
    element_done_ = true;
}

// Needs Z_ for edgewl, so it runs only after resolve_element. The cached shell and rate indexes
// let getomega_z and getrelrate_z skip the name lookups.
void PrimaryLine::resolve_shell() {
    const char* shell = linetoshell(line_.c_str());
    hole_ = getholenr(shell);
    shellidx_ = shellindex(shell);
    rateidx_ = rateindex(line_.c_str());
    lambda_edge_ = edgewl(Z_, hole_ - 1, ctx_.ad);
    shell_done_ = true;
}

// Each resolve step runs at the first call that reaches it. A call that returns early leaves the
// later steps to a later call, where pilabda would also first make those lookups.
double PrimaryLine::evaluate(double lambda0) {
    const Profile& pr = ctx_.profile;
    const AtomicData& ad = ctx_.ad;
    const double E0 = kKevAngstrom / lambda0;
    if (pr.pilabda_trace) std::printf("in pilabda energy is %g\n", E0);
    if (!line_done_) resolve_line();
    if (!element_done_) {
        resolve_element();
    } else if (index_ == kNotInLayer && pr.missing_element == MissingElement::Message200) {
        findelem(layer_, sym_, pr.missing_element);  // its message, at every lookup
    }
    if (index_ == kNotInLayer && pr.missing_element == MissingElement::Silent200) return 0.0;
    if (!shell_done_) resolve_shell();
    // lambda0 beyond the cached edge returns before the jump factor, the yields or any absorption
    // is touched.
    if (lambda0 > lambda_edge_) return 0.0;
    const double J = getjmpfact(ad, Z_, hole_, E0);
    // The yields and mu(Ei) wait for the first excited point. A line the element lacks is
    // therefore fatal only when some point excites it, as in pilabda.
    if (!yields_done_) {
        omega_ = getomega_z(Z_, shellidx_, ad);
        g_ = getrelrate_z(Z_, rateidx_, ad);
        yields_done_ = true;
    }
    const double tau = muelem(Z_, E0, ad.emutab);
    const double mu0 = mulayer(E0, layer_, ad.emutab);
    if (!mui_done_) {
        mui_ = line_mu(lambda_i_, Ei_, sym_.c_str(), line_.c_str(), layer_, ad);
        mui_done_ = true;
    }
    // Rebuilt from the cached values, so the kernel neither reads the settings nor calls sin at
    // each point.
    const Geometry gm{hfact_, s1_, s2_};
    return primary_factor(gm, Ci_, J, omega_, g_, tau, mu0, mui_) * thickness_factor(gm, mu0, mui_, t_);
}

}  // namespace xrf
