// A sample in compound form (CLayerSet: layers of compounds with fractions and
// fix flags) and in element form (ELayerSet: layers of elements with mass
// fractions). Layer 0 is the top layer.
#pragma once

#include <string>
#include <vector>

namespace xrf {

// One element entry of a compound formula.
struct CEl {
    std::string sym;  // as written in the compound list, at most 3 characters
    int count = 0;    // atoms per formula unit
};

struct Comp {
    std::string name;  // at most 59 characters
    double wfract = 0.0;
    int fix = 0;  // 0: the fraction is a free fit parameter
    std::vector<CEl> atoms;
    int natoms() const { return static_cast<int>(atoms.size()); }
};

struct CLayer {
    double massthickness = 0.0;  // g/cm^2
    int fix = 0;                 // 0: the thickness is a free fit parameter
    std::vector<Comp> comps;
    int ncomp() const { return static_cast<int>(comps.size()); }
};

struct CLayerSet {
    std::vector<CLayer> layers;
    int nlayers() const { return static_cast<int>(layers.size()); }
};

// One element of a layer. Z is the symbol's atomic number by the program's
// symbol lookup, resolved once when the element is made, so that the
// intensity loops never look a symbol up.
struct El {
    std::string sym;  // at most 7 characters
    double fractie = 0.0;
    int Z = 0;
};

struct ELayer {
    double massthickness = 0.0;  // g/cm^2
    std::vector<El> reeks;       // after a conversion in increasing Z
    int nel() const { return static_cast<int>(reeks.size()); }
};

struct ELayerSet {
    std::vector<ELayer> setlagen;
    int nlayers() const { return static_cast<int>(setlagen.size()); }
};

// Index that findelem gives for an element a layer lacks (calibration
// programs and intlayer); never a valid element index.
inline constexpr int kNotInLayer = 200;

// Element-layer accessors, indices from 0.
inline int nelayers(const ELayerSet& s) { return s.nlayers(); }
inline const ELayer& getelayer(const ELayerSet& s, int i) { return s.setlagen[static_cast<size_t>(i)]; }
inline int nelems(const ELayer& l) { return l.nel(); }
inline const char* elemname(const ELayer& l, int i) { return l.reeks[static_cast<size_t>(i)].sym.c_str(); }
inline double ethickness(const ELayer& l) { return l.massthickness; }
// The fraction of element i; the not-found index gives 0.0.
inline double elemfrac(const ELayer& l, int i) {
    return i == kNotInLayer ? 0.0 : l.reeks[static_cast<size_t>(i)].fractie;
}

}  // namespace xrf
