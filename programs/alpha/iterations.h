// The concentration iterations on the top layer of the element sample, in
// place: the coefficient iteration (first step of the Rousseau algorithm)
// and the hyperbolic iteration on full theoretical intensities. Both read
// and write only the fractions of layer 0.
#pragma once

#include <span>
#include <vector>

#include "programs/alpha/alphalines.h"
#include "programs/alpha/coefficients.h"
#include "sample/layers.h"

namespace xrf {

// Largest number of passes of either iteration. Input whose fractions never
// settle (two lines of one element with different estimates) stops there
// with a warning and keeps the last fractions.
inline constexpr int kMaxPasses = 1000;

// Position in layer 0 of the element of each line: the first element whose
// symbol equals the line's. "error in finding element %s  belonging to line
// %d\n" (fatal) when the layer lacks it.
std::vector<int> linemap(const AlphaLines& run, const ELayer& top);

// Matrix factor of line r over the n elements of layer 0:
// 1 + sum_j ((1 - C_i) a_ijj + a_ij) C_j + sum_{j<k} C_j a_ijk C_k, j, k != i.
double concfac(const AlphaTables& tabs, int r, const El* els, int n, std::span<const int> map);

// C_i := concfac * R_i for each line in order, each new fraction seen at once
// by the later lines, pass after pass while the sum of the changes exceeds
// 1e-10 (at most max_passes). Prints the estimated fractions; returns the
// number of passes run.
int conciter(const AlphaLines& run, const AlphaTables& tabs, ELayerSet& sample, int max_passes = kMaxPasses);

// isample and rxi_calc of every line for the sample's composition; returns
// Ssq = sum over lines of (Rc - R)^2 + (1 - Rc / R)^2.
double calc_relint(AlphaLines& run, const ELayerSet& sample);

// Hyperbolic correction C' = C R (1 - Rc) / ((C - Rc) R + (1 - C) Rc), Rc the
// relative intensity computed at the start of the pass; passes run while the
// summed relative change exceeds 0.001 and Ssq falls (at most max_passes).
// A zero denominator or a fraction that is no finite number is fatal, naming
// the line. Prints the fractions and the last Ssq; returns the number of
// passes run.
int fpiter(AlphaLines& run, ELayerSet& sample, int max_passes = kMaxPasses);

// Sum of the fractions of the elements of a layer, in element order.
double sumfractel(const ELayerSet& set, int layer);

// The thickness loop of alphathick: fpiter, then the mass thickness of layer
// 0 times the sum of its fractions (the fractions themselves stay), until
// the thickness changes by at most 0.1 % or 1000 passes have run. Prints the
// start thickness, and per pass fpiter's block, the sum and the new
// thickness.
void thickloop(AlphaLines& run, ELayerSet& sample);

}  // namespace xrf
