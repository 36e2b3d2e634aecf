/*
 * fatal formats its printf-style arguments and throws Fatal; run_main flushes standard output
 * after the body and turns a Fatal into its text, or std::bad_alloc into "Out of memory", each
 * with status 1.
 */
#include "core/error.h"

#include <cstdarg>
#include <cstdio>
#include <new>

#include "core/format.h"

namespace xrf {

void fatal(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    std::string text = vcformat(fmt, ap);
    va_end(ap);
    throw Fatal(std::move(text));
}

int run_main(const std::function<int()>& body) {
    try {
        const int status = body();
        std::fflush(stdout);
        return status;
    } catch (const Fatal& f) {
        std::fputs(f.text().c_str(), stdout);
        std::fflush(stdout);
        return 1;
    } catch (const std::bad_alloc&) {
        std::fputs("Out of memory\n", stdout);
        std::fflush(stdout);
        return 1;
    }
}

}  // namespace xrf
