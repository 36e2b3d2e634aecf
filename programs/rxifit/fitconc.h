// The compound-fraction fits: the free compound fractions and layer
// thicknesses of a compound sample fitted, with the fit schedule of rxifit,
// so that its element composition matches a target element sample
// (fitconc), or to the measured relative intensities by the composition
// fit's objective ssqrxi (fitconcrs, the compound fit of alphafit). fitconc's
// objective is
//
//   ssqfracts = sum over the analyte elements e of each target layer
//               [(w_e - wt_e)^2 + (1 - w_e / wt_e)^2] + (1 - sumfracts)^2,
//
// w the fractions of the sample converted at the trial parameters, wt the
// target's, sumfracts the compound-fraction sum that the conversion returns.
#pragma once

#include <array>
#include <vector>

#include "numeric/simplex.h"
#include "programs/rxifit/fitrun.h"
#include "programs/rxifit/schedule.h"
#include "sample/elayers.h"
#include "sample/layers.h"
#include "tables/elements.h"
#include "tables/inputs.h"

namespace xrf {

// ssqfracts as an objective (simplex.h). A vertex with a free parameter
// outside [0, 1] (or not a number) is rejected (kRejected, result 1) and changes nothing.
// Otherwise the sample takes the vertex's parameters, "sumfracts is %g \n"
// is printed, and each target layer's elements are paired by position with
// the converted sample's (both list a layer's elements in increasing Z);
// elements that are no line's analyte do not count.
//
// The target's layers are compared, from the top; a target of fewer layers
// than the sample says nothing about the deeper ones. A target the pairing
// cannot be made with is refused (Fatal) at the first accepted evaluation:
// more layers than the converted sample; a layer of fewer elements than the
// converted sample's; at the position of an analyte another element than the
// converted sample's; an analyte's target fraction of 0, which would make
// the relative term infinite.
class Ssqfracts {
public:
    // The sample's compound formulas are resolved here (comp2elem's faults);
    // it must keep its layers and compounds while the objective is used.
    Ssqfracts(CLayerSet& sample, const ELayerSet& target, const std::vector<LineRec>& lines, const ElemTab& tab,
              int nfree);
    // It refers to its own members: hand it to the simplex as std::ref.
    Ssqfracts(const Ssqfracts&) = delete;
    Ssqfracts& operator=(const Ssqfracts&) = delete;

    int operator()(Vertex& v);

private:
    double compare(const ELayerSet& T) const;

    CLayerSet& sample_;
    const ELayerSet& target_;
    int nfree_;
    Comp2elemPlan plan_;
    ELayerSet T_;  // the converted sample of the evaluation, kept for the next
    std::array<bool, 128> analyte_{};  // by Z: some line's element
};

// What a compound-fraction fit leaves: its simplex and how it ended.
struct CompoundFit {
    Simplex simplex;
    FitOutcome outcome;
};

inline constexpr const char* kFitconcWarning = "Warning maximum # iterations reached in fitconc\n";
inline constexpr int kFitconcCap = 1000;
inline constexpr int kFitconcrsCap = 200;

// The fit schedule on the nfree free parameters of the sample, with the
// tolerance count nfree + 1, the cap, and the warning kFitconcWarning when
// the fit ends on the cap.
CompoundFit fit_compounds(const CLayerSet& sample, int nfree, const Objective& objective, int cap);

// fitconc: the sample's compound fractions and thicknesses fitted to the
// target element sample by ssqfracts, cap 1000. Returns 0 when the fit ended
// on the tolerance, 1 on the cap; the sample holds the parameters of the
// last accepted evaluation.
int fitconc(CLayerSet& sample, int nfree, const ELayerSet& target, const std::vector<LineRec>& lines,
            const ElemTab& tab);

// fitconcrs: the run's compound sample fitted to the measured relative
// intensities by ssqrxi, cap 200, then the compound sample printed
// (fprintlayers). Returns 0 or 1 as fitconc. The run's element sample holds
// no layers afterwards (ssqrxi releases them).
int fitconcrs(FitRun& run);

}  // namespace xrf
