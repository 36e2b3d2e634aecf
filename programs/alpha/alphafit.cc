// alphafit: the influence-coefficient iteration combined with the simplex
// fit of the compound sample. From the measured relative intensities of
// ./data/lines.dat and the sample ./data/sample.dat: coefficients from
// hypothetical standards and the first Rousseau step; the compound fit; the
// first step again from the fitted sample; the fundamental alpha and rho
// coefficients and the second Rousseau step; the compound fit once more,
// from where the first one left the compound sample. Each fit rewrites
// ./data/converge.dat.
#include <cstdio>

#include "core/error.h"
#include "programs/alpha/alpharho.h"
#include "programs/alpha/alpharun.h"
#include "programs/alpha/iterations.h"
#include "programs/rxifit/fitconc.h"

namespace xrf {
namespace {

int alphafit() {
    FitRun run(kAlphafit);
    start_measured(run);
    start_sample(run);
    require_free_parameters(run);
    const IntensityContext ctx = run.context();
    AlphaLines lines = alpha_lines(run, ctx);
    const AlphaTables tabs = calc_alphas(lines, run.esample, run.nlines());
    conciter(lines, tabs, run.esample);
    std::printf("========== after first conciter ======\n");
    fitconcrs(run);
    convert_sample(run);
    conciter(lines, tabs, run.esample);
    std::printf("========== after second conciter ====\n");
    const AlphaRho ar = calc_alpharho(ctx, run.line_tables(), run.esample, run.nlines());
    rousstep2(lines, ar, run.esample);
    fitconcrs(run);
    return 0;
}

}  // namespace
}  // namespace xrf

int main() {
    return xrf::run_main(xrf::alphafit);
}
