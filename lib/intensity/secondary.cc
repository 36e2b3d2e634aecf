/*
 * Computes secondary fluorescence of an analyte line within one layer. enhanc lists the other
 * elements' lines that can excite the analyte's shell and that lambda0 excites. enhancement walks
 * that list and adds one secfluor or secfluorwl term per line; each term gathers its quantities
 * through sec_terms and passes them to secondary_factor. EnhancerSet gives the same sums for
 * repeated points: it resolves the analyte wavelength and the lambda0-independent candidates once,
 * caches each candidate's constants on first use, and recomputes only the energy-dependent terms
 * per evaluate call.
 */
#include "intensity/secondary.h"

#include <cmath>
#include <cstdio>
#include <new>
#include <utility>

#include "core/error.h"
#include "intensity/jumpfactor.h"
#include "intensity/kernels.h"
#include "intensity/primary.h"
#include "sample/elayers.h"
#include "tables/lines.h"

namespace xrf {

namespace {

using kernel::secondary_factor;

// Checks the index before getelayer: a layer outside 0 .. nlayers-1 is fatal and reports the layer
// number.
const ELayer& layer_of(const ELayerSet& set, int layer) {
    if (layer < 0 || layer >= set.nlayers()) fatal("Layer %d not in the sample \n", layer);
    return getelayer(set, layer);
}

// Position in shellnames of the shell of a line name.
int shell_of(const char* line) { return shellindex(linetoshell(line)); }

}  // namespace

// Builds the list through enhancing_lines, then keeps only the lines whose own edge lies beyond
// lambda0, so count equals the entries pushed here.
int enhanc(const IntensityContext& ctx, const char* sym, const char* line, const ELayer& layer, double lambda0,
           EnhList& list) {
    const AtomicData& ad = ctx.ad;
    list.clear();
    const int ZA = ad.elemtab.getelemnr(sym);
    const double lambda_edgeA = edgewl(ZA, shell_of(line), ad);
    int count = 0;
    try {
        for (int i = 0; i < nelems(layer); ++i) {
            const int Zh = ad.elemtab.getelemnr(elemname(layer, i));
            // The analyte's own element never enhances itself, wherever it stands in the layer.
            if (Zh == ZA) continue;
            enhancing_lines(ad, Zh, lambda_edgeA, [&](const EnhancingLine& l) {
                // Written as a negation so that a NaN edge wavelength rejects the line; an edge
                // equal to lambda0 also rejects it.
                if (!(l.lambda_edge > lambda0)) return;
                list.push_back(Enhancer{Zh, linenames[static_cast<size_t>(l.lineidx)]});
                ++count;
            });
        }
    } catch (const std::bad_alloc&) {
        fatal("Cannot alloc mem for elem in enhanc \n");
    }
    return count;
}

void freeenh(EnhList& list, int n) {
    if (n <= 0) return;
    // An n beyond the size clears the whole list: with 5 entries, n = 3 leaves the last 2 and n =
    // 8 leaves none.
    const auto end = static_cast<size_t>(n) < list.size() ? list.begin() + n : list.end();
    list.erase(list.begin(), end);
}

// Stops at the list's end even when n exceeds it.
void printenh(int n, const EnhList& list) {
    for (int i = 0; i < n && i < static_cast<int>(list.size()); ++i)
        std::printf("z %d line %s \n", list[static_cast<size_t>(i)].z, list[static_cast<size_t>(i)].line);
}

// Takes the sines of both angles fresh from the settings on every call and forwards them with the
// rest to secondary_factor.
double secform(const IntensityContext& ctx, double CB, double JB, double omegaB, double gB, double JAB, double JA0,
               double tauB0, double tauA0, double tauAB, double muA, double mu0, double muB, double t,
               double iprim) {
    const Settings& s = ctx.settings;
    return secondary_factor(ctx.secgeom2, std::sin(s.psi1), std::sin(s.psi2), CB, JB, omegaB, gB, JAB, JA0, tauB0,
                            tauA0, tauAB, muA, mu0, muB, t, iprim);
}

double secform2(const IntensityContext& ctx, double CB, double JB, double omegaB, double gB, double JAB,
                double JA0, double tauB0, double tauA0, double tauAB, double muA, double mu0, double muB, double t,
                double iprim) {
    // Only under the zero-weight profile does iprim = 0 skip secondary_factor; otherwise secform
    // is called even at 0.
    if (ctx.profile.secfluor_zero_weight && iprim == 0.0) return 0.0;
    return secform(ctx, CB, JB, omegaB, gB, JAB, JA0, tauB0, tauA0, tauAB, muA, mu0, muB, t, iprim);
}

namespace {

// Steps 1-8 of secfluor and secfluorwl: every quantity but tauB0 and tauA0,
// which the caller takes from the table or computes, in the lookup order.
struct SecTerms {
    double CB, JB, omegaB, gB, JAB, JA0, tauB0, tauA0, tauAB, muA, mu0, muB, t;
};

// Performs the lookups in a fixed order, so a lookup that fails fatally is the same first failure
// for every caller; tau_at decides how the two incident-energy absorptions are obtained.
template <typename TauAt>
SecTerms sec_terms(const IntensityContext& ctx, const char* symA, const char* symB, const char* lineA,
                   const char* lineB, const ELayer& layer, double lambda0, TauAt tau_at) {
    const AtomicData& ad = ctx.ad;
    const MuTab& mt = ad.emutab;
    SecTerms s{};
    const double E0 = kKevAngstrom / lambda0;
    const int ZA = ad.elemtab.getelemnr(symA);
    const int ZB = ad.elemtab.getelemnr(symB);
    s.t = ethickness(layer);
    s.CB = elemfrac(layer, findelem(layer, symB, ctx.profile.missing_element));
    const char* shellA = linetoshell(lineA);
    const int holeA = getholenr(shellA);
    s.JA0 = getjmpfact(ad, ZA, holeA, E0);
    const char* shellB = linetoshell(lineB);
    const int holeB = getholenr(shellB);
    s.JB = getjmpfact(ad, ZB, holeB, E0);
    const double EB = kKevAngstrom / characwl(lineB, symB, ad);
    s.JAB = getjmpfact(ad, ZA, holeA, EB);
    s.tauB0 = tau_at(ZB, E0);
    s.tauA0 = tau_at(ZA, E0);
    s.tauAB = muelem(ZA, EB, mt);
    const double EA = kKevAngstrom / characwl(lineA, symA, ad);
    s.muA = mulayer(EA, layer, mt);
    s.muB = mulayer(EB, layer, mt);
    s.mu0 = mulayer(E0, layer, mt);
    s.omegaB = getomega(ZB, shellB, ad);
    s.gB = getrelrate(ZB, lineB, ad);
    return s;
}

}  // namespace

double secfluor(const IntensityContext& ctx, const MuLineTable& mutab, const char* symA, const char* symB,
                const char* lineA, const char* lineB, const ELayer& layer, double lambda0, double iprim,
                int line_index, int point) {
    // The table lambda ignores the energy and reads mutab.at(line_index, Z, point), so tauB0 and
    // tauA0 follow the table rather than lambda0.
    const SecTerms s = sec_terms(ctx, symA, symB, lineA, lineB, layer, lambda0,
                                 [&](int Z, double) { return mutab.at(line_index, Z, point); });
    // Goes through secform, not secform2, so secfluor never takes the zero-weight shortcut.
    return secform(ctx, s.CB, s.JB, s.omegaB, s.gB, s.JAB, s.JA0, s.tauB0, s.tauA0, s.tauAB, s.muA, s.mu0, s.muB,
                   s.t, iprim);
}

double secfluorwl(const IntensityContext& ctx, const char* symA, const char* symB, const char* lineA,
                  const char* lineB, const ELayer& layer, double lambda0, double iprim) {
    // The shortcut comes before any lookup, so under the zero-weight form a zero iprim never
    // reaches a lookup that could fail.
    if (ctx.profile.secfluor_zero_weight && iprim == 0.0) return 0.0;
    const MuTab& mt = ctx.ad.emutab;
    const SecTerms s = sec_terms(ctx, symA, symB, lineA, lineB, layer, lambda0,
                                 [&](int Z, double E) { return muelem(Z, E, mt); });
    return secform2(ctx, s.CB, s.JB, s.omegaB, s.gB, s.JAB, s.JA0, s.tauB0, s.tauA0, s.tauAB, s.muA, s.mu0,
                    s.muB, s.t, iprim);
}

namespace {

// enhsum and enhsumwl: the two tests, the list, the sum in list order.
template <typename Term>
double enhancement(const IntensityContext& ctx, const char* sym, const char* line, double lambda0,
                   const ELayerSet& set, int layer, double iprim, Term term) {
    // Negated comparison: an analyte wavelength equal to or shorter than lambda0, or NaN, gives 0
    // before the layer index is even checked.
    if (iprim == 0.0 || !(characwl(line, sym, ctx.ad) > lambda0)) return 0.0;
    const ELayer& L = layer_of(set, layer);
    EnhList list;
    const int n = enhanc(ctx, sym, line, L, lambda0, list);
    if (n == 0) return 0.0;
    double sum = 0.0;
    for (int i = 0; i < n; ++i) {
        const Enhancer& e = list[static_cast<size_t>(i)];
        // Adds one term at a time in list order; a different order could change the rounded sum.
        sum = sum + term(ctx.ad.elemtab.elemsym(e.z), e.line, L);
    }
    freeenh(list, n);
    return sum;
}

}  // namespace

double enhsum(const IntensityContext& ctx, const MuLineTable& mutab, const char* sym, const char* line,
              double lambda0, const ELayerSet& set, int layer, double iprim, int line_index, int point) {
    return enhancement(ctx, sym, line, lambda0, set, layer, iprim,
                       [&](const char* symB, const char* lineB, const ELayer& L) {
                           return secfluor(ctx, mutab, sym, symB, line, lineB, L, lambda0, iprim, line_index, point);
                       });
}

double enhsumwl(const IntensityContext& ctx, const char* sym, const char* line, double lambda0, const ELayerSet& set,
                int layer, double iprim) {
    return enhancement(ctx, sym, line, lambda0, set, layer, iprim,
                       [&](const char* symB, const char* lineB, const ELayer& L) {
                           return secfluorwl(ctx, sym, symB, line, lineB, L, lambda0, iprim);
                       });
}

// --- EnhancerSet ------------------------------------------------------------

EnhancerSet::EnhancerSet(const IntensityContext& ctx, std::string sym, std::string line, const ELayerSet& set,
                         int layer)
    : ctx_(ctx), sym_(std::move(sym)), line_(std::move(line)), set_(set), layer_index_(layer) {}

// Kept apart from resolve_list so that a point rejected by the wavelength test never builds the
// enhancer list.
void EnhancerSet::resolve_line() {
    lambda_A_ = characwl(line_.c_str(), sym_.c_str(), ctx_.ad);
    line_done_ = true;
}

// The lookups of enhanc, in its order; the candidates are the lines that
// pass the conditions that do not depend on lambda0.
void EnhancerSet::resolve_list() {
    // The layer index is checked at the first list build, where enhsumwl checks it at each call
    // that passes the wavelength test.
    const AtomicData& ad = ctx_.ad;
    const ELayer& layer = layer_of(set_, layer_index_);
    const int ZA = ad.elemtab.getelemnr(sym_);
    const int shellA = shell_of(line_.c_str());
    const double lambda_edgeA = edgewl(ZA, shellA, ad);
    std::vector<Candidate> cands;
    try {
        for (int i = 0; i < nelems(layer); ++i) {
            const int Zh = ad.elemtab.getelemnr(elemname(layer, i));
            if (Zh == ZA) continue;
            enhancing_lines(ad, Zh, lambda_edgeA, [&](const EnhancingLine& l) {
                Candidate c;
                // Copies the EnhancingLine part into the candidate; ready stays false, so its
                // constants are computed when a point first selects it.
                static_cast<EnhancingLine&>(c) = l;
                cands.push_back(c);
            });
        }
    } catch (const std::bad_alloc&) {
        fatal("Cannot alloc mem for elem in enhanc \n");
    }
    // Holds a pointer into the set, so the set must stay unchanged while the object is used.
    layer_ = &layer;
    ZA_ = ZA;
    // Hole numbers count from 1 over the shell indices, as EnhancingLine's hole does.
    holeA_ = shellA + 1;
    t_ = ethickness(layer);
    s1_ = std::sin(ctx_.settings.psi1);
    s2_ = std::sin(ctx_.settings.psi2);
    candidates_ = std::move(cands);
    list_done_ = true;
}

// secfluorwl for one candidate, each value computed where secfluorwl first
// computes it; the constants of the candidate and of the point once.
double EnhancerSet::term(Candidate& c, double E0, double iprim) {
    const AtomicData& ad = ctx_.ad;
    const MuTab& mt = ad.emutab;
    const ELayer& layer = *layer_;
    // Quantities are computed in secfluorwl's lookup order, each either cached on the candidate,
    // cached for the current point, or fresh, so the first lookup that fails is the one enhsumwl
    // would hit.
    if (!c.ready) c.CB = elemfrac(layer, findelem(layer, ad.elemtab.elemsym(c.Z), ctx_.profile.missing_element));
    if (!have_JA0_) {
        JA0_ = getjmpfact(ad, ZA_, holeA_, E0);
        have_JA0_ = true;
    }
    // JB and tauB0 depend on both the candidate and E0, so they are computed at every call.
    const double JB = getjmpfact(ad, c.Z, c.hole, E0);
    if (!c.ready) {
        c.EB = kKevAngstrom / characwl_z(c.Z, c.lineidx, ad);
        c.JAB = getjmpfact(ad, ZA_, holeA_, c.EB);
    }
    const double tauB0 = muelem(c.Z, E0, mt);
    if (!have_tauA0_) {
        tauA0_ = muelem(ZA_, E0, mt);
        have_tauA0_ = true;
    }
    if (!c.ready) c.tauAB = muelem(ZA_, c.EB, mt);
    if (!muA_done_) {
        // muA depends only on the analyte line and the layer, so its flag is never reset.
        muA_ = mulayer(kKevAngstrom / lambda_A_, layer, mt);
        muA_done_ = true;
    }
    if (!c.ready) c.muB = mulayer(c.EB, layer, mt);
    if (!have_mu0_) {
        mu0_ = mulayer(E0, layer, mt);
        have_mu0_ = true;
    }
    if (!c.ready) {
        // getomega_z takes the shell index, hence hole - 1.
        c.omegaB = getomega_z(c.Z, c.hole - 1, ad);
        c.gB = getrelrate_z(c.Z, rateindex(linenames[static_cast<size_t>(c.lineidx)]), ad);
        c.ready = true;
    }
    return secondary_factor(ctx_.secgeom2, s1_, s2_, c.CB, JB, c.omegaB, c.gB, c.JAB, JA0_, tauB0, tauA0_, c.tauAB,
                            muA_, mu0_, c.muB, t_, iprim);
}

double EnhancerSet::evaluate(double lambda0, double iprim) {
    // Same order of tests as enhancement: iprim, then the analyte's wavelength, then the layer and
    // the list.
    if (iprim == 0.0) return 0.0;
    if (!line_done_) resolve_line();
    if (!(lambda_A_ > lambda0)) return 0.0;
    if (!list_done_) resolve_list();
    // The per-point caches are reset at every call because E0 changes with lambda0; they fill at
    // the first candidate selected.
    have_JA0_ = have_tauA0_ = have_mu0_ = false;
    const double E0 = kKevAngstrom / lambda0;
    double sum = 0.0;
    for (Candidate& c : candidates_)
        if (c.lambda_edge > lambda0) sum = sum + term(c, E0, iprim);
    return sum;
}

}  // namespace xrf
