/*
 * Computes one line's intensity in the top layer of an element sample. Everything that depends
 * only on the layer's element list is cached, so repeated calls with new fractions or thickness
 * redo only the composition-dependent sums. sum compares the cached element list and calls resolve
 * on first use or on a change. resolve fills the line constants and then, point by point through
 * resolve_point, the jump factors and absorption cells; it creates the enhancer candidates and
 * their constants lazily, at the first point that needs them. sum then forms layer absorptions
 * with layer_sum and adds primary and secondary terms point by point.
 */
#include "intensity/fitline.h"

#include "core/error.h"
#include "intensity/jumpfactor.h"
#include "intensity/secondary.h"
#include "sample/elayers.h"
#include "tables/lines.h"

namespace xrf {

// Resolves nothing, so lookup faults surface at the first sum.
FitLineTerms::FitLineTerms(const IntensityContext& ctx, const LineTables& tabs, int line)
    : ctx_(ctx), tabs_(tabs), line_(line) {}

bool FitLineTerms::same_elements(const ELayer& layer) const {
    // Compares the count and the atomic numbers in order, because layer_sum pairs fractions with
    // cached per-element values by position; a reordered layer resolves anew.
    if (layer.reeks.size() != nel_) return false;
    for (size_t e = 0; e < nel_; ++e)
        if (layer.reeks[e].Z != zs_[e]) return false;
    return true;
}

// Drops everything resolved for another layer.
void FitLineTerms::reset() {
    resolved_ = yields_done_ = mui_done_ = enhancers_done_ = false;
    mu_i_.clear();
    cands_.clear();
    mu_b_.clear();
    cpts_.clear();
    muB_.clear();
}

// The line's constants in primint's lookup order, then the points in order.
void FitLineTerms::resolve(const ELayer& layer) {
    const AtomicData& ad = ctx_.ad;
    // line_ indexes both the line list and the spectra; being out of either range is fatal before
    // any cached state is dropped.
    if (line_ < 0 || line_ >= static_cast<int>(tabs_.lines.size()) ||
        line_ >= static_cast<int>(tabs_.spectra.size()))
        fatal("Line %d not in the line list \n", line_);
    reset();
    const LineRec& rec = tabs_.lines[static_cast<size_t>(line_)];
    const char* name = rec.line.c_str();
    Z_ = rec.Z;
    const char* sym = ad.elemtab.elemsym(Z_);
    lambda_i_ = characwl(name, sym, ad);
    Ei_ = kKevAngstrom / lambda_i_;
    index_ = findelem(layer, sym, ctx_.profile.missing_element);
    const char* shell = linetoshell(name);
    hole_ = getholenr(shell);
    shellidx_ = shellindex(shell);
    lambda_edge_ = edgewl(Z_, hole_ - 1, ad);
    gm_ = kernel::geometry(ctx_.settings);

    nel_ = layer.reeks.size();
    zs_.clear();
    for (const El& e : layer.reeks) zs_.push_back(e.Z);
    const Spectrum& spectrum = tabs_.spectra[static_cast<size_t>(line_)];
    // cells_ is laid out by point, then element: point c and element e sit at c * nel_ + e.
    points_.assign(spectrum.size(), Point{});
    cells_.assign(spectrum.size() * nel_, 0.0);
    for (size_t c = 0; c < spectrum.size(); ++c) {
        points_[c].lambda0 = spectrum[c].lambda;
        points_[c].intensity = spectrum[c].intensity;
        resolve_point(static_cast<int>(c), layer);
    }
    // Sized only after every point has run, since candidates appear during resolve_point; sum
    // refills it on every call.
    muB_.assign(cands_.size(), 0.0);
    resolved_ = true;
}

void FitLineTerms::resolve_point(int c, const ELayer& layer) {
    const AtomicData& ad = ctx_.ad;
    Point& p = points_[static_cast<size_t>(c)];
    // Points beyond the edge keep excited false and zero constants, and add nothing in sum.
    if (p.lambda0 > lambda_edge_) return;  // primint gives 0, enhsum too
    p.excited = true;
    p.J = getjmpfact(ad, Z_, hole_, kKevAngstromJump / p.lambda0);
    // Yields are looked up once, at the first excited point; if no point is excited, omega_ and g_
    // stay 0.
    if (!yields_done_) {
        const LineRec& rec = tabs_.lines[static_cast<size_t>(line_)];
        omega_ = getomega_z(Z_, shellidx_, ad);
        g_ = getrelrate_z(Z_, rateindex(rec.line.c_str()), ad);
        yields_done_ = true;
    }
    p.tau = tabs_.mutab.at(line_, Z_, c);
    for (size_t e = 0; e < nel_; ++e) cells_[static_cast<size_t>(c) * nel_ + e] = tabs_.mutab.at(line_, zs_[e], c);
    // mu_i_ is filled only at the first excited point; sum uses 0 for mui when it never was.
    if (!mui_done_) {
        // The negated test also rejects a NaN wavelength.
        if (!(lambda_i_ > 0.0))
            fatal("Element %s has no line %s \n", ad.elemtab.elemsym(Z_), tabs_.lines[static_cast<size_t>(line_)].line.c_str());
        for (const El& e : layer.reeks) mu_i_.push_back(muelem(e.Z, Ei_, ad.emutab));
        mui_done_ = true;
    }

    // Enhancement needs lambda0 strictly shorter than the line's wavelength.
    if (!(lambda_i_ > p.lambda0)) return;  // enhsum gives 0
    p.enhanced = true;
    if (!enhancers_done_) resolve_enhancers(layer);
    const double E0 = kKevAngstrom / p.lambda0;
    p.JA0 = getjmpfact(ad, Z_, hole_, E0);
    for (size_t j = 0; j < cands_.size(); ++j) {
        Candidate& cand = cands_[j];
        // A candidate acts at this point only when its edge wavelength exceeds lambda0; its
        // constants are resolved the first time that happens.
        if (!(cand.lambda_edge > p.lambda0)) continue;
        if (!cand.ready) resolve_candidate(cand, layer);
        CandidatePoint& cp = cpts_[static_cast<size_t>(c) * cands_.size() + j];
        cp.active = true;
        cp.JB = getjmpfact(ad, cand.Z, cand.hole, E0);
        cp.tauB0 = tabs_.mutab.at(line_, cand.Z, c);
    }
}

// The lines of enhanc that pass its tests independent of lambda0, in its
// order: element by element in layer order, the analyte's own skipped.
void FitLineTerms::resolve_enhancers(const ELayer& layer) {
    const AtomicData& ad = ctx_.ad;
    const double lambda_edgeA = edgewl(Z_, shellidx_, ad);
    for (const El& el : layer.reeks) {
        const int Zh = el.Z;
        if (Zh == Z_) continue;
        enhancing_lines(ad, Zh, lambda_edgeA, [&](const EnhancingLine& l) {
            Candidate cand;
            static_cast<EnhancingLine&>(cand) = l;
            cands_.push_back(cand);
        });
    }
    // points_ already has its full size here, so cpts_ covers every point even though this runs
    // from the first enhanced one.
    cpts_.assign(points_.size() * cands_.size(), CandidatePoint{});
    mu_b_.assign(cands_.size() * nel_, 0.0);
    enhancers_done_ = true;
}

// secfluor's constants of one enhancing line, in its lookup order.
void FitLineTerms::resolve_candidate(Candidate& cand, const ELayer& layer) {
    const AtomicData& ad = ctx_.ad;
    cand.index = findelem(layer, ad.elemtab.elemsym(cand.Z), ctx_.profile.missing_element);
    cand.EB = kKevAngstrom / characwl_z(cand.Z, cand.lineidx, ad);
    cand.JAB = getjmpfact(ad, Z_, hole_, cand.EB);
    cand.tauAB = muelem(Z_, cand.EB, ad.emutab);
    // The candidate's position in cands_, valid because cands_ no longer grows after
    // resolve_enhancers.
    const size_t j = static_cast<size_t>(&cand - cands_.data());
    for (size_t e = 0; e < nel_; ++e) mu_b_[j * nel_ + e] = muelem(zs_[e], cand.EB, ad.emutab);
    cand.omegaB = getomega_z(cand.Z, cand.hole - 1, ad);
    cand.gB = getrelrate_z(cand.Z, rateindex(linenames[static_cast<size_t>(cand.lineidx)]), ad);
    cand.ready = true;
}

// mulayer from the element values mu[offset + e]: the fraction-weighted sum
// in element order, from 0.0.
double FitLineTerms::layer_sum(const std::vector<double>& mu, size_t offset, const ELayer& layer) const {
    double sum = 0.0;
    for (size_t e = 0; e < nel_; ++e) sum += layer.reeks[e].fractie * mu[offset + e];
    return sum;
}

// enhsum at an excited point: the secfluor terms of the active candidates in
// list order. muA is mu of the layer at the analyte line's energy.
double FitLineTerms::secondary(int c, double muA, double mu0, double P, double t, const ELayer& layer) {
    const Point& p = points_[static_cast<size_t>(c)];
    // A zero primary intensity gives no secondary term.
    if (P == 0.0 || !p.enhanced) return 0.0;
    double sum = 0.0;
    for (size_t j = 0; j < cands_.size(); ++j) {
        const CandidatePoint& cp = cpts_[static_cast<size_t>(c) * cands_.size() + j];
        if (!cp.active) continue;
        const Candidate& cand = cands_[j];
        const double CB = elemfrac(layer, cand.index);
        sum = sum + kernel::secondary_factor(ctx_.secgeom2, gm_.s1, gm_.s2, CB, cp.JB, cand.omegaB, cand.gB,
                                             cand.JAB, p.JA0, cp.tauB0, p.tau, cand.tauAB, muA, mu0, muB_[j], t,
                                             P);
    }
    return sum;
}

double FitLineTerms::sum(const ELayerSet& set) {
    // An empty set is fatal and is reported as layer 0.
    if (set.nlayers() < 1) fatal("Layer %d not in the sample \n", 0);
    const ELayer& layer = getelayer(set, 0);
    // Only a change in the element list triggers resolve; new fractions and thickness reuse the
    // cache.
    if (!resolved_ || !same_elements(layer)) resolve(layer);
    const double t = ethickness(layer);
    const double Ci = elemfrac(layer, index_);
    const double mui = mui_done_ ? layer_sum(mu_i_, 0, layer) : 0.0;
    // Only ready candidates have mu_b_ values; the others are never active at any point, so their
    // muB_ is never read.
    for (size_t j = 0; j < cands_.size(); ++j)
        if (cands_[j].ready) muB_[j] = layer_sum(mu_b_, j * nel_, layer);
    double I = 0.0;
    for (size_t c = 0; c < points_.size(); ++c) {
        const Point& p = points_[c];
        double P = 0.0 * p.intensity;
        double S = 0.0;
        if (p.excited) {
            const double mu0 = layer_sum(cells_, c * nel_, layer);
            const double prim = kernel::primary_factor(gm_, Ci, p.J, omega_, g_, p.tau, mu0, mui) *
                                kernel::thickness_factor(gm_, mu0, mui, t);
            P = prim * p.intensity;
            S = secondary(static_cast<int>(c), mui, mu0, P, t, layer);  // muA = mu at the line energy
        }
        I = (P + S) + I;
    }
    return I;
}

}  // namespace xrf
