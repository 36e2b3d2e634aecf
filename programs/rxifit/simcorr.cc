/*
 * Runs one correction pass. Each listed line's relative intensity is computed with the full
 * top-layer and scatter model, the analyte's layer-0 fraction is scaled by measured over computed,
 * and the compound sample is then fitted to the corrected elements. Lines are taken in order, and
 * every fraction is written back into esample at once, so later lines see earlier corrections. One
 * FirstRange is shared by all the summations.
 */
#include "programs/rxifit/simcorr.h"

#include <cstdio>

#include "core/error.h"
#include "core/finite.h"
#include "programs/intensity/lineloop.h"
#include "programs/intensity/scatterline.h"
#include "programs/rxifit/fitconc.h"
#include "sample/compounds.h"
#include "sample/elayers.h"

namespace xrf {

namespace {

// Is / Ip of one line over its own fresh read of the spectrum.
double full_relative_intensity(const FitRun& run, const IntensityContext& ctx, const ELayerSet& esample,
                               const LineInputs& li, FirstRange& first, int threads) {
    // Built on esample as it stands, so the secondary term already reflects fractions corrected by
    // earlier lines.
    TopLayerLine terms(ctx, li, esample);
    const ScatterLine scatter(ctx, run.formfactors, li, getelayer(esample, 0));
    const ScatterSums s = sum_scatter_spectrum(terms, scatter, first, li.spectrum, threads);
    return s.sample / s.pure;
}

// A computed relative intensity that can divide the measured one.
double usable_rxi_calc(const LineInputs& li, double rc) {
    // An exact zero is refused by name before the division; finite_result then stops on NaN or
    // infinity.
    if (rc == 0.0)
        fatal("Computed relative intensity of %s %s is 0: its fraction cannot be corrected \n", li.sym.c_str(),
              li.line.c_str());
    return finite_result(rc, "Computed relative intensity of %s %s", li.sym.c_str(), li.line.c_str());
}

}  // namespace

int simcorr(FitRun& run, ELayerSet& esample, CLayerSet& csample, int threads) {
    const File uitvoer = create_uitvoer();
    load_tables(run);
    read_settings(run);
    if (esample.nlayers() == 0) fatal("Element sample holds no layers: nothing to correct \n");
    const int n = run.nlines();
    if (run.rxi.size() < static_cast<size_t>(n))
        fatal("Measured relative intensities for %zu lines, %d lines listed \n", run.rxi.size(), n);
    run.rxi_calc.resize(static_cast<size_t>(n));

    const IntensityContext ctx = run.context();
    FirstRange first;
    ELayer& layer = esample.setlagen[0];
    for (int r = 0; r < n; ++r) {
        const size_t q = static_cast<size_t>(r);
        const LineInputs li = line_inputs(run.ad->elemtab, run.inputs.lines[q]);
        run.rxi_calc[q] = full_relative_intensity(run, ctx, esample, li, first, threads);
        const double rc = usable_rxi_calc(li, run.rxi_calc[q]);
        const int i = findelem(layer, li.sym, MissingElement::Fatal);
        const double wfact = elemfrac(layer, i);
        // Example: wfact 0.2, rxi 0.5 and rc 0.4 give 0.2 * 0.5 / 0.4 = 0.25.
        const double corrwfact = finite_result((wfact * run.rxi[q]) / rc, "Corrected fraction of %s in layer 0",
                                               li.sym.c_str());
        std::printf("sim line %d rxi_calc %g wfact %g corrwfact %g\n", r, rc, wfact, corrwfact);
        layer.reeks[static_cast<size_t>(i)].fractie = corrwfact;
    }
    // Runs only after the loop, on the fully corrected element composition.
    fitconc(csample, run.nfree, esample, run.inputs.lines, run.ad->elemtab);
    return printlayers(csample);
}

}  // namespace xrf
