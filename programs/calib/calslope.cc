// calslope: calibration slopes of measured line intensities against the
// theoretical intensities of standards relative to the pure elements.
#include "calib/calib.h"
#include "core/error.h"

int main() {
    return xrf::run_main([] { return xrf::calib::calib_main(xrf::calib::kCalslopeVariant); });
}
