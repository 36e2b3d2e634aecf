#include "tables/inputs.h"

#include <cctype>
#include <cmath>

#include "core/error.h"
#include "core/textio.h"
#include "tables/files.h"

namespace xrf {

namespace {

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
    std::FILE* raw = std::fopen("spectrum.dat", "r");
    if (!raw) fatal("Cannot open file spectrum.dat \n");
    const File f(raw);
    WordReader w(f.get());
    int n = 0;
    if (!w.number(n)) fatal("Cannot read the number of points in spectrum.dat \n");
    if (n <= 0) fatal("Number of points %d in spectrum.dat is not positive \n", n);
    Spectrum points;
    for (int i = 0; i < n; ++i) {
        SpecPt p;
        double E = 0.0;
        if (!w.number(E)) fatal("not enough data in spectrum.dat while reading lambda[%d]\n", i);
        p.lambda = kKevAngstrom / E;
        if (!w.number(p.intensity)) fatal("not enough data in spectrum.dat while reading intensity[%d]\n", i);
        points.push_back(p);
    }
    return points;
}

RunInputs readsettings(const Profile& profile, const ElemTab& tab) {
    RunInputs in;
    Settings& s = in.settings;
    {
        const File f = openfile("./data/pwsettings.dat");
        WordReader w(f.get());
        std::string label;
        // A longer label keeps its first setlabel_capacity characters.
        if (w.word(label)) s.setlabel = label.substr(0, static_cast<size_t>(profile.setlabel_capacity));
        // Read in order until the first number that is missing or does not
        // convert; the rest stay 0.0.
        for (double* v : {&s.setval1, &s.setval2, &s.hfact, &s.psi1, &s.psi2})
            if (!w.number(*v)) break;
        const double pi = 4.0 * std::atan(1.0);
        s.psi1 = s.psi1 / 360.0 * 2.0 * pi;
        s.psi2 = s.psi2 / 360.0 * 2.0 * pi;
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
        rxi.push_back(list_number(tok[at], i + 1, kLinesDat));
    }
    return rxi;
}

}  // namespace xrf
