// Field-by-field reading of the sample files: white-space-separated words as
// fscanf("%s") gives them, numbers converted as "%d"/"%lf" but only when the
// whole word converts. A field that is missing or malformed is a fatal error
// naming the file, and so are values that no sample can have (a count above
// its bound, a negative or non-finite amount, a fraction above 1).
#pragma once

#include <cstdio>
#include <string>

#include "core/textio.h"

namespace xrf {

class FieldReader {
public:
    FieldReader(std::FILE* f, std::string fname) : words_(f, fname), fname_(std::move(fname)) {}

    // The next word; `what` names the field in the message when there is none
    // and when it is longer than WordReader::kMaxWord.
    std::string word(const char* what);
    // The next word of a field of max characters: a longer one comes back with
    // its first max + 1 characters (read no further) for the caller to report.
    std::string word(const char* what, size_t max);
    int integer(const char* what);
    // A count: an integer from 0 to max.
    int count(const char* what, int max);
    double number(const char* what);
    // A finite number from 0 to 1 (a weight or mass fraction).
    double fraction(const char* what);
    // A finite number that is not negative (a mass thickness).
    double amount(const char* what);

    const std::string& fname() const { return fname_; }

private:
    [[noreturn]] void ended(const char* what) const;
    WordReader words_;
    std::string fname_;
};

}  // namespace xrf
