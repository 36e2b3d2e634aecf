// alphaconc: the element fractions of the top layer of ./data/sample.dat
// from the measured relative intensities of ./data/lines.dat, by influence
// coefficients from hypothetical standards (the first step of the Rousseau
// algorithm) refined by the hyperbolic iteration on full theoretical
// intensities. Prints the two result blocks; writes no file.
#include "core/error.h"
#include "programs/alpha/alpharun.h"
#include "programs/alpha/iterations.h"

namespace xrf {
namespace {

int alphaconc() {
    FitRun run(kAlphaconc);
    start_measured(run);
    start_sample(run);
    const IntensityContext ctx = run.context();
    AlphaLines lines = alpha_lines(run, ctx);
    const AlphaTables tabs = calc_alphas(lines, run.esample, run.nlines());
    conciter(lines, tabs, run.esample);
    fpiter(lines, run.esample);
    return 0;
}

}  // namespace
}  // namespace xrf

int main() {
    return xrf::run_main(xrf::alphaconc);
}
