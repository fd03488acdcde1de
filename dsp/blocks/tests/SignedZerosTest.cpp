#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "dsp/kernels/SignedZeros.h"

namespace {

bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Every sample class the sum meets: zeros of both signs, subnormals,
// ordinary values and the extremes.
std::vector<float> Samples(unsigned n) {
  const float kinds[] = {-0.0f, 0.0f, -1e-45f, 1e-40f, -0.5f, 0.25f, 1e10f, -3.4e38f,
                         std::numeric_limits<float>::infinity(), -0.0f, 7.0f};
  std::vector<float> x(n);
  for (unsigned i = 0; i < n; ++i) x[i] = kinds[(i * 7 + n) % (sizeof kinds / sizeof kinds[0])];
  return x;
}

}  // namespace

// Lengths around every vector width, in place and into another buffer: each
// sample comes out as the plain sum +0 + x gives it, so -0 turns +0 and
// nothing else changes.
TEST(SignedZeros, SumFromZeroGivesThePlainSumsBitsInPlaceAndApart) {
  for (unsigned n : {0u, 1u, 3u, 7u, 8u, 15u, 16u, 17u, 31u, 33u, 64u, 67u, 512u, 1031u}) {
    const std::vector<float> in = Samples(n);
    std::vector<float> expected(n);
    for (unsigned i = 0; i < n; ++i) {
      volatile float zero = 0.0f;
      expected[i] = zero + in[i];
    }
    std::vector<float> apart(n + 1, 9.0f), inPlace = in;
    DSP::SumFromZero(apart.data(), in.data(), n);
    DSP::SumFromZero(inPlace.data(), inPlace.data(), n);
    for (unsigned i = 0; i < n; ++i) {
      EXPECT_TRUE(SameBits(apart[i], expected[i])) << n << " " << i;
      EXPECT_TRUE(SameBits(inPlace[i], expected[i])) << n << " " << i;
      EXPECT_FALSE(std::signbit(inPlace[i]) && inPlace[i] == 0.0f) << n << " " << i;
    }
    EXPECT_EQ(apart[n], 9.0f) << n;
  }
}
