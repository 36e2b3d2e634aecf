// Field-by-field reading of the sample files: white-space-separated words as
// fscanf("%s") gives them, numbers converted as "%d"/"%lf" but only when the
// whole word converts. A field that is missing or malformed is a fatal error
// naming the file.
#pragma once

#include <cstdio>
#include <string>

#include "core/textio.h"

namespace xrf {

class FieldReader {
public:
    FieldReader(std::FILE* f, std::string fname) : words_(f), fname_(std::move(fname)) {}

    // The next word; `what` names the field in the message when there is none.
    std::string word(const char* what);
    int integer(const char* what);
    // An integer that must not be negative (a count).
    int count(const char* what);
    double number(const char* what);

    const std::string& fname() const { return fname_; }

private:
    WordReader words_;
    std::string fname_;
};

}  // namespace xrf
