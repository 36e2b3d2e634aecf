// The terms of one analyte line in every layer of a multilayer sample
// (intlayer): per spectrum point the pure element's primary intensity, then
// per layer s the attenuation by the layers above it, the primary intensity,
// the secondary intensity within the layer and the interlayer terms from the
// layers above s and from those below it.
#pragma once

#include <vector>

#include "intensity/primary.h"
#include "intensity/secondary.h"
#include "programs/intensity/lineloop.h"
#include "programs/intensity/multilayer.h"

namespace xrf {

// The wavelength of the analyte line of li; a line its element does not have
// (wavelength 0) is fatal, "Element %s has no line %s \n".
double analyte_wavelength(const IntensityContext& ctx, const LineInputs& li);

// One analyte line resolved once per layer and layer pair. The context,
// inputs and sample must outlive it. No allocation per point.
class LayeredLine {
public:
    LayeredLine(const IntensityContext& ctx, const LineInputs& li, const ELayerSet& sample);

    // Adds point p to the sample sum num and the pure sum den, in the order
    // den first, then layer by layer.
    void add(const SpecPt& p, double& num, double& den);

private:
    double mu_line(int m);  // mu of layer m at the analyte line, at first use

    const IntensityContext& ctx_;
    const ELayerSet& sample_;
    int n_;
    double Ei_;
    double s1_, s2_;
    PrimaryLine pure_;
    std::vector<PrimaryLine> primary_;      // per layer
    std::vector<EnhancerSet> within_;       // per layer
    std::vector<InterlayerPair> pairs_;     // per layer s: c = 0..s-1, s+1..n-1
    LayerMuAtPoint mu0_;
    std::vector<double> mui_;
    std::vector<char> have_mui_;
};

// num and den over the spectrum points in file order: totint = num, bulkint
// = den (secint stays 0).
LineSums sum_over_spectrum(LayeredLine& terms, const Spectrum& spectrum);

}  // namespace xrf
