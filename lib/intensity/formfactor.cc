#include "intensity/formfactor.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string_view>

#include "core/error.h"
#include "core/format.h"
#include "core/textio.h"
#include "tables/files.h"

namespace xrf {

namespace {

// Energy brackets are sought among blocks 1..58 and angle brackets among
// rows 1..98; the messages show slot 59 and row 99.
constexpr int kEnergySearch = kFormFactorBlocks - 1;
constexpr int kAngleSearch = kFormFactorRows - 1;

// The row that closes a block has an angle above this (degrees).
constexpr double kLastAngle = 179.999;

bool contains(const std::string& line, const char* what) { return line.find(what) != std::string::npos; }

// Opens a form-factor file for reading; anything but a regular file (a
// directory, a pipe that would block) counts as a file that cannot be opened.
File open_regular(const std::string& name) {
    const int fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) fatal("Cannot open %s\n", name.c_str());
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        fatal("Cannot open %s\n", name.c_str());
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    std::FILE* f = ::fdopen(fd, "r");
    if (!f) {
        ::close(fd);
        fatal("Cannot open %s\n", name.c_str());
    }
    return File(f);
}

// Next line (piece) of the file; false at its end, fatal on a read error.
bool next_line(std::FILE* f, int linebuf, std::string& line, const std::string& name) {
    if (read_line(f, linebuf, line)) return true;
    if (std::ferror(f)) fatal("Cannot read %s\n", name.c_str());
    return false;
}

// The energy of a block header: the number at the start of the text after
// the first ':' and before the next 'k'.
double header_energy(const std::string& line, int k, const std::string& name) {
    const size_t colon = line.find(':');
    const size_t kpos = line.find('k', colon + 1);
    const std::string_view text =
        std::string_view(line).substr(colon + 1, kpos == std::string::npos ? std::string::npos : kpos - colon - 1);
    double E = 0.0;
    if (!scan_double(text, E)) fatal("No energy in the header of block %d of %s\n", k, name.c_str());
    if (!std::isfinite(E)) fatal("Energy of block %d of %s is not finite\n", k, name.c_str());
    return E;
}

// One "%lf" conversion at at: white space skipped, the longest number
// taken. from_chars reads the plain decimal forms the files hold; whatever it
// does not read to a white space or the end (a sign, a hexadecimal form, a
// number running into other text) goes to strtod, which defines the result.
// Returns the end of the conversion, at itself when nothing converts.
const char* scan_number(const char* at, const char* end, double& x) {
    while (at < end && std::isspace(static_cast<unsigned char>(*at))) ++at;
    double d = 0.0;
    const auto [stop, ec] = std::from_chars(at, end, d);
    if (ec == std::errc() && (stop == end || std::isspace(static_cast<unsigned char>(*stop)))) {
        x = d;
        return stop;
    }
    char* e = nullptr;
    d = std::strtod(at, &e);
    if (e == at) return at;
    x = d;
    return e;
}

// "%lf %lf %lf %lf": the fields convert left to right until one fails; the
// fields not converted keep their values.
void scan_row(const std::string& line, double (&v)[4]) {
    const char* at = line.c_str();
    const char* end = at + line.size();
    for (double& x : v) {
        const char* next = scan_number(at, end, x);
        if (next == at) return;
        at = next;
    }
}

}  // namespace

std::string formfactor_path(int Z) { return cformat("./scattercoefs/%03d%s", Z, "_cs0sl_mf"); }

const FormFactors::Element& FormFactors::element(int Z) const {
    if (Z < 1 || Z > kFormFactorElements) fatal("No form factors for element %d \n", Z);
    return elements_[static_cast<size_t>(Z)];
}

double FormFactors::energy(int Z, int k) const {
    const Element& e = element(Z);
    return k >= 1 && k <= static_cast<int>(e.blocks.size()) ? e.blocks[static_cast<size_t>(k - 1)].energy : 0.0;
}

double FormFactors::theta(int Z, int r) const {
    const Element& e = element(Z);
    return r >= 1 && r <= static_cast<int>(e.theta.size()) ? e.theta[static_cast<size_t>(r - 1)] : 0.0;
}

double FormFactors::ff(int Z, int k, int r) const {
    const Element& e = element(Z);
    if (k < 1 || k > static_cast<int>(e.blocks.size())) return 0.0;
    const std::vector<double>& f = e.blocks[static_cast<size_t>(k - 1)].ff;
    return r >= 1 && r <= static_cast<int>(f.size()) ? f[static_cast<size_t>(r - 1)] : 0.0;
}

int FormFactors::nblocks(int Z) const { return static_cast<int>(element(Z).blocks.size()); }

