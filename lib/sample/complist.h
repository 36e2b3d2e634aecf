// The compound list ./data/complist.dat: chemical formulas by compound name.
//
// A line holds blank-separated fields (a tab belongs to its field); an entry
// reads: name, one skipped field, "AT", n, then n pairs of element symbol and
// atom count. Integer fields count by their leading decimal integer.
#pragma once

#include <vector>

#include "core/profile.h"
#include "sample/layers.h"

namespace xrf {

inline constexpr const char* kComplistPath = "./data/complist.dat";

// The formula of the first entry named exactly `name`. The list is opened
// anew for every lookup, so the search always starts at its first line; lines
// are read with the program's line length (longer lines come in pieces).
// Fatal: "unknown compound %s \n", the program's "AT" message, or a malformed
// entry (among them a formula of no elements, "AT 0").
std::vector<CEl> findformula(const std::string& name, const Profile& profile);

}  // namespace xrf
