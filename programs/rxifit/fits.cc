/*
 * Runs rxifit's start and its two fits on one FitRun: the first with Ssqrxi, the second with
 * Ssqrxiscat, starting from the parameters the first fit left in the compound sample. Both fits go
 * through fit_and_report, which reads the current free parameters, builds and runs a simplex, and
 * prints the report.
 */
#include "programs/rxifit/fits.h"

#include <cstdio>
#include <functional>
#include <vector>

#include "programs/rxifit/schedule.h"
#include "programs/rxifit/ssqrxi.h"
#include "programs/rxifit/ssqrxiscat.h"
#include "sample/compounds.h"

namespace xrf {
namespace {

constexpr int kFirstFitCap = 400;
constexpr int kScatterFitCap = 50;

void print_banner() {
    const char* rule = "================================================\n";
    std::printf("%s", rule);
    std::printf("results with scattering taken into account\n");
    std::printf("%s", rule);
}

// The fit of the free parameters from where the sample stands, with the
// objective, the cap and the cap warning given, then the report.
void fit_and_report(FitRun& run, const Objective& objective, int cap, const char* warning) {
    std::vector<double> p(static_cast<size_t>(run.nfree));
    // getpars reads the sample's current parameters, which is how the second fit starts where the
    // first one ended.
    getpars(run.csample, p);
    Simplex s = start_simplex(p, objective);
    // The tolerance count here is the number of lines, not nfree + 1 as in fitconc; the outcome is
    // dropped, and the cap warning is the only sign that the cap was reached.
    run_fit(s, objective, FitSpec{cap, run.nlines(), warning});
    print_fit_report(run, s);
}

}  // namespace

void start_rxifit(FitRun& run) {
    start_fit_run(run, true);
    pure_intensities(run);
    require_free_parameters(run);
    // This check follows pure_intensities because it tests the ipure values that step fills.
    require_fit_quotients(run);
}

void first_fit(FitRun& run) {
    Ssqrxi ssqrxi(run);
    fit_and_report(run, std::ref(ssqrxi), kFirstFitCap, "Warning maximum # iterations reached \n");
}

void second_fit(FitRun& run, int threads) {
    print_banner();
    Ssqrxiscat ssqrxiscat(run, threads);
    fit_and_report(run, std::ref(ssqrxiscat), kScatterFitCap, "Warning maximum # iterations in scatter reached \n");
}

}  // namespace xrf
