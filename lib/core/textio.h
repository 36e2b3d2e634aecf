// The text-input quirks of the readers, written once.
//
// Line reads are bounded by a buffer of N characters, terminator included, as
// fgets does: a line longer than N - 1 characters comes in pieces, and each
// piece counts as a line. Tokens are separated by spaces only, or by spaces
// and tabs, as each reader states. Number scans behave as C's "%lf"/"%d"
// conversions: leading white space skipped, the longest valid prefix taken,
// and nothing stored when nothing converts.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace xrf {

// Reads the next line (or piece of a line) of at most bufsize - 1 characters,
// newline included when it fits. Returns false at end of file with nothing read.
bool read_line(std::FILE* f, int bufsize, std::string& line);

// A line is blank when every character before its last one is a space (the
// last is normally the newline, so an empty line is blank).
bool is_blank_line(std::string_view line);

// Tokens separated by one or more spaces; a tab is part of a token, and the
// newline stays on the last token.
std::vector<std::string> split_spaces(std::string_view line);

// Tokens separated by spaces and tabs; the newline stays on the last token.
std::vector<std::string> split_blanks_tabs(std::string_view line);

// Tokens separated by any white space (blank, tab, newline, ...).
std::vector<std::string> split_whitespace(std::string_view line);

// "%lf" on the start of s. Returns true and sets out when a number converts;
// otherwise leaves out unchanged. When end is given it receives the number of
// characters consumed (0 when nothing converted).
bool scan_double(std::string_view s, double& out, size_t* end = nullptr);

// "%d" on the start of s, clamped to the range of int.
bool scan_int(std::string_view s, int& out, size_t* end = nullptr);

// The leading decimal integer of a field, 0 when it starts with none.
int leading_int(std::string_view s);

// Reads white-space-delimited words from a stream, like fscanf("%s").
class WordReader {
public:
    explicit WordReader(std::FILE* f) : f_(f) {}
    // Next word; false at end of file.
    bool word(std::string& out);
    // Next word converted as "%lf" / "%d"; false at end of file or when the
    // word does not convert (out unchanged then).
    bool number(double& out);
    bool number(int& out);
    std::FILE* file() const { return f_; }

private:
    std::FILE* f_;
};

}  // namespace xrf
