// Coherent (Rayleigh) scattering: the atomic form-factor tables of
// ./scattercoefs, the differential cross-section per atom that interpolates
// in them, and the mass coherent-scattering coefficient of a layer.
//
// Form-factor file of element Z (1 to 99): "./scattercoefs/%03d_cs0sl_mf",
// read line by line with the program's line buffer (a longer line comes in
// pieces, each a line of its own). Lines before a block header are skipped.
// A block is
//   - a header, the first line containing "*BLOCK:"; its energy (keV) is the
//     number that starts the text after the line's first ':' (up to the next
//     'k');
//   - lines skipped up to and including the first one containing "THETA";
//   - data rows, one per line, scanned as "%lf %lf %lf %lf": the angle in
//     degrees, two unused numbers and the form factor. A field that does not
//     convert keeps the value of the previous row (a blank line is a row
//     too). The row whose angle exceeds 179.999 is stored and ends the block.
// End of file while looking for a header ends the file normally.
//
// Every block of an element writes its angles into the same row slots, so
// the lookup uses the angles of the element's last block for every block.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "core/profile.h"
#include "sample/layers.h"
#include "tables/elements.h"

namespace xrf {

inline constexpr int kFormFactorElements = 99;  // files 001 to 099
inline constexpr int kFormFactorBlocks = 59;    // energy blocks per element at most
inline constexpr int kFormFactorRows = 99;      // angle rows per block at most

// Half the square of the classical electron radius, cm^2: r_e^2 / 2 with
// r_e = 2.8179403e-13 cm. Times (1 + cos^2 theta) it is Thomson's
// differential cross-section of one electron.
inline constexpr double kHalfRe2 = 3.9703872859219996e-26;

// Avogadro's number as the system uses it (not 6.02214e23).
inline constexpr double kAvogadroCoh = 6.02486e23;

// The file name of element Z: "./scattercoefs/" + "%03d" + "_cs0sl_mf".
std::string formfactor_path(int Z);

// The form-factor tables of elements 1 to 99, sized for what the files hold.
// Slots are numbered from 1 as in the files (block k, row r); a slot that no
// file filled reads 0.0.
class FormFactors {
public:
    // Energy of block k of element Z, keV.
    double energy(int Z, int k) const;
    // Angle of row r of element Z (its last block's, see above), degrees.
    double theta(int Z, int r) const;
    // Form factor of element Z in block k at row r.
    double ff(int Z, int k, int r) const;
    // Number of blocks read for element Z.
    int nblocks(int Z) const;

    // Reads one element's file from an open stream into the slots of Z
    // (1..99), replacing what Z held; name is used in the messages, linebuf
    // is the line buffer (terminator included). Fatal: "Cannot find THETA
    // line \n", "Error in reading line with angle data\n", and, for a file
    // outside the tables' limits, one line naming the file: more than 59
    // blocks or 99 rows in a block, a header without an energy, energies or
    // angles that descend, a number that is not finite, a read error.
    void read_file(int Z, std::FILE* f, const std::string& name, int linebuf);

private:
    struct Block {
        double energy = 0.0;
        std::vector<double> ff;  // index r - 1
    };
    struct Element {
        std::vector<Block> blocks;   // index k - 1
        std::vector<double> theta;   // index r - 1, shared by the blocks
    };
    const Element& element(int Z) const;

    std::vector<Element> elements_ = std::vector<Element>(kFormFactorElements + 1);
    // The row scan's fields keep their values from row to row (the angle is
    // reset at each block, the form factor never).
    double row_f_ = 0.0;
};

// Reads the files of elements 1 to 99 in order, with the program's line
// buffer; returns 0. Fatal: "Cannot open %s\n" with the file name (also for
// a name that is not a regular file), and the faults of read_file.
int readscatter(FormFactors& out, const Profile& profile);

// Differential coherent cross-section of one atom of element Z at the
// scattering angle theta (degrees) and photon energy E (keV), cm^2/sr:
// F^2 r_e^2 / 2 (1 + cos^2 theta), F interpolated linearly in angle within
// the two blocks that bracket E and then linearly in energy.
//   Energy bracket: the first block b of 1..58 with energy > E (E equal to a
// block energy takes that block, weight 0 on the next). Angle bracket: the
// first row r of 1..98 with angle >= theta; at r = 1 (theta at or below the
// first angle) the row-1 form factors without interpolation in angle.
//   Fatal: no block above E, "Energy bounds not found \n" and "Last energy in
// table is %g \n" (block 59); no row at or above theta, "Theta bounds not
// found \n" and "Last theta in tables is %g\n" (row 99); E below the first
// block (nothing to interpolate from) and Z outside 1..99, one line naming
// the element and the energy.
double coherentcs(const FormFactors& ff, int Z, double theta, double E);

// Mass coherent-scattering coefficient of the layer at E (keV) and theta
// (degrees), cm^2/g/sr: sum over the elements in layer order of
// fractie * ((6.02486e23 / atw) * coherentcs), from 0.0. Z is each element's
// resolved atomic number; an element above 92 first prints "unknown elemen
// %d nr elements was %d \n" and is summed like any other.
double cohmass(const FormFactors& ff, double E, const ELayer& layer, const ElemTab& elemtab, double theta);

}  // namespace xrf
