// The Nelder-Mead simplex of the fits and its log (./data/converge.dat).
//
// A fit owns one Simplex: the vertices, their sort order, the counters, the
// centroid and the statistics of the last iteration, and the state of the
// quadratic fit that runs between simplex calls (quadfit.h). The driver sets
// tol, iter and itercap, fills and evaluates the start vertices, opens the
// log and calls simplex() a few iterations at a time.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace xrf {

inline constexpr int kMaxPar = 25;

// The value an objective gives a vertex that it rejects.
inline constexpr double kRejected = 10000.0;

struct Vertex {
    double val = 0.0;
    double par[kMaxPar] = {};
};

// An objective reads par[0 .. ndim - 1], writes val and returns 0 when the
// vertex is admissible, 1 when it is rejected (val = kRejected then).
using Objective = std::function<int(Vertex&)>;

class Simplex {
public:
    // A simplex over nfree parameters: nfree + 1 vertices (zero), p_p in
    // storage order, iter 0. nfree outside 1..25 is a fatal error.
    explicit Simplex(int nfree);
    // p_p points into vertices: a copy would point into the original.
    Simplex(const Simplex&) = delete;
    Simplex& operator=(const Simplex&) = delete;
    Simplex(Simplex&&) = default;
    Simplex& operator=(Simplex&&) = default;

    int nv() const { return nv_; }
    int ndim() const { return ndim_; }

    std::vector<Vertex> vertices;  // nv records, never resized; storage order matters for the log and quadfit
    std::vector<Vertex*> p_p;      // the vertices sorted by val, ascending
    int nfreeq = 0;                // free parameters of the quadratic fit; sizes its log prints
    int iter = 0;
    int itercap = 0;
    double tol = 0.0;
    Vertex centroid;
    double mean = 0.0;
    double rms = 0.0;
    double test = 0.0;
    double rmswe = 0.0;

    // Quadratic-fit state (quadfit.h).
    int freemap[kMaxPar] = {};
    double q[kMaxPar] = {};
    double yzero = 0.0;
    double yplus[kMaxPar] = {};
    double yminus[kMaxPar] = {};
    double avec[kMaxPar] = {};
    double bdiag[kMaxPar] = {};
    double bmat[kMaxPar][kMaxPar] = {};
    double ymin = 0.0;
    Vertex pmin;
    double ypmin = 0.0;
    double mse = 0.0;
    double std_dev[kMaxPar] = {};

    // Runs iterations until iter reaches itercap or test < tol, logging each;
    // evaluates the objective at the centroid before it returns. Returns 0.
    // An itercap not above iter is a fatal error.
    int simplex(std::FILE* log, const Objective& objective);

    // Vertex operations over par[0 .. ndim - 1].
    void calc_centroid(Vertex& out, Vertex* const* p, int count) const;
    void linvertex(Vertex& out, const Vertex& a, const Vertex& b, double w) const;
    void copyvertex(Vertex& dst, const Vertex& src) const;
    int cmpvertex(int i, int j) const;
    void swapvertex(int i, int j);
    void sortsimplex(int n);  // stable bubble sort of p_p[0 .. n - 1] by val

    // Log writers: "%19.10e", four to a line, continuation lines indented.
    void printparvec(std::FILE* f, const Vertex& v) const;
    void printfreevec(std::FILE* f, const double* x) const;
    void printbmat(std::FILE* f, const double (*m)[kMaxPar]) const;
    void printvertices(std::FILE* f, const char* heading) const;
    void printsimplex(std::FILE* f) const;
    // Free parameters and value of a vertex on standard output.
    void printssq(const Vertex& v) const;

private:
    int nv_ = 0;
    int ndim_ = 0;
};

// Next white-space-delimited word of a stream; the delimiter after it is read
// and dropped. False at end of file with no word. Bounded as WordReader::word
// is (a word longer than WordReader::kMaxWord is fatal).
bool readword(std::FILE* f, std::string& out);

}  // namespace xrf
