/*
 * Builds the two compound-fraction fits on the shared fit schedule. Ssqfracts scores a trial
 * vertex by converting the compound sample to elements and comparing the analyte fractions with
 * the target. fit_compounds starts a simplex from the sample's current free parameters and runs it
 * with the objective and cap it is given. fitconc uses Ssqfracts; fitconcrs checks the run first,
 * uses Ssqrxi and prints the fitted sample. Both objectives are passed by std::ref, so the simplex
 * calls one object, which writes each trial's parameters into the sample it refers to.
 */
#include "programs/rxifit/fitconc.h"

#include <cstdio>
#include <functional>
#include <span>

#include "core/error.h"
#include "programs/rxifit/ssqrxi.h"
#include "sample/compounds.h"

namespace xrf {

Ssqfracts::Ssqfracts(CLayerSet& sample, const ELayerSet& target, const std::vector<LineRec>& lines,
                     const ElemTab& tab, int nfree)
    : sample_(sample), target_(target), nfree_(nfree), plan_(sample, tab) {
    // Only Z values inside the 128-entry table mark an analyte; a line whose Z falls outside it
    // marks nothing, so compare never counts that element.
    for (const LineRec& l : lines)
        if (l.Z >= 0 && l.Z < static_cast<int>(analyte_.size())) analyte_[static_cast<size_t>(l.Z)] = true;
}

int Ssqfracts::operator()(Vertex& v) {
    // A rejected vertex returns before setpars, so the sample and T_ keep the values of the last
    // accepted evaluation.
    if (reject_outside_unit(v, nfree_)) return 1;
    setpars(sample_, std::span<const double>(v.par, kMaxPar));
    const double sumfracts = plan_.convert(sample_, T_);
    std::printf("sumfracts is %g \n", sumfracts);
    double ssq = compare(T_);
    // The conversion's fraction sum is penalised by its distance from 1: a sum of 0.9 adds (1 -
    // 0.9)^2 = 0.01 to the score.
    ssq = (1.0 - sumfracts) * (1.0 - sumfracts) + ssq;
    v.val = ssq;
    return 0;
}

// Only the target's layer count is walked, so deeper sample layers are ignored; within a layer the
// loop runs over the converted sample's elements, so target elements past that count are never
// compared.
double Ssqfracts::compare(const ELayerSet& T) const {
    if (target_.nlayers() > T.nlayers())
        fatal("ssqfracts: the target has %d layers, the converted sample %d \n", target_.nlayers(), T.nlayers());
    double ssq = 0.0;
    for (int l = 0; l < target_.nlayers(); ++l) {
        const ELayer& have = getelayer(T, l);
        const ELayer& want = getelayer(target_, l);
        if (want.nel() < have.nel())
            fatal("ssqfracts: layer %d of the target holds %d elements, of the converted sample %d \n", l,
                  want.nel(), have.nel());
        for (int e = 0; e < have.nel(); ++e) {
            const El& t = want.reeks[static_cast<size_t>(e)];
            // The analyte test comes before the Z check, so a position that holds no analyte in
            // the target is not checked for a matching element.
            if (t.Z < 0 || t.Z >= static_cast<int>(analyte_.size()) || !analyte_[static_cast<size_t>(t.Z)]) continue;
            const El& s = have.reeks[static_cast<size_t>(e)];
            if (s.Z != t.Z)
                fatal("ssqfracts: element %d of layer %d is %s in the target, %s in the converted sample \n", e, l,
                      t.sym.c_str(), s.sym.c_str());
            if (t.fractie == 0.0) fatal("ssqfracts: the target fraction of %s in layer %d is 0 \n", t.sym.c_str(), l);
            ssq = add_deviations(ssq, s.fractie, t.fractie);
        }
    }
    return ssq;
}

CompoundFit fit_compounds(const CLayerSet& sample, int nfree, const Objective& objective, int cap) {
    std::vector<double> p(static_cast<size_t>(nfree));
    getpars(sample, p);
    CompoundFit fit{start_simplex(p, objective), {}};
    // The tolerance count is nfree + 1, so tol = (nfree + 1) * 2e-10; with 3 free parameters that
    // gives 8e-10.
    fit.outcome = run_fit(fit.simplex, objective, FitSpec{cap, nfree + 1, kFitconcWarning});
    return fit;
}

int fitconc(CLayerSet& sample, int nfree, const ELayerSet& target, const std::vector<LineRec>& lines,
            const ElemTab& tab) {
    Ssqfracts ssqfracts(sample, target, lines, tab, nfree);
    return fit_compounds(sample, nfree, std::ref(ssqfracts), kFitconcCap).outcome.capped ? 1 : 0;
}

int fitconcrs(FitRun& run) {
    // Both checks run before Ssqrxi is built, so a run with no free parameter or with an undefined
    // quotient stops before the objective is created.
    require_free_parameters(run);
    require_fit_quotients(run);
    Ssqrxi ssqrxi(run);
    const bool capped = fit_compounds(run.csample, run.nfree, std::ref(ssqrxi), kFitconcrsCap).outcome.capped;
    // The sample is printed whether the fit ended on the tolerance or on the cap.
    fprintlayers(stdout, run.csample);
    return capped ? 1 : 0;
}

}  // namespace xrf
