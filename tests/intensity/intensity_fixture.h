// Shared set-up of the fluorescence tests: the fixture atomic tables (loaded
// once), measurement settings, hand-made layers, the closed forms of the
// fixture values that the expected intensities are computed from, and a
// recorder that runs a sequence of evaluations up to the first fatal error.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "intensity/context.h"
#include "sample/layers.h"
#include "support/fixture_tables.h"
#include "support/testutil.h"

namespace xrf::test {

inline const AtomicData& fixture_data() {
    static const auto ad = load_fixture_tables(kIntsplit);
    return *ad;
}

inline double deg(double d) { return d / 360.0 * 2.0 * 3.14159265358979323846; }

// hfact 2.5, incidence 60 degrees, take-off 40 degrees.
inline Settings fixture_settings() {
    Settings s;
    s.hfact = 2.5;
    s.psi1 = deg(60.0);
    s.psi2 = deg(40.0);
    return s;
}

inline ELayer make_layer(double t, const std::vector<std::pair<int, double>>& elements) {
    ELayer l;
    l.massthickness = t;
    for (const auto& [Z, f] : elements) l.reeks.push_back(El{kSymbols[Z - 1], f, Z});
    return l;
}

inline ELayerSet one_layer(ELayer l) {
    ELayerSet s;
    s.setlagen.push_back(std::move(l));
    return s;
}

// --- closed forms of the fixture tables ---------------------------------------
// mu of element Z at E keV: the power law the fixture tabulates (log-log
// interpolation reproduces it to the 7 digits the file holds).
inline double fx_mu(int Z, double E) { return fx_mu_raw(Z, E, E > printed(fx_edge_raw(Z, 0), "%.6e")); }
inline double fx_mu_layer(const ELayer& l, double E) {
    double mu = 0.0;
    for (const El& e : l.reeks) mu += e.fractie * fx_mu(e.Z, E);
    return mu;
}
inline double fx_jump(double r) { return (r - 1.0) / r; }
inline double fx_edge_wl(int Z, int col) { return 12.396 / fx_edge(Z, col); }

// Sherman's equation for a layer of finite mass thickness, written out.
inline double sherman(const Settings& s, double Ci, double J, double omega, double g, double tau, double mu0,
                      double mui, double t) {
    const double chi = mu0 / std::sin(s.psi1) + mui / std::sin(s.psi2);
    return s.hfact * Ci * J * omega * g * tau / (chi * std::sin(s.psi1)) * (1.0 - std::exp(-chi * t));
}

inline double rel_diff(double a, double b) { return std::fabs(a - b) / std::fabs(b); }

inline bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// What a sequence of evaluations gives: the values up to the first fatal
// error, that error's text and everything printed.
struct Record {
    std::vector<double> values;
    std::string fatal;
    std::string out;
};

inline Record record(const std::function<double(size_t)>& eval, size_t n) {
    Record r;
    r.out = captured_stdout([&] {
        try {
            for (size_t k = 0; k < n; ++k) r.values.push_back(eval(k));
        } catch (const Fatal& f) {
            r.fatal = f.text();
        }
    });
    return r;
}

inline void expect_same_record(const Record& a, const Record& b, const std::string& what) {
    EXPECT_EQ(a.fatal, b.fatal) << what;
    EXPECT_EQ(a.out, b.out) << what;
    ASSERT_EQ(a.values.size(), b.values.size()) << what;
    for (size_t k = 0; k < a.values.size(); ++k)
        EXPECT_TRUE(same_bits(a.values[k], b.values[k])) << what << " at " << k << ": " << a.values[k] << " "
                                                         << b.values[k];
}

}  // namespace xrf::test
