// intsplit on the steel of the example (Fe 0.70, Cr 0.18, Ni 0.12, 1 g/cm2)
// with the generated atomic data and a one-point spectrum, against the
// relative intensities computed here from xraylib's own functions:
//
// - primary (Sherman): for one incident energy the jump factor, yield and
//   rate of the analyte cancel against the pure element, leaving
//   R = C (mu*_pure / mu*_sample) (1 - exp(-mu*_sample t)) / (1 - exp(-mu*_pure 100)),
//   mu* = mu(E0) / sin psi1 + mu(Ei) / sin psi2;
// - secondary: for every K line L of every other element B above the
//   analyte's K edge (RadRate, LineEnergy), with B's K shell excited,
//   S / P = 0.5 C_B J_B omega_B g_L tau_B(E0) tau_A(E_L) / (tau_A(E0) mu(E_L))
//           G(mu(Ei) / sin psi2, mu(E0) / sin psi1, mu(E_L), t),
//   J_B = (r - 1) / r from JumpFactor, omega_B from FluorYield, and the depth
//   integral G by quadrature; R = R_primary (1 + S / P).
//
// The suite uses one total-attenuation table for every coefficient, tau
// included, so the reference does too. It takes it from CS_Total_Kissel:
// CS_Total, the generator's source, rings in the first intervals above the
// Cr K edge (492 cm2/g at 6.40 keV against 439 in the published tables and
// in the generated table, see tools/atomdata/README.md), which would put a
// 11 % error of the reference into the Cr terms. Kissel's cross-sections
// follow the generated table to 1.5 % there and to 0.5 % elsewhere.
#include <gtest/gtest.h>
#include <xraylib.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/format.h"
#include "support/depth_integral.h"
#include "support/testutil.h"

namespace xrf {
namespace {

struct Component {
    int Z;
    double C;
};
const std::vector<Component> kSteel = {{26, 0.70}, {24, 0.18}, {28, 0.12}};
constexpr double kThickness = 1.0;  // g/cm2, as examples/steel/data/simsampl.dat
constexpr double kPsi = 45.0;       // both angles, as examples/steel/data/pwsettings.dat

double mu(int Z, double E) { return CS_Total_Kissel(Z, E, nullptr); }
double mu_steel(double E) {
    double m = 0.0;
    for (const Component& c : kSteel) m += c.C * mu(c.Z, E);
    return m;
}

struct Analyte {
    const char* sym;
    const char* line;
    int Z;
    int xrl_line;
};
// examples/steel/data/deflines.dat: ka is xraylib's KA_LINE, kb1 KM3.
const Analyte kAnalytes[] = {{"Fe", "ka", 26, KA_LINE}, {"Cr", "ka", 24, KA_LINE}, {"Ni", "ka", 28, KA_LINE},
                             {"Ni", "kb1", 28, KM3_LINE}};

struct Reference {
    double primary;
    double total;
};

Reference reference(const Analyte& a, double E0, test::GslQuad& quad) {
    const double s = std::sin(kPsi / 180.0 * M_PI);
    const double C = [&] {
        for (const Component& c : kSteel)
            if (c.Z == a.Z) return c.C;
        return 0.0;
    }();
    const double Ei = LineEnergy(a.Z, a.xrl_line, nullptr);
    const double chi_s = mu_steel(E0) / s + mu_steel(Ei) / s;
    const double chi_p = mu(a.Z, E0) / s + mu(a.Z, Ei) / s;
    const double primary = C * chi_p / chi_s * -std::expm1(-chi_s * kThickness) / -std::expm1(-chi_p * 100.0);

    // The enhancing K lines: ka1 KL3, ka2 KL2, kb1 KM3, kb3 KM2, and the
    // KN2+KN3 doublet where it exists. Their L lines lie below 1 keV, far
    // below every K edge of the three.
    const double edgeA = EdgeEnergy(a.Z, K_SHELL, nullptr);
    double ratio = 0.0;
    for (const Component& b : kSteel) {
        if (b.Z == a.Z || EdgeEnergy(b.Z, K_SHELL, nullptr) >= E0) continue;
        const double r = JumpFactor(b.Z, K_SHELL, nullptr);
        const double JB = (r - 1.0) / r;
        const double omega = FluorYield(b.Z, K_SHELL, nullptr);
        std::vector<std::pair<double, double>> lines;  // energy, rate
        for (int l : {KL3_LINE, KL2_LINE, KM3_LINE, KM2_LINE})
            lines.emplace_back(LineEnergy(b.Z, l, nullptr), RadRate(b.Z, l, nullptr));
        const double eN2 = LineEnergy(b.Z, KN2_LINE, nullptr), eN3 = LineEnergy(b.Z, KN3_LINE, nullptr);
        const double gN2 = RadRate(b.Z, KN2_LINE, nullptr), gN3 = RadRate(b.Z, KN3_LINE, nullptr);
        if (gN2 + gN3 > 0.0 && eN2 > 0.0 && eN3 > 0.0) lines.emplace_back((eN2 * gN2 + eN3 * gN3) / (gN2 + gN3), gN2 + gN3);
        for (const auto& [EL, g] : lines) {
            if (!(EL > edgeA)) continue;
            const double muL = mu_steel(EL);
            ratio += 0.5 * b.C * JB * omega * g * mu(b.Z, E0) * mu(a.Z, EL) / (mu(a.Z, E0) * muL) *
                     quad.depth_integral(mu_steel(Ei) / s, mu_steel(E0) / s, muL, kThickness);
        }
    }
    return {primary, primary * (1.0 + ratio)};
}

struct Printed {
    double totint, bulkint, secint;
};

std::map<std::string, Printed> parse(const std::string& out) {
    std::map<std::string, Printed> m;
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line)) {
        char sym[8], name[8];
        Printed p{};
        if (std::sscanf(line.c_str(), "totint %7s %7s is %le bulkint %le secint %le", sym, name, &p.totint, &p.bulkint,
                        &p.secint) == 5)
            m[std::string(sym) + " " + name] = p;
    }
    return m;
}

