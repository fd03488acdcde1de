#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include "TsBase/Util/Clock.h"

// The coarse reading is of the same clock: read before the fine one, it is
// never ahead of it, and it lags by no more than a coarse tick (10 ms at the
// slowest system clock) plus the fine reading's rounding.
TEST(Clock, CoarseMillisecondsNeverRunAheadAndLagByATickAtMost) {
  uint64_t smallestLag = UINT64_MAX;
  for (int k = 0; k < 2000; ++k) {
    const uint64_t coarse = Util::GetCoarseTimeMs();
    const uint64_t fine = Util::GetTimeMs();
    ASSERT_LE(coarse, fine) << "reading " << k;
    smallestLag = std::min(smallestLag, fine - coarse);
  }
  // A reading that lost the processor between the two calls lags more: the
  // smallest lag of many is the clock's own.
  EXPECT_LE(smallestLag, 11u);
}
