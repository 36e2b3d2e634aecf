/*
 * Builds each line's primary-plus-secondary term object once and reuses it for every vertex. Each
 * evaluation writes the parameters into the compound sample, converts that into converted_, and
 * sums every line's terms over that element sample.
 */
#include "programs/rxifit/ssqrxi.h"

#include <span>

#include "sample/compounds.h"

namespace xrf {

Ssqrxi::Ssqrxi(FitRun& run)
    : run_(run), ctx_(run.context()), tabs_(run.line_tables()), plan_(run.csample, run.ad->elemtab) {
    lines_.reserve(static_cast<size_t>(run.nlines()));
    // Each term object is built with its index q, so lines_ follows the run's line order.
    for (int q = 0; q < run.nlines(); ++q) lines_.emplace_back(ctx_, tabs_, q);
}

int Ssqrxi::operator()(Vertex& v) {
    const int nfree = run_.nfree;
    if (reject_outside_unit(v, nfree)) return 1;
    setpars(run_.csample, std::span<const double>(v.par, static_cast<size_t>(nfree)));
    const double sumf = plan_.convert(run_.csample, converted_);
    double ssq = (1.0 - sumf) * (1.0 - sumf);
    for (size_t q = 0; q < lines_.size(); ++q) {
        const double I = lines_[q].sum(converted_);
        run_.isample[q] = I;
        const double rc = I / run_.ipure[q];
        run_.rxi_calc[q] = rc;
        ssq = add_deviations(ssq, rc, run_.rxi[q]);
    }
    v.val = ssq;
    freeelayers(run_.esample);
    return 0;
}

}  // namespace xrf
