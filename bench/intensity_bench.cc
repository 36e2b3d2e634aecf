// The intensity of one analyte line of the steel example (examples/steel,
// 200 spectrum points) summed over the spectrum as intsplit does: primary
// alone, primary and secondary through the resolved per-line terms, and the
// same through the by-name pilabda and enhsumwl. The atomic tables are the
// generated ones (XRF_ATOMDATA_DIR).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

#include "programs/intensity/lineloop.h"
#include "sample/elayers.h"
#include "sample/samplefiles.h"
#include "tables/loader.h"

namespace xrf {
namespace {

// Loaded once: readtables runs with the atomic-data directory current, the settings, sample and
// spectrum readers run with the steel example's directory current, and the directory in force
// before is set back at the end.
struct Steel {
    std::unique_ptr<AtomicData> ad = std::make_unique<AtomicData>();
    RunInputs inputs;
    ELayerSet sample;
    Spectrum spectrum;

    Steel() {
        namespace fs = std::filesystem;
        const fs::path cwd = fs::current_path();
        fs::current_path(XRF_ATOMDATA_DIR);
        readtables(*ad, kIntsplit);
        fs::current_path(fs::path(XRF_SOURCE_DIR) / "examples/steel");
        inputs = readsettings(kIntsplit, ad->elemtab);
        simsample(sample, kIntsplit, ad->elemtab);
        spectrum = readspectrum();
        fs::current_path(cwd);
    }
};

// A function-local static, built at the first call and shared by every benchmark, so the loading
// falls in the setup of whichever benchmark runs first and never in a timed loop.
const Steel& steel() {
    static const Steel s;
    return s;
}

// line indexes inputs.lines through at(), which throws on an index past the end; the pure layer of
// the analyte element is the reference layer for the denominators.
LineInputs inputs_of(const Steel& s, int line) {
    const LineRec& rec = s.inputs.lines.at(static_cast<size_t>(line));
    LineInputs li;
    li.sym = s.ad->elemtab.elemsym(rec.Z);
    li.line = rec.line;
    li.spectrum = s.spectrum;
    li.pure = newpurelayer(li.sym.c_str(), s.ad->elemtab);
    return li;
}

// Sets the label, e.g. "Fe ka" for range 0, after the loop so it adds nothing to the timing.
void label(benchmark::State& state, const Steel& s) {
    const LineRec& rec = s.inputs.lines.at(static_cast<size_t>(state.range(0)));
    state.SetLabel(std::string(s.ad->elemtab.elemsym(rec.Z)) + " " + rec.line);
}

void BM_LinePrimary(benchmark::State& state) {
    const Steel& s = steel();
    const IntensityContext ctx(kIntsplit, *s.ad, s.inputs.settings);
    const LineInputs li = inputs_of(s, static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // Both PrimaryLine objects are built inside the loop, so their setup is timed along with
        // the 200 evaluations each.
        PrimaryLine sample(ctx, li.sym, li.line, getelayer(s.sample, 0));
        PrimaryLine pure(ctx, li.sym, li.line, li.pure);
        double num = 0.0, den = 0.0;
        for (const SpecPt& p : li.spectrum) {
            num += sample.evaluate(p.lambda) * p.intensity;
            den += pure.evaluate(p.lambda) * p.intensity;
        }
        // num / den is the sample's primary over the pure element's primary, both weighted by the
        // tube spectrum.
        benchmark::DoNotOptimize(num / den);
    }
    label(state, s);
}

void BM_LinePrimarySecondary(benchmark::State& state) {
    const Steel& s = steel();
    const IntensityContext ctx(kIntsplit, *s.ad, s.inputs.settings);
    const LineInputs li = inputs_of(s, static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // Building TopLayerLine, where the per-line terms are resolved, is part of each timed
        // pass.
        TopLayerLine terms(ctx, li, s.sample);
        const LineSums sums = sum_over_spectrum(terms, li.spectrum);
        benchmark::DoNotOptimize(sums.totint / sums.bulkint + sums.secint);
    }
    label(state, s);
}

void BM_LinePrimarySecondaryByName(benchmark::State& state) {
    const Steel& s = steel();
    const IntensityContext ctx(kIntsplit, *s.ad, s.inputs.settings);
    const LineInputs li = inputs_of(s, static_cast<int>(state.range(0)));
    const char* sym = li.sym.c_str();
    const char* line = li.line.c_str();
    const ELayer& top = getelayer(s.sample, 0);
    for (auto _ : state) {
        double totint = 0.0, bulkint = 0.0, secint = 0.0;
        for (const SpecPt& p : li.spectrum) {
            const double Ps = pilabda(ctx, sym, line, p.lambda, top) * p.intensity;
            const double Pp = pilabda(ctx, sym, line, p.lambda, li.pure) * p.intensity;
            // enhsumwl gets this point's sample primary Ps and layer index 0, the top layer.
            const double S = enhsumwl(ctx, sym, line, p.lambda, s.sample, 0, Ps);
            // The sums are accumulated in this written order; floating-point addition is not
            // associative, so regrouping would change the rounding.
            totint = (S + Ps) + totint;
            secint = S + secint;
            bulkint = Pp + bulkint;
        }
        benchmark::DoNotOptimize(totint / bulkint + secint);
    }
    label(state, s);
}

// Lines of examples/steel/data/deflines.dat: Fe ka, Cr ka, Ni ka, Ni kb1.
BENCHMARK(BM_LinePrimary)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LinePrimarySecondary)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LinePrimarySecondaryByName)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace xrf

BENCHMARK_MAIN();
