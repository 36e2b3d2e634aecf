// Reading and converting a sample file in one call.
#pragma once

#include <cstdio>

#include "core/profile.h"
#include "sample/layers.h"
#include "tables/elements.h"

namespace xrf {

inline constexpr const char* kSimsamplePath = "./data/simsampl.dat";

// Reads ./data/simsampl.dat with the program's reader and converts it into
// out with the program's converter.
void simsample(ELayerSet& out, const Profile& profile, const ElemTab& tab);

// Prompts "Give name of file with sample data ", reads one line of at most 79
// characters from in (the name as typed, relative to the working directory),
// reads that file with the program's reader and converts it with comp2elem.
// A longer line is a fatal error.
void asksample(ELayerSet& out, const Profile& profile, const ElemTab& tab, std::FILE* in = stdin);

}  // namespace xrf
