// rxifit's steps over its run: the start, the fit without and the fit with
// the scatter terms, each ending in its report.
#pragma once

#include "programs/rxifit/fitrun.h"

namespace xrf {

// The family's start with the form-factor tables, the pure-element
// intensities, and the checks that the fit can run.
void start_rxifit(FitRun& run);

// The fit on primary and secondary fluorescence (cap 400) and its report.
void first_fit(FitRun& run);

// The banner, the fit with the scatter terms from where the first fit left
// the sample (cap 50, the spectrum points over threads), and its report.
void second_fit(FitRun& run, int threads);

}  // namespace xrf
