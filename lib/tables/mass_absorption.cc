#include "tables/mass_absorption.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>
#include <string_view>

#include "core/error.h"
#include "core/textio.h"
#include "tables/elements.h"

namespace xrf {

namespace {

constexpr size_t kMaxNumbers = 200;  // per entry: 100 pairs

bool all_space(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; });
}

// The numbers of one data line: the first always, each further one while the
// position after the last number lies more than 4 characters before the end
// of the line (p < L - 4, the newline counted). A scan that reads nothing
// ends the line when only white space is left.
void scan_data_line(const std::string& line, std::vector<double>& nums, int Z) {
    const std::string_view sv(line);
    size_t p = 0;
    do {
        double v = 0.0;
        size_t used = 0;
        if (!scan_double(sv.substr(p), v, &used)) {
            if (!all_space(sv.substr(p))) fatal("Cannot read a number in the entry of Z= %d in emutable.dat \n", Z);
            break;
        }
        if (nums.size() == kMaxNumbers) fatal("More than 200 numbers in the entry of Z= %d in emutable.dat \n", Z);
        // Energies and coefficients enter the log-log interpolation.
        if (!(v > 0.0) || !std::isfinite(v))
            fatal("Value %g in the entry of Z= %d in emutable.dat is not a finite positive number \n", v, Z);
        nums.push_back(v);
        p += used;
    } while (p + 4 < sv.size());
}

}  // namespace

void mucoefs(MuPair& cur, const MuPair& prev) {
    cur.slope = (std::log(cur.mu) - std::log(prev.mu)) / (std::log(prev.E) - std::log(cur.E));
    cur.icpt = std::log(cur.mu) + cur.slope * std::log(cur.E);
}

void readmutable(std::FILE* f, MuTab& out, const Profile& profile) {
    const int buf = profile.linebuf;
    std::string line;
    const int n = read_count_head(f, buf, line, "entry count in emutable.dat", kMaxElements);

    std::vector<MuElem> items(static_cast<size_t>(n));
    std::vector<double> nums;
    for (int i = 1; i <= n; ++i) {
        reread_line(f, buf, line);
        check_z_line(line, i, "mass-absorption data table", "Cannot wrong");
        reread_line(f, buf, line);
        if (!is_blank_line(line)) fatal("No blank line found where it should be \n");

        // Data lines up to the blank line that ends the entry; a pair never
        // spans two lines.
        nums.clear();
        for (;;) {
            if (!read_line(f, buf, line)) fatal("emutable.dat ends inside the entry of Z= %d \n", i);
            if (is_blank_line(line)) break;
            scan_data_line(line, nums, i);
            if (nums.size() % 2 != 0) fatal("uneven number of coefs \n");
        }

        MuElem& e = items[static_cast<size_t>(i - 1)];
        e.Z = i;  // the Z line holds i
        e.pairs.resize(nums.size() / 2);
        for (size_t k = 0; k < e.pairs.size(); ++k) {
            e.pairs[k].E = nums[2 * k];
            e.pairs[k].mu = nums[2 * k + 1];
            if (k == 0) continue;
            // The lookup bisects; it needs the energies in order.
            if (e.pairs[k].E < e.pairs[k - 1].E)
                fatal("Energies not in increasing order in the entry of Z= %d in emutable.dat \n", i);
            mucoefs(e.pairs[k], e.pairs[k - 1]);
        }
    }
    out.items = std::move(items);
}

double muelem(int Z, double E, const MuTab& mt) {
    if (Z < 1 || Z > 94) fatal("Atomic number %d is out of range \n", Z);
    if (Z > mt.n()) fatal("No mass-absorption data for element %d (at %g keV) \n", Z, E);
    const std::vector<MuPair>& pairs = mt.items[static_cast<size_t>(Z - 1)].pairs;
    // Valid energies: E0 < E <= Elast (a NaN fails both tests).
    if (pairs.empty() || !(E > pairs.front().E) || !(E <= pairs.back().E))
        fatal("Energy %g keV outside the mass-absorption table of element %d \n", E, Z);
    // The first pair with E_k >= E; at an edge energy that is the first pair
    // of the edge, above it the segment starting at the second.
    const auto k = std::lower_bound(pairs.begin() + 1, pairs.end(), E,
                                    [](const MuPair& p, double e) { return p.E < e; });
    return std::exp(k->icpt - k->slope * std::log(E));
}

double mulayer(double E, const ELayer& layer, const MuTab& mt) {
    double mu = 0.0;
    for (const El& e : layer.reeks) mu += e.fractie * muelem(e.Z, E, mt);
    return mu;
}

void printmutable(const MuTab& mt) {
    std::printf("Totaal aantal entries in tabel is %d \n", mt.n());
    for (const MuElem& e : mt.items) {
        std::printf("Z is %d \n", e.Z);
        std::printf("Aantal paren voor Z= %d is %d\n", e.Z, e.npairs());
        for (const MuPair& p : e.pairs) std::printf(" E= %f  mu is  %f \n", p.E, p.mu);
    }
}

MuLineTable::MuLineTable(int line_capacity, int npoints)
    : nlines_(std::max(line_capacity, 0)),
      npoints_(std::max(npoints, 0)),
      cells_(static_cast<size_t>(nlines_) * kZSlots * static_cast<size_t>(npoints_), 0.0) {}

void MuLineTable::fillmutab(const ELayerSet& set, int nlines, const Spectra& spectra, const MuTab& mt) {
    for (int i = 0; i < nlines; ++i) {
        if (i >= nlines_) bad_index(i, 0);
        if (static_cast<size_t>(i) >= spectra.size()) fatal("No spectrum for line %d \n", i);
        const Spectrum& points = spectra[static_cast<size_t>(i)];
        const int nspec = static_cast<int>(points.size());
        if (nspec > npoints_) bad_index(i, nspec - 1);
        for (const ELayer& layer : set.setlagen)
            for (const El& e : layer.reeks)
                for (int k = 0; k < nspec; ++k) {
                    const double mu = muelem(e.Z, kKevAngstrom / points[static_cast<size_t>(k)].lambda, mt);
                    cells_[index(i, e.Z, k)] = mu;
                }
    }
}

void MuLineTable::printmutab(int Z, int line, int nspec) const {
    for (int j = 0; j < 10 * (nspec / 10); ++j) std::printf("%g ", at(line, Z, j));
}

void MuLineTable::bad_index(int line, int point) const {
    if (line < 0 || line >= nlines_) fatal("Line %d beyond the %d lines of the absorption table \n", line, nlines_);
    fatal("Spectrum point %d beyond the %d points of the absorption table \n", point, npoints_);
}

void MuLineTable::bad_z(int Z) { fatal("Atomic number %d outside the absorption table \n", Z); }

}  // namespace xrf