TEST(IntsplitAgainstXraylib, SteelAtOneIncidentEnergy) {
    test::GslQuad quad;
    for (double E0 : {17.4, 20.0}) {
        test::TempDir dir;
        test::link_atomdata(dir.path());
        for (const char* f : {"pwsettings.dat", "deflines.dat", "complist.dat", "simsampl.dat"})
            test::write_file(dir / (std::string("data/") + f),
                             test::read_file(std::string(XRF_SOURCE_DIR) + "/examples/steel/data/" + f));
        test::write_file(dir / "spectrum.dat", cformat("1\n%.1f 1.0\n", E0));
        const auto r = test::run_process(test::program_path("programs/intensity/intsplit"), dir.path());
        ASSERT_EQ(r.status, 0) << r.out;
        const auto printed = parse(r.out);
        ASSERT_EQ(printed.size(), 4u) << r.out;
        for (const Analyte& a : kAnalytes) {
            const Printed& p = printed.at(std::string(a.sym) + " " + a.line);
            const Reference ref = reference(a, E0, quad);
            const double primary = (p.totint - p.secint) / p.bulkint;
            const double total = p.totint / p.bulkint;
            const double enh = p.secint / (p.totint - p.secint);
            const double ref_enh = ref.total / ref.primary - 1.0;
            std::printf("%4.1f keV %s %-3s primary %.5f (xraylib %.5f, %+.2f %%)  total %.5f (%.5f, %+.2f %%)  "
                        "secondary/primary %.4f (%.4f)\n",
                        E0, a.sym, a.line, primary, ref.primary, 100.0 * (primary / ref.primary - 1.0), total,
                        ref.total, 100.0 * (total / ref.total - 1.0), enh, ref_enh);
            EXPECT_NEAR(primary / ref.primary, 1.0, 0.02) << a.sym << " " << a.line << " at " << E0;
            EXPECT_NEAR(total / ref.total, 1.0, 0.02) << a.sym << " " << a.line << " at " << E0;
            // The enhancement itself, where there is one (Ni has no enhancer).
            if (ref_enh > 0.0) {
                EXPECT_NEAR(enh / ref_enh, 1.0, 0.03) << a.sym << " " << a.line << " at " << E0;
            } else {
                EXPECT_EQ(p.secint, 0.0);
            }
        }
    }
}

}  // namespace
}  // namespace xrf
