// Independent pieces of work spread over threads with the outcome of a
// serial run: each piece prints into its own buffer, and the pieces are then
// taken up one by one in their order, their prints replayed and their
// results used, so that standard output, the sums and the first fatal error
// are those of the serial loop.
#pragma once

#include <algorithm>
#include <atomic>
#include <exception>
#include <thread>
#include <vector>

#include "core/out.h"

namespace xrf {

inline constexpr int kMaxThreads = 256;

// The number of threads a run uses: the value of XRF_THREADS when set (a
// whole number from 1 to 256; anything else is fatal, "XRF_THREADS is %s:
// give a whole number of threads from 1 to 256 \n"), else the machine's
// cores (1 when unknown).
int thread_count();
// The same from the text of the variable (null when it is not set).
int thread_count(const char* value);

// For k = first .. n-1: result[k] = work(k, out_k), on `threads` threads
// (the caller's among them), each k with a buffered out_k. Then, in order
// k = first .. n-1: before(k); out_k replayed on standard output; the
// exception of work(k), if any, rethrown; after(k, result[k]). Work beyond
// a failed k is skipped. With one thread every k runs in turn in the
// caller's thread, printing straight to standard output: the serial run.
// work must be callable concurrently with different k (it must not change
// shared state); before and after run in the caller's thread only.
template <class R, class Work, class Before, class After>
void ordered_parallel(int first, int n, int threads, Work&& work, Before&& before, After&& after) {
    if (threads <= 1 || n - first <= 1) {
        for (int k = first; k < n; ++k) {
            before(k);
            Out out = Out::direct();
            const R r = work(k, out);
            after(k, r);
        }
        return;
    }
    struct Piece {
        R result{};
        Out out = Out::buffered();
        std::exception_ptr error;
    };
    std::vector<Piece> pieces(static_cast<size_t>(std::max(n - first, 0)));
    std::atomic<int> next{first};
    std::atomic<int> stop{n};  // no work from here on: a piece before it failed
    const auto worker = [&] {
        for (int k = next++; k < stop.load(); k = next++) {
            Piece& p = pieces[static_cast<size_t>(k - first)];
            try {
                p.result = work(k, p.out);
            } catch (...) {
                p.error = std::current_exception();
                int s = stop.load();
                while (k < s && !stop.compare_exchange_weak(s, k)) {
                }
            }
        }
    };
    const int extra = std::min(threads, n - first) - 1;
    std::vector<std::thread> pool;
    pool.reserve(static_cast<size_t>(extra));
    for (int i = 0; i < extra; ++i) pool.emplace_back(worker);
    worker();
    for (std::thread& t : pool) t.join();
    for (int k = first; k < n; ++k) {
        Piece& p = pieces[static_cast<size_t>(k - first)];
        before(k);
        p.out.replay();
        if (p.error) std::rethrow_exception(p.error);
        after(k, p.result);
    }
}

}  // namespace xrf
