// rxifit: fits the free layer mass thicknesses and compound fractions of
// ./data/sample.dat to the measured relative intensities of the lines of
// ./data/lines.dat (primary and secondary fluorescence), logs the fit to
// ./data/converge.dat and prints computed against measured intensities, the
// fitted sample and the sum of squares; then fits again from there with the
// scatter terms in the intensities, logged anew, and prints again.
// XRF_THREADS sets the number of threads the second fit spreads the
// spectrum points over (the machine's cores by default; 1 gives the serial
// run).
#include "core/error.h"
#include "core/parallel.h"
#include "programs/rxifit/fits.h"

namespace xrf {
namespace {

int rxifit() {
    const int threads = thread_count();
    FitRun run(kRxifit);
    start_rxifit(run);
    first_fit(run);
    second_fit(run, threads);
    return 0;
}

}  // namespace
}  // namespace xrf

int main() {
    return xrf::run_main(xrf::rxifit);
}
