// Mass-absorption coefficients: the tabulated table emutable.dat with its
// log-log interpolation (muelem), layer sums (mulayer), and the per-line table
// of the fit family that holds mu of every sample element at every point of
// every line's spectrum (MuLineTable).
#pragma once

#include <cstdio>
#include <vector>

#include "core/profile.h"
#include "sample/layers.h"
#include "tables/atomic_data.h"
#include "tables/inputs.h"

namespace xrf {

// Reads emutable.dat. The log-log coefficients of every segment are stored at
// load in both families (the intensity family's lookup-time form gives the
// same values).
void readmutable(std::FILE* f, MuTab& out, const Profile& profile);

// Coefficients of the segment from prev to cur, natural logarithms:
// ln mu(E) = icpt - slope ln E through both points.
void mucoefs(MuPair& cur, const MuPair& prev);

// mu of element Z (1..94) at E keV, cm^2/g, for E0 < E <= Elast of Z.
double muelem(int Z, double E, const MuTab& mt);

// mu of a layer at E: sum of fractie * muelem over its elements, in order.
double mulayer(double E, const ELayer& layer, const MuTab& mt);

// Listing of the whole table.
void printmutable(const MuTab& mt);

// mu of element Z at every point k of every line i's spectrum copy, cells
// [line][Z][point]; cells not written hold 0.0.
class MuLineTable {
public:
    static constexpr int kZSlots = 103;
    // The most spectrum points a line may have: 100 lines x 103 slots x 800
    // points x 8 bytes is 66 MB. The fit family refuses a longer spectrum
    // before the table is made.
    static constexpr int kMaxPoints = 800;

    // Room for line_capacity lines and npoints spectrum points.
    MuLineTable(int line_capacity, int npoints);

    int line_capacity() const { return nlines_; }
    int npoints() const { return npoints_; }

    // Fills the cells of every element of every layer of set for lines
    // 0..nlines-1 at the energies 12.396 / spectra[i][k].lambda.
    void fillmutab(const ELayerSet& set, int nlines, const Spectra& spectra, const MuTab& mt);

    // mu of line i's spectrum point k in a layer: sum of cell * fraction over
    // its elements, in order.
    double mulayertab(int line, int point, const ELayer& layer) const {
        check(line, point);
        double mu = 0.0;
        for (int i = 0; i < layer.nel(); ++i) {
            const El& e = layer.reeks[static_cast<size_t>(i)];
            mu += cell(line, e.Z, point) * elemfrac(layer, i);
        }
        return mu;
    }

    double at(int line, int Z, int point) const {
        check(line, point);
        return cell(line, Z, point);
    }

    // "%g " for the points 0 .. 10 * (nspec / 10) - 1 of element Z, line.
    void printmutab(int Z, int line, int nspec) const;

private:
    void check(int line, int point) const {
        if (line < 0 || line >= nlines_ || point < 0 || point >= npoints_) bad_index(line, point);
    }
    [[noreturn]] void bad_index(int line, int point) const;
    [[noreturn]] static void bad_z(int Z);
    double cell(int line, int Z, int point) const {
        if (Z < 0 || Z >= kZSlots) bad_z(Z);
        return cells_[index(line, Z, point)];
    }
    size_t index(int line, int Z, int point) const {
        return (static_cast<size_t>(line) * kZSlots + static_cast<size_t>(Z)) * static_cast<size_t>(npoints_) +
               static_cast<size_t>(point);
    }

    int nlines_;
    int npoints_;
    std::vector<double> cells_;
};

}  // namespace xrf
