// Secondary fluorescence (enhancement) within one layer: the part of an
// analyte line's intensity excited by the characteristic lines of the other
// elements of the layer, which the tube excites in turn. For one enhancing
// line B of element B, relative to the analyte's primary intensity iprim:
//
//   S = 0.5 CB JB omegaB gB (JAB / JA0) (tauB0 tauAB / (tauA0 muB))
//       secgeom2(muA / sin psi2, mu0 / sin psi1, muB, t) iprim,
//
// with secgeom2 the depth integral of the isotropic emission of B absorbed
// in the layer (numeric/expint.h). Wavelengths in Angstrom, E = 12.396 /
// lambda keV, mass absorption in cm^2/g, mass thickness in g/cm^2.
//
// iprim is the analyte's primary intensity in that layer at lambda0, already
// multiplied by the spectrum point's intensity. enhsum/secfluor read the
// absorption at the incident energy from the fit family's per-line table,
// enhsumwl/secfluorwl compute it. EnhancerSet is enhsumwl resolved once per
// analyte line and layer for the per-point loops.
#pragma once

#include <string>
#include <vector>

#include "intensity/context.h"
#include "intensity/primary.h"
#include "sample/layers.h"
#include "tables/lines.h"
#include "tables/mass_absorption.h"

namespace xrf {

// Elements below this atomic number list the unresolved ka line as an
// enhancer; from it on only its components.
inline constexpr int kFirstZWithoutKa = 13;

// An enhancing line that passes enhanc's tests that do not depend on lambda0.
struct EnhancingLine {
    int Z = 0;                 // its element
    int lineidx = 0;           // position in linenames
    int hole = 0;              // of the line's shell
    double lambda_edge = 0.0;  // edge wavelength of that shell: enhanc's test on lambda0
};

// The lines of element Zh that pass enhanc's tests that do not depend on
// lambda0, for an analyte line whose shell has the edge wavelength
// lambda_edgeA: in linenames order, ka only below Z 13, each line whose
// wavelength is not 0 and shorter than lambda_edgeA. Calls add(line) for
// each; the test lambda_edge > lambda0 is left to the caller.
template <typename Add>
void enhancing_lines(const AtomicData& ad, int Zh, double lambda_edgeA, Add add) {
    for (int k = 0; k < kNumLines; ++k) {
        if (k == 0 && Zh >= kFirstZWithoutKa) continue;
        const double lambdaL = characwl_z(Zh, k, ad);
        const int shell = shellindex(linetoshell(linenames[static_cast<size_t>(k)]));
        const double lambda_edgeB = edgewl(Zh, shell, ad);
        if (lambdaL < lambda_edgeA && lambdaL != 0.0) add(EnhancingLine{Zh, k, shell + 1, lambda_edgeB});
    }
}

// One enhancing line: the element's atomic number and the line name (one of
// linenames, static storage).
struct Enhancer {
    int z = 0;
    const char* line = "";
};

// The enhancer list of one analyte line, in the order enhanc builds it. The
// caller owns it; a vector has no fixed number of slots.
using EnhList = std::vector<Enhancer>;

// Fills list (from index 0, earlier entries dropped) with the lines of the
// other elements of the layer that can excite the analyte line's shell and
// are themselves excited by lambda0; returns their number. Element by element
// in layer order (the analyte's own element skipped wherever it stands), and
// within an element the lines in linenames order (K, L, M). A line is listed
// when its wavelength is not 0 and shorter than the analyte's edge wavelength
// and lambda0 is shorter than the enhancing element's edge wavelength for the
// line's shell; ka only for elements below Z 13.
int enhanc(const IntensityContext& ctx, const char* sym, const char* line, const ELayer& layer, double lambda0,
           EnhList& list);

// Releases entries 0 .. n-1 of the list (n = 0 does nothing).
void freeenh(EnhList& list, int n);

// "z %d line %s \n" for list[0] .. list[n-1].
void printenh(int n, const EnhList& list);

// The secondary intensity of one enhancing line, the products and quotients
// grouped as in the formula above. secform2 is the same operation; with the
// program's zero-weight form (Profile::secfluor_zero_weight) it gives 0 at
// once for iprim = 0.
double secform(const IntensityContext& ctx, double CB, double JB, double omegaB, double gB, double JAB, double JA0,
               double tauB0, double tauA0, double tauAB, double muA, double mu0, double muB, double t,
               double iprim);
double secform2(const IntensityContext& ctx, double CB, double JB, double omegaB, double gB, double JAB,
                double JA0, double tauB0, double tauA0, double tauAB, double muA, double mu0, double muB, double t,
                double iprim);

// Contribution of line lineB of element symB to line lineA of element symA
// in the layer. secfluor takes tauB0 and tauA0 from the per-line table at
// (line_index, point); secfluorwl computes them at lambda0 (and gives 0 at
// once for iprim = 0 in the program's zero-weight form).
double secfluor(const IntensityContext& ctx, const MuLineTable& mutab, const char* symA, const char* symB,
                const char* lineA, const char* lineB, const ELayer& layer, double lambda0, double iprim,
                int line_index, int point);
double secfluorwl(const IntensityContext& ctx, const char* symA, const char* symB, const char* lineA,
                  const char* lineB, const ELayer& layer, double lambda0, double iprim);

// Secondary intensity of the analyte line in layer `layer` of the set: 0 when
// iprim is 0 or the analyte line's wavelength is not longer than lambda0,
// else the sum of secfluor / secfluorwl over the enhancer list in list order.
double enhsum(const IntensityContext& ctx, const MuLineTable& mutab, const char* sym, const char* line,
              double lambda0, const ELayerSet& set, int layer, double iprim, int line_index, int point);
double enhsumwl(const IntensityContext& ctx, const char* sym, const char* line, double lambda0, const ELayerSet& set,
                int layer, double iprim);

// enhsumwl for one analyte line in one layer, resolved once: the candidate
// enhancing lines that pass the conditions independent of lambda0 (with
// their element, shell, hole and edge wavelength) are found at the first
// call that builds a list, and each candidate's constants (CB, EB, JAB,
// tauAB, muB, omegaB, gB) at the first point that selects it. Each evaluate
// filters the candidates by lambda0 in list order and computes only the
// terms of the incident energy (the jump factors, tau of both elements and
// mu of the layer at E0) and the depth integral. Results and errors are those
// of enhsumwl at the same calls; constructing one looks nothing up. The set
// and the context must outlive the object and the set must not change while
// it is used. No allocation per call.
class EnhancerSet {
public:
    EnhancerSet(const IntensityContext& ctx, std::string sym, std::string line, const ELayerSet& set, int layer);

