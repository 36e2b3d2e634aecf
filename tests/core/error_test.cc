/*
 * Checks that run_main turns fatal() into status 1 with its text on standard output, and passes a
 * normal return value through.
 */
#include "core/error.h"

#include <gtest/gtest.h>

#include "support/testutil.h"

namespace xrf {
namespace {

TEST(RunMain, FatalTextGoesToStdoutWithStatusOne) {
    int status = 0;
    const std::string out = test::captured_stdout([&] {
        status = run_main([]() -> int {
            std::printf("before\n");
            fatal("Cannot open file %s \n", "x.dat");
        });
    });
    EXPECT_EQ(status, 1);
    // Output printed before the fault comes first, in order.
    EXPECT_EQ(out, "before\nCannot open file x.dat \n");
}

TEST(RunMain, NormalReturnKeepsStatus) {
    EXPECT_EQ(run_main([] { return 0; }), 0);
}

}  // namespace
}  // namespace xrf
