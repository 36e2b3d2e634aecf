// periotbl.dat: count, blank line, then per element a "Z= n" line, a blank
// line, symbol, atomic weight (g/mol), density (g/cm3) and a blank line.
#include "atomdata.h"
#include "output.h"
#include "xrl.h"

namespace atomdata {

void write_elements(const std::string& dir) {
    constexpr int kElements = 103;
    OutFile out(dir + "/periotbl.dat");
    out.put("%d\n\n", kElements);
    for (int Z = 1; Z <= kElements; ++Z) {
        const auto atw = xrl(AtomicWeight, Z);
        if (!atw) throw std::runtime_error(strf("xraylib has no atomic weight for Z = %d", Z));
        // xraylib has no density beyond Cf; no program reads it.
        const double rho = xrl_or0(ElementDensity, Z);
        out.put("Z= %d\n\n%s\n%s\n%s\n\n", Z, symbol(Z).c_str(), exact(*atw).c_str(),
                rho > 0.0 ? exact(rho).c_str() : "0.0");
    }
    out.close();
}

}  // namespace atomdata
