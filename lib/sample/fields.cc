#include "sample/fields.h"

#include "core/error.h"

namespace xrf {

std::string FieldReader::word(const char* what) {
    std::string w;
    if (!words_.word(w)) fatal("Sample file %s ends where the %s is expected \n", fname_.c_str(), what);
    return w;
}

int FieldReader::integer(const char* what) {
    const std::string w = word(what);
    int v = 0;
    size_t used = 0;
    if (!scan_int(w, v, &used) || used != w.size())
        fatal("Sample file %s: %s expected, found %s \n", fname_.c_str(), what, w.c_str());
    return v;
}

int FieldReader::count(const char* what) {
    const int v = integer(what);
    if (v < 0) fatal("Sample file %s: negative %s %d \n", fname_.c_str(), what, v);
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

}  // namespace xrf
