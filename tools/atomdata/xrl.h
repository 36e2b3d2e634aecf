// Thin access to xraylib's C API: every call passes an error pointer, and an
// error (xraylib's way of saying "no data for this argument") becomes an
// empty optional instead of a sentinel 0.0.
#pragma once

#include <xraylib.h>

#include <optional>
#include <string>

namespace atomdata {

template <class F, class... Args>
std::optional<double> xrl(F f, Args... args) {
    xrl_error* err = nullptr;
    const double v = f(args..., &err);
    if (err) {
        xrl_error_free(err);
        return std::nullopt;
    }
    return v;
}

// The value, or 0.0 where xraylib has none (the tables' own "no data").
template <class F, class... Args>
double xrl_or0(F f, Args... args) {
    return xrl(f, args...).value_or(0.0);
}

// Chemical symbol of element Z; throws when xraylib has none.
std::string symbol(int Z);

}  // namespace atomdata
