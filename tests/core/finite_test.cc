/*
 * Checks that finite_result returns finite doubles unchanged and turns NaN or infinity into a
 * fatal message built from its format arguments.
 */
#include "core/finite.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>

#include "support/testutil.h"

namespace xrf {
namespace {

TEST(FiniteResult, FiniteValuesPassUnchanged) {
    for (double v : {0.0, -0.0, 1.5, -3e300, DBL_MAX, DBL_MIN, 4.9e-324})
        EXPECT_EQ(finite_result(v, "r"), v);
    // EXPECT_EQ treats -0.0 as equal to 0.0, so the sign of zero is checked separately.
    EXPECT_TRUE(std::signbit(finite_result(-0.0, "r")));
}

TEST(FiniteResult, NanAndInfinityEndTheRunNamingTheResult) {
    const double inf = std::numeric_limits<double>::infinity();
    for (double v : {std::nan(""), -std::nan(""), inf, -inf, DBL_MAX * 2.0})
        EXPECT_EQ(test::fatal_text([&] { finite_result(v, "Relative intensity of %s %s", "Fe", "ka"); }),
                  "Relative intensity of Fe ka is not a finite number \n");
}

}  // namespace
}  // namespace xrf
