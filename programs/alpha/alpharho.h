// Fundamental influence coefficients of the second Rousseau step: for every
// analyte line r (element i) and every other element j of the top layer an
// absorption coefficient alpha_ij and an enhancement coefficient rho_ij,
// both means over the tube spectrum weighted by each point's share of the
// analyte's primary excitation:
//
//   mu*_x    = mu_x(E_p) / sin psi1 + mu_x(E_L) / sin psi2
//   beta_xy  = mu*_y / mu*_x - 1
//   W_p      = I_p |lambda_(p+1) - lambda_p| mu_i(E_p) / mu*_i / (1 + sum_k!=i beta_ik C_k)
//   alpha_ij = sum_p W_p beta_ij / sum_p W_p
//   rho_ij   = sum_p W_p e_ij(p) / sum_p W_p,
//
// the sums over the points shorter than the analyte line's wavelength
// lambda_L (E_L its energy). e_ij(p) sums, over the lines l of element j
// that enhance the analyte at lambda_p, 0.5 J_j(E_p) g_l omega_l G_l
// mu_i(E_l) mu_j(E_p) / mu_i(E_p), with the infinitely thick layer's
// geometry factor G_l = ln(1 + mu1/mu_l)/mu1 + ln(1 + mu2/mu_l)/mu2 (mu1, mu2
// the layer's absorption at E_p and E_L over the sines, mu_l at E_l). The
// concentrations then follow from C_i = R_i (1 + sum_j alpha_ij C_j) /
// (1 + sum_j rho_ij C_j). Energies E = 12.396 / lambda keV, mu from the
// absorption table (muelem, mulayer) at the call.
//
// The sums run over a line's spectrum in order of increasing wavelength,
// whatever order spectrum.dat lists the energies in; each point's width is
// the distance to the next longer wavelength, and the longest point, which
// has none, takes the distance to its neighbour below (a one-point spectrum
// the width 1: each coefficient is a ratio of two sums of the same weights).
#pragma once

#include <span>
#include <vector>

#include "intensity/context.h"
#include "intensity/primary.h"
#include "intensity/secondary.h"
#include "programs/alpha/alphalines.h"
#include "programs/alpha/iterations.h"
#include "sample/layers.h"
#include "tables/inputs.h"

namespace xrf {

// alpha_ij and rho_ij, rows by analyte line, columns by element position in
// layer 0 as it was when calc_alpharho ran. The analyte's own column is
// never written: it holds NaN, and no reader reads it.
struct AlphaRho {
    std::vector<std::vector<double>> alpha_ij;
    std::vector<std::vector<double>> rho_ij;
};

// One analyte line as the sums see it: its index, element and name, its
// wavelength and energy, and its spectrum copy sorted by wavelength.
struct CoefLine {
    int r = 0;
    int Zi = 0;
    const char* sym = "";
    const char* line = "";
    double lambdaL = 0.0;
    double EL = 0.0;
    Spectrum spectrum;  // increasing wavelength; equal wavelengths in file order
};

// Line r of the list with its spectrum copy sorted. Fatal when the element
// has no such line, or when a spectrum point's wavelength is not a positive
// finite number (no order to sort it into).
CoefLine coefline(const IntensityContext& ctx, const LineTables& tabs, int r);

// Width of point p of a spectrum sorted by wavelength: to the next point, for
// the last point to the one before it, 1.0 for a single point.
double pointwidth(const Spectrum& sorted, int p);

// Weight W_p of point p (of the sorted spectrum) for the line.
double primwgt(const IntensityContext& ctx, const ELayerSet& sample, const CoefLine& L, int p);

// J_j(E_p) g_l omega_l of line `line` of element Zj excited by point p.
double excfact(const IntensityContext& ctx, int Zj, const CoefLine& L, const char* line, int p);

// G_l of line `line` of element Zj in layer 0 at point p.
double sfgeominf(const IntensityContext& ctx, int Zj, const CoefLine& L, const char* line, int p,
                 const ELayerSet& sample);

// e_ij(p): over the enhancer list of the analyte line at lambda_p in layer 0,
// only the entries of element Zj. list is the caller's enhancer list, reused.
double enhterm(const IntensityContext& ctx, int Zj, const CoefLine& L, int p, const ELayerSet& sample,
               EnhList& list);

// The two means. Fatal when no point shorter than the line's wavelength
// carries weight (0 / 0: the spectrum does not reach the line).
double calc_alpha_ij(const IntensityContext& ctx, const ELayerSet& sample, const CoefLine& L, int Zj);
double calc_rho_ij(const IntensityContext& ctx, int Zj, const CoefLine& L, const ELayerSet& sample,
                   EnhList& list);

// Both tables for lines 0 .. nlines-1 on the current fractions of layer 0:
// per line, per position j of an element other than the analyte, alpha then
// rho. Fatal "Cannot malloc alpha_ij\n" / "Cannot malloc rho_ij\n" when a
// table cannot be allocated.
AlphaRho calc_alpharho(const IntensityContext& ctx, const LineTables& tabs, const ELayerSet& sample, int nlines);

// 1 + sum over positions j != map[r] of C_j alpha_ij[r][j] (rsnumer) or of
// C_j rho_ij[r][j] (rsdenom), j from 0 to n - 1 in order.
double rsnumer(const AlphaRho& ar, int r, const El* els, int n, std::span<const int> map);
double rsdenom(const AlphaRho& ar, int r, const El* els, int n, std::span<const int> map);

// The second Rousseau step on the fractions of layer 0, in place: the pass
// loop of conciter with C_i := rsnumer * R_i / rsdenom, its pass limit and
// warning, and the fractions printed under "Estimated conc. after 2nd step
// rousseau algorithm\n". Returns the number of passes run.
int rousstep2(const AlphaLines& run, const AlphaRho& ar, ELayerSet& sample, int max_passes = kMaxPasses);

}  // namespace xrf
