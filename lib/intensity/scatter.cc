/*
 * Sets up a scatter excitation operation: scatter_start performs the lookups into a ScatterStart
 * in a fixed order and stops at the edge test, and set_angles copies the sines and cosines of both
 * settings angles into a state.
 */
#include "intensity/scatter.h"

#include "intensity/jumpfactor.h"
#include "intensity/primary.h"
#include "sample/elayers.h"
#include "tables/lines.h"
#include "tables/mass_absorption.h"

namespace xrf {

bool scatter_start(const IntensityContext& ctx, const char* symbol, const char* line, double lambda0,
                   const ELayer& layer, bool with_tau, ScatterStart& s) {
    const AtomicData& ad = ctx.ad;
    s.E0 = kScatterHc / lambda0;
    s.lambda_i = characwl(line, symbol, ad);
    s.Ei = kScatterHc / s.lambda_i;
    s.Z = ad.elemtab.getelemnr(symbol);
    s.t = ethickness(layer);
    s.C = elemfrac(layer, findelem(layer, symbol, ctx.profile.missing_element));
    const char* shell = linetoshell(line);
    s.hole = getholenr(shell);
    // Hole numbers count from 1 and edgewl takes the shell index, hence hole - 1.
    s.lambda_edge = edgewl(s.Z, s.hole - 1, ad);
    // Equal wavelengths pass; on false the fields from J on keep whatever s held before.
    if (lambda0 > s.lambda_edge) return false;
    s.J = getjmpfact(ad, s.Z, s.hole, s.E0);
    s.omega = getomega(s.Z, shell, ad);
    s.g = getrelrate(s.Z, line, ad);
    if (with_tau) s.tau = muelem(s.Z, s.E0, ad.emutab);
    s.mu0 = mulayer(s.E0, layer, ad.emutab);
    s.mui = mulayer(s.Ei, layer, ad.emutab);
    return true;
}

void set_angles(ScatterState& st, const Settings& settings) {
    st.sinpsi1 = std::sin(settings.psi1);
    st.sinpsi2 = std::sin(settings.psi2);
    st.cospsi1 = std::cos(settings.psi1);
    st.cospsi2 = std::cos(settings.psi2);
}

}  // namespace xrf
