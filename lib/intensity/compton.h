// Compton-scatter excitation: the intensity of an analyte line excited in one
// layer by tube photons of one wavelength after one incoherent scattering in
// the same layer. The incident photon enters at psi1, is scattered at some
// depth into a direction (x = cos th, phi), loses energy by the Compton shift,
// is photo-absorbed by the analyte, which emits the line towards the
// detector at psi2:
//
//   I = P int_{x0}^{1} int_0^{2pi} sigma(chi) tau(Es) Dfwd(x, mu(Es)) dphi dx
//     + P int_{-1}^{0} int_0^{2pi} sigma(chi) tau(Es) Dbwd(x, mu(Es)) dphi dx,
//   P = J omega g C / (s1 (mu0/s1 + mui/s2)),
//
// sigma the layer's incoherent coefficient at the incident energy, tau the
// analyte's and mu the layer's absorption at the scattered energy Es, the
// depth integrals in closed form (intensity/scatter.h). Only the angular
// integral is numerical.
//
// Constants as this system uses them: hc 12.396 keV A, Compton wavelength
// 0.0242631 A, electron rest energy 510.98 keV, r_e^2/2 =
// 3.9703872859219996e-26 cm^2, Avogadro 6.02486e23 /mol, the incoherent
// function's 137, 0.6666666666666666, 4.88 and 0.856.
#pragma once

#include <vector>

#include "core/out.h"
#include "core/profile.h"
#include "intensity/context.h"
#include "intensity/scatter.h"
#include "sample/layers.h"
#include "tables/elements.h"
#include "tables/layermu.h"

namespace xrf {

// Differential incoherent cross-section of one atom of element Z at E keV,
// scattered through theta degrees, cm^2/sr: the incoherent scattering
// function S = 1 - exp(-4.88 v^0.856), v = (0.0242631/lambda) (137 /
// Z^(2/3)) (2/3) sqrt((1 - cos theta)/2), times the energy factor of the
// profile's form: Thomson's (1 + c^2) / A^2, A = (E/510.98)(1 - c) + 1
// (ComptonForm::Thomson), or Klein-Nishina's (1/R)^2 (R + 1/R - sin^2
// theta), R the ratio of the scattered to the incident wavelength
// (ComptonForm::KleinNishina); both times r_e^2/2.
double comptoncs(ComptonForm form, int Z, double theta, double E);

// Mass incoherent-scattering coefficient of the layer at E keV and theta
// degrees, cm^2/g per sr: sum over its elements of w Z 6.02486e23 / A
// comptoncs. An element above Z 92 prints "unknown elemen %d nr elements was
// %d \n" on out and is summed like the others.
double incohmass(ComptonForm form, double E, const ELayer& layer, const ElemTab& elemtab, double theta, Out& out);

// incohmass at one energy for one layer, with the per-element constants of
// the incoherent function (Z 6.02486e23 / A, the factor of v) taken once:
// each evaluate gives incohmass(form, E, layer, elemtab, theta) in the same
// operations, warnings included. Allocates nothing per evaluation.
class IncohLayer {
public:
    IncohLayer(ComptonForm form, double E, const ELayer& layer, const ElemTab& elemtab);
    double evaluate(double theta, Out& out) const;

private:
    struct Elem {
        int Z = 0;
        double w = 0.0;     // mass fraction
        double nz = 0.0;    // Z 6.02486e23 / A
        double vfac = 0.0;  // (0.0242631 / lambda) (137 / Z^(2/3)) (2/3)
    };
    ComptonForm form_;
    double E_ = 0.0;
    double lambda_ = 0.0;
    int nel_ = 0;
    std::vector<Elem> elems_;
};

// The values of one comptexc call that its integrands read, after the edge
// test: the state, the prefactor P and the program's start of the forward
// range.
struct ComptonSetup {
    ScatterState st;
    double P = 0.0;
    double x0 = 0.0;
};

// The start of comptexc: false, at once, for lambda0 beyond the line's edge
// wavelength.
bool comptsetup(const IntensityContext& ctx, const char* symbol, const char* line, double lambda0,
                const ELayer& layer, ComptonSetup& setup);

// The integrands of one comptexc call, with everything that does not depend
// on the direction resolved once: the layer's absorption lookups, the
// incoherent coefficient's constants, the depth terms, and the polar angle
// of the current x. Their values are those of the formulas in the order
// written:
//   comptfwd: cos chi = x s1 + cos(phi) sin(th) c1,
//   comptbwd: cos chi = cos(th) s1 - cos(phi) sin(th) c1 (the azimuth turned
//             by pi, which over the full range gives the same integral),
// th = acos(x); the scattered wavelength lambda0 + 0.0242631 (1 - cos chi),
// 0 beyond the edge wavelength; then sigma(chi) tau(Es) D(x, mu(Es)).
// Holds references to the layer and the tables and to out (the warnings of
// the coefficient); allocates nothing per evaluation. One object serves one
// integration at a time.
class ComptonIntegrand {
public:
    ComptonIntegrand(const IntensityContext& ctx, const ScatterState& st, Out& out);

    // x in the forward range [x0, 1], phi in [0, 2 pi].
    double comptfwd(double x, double phi);
    // x in [-1, 0].
    double comptbwd(double x, double phi);

private:
    void polar(double x);
    double at_angle(double cos_chi, bool forward, double x);

    ScatterState st_;
    DepthTerms depth_;
    LayerMu mu_;
    IncohLayer sigma_;
    int zan_index_ = 0;  // the analyte in the layer
    double pi_ = 0.0;
    Out& out_;
    const MuTab& emutab_;
    bool have_x_ = false;  // the polar angle of last_x_
    double last_x_ = 0.0, cos_theta_ = 0.0, sin_theta_ = 0.0;
};

// The analyte line's intensity excited by once-incoherently-scattered tube
// photons of wavelength lambda0 (Angstrom) in the layer, per unit tube
// intensity at lambda0: 0 at once for lambda0 beyond the line's edge
// wavelength (equal still excites); else (IB + IF) P, the forward integral
// first, each of rectquadp with tolerance 1e-6. point and pure are not used.
// Warnings and failed integrations print on out.
double comptexc(const IntensityContext& ctx, const char* symbol, const char* line, double lambda0,
                const ELayer& layer, int point, int pure, Out& out);

}  // namespace xrf
