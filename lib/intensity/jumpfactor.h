// Vacancy-creation (jump) factors: the fraction of the photo-absorption of an
// element at an energy that leaves a vacancy in one subshell, from direct
// ionisation, K-to-L transfer and Coster-Kronig transitions.
#pragma once

#include "tables/atomic_data.h"

namespace xrf {

// Hole numbers: 1 K, 2 L1, 3 L2, 4 L3, 5 M2, 6 M3, 7 M4, 8 M5.
//
// J of subshell `hole` of element Z (4..94, else Fatal) at E keV. An energy
// equal to an edge counts as above it; an edge stored as 0 never stops the
// walk. A hole number outside 1..8 prints its message and gives 0.0. Where
// the M-shell share above the L3 edge has no yields to go by (wM2 + wM3 +
// wM4 = 0) the result is 0.0. No allocation, no lookups by name.
double getjmpfact(const AtomicData& data, int Z, int hole, double E);

}  // namespace xrf
