// Primary fluorescence: the intensity of line i of element Z emitted from one
// layer when tube photons of one wavelength lambda0 fall on it, per unit
// incident intensity (Sherman's equation for a layer of finite mass
// thickness):
//
//   P = hfact Ci J omega g tau(E0) / ((mu(E0)/sin psi1 + mu(Ei)/sin psi2) sin psi1)
//       * (1 - exp(-(mu(E0)/sin psi1 + mu(Ei)/sin psi2) t)),
//
// zero when lambda0 is longer than the edge wavelength of the line's shell.
// Wavelengths in Angstrom, energies E = 12.396 / lambda keV, mass absorption
// in cm^2/g, mass thickness in g/cm^2, angles in radians.
//
// Two paths: pilabda looks everything up by name at the call (intensity
// family); primint reads the absorption at the incident energy from the
// per-line table of the fit family. PrimaryLine is pilabda resolved once per
// analyte line and layer for the per-point loops.
#pragma once

#include <string>
#include <vector>

#include "intensity/context.h"
#include "sample/layers.h"
#include "tables/atomic_data.h"
#include "tables/inputs.h"
#include "tables/mass_absorption.h"

namespace xrf {

// Energy of a wavelength as primint passes it to the jump factor (every other
// conversion uses kKevAngstrom = 12.396).
inline constexpr double kKevAngstromJump = 12.397;

// Edge wavelength (Angstrom) of a shell of element Z: 12.396 over the edge
// energy of the shell (position in shellnames: K, L1, L2, L3, M2, M3, M4, M5);
// an edge stored as 0 gives +infinity. Z outside the edge table is fatal.
double edgewl(int Z, int shellidx, const AtomicData& ad);

// Intensity factor of an infinitely thick layer; the numerator multiplied in
// the order written, starting from hfact. primform2 is the same operation.
double primform(const Settings& s, double Ci, double J, double omega, double g, double tau, double mu0, double mui);
double primform2(const Settings& s, double Ci, double J, double omega, double g, double tau, double mu0, double mui);

// Share of the infinitely thick intensity that a layer of mass thickness t
// emits: 1 - exp(-(mu0/sin psi1 + mui/sin psi2) t).
double thickfact(const Settings& s, double mu0, double mui, double t);

// exp(-(mu_a/sin psi_a + mu_b/sin psi_b) d), angles in radians.
double attenfac(double mu_a, double psi_a, double mu_b, double psi_b, double d);

// One primary-term record between two lines of 56 asterisks.
void printprim(int Z, double Ci, const char* shell, int hole_nr, double J, double omega, double g, double tau,
               double mu0, double lambda_i, double lambda0, double Ei, double mui);
void printprim2(int Z, double Ci, const char* shell, int hole_nr, double J, double omega, double g, double tau,
                double mu0, double lambda_i, double lambda0, double Ei, double mui);

// The fit family's per-line inputs: the line list, one spectrum copy per line
// and the absorption table that fillmutab filled for them.
struct LineTables {
    const std::vector<LineRec>& lines;
    const Spectra& spectra;
    const MuLineTable& mutab;
};

// Primary intensity of analyte line `line` excited by point `point` of its
// spectrum copy, per unit incident intensity. The jump factor takes the
// energy 12.397 / lambda0.
double primint(const IntensityContext& ctx, const LineTables& tabs, int line, int point, const ELayer& layer);

// Primary intensity of line `line` of element `sym` excited by wavelength
// lambda0, per unit incident intensity; every lookup made at the call, in
// this order: characwl, getelemnr, findelem, linetoshell, getholenr, the edge
// test, getjmpfact, getomega, getrelrate, muelem(E0), mulayer(E0),
// mulayer(Ei). Program forms (profile): the trace line "in pilabda energy is
// %g\n" first (pilabda_trace); an element the layer lacks gives 0
// (MissingElement::Silent200), fraction 0 after the message (Message200), or
// is fatal. Every program excites a line only from its absorption edge up:
// below the K edge the K jump factor has no energy test of its own.
//
// A line whose tabulated wavelength is 0 (the element has no such line) is
// fatal, "Element %s has no line %s \n", where its absorption at the line
// energy is first needed; where no incident wavelength excites it, it gives 0.
double pilabda(const IntensityContext& ctx, const char* sym, const char* line, double lambda0, const ELayer& layer);

// pilabda for one analyte line in one layer, with the lookups by name made
// once: the line's wavelength, Z, shell, hole number, edge wavelength and the
// element's index at the first call that needs them, the yield and rate and
// mu(Ei) of the layer at the first excited point. Each evaluate then computes
// only the jump factor, mu of the element and of the layer at E0. Results,
// prints (trace line, "not in layer" message at every call) and errors are
// those of pilabda at the same calls, in the same order; constructing one
// looks nothing up. The layer and the context must outlive the object and
// the layer must not change while it is used. No allocation per call.
class PrimaryLine {
public:
    PrimaryLine(const IntensityContext& ctx, std::string sym, std::string line, const ELayer& layer);

    double evaluate(double lambda0);

    const std::string& sym() const { return sym_; }
    const std::string& line() const { return line_; }

private:
    void resolve_line();
    void resolve_element();
    void resolve_shell();

    const IntensityContext& ctx_;
    std::string sym_;
    std::string line_;
    const ELayer& layer_;

    bool line_done_ = false;  // characwl; the settings
    double lambda_i_ = 0.0;
    double Ei_ = 0.0;
    double hfact_ = 0.0;
    double s1_ = 0.0;  // sin psi1, sin psi2
    double s2_ = 0.0;

    bool element_done_ = false;  // getelemnr, findelem
    int Z_ = 0;
    double t_ = 0.0;
    int index_ = 0;  // in the layer; kNotInLayer when absent
    double Ci_ = 0.0;

    bool shell_done_ = false;  // linetoshell, getholenr, edge
    int shellidx_ = 0;
    int rateidx_ = 0;
    int hole_ = 0;
    double lambda_edge_ = 0.0;

    bool yields_done_ = false;  // getomega, getrelrate
    double omega_ = 0.0;
    double g_ = 0.0;

    bool mui_done_ = false;  // mulayer(Ei)
    double mui_ = 0.0;
};

}  // namespace xrf
