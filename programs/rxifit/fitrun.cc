/*
 * Implements the run's start steps, the checks made before a fit and the fit report over a single
 * FitRun. The order of start_fit_run matters: the line count comes from the settings, so the
 * per-line arrays, the measured values and the spectra follow read_settings. The absorption table
 * needs both the element sample and the point count from the first spectrum read. pure_intensities
 * needs the context and the line tables, which refer to ad and mutab. The checks and the report
 * only read the run, and every failure ends through fatal.
 */
#include "programs/rxifit/fitrun.h"

#include <cmath>
#include <string>
#include <utility>

#include "core/error.h"
#include "core/finite.h"
#include "sample/compounds.h"
#include "sample/elayers.h"
#include "tables/files.h"
#include "tables/loader.h"

namespace xrf {

namespace {

std::string sample_path() { return std::string(kDataDir) + kSampleName; }

const char* line_sym(const FitRun& run, int i) {
    // Looks up line i's element symbol by its Z in the loaded element table; i must be a valid
    // line index.
    return run.ad->elemtab.elemsym(run.inputs.lines[static_cast<size_t>(i)].Z);
}

const char* line_name(const FitRun& run, int i) { return run.inputs.lines[static_cast<size_t>(i)].line.c_str(); }

}  // namespace

void read_start_spectrum(FitRun& run) {
    run.nspec = static_cast<int>(readspectrum().size());
    // The bound is checked before fill_mutab sizes the table by nspec; a spectrum of kMaxPoints +
    // 1 points stops the run here.
    if (run.nspec > MuLineTable::kMaxPoints)
        fatal("Number of points %d in spectrum.dat is above the %d of the per-line absorption table \n", run.nspec,
              MuLineTable::kMaxPoints);
}

void load_tables(FitRun& run) {
    auto fresh = std::make_unique<AtomicData>();
    readtables(*fresh, run.profile);
    // A reload fills the run's own object: everything built from the run
    // before it refers to that object, and so reads the new tables.
    if (run.ad)
        *run.ad = std::move(*fresh);
    else
        run.ad = std::move(fresh);
}

void read_settings(FitRun& run) { run.inputs = readsettings(run.profile, run.ad->elemtab); }

void read_formfactors(FitRun& run) { readscatter(run.formfactors, run.profile); }

void alloc_line_arrays(FitRun& run) {
    const size_t n = static_cast<size_t>(run.nlines());
    // assign both sizes and zeroes each array, so a second call resets every value to 0.0.
    run.rxi.assign(n, 0.0);
    run.rxi_calc.assign(n, 0.0);
    run.ipure.assign(n, 0.0);
    run.isample.assign(n, 0.0);
}

void read_measured(FitRun& run) {
    const File f = openfile(kLinesPath);
    // readrximeas is given nlines, so this step must follow read_settings; its result replaces the
    // zeroed rxi.
    run.rxi = readrximeas(f.get(), run.nlines(), run.profile);
}

void read_line_spectra(FitRun& run) {
    // The list is cleared first, so a repeated call leaves one copy per line rather than appending
    // more.
    run.spectra.clear();
    for (int i = 0; i < run.nlines(); ++i) run.spectra.push_back(readspectrum());
}

void read_sample(FitRun& run) {
    const std::string path = sample_path();
    const File f = openfile(path);
    // The count of free parameters comes from readsample's return value.
    run.nfree = readsample(f.get(), run.csample, run.profile, path);
}

void convert_sample(FitRun& run) { comp2elem(run.csample, run.esample, run.ad->elemtab); }

void fill_mutab(FitRun& run) {
    // Room for the lines read (the line list is bounded by the profile's
    // capacity when it is read): the cells are lines x 103 x points.
    run.mutab = std::make_unique<MuLineTable>(run.nlines(), run.nspec);
    // fillmutab reads the element sample, the line spectra and the element absorption table, so it
    // must follow convert_sample and read_line_spectra.
    run.mutab->fillmutab(run.esample, run.nlines(), run.spectra, run.ad->emutab);
}

void start_fit_run(FitRun& run, bool with_formfactors) {
    read_start_spectrum(run);
    load_tables(run);
    read_settings(run);
    if (with_formfactors) read_formfactors(run);
    alloc_line_arrays(run);
    read_measured(run);
    read_line_spectra(run);
    read_sample(run);
    convert_sample(run);
    fill_mutab(run);
}

double pure_intensity(const IntensityContext& ctx, const LineTables& tabs, int line) {
    const ELayer pure = newpurelayer(ctx.ad.elemtab.elemsym(tabs.lines[static_cast<size_t>(line)].Z), ctx.ad.elemtab);
    const Spectrum& spectrum = tabs.spectra[static_cast<size_t>(line)];
    double sum = 0.0;
    for (size_t c = 0; c < spectrum.size(); ++c)
        sum = sum + primint(ctx, tabs, line, static_cast<int>(c), pure) * spectrum[c].intensity;
    return sum;
}

void pure_intensities(FitRun& run) {
    // The context is taken once before the loop; it refers to the run's ad, which the loop does
    // not replace.
    const IntensityContext ctx = run.context();
    for (int i = 0; i < run.nlines(); ++i) {
        // The line's copy is read again before its intensity is computed, and line_tables() is
        // built after that, so pure_intensity sums over the fresh copy.
        run.spectra[static_cast<size_t>(i)] = readspectrum();
        run.ipure[static_cast<size_t>(i)] = pure_intensity(ctx, run.line_tables(), i);
    }
}

void require_top_thickness(const FitRun& run) {
    // Only the top layer is checked, and a sample without layers passes.
    if (run.csample.nlayers() > 0 && run.csample.layers[0].massthickness == 0.0)
        fatal("Sample file %s: the top layer has mass thickness 0 \n", sample_path().c_str());
}

void require_free_parameters(const FitRun& run) {
    if (run.nfree == 0) fatal("Sample %s has no free parameter: nothing to fit \n", sample_path().c_str());
}

void require_measured(const FitRun& run, const char* user) {
    for (int i = 0; i < run.nlines(); ++i) {
        const char* sym = line_sym(run, i);
        const char* name = line_name(run, i);
        const double r = run.rxi[static_cast<size_t>(i)];
        // Zero is tested first; a NaN is not equal to 0, so it falls through to the finiteness
        // test.
        if (r == 0.0) fatal("Measured relative intensity of %s %s is 0: %s cannot divide by it \n", sym, name, user);
        if (!std::isfinite(r)) fatal("Measured relative intensity of %s %s is not a finite number \n", sym, name);
    }
}

void require_fit_quotients(const FitRun& run) {
    if (run.nlines() == 0) fatal("No lines to fit in %s \n", kLinesPath);
    require_measured(run, "the fit");
    for (int i = 0; i < run.nlines(); ++i) {
        const char* sym = line_sym(run, i);
        const char* name = line_name(run, i);
        // findelem is called only for its failure on a missing analyte; its result is unused, and
        // the check is skipped when the element sample has no layers.
        if (run.esample.nlayers() > 0) findelem(getelayer(run.esample, 0), sym, run.profile.missing_element);
        const double p = run.ipure[static_cast<size_t>(i)];
        if (p == 0.0) fatal("Pure-element intensity of %s %s is 0: no spectrum point excites the line \n", sym, name);
        if (!std::isfinite(p)) fatal("Pure-element intensity of %s %s is not a finite number \n", sym, name);
    }
}

namespace {

// Every number of the report passes finite_result before any is printed.
void require_finite_report(const FitRun& run, const Simplex& s) {
    // finite_result is used here only for its check, and nothing is printed until every value has
    // passed, so one bad number stops the report before any output.
    for (int i = 0; i < run.nlines(); ++i)
        finite_result(run.rxi_calc[static_cast<size_t>(i)], "Computed relative intensity of %s %s", line_sym(run, i),
                      line_name(run, i));
    for (int l = 0; l < run.csample.nlayers(); ++l) {
        const CLayer& layer = run.csample.layers[static_cast<size_t>(l)];
        finite_result(layer.massthickness, "Mass thickness of layer %d", l);
        for (const Comp& c : layer.comps) finite_result(c.wfract, "Fraction of compound %s", c.name.c_str());
    }
    finite_result(s.centroid.val, "Sum of squares");
}

}  // namespace

void print_fit_report(const FitRun& run, const Simplex& s) {
    require_finite_report(run, s);
    std::printf("\n");
    for (int i = 0; i < run.nlines(); ++i)
        std::printf("Line  %s %s RXI found %g RXI meas %g\n", line_sym(run, i), line_name(run, i),
                    run.rxi_calc[static_cast<size_t>(i)], run.rxi[static_cast<size_t>(i)]);
    std::printf("\n");
    fprintlayers(stdout, run.csample);
    std::printf("Ssq is %g\n", s.centroid.val);
}

}  // namespace xrf
