// The form-factor tables: the reader on small fixture files, coherentcs by
// hand at tabulated and interpolated points, and coherentcs and cohmass on
// the generated tables against xraylib's differential Rayleigh cross-section.
#include "intensity/formfactor.h"

#include <gtest/gtest.h>
#include <xraylib.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "core/format.h"
#include "support/testutil.h"
#include "tables/files.h"

namespace xrf {
namespace {

using test::fatal_text;
using test::ScopedCwd;
using test::TempDir;
using test::write_file;

constexpr int kZ = 26;  // the element of the fixture files

double thomson(double theta_deg) {
    const double c = std::cos(theta_deg * std::numbers::pi / 180.0);
    return kHalfRe2 * (1.0 + c * c);
}

// A working directory whose ./scattercoefs holds a title-only file for every
// element but kZ, which gets the given text.
struct ScatterDir {
    TempDir dir;
    explicit ScatterDir(const std::string& text) {
        for (int Z = 1; Z <= kFormFactorElements; ++Z)
            write_file(dir / formfactor_path(Z), Z == kZ ? text : "no blocks\n");
    }
    // Reads the tables with the line buffer of the program.
    std::string read(FormFactors& ff, const Profile& p = kRxifit) const {
        ScopedCwd cwd(dir.path());
        return fatal_text([&] { readscatter(ff, p); });
    }
};

// Two blocks, 10 and 20 keV, rows at 0, 90 and 180 degrees.
const char* const kTwoBlocks =
    "title line\n"
    "*BLOCK: 10 keV\n"
    "   THETA Q S F\n"
    "0 0 0 8.0\n"
    "90 0 0 4.0\n"
    "180 0 0 2.0\n"
    "between blocks\n"
    "*BLOCK:   20.0keV more\n"
    "THETA\n"
    "0 0 0 6.0\n"
    "90 0 0 3.0\n"
    "180 0 0 1.0\n";

TEST(Readscatter, StoresBlocksAndRowsInFileOrder) {
    ScatterDir d(kTwoBlocks);
    FormFactors ff;
    ASSERT_EQ(d.read(ff), "");
    EXPECT_EQ(ff.nblocks(kZ), 2);
    EXPECT_EQ(ff.energy(kZ, 1), 10.0);
    EXPECT_EQ(ff.energy(kZ, 2), 20.0);
    EXPECT_EQ(ff.energy(kZ, 3), 0.0);  // a slot no file filled
    EXPECT_EQ(ff.theta(kZ, 2), 90.0);
    EXPECT_EQ(ff.theta(kZ, 4), 0.0);
    EXPECT_EQ(ff.ff(kZ, 1, 1), 8.0);
    EXPECT_EQ(ff.ff(kZ, 2, 3), 1.0);
    EXPECT_EQ(ff.nblocks(kZ + 1), 0);
}

TEST(Coherentcs, HandValuesAtTabulatedAndInterpolatedPoints) {
    ScatterDir d(kTwoBlocks);
    FormFactors ff;
    ASSERT_EQ(d.read(ff), "");
    struct Case {
        double theta, E, F;
    };
    const Case cases[] = {
        {90.0, 10.0, 4.0},   // tabulated angle and block energy: that row, that block
        {180.0, 10.0, 2.0},  // the last row
        {45.0, 10.0, 6.0},   // halfway in angle
        {90.0, 15.0, 3.5},   // halfway in energy
        {45.0, 15.0, 5.25},  // both: (6 + 4.5) / 2
        {0.0, 12.5, 7.5},    // at the first angle: row 1 without interpolation
        {-5.0, 10.0, 8.0},   // below it, the same
    };
    for (const Case& c : cases)
        EXPECT_NEAR(coherentcs(ff, kZ, c.theta, c.E), c.F * c.F * thomson(c.theta), 1e-12 * thomson(c.theta))
            << c.theta << " deg, " << c.E << " keV";
}

TEST(Coherentcs, OutsideTheTableIsFatal) {
    ScatterDir d(kTwoBlocks);
    FormFactors ff;
    ASSERT_EQ(d.read(ff), "");
    // At or above the last block there is no upper block; slot 59 is empty.
    EXPECT_EQ(fatal_text([&] { coherentcs(ff, kZ, 90.0, 20.0); }),
              "Energy bounds not found \nLast energy in table is 0 \n");
    EXPECT_EQ(fatal_text([&] { coherentcs(ff, kZ, 90.0, NAN); }),
              "Energy bounds not found \nLast energy in table is 0 \n");
    // Below the first block there is no lower one: no extrapolation.
    EXPECT_EQ(fatal_text([&] { coherentcs(ff, kZ, 90.0, 5.0); }),
              "Energy 5 keV below the form-factor table of element 26, which starts at 10 keV \n");
    EXPECT_EQ(fatal_text([&] { coherentcs(ff, kZ, 181.0, 12.0); }),
              "Theta bounds not found \nLast theta in tables is 0\n");
    // An element whose file holds no block.
    EXPECT_EQ(fatal_text([&] { coherentcs(ff, 27, 90.0, 12.0); }),
              "Energy bounds not found \nLast energy in table is 0 \n");
    EXPECT_EQ(fatal_text([&] { coherentcs(ff, 100, 90.0, 12.0); }), "No form factors for element 100 at 12 keV \n");
}

TEST(Readscatter, TheLastBlocksAnglesServeEveryBlock) {
    ScatterDir d(
        "*BLOCK: 10 keV\nTHETA\n0 0 0 8.0\n90 0 0 4.0\n180 0 0 2.0\n"
        "*BLOCK: 20 keV\nTHETA\n0 0 0 6.0\n60 0 0 3.0\n180 0 0 1.0\n");
    FormFactors ff;
    ASSERT_EQ(d.read(ff), "");
    EXPECT_EQ(ff.theta(kZ, 2), 60.0);
    // At 60 degrees block 1 gives its second row, 4.0, though it was read at 90.
    EXPECT_NEAR(coherentcs(ff, kZ, 60.0, 10.0), 16.0 * thomson(60.0), 1e-12 * thomson(60.0));
}

TEST(Readscatter, RowQuirks) {
    // 179.999 does not close the block; a blank line and a short line keep
    // the previous row's fields; the form factor carries into a new block;
    // a sign and hexadecimal forms read as "%lf" reads them (30 and 5).
    ScatterDir d(
        "*BLOCK: 10 keV\nTHETA\n0 0 0 8.0\n\n30 0 0\n179.999 0 0 3.0\n180 0 0 2.0\n"
        "*BLOCK: 20 keV\nTHETA\n\n+3.0e1 0x0p0 1 0x1.4p2\n180 0 0 1.0\n");
    FormFactors ff;
    ASSERT_EQ(d.read(ff), "");
    const double f1[] = {8.0, 8.0, 8.0, 3.0, 2.0};
    for (int r = 1; r <= 5; ++r) EXPECT_EQ(ff.ff(kZ, 1, r), f1[r - 1]) << r;
    EXPECT_EQ(ff.ff(kZ, 2, 1), 2.0);  // angle 0.0, form factor of the row before
    EXPECT_EQ(ff.ff(kZ, 2, 2), 5.0);
    EXPECT_EQ(ff.ff(kZ, 2, 4), 0.0);  // block 2 has three rows
    // Row slots 4 and 5 keep block 1's angles, 1 to 3 hold block 2's.
    const double theta[] = {0.0, 30.0, 180.0, 179.999, 180.0};
    for (int r = 1; r <= 5; ++r) EXPECT_EQ(ff.theta(kZ, r), theta[r - 1]) << r;
}

TEST(Readscatter, ALongLineComesInPiecesOfTheBuffer) {
    // 299 characters, then a row on the same line: two rows with the 300
    // character buffer, one (the rest ignored) with 1000.
    std::string first = "90 1 1 3.0";
    first.resize(299, ' ');
    const std::string text =
        "*BLOCK: 10 keV\nTHETA\n0 0 0 8.0\n" + first + "180 1 1 4.0\n180 1 1 5.0\n*BLOCK: 20 keV\nTHETA\n180 0 0 1\n";
    ScatterDir d(text);
    FormFactors fit, intensity;
    ASSERT_EQ(d.read(fit, kRxifit), "");
    ASSERT_EQ(d.read(intensity, kIntscat), "");
    EXPECT_EQ(fit.ff(kZ, 1, 3), 4.0);
    EXPECT_EQ(intensity.ff(kZ, 1, 3), 5.0);
    EXPECT_EQ(fit.nblocks(kZ), 2);
    EXPECT_EQ(intensity.nblocks(kZ), 2);
}

TEST(Readscatter, MalformedFiles) {
    const std::string rows = "0 0 0 8.0\n180 0 0 2.0\n";
    std::string hundred_rows = "*BLOCK: 10 keV\nTHETA\n";
    for (int r = 0; r < 100; ++r) hundred_rows += cformat("%d 0 0 1.0\n", r);
    std::string sixty_blocks;
    for (int k = 1; k <= 60; ++k) sixty_blocks += cformat("*BLOCK: %d keV\nTHETA\n", k) + rows;
    std::string fifty_nine_blocks;
    for (int k = 1; k <= 59; ++k) fifty_nine_blocks += cformat("*BLOCK: %d keV\nTHETA\n", k) + rows;
    const std::string name = "./scattercoefs/026_cs0sl_mf";
    struct Case {
        std::string text, message;
    };
    const Case cases[] = {
        {"*BLOCK: 10 keV\n0 0 0 8.0\n", "Cannot find THETA line \n"},
        {"*BLOCK: 10 keV\nTHETA\n0 0 0 8.0\n179.999 0 0 2\n", "Error in reading line with angle data\n"},
        {"*BLOCK: 10 keV\nTHETA\n", "Error in reading line with angle data\n"},
        {hundred_rows, "More than 99 rows in block 1 of " + name + "\n"},
        {sixty_blocks, "More than 59 blocks in " + name + "\n"},
        {fifty_nine_blocks, ""},
        {"*BLOCK: keV\nTHETA\n" + rows, "No energy in the header of block 1 of " + name + "\n"},
        {"*BLOCK: inf keV\nTHETA\n" + rows, "Energy of block 1 of " + name + " is not finite\n"},
        {"*BLOCK: 10 keV\nTHETA\n" + rows + "*BLOCK: 10 keV\nTHETA\n" + rows,
         "Energy of block 2 of " + name + " is not above the one before\n"},
        {"*BLOCK: 10 keV\nTHETA\n0 0 0 nan\n180 0 0 1\n",
         "Number that is not finite in row 1 of block 1 of " + name + "\n"},
        {"*BLOCK: 10 keV\nTHETA\n90 0 0 1\n30 0 0 1\n180 0 0 1\n",
         "Angle of row 2 of block 1 of " + name + " is below the one before\n"},
    };
    for (const Case& c : cases) {
        ScatterDir d(c.text);
        FormFactors ff;
        EXPECT_EQ(d.read(ff), c.message) << c.text.substr(0, 60);
    }
}

TEST(Readscatter, AFileThatCannotBeOpened) {
    ScatterDir d(kTwoBlocks);
    FormFactors ff;
    std::filesystem::remove(d.dir / formfactor_path(40));
    EXPECT_EQ(d.read(ff), "Cannot open ./scattercoefs/040_cs0sl_mf\n");
    std::filesystem::create_directory(d.dir / formfactor_path(40));
    EXPECT_EQ(d.read(ff), "Cannot open ./scattercoefs/040_cs0sl_mf\n");
}

// --- the generated tables against xraylib ----------------------------------

const FormFactors& generated() {
    static const FormFactors ff = [] {
        FormFactors f;
        ScopedCwd cwd(XRF_ATOMDATA_DIR);
        readscatter(f, kRxifit);
        return f;
    }();
    return ff;
}

TEST(ReadscatterGenerated, TheFilesMeetTheReader) {
    // Read without a fault (so every block has its THETA line, ascending
    // energies and angles and a closing row); 45 blocks from 0.1 to 228.3 keV
    // for H to Cf, the one before the last at 200 keV, the last row at 180
    // degrees; none for Es.
    const FormFactors& ff = generated();
    for (int Z = 1; Z <= 98; ++Z) {
        ASSERT_EQ(ff.nblocks(Z), 45) << Z;
        EXPECT_EQ(ff.energy(Z, 1), 0.1);
        EXPECT_EQ(ff.energy(Z, 44), 200.0);
        EXPECT_EQ(ff.energy(Z, 45), 228.3);
        EXPECT_EQ(ff.theta(Z, 1), 0.0);
        EXPECT_EQ(ff.theta(Z, 40), 180.0);
        EXPECT_EQ(ff.theta(Z, 41), 0.0);
    }
    EXPECT_EQ(ff.nblocks(99), 0);
}

// xraylib's DCSb_Rayl in cm^2/sr per atom.
double xrl_cs(int Z, double E, double theta_deg) {
    xrl_error* err = nullptr;
    const double b = DCSb_Rayl(Z, E, theta_deg * std::numbers::pi / 180.0, &err);
    if (err) {
        xrl_error_free(err);
        ADD_FAILURE() << "no DCSb_Rayl for " << Z << " at " << E;
        return 0.0;
    }
    return b * 1e-24;
}

TEST(CoherentcsGenerated, TabulatedPointsAreXraylibsFormFactor) {
    // Block energies 1 and 0.5 keV, tabulated angles: the file's F is
    // FF_Rayl to 4 significant digits, so F^2 within 1e-3.
    for (int Z : {6, 26, 79})
        for (double E : {0.5, 1.0})
            for (double theta : {2.0, 30.0, 90.0, 180.0})
                EXPECT_NEAR(coherentcs(generated(), Z, theta, E) / xrl_cs(Z, E, theta), 1.0, 1e-3)
                    << Z << " " << E << " " << theta;
}

// 200 keV, the attenuation table's last energy, has its bracket: the
// block at 200 keV and the one above it, with weight 0 on the latter, so the
// cross-section is xraylib's at the tabulated angles.
TEST(CoherentcsGenerated, TheAttenuationTablesLastEnergyHasItsBracket) {
    for (int Z : {1, 6, 26, 82, 94, 98})
        for (double theta : {0.0, 2.0, 30.0, 90.0, 180.0}) {
            double cs = 0.0;
            EXPECT_EQ(test::fatal_text([&] { cs = coherentcs(generated(), Z, theta, 200.0); }), "") << Z;
            EXPECT_NEAR(cs / xrl_cs(Z, 200.0, theta), 1.0, 1e-3) << Z << " " << theta;
        }
}

// Mean and worst relative deviation of the interpolated form factor,
// sqrt(coherentcs / DCSb_Rayl), from xraylib's over elements zlo..98,
// 1.3 keV to emax and 3.3 to 180 degrees, off the tabulated points.
struct Deviation {
    double mean = 0.0, worst = 0.0;
};
Deviation ff_deviation(int zlo, double emax) {
    Deviation d;
    int n = 0;
    for (int Z = zlo; Z <= 98; ++Z)
        for (double E = 1.3; E < emax; E *= 1.37)
            for (double theta = 3.3; theta < 180.0; theta += 7.7) {
                const double dev = std::fabs(std::sqrt(coherentcs(generated(), Z, theta, E) / xrl_cs(Z, E, theta)) - 1.0);
                d.mean += dev;
                d.worst = std::max(d.worst, dev);
                ++n;
            }
    d.mean /= n;
    return d;
}

TEST(CoherentcsGenerated, InterpolationWithinTheStatedError) {
    // tools/atomdata/README.md: C to Cf below 60 keV within 0.2 % on average
    // and 5 % at worst; every element up to 200 keV within 0.4 % and 16 %.
    const Deviation fluorescence = ff_deviation(6, 60.0);
    EXPECT_LT(fluorescence.mean, 0.002);
    EXPECT_LT(fluorescence.worst, 0.05);
    const Deviation all = ff_deviation(1, 190.0);
    EXPECT_LT(all.mean, 0.004);
    EXPECT_LT(all.worst, 0.16);
}

TEST(CohmassGenerated, MassFractionSumOfTheAtomicCrossSections) {
    ElemTab tab;
    {
        ScopedCwd cwd(XRF_ATOMDATA_DIR);
        const File f = openfile("periotbl.dat");
        readperio(f.get(), tab, kRxifit);
    }
    ELayer layer;
    layer.massthickness = 1.0;
    layer.reeks = {{"Fe", 0.7, 26}, {"Ni", 0.2, 28}, {"Np", 0.1, 93}};
    const double E = 17.4, theta = 95.0;
    std::string out;
    double mu = 0.0;
    out = test::captured_stdout([&] { mu = cohmass(generated(), E, layer, tab, theta); });
    EXPECT_EQ(out, "unknown elemen 93 nr elements was 3 \n");
    // xraylib's DCS_Rayl is per gram with its own Avogadro number.
    double ref = 0.0;
    for (const El& e : layer.reeks) {
        xrl_error* err = nullptr;
        ref += e.fractie * DCS_Rayl(e.Z, E, theta * std::numbers::pi / 180.0, &err) * (6.02486 / 6.02214129);
        ASSERT_EQ(err, nullptr);
    }
    EXPECT_NEAR(mu / ref, 1.0, 0.02);
}

}  // namespace
}  // namespace xrf
