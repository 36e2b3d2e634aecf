// Line wavelengths (kser.dat, lser.dat, mser.dat), fluorescence yields
// (omkl.txt, zm45.txt, zm23.txt) and relative line rates (krelrates.dat,
// l1relrts.dat, l2relrts.dat, l3relrts.dat, relrates.dat).
#include <string>
#include <vector>

#include "atomdata.h"
#include "output.h"
#include "xrl.h"

namespace atomdata {
namespace {

// A line of the suite as one or two xraylib transitions: the rate is their
// sum, the energy their rate-weighted mean (an unresolved doublet).
struct Line {
    const char* name;
    int n;
    int parts[2];
};

// Wavelength-table column order.
constexpr Line kKLines[] = {
    {"ka", 1, {KA_LINE}},  // xraylib's K-alpha: KL1+KL2+KL3, energy rate-weighted
    {"ka1", 1, {KL3_LINE}}, {"ka2", 1, {KL2_LINE}}, {"kb1", 1, {KM3_LINE}},
    {"kb3", 1, {KM2_LINE}}, {"kb2", 2, {KN3_LINE, KN2_LINE}},
};
constexpr Line kLLines[] = {
    {"la1", 1, {L3M5_LINE}}, {"la2", 1, {L3M4_LINE}}, {"lb1", 1, {L2M4_LINE}},
    {"lb2", 1, {L3N5_LINE}}, {"lb3", 1, {L1M3_LINE}}, {"lb4", 1, {L1M2_LINE}},
    {"lb5", 1, {L3O45_LINE}}, {"lg1", 1, {L2N4_LINE}}, {"lg2", 1, {L1N2_LINE}},
    {"lg3", 1, {L1N3_LINE}}, {"lg4", 1, {L1O3_LINE}}, {"lg6", 1, {L2O4_LINE}},
    {"ll", 1, {L3M1_LINE}}, {"leta", 1, {L2M1_LINE}},
};
constexpr Line kMLines[] = {
    {"ma1", 1, {M5N7_LINE}}, {"ma2", 1, {M5N6_LINE}}, {"mb", 1, {M4N6_LINE}},
    {"mg", 1, {M3N5_LINE}}, {"mx1", 1, {M5N3_LINE}}, {"mx2", 1, {M4N2_LINE}},
    {"mx3", 1, {M2N4_LINE}},
};

const Line& find(const char* name) {
    for (const Line& l : kKLines)
        if (std::string(l.name) == name) return l;
    for (const Line& l : kLLines)
        if (std::string(l.name) == name) return l;
    for (const Line& l : kMLines)
        if (std::string(l.name) == name) return l;
    throw std::runtime_error(std::string("unknown line ") + name);
}

double rate(int Z, const Line& l) {
    double r = 0.0;
    for (int i = 0; i < l.n; ++i) r += xrl_or0(RadRate, Z, l.parts[i]);
    return r;
}

// keV; 0.0 where xraylib has no energy for the line.
double energy(int Z, const Line& l) {
    double first = 0.0, sum = 0.0, weight = 0.0;
    for (int i = 0; i < l.n; ++i) {
        const double e = xrl_or0(LineEnergy, Z, l.parts[i]);
        if (e <= 0.0) continue;
        if (first == 0.0) first = e;
        const double r = xrl_or0(RadRate, Z, l.parts[i]);
        sum += r * e;
        weight += r;
    }
    return weight > 0.0 ? sum / weight : first;
}

std::string value(double v) { return v == 0.0 ? "0.0" : exact(v); }

// Below Al the suite lists only ka as an enhancer; its ka1 and ka2 columns
// stay empty so that the K-alpha doublet is not counted twice.
constexpr int kFirstSplitKalpha = 13;

template <size_t N>
void write_wavelengths(const std::string& path, const Line (&lines)[N], int zfirst, int zlast) {
    OutFile out(path);
    for (int Z = zfirst; Z <= zlast; ++Z) {
        out.put("%s", symbol(Z).c_str());
        for (const Line& l : lines) {
            const bool split_ka = std::string(l.name) == "ka1" || std::string(l.name) == "ka2";
            const double e = (split_ka && Z < kFirstSplitKalpha) ? 0.0 : energy(Z, l);
            out.put(" %s", e > 0.0 ? exact(kKevAngstrom / e).c_str() : "0.0");
        }
        out.put("\n");
    }
    out.close();
}

void write_rates(const std::string& path, const std::vector<const char*>& names, int zfirst, int zlast) {
    OutFile out(path);
    for (int Z = zfirst; Z <= zlast; ++Z) {
        out.put("%s", symbol(Z).c_str());
        for (const char* n : names) out.put(" %s", value(rate(Z, find(n))).c_str());
        out.put("\n");
    }
    out.close();
}

// relrates.dat holds one set of M rates for every element: the mean over the
// elements up to U for which xraylib gives all seven (Gd to U). Beyond U
// xraylib repeats one set whose M2N4 rate (0.005) is far from its trend.
void write_mrates(const std::string& path) {
    const std::vector<const char*> order = {"mx3", "mg", "mb", "mx2", "ma1", "ma2", "mx1"};
    std::vector<double> sum(order.size(), 0.0);
    int count = 0;
    for (int Z = 1; Z <= 92; ++Z) {
        std::vector<double> r;
        for (const char* n : order) r.push_back(rate(Z, find(n)));
        bool all = true;
        for (double v : r) all = all && v > 0.0;
        if (!all) continue;
        for (size_t i = 0; i < r.size(); ++i) sum[i] += r[i];
        ++count;
    }
    if (count == 0) throw std::runtime_error("xraylib has no M-line rates");
    OutFile out(path);
    for (size_t i = 0; i < sum.size(); ++i) out.put("%s%.5f", i ? " " : "", sum[i] / count);
    out.put("\n");
    out.close();
}

void write_yields(const std::string& dir) {
    OutFile omkl(dir + "/omkl.txt");
    for (int Z = 5; Z <= 102; ++Z)
        omkl.put("%s %d %s %s %s %s\n", symbol(Z).c_str(), Z, value(xrl_or0(FluorYield, Z, K_SHELL)).c_str(),
                 value(xrl_or0(FluorYield, Z, L1_SHELL)).c_str(), value(xrl_or0(FluorYield, Z, L2_SHELL)).c_str(),
                 value(xrl_or0(FluorYield, Z, L3_SHELL)).c_str());
    omkl.close();
    OutFile zm45(dir + "/zm45.txt");
    for (int Z = 57; Z <= 102; ++Z)
        zm45.put("%s %s %s\n", symbol(Z).c_str(), value(xrl_or0(FluorYield, Z, M4_SHELL)).c_str(),
                 value(xrl_or0(FluorYield, Z, M5_SHELL)).c_str());
    zm45.close();
    OutFile zm23(dir + "/zm23.txt");
    for (int Z = 20; Z <= 92; ++Z)
        zm23.put("%s %s %s\n", symbol(Z).c_str(), value(xrl_or0(FluorYield, Z, M2_SHELL)).c_str(),
                 value(xrl_or0(FluorYield, Z, M3_SHELL)).c_str());
    zm23.close();
}

}  // namespace

void write_lines(const std::string& dir) {
    write_wavelengths(dir + "/kser.dat", kKLines, 3, 98);
    write_wavelengths(dir + "/lser.dat", kLLines, 16, 98);
    write_wavelengths(dir + "/mser.dat", kMLines, 35, 98);
    write_yields(dir);
    write_rates(dir + "/krelrates.dat", {"ka", "ka1", "ka2", "kb1", "kb3", "kb2"}, 3, 100);
    write_rates(dir + "/l1relrts.dat", {"lb3", "lb4", "lg2", "lg3"}, 23, 95);
    write_rates(dir + "/l2relrts.dat", {"lb1", "lg1", "lg6", "leta"}, 16, 96);
    write_rates(dir + "/l3relrts.dat", {"la1", "la2", "lb2", "lb5", "ll"}, 21, 94);
    write_mrates(dir + "/relrates.dat");
}

}  // namespace atomdata
