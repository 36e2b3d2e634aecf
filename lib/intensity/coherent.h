// Coherent-scatter excitation and line scatter, for tube photons of one
// wavelength in one layer:
//
//   coherexc: the tube photon is scattered once coherently (no change of
//     energy) and then photo-absorbed by the analyte, which emits the line
//     towards the detector:
//       I = P int dOmega sigma_coh(E0, chi) D(u, mu0),
//       P = J omega g C tau(E0) / (s1 (mu0/s1 + mui/s2));
//   linescat: the tube photon is photo-absorbed by the analyte directly and
//     the line photon, emitted in any direction, is scattered once coherently
//     into the detector:
//       I = P int dOmega sigma_coh(Ei, chi) D(cos th, mui),
//       P = primform2(C, J, omega, g, tau, mu0, mui) (with hfact).
//
// u is the cosine of the flight's polar angle from the inward normal, the
// depth terms D are those of intensity/scatter.h, and the coherent
// coefficient comes from the form-factor tables. The integration ranges
// keep 1e-10 from the points where the depth terms' closed forms have a
// vanishing denominator.
#pragma once

#include <vector>

#include "core/out.h"
#include "intensity/context.h"
#include "intensity/formfactor.h"
#include "intensity/scatter.h"
#include "sample/layers.h"
#include "tables/elements.h"

namespace xrf {

// cohmass at one energy for one layer, with the energy bracket of every
// element found once and its two blocks' form factors at hand: each evaluate
// gives cohmass(ff, E, layer, elemtab, theta) bit for bit, with its warning
// ("unknown elemen %d nr elements was %d \n", on out) and its faults in the
// same order (an element whose energy lies outside its table fails when the
// sum reaches it, with coherentcs's message). The angle bracket is found by
// bisection where the angles ascend (the same row as the scan). Holds
// references to the tables; allocates nothing per evaluation.
class CohLayer {
public:
    CohLayer(const FormFactors& ff, double E, const ELayer& layer, const ElemTab& elemtab);
    double evaluate(double theta, Out& out) const;

private:
    struct Elem {
        int Z = 0;
        double w = 0.0;
        bool resolved = false;  // false: summed by name (its fault)
        double NA = 0.0;        // 6.02486e23 / atw
        double dE = 0.0;        // E - E_lo
        double spanE = 0.0;     // E_hi - E_lo
        std::vector<double> theta;  // rows 1..98, index r - 1
        size_t nasc = 0;            // theta[0 .. nasc-1] ascend (non-decreasing)
        std::vector<double> lo, hi;  // form factors of blocks b - 1 and b, index r - 1
    };
    int row(const Elem& e, double theta) const;
    // Element e's term at cos c of theta; r its angle row, 0 when not known.
    double term(const Elem& e, double theta, double c, int r) const;

