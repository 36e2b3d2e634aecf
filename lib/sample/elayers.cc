/*
 * Turns compound samples into element layers and handles element sample sets. Both one-shot
 * converters run the same pass for each layer: each compound's fraction is spread over a 100-slot
 * accumulator indexed by Z, and the nonzero slots become the layer's elements in increasing Z.
 * comp2elem and convcomp differ only in the zero-fraction rule and in whether allocation failures
 * become fatal messages. Comp2elemPlan does the table lookups once and later reruns only the
 * arithmetic, reusing out's element lists while they still match. The rest reads, lists and
 * searches element layers, with each symbol resolved to Z when the element is made.
 */
#include "sample/elayers.h"

#include <array>
#include <new>

#include "core/error.h"
#include "sample/compounds.h"
#include "sample/fields.h"

namespace xrf {

namespace {

// Atomic numbers a converted layer can hold: the accumulator has one slot per
// Z from 0 to 99.
constexpr int kMaxConvZ = 99;
constexpr double kZeroFraction = 1e-32;   // comp2elem's stand-in for a fraction of 0
constexpr double kPureThickness = 100.0;  // g/cm2, "infinitely thick" for every line
constexpr size_t kMaxElSym = 7;
constexpr int kMaxElayerElements = 1000;  // per layer of an element sample file, far above any real one

// The element's atomic number by the table's lookup; a symbol the table
// lacks is fatal in both lookup forms.
int symbol_z(const ElemTab& tab, const std::string& sym) {
    // A result of 0 is taken as not found.
    const int Z = tab.getelemnr(sym);
    if (Z == 0) fatal("Element %s not in element table \n", sym.c_str());
    return Z;
}

int formula_z(const ElemTab& tab, const Comp& c, const CEl& a) {
    // A Z above 99 would index past the accumulators of convert_layer and the plan, so it is
    // refused here, for each atom of each formula.
    const int Z = symbol_z(tab, a.sym);
    if (Z > kMaxConvZ)
        fatal("Element %s of compound %s has atomic number %d, above 99 \n", a.sym.c_str(), c.name.c_str(),
              Z);
    return Z;
}

// Reserves room for n items; with checked (convcomp) a failure is the fatal
// message naming the array.
template <typename Vec>
void reserve(Vec& v, size_t n, bool checked, const char* what) {
    if (!checked) {
        v.reserve(n);
        return;
    }
    try {
        v.reserve(n);
    } catch (const std::bad_alloc&) {
        fatal("Cannot malloc mem for %s in convcomp \n", what);
    }
}

// One compound layer into element mass fractions. With zero_substitute (the
// comp2elem rules) a fraction of 0 counts as 1e-32 and the fractions are
// summed into sum; without it (convcomp) the allocations are checked.
ELayer convert_layer(const CLayer& cl, const ElemTab& tab, bool zero_substitute, double& sum) {
    std::array<double, kMaxConvZ + 1> w{};
    sum = 0.0;
    for (const Comp& c : cl.comps) {
        double f = c.wfract;
        if (zero_substitute) {
            if (f == 0.0) f = kZeroFraction;
            sum = sum + f;
        }
        // The molar mass must be complete before any share is taken, hence two passes over the
        // atoms; with weights 1 and 16, H2O at f 0.5 has M 18, H gets 2*0.5*1/18, about 0.056, and
        // O gets 0.5*16/18, about 0.444.
        double M = 0.0;  // molar mass of one formula unit
        for (const CEl& a : c.atoms) M = M + a.count * tab.elematw(formula_z(tab, c, a));
        // A formula of zero mass would divide by zero below; a compound with no atoms adds nothing
        // and is let through.
        if (!c.atoms.empty() && M == 0.0) fatal("Compound %s has a formula of zero mass \n", c.name.c_str());
        for (const CEl& a : c.atoms) {
            const int Z = formula_z(tab, c, a);
            w[static_cast<size_t>(Z)] = w[static_cast<size_t>(Z)] + a.count * f * tab.elematw(Z) / M;
        }
    }
    ELayer el;
    el.massthickness = cl.massthickness;
    // Counting first lets the element list be reserved once at its exact size, so the pushes below
    // never reallocate it.
    size_t n = 0;
    for (int Z = 1; Z <= kMaxConvZ; ++Z)
        if (w[static_cast<size_t>(Z)] != 0.0) ++n;
    reserve(el.reeks, n, !zero_substitute, "reeks");
    for (int Z = 1; Z <= kMaxConvZ; ++Z)
        if (w[static_cast<size_t>(Z)] != 0.0)
            el.reeks.push_back(El{tab.elemsym(Z), w[static_cast<size_t>(Z)], Z});
    return el;
}

double convert(const CLayerSet& in, ELayerSet& out, const ElemTab& tab, bool zero_substitute) {
    ELayerSet s;
    // The layers are built in a local set and moved into out only after every layer has converted,
    // so out is replaced as a whole.
    reserve(s.setlagen, in.layers.size(), !zero_substitute, "setlagen");
    double sum = 0.0;
    for (const CLayer& cl : in.layers) s.setlagen.push_back(convert_layer(cl, tab, zero_substitute, sum));
    out = std::move(s);
    return sum;
}

}  // namespace

double comp2elem(const CLayerSet& in, ELayerSet& out, const ElemTab& tab) {
    return convert(in, out, tab, true);
}

void convcomp(const CLayerSet& in, ELayerSet& out, const ElemTab& tab) { convert(in, out, tab, false); }

// Resolves each atom's Z and atomic weight and sums each molar mass in the same atom order as
// convert_layer, so convert repeats comp2elem's arithmetic exactly; the same fatal checks on
// formulas happen here, once.
Comp2elemPlan::Comp2elemPlan(const CLayerSet& in, const ElemTab& tab) : tab_(tab) {
    for (const CLayer& cl : in.layers) {
        Layer layer;
        for (const Comp& c : cl.comps) {
            Compound comp{{}, 0.0};
            for (const CEl& a : c.atoms) {
                const int Z = formula_z(tab, c, a);
                comp.atoms.push_back(Atom{Z, a.count, tab.elematw(Z)});
                comp.M = comp.M + a.count * tab.elematw(Z);
            }
            if (!c.atoms.empty() && comp.M == 0.0) fatal("Compound %s has a formula of zero mass \n", c.name.c_str());
            layer.push_back(std::move(comp));
        }
        layers_.push_back(std::move(layer));
    }
}

namespace {

// Whether the layer lists exactly the elements of w that are not 0, in
// increasing Z.
bool lists_elements(const ELayer& l, const std::array<double, kMaxConvZ + 1>& w) {
    // Walks the nonzero slots in increasing Z alongside the layer's list; an extra, missing or
    // out-of-order element is a mismatch.
    size_t n = 0;
    for (int Z = 1; Z <= kMaxConvZ; ++Z) {
        if (w[static_cast<size_t>(Z)] == 0.0) continue;
        if (n >= l.reeks.size() || l.reeks[n].Z != Z) return false;
        ++n;
    }
    return n == l.reeks.size();
}

}  // namespace

double Comp2elemPlan::convert(const CLayerSet& in, ELayerSet& out) const {
    // Only the shape is checked, layer by layer and compound by compound; formulas are not looked
    // at again, which is why in must keep the formulas the plan was built for.
    if (in.layers.size() != layers_.size()) fatal("Sample of %d layers for a conversion of %zu \n", in.nlayers(), layers_.size());
    // When out already has one layer per plan layer, its element lists are kept and only refilled;
    // otherwise every layer starts empty and is rebuilt below.
    const bool in_place = out.setlagen.size() == layers_.size();
    if (!in_place) out.setlagen.assign(layers_.size(), ELayer{});
    double sum = 0.0;
    for (size_t i = 0; i < layers_.size(); ++i) {
        const CLayer& cl = in.layers[i];
        const Layer& plan = layers_[i];
        if (cl.comps.size() != plan.size()) fatal("Layer %zu of %d compounds for a conversion of %zu \n", i, cl.ncomp(), plan.size());
        std::array<double, kMaxConvZ + 1> w{};
        sum = 0.0;
        for (size_t j = 0; j < plan.size(); ++j) {
            double f = cl.comps[j].wfract;
            // With zero fractions replaced by 1e-32, a change of fractions alone leaves the same
            // slots nonzero as long as every atom count and weight is nonzero, so after the first
            // call the lists match and nothing is pushed.
            if (f == 0.0) f = kZeroFraction;
            sum = sum + f;
            const double M = plan[j].M;
            for (const Atom& a : plan[j].atoms)
                w[static_cast<size_t>(a.Z)] = w[static_cast<size_t>(a.Z)] + a.count * f * a.atw / M;
        }
        ELayer& el = out.setlagen[i];
        el.massthickness = cl.massthickness;
        // On a mismatch the list is rebuilt in increasing Z with fractions of 0.0, which the next
        // loop overwrites.
        if (!lists_elements(el, w)) {
            el.reeks.clear();
            for (int Z = 1; Z <= kMaxConvZ; ++Z)
                if (w[static_cast<size_t>(Z)] != 0.0) el.reeks.push_back(El{tab_.elemsym(Z), 0.0, Z});
        }
        for (El& e : el.reeks) e.fractie = w[static_cast<size_t>(e.Z)];
    }
    return sum;
}

void freeelayers(ELayerSet& s) { s.setlagen = {}; }

void copyelayers(const ELayerSet& src, ELayerSet& dst) { dst = src; }

ELayer newpurelayer(const char* sym, const ElemTab& tab) {
    ELayer l;
    l.massthickness = kPureThickness;
    l.reeks.push_back(El{sym, 1.0, symbol_z(tab, sym)});
    return l;
}

int readelayers(std::FILE* f, ELayerSet& out, const Profile& profile, const ElemTab& tab,
                const std::string& fname) {
    const ElayersReader variant = profile.elayers_reader;
    // Listing and EchoBack both echo each element as it is read; only Silent does not.
    const bool echo = variant != ElayersReader::Silent;
    FieldReader in(f, fname);
    ELayerSet s;
    // Counts are bounded before any layer is stored, so a corrupt count fails at once instead of
    // driving the loops.
    const int n = in.count("layer count", kMaxLayers);
    for (int i = 0; i < n; ++i) {
        ELayer l;
        const int nel = in.count("element count", kMaxElayerElements);
        l.massthickness = in.amount("mass thickness");
        for (int k = 0; k < nel; ++k) {
            El e;
            // With max 7, a longer symbol comes back with 8 characters, which the next check
            // reports.
            e.sym = in.word("element symbol", kMaxElSym);
            if (e.sym.size() > kMaxElSym)
                fatal("Sample file %s: element symbol %s longer than 7 characters \n", fname.c_str(),
                      e.sym.c_str());
            e.fractie = in.fraction("element fraction");
            // Resolving Z here makes an unknown symbol fatal while reading, and later lookups by Z
            // never search the table.
            e.Z = symbol_z(tab, e.sym);
            if (echo) std::printf("gelezen %s %g \n", e.sym.c_str(), e.fractie);
            l.reeks.push_back(std::move(e));
        }
        if (variant == ElayersReader::EchoBack)
            for (const El& e : l.reeks) std::printf("terug gelezen %s %g \n", e.sym.c_str(), e.fractie);
        s.setlagen.push_back(std::move(l));
    }
    // out changes only after the whole file has been read; the Listing output below prints the
    // stored set, element addresses included.
    out = std::move(s);
    if (variant == ElayersReader::Listing) {
        for (int i = 0; i < out.nlayers(); ++i) {
            const ELayer& l = getelayer(out, i);
            std::printf("pointer naar %d -e laag is %p\n", i, static_cast<const void*>(&l));
            std::printf("aantal elementen in %d -e laag is %d\n", i, l.nel());
            std::printf("dikte laag %d is %g \n", i, l.massthickness);
            for (const El& e : l.reeks) std::printf("laag %d %s is %g  \n", i, e.sym.c_str(), e.fractie);
        }
    }
    return out.nlayers();
}

void dumpelayers(const ELayerSet& s) {
    std::printf("aantal lagen is %d\n", s.nlayers());
    for (int i = 0; i < s.nlayers(); ++i) {
        const ELayer& l = getelayer(s, i);
        std::printf("laag %d heeft %d elementen\n", i, l.nel());
        std::printf("massthickness laag %d is %g \n", i, l.massthickness);
        for (const El& e : l.reeks) std::printf("El is %s, fractie is %g \n", e.sym.c_str(), e.fractie);
    }
}

int printelayers(const ELayerSet& s) {
    std::printf("Number of layers is %d\n", s.nlayers());
    for (int i = 0; i < s.nlayers(); ++i) {
        const ELayer& l = getelayer(s, i);
        std::printf("Dikte laag %d is %g en hij telt %d elementen\n", i, l.massthickness, l.nel());
        for (const El& e : l.reeks) std::printf(" El %s  -- gehalte %g \n", e.sym.c_str(), e.fractie);
    }
    return s.nlayers();
}

namespace {

// Applies the caller's policy for an absent element; both non-fatal policies give kNotInLayer,
// which elemfrac maps to 0.0.
int not_in_layer(const char* sym, MissingElement missing) {
    switch (missing) {
    case MissingElement::Fatal:
        fatal("Element %s not in layer \n", sym);
    case MissingElement::Message200:
        std::printf("Element %s not in layer \n", sym);
        return kNotInLayer;
    case MissingElement::Silent200:
        break;
    }
    return kNotInLayer;
}

}  // namespace

// A linear search in which the first match wins, so a layer with a repeated symbol answers with
// the earlier index.
int findelem(const ELayer& layer, std::string_view sym, MissingElement missing) {
    for (int i = 0; i < layer.nel(); ++i)
        if (layer.reeks[static_cast<size_t>(i)].sym == sym) return i;
    return not_in_layer(std::string(sym).c_str(), missing);
}

int findelem_z(const ELayer& layer, int Z, const char* sym, MissingElement missing) {
    for (int i = 0; i < layer.nel(); ++i)
        if (layer.reeks[static_cast<size_t>(i)].Z == Z) return i;
    return not_in_layer(sym, missing);
}

}  // namespace xrf
