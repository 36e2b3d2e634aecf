// The objective of rxifit's second fit: ssqrxi's squared deviations with
// the scatter terms in both intensities,
//
//   val = (1 - sumf)^2 + sum over lines [(Rc - R)^2 + (1 - Rc / R)^2],
//   Rc = Is / Ip,
//
// Is the line's primary, secondary, Compton- and coherent-scatter excitation
// and line scatter in the top layer of the trial sample, Ip the pure
// element's primary and scatter terms, each summed over the line's spectrum
// copy in point order. The pure element's scatter terms do not depend on
// the trial parameters: they are computed (and their prints made) at the
// first evaluation and taken, with their prints in their places, at every
// later one (a term whose prints are too long to keep is computed again for
// them). The points of a line are spread over threads as in intscat.
#pragma once

#include <vector>

#include "intensity/coherent.h"
#include "numeric/simplex.h"
#include "programs/intensity/scatterline.h"
#include "programs/rxifit/fitrun.h"
#include "sample/elayers.h"

namespace xrf {

// A callable over a run that has read its form factors; it refers to its
// own members, so it stays where it is made (hand it to the simplex as
// std::ref).
class Ssqrxiscat {
public:
    Ssqrxiscat(FitRun& run, int threads);
    Ssqrxiscat(const Ssqrxiscat&) = delete;
    Ssqrxiscat& operator=(const Ssqrxiscat&) = delete;

    // Rejects a vertex with a free parameter outside [0, 1] (or not a
    // number): val = 10000.0, result 1, nothing else touched. Otherwise
    // writes the parameters into the compound sample, converts it, sets
    // rxi_calc of every line and val, releases the run's element sample and
    // returns 0. isample and ipure are not touched.
    int operator()(Vertex& v);

private:
    FitRun& run_;
    IntensityContext ctx_;
    Comp2elemPlan plan_;
    int threads_;
    ELayerSet converted_;             // the element sample of the evaluation
    std::vector<LineInputs> lines_;   // symbol, name, spectrum copy and pure layer per line
    std::vector<PureScatter> pure_;   // the pure element's scatter terms per line
    FirstRange first_;
};

}  // namespace xrf
