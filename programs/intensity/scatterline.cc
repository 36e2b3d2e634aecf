/*
 * Computes the Compton, coherent and line-scatter terms of one analyte line at each spectrum
 * point, for the top layer and the pure element, and sums them with the primary and secondary
 * terms. The pure element's terms can be computed once into a PureScatter and replayed later,
 * values and prints together. sum_scatter_spectrum runs points serially until linescat's forward
 * parts are in first. It then spreads the remaining points over threads, each on its own copy of
 * first.
 */
#include "programs/intensity/scatterline.h"

#include "core/parallel.h"
#include "intensity/compton.h"

namespace xrf {

ScatterLine::ScatterLine(const IntensityContext& ctx, const FormFactors& ff, const LineInputs& li,
                         const ELayer& top, PureScatter* pure)
    : ctx_(ctx), ff_(ff), li_(li), top_(top), pure_(pure) {
    // A store sized for another spectrum is replaced by empty points with complete false, so it is
    // refilled.
    if (pure_ && pure_->points.size() != li.spectrum.size())
        *pure_ = PureScatter{std::vector<PureScatter::Point>(li.spectrum.size()), false};
}

double ScatterLine::pure_term(int k, int which, const SpecPt& p, FirstRange& first, Out& out) const {
    const char* sym = li_.sym.c_str();
    const char* line = li_.line.c_str();
    const double l = p.lambda;
    const auto compute = [&](FirstRange& f, Out& o) {
        if (which == 0) return comptexc(ctx_, sym, line, l, li_.pure, k, 1, o);
        if (which == 1) return coherexc(ctx_, ff_, sym, line, l, li_.pure, k, 1, o);
        return linescat(ctx_, ff_, f, sym, line, l, li_.pure, k, 1, o);
    };
    if (!pure_) return compute(first, out) * p.intensity;
    PureScatter::Point& pt = pure_->points[static_cast<size_t>(k)];
    double& value = pt.value[which];
    std::string& printed = pt.printed[which];
    if (!pt.done) {
        // Saved before linescat runs, so a later remake starts from the forward part this point
        // found on entry.
        if (which == 2) pt.forward = first.slot(1);
        Out own = Out::copying(out, PureScatter::kKeptPrints);
        value = compute(first, own) * p.intensity;
        pt.remade[which] = own.dropped();
        printed = own.text();
        // Line scatter is the last of the three calls at() makes per point, so the point counts as
        // done only after it.
        if (which == 2) pt.done = true;
        return value;
    }
    // Prints too long to keep are regenerated by computing again; the stored value is still
    // returned.
    if (pt.remade[which]) {
        FirstRange f;
        f.slot(1) = pt.forward;
        compute(f, out);
    } else if (!printed.empty()) {
        out.printf("%s", printed.c_str());
    }
    return value;
}

ScatterPoint ScatterLine::at(int k, const SpecPt& p, FirstRange& first, Out& out) const {
    const char* sym = li_.sym.c_str();
    const char* line = li_.line.c_str();
    const double l = p.lambda, I = p.intensity;
    ScatterPoint s;
    s.Cs = comptexc(ctx_, sym, line, l, top_, k, 0, out) * I;
    s.Cp = pure_term(k, 0, p, first, out);
    s.Hs = coherexc(ctx_, ff_, sym, line, l, top_, k, 0, out) * I;
    s.Hp = pure_term(k, 1, p, first, out);
    s.Ls = linescat(ctx_, ff_, first, sym, line, l, top_, k, 0, out) * I;
    s.Lp = pure_term(k, 2, p, first, out);
    return s;
}

bool ScatterLine::forward_ready(const FirstRange& first) const {
    // With a complete store the pure linescat is never run, so only the sample's forward part must
    // be valid.
    return first.slot(0).valid && ((pure_ && pure_->complete) || first.slot(1).valid);
}

namespace {

void add_point(ScatterSums& s, const TopLayerPoint& t, const ScatterPoint& c) {
    // The fixed grouping keeps the additions in one order, so sums match between serial and
    // threaded runs.
    s.sample = ((((t.Ps + t.S) + c.Cs) + c.Hs) + c.Ls) + s.sample;
    s.pure = (((t.Pp + c.Cp) + c.Hp) + c.Lp) + s.pure;
}

}  // namespace

ScatterSums sum_scatter_spectrum(TopLayerLine& terms, const ScatterLine& scatter, FirstRange& first,
                                 const Spectrum& spectrum, int threads) {
    ScatterSums sums;
    const int n = static_cast<int>(spectrum.size());
    int k = 0;
    // Point 0 always runs serially, even if first is already ready.
    for (; k < n && (k == 0 || !scatter.forward_ready(first)); ++k) {
        const SpecPt& p = spectrum[static_cast<size_t>(k)];
        const TopLayerPoint t = terms.at(p);
        Out out = Out::direct();
        add_point(sums, t, scatter.at(k, p, first, out));
    }
    // From here on linescat only reads the forward parts: each point works
    // on its own copy of them.
    const FirstRange shared = first;
    // t carries terms.at's result from the second callback to add_point in the third.
    TopLayerPoint t{};
    ordered_parallel<ScatterPoint>(
        k, n, threads,
        [&](int i, Out& out) {
            FirstRange own = shared;
            return scatter.at(i, spectrum[static_cast<size_t>(i)], own, out);
        },
        [&](int i) { t = terms.at(spectrum[static_cast<size_t>(i)]); },
        [&](int, const ScatterPoint& c) { add_point(sums, t, c); });
    scatter.finish();
    return sums;
}

}  // namespace xrf
