// Element layer sets: conversion from compound samples, the pure-element
// reference layer, the element lookup, a reader and the listings.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "core/profile.h"
#include "sample/layers.h"
#include "tables/elements.h"

namespace xrf {

// Converts every compound layer into an element layer (replacing out's
// contents). Each compound spreads its weight fraction f over its elements by
// their mass shares, count * atw(Z) / M with M the formula's molar mass; the
// elements of a layer are listed once each, in increasing Z (1 to 99).
//
// comp2elem counts a fraction of 0 as 1e-32, so every element of every
// compound stays present; it returns the sum of the (substituted) compound
// fractions of the last layer, 0.0 for a set without layers.
double comp2elem(const CLayerSet& in, ELayerSet& out, const ElemTab& tab);
// convcomp takes the fractions as they are, so the elements of a compound of
// fraction 0 are absent unless another compound holds them.
void convcomp(const CLayerSet& in, ELayerSet& out, const ElemTab& tab);

// comp2elem for the compound structure of one sample, resolved once: the
// formula lookups and molar masses are made at construction, with
// comp2elem's faults, so that a conversion after a change of fractions or
// thicknesses (setpars) does only the arithmetic and writes into out's
// layers in place. Values and the returned sum are comp2elem's, operation for
// operation. out is rebuilt, as comp2elem builds it, when its layers do not
// list the elements of the conversion (at the first call, for example).
// in must have the layers, compounds and formulas the plan was made for.
class Comp2elemPlan {
public:
    Comp2elemPlan(const CLayerSet& in, const ElemTab& tab);
    double convert(const CLayerSet& in, ELayerSet& out) const;

private:
    struct Atom {
        int Z;
        int count;
        double atw;
    };
    struct Compound {
        std::vector<Atom> atoms;
        double M;  // molar mass of one formula unit
    };
    using Layer = std::vector<Compound>;
    std::vector<Layer> layers_;
    const ElemTab& tab_;
};

// Releases every layer; the set is empty afterwards.
void freeelayers(ELayerSet& s);
// Deep copy of src into dst (dst's earlier layers are dropped).
void copyelayers(const ELayerSet& src, ELayerSet& dst);
// One element sym, fraction 1.0, mass thickness 100.0 g/cm2: the pure-element
// reference of the relative intensities.
ELayer newpurelayer(const char* sym, const ElemTab& tab);

// Reads an element sample (nlayers; per layer nel, massthickness; per element
// symbol and fraction) in the program's variant (Profile::elayers_reader):
// Listing echoes every element read and lists the set at the end, Silent
// prints nothing, EchoBack echoes every element and then the layer's
// elements again. Returns nlayers. fname names the file in the messages
// about malformed input.
int readelayers(std::FILE* f, ELayerSet& out, const Profile& profile, const ElemTab& tab,
                const std::string& fname);
void dumpelayers(const ELayerSet& s);
int printelayers(const ELayerSet& s);

// Index of the first element of the layer whose symbol equals sym exactly.
// An absent element: Fatal ("Element %s not in layer \n"), or kNotInLayer,
// silently or after printing that message.
int findelem(const ELayer& layer, std::string_view sym, MissingElement missing);
// The same by atomic number, for loops that hold Z already: the first element
// with that Z. It agrees with findelem wherever the layer's symbols come from
// the element table (conversion, newpurelayer); sym is used in the message.
int findelem_z(const ELayer& layer, int Z, const char* sym, MissingElement missing);

}  // namespace xrf
