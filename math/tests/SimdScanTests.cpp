#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "math/SimdScan.h"

// The first value beyond a level, both ways, against a plain search: rows of
// lengths around the sixteen-value step, the hit at every position (the
// first and the last of a step, the tail), ties (not beyond), NaN (never
// beyond), none at all, and starts off the vector alignment.
TEST(SimdScan, FirstBeyondIsThePlainSearchsIndex) {
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> d(-1.0f, 1.0f);
  for (unsigned n : {0u, 1u, 15u, 16u, 17u, 31u, 32u, 33u, 50u, 512u})
    for (bool below : {false, true})
      for (unsigned hit = 0; hit <= n; ++hit) {
        std::vector<float> row(n + 1);
        for (float& v : row) v = 0.5f * d(rng);
        float* x = row.data() + 1;
        // Nothing beyond 0.5 (or below -0.5) but the hit; ties and NaN
        // before it.
        const float level = below ? -0.5f : 0.5f;
        if (hit > 0) x[(hit - 1) / 2] = level;
        if (hit > 2) x[hit - 2] = NAN;
        if (hit < n) x[hit] = below ? -0.75f : 0.75f;
        unsigned plain = n;
        for (unsigned i = 0; i < n; ++i)
          if (below ? x[i] < level : x[i] > level) {
            plain = i;
            break;
          }
        ASSERT_EQ(plain, hit);
        ASSERT_EQ(Simd::FirstBeyond(x, n, level, below), plain) << n << " " << below << " " << hit;
      }
}
