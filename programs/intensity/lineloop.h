// What the intensity programs (intsplit, intscat, intlayer) share: the start
// steps, the inputs of one analyte line, the terms of a spectrum point in
// the top layer and the result file "uitvoer".
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "core/profile.h"
#include "intensity/context.h"
#include "intensity/primary.h"
#include "intensity/secondary.h"
#include "sample/layers.h"
#include "tables/atomic_data.h"
#include "tables/files.h"
#include "tables/inputs.h"

namespace xrf {

inline constexpr const char* kUitvoerPath = "uitvoer";

// A run after its start steps.
struct IntensityRun {
    std::unique_ptr<AtomicData> ad;
    RunInputs inputs;  // settings and line list
    ELayerSet sample;
    File uitvoer;      // the result file, open for writing
};

// The start steps before the sample, in this order: the tube spectrum read
// once and dropped (so that a missing or short spectrum.dat ends the run
// before "uitvoer" is touched), "uitvoer" created or truncated ("Cannot
// create file uitvoer \n" when it cannot be), the atomic tables, the
// settings and the line list.
IntensityRun start_run(const Profile& profile);

// "uitvoer" created or truncated and open for writing ("Cannot create file
// uitvoer \n" when it cannot be).
File create_uitvoer();

// ./data/simsampl.dat into the element sample; a sample without layers is
// fatal.
void read_sample(IntensityRun& run, const Profile& profile);

// The inputs of one analyte line, serving that line only: its symbol and
// line name, the tube spectrum read anew and the pure-element layer.
struct LineInputs {
    std::string sym;
    std::string line;
    Spectrum spectrum;
    ELayer pure;
};
LineInputs line_inputs(const IntensityRun& run, const LineRec& rec);
LineInputs line_inputs(const ElemTab& tab, const LineRec& rec);

// The terms of one spectrum point, each weighted by the point's intensity.
struct TopLayerPoint {
    double Ps;  // primary intensity of the sample's top layer
    double Pp;  // primary intensity of the pure element
    double S;   // secondary intensity of the top layer, driven by Ps
};

// The primary and secondary terms of one analyte line in layer 0 of the
// sample and in the pure element, resolved once for the line. at() makes the
// calls in the order sample primary, pure primary, sample secondary.
class TopLayerLine {
public:
    TopLayerLine(const IntensityContext& ctx, const LineInputs& li, const ELayerSet& sample);
    TopLayerPoint at(const SpecPt& p);

private:
    PrimaryLine sample_;
    PrimaryLine pure_;
    EnhancerSet secondary_;
};

// The sums of one analyte line over the spectrum points, in file order.
struct LineSums {
    double totint = 0.0;   // sample: primary plus secondary
    double bulkint = 0.0;  // pure element
    double secint = 0.0;   // sample: secondary alone
};
LineSums sum_over_spectrum(TopLayerLine& terms, const Spectrum& spectrum);

// s, once each of its sums has passed finite_result ("totint of Fe ka is not
// a finite number \n"); check before the sums are printed.
LineSums finite_sums(const LineInputs& li, const LineSums& s);

// num / den, checked by finite_result ("Relative intensity of Fe ka is not a
// finite number \n"). A line that the pure element does not emit at all
// (den = 0: no spectrum point excites it, or its yield or rate is 0) has no
// relative intensity: prints "Pure-element intensity of %s %s is 0: relative
// intensity set to 0 \n" and gives 0, so that the run goes on and "uitvoer"
// keeps one record per line.
double relative_intensity(const LineInputs& li, double num, double den);

// One "uitvoer" record: "%s %s %e\n" with the symbol, the line name and r.
void write_record(IntensityRun& run, const LineInputs& li, double r);

// Closes "uitvoer" ("Cannot write file uitvoer \n" when it fails).
void close_uitvoer(IntensityRun& run);

}  // namespace xrf
