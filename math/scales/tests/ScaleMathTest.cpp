#include "math/scales/ScaleMath.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Pixel rounding is half away from zero and exact next to the halves: the
// double just below 0.5 stays 0 (adding 0.5 rounds that sum up to 1).
TEST(ScaleMath, RoundingIsHalfAwayFromZeroAndExactNextToTheHalves) {
  struct Case {
    double x;
    int expected;
  };
  const double belowHalf = std::nextafter(0.5, 0.0);
  for (const Case& c : {Case{belowHalf, 0}, Case{-belowHalf, 0}, Case{0.5, 1}, Case{-0.5, -1}, Case{2.5, 3},
                        Case{-2.5, -3}, Case{-0.4999, 0}, Case{499.4999, 499}, Case{240.4999, 240},
                        Case{std::nextafter(1.5, 0.0), 1}, Case{-999999998.5, -999999999}}) {
    SCOPED_TRACE(c.x);
    EXPECT_EQ(UI::scale_math::RoundHalfAway(c.x), c.expected);
  }
}

}  // namespace
