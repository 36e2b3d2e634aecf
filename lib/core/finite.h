// The one check every program makes before it writes or prints a result: a
// NaN or an infinity is never presented as a result. The readers refuse the
// inputs that no run can use; what may still overflow on the way (sums of
// huge intensities, quotients of tiny ones) stops here, with a message that
// names the result.
//
//   const double r = finite_result(totint / bulkint, "Relative intensity of %s %s", sym, line);
//   std::fprintf(out, "%s %s %e\n", sym, line, r);
//
// Call it on each value just before the record or line that holds it is
// written: what was written before stays (the run ends, it does not undo).
#pragma once

namespace xrf {

// Returns v when it is finite. Otherwise ends the run (Fatal) with the one
// line "<what> is not a finite number \n", what formatted from fmt and its
// arguments as printf does; it names the result (the analyte line, the
// standard, the wavelength). The text is formatted only when v fails.
double finite_result(double v, const char* fmt, ...) __attribute__((format(printf, 2, 3)));

}  // namespace xrf
