// ./scattercoefs/%03d_cs0sl_mf, Z = 1 to 99: the atomic form factor F for
// coherent (Rayleigh) scattering, F = FF_Rayl(Z, q) with the momentum
// transfer q = MomentTransf(E, theta) (1/Angstrom), in blocks of ascending
// photon energy. Each block is a "*BLOCK:" header with its energy in keV, a
// column header containing THETA and one row per angle, 0 to 180 degrees:
// angle, q, the incoherent scattering function SF_Compt(Z, q) (not read by
// the suite) and F.
//
// The suite interpolates linearly, first in angle and then in energy, and
// needs a block above every energy it asks for: the blocks run from 0.1 to
// 200 keV, log-spaced above 1 keV (steps of 14 %), and one step further, to
// 228.3 keV, so that the attenuation table's last energy (200 keV) has a
// block above it too. The spacing keeps the interpolated F of C to Cf below
// 60 keV within about 0.2 % on average and 5 % at worst of FF_Rayl (up to
// 16 % for the lightest elements at the top energies, where F is small), in
// about 3.7 MB for the 99 files.
#include <cmath>
#include <filesystem>
#include <numbers>
#include <string>
#include <vector>

#include "atomdata.h"
#include "output.h"
#include "xrl.h"

namespace atomdata {
namespace {

std::vector<double> block_energies() {
    std::vector<double> e = {0.1, 0.2, 0.5};
    constexpr int kSteps = 40;  // 1 to 200 keV
    // Up to the first block above the attenuation table's last energy.
    for (int i = 0; e.back() <= kLastTableEnergy; ++i)
        e.push_back(std::strtod(strf("%.4g", std::pow(200.0, static_cast<double>(i) / kSteps)).c_str(), nullptr));
    return e;
}

// Finer at small angles, where F falls fastest at high energy.
std::vector<double> angles() {
    std::vector<double> a;
    for (int t = 0; t < 5; ++t) a.push_back(t);
    for (int t = 6; t <= 20; t += 2) a.push_back(t);
    for (int t = 24; t <= 180; t += 6) a.push_back(t);
    return a;
}

}  // namespace

void write_formfactors(const std::string& dir) {
    const std::string sub = dir + "/scattercoefs";
    std::filesystem::create_directories(sub);
    const std::vector<double> energies = block_energies();
    const std::vector<double> thetas = angles();
    for (int Z = 1; Z <= 99; ++Z) {
        OutFile out(sub + strf("/%03d_cs0sl_mf", Z));
        const std::string sym = symbol(Z);
        if (!xrl(FF_Rayl, Z, 1.0)) {
            // Einsteinium: xraylib has no form factors; the file holds no
            // block, so the suite can read it but has no value to look up.
            out.put("%s (Z = %d): no Rayleigh form factors in xraylib\n", sym.c_str(), Z);
            out.close();
            continue;
        }
        out.put("%s (Z = %d): Rayleigh form factors F = FF_Rayl(Z, q) from xraylib\n", sym.c_str(), Z);
        for (double E : energies) {
            out.put("*BLOCK: %s keV\n   THETA       Q       S       F\n", exact(E).c_str());
            for (double t : thetas) {
                const auto q = xrl(MomentTransf, E, t * std::numbers::pi / 180.0);
                const auto F = q ? xrl(FF_Rayl, Z, *q) : std::nullopt;
                if (!F) throw std::runtime_error(strf("xraylib has no form factor for Z = %d at %g keV, %g deg", Z, E, t));
                out.put("%g %.3g %.3g %.4g\n", t, *q, xrl_or0(SF_Compt, Z, *q), *F);
            }
        }
        out.close();
    }
}

}  // namespace atomdata
