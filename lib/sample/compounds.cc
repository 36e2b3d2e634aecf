/*
 * Reads a layered sample from a file into a CLayerSet, taking each compound's formula from the
 * compound list. It also maps the free fields, those with fix == 0, to and from a flat parameter
 * vector. The profile's sample layout chooses among three forms: one layer with no count and no
 * fix flags, counted layers without fix flags, and counted layers with them. getpars and setpars
 * share walk_free, so both use one order: per layer its mass thickness, then its compounds' weight
 * fractions.
 */
#include "sample/compounds.h"

#include "core/error.h"
#include "sample/complist.h"
#include "sample/fields.h"

namespace xrf {

namespace {

constexpr size_t kMaxCompName = 59;

// With no fix flag in the file, fix is 1, so the compound is never counted as free.
Comp read_compound(FieldReader& in, bool with_fix, const Profile& profile) {
    Comp c;
    c.name = in.word("compound name", kMaxCompName);
    if (c.name.size() > kMaxCompName)
        fatal("Sample file %s: compound name %s longer than 59 characters \n", in.fname().c_str(),
              c.name.c_str());
    c.wfract = in.fraction("weight fraction");
    c.fix = with_fix ? in.integer("fix flag") : 1;
    c.atoms = findformula(c.name, profile);
    return c;
}

// Layer `index` after its count; with_fix: the layer and its compounds carry
// fix flags. Adds the free flags to nfree. A layer holds at least one
// compound: one of none has no absorption and emits nothing.
CLayer read_layer(FieldReader& in, int index, bool with_fix, const Profile& profile, int& nfree) {
    CLayer l;
    const int ncomp = in.count("compound count", kMaxCompounds);
    if (ncomp == 0) fatal("Sample file %s: layer %d has no compounds \n", in.fname().c_str(), index);
    l.massthickness = in.amount("mass thickness");
    l.fix = with_fix ? in.integer("fix flag") : 1;
    if (l.fix == 0) ++nfree;
    for (int j = 0; j < ncomp; ++j) {
        l.comps.push_back(read_compound(in, with_fix, profile));
        if (l.comps.back().fix == 0) ++nfree;
    }
    return l;
}

}  // namespace

// The layers are built in a local set and moved into out only once the whole file has been read.
int readsample(std::FILE* f, CLayerSet& out, const Profile& profile, const std::string& fname) {
    FieldReader in(f, fname);
    CLayerSet s;
    int nfree = 0;
    // The standard block has no layer count and no fix flags, and reads as layer 0.
    if (profile.sample_layout == SampleLayout::StandardBlock) {
        s.layers.push_back(read_layer(in, 0, false, profile, nfree));
    } else {
        const bool with_fix = profile.sample_layout != SampleLayout::Intlayer;
        const int n = in.count("layer count", kMaxLayers);
        for (int i = 0; i < n; ++i) s.layers.push_back(read_layer(in, i, with_fix, profile, nfree));
    }
    out = std::move(s);
    // Only the fit-counted layout reports its free count; every other layout returns 0.
    return profile.sample_layout == SampleLayout::FitCounted ? nfree : 0;
}

namespace {

// Calls visit(value) for every free field in parameter order; returns the count.
template <typename Set, typename Visit>
int walk_free(Set& s, Visit visit) {
    // k numbers the free fields: a free thickness and a free second compound fraction in the first
    // layer become parameters 0 and 1.
    int k = 0;
    for (auto& l : s.layers) {
        if (l.fix == 0) visit(k++, l.massthickness);
        for (auto& c : l.comps)
            if (c.fix == 0) visit(k++, c.wfract);
    }
    return k;
}

// Counts the free fields with a visitor that does nothing; a vector longer than the count is
// allowed, and its extra entries stay untouched.
void check_room(const CLayerSet& s, size_t size) {
    const int n = walk_free(s, [](int, const double&) {});
    if (static_cast<size_t>(n) > size)
        fatal("Parameter vector of %zu values for a sample with %d free parameters \n", size, n);
}

}  // namespace

int getpars(const CLayerSet& s, std::span<double> p) {
    check_room(s, p.size());
    return walk_free(s, [&](int k, const double& v) { p[static_cast<size_t>(k)] = v; });
}

int setpars(CLayerSet& s, std::span<const double> p) {
    check_room(s, p.size());
    return walk_free(s, [&](int k, double& v) { v = p[static_cast<size_t>(k)]; });
}

// Returns the compound count of the last layer, or 0 when there are no layers.
int fprintlayers(std::FILE* out, const CLayerSet& s) {
    int last = 0;
    for (int i = 0; i < s.nlayers(); ++i) {
        const CLayer& l = getlayer(s, i);
        std::fprintf(out, "Layer %d has %d compounds and a massthickness of %g  g/cm2\n", i, l.ncomp(),
                     l.massthickness);
        for (const Comp& c : l.comps)
            std::fprintf(out, "Compound %s wfract %g  \n", c.name.c_str(), c.wfract);
        last = l.ncomp();
    }
    return last;
}

int printlayers(const CLayerSet& s) {
    std::printf("Number of layers with compounds is %d \n", s.nlayers());
    for (int i = 0; i < s.nlayers(); ++i) {
        const CLayer& l = getlayer(s, i);
        std::printf("Thickness layer %d (fix %d) is %g with %d compounds\n", i, l.fix, l.massthickness,
                    l.ncomp());
        for (const Comp& c : l.comps)
            std::printf("Compounds %s - fraction %g (fix %d) \n", c.name.c_str(), c.wfract, c.fix);
    }
    return s.nlayers();
}

// v holds nfree parameters followed by the response at v[nfree], so nfree + 1 values are read.
void printvertex(const double* v, int nfree) {
    for (int i = 0; i < nfree; ++i) std::printf(" Par %d %g \n", i, v[i]);
    std::printf("Respons is %g \n", v[nfree]);
}

}  // namespace xrf
