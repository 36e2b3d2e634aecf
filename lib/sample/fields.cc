/*
 * Builds typed sample-file fields on top of WordReader: integer and number take one word and
 * demand that the conversion consume all of it, while count, fraction and amount add range checks,
 * each failure naming the file and the field.
 */
#include "sample/fields.h"

#include <cmath>

#include "core/error.h"

namespace xrf {

std::string FieldReader::word(const char* what) {
    std::string w;
    if (!words_.word(w, WordReader::kMaxWord)) ended(what);
    if (w.size() > WordReader::kMaxWord)
        fatal("Sample file %s: the %s is longer than %zu characters \n", fname_.c_str(), what, WordReader::kMaxWord);
    return w;
}

std::string FieldReader::word(const char* what, size_t max) {
    std::string w;
    if (!words_.word(w, max)) ended(what);
    return w;
}

void FieldReader::ended(const char* what) const {
    fatal("Sample file %s ends where the %s is expected \n", fname_.c_str(), what);
}

int FieldReader::integer(const char* what) {
    const std::string w = word(what);
    int v = 0;
    size_t used = 0;
    // Requiring used to equal the word length rejects trailing text: 12abc converts to 12 but is
    // fatal.
    if (!scan_int(w, v, &used) || used != w.size())
        fatal("Sample file %s: %s expected, found %s \n", fname_.c_str(), what, w.c_str());
    return v;
}

int FieldReader::count(const char* what, int max) {
    const int v = integer(what);
    if (v < 0) fatal("Sample file %s: negative %s %d \n", fname_.c_str(), what, v);
    if (v > max) fatal("Sample file %s: %s %d is above %d \n", fname_.c_str(), what, v, max);
    return v;
}

double FieldReader::number(const char* what) {
    const std::string w = word(what);
    double v = 0.0;
    size_t used = 0;
    if (!scan_double(w, v, &used) || used != w.size())
        fatal("Sample file %s: %s expected, found %s \n", fname_.c_str(), what, w.c_str());
    return v;
}

double FieldReader::fraction(const char* what) {
    const double v = number(what);
    // The negated range test also refuses NaN, which fails both comparisons.
    if (!(v >= 0.0 && v <= 1.0))
        fatal("Sample file %s: %s %g is not a number from 0 to 1 \n", fname_.c_str(), what, v);
    return v;
}

double FieldReader::amount(const char* what) {
    const double v = number(what);
    // !(v >= 0.0) catches negatives and NaN; isfinite adds infinity.
    if (!(v >= 0.0) || !std::isfinite(v))
        fatal("Sample file %s: %s %g is not a finite non-negative number \n", fname_.c_str(), what, v);
    return v;
}

}  // namespace xrf
