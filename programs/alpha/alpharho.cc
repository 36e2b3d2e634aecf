/*
 * Builds the alpha and rho influence-coefficient tables of the second Rousseau step and applies
 * that step to layer 0. calc_alpharho turns each line into a CoefLine with a wavelength-sorted
 * spectrum. For every other element of layer 0 it then takes two means over that spectrum, both
 * weighted by primwgt: beta for alpha and enhterm for rho. rousstep2 gives rousseau_passes the
 * quotient of one row of each table, times the measured intensity, as the new fraction; the
 * coefficients stay those of the fractions at build time.
 */
#include "programs/alpha/alpharho.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

#include "core/error.h"
#include "intensity/jumpfactor.h"
#include "tables/lines.h"
#include "tables/mass_absorption.h"

namespace xrf {

namespace {

// Every coefficient refers to layer 0, so a sample without layers is refused before any table
// lookup.
const ELayer& top_layer(const ELayerSet& sample) {
    if (sample.nlayers() < 1) fatal("The sample has no layer 0 \n");
    return getelayer(sample, 0);
}

// For example, 1.0 Angstrom gives 12.396 keV with the constant in the header.
double energy(double lambda) { return kKevAngstrom / lambda; }

// Point p of the line's sorted spectrum; the sums pass only indices within it.
const SpecPt& point(const CoefLine& L, int p) {
    if (p < 0 || p >= static_cast<int>(L.spectrum.size())) fatal("Spectrum point %d does not exist \n", p);
    return L.spectrum[static_cast<size_t>(p)];
}

// mu*_x of element Z at the incident and the analyte line's energy.
double mustar(const MuTab& mt, int Z, double Ep, double EL, double s1, double s2) {
    // s1 and s2 are the sines of the two angles, so both terms are path-weighted absorptions.
    return muelem(Z, Ep, mt) / s1 + muelem(Z, EL, mt) / s2;
}

// Positive when Zy absorbs more than Zx at the same two energies, negative when it absorbs less.
double beta(const MuTab& mt, int Zx, int Zy, double Ep, double EL, double s1, double s2) {
    return mustar(mt, Zy, Ep, EL, s1, s2) / mustar(mt, Zx, Ep, EL, s1, s2) - 1.0;
}

// sum_p W_p term(p) / sum_p W_p over the points shorter than the line.
template <typename Term>
double weighted_mean(const IntensityContext& ctx, const ELayerSet& sample, const CoefLine& L, Term term) {
    double numerator = 0.0;
    double denominator = 0.0;
    const int n = static_cast<int>(L.spectrum.size());
    // The spectrum is sorted by increasing wavelength, so the loop stops at the first point not
    // shorter than the line. With points 0.5, 0.6 and 0.8 and lambdaL 0.7, it sums only the first
    // two.
    for (int p = 0; p < n && L.spectrum[static_cast<size_t>(p)].lambda < L.lambdaL; ++p) {
        const double W = primwgt(ctx, sample, L, p);
        numerator += W * term(p);
        denominator += W;
    }
    // With no weighted point the mean would be 0/0, so the run ends instead of returning NaN.
    if (denominator == 0.0)
        fatal("No spectrum point below the wavelength of line %s %s carries weight in calc_alpharho\n", L.sym,
              L.line);
    return numerator / denominator;
}

// The second-step sum over one table row.
double step2sum(const std::vector<std::vector<double>>& table, int r, const El* els, int n,
                std::span<const int> map) {
    if (r < 0 || r >= static_cast<int>(table.size())) fatal("No coefficients for line %d \n", r);
    const std::vector<double>& row = table[static_cast<size_t>(r)];
    // map[r] is the column of the analyte itself in layer 0, and the sum skips it.
    const int i = map[static_cast<size_t>(r)];
    // A row may be wider than the layer (elements dropped since the build) but not narrower, or
    // row[j] would read past its end.
    if (n > static_cast<int>(row.size()))
        fatal("Layer 0 has %d elements, the coefficients were made for %d \n", n, static_cast<int>(row.size()));
    // Example: fractions 0.2, 0.5, 0.3 with map[r] = 1 give 1 + 0.2 row[0] + 0.3 row[2].
    double s = 1.0;
    for (int j = 0; j < n; ++j)
        if (j != i) s += els[j].fractie * row[static_cast<size_t>(j)];
    return s;
}

// Cells start as NaN, so an unwritten cell stands out if it is ever used. A failed allocation
// becomes a fatal with the caller's message instead of an exception.
std::vector<std::vector<double>> new_table(int nlines, int ne, const char* message) {
    try {
        return std::vector<std::vector<double>>(
            static_cast<size_t>(nlines),
            std::vector<double>(static_cast<size_t>(ne), std::numeric_limits<double>::quiet_NaN()));
    } catch (const std::bad_alloc&) {
        fatal("%s", message);
    }
}

}  // namespace

CoefLine coefline(const IntensityContext& ctx, const LineTables& tabs, int r) {
    // r must index both the line list and the spectra, which are read in step.
    if (r < 0 || r >= static_cast<int>(tabs.lines.size()) || r >= static_cast<int>(tabs.spectra.size()))
        fatal("Line %d not in the line list \n", r);
    const LineRec& rec = tabs.lines[static_cast<size_t>(r)];
    CoefLine L;
    L.r = r;
    L.Zi = rec.Z;
    L.sym = ctx.ad.elemtab.elemsym(rec.Z);
    L.line = rec.line.c_str();
    L.lambdaL = characwl(L.line, L.sym, ctx.ad);
    // characwl returns 0.0 for a missing line, and that would give an infinite energy below.
    if (!(L.lambdaL > 0.0)) fatal("Element %s has no line %s \n", L.sym, L.line);
    L.EL = energy(L.lambdaL);
    L.spectrum = tabs.spectra[static_cast<size_t>(r)];
    for (size_t p = 0; p < L.spectrum.size(); ++p) {
        const double lambda = L.spectrum[p].lambda;
        // A NaN wavelength would break the ordering the sort needs, and a zero or negative one
        // would give a meaningless energy.
        if (!(lambda > 0.0) || !std::isfinite(lambda))
            fatal("Spectrum point %d has no positive finite wavelength \n", static_cast<int>(p));
    }
    // stable_sort keeps points of equal wavelength in their file order.
    std::stable_sort(L.spectrum.begin(), L.spectrum.end(),
                     [](const SpecPt& a, const SpecPt& b) { return a.lambda < b.lambda; });
    return L;
}

double pointwidth(const Spectrum& sorted, int p) {
    const int n = static_cast<int>(sorted.size());
    const auto lambda = [&](int k) { return sorted[static_cast<size_t>(k)].lambda; };
    // Sorted points 0.5, 0.6 and 0.8 get widths 0.1, 0.2 and, for the last, again 0.2.
    if (p + 1 < n) return std::fabs(lambda(p + 1) - lambda(p));
    if (p > 0) return std::fabs(lambda(p) - lambda(p - 1));
    return 1.0;
}

double primwgt(const IntensityContext& ctx, const ELayerSet& sample, const CoefLine& L, int p) {
    const MuTab& mt = ctx.ad.emutab;
    const double s1 = std::sin(ctx.settings.psi1);
    const double s2 = std::sin(ctx.settings.psi2);
    const SpecPt& pt = point(L, p);
    const double Ep = energy(pt.lambda);
    double S = 0.0;
    for (const El& e : top_layer(sample).reeks)
        if (e.Z != L.Zi) S = S + beta(mt, L.Zi, e.Z, Ep, L.EL, s1, s2) * e.fractie;
    return pt.intensity * pointwidth(L.spectrum, p) * muelem(L.Zi, Ep, mt) / mustar(mt, L.Zi, Ep, L.EL, s1, s2) /
           (1.0 + S);
}

double excfact(const IntensityContext& ctx, int Zj, const CoefLine& L, const char* line, int p) {
    // The shell of the enhancing line fixes both the jump-factor hole and the yield.
    const char* shell = linetoshell(line);
    const int hole = getholenr(shell);
    const double Ep = energy(point(L, p).lambda);
    return getjmpfact(ctx.ad, Zj, hole, Ep) * getrelrate(Zj, line, ctx.ad) * getomega(Zj, shell, ctx.ad);
}

double sfgeominf(const IntensityContext& ctx, int Zj, const CoefLine& L, const char* line, int p,
                 const ELayerSet& sample) {
    const MuTab& mt = ctx.ad.emutab;
    const ELayer& layer = top_layer(sample);
    const double Ep = energy(point(L, p).lambda);
    // El is the energy of the enhancing line of Zj, not of the analyte line.
    const double El = energy(characwl(line, ctx.ad.elemtab.elemsym(Zj), ctx.ad));
    const double mu1 = mulayer(Ep, layer, mt) / std::sin(ctx.settings.psi1);
    const double mu2 = mulayer(L.EL, layer, mt) / std::sin(ctx.settings.psi2);
    const double mul = mulayer(El, layer, mt);
    return std::log(1.0 + mu1 / mul) / mu1 + std::log(1.0 + mu2 / mul) / mu2;
}

double enhterm(const IntensityContext& ctx, int Zj, const CoefLine& L, int p, const ELayerSet& sample,
               EnhList& list) {
    const MuTab& mt = ctx.ad.emutab;
    const double lambda_p = point(L, p).lambda;
    const double Ep = energy(lambda_p);
    // enhanc fills list and returns how many entries it filled; only those n entries are read.
    const int n = enhanc(ctx, L.sym, L.line, top_layer(sample), lambda_p, list);
    double sum = 0.0;
    for (int k = 0; k < n; ++k) {
        const Enhancer& e = list[static_cast<size_t>(k)];
        // Enhancers of other elements belong to other columns of rho.
        if (e.z != Zj) continue;
        const double El = energy(characwl(e.line, ctx.ad.elemtab.elemsym(Zj), ctx.ad));
        sum += 0.5 * excfact(ctx, Zj, L, e.line, p) * sfgeominf(ctx, Zj, L, e.line, p, sample) *
               muelem(L.Zi, El, mt) * muelem(Zj, Ep, mt) / muelem(L.Zi, Ep, mt);
    }
    // The n entries are released before returning, so the same list can be refilled at the next
    // point.
    freeenh(list, n);
    return sum;
}

double calc_alpha_ij(const IntensityContext& ctx, const ELayerSet& sample, const CoefLine& L, int Zj) {
    const MuTab& mt = ctx.ad.emutab;
    const double s1 = std::sin(ctx.settings.psi1);
    const double s2 = std::sin(ctx.settings.psi2);
    return weighted_mean(ctx, sample, L, [&](int p) {
        return beta(mt, L.Zi, Zj, energy(L.spectrum[static_cast<size_t>(p)].lambda), L.EL, s1, s2);
    });
}

double calc_rho_ij(const IntensityContext& ctx, int Zj, const CoefLine& L, const ELayerSet& sample,
                   EnhList& list) {
    return weighted_mean(ctx, sample, L, [&](int p) { return enhterm(ctx, Zj, L, p, sample, list); });
}

AlphaRho calc_alpharho(const IntensityContext& ctx, const LineTables& tabs, const ELayerSet& sample, int nlines) {
    const ELayer& layer = top_layer(sample);
    const int ne = layer.nel();
    AlphaRho ar;
    ar.alpha_ij = new_table(nlines, ne, "Cannot malloc alpha_ij\n");
    ar.rho_ij = new_table(nlines, ne, "Cannot malloc rho_ij\n");
    EnhList list;
    for (int r = 0; r < nlines; ++r) {
        const CoefLine L = coefline(ctx, tabs, r);
        for (int j = 0; j < ne; ++j) {
            const int Zj = layer.reeks[static_cast<size_t>(j)].Z;
            // Skipped by atomic number, so the analyte's own column keeps its NaN.
            if (Zj == L.Zi) continue;
            ar.alpha_ij[static_cast<size_t>(r)][static_cast<size_t>(j)] = calc_alpha_ij(ctx, sample, L, Zj);
            // calc_rho_ij calls enhanc once per weighted point, so this is the costly part of the
            // loop.
            ar.rho_ij[static_cast<size_t>(r)][static_cast<size_t>(j)] = calc_rho_ij(ctx, Zj, L, sample, list);
        }
    }
    return ar;
}

double rsnumer(const AlphaRho& ar, int r, const El* els, int n, std::span<const int> map) {
    return step2sum(ar.alpha_ij, r, els, n, map);
}

double rsdenom(const AlphaRho& ar, int r, const El* els, int n, std::span<const int> map) {
    return step2sum(ar.rho_ij, r, els, n, map);
}

int rousstep2(const AlphaLines& run, const AlphaRho& ar, ELayerSet& sample, int max_passes) {
    return rousseau_passes(
        run, sample, "rousstep2", "Estimated conc. after 2nd step rousseau algorithm\n",
        [&](int r, const El* els, int n, std::span<const int> map) {
            // rxi[r] is the measured R_i, so the fraction becomes R_i (1 + sum alpha C) / (1 + sum
            // rho C).
            return rsnumer(ar, r, els, n, map) * run.rxi[static_cast<size_t>(r)] / rsdenom(ar, r, els, n, map);
        },
        max_passes);
}

}  // namespace xrf