void FormFactors::read_file(int Z, std::FILE* f, const std::string& name, int linebuf) {
    element(Z);  // the range check
    Element el;
    std::string line;
    for (int k = 1;; ++k) {
        bool header = false;
        while (!header && next_line(f, linebuf, line, name)) header = contains(line, "*BLOCK:");
        if (!header) break;
        if (k > kFormFactorBlocks) fatal("More than %d blocks in %s\n", kFormFactorBlocks, name.c_str());
        Block block;
        block.ff.reserve(std::max<size_t>(el.theta.size(), 1));  // the blocks of a file are alike
        block.energy = header_energy(line, k, name);
        if (k > 1 && !(block.energy > el.blocks.back().energy))
            fatal("Energy of block %d of %s is not above the one before\n", k, name.c_str());

        bool theta_line = false;
        while (!theta_line) {
            if (!next_line(f, linebuf, line, name)) fatal("Cannot find THETA line \n");
            theta_line = contains(line, "THETA");
        }

        double v[4] = {0.0, 0.0, 0.0, row_f_};  // angle, two unused numbers, form factor
        for (int r = 1; !(v[0] > kLastAngle); ++r) {
            if (!next_line(f, linebuf, line, name)) fatal("Error in reading line with angle data\n");
            if (r > kFormFactorRows)
                fatal("More than %d rows in block %d of %s\n", kFormFactorRows, k, name.c_str());
            const double prev = v[0];
            scan_row(line, v);
            if (!std::isfinite(v[0]) || !std::isfinite(v[3]))
                fatal("Number that is not finite in row %d of block %d of %s\n", r, k, name.c_str());
            if (r > 1 && v[0] < prev)
                fatal("Angle of row %d of block %d of %s is below the one before\n", r, k, name.c_str());
            if (static_cast<int>(el.theta.size()) < r) el.theta.resize(static_cast<size_t>(r), 0.0);
            el.theta[static_cast<size_t>(r - 1)] = v[0];
            block.ff.push_back(v[3]);
        }
        row_f_ = v[3];
        el.blocks.push_back(std::move(block));
    }
    elements_[static_cast<size_t>(Z)] = std::move(el);
}

int readscatter(FormFactors& out, const Profile& profile) {
    for (int Z = 1; Z <= kFormFactorElements; ++Z) {
        const std::string name = formfactor_path(Z);
        const File f = open_regular(name);
        out.read_file(Z, f.get(), name, profile.linebuf);
    }
    return 0;
}

double coherentcs(const FormFactors& ff, int Z, double theta, double E) {
    if (Z < 1 || Z > kFormFactorElements) fatal("No form factors for element %d at %g keV \n", Z, E);
    int b = 1;
    while (b <= kEnergySearch && !(ff.energy(Z, b) > E)) ++b;
    if (b > kEnergySearch) fatal("Energy bounds not found \nLast energy in table is %g \n", ff.energy(Z, kFormFactorBlocks));
    if (b == 1)
        fatal("Energy %g keV below the form-factor table of element %d, which starts at %g keV \n", E, Z,
              ff.energy(Z, 1));
    int r = 1;
    while (r <= kAngleSearch && !(ff.theta(Z, r) >= theta)) ++r;
    if (r > kAngleSearch) fatal("Theta bounds not found \nLast theta in tables is %g\n", ff.theta(Z, kFormFactorRows));

    const double E_lo = ff.energy(Z, b - 1);
    const double E_hi = ff.energy(Z, b);
    double F_k[2];
    for (int i = 0; i < 2; ++i) {
        const int k = b - 1 + i;
        if (r == 1) {
            F_k[i] = ff.ff(Z, k, 1);
        } else {
            const double theta_lo = ff.theta(Z, r - 1);
            const double theta_hi = ff.theta(Z, r);
            const double f1 = ff.ff(Z, k, r - 1);
            const double f2 = ff.ff(Z, k, r);
            F_k[i] = f1 + (f2 - f1) * (theta - theta_lo) / (theta_hi - theta_lo);
        }
    }
    const double F = F_k[0] + (F_k[1] - F_k[0]) * (E - E_lo) / (E_hi - E_lo);
    const double pi = 4.0 * std::atan(1.0);
    const double c = std::cos(pi * (theta / 180.0));
    return (F * F * kHalfRe2) * (1.0 + c * c);
}

double cohmass(const FormFactors& ff, double E, const ELayer& layer, const ElemTab& elemtab, double theta) {
    double sum = 0.0;
    for (const El& e : layer.reeks) {
        if (e.Z > 92) std::printf("unknown elemen %d nr elements was %d \n", e.Z, layer.nel());
        const double A = elemtab.elematw(e.Z);
        sum = sum + e.fractie * ((kAvogadroCoh / A) * coherentcs(ff, e.Z, theta, E));
    }
    return sum;
}

}  // namespace xrf
