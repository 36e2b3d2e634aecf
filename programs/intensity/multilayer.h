// Secondary fluorescence between the layers of a multilayer sample: the
// intensity of analyte line Li of element i emitted in layer d because line
// Lj of element j, excited by the tube in layer e, travels into layer d
// (through the layers between) and is absorbed there by i. Layer 0 is the
// top layer; "dn" names an enhancing layer deeper than d, "up" one nearer
// the surface.
//
// Relative to the analyte's primary intensity w in layer d (which already
// holds the attenuation by the layers above d), one enhancing line gives
//
//   S / w = P * G * R * int_0^c dX int_0^d dY exp(b X - a Y) E1(e X + f Y + g h),
//
// the plane-source kernel (1/2) E1 of the isotropic emission of Lj, X and Y
// the depths in the two layers counted from their faces towards each other.
// P gathers the atomic factors (sfprefac), G and R the attenuations relative
// to w (sfgeomdn, sfgeomup). Wavelengths in Angstrom, E = 12.396 / lambda
// keV, mass absorption in cm^2/g, mass thicknesses in g/cm^2, angles in
// radians. e^x E1(x) is intlayer's form (expe1_intlayer).
#pragma once

#include <string>
#include <vector>

#include "intensity/context.h"
#include "intensity/secondary.h"
#include "sample/layers.h"

namespace xrf {

// 0.5 a b c d (e / f) (g l / h): for 0.5 Cj Jj(E0) omega_j p_j (Ji(Ej) /
// Ji(E0)) (tau_j(E0) tau_i(Ej) / tau_i(E0)).
double sfprefac(double a, double b, double c, double d, double e, double f, double g, double h, double l);

// One corner term of sflayint's closed form at (X, Y):
//   [f/(a B) F((a/f + 1) t) + e/(b B) F((1 - b/e) t) - F(t)/(a b)] u,
// t = e X + g h + f Y, B = e a + b f, u = exp((b - e) X - (a + f) Y - g h),
// F(x) = e^x E1(x) (the real part for x < 0). At b = e its middle term is
// infinite; sflayint handles that point.
double sfterm(double X, double Y, double e, double f, double g, double h, double a, double b);

// int_0^c dX int_0^d dY exp(b X - a Y) E1(e X + f Y + g h), in closed form
// S(c, d) - S(c, 0) - S(0, d) + L with S = sfterm, L = S(0, 0) for h != 0 and
// its limit as h -> 0 for h = 0. An empty range (c = 0 or d = 0) gives 0.
//
// Near b = e (|1 - b/e| <= kSflayintBand) the corner terms' singular parts,
// -ln|1 - b/e| e/(b B) v(Y) with v independent of X, cancel pairwise between
// S(c, Y) and S(0, Y); there each middle term is taken as
// e/(b B) v(Y) (E1(d t) + ln|d t| - ln t), d = 1 - b/e, which is the same sum
// without the infinite parts, finite at b = e and continuous across the band
// (the two forms meet to about 1e-12 at its edge; both agree with the
// numerical double integral to about 1e-13 near and at b = e).
//
// For thin layers the corner terms cancel to a value of order c d: where
// the closed form would lose more than about 1e-10 (the smaller of
// c (e + |b|) and d (a + f) times the larger, capped at 1, below 1e-4), the
// integral is taken from its positive one-dimensional form
//   c d int_0^inf e^{-g h s} phi((b - e s) c) phi(-(a + f s) d) dv, s = e^v,
// phi(z) = (e^z - 1)/z, to about 1e-15, down to any thickness above 0.
double sflayint(double a, double b, double c, double d, double e, double f, double g, double h);
inline constexpr double kSflayintBand = 1e-6;

// The geometry kernel of one layer pair, inputs as secfluordn gathers them:
// x1 mu_d(E0)/s1, x2 mu_d(Ei)/s2, x3 m0/s1, x4 mu_e(E0)/s1, x5 mu_d(Ej),
// x6 mu_e(Ej), x7 mj, x8 t_d, x9 t_e, x10 T (s1, s2 the sines of the angles).
// sfgeomdn: G = chi/(exp(chi x8) - 1), R = exp(-x3 x10),
//           sflayint(x4, x2, x8, x9, x5, x6, x7, x10);
// sfgeomup: G = chi/(1 - exp(-chi x8)), R = exp(x3 x10),
//           sflayint(x2, x4, x9, x8, x6, x5, x7, x10); chi = x1 + x2.
// Below chi x8 = 1e-6 the differences in G are taken by expm1.
// Where exp(chi x8) overflows in sfgeomdn (a thick analyte layer), G's
// exponential is taken into the corner terms instead of giving inf * 0.
// sfgeomup grows as exp(x3 x10 + x4 x9) and overflows under layers that are
// opaque to the tube; secfluorx then takes that growth into w, which holds
// its inverse, instead of giving inf.
double sfgeomdn(double x1, double x2, double x3, double x4, double x5, double x6, double x7, double x8, double x9,
                double x10);
double sfgeomup(double x1, double x2, double x3, double x4, double x5, double x6, double x7, double x8, double x9,
                double x10);

// The growth exp(x3 x10 + x4 x9) of sfgeomup with the thicknesses of the
// enhancing layer and of the layers between (its R and its corner terms at
// X = x9), and sfgeomup divided by it, finite where sfgeomup overflows. The
// analyte's primary intensity w holds exp(-(x3 x10 + x4 x9)), the incident
// beam's way through those layers.
double up_growth(double x3, double x4, double x9, double x10);
double sfgeomup_scaled(double x1, double x2, double x3, double x4, double x5, double x6, double x7, double x8,
                       double x9, double x10);

// Total mass thickness of the layers strictly between i and j, summed in
// increasing order (0 for adjacent layers). i = j: "Error in calc_th_b with
// layer indices \n", fatal.
double calc_th_b(const ELayerSet& sample, int i, int j);

// Thickness-weighted mean mass absorption of the layers strictly between i
// and j at 12.396 / lambda; 0 when their thickness sum is 0 or none lie
// between.
double calc_mu_b(const AtomicData& ad, const ELayerSet& sample, int i, int j, double lambda);

// Contribution of line Lj of element j in layer e to line Li of element i in
// layer d at lambda0, per unit primary intensity of i in d; w is accepted and
// not used. Every lookup made by name at the call.
double secfluordn(const IntensityContext& ctx, const char* i, const char* j, const char* Li, const char* Lj,
                  const ELayerSet& sample, int d, int e, double lambda0, double w);
double secfluorup(const IntensityContext& ctx, const char* i, const char* j, const char* Li, const char* Lj,
                  const ELayerSet& sample, int d, int e, double lambda0, double w);

// Interlayer secondary intensity of line `line` of `sym` in layer b from the
// elements of layer c (c != b), driven by the analyte's primary intensity w
// in layer b: 0 when the line is not longer than lambda0, when w = 0 or when
// no line of layer c can enhance it; else w times the sum over enhanc's list
// (secfluordn for c deeper than b, secfluorup above it).
double secfluorx(const IntensityContext& ctx, const char* sym, const char* line, double lambda0,
                 const ELayerSet& sample, int b, int c, double w);

// mu of every layer of a sample at the energy of one spectrum point, each
// computed at its first use; reset() starts a point. The sample must outlive
// it. No allocation after construction.
class LayerMuAtPoint {
public:
    LayerMuAtPoint(const AtomicData& ad, const ELayerSet& sample);
    void reset(double E0);
    double at(int layer);
    double E0() const { return E0_; }

private:
    const AtomicData& ad_;
    const ELayerSet& sample_;
    double E0_ = 0.0;
    std::vector<double> mu_;
    std::vector<char> have_;
};

// secfluorx for one analyte line and one ordered layer pair (b, c), with the
// lookups by name made once: the candidate lines of layer c at the first call
// that passes the shortcuts, each candidate's constants (Cj, Ej, Ji(Ej),
// tau_i(Ej), mu_d(Ej), mu_e(Ej), mj, omega_j, p_j) at the first point that
// selects it. Each evaluate computes only the terms of the incident energy.
// Results are those of secfluorx bit for bit. The sample and the context must
// outlive the object. No allocation per call.
class InterlayerPair {
public:
    InterlayerPair(const IntensityContext& ctx, std::string sym, std::string line, const ELayerSet& sample, int b,
                   int c);

