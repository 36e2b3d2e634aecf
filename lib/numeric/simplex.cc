/*
 * Minimises an objective by the Nelder-Mead method over the vertices of a Simplex and writes each
 * step, and summaries on request, to a log. Each iteration sorts the pointer array p_p by value
 * and reflects the highest vertex through the centroid of the others. It then expands, accepts,
 * contracts or shrinks toward the lowest vertex. A new point is copied into the storage of the
 * highest vertex, so the vertices never move and only p_p is reordered. After each step the
 * centroid and the mean and rms of the vertex values are recomputed, and the mean is tested
 * against tol.
 */
#include "numeric/simplex.h"

#include <cmath>

#include "core/error.h"
#include "core/textio.h"

namespace xrf {

namespace {

// Step names, indexed by step number.
const char* const kStepName[7] = {
    "",
    "reflect",
    "reflect & contract",
    "contract",
    "shrink on lowest vertex",
    "reflect after fail to expand",
    "reflect and expand",
};

// Coefficients of the moves.
constexpr double kReflect = 1.0;
// Expansion from R away from the centroid: with c = 0 and H = 1 in one dimension, R = -1 and E = R
// - 2 (c - R) = -3.
constexpr double kExpand = 2.0;
// Contraction to the midpoint between the highest vertex (or R, once R has replaced it) and the
// centroid.
constexpr double kContract = 0.5;

// Every value takes 19 columns, and a line break plus two blanks comes before the 5th, 9th and
// later groups of four; the output always ends with a newline, even for n = 0.
void print_vec(std::FILE* f, const double* x, int n) {
    for (int i = 0; i < n; ++i) {
        if (i > 0 && i % 4 == 0) std::fputs("\n  ", f);
        std::fprintf(f, "%19.10e", x[i]);
    }
    std::fputs("\n", f);
}

}  // namespace

// vertices is filled before p_p takes its addresses; vertices is never resized afterwards, so
// these pointers stay valid.
Simplex::Simplex(int nfree) {
    if (nfree < 1 || nfree > kMaxPar)
        fatal("Cannot fit %d free parameters: the simplex takes 1 to %d\n", nfree, kMaxPar);
    nv_ = nfree + 1;
    ndim_ = nfree;
    nfreeq = nfree;
    vertices.assign(nv_, Vertex{});
    p_p.resize(nv_);
    for (int i = 0; i < nv_; ++i) p_p[i] = &vertices[i];
}

// Mean of the first count vertices in p_p, taken as p[0] plus the averaged differences from p[0]:
// for 1, 2 and 4 this gives 1 + (1 + 3)/3 = 2.333. Only par is written; out.val is left unchanged.
void Simplex::calc_centroid(Vertex& out, Vertex* const* p, int count) const {
    for (int j = 0; j < ndim_; ++j) {
        double c = p[0]->par[j];
        for (int i = 1; i < count; ++i) c += (p[i]->par[j] - p[0]->par[j]) / count;
        out.par[j] = c;
    }
}

// out = a + w (b - a): w = -1 reflects b through a, and w = 0.5 gives the midpoint; out.val is
// left unchanged.
void Simplex::linvertex(Vertex& out, const Vertex& a, const Vertex& b, double w) const {
    for (int j = 0; j < ndim_; ++j) out.par[j] = a.par[j] + (b.par[j] - a.par[j]) * w;
}

void Simplex::copyvertex(Vertex& dst, const Vertex& src) const {
    dst.val = src.val;
    for (int j = 0; j < ndim_; ++j) dst.par[j] = src.par[j];
}

// i and j are positions in the sorted order p_p, not storage indices.
int Simplex::cmpvertex(int i, int j) const {
    if (p_p[i]->val < p_p[j]->val) return -1;
    if (p_p[i]->val == p_p[j]->val) return 0;
    return 1;
}

void Simplex::swapvertex(int i, int j) {
    Vertex* t = p_p[i];
    p_p[i] = p_p[j];
    p_p[j] = t;
}

// Swaps only on strictly greater values, so equal values keep their order; the loop ends after a
// pass with no swap.
void Simplex::sortsimplex(int n) {
    bool swapped = true;
    while (swapped) {
        swapped = false;
        for (int i = 0; i < n - 1; ++i) {
            if (cmpvertex(i, i + 1) == 1) {
                swapvertex(i, i + 1);
                swapped = true;
            }
        }
    }
}

// p_p is reset to storage order on every call, so each call sorts from scratch.
int Simplex::simplex(std::FILE* log, const Objective& objective) {
    if (itercap <= iter)
        fatal("Simplex iteration cap %d is not above the iteration count %d\n", itercap, iter);
    for (int i = 0; i < nv_; ++i) p_p[i] = &vertices[i];
    std::fputs("\n\ntype ^X to exit loop, ^S to pause\n\n", log);

    Vertex c, R, E, C;
    for (;;) {
        ++iter;
        sortsimplex(nv_);
        // Bound after the sort: lowest, second highest and highest; with one parameter (two
        // vertices) N and L are the same vertex.
        Vertex& L = *p_p[0];
        Vertex& N = *p_p[nv_ - 2];
        Vertex& H = *p_p[nv_ - 1];
        calc_centroid(c, p_p.data(), nv_ - 1);

        linvertex(R, c, H, -kReflect);
        objective(R);
        int step;
        const Vertex* accepted = nullptr;
        // E replaces H when it beats L, even if R is lower than E; otherwise R replaces H.
        if (R.val < L.val) {
            linvertex(E, R, c, -kExpand);
            objective(E);
            if (E.val < L.val) {
                accepted = &E;
                step = 6;
            } else {
                accepted = &R;
                step = 5;
            }
        } else if (R.val <= N.val) {
            accepted = &R;
            step = 1;
        } else {
            // R overwrites H before the contraction, so C then lies between R and the centroid,
            // and the logged H.val is R's value.
            if (R.val <= H.val) {
                copyvertex(H, R);
                step = 2;
            } else {
                step = 3;
            }
            linvertex(C, H, c, kContract);
            objective(C);
            // A contraction that is no better than H leads to a shrink of the whole simplex.
            if (C.val <= H.val)
                accepted = &C;
            else
                step = 4;
        }

        std::fprintf(log, "\n%5d %20.14e  %s\n", iter, H.val, kStepName[step]);
        if (step != 4) std::fprintf(log, " pbest.val %20.14e \n", accepted->val);
        printparvec(log, H);
        if (step != 4) printparvec(log, *accepted);

        // Each vertex other than L moves halfway toward L and is evaluated again.
        if (step == 4) {  // shrink on the lowest vertex, which stays as it is
            for (int i = 1; i < nv_; ++i) {
                Vertex& v = *p_p[i];
                for (int j = 0; j < ndim_; ++j) v.par[j] = (L.par[j] + v.par[j]) / 2.0;
                objective(v);
            }
        } else {
            // Only the values in H's storage change; p_p still points there, and the next sort
            // reorders it.
            copyvertex(H, *accepted);
        }

        // centroid.val is not set here; it is set only by the objective call at exit.
        calc_centroid(centroid, p_p.data(), nv_);
        printparvec(log, centroid);

        double sum = 0.0;
        for (int i = 0; i < nv_; ++i) sum += vertices[i].val;
        mean = sum / nv_;
        double ss = 0.0;
        for (int i = 0; i < nv_; ++i) ss += (vertices[i].val - mean) * (vertices[i].val - mean);
        rms = std::sqrt(ss / nv_);
        // L is the vertex that was lowest before this step, so after an expansion the new lowest
        // value can be below rmswe.
        rmswe = L.val;
        test = mean;
        std::fprintf(log, "mean=%20.14e rms=%20.14e test=%20.14e\n", mean, rms, test);
        std::fprintf(log, "root mean square weighted error of best fit to data = %20.14e\n\n", rmswe);

        // Stops when iter reaches the cap or the mean vertex value falls below tol; the objective
        // fills centroid.val before the return, which is always 0.
        if (iter == itercap || test < tol) {
            objective(centroid);
            return 0;
        }
    }
}

void Simplex::printparvec(std::FILE* f, const Vertex& v) const { print_vec(f, v.par, ndim_); }

void Simplex::printfreevec(std::FILE* f, const double* x) const { print_vec(f, x, nfreeq); }

// Prints the first nfreeq rows of m, each with nfreeq values.
void Simplex::printbmat(std::FILE* f, const double (*m)[kMaxPar]) const {
    for (int i = 0; i < nfreeq; ++i) printfreevec(f, m[i]);
}

// Lists the vertices in storage order, not by value.
void Simplex::printvertices(std::FILE* f, const char* heading) const {
    std::fprintf(f, "%s", heading);
    for (int v = 0; v < nv_; ++v) {
        std::fprintf(f, "vertex = %d   function value = %20.14e\n", v, vertices[v].val);
        printparvec(f, vertices[v]);
    }
}

void Simplex::printsimplex(std::FILE* f) const {
    std::fputs("\x01\x0c\n", f);  // then the title line, empty in every program
    std::fprintf(f, "\n\nsummary of simplex fitting results:\niteration number %d\n", iter);
    printvertices(f, "\nsimplex:\n");
    std::fprintf(f, "\ncentroid:\nfunction value = %20.14e\n", centroid.val);
    printparvec(f, centroid);
    std::fprintf(f, "mean=%20.14e rms=%20.14e test=%20.14e\n", mean, rms, test);
    std::fprintf(f, "root mean square weighted error of best fit to data = %20.14e\n\n", rmswe);
}

// Prints nfreeq values, which can differ from the ndim values the simplex moves.
void Simplex::printssq(const Vertex& v) const {
    for (int i = 0; i < nfreeq; ++i) std::printf(" %g", v.par[i]);
    std::printf(" ssq %g \n", v.val);
}

// Each call builds a fresh WordReader named "the stream" for its messages.
bool readword(std::FILE* f, std::string& out) { return WordReader(f, "the stream").word(out); }

}  // namespace xrf
