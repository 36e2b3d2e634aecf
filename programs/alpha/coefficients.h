// Influence coefficients from hypothetical standards (Rousseau). For the
// analyte element i of line r and the other elements j, k of the top layer,
// with mass fractions C and measured relative intensity R_i:
//
//   C_i = R_i M_i,  M_i = 1 + sum_j (a_ij + a_ijj (1 - C_i)) C_j
//                           + sum over pairs j before k of a_ijk C_j C_k.
//
// For a binary standard (C_j = 1 - C_i) this is (C_i / R_i - 1) / C_j =
// a_ij + a_ijj (1 - C_i); the relative intensities of binaries at C_i = 0.2
// and 0.8 solve it for a_ij and a_ijj, three ternaries at C_i = 0.3 isolate
// the cross term a_ijk. The standards' intensities come from the intensity
// engine (primary plus secondary fluorescence, 100 g/cm^2).
#pragma once

#include <vector>

#include "programs/alpha/alphalines.h"
#include "sample/layers.h"
#include "tables/elements.h"

namespace xrf {

// The three coefficient tables of one run. Row: the analyte line; columns:
// positions of the other elements in layer 0 of the sample. Only the cells
// that calc_alphas computes exist for the readers: a_ij and a_ijj where the
// element differs from the analyte, a_ijk for positions q < k whose elements
// and the analyte are pairwise different. Reading any other cell is an error.
class AlphaTables {
public:
    AlphaTables(int nlines, int ncols);

    int nlines() const { return nlines_; }
    int ncols() const { return ncols_; }

    void set_binary(int r, int q, double aij, double aijj);
    void set_ternary(int r, int q, int k, double aijk);

    bool has_binary(int r, int q) const { return bin_written_[bin(r, q)] != 0; }
    bool has_ternary(int r, int q, int k) const { return ter_written_[ter(r, q, k)] != 0; }

    double aij(int r, int q) const;
    double aijj(int r, int q) const;
    double aijk(int r, int q, int k) const;

private:
    size_t bin(int r, int q) const;
    size_t ter(int r, int q, int k) const;

    int nlines_;
    int ncols_;
    std::vector<double> aij_, aijj_, aijk_;
    std::vector<unsigned char> bin_written_, ter_written_;
};

// One-layer standards of 100 g/cm^2, elements in the order given; the last
// fraction is 1 minus the others. A fraction of 0 keeps its element.
ELayerSet mkbinary(const ElemTab& tab, const char* sym_i, const char* sym_j, double ci);
ELayerSet mkternary(const ElemTab& tab, const char* sym_i, const char* sym_j, const char* sym_k, double ci,
                    double cj);

// a_ij and a_ijj from the relative intensities of the binaries at C_i = 0.2
// (R1) and 0.8 (R2).
struct BinaryCoefs {
    double aij;
    double aijj;
};
BinaryCoefs binary_coefs(double R1, double R2);

// a_ijk from the ternaries (C_i, C_j, C_k) = (0.3, 0.35, 0.35) (Ra),
// (0.3, 0.7, 0) (Rb) and (0.3, 0, 0.7) (Rc).
double ternary_coef(double Ra, double Rb, double Rc);

// Intensity of line r in layer 0 of a set: the sum over the line's spectrum
// of primary plus secondary fluorescence, each point's primary term weighted
// by its intensity (the fit family's per-line sum).
double layer_intensity(const AlphaLines& run, int r, const ELayerSet& set);

// For lines 0 .. nlines-1 in order: reads the tube spectrum again into the
// line's copy, sets ipure (a pure-element intensity of 0 is fatal, naming the
// line: every relative intensity divides by it; a line whose element the top
// layer lacks gets no coefficients, the iterations refuse it), and computes the
// coefficients from the standards of the analyte with each element of layer
// 0 (deeper layers take no part: the columns are positions in layer 0).
// isample takes each standard's intensity in turn. Prints nothing.
AlphaTables calc_alphas(AlphaLines& run, const ELayerSet& sample, int nlines);

// 1 + sum over j = 1..5, m = 1..6-j of t[j][m] (1/x - 1)^j Z^m, a fixed
// polynomial fit in Z and x; no program calls it.
double zpoly(int Z, double x);

}  // namespace xrf
