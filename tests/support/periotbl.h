// A small periotbl.dat written for the tests: the first n elements of the
// periodic table with made-up but distinct weights and densities.
#pragma once

#include <string>

#include "core/format.h"

namespace xrf::test {

inline const char* const kSymbols[] = {
    "H",  "He", "Li", "Be", "B",  "C",  "N",  "O",  "F",  "Ne", "Na", "Mg", "Al", "Si", "P",
    "S",  "Cl", "Ar", "K",  "Ca", "Sc", "Ti", "V",  "Cr", "Mn", "Fe", "Co", "Ni", "Cu", "Zn",
    "Ga", "Ge", "As", "Se", "Br", "Kr", "Rb", "Sr", "Y",  "Zr", "Nb", "Mo", "Tc", "Ru", "Rh",
    "Pd", "Ag", "Cd", "In", "Sn", "Sb", "Te", "I",  "Xe", "Cs", "Ba", "La", "Ce", "Pr", "Nd",
    "Pm", "Sm", "Eu", "Gd", "Tb", "Dy", "Ho", "Er", "Tm", "Yb", "Lu", "Hf", "Ta", "W",  "Re",
    "Os", "Ir", "Pt", "Au", "Hg", "Tl", "Pb", "Bi", "Po", "At", "Rn", "Fr", "Ra", "Ac", "Th",
    "Pa", "U",  "Np", "Pu", "Am", "Cm", "Bk", "Cf", "Es", "Fm", "Md", "No", "Lr"};

// Atomic weight written for element Z in the fixture.
inline double fixture_atw(int Z) { return 2.0 * Z + 0.25; }

// One element block: Z line, blank, symbol, weight, density, blank.
inline std::string periotbl_block(int Z, const std::string& sym, const std::string& zline = "") {
    return (zline.empty() ? cformat("Z = %d\n", Z) : zline) + "\n" + sym + "\n" +
           cformat("%.4f\n%.3f\n", fixture_atw(Z), 0.5 * Z) + "\n";
}

inline std::string periotbl_text(int n) {
    std::string s = cformat("%d\n\n", n);
    for (int z = 1; z <= n; ++z) s += periotbl_block(z, kSymbols[z - 1]);
    return s;
}

}  // namespace xrf::test
