// Calibration of measured line intensities against theoretical ones, from a
// set of standards of known composition (calslope, caltrace).
//
// For every standard of ./data/concset.dat and every analyte line of
// ./data/deflines.dat the theoretical intensity T of the line is the primary
// plus secondary fluorescence of the standard summed over the tube spectrum
// (S): in calslope relative to the primary intensity of the pure element
// (T = S / P), in caltrace undivided (T = S). Per line a straight line
// through the origin, measured = slope x theoretical, is fitted to the
// measured intensities of ./data/intset.dat:
//
//   s = A / B,  A = sum_i M_i T_i,  B = sum_i T_i^2,
//   V = R / (N - 1) / B,  R = sum_i (s T_i - M_i)^2,
//
// V being the variance of the slope; the relative standard deviation
// 100 sqrt(V) / s is given in percent. Results: ./data/calibres.dat (the
// slopes), ./data/stdevcal.dat (the spreads) and ./data/calib<j>.dat (the
// points of line j).
#pragma once

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/profile.h"
#include "intensity/context.h"
#include "sample/layers.h"
#include "tables/atomic_data.h"
#include "tables/files.h"
#include "tables/inputs.h"

namespace xrf::calib {

// What separates the two calibration programs.
struct CalibVariant {
    const Profile& profile;
    bool relative;    // T = S / P, relative to the pure element; otherwise T = S
    bool point_line;  // "Voor pilamba i is %d en intens %g lamda %g\n" at every spectrum point
    bool fit_trace;   // the fit's sample lines, its closing steps and the slopes on standard output
};

inline constexpr CalibVariant kCalslopeVariant{kCalslope, true, true, false};
inline constexpr CalibVariant kCaltraceVariant{kCaltrace, false, false, true};

inline constexpr int kMaxStandards = 40;
inline constexpr const char* kConcsetPath = "./data/concset.dat";
inline constexpr const char* kIntsetPath = "./data/intset.dat";
inline constexpr const char* kCalibresPath = "./data/calibres.dat";
inline constexpr const char* kStdevcalPath = "./data/stdevcal.dat";
inline constexpr const char* kPointFileFormat = "./data/calib%1d.dat";

// Intensities by standard and line: m[i][j] for standard i, analyte line j.
using Matrix = std::vector<std::vector<double>>;

// One standard: its one-layer compound sample and the element sample made
// from it.
struct Standard {
    CLayerSet compounds;
    ELayerSet elements;
};

// Reads the next one-layer standard block from the open stream into
// compounds and converts it into out with the program's converter.
void readstd(std::FILE* f, ELayerSet& out, CLayerSet& compounds, const Profile& profile, const ElemTab& tab);

// The number of standards, the first field of ./data/concset.dat. Fatal
// unless it is an integer from 2 to 40: the spread needs N - 1 > 0.
int read_standard_count(std::FILE* f);

// Fills M, one row per standard of one value per line, with the measured
// intensities: finite numbers, standard-major, line breaks free. Fatal when
// the file ends early, when a field is not a finite number, or when more
// fields follow.
void read_intset(std::FILE* f, Matrix& M);

// The slope of line j of M against T through the origin, A / B summed over
// the standards in order; with trace "sample %d rxi %g meas %g\n" per
// standard as it is added. Fatal when every T of the line is 0 (B = 0).
// label names the line in the message ("Fe ka").
double line_slope(const Matrix& T, const Matrix& M, int j, const std::string& label, bool trace);

// The relative standard deviation of slope s of line j in percent,
// 100 sqrt(R / (N - 1) / B) / s. Fatal when s is 0 (every measured
// intensity 0) or the result is not finite.
double line_spread(const Matrix& T, const Matrix& M, int j, double s, const std::string& label);

// The slopes of every line in order, each with its trace.
std::vector<double> line_slopes(const Matrix& T, const Matrix& M, const std::vector<std::string>& labels,
                                bool trace);

// The spreads of every line in order, from its slope.
std::vector<double> line_spreads(const Matrix& T, const Matrix& M, const std::vector<double>& slopes,
                                 const std::vector<std::string>& labels);

// Writes the slopes to ./data/calibres.dat, created before intset was read,
// and closes it, then intset, with the closing trace of caltrace.
void write_calibres(const CalibVariant& v, const std::vector<double>& slopes, File calres, File intset);

// Writes ./data/stdevcal.dat from the spreads, then the point files of
// every line (caltrace printing each slope before its file).
void write_spreads_and_points(const CalibVariant& v, const Matrix& T, const Matrix& M,
                              const std::vector<double>& slopes, const std::vector<double>& spreads);

// The sums of one analyte line in one standard over the spectrum: S of the
// standard's layer 0 (primary plus secondary) and P of the pure element.
struct LineSums {
    double S = 0.0;
    double P = 0.0;
};

// The spectrum loop of one standard and one analyte line, given the
// analyte's symbol, the line name, the standard, the pure-element layer and
// the spectrum copy.
using TheoryFn =
    std::function<LineSums(const char* sym, const char* line, const ELayerSet& standard, const ELayer& pure,
                           const Spectrum& spectrum)>;

// The theoretical sums of the programs: at every spectrum point k (lambda_k,
// I_k) in order, calslope first printing "Voor pilamba i is %d en intens %g
// lamda %g\n",
//   p = pilabda(standard layer 0) I_k,  q = pilabda(pure) I_k,
//   e = enhsumwl(standard, layer 0, p),  S += p + e,  P += q,
// with the pilabda trace lines and the message for an analyte the standard
// lacks at every call. The lookups by name are made once per call of this
// function (resolved per-line forms), not per point.
LineSums spectrum_sums(const IntensityContext& ctx, const CalibVariant& v, const char* sym, const char* line,
                       const ELayerSet& standard, const ELayer& pure, const Spectrum& spectrum);

// What the run reads before the standards: the atomic tables, the settings
// and the line list.
struct CalibInputs {
    std::unique_ptr<AtomicData> ad;
    RunInputs run;
};

// Reads spectrum.dat once, loads the atomic tables and reads the settings
// and ./data/deflines.dat, in this order.
CalibInputs load_inputs(const CalibVariant& v);

// The run after load_inputs: the standards and their theoretical
// intensities, the measured intensities, the fits and the result files.
// Returns the exit status.
int calibrate(const CalibVariant& v, const CalibInputs& in, const TheoryFn& theory);

// The whole program in the working directory.
int calib_main(const CalibVariant& v);

}  // namespace xrf::calib
