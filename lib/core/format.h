// printf-style formatting into a std::string (output formats are the quoted
// printf formats, byte for byte).
#pragma once

#include <cstdarg>
#include <string>

namespace xrf {

std::string cformat(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string vcformat(const char* fmt, va_list ap);

}  // namespace xrf
