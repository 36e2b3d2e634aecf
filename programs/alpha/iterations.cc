/*
 * Iterates the mass fractions of layer 0 of the element sample in place, finding each line's
 * fraction through linemap. conciter hands concfac times the measured R to rousseau_passes. fpiter
 * alternates calc_relint, which recomputes every line's intensity from the whole sample, with
 * fppass's hyperbolic correction. thickloop repeats fpiter and rescales layer 0's mass thickness
 * between runs. Elements without a line take part in the sums but are never written. conciter and
 * fpiter warn when their pass limit stops them.
 */
#include "programs/alpha/iterations.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/error.h"
#include "core/finite.h"

namespace xrf {

namespace {

ELayer& top_layer(ELayerSet& sample) {
    if (sample.nlayers() == 0) fatal("Sample holds no layers \n");
    return sample.setlagen[0];
}

double& fraction(ELayer& top, std::span<const int> map, int r) {
    // Returns a reference, so the iterations write the line's fraction straight into the sample.
    return top.reeks[static_cast<size_t>(map[static_cast<size_t>(r)])].fractie;
}

void warn_passes(const char* what, int passes) {
    std::printf("Warning maximum # passes (%d) reached in %s: fractions not settled \n", passes, what);
}

// One pass of the Rousseau loop; returns the sum of the changes.
double rousseau_pass(const AlphaLines& run, ELayer& top, std::span<const int> map, const char* what,
                     const FractionUpdate& update) {
    double sum = 0.0;
    for (int r = 0; r < run.nlines(); ++r) {
        double& C = fraction(top, map, r);
        const double Cnew = update(r, top.reeks.data(), top.nel(), map);
        if (!std::isfinite(Cnew))
            fatal("%s: the fraction of %s (line %d) is no longer a finite number \n", what, run.sym(r), r);
        // Absolute changes are summed, so moves of +0.01 and -0.02 on two lines give 0.03 rather
        // than cancelling.
        sum = sum + std::fabs(Cnew - C);
        C = Cnew;
    }
    return sum;
}

// One pass of fpiter on the relative intensities computed before it; returns
// the summed relative change.
double fppass(const AlphaLines& run, ELayer& top, std::span<const int> map) {
    double sumrel = 0.0;
    for (int r = 0; r < run.nlines(); ++r) {
        double& slot = fraction(top, map, r);
        const double C = slot;
        const double R = run.rxi[static_cast<size_t>(r)];
        const double Rc = run.rxi_calc[static_cast<size_t>(r)];
        // E.g. C = 0.5, R = 0.4, Rc = 0.5 give den = 0.25 and Cnew = 0.4; when Rc equals R
        // (neither 0 nor 1), the formula returns C, so a matched line keeps its fraction.
        const double den = (C - Rc) * R + (1.0 - C) * Rc;
        if (den == 0.0)
            fatal("fpiter: the hyperbolic correction of line %d (%s %s) divides by zero \n", r, run.sym(r),
                  run.line(r));
        const double Cnew = C * R * (1.0 - Rc) / den;
        if (!std::isfinite(Cnew))
            fatal("fpiter: the hyperbolic correction of line %d (%s %s) gives no finite fraction \n", r, run.sym(r),
                  run.line(r));
        sumrel = sumrel + std::fabs((Cnew - C) / Cnew);
        slot = Cnew;
    }
    return sumrel;
}

}  // namespace

std::vector<int> linemap(const AlphaLines& run, const ELayer& top) {
    std::vector<int> map(static_cast<size_t>(run.nlines()));
    for (int r = 0; r < run.nlines(); ++r) {
        const char* sym = run.sym(r);
        int found = -1;
        // The first position with the line's symbol wins, so two lines of one element share one
        // position and both write to it.
        for (int q = 0; q < top.nel() && found < 0; ++q)
            if (std::strcmp(top.reeks[static_cast<size_t>(q)].sym.c_str(), sym) == 0) found = q;
        if (found < 0) fatal("error in finding element %s  belonging to line %d\n", sym, r);
        map[static_cast<size_t>(r)] = found;
    }
    return map;
}

double concfac(const AlphaTables& tabs, int r, const El* els, int n, std::span<const int> map) {
    // i is the analyte's position, and both sums skip it. Every read goes through the AlphaTables
    // readers, so a column that calc_alphas left unset, such as a second position of the analyte's
    // element, ends the run.
    const int i = map[static_cast<size_t>(r)];
    const double Ci = els[i].fractie;
    double M = 1.0;
    for (int j = 0; j < n; ++j)
        if (j != i) M = M + ((1.0 - Ci) * tabs.aijj(r, j) + tabs.aij(r, j)) * els[j].fractie;
    for (int j = 0; j < n; ++j) {
        if (j == i) continue;
        for (int k = j + 1; k < n; ++k)
            if (k != i) M = M + els[j].fractie * tabs.aijk(r, j, k) * els[k].fractie;
    }
    return M;
}

int rousseau_passes(const AlphaLines& run, ELayerSet& sample, const char* what, const char* heading,
                    const FractionUpdate& update, int max_passes) {
    ELayer& top = top_layer(sample);
    const std::vector<int> map = linemap(run, top);
    int passes = 0;
    double sum = 0.0;
    // The do-while runs at least one pass, even for a max_passes of 0 or less; the sum of the last
    // pass decides the warning.
    do {
        sum = rousseau_pass(run, top, map, what, update);
        ++passes;
    } while (sum > 1e-10 && passes < max_passes);
    if (sum > 1e-10) warn_passes(what, passes);
    std::printf("----------------------------------------------\n");
    std::printf("%s", heading);
    for (int r = 0; r < run.nlines(); ++r) std::printf("conc. %s is %g\n", run.sym(r), fraction(top, map, r));
    std::printf("-----------------------------------------------\n");
    return passes;
}

int conciter(const AlphaLines& run, const AlphaTables& tabs, ELayerSet& sample, int max_passes) {
    return rousseau_passes(
        run, sample, "conciter", "Estimated conc. after first step rousseau algorithm\n",
        [&](int r, const El* els, int n, std::span<const int> map) {
            return concfac(tabs, r, els, n, map) * run.rxi[static_cast<size_t>(r)];
        },
        max_passes);
}

double calc_relint(AlphaLines& run, const ELayerSet& sample) {
    if (sample.nlayers() == 0) fatal("Sample holds no layers \n");
    double Ssq = 0.0;
    for (int r = 0; r < run.nlines(); ++r) {
        const size_t i = static_cast<size_t>(r);
        const double I = layer_intensity(run, r, sample);
        run.isample[i] = I;
        run.rxi_calc[i] = I / run.ipure[i];
        const double d = run.rxi_calc[i] - run.rxi[i];
        // Ssq mixes an absolute and a relative term: Rc = 0.22 against R = 0.2 adds 0.0004 + 0.01
        // = 0.0104.
        const double q = 1.0 - run.rxi_calc[i] / run.rxi[i];
        Ssq = Ssq + d * d + q * q;
    }
    return Ssq;
}

int fpiter(AlphaLines& run, ELayerSet& sample, int max_passes) {
    ELayer& top = top_layer(sample);
    const std::vector<int> map = linemap(run, top);
    // Starting at 1000 lets the first pass count as falling unless its own Ssq is 1000 or more.
    double Ssq = 1000.0;
    double prev = 0.0;
    double sumrel = 0.0;
    int passes = 0;
    // A Ssq that is not a number counts as falling.
    const auto more = [&] { return sumrel > 0.001 && !(Ssq >= prev); };
    do {
        prev = Ssq;
        // Ssq is computed before the correction, so the printed Ssq belongs to the fractions
        // before the last pass changed them.
        Ssq = calc_relint(run, sample);
        sumrel = fppass(run, top, map);
        ++passes;
    } while (more() && passes < max_passes);
    if (more()) warn_passes("fpiter", passes);
    std::printf("element  weightfraction\n");
    std::printf("-----------------------\n");
    for (int r = 0; r < run.nlines(); ++r) std::printf("%s       %g\n", run.sym(r), fraction(top, map, r));
    std::printf("Ssq is %g\n", Ssq);
    return passes;
}

double sumfractel(const ELayerSet& set, int layer) {
    if (layer < 0 || layer >= set.nlayers()) fatal("Sample holds no layer %d \n", layer);
    double sum = 0.0;
    for (const El& e : getelayer(set, layer).reeks) sum = sum + e.fractie;
    return sum;
}

}  // namespace xrf

namespace xrf {

void thickloop(AlphaLines& run, ELayerSet& sample) {
    ELayer& top = top_layer(sample);
    // Because prev starts at 1000, a start thickness within 0.1 % of 1000 runs no pass; a start of
    // 2 gives |2 - 1000| / 1000 ≈ 0.998 and the loop runs.
    double prev = 1000.0;
    double t = top.massthickness;
    std::printf("thickness layer 0 is %g \n", t);
    int passes = 1000;
    while (std::fabs((t - prev) / prev) > 0.001 && passes > 0) {
        fpiter(run, sample);
        std::printf("sum of fracts el is %g \n", finite_result(sumfractel(sample, 0), "Sum of the fractions of layer 0"));
        prev = t;
        // A sum that stays above 1 grows the thickness geometrically.
        t = finite_result(sumfractel(sample, 0) * t, "Thickness of layer 0");
        std::printf("curr. thickness is %g\n", t);
        // E.g. a sum of 0.9 turns a thickness of 2 into 1.8, a 10 % change, so another pass
        // follows; the next fpiter works on the sample with this thickness.
        top.massthickness = t;
        passes = passes - 1;
    }
}

}  // namespace xrf