    // mu reset to the point's energy 12.396 / lambda0.
    double evaluate(double lambda0, double w, LayerMuAtPoint& mu);

private:
    struct Candidate : EnhancingLine {
        bool ready = false;
        double Cj = 0.0, Ej = 0.0, JiEj = 0.0, tauiEj = 0.0, mudEj = 0.0, mueEj = 0.0, mj = 0.0, omegaj = 0.0,
               pj = 0.0;
    };

    void resolve();
    double term(Candidate& k, double E0, LayerMuAtPoint& mu, bool scaled);

    const IntensityContext& ctx_;
    std::string sym_;
    std::string line_;
    const ELayerSet& sample_;
    int d_;  // analyte layer
    int e_;  // enhancing layer

    bool line_done_ = false;  // characwl of the analyte line
    double lambda_i_ = 0.0;
    bool done_ = false;       // the rest
    int Zi_ = 0;
    int holei_ = 0;
    double s1_ = 0.0, s2_ = 0.0;
    double Ei_ = 0.0, mudEi_ = 0.0;
    double td_ = 0.0, te_ = 0.0, T_ = 0.0;
    bool apart_ = false;  // |d - e| >= 2
    std::vector<Candidate> candidates_;

    // Terms of the current point, computed at their first use.
    bool have_point_ = false;
    double JiE0_ = 0.0, tauiE0_ = 0.0, m0_ = 0.0;
};

}  // namespace xrf
