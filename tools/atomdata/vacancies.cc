// Absorption edges (edges.dat), jump ratios (appendix8.txt), Coster-Kronig
// yields (costerkr.dat, costerkm.dat) and K-to-L vacancy transfer
// (nkl123.dat).
#include <string>

#include "atomdata.h"
#include "tables/edges.h"
#include "output.h"
#include "xrl.h"

namespace atomdata {
namespace {

std::string value(double v) { return v == 0.0 ? "0.0" : exact(v); }

void write_edges(const std::string& dir) {
    static const char* const kNames[] = {"K", "L1", "L2", "L3", "M1", "M2", "M3", "M4", "M5", "N1"};
    static const int kShells[] = {K_SHELL,  L1_SHELL, L2_SHELL, L3_SHELL, M1_SHELL,
                                  M2_SHELL, M3_SHELL, M4_SHELL, M5_SHELL, N1_SHELL};
    OutFile out(dir + "/edges.dat");
    for (int Z = 2; Z <= 94; ++Z) {
        const int n = xrf::edges_count(Z);  // K, L1, L2, L3, M1..M5, N1 as the tenth
        std::string names, data;
        for (int i = 0; i < n; ++i) {
            names += strf("%s%s", i ? " " : "", kNames[i]);
            data += strf("%s%s", i ? " " : "", value(xrl_or0(EdgeEnergy, Z, kShells[i])).c_str());
        }
        // The reader skips four lines of at most 78 characters and reads a
        // data line of at most 118.
        const std::string head[4] = {strf("%s  Z = %d", symbol(Z).c_str(), Z),
                                     "absorption-edge energies, keV (xraylib EdgeEnergy)", names, ""};
        for (const std::string& h : head) {
            if (h.size() > 78) throw std::runtime_error("edges.dat: header line too long");
            out.put("%s\n", h.c_str());
        }
        if (data.size() > 118) throw std::runtime_error(strf("edges.dat: data line of Z = %d too long", Z));
        out.put("%s\n", data.c_str());
    }
    out.close();
}

// Jump ratio, or a dash where xraylib has none (or only the placeholder 1.0).
std::string jump_ratio(int Z, int shell) {
    const double r = xrl_or0(JumpFactor, Z, shell);
    return (r > 1.0) ? exact(r) : "-";
}

void write_jumps(const std::string& dir) {
    OutFile out(dir + "/appendix8.txt");
    for (int Z = 4; Z <= 94; ++Z) {
        const auto rk = xrl(JumpFactor, Z, K_SHELL);
        if (!rk || *rk <= 1.0) throw std::runtime_error(strf("xraylib has no K jump ratio for Z = %d", Z));
        out.put("%s %s %s %s\n", symbol(Z).c_str(), exact(*rk).c_str(), jump_ratio(Z, L1_SHELL).c_str(),
                jump_ratio(Z, L3_SHELL).c_str());
    }
    out.close();
}

void write_coster_kronig(const std::string& dir) {
    OutFile l(dir + "/costerkr.dat");
    for (int Z = 12; Z <= 94; ++Z) {
        l.put("%s", symbol(Z).c_str());
        for (int t : {FL12_TRANS, FL13_TRANS, FL23_TRANS}) l.put(" %s", value(xrl_or0(CosKronTransProb, Z, t)).c_str());
        l.put("\n");
    }
    l.close();
    OutFile m(dir + "/costerkm.dat");
    for (int Z = 20; Z <= 90; ++Z) {
        m.put("%s", symbol(Z).c_str());
        for (int t : {FM12_TRANS, FM13_TRANS, FM14_TRANS, FM15_TRANS, FM23_TRANS, FM24_TRANS, FM25_TRANS,
                      FM34_TRANS, FM35_TRANS, FM45_TRANS})
            m.put(" %s", value(xrl_or0(CosKronTransProb, Z, t)).c_str());
        m.put("\n");
    }
    m.close();
}

// Vacancies created in L1, L2, L3 per K vacancy: the radiative KLi
// transitions (fluorescence yield times rate) plus the K Auger transitions
// (Auger yield times rate), each Auger transition K-XY counting the Li
// vacancies among X and Y. xraylib numbers them K_XY = 30 x + y with X from
// L1 to M5 and Y from L1 to Q3.
void transfer_numbers(int Z, double out[3]) {
    const double wk = xrl_or0(FluorYield, Z, K_SHELL);
    const int radiative[3] = {KL1_LINE, KL2_LINE, KL3_LINE};
    for (int i = 0; i < 3; ++i) out[i] = wk * xrl_or0(RadRate, Z, radiative[i]);
    double auger[3] = {0.0, 0.0, 0.0};
    for (int t = K_L1L1_AUGER; t <= K_M5Q3_AUGER; ++t) {
        const double r = xrl_or0(AugerRate, Z, t);
        if (r == 0.0) continue;
        const int x = (t - K_L1L1_AUGER) / 30, y = (t - K_L1L1_AUGER) % 30;
        for (int i = 0; i < 3; ++i) auger[i] += r * ((x == i) + (y == i));
    }
    for (int i = 0; i < 3; ++i) out[i] += (1.0 - wk) * auger[i];
}

}  // namespace

void write_vacancies(const std::string& dir) {
    write_edges(dir);
    write_jumps(dir);
    write_coster_kronig(dir);
    OutFile nkl(dir + "/nkl123.dat");
    for (int Z = 20; Z <= 94; ++Z) {
        double n[3];
        transfer_numbers(Z, n);
        nkl.put("%.5f %.5f %.5f\n", n[0], n[1], n[2]);
    }
    nkl.close();
}

}  // namespace atomdata
