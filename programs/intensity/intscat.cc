// intscat: for every analyte line of ./data/deflines.dat, the relative
// intensity of the top layer of ./data/simsampl.dat with primary, secondary
// and the three scatter terms (Compton- and coherently scattered tube
// radiation, the line's own radiation scattered into the detector), over
// the pure element's, summed over the tube spectrum; one "uitvoer" record
// per line. XRF_THREADS sets the number of threads the spectrum points are
// spread over (the machine's cores by default; 1 gives the serial run).
#include <cstdio>

#include "core/error.h"
#include "core/parallel.h"
#include "intensity/formfactor.h"
#include "programs/intensity/scatterline.h"

namespace xrf {
namespace {

const Profile& kProfile = kIntscat;

int intscat() {
    const int threads = thread_count();
    IntensityRun run = start_run(kProfile);
    FormFactors ff;
    readscatter(ff, kProfile);
    read_sample(run, kProfile);
    std::printf("nr lines is %d\n", static_cast<int>(run.inputs.lines.size()));
    const IntensityContext ctx(kProfile, *run.ad, run.inputs.settings);
    FirstRange first;
    for (const LineRec& rec : run.inputs.lines) {
        const LineInputs li = line_inputs(run, rec);
        TopLayerLine terms(ctx, li, run.sample);
        const ScatterLine scatter(ctx, ff, li, getelayer(run.sample, 0));
        const ScatterSums s = sum_scatter_spectrum(terms, scatter, first, li.spectrum, threads);
        write_record(run, li, relative_intensity(li, s.sample, s.pure));
    }
    close_uitvoer(run);
    return 0;
}

}  // namespace
}  // namespace xrf

int main() {
    return xrf::run_main(xrf::intscat);
}
