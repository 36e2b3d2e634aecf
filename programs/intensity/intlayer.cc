// intlayer: for every analyte line of ./data/deflines.dat, the relative
// intensity of the line for the multilayer sample ./data/simsampl.dat: every
// layer's primary intensity attenuated by the layers above it, the secondary
// intensity within each layer and between each pair of layers, summed over
// the tube spectrum and divided by the pure element's primary intensity. The
// relative intensities also go to "uitvoer", one record per line.
#include <cstdio>

#include "core/error.h"
#include "programs/intensity/layered.h"
#include "programs/intensity/lineloop.h"
#include "sample/elayers.h"

namespace xrf {
namespace {

const Profile& kProfile = kIntlayer;

int intlayer() {
    IntensityRun run = start_run(kProfile);
    read_sample(run, kProfile);
    dumpelayers(run.sample);
    const IntensityContext ctx(kProfile, *run.ad, run.inputs.settings);
    for (const LineRec& rec : run.inputs.lines) {
        const LineInputs li = line_inputs(run, rec);
        LayeredLine terms(ctx, li, run.sample);
        const LineSums s = sum_over_spectrum(terms, li.spectrum);
        const double r = relative_intensity(li, s.totint, s.bulkint);
        std::printf("Rel. int %s %s is %e \n", li.sym.c_str(), li.line.c_str(), r);
        write_record(run, li, r);
    }
    close_uitvoer(run);
    return 0;
}

}  // namespace
}  // namespace xrf

int main() {
    return xrf::run_main(xrf::intlayer);
}
