/*
 * OutFile wraps a stdio file opened for writing and turns open, write and close failures into
 * runtime_error, while strf formats into a 256-byte buffer that num, exact and symbol build on.
 * Callers must call close() to see flush errors.
 */
#include "output.h"

#include <cmath>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "xrl.h"

namespace atomdata {

OutFile::OutFile(const std::string& path) : path_(path), f_(std::fopen(path.c_str(), "w")) {
    if (!f_) throw std::runtime_error("cannot create " + path + ": " + std::strerror(errno));
}

OutFile::~OutFile() {
    if (f_) std::fclose(f_);
}

void OutFile::put(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    const int n = std::vfprintf(f_, fmt, ap);
    va_end(ap);
    if (n < 0) throw std::runtime_error("cannot write " + path_);
}

void OutFile::close() {
    std::FILE* f = f_;
    // f_ is cleared first so the destructor never closes this file a second time, even after the
    // throw.
    f_ = nullptr;
    // Bitwise | makes fclose run even when ferror already reports an error.
    if (std::ferror(f) | std::fclose(f)) throw std::runtime_error("cannot write " + path_);
}

std::string strf(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    char buf[256];
    const int n = std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    // A result of n >= 256 means the text was truncated, so it throws instead of returning partial
    // text.
    if (n < 0 || n >= static_cast<int>(sizeof buf)) throw std::runtime_error("formatting overflow");
    return buf;
}

std::string num(double v, int digits) { return strf("%#.*g", digits, v); }

std::string exact(double v) {
    if (v == 0.0 || (std::fabs(v) >= 1e-4 && std::fabs(v) < 1e10)) {
        // For v = 0.5, d = 0 gives "0", which reads back wrong, and d = 1 gives "0.5", which is
        // returned.
        for (int d = 0; d <= 10; ++d) {
            std::string s = strf("%.*f", d, v);
            if (std::strtod(s.c_str(), nullptr) == v) return s;
        }
    }
    for (int d = 1; d <= 10; ++d) {
        std::string s = strf("%.*g", d, v);
        if (std::strtod(s.c_str(), nullptr) == v) return s;
    }
    return strf("%.10g", v);
}

std::string symbol(int Z) {
    xrl_error* err = nullptr;
    char* s = AtomicNumberToSymbol(Z, &err);
    if (err) {
        xrl_error_free(err);
        throw std::runtime_error(strf("xraylib has no symbol for Z = %d", Z));
    }
    std::string out = s;
    xrlFree(s);
    return out;
}

}  // namespace atomdata