    const FormFactors& ff_;
    const ElemTab& elemtab_;
    double E_;
    int nel_;
    double pi_;
    std::vector<Elem> elems_;
    bool shared_rows_ = false;  // every element resolved, with one angle column
};

// What each spectrum point after the first reuses of linescat's forward
// part: a slot for the pure element (pure = 1) and one for the sample (any
// other value), each holding the forward integral of its line and whether
// the line has computed it yet. The per-line loop owns one.
class FirstRange {
public:
    struct Slot {
        bool valid = false;
        double value = 0.0;
    };
    Slot& slot(int pure) { return pure == 1 ? pure_ : sample_; }
    const Slot& slot(int pure) const { return pure == 1 ? pure_ : sample_; }
    // Both slots hold their line's forward part.
    bool ready() const { return pure_.valid && sample_.valid; }

private:
    Slot pure_;
    Slot sample_;
};

// The values one coherexc or linescat call hands its integrands, after the
// edge test: the state, the prefactor and the start of coherexc's first
// forward range.
struct CoherentSetup {
    ScatterState st;
    double P = 0.0;
    double u0 = 0.0;
};

// The starts of coherexc and linescat: false, at once, for lambda0 beyond
// the line's edge wavelength (equal still excites).
bool cohersetup(const IntensityContext& ctx, const char* symbol, const char* line, double lambda0,
                const ELayer& layer, CoherentSetup& setup);
bool linesetup(const IntensityContext& ctx, const char* symbol, const char* line, double lambda0,
               const ELayer& layer, CoherentSetup& setup);

// The integrands, with everything that depends only on the outer variable
// (the polar angle's sine and the depth term) computed once per value of it.
// Values those of the formulas in the order written:
//   coherfwd(u, phi):   cos chi = cos(phi) sin(th) c1 + u s1,    D = Dfwd(u, mu0),
//   coherbwd(u, phi):   cos chi = cos(phi) (-sin th) c1 + u s1,  D = Dbwd(u, mu0),
//     th = acos(u), result D sigma_coh(E0, chi);
//   linescatfwd(th, phi): cos chi = cos(th) (-s2) - cos(phi) sin(th) c2, D = Dfwd(cos th, mui),
//   linescatbwd(th, phi): cos chi = cos(th) (-s2) + cos(phi) sin(th) c2, D = Dbwd(cos th, mui),
//     result sin(th) sigma_coh(Ei, chi) D.
// The backward forms turn the azimuth by pi, which over the full range gives
// the same integral. One object serves one integration at a time; warnings
// of the coefficient go to out.
class CoherentIntegrand {
public:
    enum class Kind { CoherFwd, CoherBwd, LineFwd, LineBwd };
    // sigma: the layer's coefficient at the energy of the kind (E0 for the
    // coherent kinds, Ei for the line kinds); it must outlive the object.
    CoherentIntegrand(const ScatterState& st, const CohLayer& sigma, Kind kind, Out& out);
    double operator()(double outer, double phi);

private:
    void at_outer(double outer);

    ScatterState st_;
    Kind kind_;
    DepthTerms depth_;
    const CohLayer& sigma_;
    double pi_;
    Out& out_;
    bool have_outer_ = false;
    double last_ = 0.0, cos_ = 0.0, sin_ = 0.0, D_ = 0.0;
};

// The analyte line's intensity excited by once-coherently-scattered tube
// photons of wavelength lambda0 (Angstrom), per unit tube intensity at
// lambda0: 0 at once beyond the edge; else (IF + IB) P, the forward range
// split at u = s1 and the backward one at N = -(mu0/mui) s2 when N >= -1,
// every range 1e-10 clear of the split and of u = 0 backwards; a range that
// the margin leaves empty (a split within 1e-10 of the end of [-1, 1], as u
// = s1 = 1 at an incidence of 90 degrees) contributes 0. point and pure are
// not used.
double coherexc(const IntensityContext& ctx, const FormFactors& ff, const char* symbol, const char* line,
                double lambda0, const ELayer& layer, int point, int pure, Out& out);

// The intensity of the analyte line's own photons, excited by tube photons
// of wavelength lambda0, that reach the detector after one coherent
// scattering in the layer, per unit tube intensity: (I1 + I2 + I3) P.
//   I1, the flights into the layer (th from 0 to pi/2, split at acos(B), B =
// mui s1 / mu0, when B < 1), is computed by the first call of the line that
// passes the edge test, stored in first's slot of the flag pure and reused
// by every later point of the line; point 0 starts a new line (its slot is
// emptied before the edge test, so that a line whose first points lie
// beyond its edge computes its own forward part at its first excited
// point). I2 and I3, the flights towards the surface, split at th2 =
// acos(-s2), are computed at every call. A range that the margin of 1e-10
// leaves empty (th2 = pi at a take-off of 90 degrees) contributes 0. 0 at
// once beyond the edge.
double linescat(const IntensityContext& ctx, const FormFactors& ff, FirstRange& first, const char* symbol,
                const char* line, double lambda0, const ELayer& layer, int point, int pure, Out& out);

}  // namespace xrf
