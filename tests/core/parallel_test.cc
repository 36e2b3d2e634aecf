#include "core/parallel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <functional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "core/error.h"
#include "core/format.h"
#include "support/testutil.h"

namespace xrf {
namespace {

constexpr int kFirst = 2, kEnd = 40;

// What a run of pieces kFirst .. kEnd-1 shows: what it printed, the fault it
// ended with, and how far beyond the last piece taken up (its after() done)
// any piece was when its work began.
struct RunLog {
    std::string printed;
    std::string fault;
    int most_ahead = 0;
};

// A run in which work(k) prints "work k" and returns k * k, fails at
// fail_at, before(k) prints "before k" and after(k) "after k k*k".
RunLog run_log(int threads, int fail_at, const StartThread& start = start_thread, int end = kEnd) {
    RunLog log;
    std::atomic<int> last_after{kFirst - 1};
    std::atomic<int> most_ahead{0};
    log.printed = test::captured_stdout([&] {
        try {
            ordered_parallel<int>(
                kFirst, end, threads,
                [&](int k, Out& out) {
                    const int ahead = k - last_after.load();
                    for (int m = most_ahead.load(); ahead > m && !most_ahead.compare_exchange_weak(m, ahead);) {
                    }
                    out.printf("work %d\n", k);
                    if (k == fail_at) fatal("fault at %d \n", k);
                    return k * k;
                },
                [&](int k) { std::printf("before %d\n", k); },
                [&](int k, const int& r) {
                    std::printf("after %d %d\n", k, r);
                    last_after.store(k);
                },
                start);
        } catch (const Fatal& f) {
            log.fault = f.text();
        }
    });
    log.most_ahead = most_ahead.load();
    return log;
}

std::string serial_log(int end = kEnd) {
    std::string expected;
    for (int k = kFirst; k < end; ++k) expected += cformat("before %d\nwork %d\nafter %d %d\n", k, k, k, k * k);
    return expected;
}

TEST(OrderedParallel, GivesTheSerialRunsPrintsResultsAndFault) {
    const RunLog serial = run_log(1, -1);
    EXPECT_EQ(serial.fault, "");
    const std::string expected = serial_log();
    EXPECT_EQ(serial.printed, expected);
    for (int threads : {2, 7, 64}) EXPECT_EQ(run_log(threads, -1).printed, expected) << threads;
    // A fault at 17: the prints up to its own, then the fault.
    const std::string upto = expected.substr(0, expected.find("after 17"));
    for (int threads : {1, 5}) {
        const RunLog log = run_log(threads, 17);
        EXPECT_EQ(log.printed, upto) << threads;
        EXPECT_EQ(log.fault, "fault at 17 \n") << threads;
    }
}

TEST(OrderedParallel, StartsNoPieceMoreThanAWindowAheadOfTheLastTakenUp) {
    // A piece starts within the window beyond the first piece not yet taken
    // up, which is at most one past the last whose after() is done.
    const int end = 400;
    const std::string expected = serial_log(end);
    for (int threads : {2, 3, 8}) {
        const RunLog log = run_log(threads, -1, start_thread, end);
        EXPECT_EQ(log.printed, expected) << threads;
        EXPECT_LE(log.most_ahead, ordered_window(threads) + 1) << threads;
        const RunLog failed = run_log(threads, 250, start_thread, end);
        EXPECT_EQ(failed.printed, expected.substr(0, expected.find("after 250"))) << threads;
        EXPECT_EQ(failed.fault, "fault at 250 \n") << threads;
        EXPECT_LE(failed.most_ahead, ordered_window(threads) + 1) << threads;
    }
}

// Pieces that print far more than an Out holds: on the other threads none
// holds more than Out::kHeldBytes and one print, and the output is the
// serial run's, up to a failed piece's own prints.
TEST(OrderedParallel, APieceOnAnotherThreadHoldsABoundedPartOfItsPrints) {
    const std::thread::id caller = std::this_thread::get_id();
    const std::string chunk(8000, 'x');
    const int prints = static_cast<int>(3 * Out::kHeldBytes / chunk.size());
    const auto run = [&](int threads, int fail_at, size_t* most_held) {
        std::atomic<size_t> held{0};
        std::string fault;
        const std::string printed = test::captured_stdout([&] {
            try {
                ordered_parallel<int>(
                    0, 16, threads,
                    [&](int k, Out& out) {
                        const bool other = std::this_thread::get_id() != caller;
                        for (int i = 0; i < prints; ++i) {
                            out.printf("work %d %d %s\n", k, i, chunk.c_str());
                            if (k == fail_at && i == prints / 2) fatal("fault at %d \n", k);
                            for (size_t m = held.load(); other && out.text().size() > m &&
                                                         !held.compare_exchange_weak(m, out.text().size());) {
                            }
                        }
                        return k;
                    },
                    [&](int k) { std::printf("before %d\n", k); }, [&](int k, const int&) { std::printf("after %d\n", k); });
            } catch (const Fatal& f) {
                fault = f.text();
            }
        });
        *most_held = held.load();
        return printed + fault;
    };
    size_t held = 0;
    const std::string serial = run(1, -1, &held), serial_failed = run(1, 11, &held);
    EXPECT_EQ(serial_failed.substr(serial_failed.size() - 13), "fault at 11 \n");
    for (int threads : {2, 4, 9}) {
        EXPECT_EQ(run(threads, -1, &held), serial) << threads;
        EXPECT_LE(held, Out::kHeldBytes + chunk.size() + 20) << threads;
        EXPECT_GT(held, 0u) << threads;
        EXPECT_EQ(run(threads, 11, &held), serial_failed) << threads;
        EXPECT_LE(held, Out::kHeldBytes + chunk.size() + 20) << threads;
    }
}

// Starting a thread fails at once or after some have started: the serial
// run's prints, results and fault either way.
TEST(OrderedParallel, GivesTheSerialRunWhenThreadsCannotBeStarted) {
    const std::string expected = serial_log();
    const std::string upto = expected.substr(0, expected.find("after 17"));
    struct Case {
        int threads;
        int starts;  // threads started before the system refuses
    };
    for (const Case c : {Case{2, 0}, Case{5, 0}, Case{5, 1}, Case{64, 3}}) {
        int tries = 0;
        const StartThread start = [&](std::function<void()> f) {
            if (tries++ == c.starts) throw std::system_error(EAGAIN, std::generic_category(), "thread");
            return std::thread(std::move(f));
        };
        const RunLog log = run_log(c.threads, -1, start);
        EXPECT_EQ(log.printed, expected) << c.threads << " " << c.starts;
        EXPECT_EQ(log.fault, "");
        EXPECT_EQ(tries, c.starts + 1) << c.threads << " " << c.starts;
        tries = 0;
        const RunLog failed = run_log(c.threads, 17, start);
        EXPECT_EQ(failed.printed, upto) << c.threads << " " << c.starts;
        EXPECT_EQ(failed.fault, "fault at 17 \n") << c.threads << " " << c.starts;
    }
}

TEST(OrderedParallel, WithNoThreadStartedWorksInTheCallersThreadAlone) {
    const std::thread::id caller = std::this_thread::get_id();
    bool all_in_caller = true;
    std::string printed = test::captured_stdout([&] {
        ordered_parallel<int>(
            0, 20, 4,
            [&](int k, Out& out) {
                all_in_caller = all_in_caller && std::this_thread::get_id() == caller;
                out.printf("work %d\n", k);
                return k;
            },
            [](int) {}, [](int, const int&) {},
            [](std::function<void()>) -> std::thread { throw std::system_error(EAGAIN, std::generic_category()); });
    });
    EXPECT_TRUE(all_in_caller);
    std::string expected;
    for (int k = 0; k < 20; ++k) expected += cformat("work %d\n", k);
    EXPECT_EQ(printed, expected);
}

TEST(ThreadCount, ReadsAWholeNumberOrTakesTheCores) {
    EXPECT_EQ(thread_count("1"), 1);
    EXPECT_EQ(thread_count("12"), 12);
    EXPECT_EQ(thread_count("256"), 256);
    EXPECT_GE(thread_count(nullptr), 1);
    for (const char* bad : {"0", "257", "-1", "2.5", "x", ""})
        EXPECT_EQ(test::fatal_text([&] { thread_count(bad); }),
                  cformat("XRF_THREADS is %s: give a whole number of threads from 1 to 256 \n", bad))
            << bad;
}

}  // namespace
}  // namespace xrf
