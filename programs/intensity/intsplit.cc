// intsplit: for every analyte line of ./data/deflines.dat, the intensity of
// the top layer of ./data/simsampl.dat split into its total and its
// secondary part, the pure element's intensity and the relative intensity,
// summed over the tube spectrum; the relative intensities also go to
// "uitvoer", one record per line.
#include <cstdio>

#include "core/error.h"
#include "programs/intensity/lineloop.h"

namespace xrf {
namespace {

const Profile& kProfile = kIntsplit;

int intsplit() {
    IntensityRun run = start_run(kProfile);
    read_sample(run, kProfile);
    const IntensityContext ctx(kProfile, *run.ad, run.inputs.settings);
    for (const LineRec& rec : run.inputs.lines) {
        const LineInputs li = line_inputs(run, rec);
        TopLayerLine terms(ctx, li, run.sample);
        const LineSums s = finite_sums(li, sum_over_spectrum(terms, li.spectrum));
        const char* sym = li.sym.c_str();
        const char* line = li.line.c_str();
        std::printf("totint %s %s is %e bulkint %e secint %e\n", sym, line, s.totint, s.bulkint, s.secint);
        const double r = relative_intensity(li, s.totint, s.bulkint);
        std::printf("Rel. int %s %s is %e \n", sym, line, r);
        write_record(run, li, r);
    }
    close_uitvoer(run);
    return 0;
}

}  // namespace
}  // namespace xrf

int main() {
    return xrf::run_main(xrf::intsplit);
}
