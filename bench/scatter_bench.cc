// The scatter terms on the steel example (examples/steel, generated atomic
// data and form factors): one call of each excitation operation for the top
// layer (1 g/cm2) and for a thin copy of it (1 mg/cm2), at 20 keV, with the
// integrand evaluations of each of its integrations as counters; and
// intscat's whole loop over the four lines and 200 points, on one thread and
// on all cores; one evaluation of rxifit's second objective on its example.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <thread>

#include "intensity/coherent.h"
#include "intensity/compton.h"
#include "numeric/quadrature.h"
#include "programs/intensity/scatterline.h"
#include "programs/rxifit/fitrun.h"
#include "programs/rxifit/ssqrxiscat.h"
#include "sample/compounds.h"
#include "sample/elayers.h"
#include "sample/samplefiles.h"
#include "tables/loader.h"

namespace xrf {
namespace {

// readtables and readscatter run with the atomic-data directory current, the example readers with
// the steel directory, and the earlier directory is set back; thin is then a copy of the top layer
// with mass thickness 0.001.
struct Steel {
    std::unique_ptr<AtomicData> ad = std::make_unique<AtomicData>();
    FormFactors ff;
    RunInputs inputs;
    ELayerSet sample;
    ELayer thin;
    Spectrum spectrum;

