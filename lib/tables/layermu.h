// mulayer for one layer with the element lookups made once, for integrands
// that evaluate the same layer at many energies: the same sum of fractie *
// muelem over the elements in layer order, each coefficient exp(icpt - slope
// ln E) of the segment that muelem selects, ln E taken once per energy. The
// values are those of mulayer and muelem, bit for bit; an energy or element
// outside the table is fatal with muelem's own message.
#pragma once

#include <vector>

#include "sample/layers.h"
#include "tables/atomic_data.h"

namespace xrf {

class LayerMu {
public:
    // The layer and the table must outlive the object. Looks nothing up that
    // could fail: an element outside the table fails at its first use.
    LayerMu(const ELayer& layer, const MuTab& mt);

    // mu of the layer at E keV; keeps each element's coefficient.
    double at(double E);
    // muelem of element i of the layer at the energy of the last at().
    double element(int i) const { return elem_mu_[static_cast<size_t>(i)]; }

private:
    struct Item {
        int Z = 0;
        double fractie = 0.0;
        const MuPair* first = nullptr;  // the element's pairs; null when muelem would fail for every E
        const MuPair* last = nullptr;
    };

    const MuTab& mt_;
    std::vector<Item> items_;
    std::vector<double> elem_mu_;
};

}  // namespace xrf
