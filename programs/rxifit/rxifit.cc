// rxifit: fits the free layer mass thicknesses and compound fractions of
// ./data/sample.dat to the measured relative intensities of the lines of
// ./data/lines.dat (primary and secondary fluorescence), logs the fit to
// ./data/converge.dat and prints computed against measured intensities, the
// fitted sample and the sum of squares; then fits again from there with the
// scatter terms in the intensities, logged anew, and prints again.
// XRF_THREADS sets the number of threads the second fit spreads the
// spectrum points over (the machine's cores by default; 1 gives the serial
// run).
#include <cstdio>
#include <functional>
#include <vector>

#include "core/error.h"
#include "core/parallel.h"
#include "programs/rxifit/fitrun.h"
#include "programs/rxifit/schedule.h"
#include "programs/rxifit/ssqrxi.h"
#include "programs/rxifit/ssqrxiscat.h"
#include "sample/compounds.h"

namespace xrf {
namespace {

const Profile& kProfile = kRxifit;

constexpr int kFirstFitCap = 400;
constexpr int kScatterFitCap = 50;

void print_banner() {
    const char* rule = "================================================\n";
    std::printf("%s", rule);
    std::printf("results with scattering taken into account\n");
    std::printf("%s", rule);
}

int rxifit() {
    const int threads = thread_count();
    FitRun run(kProfile);
    start_fit_run(run, true);
    pure_intensities(run);
    require_free_parameters(run);
    require_fit_quotients(run);

    Ssqrxi ssqrxi(run);
    const Objective objective = std::ref(ssqrxi);
    std::vector<double> p(static_cast<size_t>(run.nfree));
    getpars(run.csample, p);
    Simplex s = start_simplex(p, objective);
    run_fit(s, objective, FitSpec{kFirstFitCap, run.nlines(), "Warning maximum # iterations reached \n"});
    print_fit_report(run, s);

    print_banner();
    Ssqrxiscat ssqrxiscat(run, threads);
    const Objective scatter_objective = std::ref(ssqrxiscat);
    getpars(run.csample, p);
    Simplex s2 = start_simplex(p, scatter_objective);
    run_fit(s2, scatter_objective,
            FitSpec{kScatterFitCap, run.nlines(), "Warning maximum # iterations in scatter reached \n"});
    print_fit_report(run, s2);
    return 0;
}

}  // namespace
}  // namespace xrf

int main() {
    return xrf::run_main(xrf::rxifit);
}
