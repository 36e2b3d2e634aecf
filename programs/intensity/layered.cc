/*
 * Sums a multilayer sample's analyte-line intensity over the spectrum. At each point, add puts the
 * pure element's primary term into den. Each layer s then gets its primary term, attenuated by the
 * layers above it, its within-layer secondary term driven by that primary, and its interlayer
 * terms with every other layer. The constructor builds these per-layer and per-pair evaluators
 * once, in the order add walks them. Tube-energy absorption is cached per point in mu0_, while
 * line-energy absorption is cached once per layer in mui_.
 */
#include "programs/intensity/layered.h"

#include <cmath>

#include "core/error.h"
#include "tables/lines.h"
#include "tables/mass_absorption.h"

namespace xrf {

double analyte_wavelength(const IntensityContext& ctx, const LineInputs& li) {
    const double lambda_i = characwl(li.line.c_str(), li.sym.c_str(), ctx.ad);
    // The negated test also rejects a NaN wavelength, not just 0 or a negative one.
    if (!(lambda_i > 0.0)) fatal("Element %s has no line %s \n", li.sym.c_str(), li.line.c_str());
    return lambda_i;
}

LayeredLine::LayeredLine(const IntensityContext& ctx, const LineInputs& li, const ELayerSet& sample)
    : ctx_(ctx),
      sample_(sample),
      n_(sample.nlayers()),
      Ei_(kKevAngstrom / analyte_wavelength(ctx, li)),
      s1_(std::sin(ctx.settings.psi1)),
      s2_(std::sin(ctx.settings.psi2)),
      pure_(ctx, li.sym, li.line, li.pure),
      mu0_(ctx.ad, sample),
      mui_(static_cast<size_t>(n_)),
      have_mui_(mui_.size(), 0) {
    primary_.reserve(static_cast<size_t>(n_));
    within_.reserve(static_cast<size_t>(n_));
    // Each layer pairs with every other layer, so 3 layers give 3 x 2 = 6 pairs; the guard keeps
    // n_ - 1 from going negative.
    pairs_.reserve(static_cast<size_t>(n_) * static_cast<size_t>(n_ > 0 ? n_ - 1 : 0));
    for (int s = 0; s < n_; ++s) {
        primary_.emplace_back(ctx, li.sym, li.line, getelayer(sample, s));
        within_.emplace_back(ctx, li.sym, li.line, sample, s);
        for (int c = 0; c < n_; ++c)
            if (c != s) pairs_.emplace_back(ctx, li.sym, li.line, sample, s, c);
    }
}

double LayeredLine::mu_line(int m) {
    const size_t k = static_cast<size_t>(m);
    if (!have_mui_[k]) {
        mui_[k] = mulayer(Ei_, getelayer(sample_, m), ctx_.ad.emutab);
        have_mui_[k] = 1;
    }
    return mui_[k];
}

void LayeredLine::add(const SpecPt& p, double& num, double& den) {
    const double lambda0 = p.lambda;
    const double I = p.intensity;
    den = pure_.evaluate(lambda0) * I + den;
    // The reset must come before any mu0_.at call, including those inside the pair evaluations, so
    // no value from the previous point is reused.
    mu0_.reset(kKevAngstrom / lambda0);
    // The exponent of A_s runs over m = 0 .. s-1 from 0 upward, so each layer
    // continues the sum of the layer above it.
    double acc = 0.0;
    size_t pair = 0;
    for (int s = 0; s < n_; ++s) {
        if (s > 0) {
            const int m = s - 1;
            // For s = 2, acc = -(mu0(0)/s1 + mui(0)/s2) t0 - (mu0(1)/s1 + mui(1)/s2) t1, so the
            // top layer has A = 1.
            acc = acc - (mu0_.at(m) / s1_ + mu_line(m) / s2_) * ethickness(getelayer(sample_, m));
        }
        const double A = std::exp(acc);
        const size_t k = static_cast<size_t>(s);
        const double P = primary_[k].evaluate(lambda0) * A * I;
        const double S = within_[k].evaluate(lambda0, P);
        num = (P + S) + num;
        // With n = 3, layer 0 uses pairs 0 and 1, layer 1 uses 2 and 3, and layer 2 uses 4 and 5.
        for (int c = 0; c < n_ - 1; ++c) num = pairs_[pair++].evaluate(lambda0, P, mu0_) + num;
    }
}

LineSums sum_over_spectrum(LayeredLine& terms, const Spectrum& spectrum) {
    LineSums s;
    for (const SpecPt& p : spectrum) terms.add(p, s.totint, s.bulkint);
    return s;
}

}  // namespace xrf
