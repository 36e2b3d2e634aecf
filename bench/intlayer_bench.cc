// intlayer's sums of one analyte line over the 200 points of the tube
// spectrum: on the zinc-coated steel of examples/intlayer, per line; on
// stacks of 2 to 10 layers (zinc and steel in turn, thin enough that every
// layer contributes), where the pairs of layers make the cost grow with the
// square of the layer count; and the by-name terms on the example for
// comparison. The atomic tables are the generated ones (XRF_ATOMDATA_DIR).
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

#include "programs/intensity/layered.h"
#include "sample/elayers.h"
#include "sample/samplefiles.h"
#include "tables/lines.h"
#include "tables/loader.h"
#include "tables/mass_absorption.h"

namespace xrf {
namespace {

struct Coated {
    std::unique_ptr<AtomicData> ad = std::make_unique<AtomicData>();
    RunInputs inputs;
    ELayerSet sample;
    Spectrum spectrum;

    Coated() {
        namespace fs = std::filesystem;
        const fs::path cwd = fs::current_path();
        fs::current_path(XRF_ATOMDATA_DIR);
        readtables(*ad, kIntlayer);
        fs::current_path(fs::path(XRF_SOURCE_DIR) / "examples/intlayer");
        inputs = readsettings(kIntlayer, ad->elemtab);
        simsample(sample, kIntlayer, ad->elemtab);
        spectrum = readspectrum();
        fs::current_path(cwd);
    }
};

const Coated& coated() {
    static const Coated c;
    return c;
}

LineInputs inputs_of(const Coated& c, const LineRec& rec) {
    LineInputs li;
    li.sym = c.ad->elemtab.elemsym(rec.Z);
    li.line = rec.line;
    li.spectrum = c.spectrum;
    li.pure = newpurelayer(li.sym.c_str(), c.ad->elemtab);
    return li;
}

const LineRec& line_of(const Coated& c, const benchmark::State& state) {
    return c.inputs.lines.at(static_cast<size_t>(state.range(0)));
}

void label(benchmark::State& state, const Coated& c, const LineRec& rec) {
    state.SetLabel(std::string(c.ad->elemtab.elemsym(rec.Z)) + " " + rec.line);
}

// Lines of examples/intlayer/data/deflines.dat: Zn ka, Fe ka, Cr ka, Ni ka.
void BM_IntlayerExample(benchmark::State& state) {
    const Coated& c = coated();
    const IntensityContext ctx(kIntlayer, *c.ad, c.inputs.settings);
    const LineRec& rec = line_of(c, state);
    const LineInputs li = inputs_of(c, rec);
    for (auto _ : state) {
        LayeredLine terms(ctx, li, c.sample);
        const LineSums s = sum_over_spectrum(terms, li.spectrum);
        benchmark::DoNotOptimize(s.totint / s.bulkint);
    }
    label(state, c, rec);
}

// Fe ka in n layers: zinc 0.002 g/cm2 and the example's steel 0.02 g/cm2 in
// turn, zinc on top.
void BM_IntlayerLayers(benchmark::State& state) {
    const Coated& c = coated();
    const IntensityContext ctx(kIntlayer, *c.ad, c.inputs.settings);
    const LineRec& rec = c.inputs.lines.at(1);
    const LineInputs li = inputs_of(c, rec);
    ELayerSet stack;
    for (int k = 0; k < state.range(0); ++k) {
        ELayer l = getelayer(c.sample, k % 2);
        l.massthickness = k % 2 == 0 ? 0.002 : 0.02;
        stack.setlagen.push_back(l);
    }
    for (auto _ : state) {
        LayeredLine terms(ctx, li, stack);
        const LineSums s = sum_over_spectrum(terms, li.spectrum);
        benchmark::DoNotOptimize(s.totint / s.bulkint);
    }
    state.SetComplexityN(state.range(0));
    label(state, c, rec);
}

// The same sums as BM_IntlayerExample through the by-name pilabda,
// enhsumwl and secfluorx, every lookup made at every call.
void BM_IntlayerExampleByName(benchmark::State& state) {
    const Coated& c = coated();
    const IntensityContext ctx(kIntlayer, *c.ad, c.inputs.settings);
    const LineRec& rec = line_of(c, state);
    const LineInputs li = inputs_of(c, rec);
    const char* sym = li.sym.c_str();
    const char* line = li.line.c_str();
    const double Ei = kKevAngstrom / characwl(line, sym, *c.ad);
    const double s1 = std::sin(c.inputs.settings.psi1), s2 = std::sin(c.inputs.settings.psi2);
    const int n = c.sample.nlayers();
    for (auto _ : state) {
        double num = 0.0, den = 0.0;
        for (const SpecPt& p : li.spectrum) {
            const double E0 = kKevAngstrom / p.lambda;
            den = pilabda(ctx, sym, line, p.lambda, li.pure) * p.intensity + den;
            for (int s = 0; s < n; ++s) {
                double acc = 0.0;
                for (int m = 0; m < s; ++m) {
                    const ELayer& L = getelayer(c.sample, m);
                    acc = acc - (mulayer(E0, L, c.ad->emutab) / s1 + mulayer(Ei, L, c.ad->emutab) / s2) *
                                    ethickness(L);
                }
                const double P = pilabda(ctx, sym, line, p.lambda, getelayer(c.sample, s)) * std::exp(acc) *
                                 p.intensity;
                num = (P + enhsumwl(ctx, sym, line, p.lambda, c.sample, s, P)) + num;
                for (int k = 0; k < n; ++k)
                    if (k != s) num = secfluorx(ctx, sym, line, p.lambda, c.sample, s, k, P) + num;
            }
        }
        benchmark::DoNotOptimize(num / den);
    }
    label(state, c, rec);
}

BENCHMARK(BM_IntlayerExample)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IntlayerLayers)->DenseRange(2, 10)->Unit(benchmark::kMicrosecond)->Complexity(benchmark::oNSquared);
BENCHMARK(BM_IntlayerExampleByName)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace xrf

BENCHMARK_MAIN();
