// One pass of the concentration correction: each analyte line's relative
// intensity with the full model of rxifit's second objective (primary,
// secondary and the three scatter terms, for the top layer and the pure
// element), the analyte's mass fraction in the top layer scaled by measured
// over computed relative intensity,
//
//   corrwfact = (wfact * rxi) / rxi_calc,
//
// and then the compound fractions fitted (fitconc) to that corrected element
// composition. No program runs the pass.
#pragma once

#include "programs/rxifit/fitrun.h"
#include "sample/layers.h"

namespace xrf {

// The pass on a run that has read its measured relative intensities, form
// factors and sample (start_fit_run with form factors). "uitvoer" is created
// or truncated and held open, empty, for the pass; the atomic tables, the
// settings and the line list are loaded anew into the run's own objects, so
// that what was built from the run before the pass refers to the new ones.
// Then, per line in order: its spectrum read anew, its pure-element layer,
// the sums of the nine terms (the secondary term on esample) on `threads`
// threads, rxi_calc = Is / Ip, and
// "sim line %d rxi_calc %g wfact %g corrwfact %g\n"; the analyte's fraction
// in layer 0 of esample becomes corrwfact, so a later line of the same
// element starts from it. Last, fitconc fits csample (the run's count of
// free parameters) to esample as corrected. Returns printlayers(csample).
//
// Fatal: esample without layers; a measured intensity missing for a line
// of the reloaded list; an analyte that layer 0 lacks; a computed relative
// intensity of 0 or one that is not finite (before the line's fraction
// changes); a corrected fraction that is not finite.
int simcorr(FitRun& run, ELayerSet& esample, CLayerSet& csample, int threads);

}  // namespace xrf
