/*
 * Precomputes, for each element of a layer, the range of its MuTab pairs, so that at() only
 * binary-searches the segment for E and sums fractie * exp(icpt - slope ln E). Elements without
 * pairs, and energies outside (first E, last E], go to muelem. Each coefficient is kept for
 * element() until the next at().
 */
#include "tables/layermu.h"

#include <algorithm>
#include <cmath>

#include "tables/mass_absorption.h"

namespace xrf {

LayerMu::LayerMu(const ELayer& layer, const MuTab& mt) : mt_(mt), elem_mu_(layer.reeks.size(), 0.0) {
    items_.reserve(layer.reeks.size());
    for (const El& e : layer.reeks) {
        Item it;
        it.Z = e.Z;
        it.fractie = e.fractie;
        // Elements outside 1..94 or beyond the table keep null pointers and always take the muelem
        // path.
        if (e.Z >= 1 && e.Z <= 94 && e.Z <= mt.n()) {
            const std::vector<MuPair>& pairs = mt.items[static_cast<size_t>(e.Z - 1)].pairs;
            if (!pairs.empty()) {
                it.first = pairs.data();
                it.last = pairs.data() + pairs.size() - 1;
            }
        }
        items_.push_back(it);
    }
}

double LayerMu::at(double E) {
    const double lnE = std::log(E);
    double mu = 0.0;
    for (size_t i = 0; i < items_.size(); ++i) {
        const Item& it = items_[i];
        double m;
        if (it.first && E > it.first->E && E <= it.last->E) {
            // Searching from first + 1 finds the first pair with E at or above the energy; since
            // first->E < E <= last->E the result lies in first + 1..last and is never the end
            // pointer.
            const MuPair* k = std::lower_bound(it.first + 1, it.last + 1, E,
                                               [](const MuPair& p, double e) { return p.E < e; });
            m = std::exp(k->icpt - k->slope * lnE);
        } else {
            m = muelem(it.Z, E, mt_);  // its message
        }
        elem_mu_[i] = m;
        mu += it.fractie * m;
    }
    return mu;
}

}  // namespace xrf
