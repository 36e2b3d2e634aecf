/*
 * Keeps each line's inputs and the pure element's scatter cache across evaluations, but builds the
 * term objects afresh for every line at every evaluation from converted_. The constructor copies
 * each line's symbol, name and spectrum and makes its pure layer. pure_ is sized to the line
 * count, so each line's ScatterLine fills or reads its own slot.
 */
#include "programs/rxifit/ssqrxiscat.h"

#include <span>

#include "programs/rxifit/ssqrxi.h"
#include "sample/compounds.h"

namespace xrf {

Ssqrxiscat::Ssqrxiscat(FitRun& run, int threads)
    : run_(run), ctx_(run.context()), plan_(run.csample, run.ad->elemtab), threads_(threads) {
    const int n = run.nlines();
    lines_.reserve(static_cast<size_t>(n));
    for (int q = 0; q < n; ++q) {
        const LineRec& rec = run.inputs.lines[static_cast<size_t>(q)];
        LineInputs li;
        li.sym = run.ad->elemtab.elemsym(rec.Z);
        li.line = rec.line;
        li.spectrum = run.spectra[static_cast<size_t>(q)];
        li.pure = newpurelayer(li.sym.c_str(), run.ad->elemtab);
        lines_.push_back(std::move(li));
    }
    pure_.resize(static_cast<size_t>(n));
}

int Ssqrxiscat::operator()(Vertex& v) {
    const int nfree = run_.nfree;
    if (reject_outside_unit(v, nfree)) return 1;
    setpars(run_.csample, std::span<const double>(v.par, static_cast<size_t>(nfree)));
    const double sumf = plan_.convert(run_.csample, converted_);
    // Layer 0 of the converted sample, the top layer, feeds each line's scatter terms.
    const ELayer& layer = getelayer(converted_, 0);
    double ssq = (1.0 - sumf) * (1.0 - sumf);
    for (size_t q = 0; q < lines_.size(); ++q) {
        const LineInputs& li = lines_[q];
        TopLayerLine terms(ctx_, li, converted_);
        const ScatterLine scatter(ctx_, run_.formfactors, li, layer, &pure_[q]);
        const ScatterSums s = sum_scatter_spectrum(terms, scatter, first_, li.spectrum, threads_);
        const double rc = s.sample / s.pure;
        run_.rxi_calc[q] = rc;
        ssq = add_deviations(ssq, rc, run_.rxi[q]);
    }
    v.val = ssq;
    freeelayers(run_.esample);
    return 0;
}

}  // namespace xrf
