/*
 * Calibrates each configured line against standards. For every standard read from the
 * concentration file and every line, a theory callback puts the standard's intensity, optionally
 * relative to the pure element, into T. The intensity file fills M with the measured values. Each
 * line then gets a least-squares slope through the origin, M ≈ s T, and its percent spread; these
 * go to the results and spread files, with one point file per line. calib_main binds spectrum_sums
 * as the theory, and calibrate accepts any TheoryFn with the same arguments.
 */
#include "calib/calib.h"

#include <cmath>
#include <new>

#include "core/error.h"
#include "core/finite.h"
#include "core/format.h"
#include "core/textio.h"
#include "intensity/primary.h"
#include "intensity/secondary.h"
#include "sample/compounds.h"
#include "sample/elayers.h"
#include "sample/fields.h"
#include "tables/loader.h"

namespace xrf::calib {

namespace {

// Closes a stream that was written: a write error or a failed close loses
// results, so both end the run.
void close_written(std::FILE* f) {
    // The error flag is read before fclose because the stream may not be used once closed.
    const bool failed = std::ferror(f) != 0;
    if (std::fclose(f) != 0 || failed) fatal("Problems with closing file \n");
}

File create(const std::string& path) {
    // Opening with "w" empties any existing file of that name.
    File f(std::fopen(path.c_str(), "w"));
    if (!f) fatal("Cannot open file %s\n", path.c_str());
    return f;
}

std::string line_label(const LineRec& r, const ElemTab& tab) {
    return cformat("%s %s", tab.elemsym(r.Z), r.line.c_str());
}

}  // namespace

void readstd(std::FILE* f, ELayerSet& out, CLayerSet& compounds, const Profile& profile, const ElemTab& tab) {
    // Reads one compound standard from the stream's current position, then converts it to elements
    // into out with the profile's converter.
    readsample(f, compounds, profile, kConcsetPath);
    switch (profile.converter) {
    case Converter::Comp2elem:
        comp2elem(compounds, out, tab);
        break;
    case Converter::Convcomp:
        convcomp(compounds, out, tab);
        break;
    }
}

int read_standard_count(std::FILE* f) {
    FieldReader in(f, kConcsetPath);
    const int n = in.integer("number of standards");
    // The count must lie between 2 and kMaxStandards; two is also the least the spread's n - 1
    // divisor allows.
    if (n > kMaxStandards) fatal("More than %d standards in %s: %d \n", kMaxStandards, kConcsetPath, n);
    if (n < 2) fatal("At least 2 standards needed in %s, found %d \n", kConcsetPath, n);
    return n;
}

void read_intset(std::FILE* f, Matrix& M) {
    WordReader in(f, kIntsetPath);
    // The caller fixes the shape: one row per standard, one column per line, so the file lists
    // standards in order, each with all its line intensities.
    const int n_standards = static_cast<int>(M.size());
    const int n_lines = M.empty() ? 0 : static_cast<int>(M[0].size());
    std::string w;
    for (int i = 0; i < n_standards; ++i) {
        for (int j = 0; j < n_lines; ++j) {
            if (!in.word(w))
                fatal("%s ends before the intensity of line %d in standard %d \n", kIntsetPath, j, i);
            double v = 0.0;
            size_t used = 0;
            // A word counts only if it parses whole as a finite number; "1.5x" is refused.
            if (!scan_double(w, v, &used) || used != w.size() || !std::isfinite(v))
                fatal("%s: intensity of line %d in standard %d is not a number: %s \n", kIntsetPath, j, i,
                      w.c_str());
            M[static_cast<size_t>(i)][static_cast<size_t>(j)] = v;
        }
    }
    // A word after the last expected one ends the run, so the file's count must match exactly.
    if (in.word(w))
        fatal("%s holds more than the %d intensities of %d standards and %d lines \n", kIntsetPath,
              n_standards * n_lines, n_standards, n_lines);
}

double line_slope(const Matrix& T, const Matrix& M, int j, const std::string& label, bool trace) {
    const size_t c = static_cast<size_t>(j);
    double A = 0.0;
    double B = 0.0;
    for (size_t i = 0; i < T.size(); ++i) {
        if (trace) std::printf("sample %d rxi %g meas %g\n", static_cast<int>(i), T[i][c], M[i][c]);
        // Least squares through the origin: s = sum M T / sum T^2; e.g. T = (1, 2) and M = (2,
        // 4.2) give A = 10.4, B = 5, s = 2.08.
        A = A + M[i][c] * T[i][c];
        B = B + T[i][c] * T[i][c];
    }
    if (B == 0.0) fatal("Line %d (%s) has theoretical intensity 0 in every standard: no slope \n", j, label.c_str());
    return finite_result(A / B, "Line %d (%s): the slope", j, label.c_str());
}

double line_spread(const Matrix& T, const Matrix& M, int j, double s, const std::string& label) {
    const size_t c = static_cast<size_t>(j);
    const size_t n = T.size();
    if (n < 2) fatal("Line %d (%s): at least 2 standards needed for the spread of the slope \n", j, label.c_str());
    if (s == 0.0) fatal("Line %d (%s) has slope 0: no relative spread \n", j, label.c_str());
    double B = 0.0;
    double R = 0.0;
    for (size_t i = 0; i < n; ++i) {
        B = B + T[i][c] * T[i][c];
        const double d = s * T[i][c] - M[i][c];
        R = R + d * d;
    }
    // The residual variance over n - 1, divided by sum T^2, is the slope's variance, reported as a
    // percentage of s. In the example, residuals 0.08 and -0.04 give R = 0.008, V = 0.0016 and a
    // spread of 100 * 0.04 / 2.08 ≈ 1.92 %.
    const double V = R / static_cast<double>(n - 1) / B;
    return finite_result(100.0 * std::sqrt(V) / s, "Line %d (%s): the spread of the slope", j, label.c_str());
}

std::vector<double> line_slopes(const Matrix& T, const Matrix& M, const std::vector<std::string>& labels,
                                bool trace) {
    std::vector<double> slopes(labels.size());
    for (size_t j = 0; j < slopes.size(); ++j) slopes[j] = line_slope(T, M, static_cast<int>(j), labels[j], trace);
    return slopes;
}

std::vector<double> line_spreads(const Matrix& T, const Matrix& M, const std::vector<double>& slopes,
                                 const std::vector<std::string>& labels) {
    std::vector<double> spreads(slopes.size());
    for (size_t j = 0; j < spreads.size(); ++j)
        spreads[j] = line_spread(T, M, static_cast<int>(j), slopes[j], labels[j]);
    return spreads;
}

void write_calibres(const CalibVariant& v, const std::vector<double>& slopes, File calres, File intset) {
    for (const double s : slopes) std::fprintf(calres.get(), "%e\n", s);
    std::fflush(calres.get());
    if (v.fit_trace) std::printf("Na flush\n");
    close_written(calres.release());
    if (v.fit_trace) std::printf("na close fpcalres \n");
    // The intensity file was only read, so its handle is just dropped here.
    intset.reset();
    if (v.fit_trace) std::printf("Na printen calibres.dat \n");
}

void write_spreads_and_points(const CalibVariant& v, const Matrix& T, const Matrix& M,
                              const std::vector<double>& slopes, const std::vector<double>& spreads) {
    // Created only after every spread is known, so a line that fails its spread leaves no spread
    // file.
    File stdev = create(kStdevcalPath);
    for (size_t j = 0; j < spreads.size(); ++j)
        std::fprintf(stdev.get(), "Lijn nr %d stdev slope %e procent\n", static_cast<int>(j), spreads[j]);
    std::fflush(stdev.get());
    close_written(stdev.release());

    for (size_t j = 0; j < slopes.size(); ++j) {
        const double s = slopes[j];
        if (v.fit_trace) std::printf("%g \n", s);
        // One point file per line, named from its index; each row holds one standard's
        // theoretical, measured and fitted intensity, e.g. 1 2 2.08.
        File points = create(cformat(kPointFileFormat, static_cast<int>(j)));
        for (size_t i = 0; i < T.size(); ++i)
            std::fprintf(points.get(), "%g %g %g\n", T[i][j], M[i][j], s * T[i][j]);
        close_written(points.release());
    }
}

LineSums spectrum_sums(const IntensityContext& ctx, const CalibVariant& v, const char* sym, const char* line,
                       const ELayerSet& standard, const ELayer& pure, const Spectrum& spectrum) {
    // The analyte's primary term is set up twice, in layer 0 of the standard and in the pure
    // layer; enhancement comes only from the standard, so P sums primary excitation alone.
    PrimaryLine in_standard(ctx, sym, line, getelayer(standard, 0));
    PrimaryLine in_pure(ctx, sym, line, pure);
    EnhancerSet enhancers(ctx, sym, line, standard, 0);
    LineSums sums;
    for (size_t k = 0; k < spectrum.size(); ++k) {
        const SpecPt& pt = spectrum[k];
        if (v.point_line)
            std::printf("Voor pilamba i is %d en intens %g lamda %g\n", static_cast<int>(k), pt.intensity, pt.lambda);
        // Every term is weighted by the point's tube intensity, and the standard's enhancement
        // takes that point's primary value p.
        const double p = in_standard.evaluate(pt.lambda) * pt.intensity;
        const double q = in_pure.evaluate(pt.lambda) * pt.intensity;
        const double e = enhancers.evaluate(pt.lambda, p);
        sums.S = sums.S + (p + e);
        sums.P = sums.P + q;
    }
    return sums;
}

CalibInputs load_inputs(const CalibVariant& v) {
    CalibInputs in;
    readspectrum();  // only its point count matters here; each line reads it anew
    in.ad = std::make_unique<AtomicData>();
    // The tables are read before the settings, which are read against the element table.
    readtables(*in.ad, v.profile);
    in.run = readsettings(v.profile, in.ad->elemtab);
    return in;
}

int calibrate(const CalibVariant& v, const CalibInputs& in, const TheoryFn& theory) {
    const ElemTab& tab = in.ad->elemtab;
    const std::vector<LineRec>& lines = in.run.lines;
    const size_t nlines = lines.size();

    File concset = openfile(kConcsetPath);
    const int n = read_standard_count(concset.get());
    std::vector<Standard> standards(static_cast<size_t>(n));
    Matrix T;
    Matrix M;
    for (int i = 0; i < n; ++i) {
        try {
            // Each standard adds one row of nlines to T and to M; an allocation failure ends the
            // run with the program's malloc message.
            T.emplace_back(nlines);
            M.emplace_back(nlines);
        } catch (const std::bad_alloc&) {
            fatal("error in malloc \n");
        }
        Standard& st = standards[static_cast<size_t>(i)];
        // Standards are read one after another from the same stream, right after the count.
        readstd(concset.get(), st.elements, st.compounds, v.profile, tab);
        for (size_t j = 0; j < nlines; ++j) {
            const char* sym = tab.elemsym(lines[j].Z);
            const char* line = lines[j].line.c_str();
            // The tube spectrum is read anew for every pair of standard and line, n times nlines
            // reads in all.
            const Spectrum spectrum = readspectrum();
            const ELayer pure = newpurelayer(sym, tab);
            const LineSums sums = theory(sym, line, st.elements, pure, spectrum);
            // In relative mode T is S / P, the standard's intensity as a fraction of the pure
            // element's, so a P of 0 is refused first; otherwise T is S itself.
            if (v.relative && sums.P == 0.0)
                fatal("Line %d (%s %s): pure-element intensity 0, the spectrum does not excite the line \n",
                      static_cast<int>(j), sym, line);
            T[static_cast<size_t>(i)][j] =
                finite_result(v.relative ? sums.S / sums.P : sums.S,
                              "Line %d (%s %s): theoretical intensity in standard %d", static_cast<int>(j), sym, line, i);
        }
    }
    if (std::fclose(concset.release()) != 0) fatal("Problems with closing file \n");

    // calibres.dat is created as soon as intset.dat is open, before anything
    // is read from it. Every slope is written before any spread is formed: a
    // line of slope 0 (nothing measured) has no relative spread and ends the
    // run after calibres.dat, before stdevcal.dat.
    File intset = openfile(kIntsetPath);
    File calres = create(kCalibresPath);
    read_intset(intset.get(), M);
    std::vector<std::string> labels;
    for (const LineRec& r : lines) labels.push_back(line_label(r, tab));
    const std::vector<double> slopes = line_slopes(T, M, labels, v.fit_trace);
    write_calibres(v, slopes, std::move(calres), std::move(intset));
    const std::vector<double> spreads = line_spreads(T, M, slopes, labels);
    write_spreads_and_points(v, T, M, slopes, spreads);
    return 0;
}

int calib_main(const CalibVariant& v) {
    const CalibInputs in = load_inputs(v);
    const IntensityContext ctx(v.profile, *in.ad, in.run.settings);
    // The lambda captures ctx and v by reference; both outlive calibrate, which returns before
    // calib_main does.
    const TheoryFn theory = [&](const char* sym, const char* line, const ELayerSet& standard, const ELayer& pure,
                                const Spectrum& spectrum) {
        return spectrum_sums(ctx, v, sym, line, standard, pure, spectrum);
    };
    return calibrate(v, in, theory);
}

}  // namespace xrf::calib
