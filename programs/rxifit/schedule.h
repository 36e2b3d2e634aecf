// The fit schedule of the fit family: a starting simplex around the sample's
// own parameters, then cycles of simplex iterations, each followed on a
// schedule by a quadratic fit, until the mean of the vertex values falls
// below the tolerance or the iteration count passes a cap, logged to
// ./data/converge.dat. rxifit's two fits, fitconc and fitconcrs run it with
// their own objectives, caps and tolerance counts.
#pragma once

#include <span>

#include "numeric/simplex.h"

namespace xrf {

inline constexpr const char* kConvergePath = "./data/converge.dat";

// The schedule's counters and their start values.
struct Schedule {
    int nsteps = 5;      // iterations per simplex call
    int qstep = 5;       // iterations added per level of stall
    double qtime = 5.0;  // iteration count from which the next quadratic fit is due
    int stall = 0;       // quadratic fits in a row that did not improve on the centre
    int stallcap = 25;   // upper limit of stall

    // Whether a quadratic fit follows the simplex call that has just
    // returned: always after a call that stopped on the tolerance (iter !=
    // itercap), otherwise once iter has reached qtime.
    bool quadfit_due(int iter, int itercap) const { return !(iter == itercap && iter < qtime); }

    // After a quadratic fit: stall back to 0 when it improved on the centre
    // (ypmin < yzero), else one more up to stallcap; and when iter has
    // reached qtime, the next fit due (stall + 1) * qstep iterations on.
    void after_quadfit(int iter, bool improved);
};

// How a fit runs.
struct FitSpec {
    int cap = 0;                      // the loop ends after a quadratic fit with iter > cap
    int ntol = 0;                     // tol = ntol * 2e-10
    const char* cap_warning = "";     // printed when the fit ended with iter > cap
    const char* log_path = kConvergePath;
};

struct FitOutcome {
    bool capped = false;  // iter > cap at the end
    int quadfits = 0;     // quadratic fits run
    Schedule schedule;    // as the fit left it
};

// The starting simplex over the free parameters p (one vertex more than
// their number): vertex v at l + (u - l) v / nv with l = 0.9 p and u = 1.1 p,
// each evaluated once (a rejected vertex keeps 10000.0). Every vertex lies on
// the segment from 0.9 p towards 1.1 p. Fatal for a number of parameters
// outside 1..25.
Simplex start_simplex(std::span<const double> p, const Objective& objective);

// The fit: tol, iter 0 and the schedule's start values; the log emptied
// (fatal "Cannot create %s \n" when it cannot be); then cycles of
//   simplex(nsteps iterations) and printsimplex;
//   unless due, the next cycle; else quadfit and printquadfit (its result not
//   examined), the schedule updated, the log flushed, and the end when
//   iter > cap or test < tol;
// the log closed (fatal "Cannot write %s \n" when a flush or the close
// fails), and the cap warning when iter > cap.
FitOutcome run_fit(Simplex& s, const Objective& objective, const FitSpec& fit);

}  // namespace xrf
