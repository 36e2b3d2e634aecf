// intscat's per-line loop: the primary and secondary terms of the shared
// loop with the three scatter terms added, for the top layer and the pure
// element, summed over the spectrum. The points after the first that
// computes linescat's forward part are independent of one another; their
// scatter terms are spread over threads and taken up in file order, so that
// the sums, the prints and the first fatal error are the serial run's.
#pragma once

#include <string>
#include <vector>

#include "core/out.h"
#include "intensity/coherent.h"
#include "intensity/formfactor.h"
#include "programs/intensity/lineloop.h"

namespace xrf {

// The scatter terms of one spectrum point, each weighted by the point's
// intensity.
struct ScatterPoint {
    double Cs = 0.0, Cp = 0.0;  // Compton-scatter excitation: sample, pure element
    double Hs = 0.0, Hp = 0.0;  // coherent-scatter excitation
    double Ls = 0.0, Lp = 0.0;  // line scatter
};

// The pure element's scatter terms of one line at every point, with what
// each printed: they do not depend on the sample, so a fit computes them at
// its first evaluation and replays them (values and prints) at the others.
// A term's prints are kept while they come to at most kKeptPrints bytes; a
// term that printed more (a warning at every integrand evaluation) keeps
// only its value and is computed again at every later evaluation for its
// prints, from linescat's pure forward part as the first evaluation found
// it at that point. The store thus stays within kKeptPrints per term and
// point whatever the terms print.
struct PureScatter {
    static constexpr size_t kKeptPrints = 1024;
    struct Point {
        bool done = false;
        double value[3] = {0.0, 0.0, 0.0};  // Compton, coherent, line scatter
        std::string printed[3];              // kept prints
        bool remade[3] = {false, false, false};  // prints too long to keep: remade each time
        FirstRange::Slot forward;            // linescat's pure forward part on entry to this point
    };
    std::vector<Point> points;  // one per spectrum point
    bool complete = false;      // every point done
};

// The scatter terms of one analyte line in the top layer and the pure
// element. at() makes the calls in the order Compton (sample, pure),
// coherent (sample, pure), line scatter (sample, pure); with a PureScatter,
// the pure element's terms of a point come from it once done there (their
// prints replayed in their places), and are stored in it otherwise.
class ScatterLine {
public:
    ScatterLine(const IntensityContext& ctx, const FormFactors& ff, const LineInputs& li, const ELayer& top,
                PureScatter* pure = nullptr);
    ScatterPoint at(int k, const SpecPt& p, FirstRange& first, Out& out) const;
    // Whether the later points only read the forward parts of first.
    bool forward_ready(const FirstRange& first) const;
    // After a line's every point: its PureScatter is complete.
    void finish() const {
        if (pure_) pure_->complete = true;
    }

private:
    double pure_term(int k, int which, const SpecPt& p, FirstRange& first, Out& out) const;

    const IntensityContext& ctx_;
    const FormFactors& ff_;
    const LineInputs& li_;
    const ELayer& top_;
    PureScatter* pure_;
};

// The two sums of one line.
struct ScatterSums {
    double sample = 0.0;  // primary, secondary and the scatter terms of the top layer
    double pure = 0.0;    // primary and the scatter terms of the pure element
};

// Sums the line over its spectrum from point 0 upwards: serially until the
// line's forward parts are in first, the remaining points on `threads`
// threads.
ScatterSums sum_scatter_spectrum(TopLayerLine& terms, const ScatterLine& scatter, FirstRange& first,
                                 const Spectrum& spectrum, int threads);

}  // namespace xrf