    double evaluate(double lambda0, double iprim);

private:
    struct Candidate : EnhancingLine {
        bool ready = false;  // the constants below are set
        double CB = 0.0, EB = 0.0, JAB = 0.0, tauAB = 0.0, muB = 0.0, omegaB = 0.0, gB = 0.0;
    };

    void resolve_line();
    void resolve_list();
    double term(Candidate& c, double E0, double iprim);

    const IntensityContext& ctx_;
    std::string sym_;
    std::string line_;
    const ELayerSet& set_;
    int layer_index_;

    bool line_done_ = false;  // characwl of the analyte line
    double lambda_A_ = 0.0;

    bool list_done_ = false;  // the candidates, the analyte's Z and hole
    const ELayer* layer_ = nullptr;
    int ZA_ = 0;
    int holeA_ = 0;
    double t_ = 0.0;
    double s1_ = 0.0;  // sin psi1, sin psi2
    double s2_ = 0.0;
    std::vector<Candidate> candidates_;

    bool muA_done_ = false;  // mulayer at the analyte line's energy
    double muA_ = 0.0;

    // Terms of the current point, computed at their first use.
    bool have_JA0_ = false, have_tauA0_ = false, have_mu0_ = false;
    double JA0_ = 0.0, tauA0_ = 0.0, mu0_ = 0.0;
};

}  // namespace xrf
