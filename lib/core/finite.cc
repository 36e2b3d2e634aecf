/*
 * Passes a finite value through; otherwise it formats the caller's name for the result and throws
 * Fatal with it.
 */
#include "core/finite.h"

#include <cmath>
#include <cstdarg>
#include <string>

#include "core/error.h"
#include "core/format.h"

namespace xrf {

double finite_result(double v, const char* fmt, ...) {
    if (std::isfinite(v)) return v;
    va_list ap;
    va_start(ap, fmt);
    std::string what = vcformat(fmt, ap);
    va_end(ap);
    throw Fatal(what + " is not a finite number \n");
}

}  // namespace xrf
