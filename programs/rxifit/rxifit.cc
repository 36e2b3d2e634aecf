// rxifit: fits the free layer mass thicknesses and compound fractions of
// ./data/sample.dat to the measured relative intensities of the lines of
// ./data/lines.dat (primary and secondary fluorescence), logs the fit to
// ./data/converge.dat and prints computed against measured intensities, the
// fitted sample and the sum of squares.
#include <functional>
#include <vector>

#include "core/error.h"
#include "programs/rxifit/fitrun.h"
#include "programs/rxifit/schedule.h"
#include "programs/rxifit/ssqrxi.h"
#include "sample/compounds.h"

namespace xrf {
namespace {

const Profile& kProfile = kRxifit;

constexpr int kFirstFitCap = 400;

int rxifit() {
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
    return 0;
}

}  // namespace
}  // namespace xrf

int main() {
    return xrf::run_main(xrf::rxifit);
}
