#include "programs/intensity/scatterline.h"

#include "core/parallel.h"
#include "intensity/compton.h"

namespace xrf {

ScatterLine::ScatterLine(const IntensityContext& ctx, const FormFactors& ff, const LineInputs& li,
                         const ELayer& top)
    : ctx_(ctx), ff_(ff), li_(li), top_(top) {}

ScatterPoint ScatterLine::at(int k, const SpecPt& p, FirstRange& first, Out& out) const {
    const char* sym = li_.sym.c_str();
    const char* line = li_.line.c_str();
    const double l = p.lambda, I = p.intensity;
    ScatterPoint s;
    s.Cs = comptexc(ctx_, sym, line, l, top_, k, 0, out) * I;
    s.Cp = comptexc(ctx_, sym, line, l, li_.pure, k, 1, out) * I;
    s.Hs = coherexc(ctx_, ff_, sym, line, l, top_, k, 0, out) * I;
    s.Hp = coherexc(ctx_, ff_, sym, line, l, li_.pure, k, 1, out) * I;
    s.Ls = linescat(ctx_, ff_, first, sym, line, l, top_, k, 0, out) * I;
    s.Lp = linescat(ctx_, ff_, first, sym, line, l, li_.pure, k, 1, out) * I;
    return s;
}

namespace {

void add_point(ScatterSums& s, const TopLayerPoint& t, const ScatterPoint& c) {
    s.sample = ((((t.Ps + t.S) + c.Cs) + c.Hs) + c.Ls) + s.sample;
    s.pure = (((t.Pp + c.Cp) + c.Hp) + c.Lp) + s.pure;
}

}  // namespace

ScatterSums sum_scatter_spectrum(TopLayerLine& terms, const ScatterLine& scatter, FirstRange& first,
                                 const Spectrum& spectrum, int threads) {
    ScatterSums sums;
    const int n = static_cast<int>(spectrum.size());
    int k = 0;
    for (; k < n && (k == 0 || !first.ready()); ++k) {
        const SpecPt& p = spectrum[static_cast<size_t>(k)];
        const TopLayerPoint t = terms.at(p);
        Out out = Out::direct();
        add_point(sums, t, scatter.at(k, p, first, out));
    }
    // From here on linescat only reads the forward parts: each point works
    // on its own copy of them.
    const FirstRange shared = first;
    TopLayerPoint t{};
    ordered_parallel<ScatterPoint>(
        k, n, threads,
        [&](int i, Out& out) {
            FirstRange own = shared;
            return scatter.at(i, spectrum[static_cast<size_t>(i)], own, out);
        },
        [&](int i) { t = terms.at(spectrum[static_cast<size_t>(i)]); },
        [&](int, const ScatterPoint& c) { add_point(sums, t, c); });
    return sums;
}

}  // namespace xrf
