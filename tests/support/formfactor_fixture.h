// Form-factor files for the fixture tables: F = Z (1 - E/200) at every
// angle, flat in angle so that the coherent terms can be checked tightly.
#pragma once

#include <filesystem>
#include <string>

#include "core/format.h"
#include "intensity/formfactor.h"
#include "support/testutil.h"

namespace xrf::test {

// One element's file: blocks at 0.5 and `top` keV, rows at 0, 90 and 180
// degrees.
inline std::string flat_formfactor_file(int Z, double top = 100.0) {
    std::string s;
    for (double E : {0.5, top}) {
        s += cformat("*BLOCK: %g keV\nTHETA\n", E);
        for (int th : {0, 90, 180}) s += cformat("%d 0 0 %.17g\n", th, Z * (1 - E / 200));
    }
    return s;
}

// The files of elements 1 to 99 under dir: flat form factors for the
// fixture's Cr, Fe and Ni, a file without blocks for every other element.
inline void write_flat_formfactors(const std::filesystem::path& dir) {
    for (int Z = 1; Z <= 99; ++Z)
        write_file(dir / formfactor_path(Z), Z == 24 || Z == 26 || Z == 28 ? flat_formfactor_file(Z) : "no blocks\n");
}

}  // namespace xrf::test
