/*
 * Reads the thread count: when the variable is unset it is the core count, capped at kMaxThreads
 * and 1 when unknown; otherwise the text must be a whole number from 1 to kMaxThreads.
 */
#include "core/parallel.h"

#include <cerrno>
#include <cstdlib>

#include "core/error.h"

namespace xrf {

int thread_count(const char* value) {
    if (!value) {
        const unsigned cores = std::thread::hardware_concurrency();
        return cores == 0 ? 1 : static_cast<int>(std::min<unsigned>(cores, kMaxThreads));
    }
    char* end = nullptr;
    errno = 0;
    const long n = std::strtol(value, &end, 10);
    // E.g. "8x" and "0" are both fatal.
    if (end == value || *end != '\0' || errno != 0 || n < 1 || n > kMaxThreads)
        fatal("XRF_THREADS is %s: give a whole number of threads from 1 to %d \n", value, kMaxThreads);
    return static_cast<int>(n);
}

int thread_count() { return thread_count(std::getenv("XRF_THREADS")); }

}  // namespace xrf
