// The run of the fit family (rxifit, alphaconc, alphathick, alphafit): the
// atomic tables, settings and lines, the measured relative intensities, one
// spectrum copy per line, the compound and the element sample, the per-line
// absorption table and the per-line result arrays, filled by start steps
// that each program lists in its own order, and the report of a fit.
#pragma once

#include <cstdio>
#include <memory>
#include <vector>

#include "core/profile.h"
#include "intensity/context.h"
#include "intensity/formfactor.h"
#include "intensity/primary.h"
#include "numeric/simplex.h"
#include "sample/layers.h"
#include "tables/atomic_data.h"
#include "tables/inputs.h"
#include "tables/mass_absorption.h"

namespace xrf {

inline constexpr const char* kLinesPath = "./data/lines.dat";
inline constexpr const char* kDataDir = "./data/";
inline constexpr const char* kSampleName = "sample.dat";

struct FitRun {
    explicit FitRun(const Profile& p) : profile(p) {}
    FitRun(const FitRun&) = delete;
    FitRun& operator=(const FitRun&) = delete;

    const Profile& profile;
    std::unique_ptr<AtomicData> ad;  // the atomic tables
    RunInputs inputs;                // settings and line list
    int nspec = 0;                   // points of the tube spectrum
    FormFactors formfactors;         // read by the programs with scatter terms only

    // Per line, index as in the line list.
    std::vector<double> rxi;       // measured relative intensity
    std::vector<double> rxi_calc;  // computed relative intensity of the last evaluation
    std::vector<double> ipure;     // pure-element intensity
    std::vector<double> isample;   // sample intensity of the last evaluation
    Spectra spectra;               // each line's own copy of the tube spectrum

    CLayerSet csample;  // the sample as read, later the fit's parameters
    int nfree = 0;      // its free parameters
    ELayerSet esample;  // its element form
    std::unique_ptr<MuLineTable> mutab;

    int nlines() const { return inputs.nlines(); }
    // The intensity terms' view of the run; valid while the run lives.
    IntensityContext context() const { return IntensityContext(profile, *ad, inputs.settings); }
    LineTables line_tables() const { return LineTables{inputs.lines, spectra, *mutab}; }
};

// --- start steps, in the order of the programs' lists ----------------------

// The tube spectrum read once; only its point count stays in use. Fatal
// above MuLineTable::kMaxPoints points.
void read_start_spectrum(FitRun& run);
// Every atomic table (readtables). Loaded again, the tables take the place
// of the old ones in the same AtomicData, so that the context, objectives
// and plans built from the run before keep valid references.
void load_tables(FitRun& run);
// ./data/pwsettings.dat and the line list ./data/lines.dat.
void read_settings(FitRun& run);
// The coherent-scatter form-factor tables.
void read_formfactors(FitRun& run);
// rxi, rxi_calc, ipure and isample, one 0.0 per line.
void alloc_line_arrays(FitRun& run);
// rxi from the last column of ./data/lines.dat.
void read_measured(FitRun& run);
// One spectrum copy per line, each its own read of spectrum.dat.
void read_line_spectra(FitRun& run);
// The compound sample ./data/sample.dat (with nfree).
void read_sample(FitRun& run);
// The element sample from it (comp2elem; its sum is not used).
void convert_sample(FitRun& run);
// The per-line absorption table for the element sample's elements.
void fill_mutab(FitRun& run);

// The steps every program of the family runs first, in this order: the
// tube spectrum, the tables, the settings and lines, the form factors (when
// with_formfactors), the arrays, rxi, the spectra, the sample, its element
// form and the absorption table.
void start_fit_run(FitRun& run, bool with_formfactors);

// The intensity of line `line`'s pure element (one element, fraction 1.0,
// 100 g/cm^2): the sum over the points of the line's spectrum copy of
// primint * intensity, in point order; primary term only.
double pure_intensity(const IntensityContext& ctx, const LineTables& tabs, int line);

// ipure of every line: its spectrum read anew and its pure intensity.
void pure_intensities(FitRun& run);

// --- what a fit needs before it starts -------------------------------------

// A top layer of mass thickness 0 emits nothing, and the iterations
// would have no intensity to compare: fatal.
void require_top_thickness(const FitRun& run);

// A sample without a free parameter has nothing to fit: fatal.
void require_free_parameters(const FitRun& run);

// The quotients of the objective must be defined for every line: fatal for
// a measured relative intensity of 0 or one that is not finite, for an
// analyte that the top layer lacks ("Element %s not in layer \n"), and for a
// pure-element intensity of 0 (no spectrum point excites the line) or one
// that is not finite. Also fatal for an empty line list.
void require_fit_quotients(const FitRun& run);

// The measured part of those checks, for every line: fatal for a measured
// relative intensity of 0 ("... is 0: <user> cannot divide by it", user
// naming what divides by it) or one that is not finite.
void require_measured(const FitRun& run, const char* user);

// --- report ----------------------------------------------------------------

// Computed against measured relative intensity of every line, the compound
// sample and "Ssq is %g\n" with the value at the simplex centre. Fatal
// (finite_result), with nothing printed, when one of those numbers is not
// finite.
void print_fit_report(const FitRun& run, const Simplex& s);

}  // namespace xrf
