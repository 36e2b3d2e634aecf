// caltrace: calibration slopes against the theoretical intensities of the
// standards themselves (not relative to the pure elements), with a trace of
// the fit on standard output.
#include "calib/calib.h"
#include "core/error.h"

int main() {
    return xrf::run_main([] { return xrf::calib::calib_main(xrf::calib::kCaltraceVariant); });
}
