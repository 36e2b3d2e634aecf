// The closed forms of the primary and secondary terms, shared by their
// by-name and resolved evaluations (primary.h, secondary.h, fitline.h), so
// that every path computes the same operations in the same order.
#pragma once

#include <cmath>

#include "numeric/expint.h"
#include "tables/inputs.h"

namespace xrf::kernel {

// hfact and the sines of the two angles, as the formulas use them.
struct Geometry {
    double hfact;
    double s1;  // sin psi1
    double s2;  // sin psi2
};

inline Geometry geometry(const Settings& s) { return {s.hfact, std::sin(s.psi1), std::sin(s.psi2)}; }

// Sherman's primary intensity of an infinitely thick layer (primary.h).
inline double primary_factor(const Geometry& gm, double Ci, double J, double omega, double g, double tau,
                             double mu0, double mui) {
    return gm.hfact * Ci * J * omega * g * tau / ((mu0 / gm.s1 + mui / gm.s2) * gm.s1);
}

// Share of it that a layer of mass thickness t emits, 1 - e^-y with y the
// attenuation of the way in and out times t.
inline double thickness_factor(const Geometry& gm, double mu0, double mui, double t) {
    return one_minus_exp((mu0 / gm.s1 + mui / gm.s2) * t);
}

// The secondary intensity of one enhancing line (secondary.h).
inline double secondary_factor(SecgeomFn secgeom2, double s1, double s2, double CB, double JB, double omegaB,
                               double gB, double JAB, double JA0, double tauB0, double tauA0, double tauAB,
                               double muA, double mu0, double muB, double t, double iprim) {
    return (0.5 * CB * JB * omegaB * gB) * ((JAB / JA0) * ((tauB0 * tauAB) / (tauA0 * muB))) *
           (secgeom2(muA / s2, mu0 / s1, muB, t) * iprim);
}

}  // namespace xrf::kernel
