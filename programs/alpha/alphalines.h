// What the influence-coefficient code reads and writes of a fit-family run:
// the intensity context, the line list with its spectrum copies and the
// per-line absorption table, and the per-line arrays (index = position of the
// line in the line list).
#pragma once

#include <span>
#include <vector>

#include "intensity/context.h"
#include "intensity/primary.h"
#include "tables/inputs.h"
#include "tables/mass_absorption.h"

namespace xrf {

struct AlphaLines {
    const IntensityContext& ctx;
    const std::vector<LineRec>& lines;
    Spectra& spectra;          // calc_alphas replaces each line's copy by a fresh read
    const MuLineTable& mutab;  // filled by fillmutab for the sample and the lines
    std::span<const double> rxi;  // measured relative intensities
    std::span<double> rxi_calc;   // computed relative intensities
    std::span<double> ipure;      // pure-element intensities, set by calc_alphas
    std::span<double> isample;    // sample (or standard) intensities

    int nlines() const { return static_cast<int>(lines.size()); }
    LineTables tabs() const { return {lines, spectra, mutab}; }
    const char* sym(int r) const { return ctx.ad.elemtab.elemsym(lines[static_cast<size_t>(r)].Z); }
    const char* line(int r) const { return lines[static_cast<size_t>(r)].line.c_str(); }
};

}  // namespace xrf
