// alphathick: as alphaconc, with progress traces, and the hyperbolic
// iteration wrapped in a loop that rescales the mass thickness of the top
// layer by the sum of its element fractions until the thickness settles.
#include <cstdio>

#include "core/error.h"
#include "programs/alpha/alpharun.h"
#include "programs/alpha/iterations.h"

namespace xrf {
namespace {

void print_measured(const FitRun& run) {
    std::printf("nal lezen rxi's \n");
    for (int i = 0; i < run.nlines(); ++i) {
        const LineRec& rec = run.inputs.lines[static_cast<size_t>(i)];
        std::printf("%d Z: %d lijn %s rel int. %g \n", i, rec.Z, rec.line.c_str(), run.rxi[static_cast<size_t>(i)]);
    }
}

int alphathick() {
    FitRun run(kAlphathick);
    start_measured(run);
    print_measured(run);
    start_sample(run);
    const IntensityContext ctx = run.context();
    AlphaLines lines = alpha_lines(run, ctx);
    const AlphaTables tabs = calc_alphas(lines, run.esample, run.nlines());
    std::printf("Na calc_alphas\n");
    conciter(lines, tabs, run.esample);
    std::printf("na conciter \n");
    thickloop(lines, run.esample);
    return 0;
}

}  // namespace
}  // namespace xrf

int main() {
    return xrf::run_main(xrf::alphathick);
}
