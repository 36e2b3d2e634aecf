// The two sums of one analyte line of intscat and of rxifit's second
// objective from the library's by-name terms, in their loop's order: at
// every point primary (sample, pure), secondary, Compton (sample, pure),
// coherent (sample, pure), line scatter (sample, pure), with a store of its
// own for the line's forward part of the line scatter.
#pragma once

#include "core/out.h"
#include "intensity/coherent.h"
#include "intensity/compton.h"
#include "intensity/primary.h"
#include "intensity/secondary.h"
#include "sample/elayers.h"

namespace xrf::test {

struct ByNameSums {
    double sample = 0.0;
    double pure = 0.0;
};

inline ByNameSums scatter_sums_by_name(const IntensityContext& ctx, const FormFactors& ff, const char* sym,
                                       const char* line, const ELayerSet& set, const Spectrum& spectrum) {
    const ELayer& top = getelayer(set, 0);
    const ELayer pure = newpurelayer(sym, ctx.ad.elemtab);
    FirstRange first;
    Out out = Out::direct();
    ByNameSums s;
    for (size_t c = 0; c < spectrum.size(); ++c) {
        const double l = spectrum[c].lambda, I = spectrum[c].intensity;
        const int k = static_cast<int>(c);
        const double Ps = pilabda(ctx, sym, line, l, top) * I;
        const double Pp = pilabda(ctx, sym, line, l, pure) * I;
        const double Ss = enhsumwl(ctx, sym, line, l, set, 0, Ps);
        const double Cs = comptexc(ctx, sym, line, l, top, k, 0, out) * I;
        const double Cp = comptexc(ctx, sym, line, l, pure, k, 1, out) * I;
        const double Hs = coherexc(ctx, ff, sym, line, l, top, k, 0, out) * I;
        const double Hp = coherexc(ctx, ff, sym, line, l, pure, k, 1, out) * I;
        const double Ls = linescat(ctx, ff, first, sym, line, l, top, k, 0, out) * I;
        const double Lp = linescat(ctx, ff, first, sym, line, l, pure, k, 1, out) * I;
        s.sample = ((((Ps + Ss) + Cs) + Hs) + Ls) + s.sample;
        s.pure = (((Pp + Cp) + Hp) + Lp) + s.pure;
    }
    return s;
}

}  // namespace xrf::test
