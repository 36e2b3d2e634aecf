// The objective of the composition fit: for the free parameters of a vertex
// (layer mass thicknesses and compound fractions, in getpars order), the
// squared deviations of the computed from the measured relative intensities,
//
//   val = (1 - sumf)^2 + sum over lines [(Rc - R)^2 + (1 - Rc / R)^2],
//
// sumf the compound-fraction sum of the last layer (comp2elem), Rc = I / ipure
// with I the line's primary plus secondary intensity in the top layer, R the
// measured value: each line counts once by its absolute and once by its
// relative deviation, and the penalty holds the fractions to a sum of 1.
#pragma once

#include <vector>

#include "intensity/context.h"
#include "intensity/fitline.h"
#include "intensity/primary.h"
#include "numeric/simplex.h"
#include "programs/rxifit/fitrun.h"
#include "sample/elayers.h"

namespace xrf {

// What the composition fit's objectives share. A vertex with a free
// parameter outside [0, 1] (or not a number) is rejected: val = 10000.0,
// true.
inline bool reject_outside_unit(Vertex& v, int nfree) {
    for (int i = 0; i < nfree; ++i) {
        // Every free parameter alike, thicknesses included, lies in [0, 1].
        if (!(v.par[i] >= 0.0 && v.par[i] <= 1.0)) {
            v.val = kRejected;
            return true;
        }
    }
    return false;
}

// ssq with one line's deviations added, the absolute one first: computed rc
// against measured r.
inline double add_deviations(double ssq, double rc, double r) {
    ssq = (rc - r) * (rc - r) + ssq;
    return (1.0 - rc / r) * (1.0 - rc / r) + ssq;
}

// A callable over a run; it refers to its own members, so it stays where it
// is made (hand it to the simplex as std::ref).
class Ssqrxi {
public:
    // The run must have passed its start steps up to the pure intensities.
    explicit Ssqrxi(FitRun& run);
    Ssqrxi(const Ssqrxi&) = delete;
    Ssqrxi& operator=(const Ssqrxi&) = delete;

    // Rejects a vertex with a free parameter outside [0, 1] (or not a
    // number): val = 10000.0, result 1, nothing else touched. Otherwise
    // writes the parameters into the compound sample, converts it, sets
    // isample and rxi_calc of every line and val, releases the run's element
    // sample, and returns 0.
    int operator()(Vertex& v);

private:
    FitRun& run_;
    IntensityContext ctx_;
    LineTables tabs_;
    Comp2elemPlan plan_;
    ELayerSet converted_;  // the element sample of the evaluation, kept for the next
    std::vector<FitLineTerms> lines_;
};

}  // namespace xrf
