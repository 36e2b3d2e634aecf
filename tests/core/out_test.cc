#include "core/out.h"

#include <gtest/gtest.h>

#include "support/testutil.h"

namespace xrf {
namespace {

TEST(Out, DirectPrintsAtOnce) {
    Out out = Out::direct();
    EXPECT_EQ(test::captured_stdout([&] { out.printf("a %d %s\n", 1, "b"); }), "a 1 b\n");
    EXPECT_EQ(out.text(), "");
}

TEST(Out, BufferedKeepsThePrintsUntilReplayed) {
    Out out = Out::buffered();
    const std::string during = test::captured_stdout([&] {
        out.printf("unknown elemen %d nr elements was %d \n", 93, 2);
        out.printf("Error in adapquad!\n");
    });
    EXPECT_EQ(during, "");
    EXPECT_EQ(out.text(), "unknown elemen 93 nr elements was 2 \nError in adapquad!\n");
    EXPECT_EQ(test::captured_stdout([&] { out.replay(); }), "unknown elemen 93 nr elements was 2 \nError in adapquad!\n");
    EXPECT_EQ(out.text(), "");
}

}  // namespace
}  // namespace xrf
