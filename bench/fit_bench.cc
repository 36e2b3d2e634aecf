// The composition fit on the rxifit example (examples/rxifit: 4 lines, 200
// spectrum points, 4 free parameters) with the generated atomic tables: one
// evaluation of the objective ssqrxi, the whole first fit (its evaluations
// counted), and reading the 99 form-factor files at start.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "intensity/formfactor.h"
#include "programs/rxifit/fitrun.h"
#include "programs/rxifit/schedule.h"
#include "programs/rxifit/ssqrxi.h"
#include "sample/compounds.h"

namespace xrf {
namespace {

namespace fs = std::filesystem;

// A working directory with the example's inputs and links to the tables.
struct Workdir {
    fs::path path;
    Workdir() {
        std::string tmpl = (fs::temp_directory_path() / "xrf-bench-XXXXXX").string();
        if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
        path = tmpl;
        const fs::path example = fs::path(XRF_SOURCE_DIR) / "examples/rxifit";
        fs::create_directories(path / "data");
        for (const char* rel : {"spectrum.dat", "data/pwsettings.dat", "data/complist.dat", "data/lines.dat",
                                "data/sample.dat"})
            fs::copy_file(example / rel, path / rel);
        for (const auto& e : fs::directory_iterator(XRF_ATOMDATA_DIR)) fs::create_symlink(e.path(), path / e.path().filename());
    }
    ~Workdir() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

// The example's run after its start steps, the working directory current.
struct Example {
    Workdir dir;
    FitRun run{kRxifit};
    Example() {
        fs::current_path(dir.path);
        start_fit_run(run, false);
        pure_intensities(run);
    }
};

Example& example() {
    static Example e;
    return e;
}

std::vector<double> start_parameters(const FitRun& run) {
    std::vector<double> p(static_cast<size_t>(run.nfree));
    getpars(run.csample, p);
    return p;
}

void BM_SsqrxiEvaluation(benchmark::State& state) {
    Example& e = example();
    Ssqrxi ssqrxi(e.run);
    const std::vector<double> p = start_parameters(e.run);
    Vertex v;
    for (size_t i = 0; i < p.size(); ++i) v.par[i] = p[i];
    ssqrxi(v);  // the per-line terms resolve at the first evaluation
    for (auto _ : state) {
        ssqrxi(v);
        benchmark::DoNotOptimize(v.val);
    }
}
BENCHMARK(BM_SsqrxiEvaluation)->Unit(benchmark::kMicrosecond);

// rxifit's first fit from the sample's start values, log and warning
// included; "evaluations" counts the objective's calls per fit.
void BM_FirstFit(benchmark::State& state) {
    Example& e = example();
    const CLayerSet start = e.run.csample;
    long calls = 0;
    int iterations = 0;
    for (auto _ : state) {
        e.run.csample = start;
        Ssqrxi ssqrxi(e.run);
        calls = 0;
        const Objective counted = [&](Vertex& v) {
            ++calls;
            return ssqrxi(v);
        };
        Simplex s = start_simplex(start_parameters(e.run), counted);
        run_fit(s, counted, FitSpec{400, e.run.nlines(), "Warning maximum # iterations reached \n"});
        iterations = s.iter;
        benchmark::DoNotOptimize(s.centroid.val);
    }
    e.run.csample = start;
    state.counters["evaluations"] = static_cast<double>(calls);
    state.counters["iterations"] = iterations;
}
BENCHMARK(BM_FirstFit)->Unit(benchmark::kMillisecond);

void BM_Readscatter(benchmark::State& state) {
    example();  // the working directory
    for (auto _ : state) {
        FormFactors ff;
        readscatter(ff, kRxifit);
        benchmark::DoNotOptimize(ff.energy(26, 1));
    }
}
BENCHMARK(BM_Readscatter)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace xrf

BENCHMARK_MAIN();
