// Compound samples: reading them in the program's layout, the free fit
// parameters and the listings.
//
// Layouts (white-space-separated fields):
//   FitCounted, FitUncounted: nlayers, then per layer ncomp, massthickness,
//     fix, and per compound name, wfract, fix.
//   Intlayer: the same without any fix flag.
//   StandardBlock: one layer, no layer count: ncomp, massthickness, then per
//     compound name, wfract.
// A fix flag of 0 marks a free fit parameter.
#pragma once

#include <cstdio>
#include <span>
#include <string>

#include "core/profile.h"
#include "sample/layers.h"

namespace xrf {

// Bounds of the counts of a sample file, far above any real sample (a few
// layers of a few tens of compounds); the layers and compounds are stored as
// they are read.
inline constexpr int kMaxLayers = 1000;
inline constexpr int kMaxCompounds = 1000;  // per layer

// Reads one sample from an open stream in the program's layout into out
// (replacing its contents), looking every compound's formula up in the
// compound list. The fix fields a layout does not carry are set to 1; the
// standard block's layer has fix 1. Returns the number of free parameters
// (fix flags equal to 0, layers and compounds) in the FitCounted layout, and
// 0 in the layouts that count nothing. fname names the file in the messages
// about malformed input: a field that is missing or does not convert, a
// count above its bound, a layer of no compounds, a weight fraction outside
// 0..1 or a mass thickness that is negative or not finite.
int readsample(std::FILE* f, CLayerSet& out, const Profile& profile, const std::string& fname);

// Accessors, indices from 0, unchecked.
inline int nlayers(const CLayerSet& s) { return s.nlayers(); }
inline const CLayer& getlayer(const CLayerSet& s, int i) { return s.layers[static_cast<size_t>(i)]; }
inline int ncomps(const CLayer& l) { return l.ncomp(); }
inline const char* compname(const CLayer& l, int j) { return l.comps[static_cast<size_t>(j)].name.c_str(); }
inline double compfrac(const CLayer& l, int j) { return l.comps[static_cast<size_t>(j)].wfract; }
inline int compfix(const CLayer& l, int j) { return l.comps[static_cast<size_t>(j)].fix; }
inline double thickness(const CLayer& l) { return l.massthickness; }
inline int thickfix(const CLayer& l) { return l.fix; }

// The free parameters in fit order: for each layer its mass thickness if the
// layer is free, then the fractions of its free compounds. getpars writes
// them to p, setpars reads them from p; both return the count. A vector
// shorter than the count is a fatal error.
int getpars(const CLayerSet& s, std::span<double> p);
int setpars(CLayerSet& s, std::span<const double> p);

// "Layer %d has %d compounds ..." listing; returns the compound count of the
// last layer (0 without layers).
int fprintlayers(std::FILE* out, const CLayerSet& s);
// Listing with the fix flags on standard output; returns nlayers.
int printlayers(const CLayerSet& s);
// The nfree parameters v[0..nfree-1] of a vertex and its value v[nfree].
void printvertex(const double* v, int nfree);

}  // namespace xrf
