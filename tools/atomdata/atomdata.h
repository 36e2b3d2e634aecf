// The atomic data generator: one function per group of files, each writing
// into the output directory dir (which exists).
#pragma once

#include <string>

namespace atomdata {

void write_elements(const std::string& dir);      // periotbl.dat
void write_lines(const std::string& dir);         // kser/lser/mser.dat, the yields and the rate files
void write_vacancies(const std::string& dir);     // edges.dat, appendix8.txt, costerkr/m.dat, nkl123.dat
void write_massabs(const std::string& dir);       // emutable.dat
void write_formfactors(const std::string& dir);   // scattercoefs/%03d_cs0sl_mf

// Conversion between photon energy (keV) and wavelength (Angstrom) used
// throughout the suite; writing 12.396 / E gives the programs xraylib's
// energies back.
constexpr double kKevAngstrom = 12.396;

// The last energy of emutable.dat (keV): the attenuation lookup accepts
// energies up to and including it, and the form-factor files hold a block
// above it, so that the suite finds an energy bracket for each of them.
constexpr double kLastTableEnergy = 200.0;

}  // namespace atomdata
