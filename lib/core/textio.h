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

// Reads white-space-delimited words from a stream, like fscanf("%s"), but
// every read is bounded, so that input that never ends cannot keep it going:
// a word is read up to its limit and no further, and at most kMaxSpaceRun
// white-space characters in a row are skipped before a word.
class WordReader {
public:
    // The limit of a word whose caller gives none of its own: far above any
    // number, label or name in the suite's files.
    static constexpr size_t kMaxWord = 1000;
    // The longest run of white space skipped before a word.
    static constexpr size_t kMaxSpaceRun = size_t{1} << 20;

    // name: the stream as the messages name it (a path, "standard input").
    WordReader(std::FILE* f, std::string name) : f_(f), name_(std::move(name)) {}

    // Next word of at most max characters; false at end of file. A longer
    // word is read no further than max + 1 characters and comes back with
    // them, for the caller to report against its own field.
    bool word(std::string& out, size_t max);
    // Next word; one longer than kMaxWord is fatal ("A field of %s is longer
    // than %zu characters \n").
    bool word(std::string& out);
    // Next word converted as "%lf" / "%d"; false at end of file or when the
    // word does not start with a number (out unchanged then).
    bool number(double& out);
    bool number(int& out);
    std::FILE* file() const { return f_; }
    const std::string& name() const { return name_; }

private:
    std::FILE* f_;
    std::string name_;
};

}  // namespace xrf
