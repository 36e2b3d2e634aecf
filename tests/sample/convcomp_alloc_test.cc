// convcomp reports a failed allocation of its layer array or of a layer's
// element array with its own message. The allocation failures come from a
// replaced global operator new that fails the n-th allocation once armed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "sample/elayers.h"
#include "sample_fixture.h"

namespace {

long g_allocs_before_failure = -1;  // < 0: never fail

}  // namespace

void* operator new(std::size_t size) {
    if (g_allocs_before_failure == 0) {
        g_allocs_before_failure = -1;
        throw std::bad_alloc();
    }
    if (g_allocs_before_failure > 0) --g_allocs_before_failure;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
// The replaced operator new allocates with malloc, so free is its match.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace xrf {
namespace {

TEST(Convcomp, FailedAllocationsHaveTheirMessages) {
    test::SampleDir dir;
    const ElemTab tab = test::fixture_table(kIntscat);
    CLayerSet cs;
    test::read_text("2  1 0.1 0 SiO2 1.0 0   1 0.2 0 Fe 1.0 0", cs, kIntscat);
    struct Case {
        long allocs_before;
        const char* message;
    } cases[] = {
        {0, "Cannot malloc mem for setlagen in convcomp \n"},
        {1, "Cannot malloc mem for reeks in convcomp \n"},
        {2, "Cannot malloc mem for reeks in convcomp \n"},  // the second layer's
    };
    for (const auto& c : cases) {
        ELayerSet out;
        std::string text;
        try {
            g_allocs_before_failure = c.allocs_before;
            convcomp(cs, out, tab);
            g_allocs_before_failure = -1;
        } catch (const Fatal& f) {
            text = f.text();
        } catch (const std::bad_alloc&) {
            text = "bad_alloc";
        }
        g_allocs_before_failure = -1;
        EXPECT_EQ(text, c.message) << c.allocs_before;
    }
    // The cases above cover every allocation: with three granted the
    // conversion goes through.
    ELayerSet out;
    g_allocs_before_failure = 3;
    convcomp(cs, out, tab);
    g_allocs_before_failure = -1;
    EXPECT_EQ(nelayers(out), 2);
}

}  // namespace
}  // namespace xrf
