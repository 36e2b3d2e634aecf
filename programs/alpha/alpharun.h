// The start of alphaconc and alphathick over the fit family's run, and the
// view of the run that the coefficient code and the iterations take.
#pragma once

#include "intensity/context.h"
#include "programs/alpha/alphalines.h"
#include "programs/rxifit/fitrun.h"

namespace xrf {

// The steps before the measured intensities are shown, in this order: the
// tube spectrum read once, the tables, the settings and lines, the per-line
// arrays and the measured relative intensities (a line measured as 0, or not
// as a finite number, is refused).
void start_measured(FitRun& run);

// The steps after them: one spectrum copy per line, the compound sample
// (a top layer of mass thickness 0 is refused), its element form and the
// per-line absorption table.
void start_sample(FitRun& run);

// The run's lines, spectra, absorption table and per-line arrays, with ctx.
AlphaLines alpha_lines(FitRun& run, const IntensityContext& ctx);

}  // namespace xrf
