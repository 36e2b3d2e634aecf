// The run's input files: the tube spectrum (spectrum.dat), the measurement
// settings (./data/pwsettings.dat) and the analyte line list
// (./data/lines.dat with the measured column in the fit family,
// ./data/deflines.dat in the intensity family).
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "core/profile.h"
#include "tables/elements.h"

namespace xrf {

// keV <-> Angstrom, E = 12.396 / lambda (not the physical 12.398).
inline constexpr double kKevAngstrom = 12.396;

struct Settings {
    std::string setlabel;  // first token, at most Profile::setlabel_capacity characters; unused
    double setval1 = 0.0;  // unused
    double setval2 = 0.0;  // unused
    double hfact = 0.0;    // overall factor of the primary fluorescence
    double psi1 = 0.0;     // incidence angle, radians
    double psi2 = 0.0;     // take-off angle, radians
};

// One point of the tube spectrum.
struct SpecPt {
    double lambda = 0.0;     // Angstrom, 12.396 / E
    double intensity = 0.0;  // as the file gives it
};

using Spectrum = std::vector<SpecPt>;
// One spectrum copy per analyte line, index as in the line list.
using Spectra = std::vector<Spectrum>;

// One analyte line.
struct LineRec {
    int Z = 0;          // analyte element
    std::string line;   // line name
    double val1 = 0.0;  // third column; unused by the calculations
    int z2 = 0;         // optional second element, 0 when none; unused
    double val2 = 0.0;  // the number after the second element; unused
};

struct RunInputs {
    Settings settings;
    std::vector<LineRec> lines;
    int nlines() const { return static_cast<int>(lines.size()); }
};

// The most points spectrum.dat may announce: far above any tube spectrum
// (tabulated at a few hundred energies). The fit family takes fewer, the
// bound of its per-line absorption table (MuLineTable::kMaxPoints), and
// refuses a longer spectrum when it first reads it.
inline constexpr int kMaxSpectrumPoints = 100000;

// Reads spectrum.dat (working directory) afresh; nspec is the size. Fatal
// for a count that is not from 1 to kMaxSpectrumPoints, an energy that is
// not finite and positive (or whose wavelength is not finite) and an
// intensity that is not finite and non-negative.
Spectrum readspectrum();

// Reads ./data/pwsettings.dat, then the program's line list. Reading the
// five numbers stops at the first one that is missing or does not convert,
// the rest staying 0.0; but both angles must be there, strictly between 0
// and 180 degrees, and the factor h must be finite and positive (fatal
// otherwise).
RunInputs readsettings(const Profile& profile, const ElemTab& tab);

// Reads a line list from an open stream, in the format of the program's list.
std::vector<LineRec> readlines(std::FILE* f, const Profile& profile, const ElemTab& tab);

// The measured relative intensities of the first n lines of ./data/lines.dat
// (fit family): the fourth token, or the sixth when a second element is named.
std::vector<double> readrximeas(std::FILE* f, int n, const Profile& profile);

}  // namespace xrf
