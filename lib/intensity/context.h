// What every fluorescence term reads: the program's profile, the atomic
// tables and the measurement settings, with the program's form of the depth
// integral chosen once.
#pragma once

#include "core/profile.h"
#include "numeric/expint.h"
#include "tables/atomic_data.h"
#include "tables/inputs.h"

namespace xrf {

struct IntensityContext {
    IntensityContext(const Profile& p, const AtomicData& a, const Settings& s)
        : profile(p), ad(a), settings(s), secgeom2(secgeom2_function(p.expe1)) {}

    const Profile& profile;
    const AtomicData& ad;
    const Settings& settings;  // hfact, psi1, psi2, read when a term is evaluated
    SecgeomFn secgeom2;        // secgeom2 with the program's e^x E1(x)
};

}  // namespace xrf
