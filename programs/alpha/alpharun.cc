/*
 * Splits the fit run's start-up into two halves, measured input then sample, for the alpha
 * programs to call in that order; alpha_lines dereferences run.mutab, which start_sample fills.
 */
#include "programs/alpha/alpharun.h"


namespace xrf {

void start_measured(FitRun& run) {
    read_start_spectrum(run);
    load_tables(run);
    read_settings(run);
    alloc_line_arrays(run);
    read_measured(run);
    require_measured(run, "the iterations");
}

void start_sample(FitRun& run) {
    read_line_spectra(run);
    read_sample(run);
    require_top_thickness(run);
    convert_sample(run);
    fill_mutab(run);
}

AlphaLines alpha_lines(FitRun& run, const IntensityContext& ctx) {
    return {ctx, run.inputs.lines, run.spectra, *run.mutab, run.rxi, run.rxi_calc, run.ipure, run.isample};
}

}  // namespace xrf
