#include "tables/inputs.h"

#include <cctype>
#include <cmath>

#include "core/error.h"
#include "core/textio.h"
#include "tables/files.h"

namespace xrf {

namespace {

constexpr const char* kSpectrumPath = "spectrum.dat";
constexpr const char* kSettingsPath = "./data/pwsettings.dat";
constexpr const char* kLinesDat = "./data/lines.dat";
constexpr const char* kDeflinesDat = "./data/deflines.dat";

// Tokens of a line-list line, separated by spaces only, without the newline.
std::vector<std::string> list_tokens(const std::string& line) {
    auto tok = split_spaces(line);
    if (!tok.empty() && tok.back().back() == '\n') {
        tok.back().pop_back();
        if (tok.back().empty()) tok.pop_back();
    }
    return tok;
}

bool starts_with_letter(const std::string& s) { return std::isalpha(static_cast<unsigned char>(s[0])) != 0; }

double list_number(const std::string& tok, int lineno, const char* file) {
    double v = 0.0;
    if (!scan_double(tok, v)) fatal("Cannot read the number %s in line %d of %s \n", tok.c_str(), lineno, file);
    return v;
}

void need_fields(const std::vector<std::string>& tok, size_t n, int lineno, const char* file) {
    if (tok.empty()) fatal("Empty line %d in %s \n", lineno, file);
    if (tok.size() < n) fatal("Too few fields in line %d of %s \n", lineno, file);
}

}  // namespace

Spectrum readspectrum() {
    const File f = open_input(kSpectrumPath);
    if (!f) fatal("Cannot open file spectrum.dat \n");
    WordReader w(f.get(), kSpectrumPath);
    int n = 0;
    if (!w.number(n)) fatal("Cannot read the number of points in spectrum.dat \n");
    if (n <= 0) fatal("Number of points %d in spectrum.dat is not positive \n", n);
    if (n > kMaxSpectrumPoints) fatal("Number of points %d in spectrum.dat is above %d \n", n, kMaxSpectrumPoints);
    Spectrum points;  // grows as the points are read
    for (int i = 0; i < n; ++i) {
        SpecPt p;
        double E = 0.0;
        if (!w.number(E)) fatal("not enough data in spectrum.dat while reading lambda[%d]\n", i);
        p.lambda = kKevAngstrom / E;
        if (!(E > 0.0) || !std::isfinite(E))
            fatal("Energy %g keV of point %d in spectrum.dat is not a finite positive number \n", E, i);
        if (!std::isfinite(p.lambda))
            fatal("Energy %g keV of point %d in spectrum.dat gives no finite wavelength \n", E, i);
        if (!w.number(p.intensity)) fatal("not enough data in spectrum.dat while reading intensity[%d]\n", i);
        if (!(p.intensity >= 0.0) || !std::isfinite(p.intensity))
            fatal("Intensity %g of point %d in spectrum.dat is not a finite non-negative number \n", p.intensity, i);
        points.push_back(p);
    }
    return points;
}

namespace {

// An angle of the settings in radians: its sine must be positive (every
// term divides by it), and the angle to the surface must lie strictly
// between 0 and 180 degrees (the sine of 180 degrees in radians is 1.2e-16,
// not 0).
double settings_angle(double degrees, const char* what) {
    const double pi = 4.0 * std::atan(1.0);
    const double psi = degrees / 360.0 * 2.0 * pi;
    if (!(std::sin(psi) > 0.0))
        fatal("%s angle %g degrees in %s: its sine is not positive \n", what, degrees, kSettingsPath);
    if (!(degrees > 0.0 && degrees < 180.0))
        fatal("%s angle %g degrees in %s is not between 0 and 180 degrees \n", what, degrees, kSettingsPath);
    return psi;
}

}  // namespace

RunInputs readsettings(const Profile& profile, const ElemTab& tab) {
    RunInputs in;
    Settings& s = in.settings;
    {
        const File f = openfile(kSettingsPath);
        WordReader w(f.get(), kSettingsPath);
        std::string label;
        // A longer label keeps its first setlabel_capacity characters.
        if (w.word(label)) s.setlabel = label.substr(0, static_cast<size_t>(profile.setlabel_capacity));
        // Read in order until the first number that is missing or does not
        // convert; the rest stay 0.0. The angles are needed.
        double* const fields[] = {&s.setval1, &s.setval2, &s.hfact, &s.psi1, &s.psi2};
        int nread = 0;
        while (nread < 5 && w.number(*fields[nread])) ++nread;
        if (!std::isfinite(s.hfact)) fatal("Factor %g in %s is not a finite number \n", s.hfact, kSettingsPath);
        if (nread < 4) fatal("%s holds no incidence angle \n", kSettingsPath);
        if (nread < 5) fatal("%s holds no take-off angle \n", kSettingsPath);
        if (!(s.hfact > 0.0)) fatal("Factor %g in %s is not positive \n", s.hfact, kSettingsPath);
        s.psi1 = settings_angle(s.psi1, "Incidence");
        s.psi2 = settings_angle(s.psi2, "Take-off");
    }
    if (profile.line_list != LineList::None) {
        const File f = openfile(profile.line_list == LineList::LinesDat ? kLinesDat : kDeflinesDat);
        in.lines = readlines(f.get(), profile, tab);
    }
    return in;
}

std::vector<LineRec> readlines(std::FILE* f, const Profile& profile, const ElemTab& tab) {
    // Fit family: symbol, line, number, [symbol, number,] measured value; the
    // second element is there when token 4 starts with a letter. Intensity
    // family: symbol, line, number, [symbol, number]; the second element is
    // there whenever token 4 is.
    const bool measured = profile.line_list != LineList::DeflinesDat;
    const char* file = measured ? kLinesDat : kDeflinesDat;
    std::vector<LineRec> lines;
    std::string text;
    int lineno = 0;
    while (read_line(f, profile.linebuf, text)) {
        ++lineno;
        if (static_cast<int>(lines.size()) >= profile.line_capacity)
            fatal("More than %d lines in %s \n", profile.line_capacity, file);
        const auto tok = list_tokens(text);
        need_fields(tok, measured ? 4 : 3, lineno, file);
        LineRec r;
        r.Z = tab.getelemnr(tok[0]);
        r.line = tok[1];
        r.val1 = list_number(tok[2], lineno, file);
        const bool second = measured ? starts_with_letter(tok[3]) : tok.size() >= 4;
        if (second) {
            need_fields(tok, measured ? 6 : 5, lineno, file);
            r.z2 = tab.getelemnr(tok[3]);
            r.val2 = list_number(tok[4], lineno, file);
        }
        lines.push_back(std::move(r));
    }
    return lines;
}

std::vector<double> readrximeas(std::FILE* f, int n, const Profile& profile) {
    std::vector<double> rxi;
    std::string text;
    for (int i = 0; i < n; ++i) {
        if (!read_line(f, profile.linebuf, text)) fatal("%s ends before line %d \n", kLinesDat, i + 1);
        const auto tok = list_tokens(text);
        need_fields(tok, 4, i + 1, kLinesDat);
        size_t at = 3;
        if (starts_with_letter(tok[3])) {
            need_fields(tok, 6, i + 1, kLinesDat);
            at = 5;
        }
        const double v = list_number(tok[at], i + 1, kLinesDat);
        if (!std::isfinite(v))
            fatal("Measured value %s in line %d of %s is not a finite number \n", tok[at].c_str(), i + 1, kLinesDat);
        rxi.push_back(v);
    }
    return rxi;
}

}  // namespace xrf
