/*
 * Formats in two passes: vsnprintf on a copy of the argument list measures the length, then writes
 * into a buffer one byte longer for the terminator.
 */
#include "core/format.h"

#include <cstdio>
#include <vector>

namespace xrf {

std::string vcformat(const char* fmt, va_list ap) {
    va_list copy;
    va_copy(copy, ap);
    const int n = std::vsnprintf(nullptr, 0, fmt, copy);
    va_end(copy);
    if (n <= 0) return std::string();
    std::vector<char> buf(static_cast<size_t>(n) + 1);
    std::vsnprintf(buf.data(), buf.size(), fmt, ap);
    return std::string(buf.data(), static_cast<size_t>(n));
}

std::string cformat(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    std::string s = vcformat(fmt, ap);
    va_end(ap);
    return s;
}

}  // namespace xrf
