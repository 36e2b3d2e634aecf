// The table loader: every atomic table, once and in a fixed order, from the
// files of the working directory.
#pragma once

#include "core/profile.h"
#include "tables/atomic_data.h"

namespace xrf {

// Loads periotbl.dat, the yields, edges.dat, nkl123.dat, the Coster-Kronig
// files, appendix8.txt, the rate files, the wavelength files and emutable.dat,
// in this order, into ad. A file that cannot be opened ends the load at its
// step (fatal), with the tables of the earlier steps already filled. Every
// file is closed after its step but emutable.dat, which ad holds open (the
// calibration programs close it too).
void readtables(AtomicData& ad, const Profile& profile);

}  // namespace xrf
