/*
 * Out is a print sink with three modes. A direct Out writes straight to standard output and holds
 * nothing. A buffered Out holds its prints until replay(), or until they pass kHeldBytes; then it
 * waits once on its OutTurn, prints all it holds and goes direct from then on. A copying Out
 * forwards every print to another Out and keeps its own copy up to a byte bound.
 */
#include "core/out.h"

#include <gtest/gtest.h>

#include "core/error.h"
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

// A turn that counts its waits, or refuses.
struct CountingTurn final : OutTurn {
    int waits = 0;
    bool refuse = false;
    void wait() override {
        ++waits;
        if (refuse) throw Fatal("refused");
    }
};

TEST(Out, HandsOverToStandardOutputOnceItHoldsTooMuchAndItsTurnCame) {
    CountingTurn turn;
    Out out = Out::buffered(turn);
    const std::string line(1000, 'a');
    std::string held;
    // Each print is 1000 characters plus a newline, 1001 bytes, and is kept while the running
    // total stays within kHeldBytes, so the loop stops at the last print that still fits.
    while (held.size() + line.size() + 1 <= Out::kHeldBytes) {
        EXPECT_EQ(test::captured_stdout([&] { out.printf("%s\n", line.c_str()); }), "");
        held += line + "\n";
    }
    EXPECT_EQ(turn.waits, 0);
    EXPECT_EQ(out.text(), held);
    // The print that passes the bound: everything held, then straight on.
    EXPECT_EQ(test::captured_stdout([&] { out.printf("%s\n", line.c_str()); }), held + line + "\n");
    // wait() runs once, at the first print past the bound; the next print goes out directly with
    // no further wait.
    EXPECT_EQ(turn.waits, 1);
    EXPECT_EQ(test::captured_stdout([&] { out.printf("b %d\n", 2); }), "b 2\n");
    EXPECT_EQ(turn.waits, 1);
    EXPECT_EQ(out.text(), "");

    CountingTurn refusing;
    refusing.refuse = true;
    Out unwanted = Out::buffered(refusing);
    // Fills to the same point as the loop above, counting bytes in n, so the following print is
    // the one that passes the bound.
    for (size_t n = line.size() + 1; n <= Out::kHeldBytes; n += line.size() + 1) unwanted.printf("%s\n", line.c_str());
    EXPECT_EQ(refusing.waits, 0);
    std::string printed;
    EXPECT_EQ(test::fatal_text([&] { printed = test::captured_stdout([&] { unwanted.printf("%s\n", line.c_str()); }); }), "refused");
    // When wait() throws, nothing that was held reaches standard output.
    EXPECT_EQ(printed, "");
}

TEST(Out, CopyingPassesEveryPrintOnAndKeepsThemUpToItsBound) {
    struct Case {
        bool direct;  // the Out passed on to prints straight to standard output
        size_t keep;
        bool dropped;
    };
    const std::string prints = "a 1\nbb 22\nccc 333\n";
    // The three prints total 18 bytes. A keep of exactly 18 is not dropped, but 17 is, so the
    // bound is inclusive. A keep of 4 fits only the first print.
    for (const Case c : {Case{false, 100, false}, Case{false, prints.size(), false}, Case{true, prints.size(), false},
                         Case{false, prints.size() - 1, true}, Case{true, 4, true}, Case{false, 0, true}}) {
        Out to = c.direct ? Out::direct() : Out::buffered();
        Out copy = Out::copying(to, c.keep);
        const std::string printed = test::captured_stdout([&] {
            copy.printf("a %d\n", 1);
            copy.printf("bb %d\n", 22);
            copy.printf("%s %d\n", "ccc", 333);
        });
        EXPECT_EQ(printed, c.direct ? prints : "") << c.keep;
        EXPECT_EQ(to.text(), c.direct ? "" : prints) << c.keep;
        EXPECT_EQ(copy.dropped(), c.dropped) << c.keep;
        // Once dropped, the copy keeps nothing at all, not even the prefix that fitted.
        EXPECT_EQ(copy.text(), c.dropped ? "" : prints) << c.keep;
    }
}

}  // namespace
}  // namespace xrf
