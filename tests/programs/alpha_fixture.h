// A fit-family run of the influence-coefficient code on the fixture tables:
// a line list, a sample, a tube spectrum written to spectrum.dat of a
// temporary working directory (calc_alphas reads it again), the per-line
// absorption table filled for the sample, and the per-line arrays. The
// closed forms give the primary intensity of a line in a layer independently
// of the intensity engine (Sherman's equation with the fixture's mu = 10 Z
// E^-2.5, 8 times that above the K edge).
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/format.h"
#include "intensity/intensity_fixture.h"
#include "programs/alpha/alphalines.h"
#include "support/fixture_tables.h"
#include "support/testutil.h"

namespace xrf::test {

// Atomic numbers of the fixture's elements used by the tests.
namespace z {
inline constexpr int Ti = 22, V = 23, Cr = 24, Fe = 26, Ni = 28;
}

inline const AtomicData& alpha_data() {
    static const auto ad = load_fixture_tables(kAlphaconc);
    return *ad;
}

struct Point {
    double E;  // keV, as spectrum.dat holds it
    double I;
};

inline std::string spectrum_text(const std::vector<Point>& pts) {
    std::string s = cformat("%zu\n", pts.size());
    for (const Point& p : pts) s += cformat("%.17g %.17g\n", p.E, p.I);
    return s;
}

// K-line columns of kwave and of the rate table, for the closed forms.
inline int kline_col(const std::string& name) {
    const char* names[] = {"ka", "ka1", "ka2", "kb1", "kb3", "kb2"};
    for (int c = 0; c < 6; ++c)
        if (name == names[c]) return c;
    ADD_FAILURE() << "not a K line: " << name;
    return 0;
}

// Primary intensity of K line `name` of element Z in a layer, summed over
// the spectrum points weighted by their intensities.
inline double closed_primary(int Z, const std::string& name, const ELayer& layer, const std::vector<Point>& pts) {
    const Settings s = fixture_settings();
    const int c = kline_col(name);
    const double Ei = 12.396 / fx_kwave(Z, c);
    double Ci = 0.0;
    for (const El& e : layer.reeks)
        if (e.Z == Z) Ci = e.fractie;
    double sum = 0.0;
    for (const Point& p : pts) {
        const double E0 = 12.396 / (12.396 / p.E);
        if (E0 < fx_edge(Z, 0)) continue;
        sum += p.I * sherman(s, Ci, fx_jump(fx_rk(Z)), fx_omega(Z, 0), fx_rate(Z, c), fx_mu(Z, E0),
                             fx_mu_layer(layer, E0), fx_mu_layer(layer, Ei), layer.massthickness);
    }
    return sum;
}

// Absorption of element X for the K line `name` of element Z at E keV:
// mu_X(E0) / sin psi1 + mu_X(Ei) / sin psi2.
inline double chi(int X, int Z, const std::string& name, double E) {
    const Settings s = fixture_settings();
    const double Ei = 12.396 / fx_kwave(Z, kline_col(name));
    const double E0 = 12.396 / (12.396 / E);
    return fx_mu(X, E0) / std::sin(s.psi1) + fx_mu(X, Ei) / std::sin(s.psi2);
}

// The number after a label, where the label is printed last.
inline double last_value(const std::string& out, const std::string& label) {
    const size_t at = out.rfind(label);
    if (at == std::string::npos) {
        ADD_FAILURE() << "no " << label << " in " << out;
        return 0.0;
    }
    return std::strtod(out.c_str() + at + label.size(), nullptr);
}

class AlphaRun {
public:
    AlphaRun(std::vector<LineRec> line_list, ELayerSet set, std::vector<Point> pts)
        : lines_(std::move(line_list)), sample(std::move(set)), points(std::move(pts)) {
        write_file(dir_ / "spectrum.dat", spectrum_text(points));
        const size_t n = lines_.size();
        {
            ScopedCwd cwd(dir_.path());
            spectra_.assign(n, readspectrum());
        }
        mutab_ = std::make_unique<MuLineTable>(kAlphaconc.line_capacity, static_cast<int>(points.size()));
        mutab_->fillmutab(sample, static_cast<int>(n), spectra_, alpha_data().emutab);
        rxi.assign(n, 0.5);
        rxi_calc.assign(n, 0.0);
        ipure.assign(n, 0.0);
        isample.assign(n, 0.0);
    }

    AlphaLines lines() { return {ctx_, lines_, spectra_, *mutab_, rxi, rxi_calc, ipure, isample}; }

    // Runs f in the working directory that holds spectrum.dat.
    template <typename F>
    auto in_dir(F f) {
        ScopedCwd cwd(dir_.path());
        return f();
    }

    ELayer& top() { return sample.setlagen[0]; }

private:
    TempDir dir_;
    Settings settings_ = fixture_settings();
    IntensityContext ctx_{kAlphaconc, alpha_data(), settings_};
    std::vector<LineRec> lines_;
    Spectra spectra_;
    std::unique_ptr<MuLineTable> mutab_;

public:
    ELayerSet sample;
    std::vector<Point> points;
    std::vector<double> rxi, rxi_calc, ipure, isample;
};

}  // namespace xrf::test