    Steel() {
        namespace fs = std::filesystem;
        const fs::path cwd = fs::current_path();
        fs::current_path(XRF_ATOMDATA_DIR);
        readtables(*ad, kIntscat);
        readscatter(ff, kIntscat);
        fs::current_path(fs::path(XRF_SOURCE_DIR) / "examples/steel");
        inputs = readsettings(kIntscat, ad->elemtab);
        simsample(sample, kIntscat, ad->elemtab);
        spectrum = readspectrum();
        fs::current_path(cwd);
        thin = getelayer(sample, 0);
        thin.massthickness = 0.001;
    }
    // A nonzero argument picks the sample's top layer and zero picks the thin copy; the benchmarks
    // pass state.range(0), so Arg(1) is the thick case and Arg(0) the thin one.
    const ELayer& layer(int thick) const { return thick ? getelayer(sample, 0) : thin; }
};

const Steel& steel() {
    static const Steel s;
    return s;
}

// Wavelength in ångström from E·λ = 12.396 keV·Å: 12.396 / 20 = 0.6198.
constexpr double kLambda20keV = 12.396 / 20.0;

const char* label(int thick) { return thick ? "Fe ka, 1 g/cm2" : "Fe ka, 1 mg/cm2"; }

// Integrand evaluations of one integration over [x0, x1] x [0, 2 pi].
template <class F>
double evaluations(double x0, double x1, F&& f) {
    // The counting lambda wraps f, rectquadp integrates it once with kScatterEps over the strip,
    // and only the call count is kept; the integral itself is dropped.
    long n = 0;
    rectquadp(x0, x1, 0.0, 2 * scatter_pi(), kScatterEps, [&](double x, double y) {
        ++n;
        return f(x, y);
    });
    return static_cast<double>(n);
}

void BM_Comptexc(benchmark::State& state) {
    const Steel& s = steel();
    const IntensityContext ctx(kIntscat, *s.ad, s.inputs.settings);
    const ELayer& layer = s.layer(static_cast<int>(state.range(0)));
    // A buffered Out with no turn keeps the operation's prints off standard output; it is never
    // replayed.
    Out out = Out::buffered();
    for (auto _ : state) benchmark::DoNotOptimize(comptexc(ctx, "Fe", "ka", kLambda20keV, layer, 1, 0, out));
    // Outside the timed loop, comptsetup builds the state for these arguments, and the forward and
    // backward integrands are each integrated once more through evaluations to count their calls.
    ComptonSetup su;
    comptsetup(ctx, "Fe", "ka", kLambda20keV, layer, su);
    ComptonIntegrand f(ctx, su.st, out);
    state.counters["fwd evals"] = evaluations(su.x0, 1.0, [&](double x, double y) { return f.comptfwd(x, y); });
    state.counters["bwd evals"] = evaluations(-1.0, 0.0, [&](double x, double y) { return f.comptbwd(x, y); });
    state.SetLabel(label(static_cast<int>(state.range(0))));
}

void BM_Coherexc(benchmark::State& state) {
    const Steel& s = steel();
    const IntensityContext ctx(kIntscat, *s.ad, s.inputs.settings);
    const ELayer& layer = s.layer(static_cast<int>(state.range(0)));
    Out out = Out::buffered();
    for (auto _ : state) benchmark::DoNotOptimize(coherexc(ctx, s.ff, "Fe", "ka", kLambda20keV, layer, 1, 0, out));
    CoherentSetup su;
    cohersetup(ctx, "Fe", "ka", kLambda20keV, layer, su);
    const CohLayer sigma(s.ff, su.st.e0, layer, s.ad->elemtab);
    using K = CoherentIntegrand::Kind;
    CoherentIntegrand fwd(su.st, sigma, K::CoherFwd, out), bwd(su.st, sigma, K::CoherBwd, out);
    const double s1 = su.st.sinpsi1, m = kRangeMargin;
    // N splits the backward range: e.g. mu0/mui = 0.5 and sinpsi2 = 0.7 give N = -0.35, so the
    // pieces are [-1, -0.35 - m] and [-0.35 + m, -m]; when N < -1 the split lies outside [-1, 0]
    // and the one piece [-1, -m] remains.
    const double N = -(su.st.mu0 / su.st.mui) * su.st.sinpsi2;
    // The forward range from u0 to 1 is cut at sinpsi1 with a gap of kRangeMargin on each side.
    state.counters["fwd1 evals"] = evaluations(su.u0, s1 - m, fwd);
    state.counters["fwd2 evals"] = evaluations(s1 + m, 1.0, fwd);
    if (N < -1.0) {
        state.counters["bwd evals"] = evaluations(-1.0, -m, bwd);
    } else {
        state.counters["bwd1 evals"] = evaluations(-1.0, N - m, bwd);
        state.counters["bwd2 evals"] = evaluations(N + m, -m, bwd);
    }
    state.SetLabel(label(static_cast<int>(state.range(0))));
}

// range(1) = 0: a later point (the forward part reused), 1: point 0 (the
// forward part computed).
void BM_Linescat(benchmark::State& state) {
    const Steel& s = steel();
    const IntensityContext ctx(kIntscat, *s.ad, s.inputs.settings);
    const ELayer& layer = s.layer(static_cast<int>(state.range(0)));
    // range(1) = 1 maps to point 0, and range(1) = 0 maps to point 1.
    const int point = state.range(1) ? 0 : 1;
    Out out = Out::buffered();
    FirstRange first;
    // This untimed call at point 0 fills first, so the timed calls at point 1 find the forward
    // part already there.
    linescat(ctx, s.ff, first, "Fe", "ka", kLambda20keV, layer, 0, 0, out);
    for (auto _ : state)
        benchmark::DoNotOptimize(linescat(ctx, s.ff, first, "Fe", "ka", kLambda20keV, layer, point, 0, out));
    CoherentSetup su;
    linesetup(ctx, "Fe", "ka", kLambda20keV, layer, su);
    const CohLayer sigma(s.ff, su.st.ei, layer, s.ad->elemtab);
    using K = CoherentIntegrand::Kind;
    CoherentIntegrand fwd(su.st, sigma, K::LineFwd, out), bwd(su.st, sigma, K::LineBwd, out);
    const double pi = scatter_pi(), m = kRangeMargin;
    // B places the forward split at acos(B): e.g. B = 0.5 gives acos(B) ≈ 1.047 and the pieces [0,
    // 1.047 - m] and [1.047 + m, π/2]; when B is 1 or more the range is the one piece [0, π/2 -
    // m]. th2 = acos(-sinpsi2) splits the backward range.
    const double B = su.st.mui * su.st.sinpsi1 / su.st.mu0, th2 = std::acos(-su.st.sinpsi2);
    // Forward counts are reported only for point 0, the case whose timed call computes the forward
    // part.
    if (state.range(1)) {
        if (B < 1.0) {
            state.counters["fwd1 evals"] = evaluations(0.0, std::acos(B) - m, fwd);
            state.counters["fwd2 evals"] = evaluations(std::acos(B) + m, pi / 2, fwd);
        } else {
            state.counters["fwd evals"] = evaluations(0.0, pi / 2 - m, fwd);
        }
    }
    state.counters["bwd2 evals"] = evaluations(pi, th2 + m, bwd);
    state.counters["bwd3 evals"] = evaluations(th2 - m, pi / 2 + m, bwd);
    state.SetLabel(std::string(label(static_cast<int>(state.range(0)))) + (point == 0 ? ", point 0" : ", later point"));
}

// intscat's loop over the lines of the example; range(0) threads (0: all
// cores).
void BM_IntscatSteel(benchmark::State& state) {
    const Steel& s = steel();
    const IntensityContext ctx(kIntscat, *s.ad, s.inputs.settings);
    const int threads = state.range(0) ? static_cast<int>(state.range(0))
                                       : static_cast<int>(std::thread::hardware_concurrency());
    for (auto _ : state) {
        // A fresh FirstRange each iteration, shared by all the lines of that iteration.
        FirstRange first;
        double r = 0.0;
        for (const LineRec& rec : s.inputs.lines) {
            LineInputs li;
            li.sym = s.ad->elemtab.elemsym(rec.Z);
            li.line = rec.line;
            li.spectrum = s.spectrum;
            li.pure = newpurelayer(li.sym.c_str(), s.ad->elemtab);
            TopLayerLine terms(ctx, li, s.sample);
            const ScatterLine scatter(ctx, s.ff, li, getelayer(s.sample, 0));
            const ScatterSums sums = sum_scatter_spectrum(terms, scatter, first, li.spectrum, threads);
            // The ratios are summed only to give DoNotOptimize a value that depends on every line.
            r += sums.sample / sums.pure;
        }
        benchmark::DoNotOptimize(r);
    }
    state.SetLabel(std::to_string(threads) + " threads");
}

// One evaluation of rxifit's second objective on its example (four lines,
// four free parameters, 200 points) at the sample's start parameters:
// range(0) = 1 the first evaluation (the pure element's scatter terms
// computed), 0 a later one (taken from the first); range(1) threads (0: all
// cores).
void BM_SsqrxiscatRxifit(benchmark::State& state) {
    namespace fs = std::filesystem;
    const fs::path cwd = fs::current_path();
    // The example is copied into a fixed temporary directory, with any earlier copy removed first
    // and links added to each atomic-data file; the previous directory is restored and the copy
    // removed after the loop.
    const fs::path dir = fs::temp_directory_path() / "xrf-bench-rxifit";
    fs::remove_all(dir);
    fs::copy(fs::path(XRF_SOURCE_DIR) / "examples/rxifit", dir, fs::copy_options::recursive);
    for (const auto& e : fs::directory_iterator(XRF_ATOMDATA_DIR)) fs::create_symlink(e.path(), dir / e.path().filename());
    fs::current_path(dir);
    FitRun run(kRxifit);
    start_fit_run(run, true);
    pure_intensities(run);
    const int threads = state.range(1) ? static_cast<int>(state.range(1))
                                       : static_cast<int>(std::thread::hardware_concurrency());
    Vertex v;
    // getpars fills the first nfree entries of v.par with the sample's start values.
    getpars(run.csample, std::span<double>(v.par, static_cast<size_t>(run.nfree)));
    const Vertex start = v;
    for (auto _ : state) {
        // Building the objective, and for range(0) = 0 also a first evaluation, happens with the
        // timer paused, so only the single evaluation that follows is timed.
        state.PauseTiming();
        auto objective = std::make_unique<Ssqrxiscat>(run, threads);
        if (!state.range(0)) (*objective)(v = start);
        state.ResumeTiming();
        // v is reset to start before each call, so both calls begin from the same parameters.
        benchmark::DoNotOptimize((*objective)(v = start));
    }
    fs::current_path(cwd);
    fs::remove_all(dir);
    state.SetLabel(std::string(state.range(0) ? "first evaluation, " : "later evaluation, ") +
                   std::to_string(threads) + " threads");
}

BENCHMARK(BM_Comptexc)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Coherexc)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Linescat)->Args({1, 1})->Args({1, 0})->Args({0, 1})->Args({0, 0})->Unit(benchmark::kMillisecond);
// Real time, since the work runs on several threads, and a single iteration.
BENCHMARK(BM_IntscatSteel)->Arg(1)->Arg(0)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_SsqrxiscatRxifit)
    ->Args({0, 1})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Unit(benchmark::kSecond)
    ->UseRealTime()
    ->Iterations(1);

}  // namespace
}  // namespace xrf

BENCHMARK_MAIN();
