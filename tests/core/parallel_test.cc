#include "core/parallel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/error.h"
#include "core/format.h"
#include "support/testutil.h"

namespace xrf {
namespace {

// The log of a run: before(k), the prints of work(k), after(k), in order.
std::string run_log(int threads, int fail_at, std::string* fatal_text) {
    std::vector<int> results;
    std::string log;
    const std::string printed = test::captured_stdout([&] {
        try {
            ordered_parallel<int>(
                2, 40, threads,
                [&](int k, Out& out) {
                    out.printf("work %d\n", k);
                    if (k == fail_at) fatal("fault at %d \n", k);
                    return k * k;
                },
                [&](int k) { std::printf("before %d\n", k); },
                [&](int k, const int& r) { std::printf("after %d %d\n", k, r); });
        } catch (const Fatal& f) {
            *fatal_text = f.text();
        }
    });
    return printed;
}

TEST(OrderedParallel, GivesTheSerialRunsPrintsResultsAndFault) {
    std::string serial_fault;
    const std::string serial = run_log(1, -1, &serial_fault);
    EXPECT_EQ(serial_fault, "");
    std::string expected;
    for (int k = 2; k < 40; ++k) expected += cformat("before %d\nwork %d\nafter %d %d\n", k, k, k, k * k);
    EXPECT_EQ(serial, expected);
    for (int threads : {2, 7, 64}) {
        std::string fault;
        EXPECT_EQ(run_log(threads, -1, &fault), expected) << threads;
    }
    // A fault at 17: the prints up to its own, then the fault.
    const std::string upto = expected.substr(0, expected.find("after 17"));
    for (int threads : {1, 5}) {
        std::string fault;
        EXPECT_EQ(run_log(threads, 17, &fault), upto) << threads;
        EXPECT_EQ(fault, "fault at 17 \n") << threads;
    }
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
