/*
 * Loads the edge, jump-ratio, Coster-Kronig and K-to-L tables from text files. Each reader zeroes
 * its table first, so rows and columns the file does not cover stay 0.0, and it fills rows by
 * atomic number over a fixed Z range. readedges and readapp8 work line by line; the other two read
 * free-format words through WordFile, where a word that does not convert is skipped rather than
 * fatal. A value that converts to infinity or NaN is fatal in every reader.
 */
#include "tables/edges.h"

#include <cmath>
#include <string>
#include <string_view>

#include "core/error.h"
#include "core/textio.h"

namespace xrf {

namespace {

// Free-format words of the Coster-Kronig and K-to-L files. A word that does not
// convert leaves the cell as it was (0.0); the end of the file before the last
// row is fatal.
class WordFile {
public:
    WordFile(std::FILE* f, const char* name) : words_(f, name), name_(name) {}

    void label(int Z, size_t maxlen) {
        if (!words_.word(word_, maxlen)) ended(Z);  // read no further than its buffer
        if (word_.size() > maxlen) fatal("Label longer than %zu characters in %s \n", maxlen, name_);
    }
    void number(int Z, double& cell) {
        if (!words_.word(word_)) ended(Z);
        if (scan_double(word_, cell) && !std::isfinite(cell))
            fatal("Value %s for Z= %d in %s is not a finite number \n", word_.c_str(), Z, name_);
    }

private:
    [[noreturn]] void ended(int Z) const { fatal("%s ends before the row of Z= %d \n", name_, Z); }
    WordReader words_;
    const char* name_;
    std::string word_;
};

}  // namespace

// The number of values taken from the data line of element Z, rising with Z; for example, Z 28
// gives 3 and every Z from 61 up gives 10.
int edges_count(int Z) {
    if (Z <= 10) return 1;
    if (Z <= 27) return 2;
    if (Z <= 29) return 3;
    if (Z <= 51) return 5;
    if (Z <= 54) return 6;
    if (Z == 55) return 7;
    if (Z <= 60) return 8;
    return 10;
}

void readedges(std::FILE* f, Table<103, 10>& edges) {
    for (auto& row : edges) row.fill(0.0);
    std::string line;
    // Each Z from 2 to 94 has a block of four skipped lines and one data line; rows 0, 1 and 95 to
    // 102 stay 0.0.
    for (int Z = 2; Z <= 94; ++Z) {
        for (int skip = 0; skip < 4; ++skip)
            if (!read_line(f, kEdgesSkipBuf, line)) fatal("edges.dat ends before the block of Z= %d \n", Z);
        if (!read_line(f, kEdgesDataBuf, line)) fatal("edges.dat ends before the block of Z= %d \n", Z);
        // Numbers one after another from the start of the line; once one is
        // missing or does not convert, it and every later one give 0.0.
        auto& row = edges[static_cast<size_t>(Z)];
        std::string_view rest(line);
        const int n = edges_count(Z);
        for (int c = 0; c < n; ++c) {
            double v = 0.0;
            size_t used = 0;
            if (scan_double(rest, v, &used)) rest.remove_prefix(used);
            if (!std::isfinite(v)) fatal("Value %d for Z= %d in edges.dat is not a finite number \n", c + 1, Z);
            row[static_cast<size_t>(c)] = v;
        }
    }
}

void readapp8(std::FILE* f, std::array<JumpRatio, 94>& jumptab, const Profile& profile) {
    jumptab.fill(JumpRatio{});
    std::string line;
    int Z = 4;
    while (read_line(f, profile.linebuf, line)) {
        const int lineno = Z - 3;
        if (Z > 94) fatal("appendix8.txt holds more than 91 lines \n");
        const auto tok = split_spaces(line);
        if (tok.size() < 4) fatal("Line %d of appendix8.txt holds fewer than 4 tokens \n", lineno);
        JumpRatio& j = jumptab[static_cast<size_t>(Z - 1)];
        // Only the second and fourth tokens are used; the first and third must exist but are not
        // read.
        if (!scan_double(tok[1], j.rk)) fatal("Cannot read value 2 of line %d of appendix8.txt \n", lineno);
        if (tok[3][0] == '-')
            j.rl3 = 1.0;  // a dash marks a missing L3 ratio
        else if (!scan_double(tok[3], j.rl3))
            fatal("Cannot read value 4 of line %d of appendix8.txt \n", lineno);
        if (!std::isfinite(j.rk) || !std::isfinite(j.rl3))
            fatal("Jump ratio in line %d of appendix8.txt is not a finite number \n", lineno);
        ++Z;
    }
}

void readcoster(std::FILE* costerkr, std::FILE* costerkm, Table<103, 13>& cktab) {
    for (auto& row : cktab) row.fill(0.0);
    WordFile kr(costerkr, "costerkr.dat");
    // Both files fill the same table in separate column ranges: costerkr gives kFL12 to kFL23 for
    // Z 12 to 94, and costerkm gives kFM12 to kFM45 for Z 20 to 90, each row led by a label word
    // of at most 79 characters.
    for (int Z = 12; Z <= 94; ++Z) {
        kr.label(Z, 79);
        for (size_t c = kFL12; c <= kFL23; ++c) kr.number(Z, cktab[static_cast<size_t>(Z)][c]);
    }
    WordFile km(costerkm, "costerkm.dat");
    for (int Z = 20; Z <= 90; ++Z) {
        km.label(Z, 79);
        for (size_t c = kFM12; c <= kFM45; ++c) km.number(Z, cktab[static_cast<size_t>(Z)][c]);
    }
}

void readnkl(std::FILE* f, Table<104, 3>& nkl) {
    for (auto& row : nkl) row.fill(0.0);
    WordFile w(f, "nkl123.dat");
    // No label here: three numbers for each Z from 20 to 94.
    for (int Z = 20; Z <= 94; ++Z)
        for (size_t c = 0; c < 3; ++c) w.number(Z, nkl[static_cast<size_t>(Z)][c]);
}

}  // namespace xrf
