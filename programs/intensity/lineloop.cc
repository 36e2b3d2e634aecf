/*
 * Carries out the start, per-line and closing steps shared by the intensity programs. The order is
 * start_run, then read_sample, then for each line line_inputs, evaluation, the sums and
 * write_record, and finally close_uitvoer. TopLayerLine evaluates the primary terms of layer 0 and
 * of the pure element at a point, then feeds the sample primary into the secondary term.
 * sum_over_spectrum accumulates totint, secint and bulkint in spectrum file order.
 */
#include "programs/intensity/lineloop.h"

#include "core/error.h"
#include "core/finite.h"
#include "sample/elayers.h"
#include "sample/samplefiles.h"
#include "tables/loader.h"

namespace xrf {

IntensityRun start_run(const Profile& profile) {
    IntensityRun run;
    readspectrum();
    run.uitvoer = create_uitvoer();
    run.ad = std::make_unique<AtomicData>();
    readtables(*run.ad, profile);
    run.inputs = readsettings(profile, run.ad->elemtab);
    return run;
}

File create_uitvoer() {
    std::FILE* out = std::fopen(kUitvoerPath, "w");
    if (!out) fatal("Cannot create file %s \n", kUitvoerPath);
    return File(out);
}

void read_sample(IntensityRun& run, const Profile& profile) {
    simsample(run.sample, profile, run.ad->elemtab);
    if (run.sample.nlayers() == 0) fatal("Sample file %s holds no layers \n", kSimsamplePath);
}

LineInputs line_inputs(const IntensityRun& run, const LineRec& rec) { return line_inputs(run.ad->elemtab, rec); }

LineInputs line_inputs(const ElemTab& tab, const LineRec& rec) {
    LineInputs li;
    li.sym = tab.elemsym(rec.Z);
    li.line = rec.line;
    // The spectrum is read from file again for every line, so each line gets its own copy.
    li.spectrum = readspectrum();
    li.pure = newpurelayer(li.sym.c_str(), tab);
    return li;
}

TopLayerLine::TopLayerLine(const IntensityContext& ctx, const LineInputs& li, const ELayerSet& sample)
    : sample_(ctx, li.sym, li.line, getelayer(sample, 0)),
      pure_(ctx, li.sym, li.line, li.pure),
      secondary_(ctx, li.sym, li.line, sample, 0) {}

TopLayerPoint TopLayerLine::at(const SpecPt& p) {
    TopLayerPoint t{};
    t.Ps = sample_.evaluate(p.lambda) * p.intensity;
    t.Pp = pure_.evaluate(p.lambda) * p.intensity;
    // The secondary term needs the sample primary Ps, so it must be computed after t.Ps.
    t.S = secondary_.evaluate(p.lambda, t.Ps);
    return t;
}

LineSums sum_over_spectrum(TopLayerLine& terms, const Spectrum& spectrum) {
    LineSums s;
    for (const SpecPt& p : spectrum) {
        const TopLayerPoint t = terms.at(p);
        s.totint = (t.S + t.Ps) + s.totint;
        s.secint = t.S + s.secint;
        s.bulkint = t.Pp + s.bulkint;
    }
    return s;
}

LineSums finite_sums(const LineInputs& li, const LineSums& s) {
    const char* sym = li.sym.c_str();
    const char* line = li.line.c_str();
    finite_result(s.totint, "totint of %s %s", sym, line);
    finite_result(s.bulkint, "bulkint of %s %s", sym, line);
    finite_result(s.secint, "secint of %s %s", sym, line);
    return s;
}

double relative_intensity(const LineInputs& li, double num, double den) {
    // Only an exact 0 takes this path; a tiny nonzero den still divides and is then checked by
    // finite_result.
    if (den == 0.0) {
        std::printf("Pure-element intensity of %s %s is 0: relative intensity set to 0 \n", li.sym.c_str(),
                    li.line.c_str());
        return 0.0;
    }
    return finite_result(num / den, "Relative intensity of %s %s", li.sym.c_str(), li.line.c_str());
}

void write_record(IntensityRun& run, const LineInputs& li, double r) {
    std::fprintf(run.uitvoer.get(), "%s %s %e\n", li.sym.c_str(), li.line.c_str(), r);
}

void close_uitvoer(IntensityRun& run) {
    // The stream is released so File does not close it a second time, and ferror is read before
    // fclose because the stream may not be used after it is closed.
    std::FILE* f = run.uitvoer.release();
    const bool failed = std::ferror(f) != 0;
    if (std::fclose(f) != 0 || failed) fatal("Cannot write file %s \n", kUitvoerPath);
}

}  // namespace xrf
