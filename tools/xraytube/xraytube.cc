// Writes the tube spectrum of the examples: a rhodium-anode tube at 40 kV
// behind a 125 um beryllium window.
//
// Continuum: Kramers' law for the photon number per energy interval,
//   N(E) dE = k Z (E0 - E) / E dE,
// taken in 0.2 keV bins from 1.0 to 39.8 keV. Characteristic lines: Rh K-alpha1,
// K-alpha2, K-beta1 and L-alpha1, L-beta1 at xraylib's energies, each one point
// whose photon number is a fixed multiple of the continuum per keV at 20 keV
// (a rough tube ratio; the examples need a plausible spectrum, not a measured
// one). Every point is attenuated by the window, exp(-mu(E) rho d) with xraylib's
// total attenuation of Be. Output: the count, then "energy intensity" lines in
// ascending energy, the format spectrum.dat readers expect.
#include <xraylib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>
#include <vector>

int main() {
    const int zAnode = 45;      // Rh
    const double e0 = 40.0;     // tube voltage, kV
    const double rhoBe = 1.848; // g/cm^3
    const double dBe = 0.0125;  // cm
    auto window = [&](double e) { return std::exp(-CS_Total(4, e, nullptr) * rhoBe * dBe); };
    auto kramers = [&](double e) { return zAnode * (e0 - e) / e; };

    std::vector<std::pair<double, double>> pts;
    const double width = 0.2;
    for (int i = 0; i < 195; ++i) {
        const double e = 1.0 + width * i;
        pts.emplace_back(e, kramers(e) * width * window(e));
    }
    const double ref = kramers(20.0);
    const struct {
        int line;
        double ratio;
    } lines[] = {{KL3_LINE, 30.0}, {KL2_LINE, 15.0}, {KM3_LINE, 6.0}, {L3M5_LINE, 8.0}, {L2M4_LINE, 4.0}};
    for (const auto& l : lines) {
        const double e = LineEnergy(zAnode, l.line, nullptr);
        pts.emplace_back(e, l.ratio * ref * window(e));
    }
    std::sort(pts.begin(), pts.end());
    std::printf("%zu\n", pts.size());
    for (const auto& [e, i] : pts) std::printf("%.4f %.6e\n", e, i);
    return 0;
}
