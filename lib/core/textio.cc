/*
 * Reads input in bounded pieces and splits and converts text fields the way fgets, fscanf("%s"),
 * "%lf" and "%d" would, so every read has a fixed limit. split_by drives the three tokenizers,
 * which differ only in the separator test they pass it, and the scan helpers feed leading_int and
 * WordReader's number reads.
 */
#include "core/textio.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "core/error.h"

namespace xrf {

bool read_line(std::FILE* f, int bufsize, std::string& line) {
    line.clear();
    // A buffer below 2 leaves no room for a character plus the terminator, so nothing is read.
    if (bufsize < 2) return false;
    const size_t max = static_cast<size_t>(bufsize - 1);
    int c = 0;
    // At most bufsize - 1 characters per call: with a buffer of 300, a 500-character line comes
    // back as 299 characters and then the remaining 201.
    while (line.size() < max && (c = std::fgetc(f)) != EOF) {
        line.push_back(static_cast<char>(c));
        if (c == '\n') break;
    }
    return !line.empty();
}

bool is_blank_line(std::string_view line) {
    if (line.empty()) return true;
    // The last character is never examined, whatever it is, so a one-character line counts as
    // blank.
    for (size_t i = 0; i + 1 < line.size(); ++i)
        if (line[i] != ' ') return false;
    return true;
}

namespace {

template <typename IsSep>
std::vector<std::string> split_by(std::string_view line, IsSep is_sep) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && is_sep(line[i])) ++i;
        if (i >= line.size()) break;
        size_t j = i;
        while (j < line.size() && !is_sep(line[j])) ++j;
        out.emplace_back(line.substr(i, j - i));
        i = j;
    }
    return out;
}

}  // namespace

std::vector<std::string> split_spaces(std::string_view line) {
    return split_by(line, [](char c) { return c == ' '; });
}

std::vector<std::string> split_blanks_tabs(std::string_view line) {
    return split_by(line, [](char c) { return c == ' ' || c == '\t'; });
}

std::vector<std::string> split_whitespace(std::string_view line) {
    return split_by(line, [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; });
}

bool scan_double(std::string_view s, double& out, size_t* end) {
    // strtod needs a terminated string, which a string_view does not promise.
    const std::string buf(s);
    char* stop = nullptr;
    const double v = std::strtod(buf.c_str(), &stop);
    const size_t used = static_cast<size_t>(stop - buf.c_str());
    if (end) *end = used;
    if (used == 0) return false;
    out = v;
    return true;
}

bool scan_int(std::string_view s, int& out, size_t* end) {
    const std::string buf(s);
    char* stop = nullptr;
    errno = 0;
    long v = std::strtol(buf.c_str(), &stop, 10);
    const size_t used = static_cast<size_t>(stop - buf.c_str());
    if (end) *end = used;
    if (used == 0) return false;
    // strtol saturates at the range of long, which may be wider than int, so the value is clamped
    // again to int.
    if (v > INT_MAX) v = INT_MAX;
    if (v < INT_MIN) v = INT_MIN;
    out = static_cast<int>(v);
    return true;
}

int leading_int(std::string_view s) {
    int v = 0;
    return scan_int(s, v) ? v : 0;
}

bool WordReader::word(std::string& out, size_t max) {
    out.clear();
    int c;
    size_t spaces = 0;
    while ((c = std::fgetc(f_)) != EOF && std::isspace(c))
        if (++spaces > kMaxSpaceRun)
            fatal("%s holds more than %zu white-space characters in a row \n", name_.c_str(), kMaxSpaceRun);
    if (c == EOF) return false;
    out.push_back(static_cast<char>(c));
    while (out.size() <= max && (c = std::fgetc(f_)) != EOF && !std::isspace(c)) out.push_back(static_cast<char>(c));
    return true;
}

bool WordReader::word(std::string& out) {
    if (!word(out, kMaxWord)) return false;
    if (out.size() > kMaxWord) fatal("A field of %s is longer than %zu characters \n", name_.c_str(), kMaxWord);
    return true;
}

bool WordReader::number(double& out) {
    std::string w;
    // Only the leading number counts: the word "12abc" gives 12.
    return word(w) && scan_double(w, out);
}

bool WordReader::number(int& out) {
    std::string w;
    return word(w) && scan_int(w, out);
}

}  // namespace xrf
