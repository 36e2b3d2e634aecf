/*
 * Builds the influence-coefficient tables of one run from hypothetical standards. calc_alphas
 * walks the lines and sets each line's pure intensity. line_coefficients then builds binary and
 * ternary standards of the analyte with the top layer's elements, turns each standard's computed
 * intensity into a relative one through relint, and solves for the coefficients with binary_coefs
 * and ternary_coef. AlphaTables keeps the results in flat row-major arrays with a written flag per
 * cell.
 */
#include "programs/alpha/coefficients.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <utility>

#include "core/error.h"
#include "intensity/fitline.h"
#include "programs/rxifit/fitrun.h"

namespace xrf {

namespace {

// Mass thickness of the standards: infinitely thick for every line.
constexpr double kStandardThickness = 100.0;

// Builds a one-layer set of standard thickness with the elements in the order given, each paired
// with its fraction and the atomic number the table gives for its symbol.
ELayerSet standard(const ElemTab& tab, std::initializer_list<std::pair<const char*, double>> elements) {
    ELayer l;
    l.massthickness = kStandardThickness;
    for (const auto& [sym, f] : elements) l.reeks.push_back(El{sym, f, tab.getelemnr(sym)});
    ELayerSet s;
    s.setlagen.push_back(std::move(l));
    return s;
}

// Relative intensity of line r in a standard; isample[r] takes its intensity.
double relint(AlphaLines& run, int r, const ELayerSet& std_set) {
    const size_t i = static_cast<size_t>(r);
    // Each standard overwrites isample[i], so after calc_alphas it holds the intensity of the last
    // standard computed for the line.
    run.isample[i] = layer_intensity(run, r, std_set);
    // calc_alphas refuses a pure intensity of 0 before any standard of the line is computed; e.g.
    // a standard intensity of 30 against a pure one of 120 gives R = 0.25.
    return run.isample[i] / run.ipure[i];
}

void check_run(const AlphaLines& run, int nlines) {
    const size_t n = static_cast<size_t>(nlines);
    // calc_alphas indexes every array up to nlines - 1, so each must hold at least that many
    // entries, and nlines may not exceed the run's line count.
    if (nlines < 0 || nlines > run.nlines() || run.rxi.size() < n || run.rxi_calc.size() < n ||
        run.ipure.size() < n || run.isample.size() < n || run.spectra.size() < n)
        fatal("Per-line arrays hold fewer than %d lines \n", nlines);
}

bool in_layer(const ELayer& layer, int Z) {
    for (const El& e : layer.reeks)
        if (e.Z == Z) return true;
    return false;
}

// The binaries and ternaries of line r with the elements of layer 0.
void line_coefficients(AlphaLines& run, int r, const ELayer& top, AlphaTables& tabs) {
    const ElemTab& et = run.ctx.ad.elemtab;
    const int Zi = run.lines[static_cast<size_t>(r)].Z;
    const char* sym_i = run.sym(r);
    const int n = top.nel();
    // With n top elements, one of them the analyte, a line costs 2(n - 1) binary intensities plus
    // 3 per pair of other elements; for n = 3 that is 4 + 3 = 7 calls of layer_intensity.
    for (int q = 0; q < n; ++q) {
        const El& eq = top.reeks[static_cast<size_t>(q)];
        const char* sym_q = eq.sym.c_str();
        const int Zq = eq.Z;
        if (Zq != Zi) {
            const double R1 = relint(run, r, mkbinary(et, sym_i, sym_q, 0.2));
            const double R2 = relint(run, r, mkbinary(et, sym_i, sym_q, 0.8));
            const BinaryCoefs b = binary_coefs(R1, R2);
            tabs.set_binary(r, q, b.aij, b.aijj);
        }
        for (int k = q; k < n; ++k) {
            const El& ek = top.reeks[static_cast<size_t>(k)];
            const int Zk = ek.Z;
            // Skips k = q, pairs that include the analyte, and any two positions holding one
            // element, so only q < k with three different elements get a ternary.
            if (Zq == Zi || Zq == Zk || Zi == Zk) continue;
            const char* sym_k = ek.sym.c_str();
            const double Ra = relint(run, r, mkternary(et, sym_i, sym_q, sym_k, 0.3, 0.35));
            const double Rb = relint(run, r, mkternary(et, sym_i, sym_q, sym_k, 0.3, 0.7));
            // C_j = 0 here leaves C_k = 0.7, so Ra, Rb and Rc are the standards that ternary_coef
            // expects, in that order.
            const double Rc = relint(run, r, mkternary(et, sym_i, sym_q, sym_k, 0.3, 0.0));
            tabs.set_ternary(r, q, k, ternary_coef(Ra, Rb, Rc));
        }
    }
}

// The polynomial coefficients t[j][m] of zpoly, j = 1..5, m = 1..6-j.
constexpr double kZpoly[5][5] = {
    {0.005580848699, 0.0002709177328, -5.531081141e-06, 5.955796251e-08, -3.210316856e-10},
    {0.03401533559, -0.0001601761397, 2.473523226e-06, -3.020861042e-08, 0.0},
    {0.09916651666, -0.0004615018255, -4.332933627e-07, 0.0, 0.0},
    {0.1030099792, -0.0003113053618, 0.0, 0.0, 0.0},
    {0.03630169747, 0.0, 0.0, 0.0, 0.0},
};

}  // namespace

// --- AlphaTables ------------------------------------------------------------

AlphaTables::AlphaTables(int nlines, int ncols)
    : nlines_(std::max(nlines, 0)),
      ncols_(std::max(ncols, 0)),
      aij_(static_cast<size_t>(nlines_) * static_cast<size_t>(ncols_), 0.0),
      aijj_(aij_.size(), 0.0),
      aijk_(aij_.size() * static_cast<size_t>(ncols_), 0.0),
      bin_written_(aij_.size(), 0),
      ter_written_(aijk_.size(), 0) {}

// Row-major cell of the binary tables; with ncols = 3, cell [1][2] is 1 * 3 + 2 = 5. Out-of-range
// indices end the run.
size_t AlphaTables::bin(int r, int q) const {
    if (r < 0 || r >= nlines_ || q < 0 || q >= ncols_) fatal("No coefficient cell [%d][%d] \n", r, q);
    return static_cast<size_t>(r) * static_cast<size_t>(ncols_) + static_cast<size_t>(q);
}

size_t AlphaTables::ter(int r, int q, int k) const {
    if (k < 0 || k >= ncols_) fatal("No coefficient cell [%d][%d][%d] \n", r, q, k);
    // The ternary table nests k inside the binary cell: with ncols = 3, [1][2][1] is 5 * 3 + 1 =
    // 16. bin checks r and q.
    return bin(r, q) * static_cast<size_t>(ncols_) + static_cast<size_t>(k);
}

void AlphaTables::set_binary(int r, int q, double aij, double aijj) {
    const size_t c = bin(r, q);
    aij_[c] = aij;
    aijj_[c] = aijj;
    bin_written_[c] = 1;
}

void AlphaTables::set_ternary(int r, int q, int k, double aijk) {
    const size_t c = ter(r, q, k);
    aijk_[c] = aijk;
    ter_written_[c] = 1;
}

double AlphaTables::aij(int r, int q) const {
    const size_t c = bin(r, q);
    // The flag decides, not the stored 0: a cell that calc_alphas skipped ends the run instead of
    // entering the matrix factor as 0.
    if (!bin_written_[c]) fatal("Coefficient a_ij[%d][%d] was never computed \n", r, q);
    return aij_[c];
}

double AlphaTables::aijj(int r, int q) const {
    const size_t c = bin(r, q);
    if (!bin_written_[c]) fatal("Coefficient a_ijj[%d][%d] was never computed \n", r, q);
    return aijj_[c];
}

double AlphaTables::aijk(int r, int q, int k) const {
    const size_t c = ter(r, q, k);
    if (!ter_written_[c]) fatal("Coefficient a_ijk[%d][%d][%d] was never computed \n", r, q, k);
    return aijk_[c];
}

// --- standards and formulas ---------------------------------------------------

ELayerSet mkbinary(const ElemTab& tab, const char* sym_i, const char* sym_j, double ci) {
    return standard(tab, {{sym_i, ci}, {sym_j, 1.0 - ci}});
}

ELayerSet mkternary(const ElemTab& tab, const char* sym_i, const char* sym_j, const char* sym_k, double ci,
                    double cj) {
    return standard(tab, {{sym_i, ci}, {sym_j, cj}, {sym_k, 1.0 - ci - cj}});
}

BinaryCoefs binary_coefs(double R1, double R2) {
    // E and D are (C_i / R_i - 1) / C_j at C_i = 0.2 and 0.8, so E = a_ij + 0.8 a_ijj and D = a_ij
    // + 0.2 a_ijj; their difference gives a_ijj = (E - D) 5/3, then a_ij = (4D - E)/3. E.g. R1 =
    // 0.1 and R2 = 0.8 give E = 1.25, D = 0, a_ij = -0.417, a_ijj = 2.083.
    const double E = (0.2 / R1 - 1.0) / 0.8;
    const double D = (0.8 / R2 - 1.0) / 0.2;
    return {(4.0 * D - E) / 3.0, (E - D) * 5.0 / 3.0};
}

double ternary_coef(double Ra, double Rb, double Rc) {
    // K is both binary terms at C_i = 0.3 plus 0.35 a_ijk; L and J are the binary terms of j and
    // of k alone at 0.7, which equal those inside K, so K - L - J leaves 0.35 a_ijk.
    const double K = (0.3 / Ra - 1.0) / 0.35;
    const double L = (0.3 / Rb - 1.0) / 0.7;
    const double J = (0.3 / Rc - 1.0) / 0.7;
    return (K - L - J) * 2.857142857142857;  // the double nearest 1 / 0.35
}

double layer_intensity(const AlphaLines& run, int r, const ELayerSet& set) {
    const LineTables tabs = run.tabs();
    FitLineTerms terms(run.ctx, tabs, r);
    return terms.sum(set);
}

AlphaTables calc_alphas(AlphaLines& run, const ELayerSet& sample, int nlines) {
    check_run(run, nlines);
    if (sample.nlayers() == 0) fatal("Sample holds no layers \n");
    const ELayer& top = getelayer(sample, 0);
    AlphaTables tabs(nlines, top.nel());
    for (int r = 0; r < nlines; ++r) {
        const size_t i = static_cast<size_t>(r);
        // A fresh read replaces the line's spectrum copy before its pure intensity and its
        // standards are computed.
        run.spectra[i] = readspectrum();
        run.ipure[i] = pure_intensity(run.ctx, run.tabs(), r);
        // Only an exact 0 is refused; the top-layer test then decides between skipping the line
        // and ending the run.
        if (run.ipure[i] == 0.0) {
            // An element the top layer lacks has no absorption values and
            // ends the run in the iterations, with their message.
            if (!in_layer(top, run.lines[i].Z)) continue;
            fatal("Pure-element intensity of %s %s is 0: no spectrum point excites the line \n", run.sym(r),
                  run.line(r));
        }
        line_coefficients(run, r, top, tabs);
    }
    return tabs;
}

double zpoly(int Z, double x) {
    double sum = 0.0;
    // With n = j + m, the loops visit each pair with j, m >= 1 and j + m <= 6 once; e.g. n = 2
    // gives only kZpoly[0][0]. Table entries with j + m > 6 are never read.
    for (int n = 2; n <= 6; ++n)          // by increasing j + m,
        for (int j = 1; j < n; ++j) {     // then by increasing j
            const int m = n - j;
            sum += kZpoly[j - 1][m - 1] * std::pow(1.0 / x - 1.0, j) * std::pow(static_cast<double>(Z), m);
        }
    return 1.0 + sum;
}

}  // namespace xrf
