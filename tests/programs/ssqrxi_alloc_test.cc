// The objective allocates nothing per evaluation once its line terms are
// resolved (at the first evaluation): counted by a replaced global operator
// new, on the rxifit example with the generated tables.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <new>
#include <span>
#include <string>
#include <vector>

#include "programs/rxifit/fitrun.h"
#include "programs/rxifit/ssqrxi.h"
#include "sample/compounds.h"
#include "support/testutil.h"

namespace {

long g_allocations = 0;

}  // namespace

void* operator new(std::size_t size) {
    ++g_allocations;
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

namespace fs = std::filesystem;

TEST(Ssqrxi, NoAllocationPerEvaluation) {
    test::TempDir dir;
    test::copy_files(fs::path(XRF_SOURCE_DIR) / "examples/rxifit", dir.path(),
                     {"spectrum.dat", "data/pwsettings.dat", "data/complist.dat", "data/lines.dat", "data/sample.dat"});
    test::link_atomdata(dir.path());
    test::ScopedCwd cwd(dir.path());
    FitRun run(kRxifit);
    start_fit_run(run, false);
    pure_intensities(run);
    Ssqrxi ssqrxi(run);
    Vertex v;
    getpars(run.csample, std::span<double>(v.par, static_cast<size_t>(run.nfree)));
    ASSERT_EQ(ssqrxi(v), 0);
    const long before = g_allocations;
    for (int k = 0; k < 10; ++k) {
        v.par[1] = 0.6 + 0.01 * k;  // other fractions, the same elements
        v.par[0] = 0.003 + 0.0001 * k;
        ASSERT_EQ(ssqrxi(v), 0);
    }
    v.par[2] = 2.0;
    ASSERT_EQ(ssqrxi(v), 1);
    EXPECT_EQ(g_allocations, before);
}

}  // namespace
}  // namespace xrf
