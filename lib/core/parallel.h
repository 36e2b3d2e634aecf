// Independent pieces of work spread over threads with the outcome of a
// serial run: each piece prints into its own buffer, and the pieces are
// taken up one by one in their order as soon as each is done, their prints
// replayed and their results used, so that standard output, the sums and
// the first fatal error are those of the serial loop. No piece starts more
// than a window of pieces ahead of the one to be taken up next, so that the
// buffered prints stay within a few pieces' worth.
#pragma once

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <system_error>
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

// Starts a thread that runs f; throws std::system_error when the system
// cannot start one.
using StartThread = std::function<std::thread(std::function<void()> f)>;
inline std::thread start_thread(std::function<void()> f) { return std::thread(std::move(f)); }

// The number of pieces that may be started and not yet taken up at once
// with `threads` threads.
constexpr int ordered_window(int threads) { return 2 * threads; }

// For k = first .. n-1: result[k] = work(k, out_k), on `threads` threads
// (the caller's among them), each k with a buffered out_k. In order
// k = first .. n-1, each as soon as work(k) is done: before(k); out_k
// replayed on standard output; the exception of work(k), if any, rethrown;
// after(k, result[k]). work(k) starts only when k lies less than
// ordered_window(threads) pieces beyond the first piece not yet taken up.
// Work beyond a failed k is skipped. With one thread every k runs in turn
// in the caller's thread, printing straight to standard output: the serial
// run; so it does when no thread can be started (start throws
// std::system_error), and the pieces that the threads started do not take
// run in the caller's thread. work must be callable concurrently with
// different k (it must not change shared state); before and after run in
// the caller's thread only.
template <class R, class Work, class Before, class After>
void ordered_parallel(int first, int n, int threads, Work&& work, Before&& before, After&& after,
                      const StartThread& start = start_thread) {
    const auto serial = [&] {
        for (int k = first; k < n; ++k) {
            before(k);
            Out out = Out::direct();
            const R r = work(k, out);
            after(k, r);
        }
    };
    if (threads <= 1 || n - first <= 1) {
        serial();
        return;
    }
    struct Piece {
        R result{};
        Out out = Out::buffered();
        std::exception_ptr error;
        bool done = false;
    };
    const int window = ordered_window(std::min(threads, n - first));
    std::vector<Piece> ring(static_cast<size_t>(window));  // piece k in ring[(k - first) % window]
    const auto slot = [&](int k) -> Piece& { return ring[static_cast<size_t>((k - first) % window)]; };
    std::mutex m;
    std::condition_variable changed;
    int next = first;   // the next piece to start
    int taken = first;  // the pieces before it are taken up
    int stop = n;       // no piece from here on starts
    const auto startable = [&] { return next < stop && next < taken + window; };
    // Runs piece next, with the lock released while it works.
    const auto run_next = [&](std::unique_lock<std::mutex>& lock) {
        const int k = next++;
        Piece& p = slot(k);
        lock.unlock();
        try {
            p.result = work(k, p.out);
        } catch (...) {
            p.error = std::current_exception();
        }
        lock.lock();
        p.done = true;
        if (p.error) stop = std::min(stop, k + 1);
        changed.notify_all();
    };
    const auto worker = [&] {
        std::unique_lock<std::mutex> lock(m);
        for (;;) {
            changed.wait(lock, [&] { return next >= stop || startable(); });
            if (next >= stop) return;
            run_next(lock);
        }
    };
    std::vector<std::thread> pool;
    // However the caller leaves, no further piece starts and the threads end.
    struct Join {
        std::vector<std::thread>& pool;
        std::mutex& m;
        std::condition_variable& changed;
        int& next;
        int& stop;
        ~Join() {
            {
                const std::lock_guard<std::mutex> lock(m);
                stop = std::min(stop, next);
            }
            changed.notify_all();
            for (std::thread& t : pool) t.join();
        }
    } join{pool, m, changed, next, stop};
    const int extra = std::min(threads, n - first) - 1;
    pool.reserve(static_cast<size_t>(extra));
    for (int i = 0; i < extra; ++i) {
        try {
            pool.push_back(start(worker));
        } catch (const std::system_error&) {
            break;  // the threads started take part, the caller's among them
        }
    }
    if (pool.empty()) {
        serial();
        return;
    }
    std::unique_lock<std::mutex> lock(m);
    for (int k = first; k < n; ++k) {
        Piece& p = slot(k);
        while (!p.done) {
            if (startable())
                run_next(lock);
            else
                changed.wait(lock);
        }
        Piece piece = std::move(p);
        p = Piece{};
        taken = k + 1;
        changed.notify_all();
        lock.unlock();
        before(k);
        piece.out.replay();
        if (piece.error) std::rethrow_exception(piece.error);
        after(k, piece.result);
        lock.lock();
    }
}

}  // namespace xrf
