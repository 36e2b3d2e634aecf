// Independent pieces of work spread over threads with the outcome of a
// serial run: each piece prints into its own buffer, and the caller takes
// the pieces up one by one in their order as soon as each is done, their
// prints replayed and their results used, so that standard output, the sums
// and the first fatal error are those of the serial loop. No piece starts
// more than a window of pieces ahead of the one to be taken up next, and no
// piece holds more than Out::kHeldBytes of prints: past that it waits until
// every piece before it is taken up and then prints straight to standard
// output. The prints held at once thus stay within the window times that
// bound, whatever the pieces print.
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

// For k = first .. n-1: result[k] = work(k, out_k), on `threads` threads,
// each k with a buffered out_k. In order k = first .. n-1, in the caller's
// thread: before(k) (while work(k) may still run); out_k replayed on
// standard output; the exception of work(k), if any, rethrown;
// after(k, result[k]). work(k) starts only when k lies less than
// ordered_window(threads) pieces beyond the first piece not yet taken up;
// out_k, once it has outgrown Out::kHeldBytes, goes to standard output as
// soon as every piece before k is taken up and before(k) is done. Work
// beyond a failed k is skipped (a piece that waits for its turn then ends
// at its next print, unseen). With one thread every k runs in turn in the
// caller's thread, printing straight to standard output: the serial run; so
// it does when no thread can be started (start throws std::system_error);
// when only some can, those do the work. work must be callable concurrently
// with different k (it must not change shared state) and let an exception
// from out_k pass; before and after run in the caller's thread only.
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
    struct State {
        std::mutex m;
        std::condition_variable changed;
        int next;         // the next piece to start
        int taken;        // the pieces before it are taken up
        int open;         // the pieces up to it may print straight to standard output
        int stop;         // no piece from here on starts
        bool quit = false;  // the caller has left
    } st{{}, {}, first, first, first - 1, n};
    struct Unwanted {};  // ends a piece whose prints will not be replayed
    // Piece k's turn to print straight to standard output.
    struct Turn final : OutTurn {
        State* st = nullptr;
        int k = 0;
        void wait() override {
            std::unique_lock<std::mutex> lock(st->m);
            st->changed.wait(lock, [&] { return st->open >= k || st->quit; });
            if (st->open < k) throw Unwanted{};
        }
    };
    const int window = ordered_window(std::min(threads, n - first));
    std::vector<Piece> ring(static_cast<size_t>(window));  // piece k in ring[(k - first) % window]
    std::vector<Turn> turns(static_cast<size_t>(window));
    const auto at = [&](int k) { return static_cast<size_t>((k - first) % window); };
    const auto startable = [&] { return st.next < st.stop && st.next < st.taken + window; };
    // Runs piece next, with the lock released while it works.
    const auto run_next = [&](std::unique_lock<std::mutex>& lock) {
        const int k = st.next++;
        Piece& p = ring[at(k)];
        Turn& t = turns[at(k)];
        t.st = &st;
        t.k = k;
        p.out = Out::buffered(t);
        lock.unlock();
        try {
            p.result = work(k, p.out);
        } catch (...) {
            p.error = std::current_exception();
        }
        lock.lock();
        p.done = true;
        if (p.error) st.stop = std::min(st.stop, k + 1);
        st.changed.notify_all();
    };
    const auto worker = [&] {
        std::unique_lock<std::mutex> lock(st.m);
        for (;;) {
            st.changed.wait(lock, [&] { return st.next >= st.stop || startable(); });
            if (st.next >= st.stop) return;
            run_next(lock);
        }
    };
    std::vector<std::thread> pool;
    // However the caller leaves, no further piece starts and the threads end.
    struct Join {
        std::vector<std::thread>& pool;
        State& st;
        ~Join() {
            {
                const std::lock_guard<std::mutex> lock(st.m);
                st.stop = std::min(st.stop, st.next);
                st.quit = true;
            }
            st.changed.notify_all();
            for (std::thread& t : pool) t.join();
        }
    } join{pool, st};
    const int workers = std::min(threads, n - first);
    pool.reserve(static_cast<size_t>(workers));
    for (int i = 0; i < workers; ++i) {
        try {
            pool.push_back(start(worker));
        } catch (const std::system_error&) {
            break;  // the threads started do the work
        }
    }
    if (pool.empty()) {
        serial();
        return;
    }
    std::unique_lock<std::mutex> lock(st.m);
    for (int k = first; k < n; ++k) {
        Piece& p = ring[at(k)];
        const bool early = !p.done;
        if (early) {
            lock.unlock();
            before(k);
            lock.lock();
            st.open = k;
            st.changed.notify_all();
        }
        st.changed.wait(lock, [&] { return p.done; });
        Piece piece = std::move(p);
        p = Piece{};
        st.taken = k + 1;
        st.changed.notify_all();
        lock.unlock();
        if (!early) before(k);
        piece.out.replay();
        if (piece.error) std::rethrow_exception(piece.error);
        after(k, piece.result);
        lock.lock();
    }
}

}  // namespace xrf
