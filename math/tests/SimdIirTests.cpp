#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "math/SimdIir.h"

namespace {

// Stable normalised sections b0 b1 b2 1 a1 a2, poles up to radius 0.9999.
std::vector<double> Sections(int count, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  std::vector<double> t;
  for (int s = 0; s < count; ++s) {
    const double r = 0.5 + 0.4999 * u(rng), w = 3.1 * u(rng);
    t.insert(t.end(), {u(rng) - 0.5, u(rng) - 0.5, u(rng) - 0.5, 1.0, -2.0 * r * std::cos(w), r * r});
  }
  return t;
}

// The scalar form the kernel stands for, one section after another per sample.
template <typename T>
float Scalar(const T* t, T* z, int S, float in) {
  T x = in;
  for (int s = 0; s < S; ++s, t += 6, z += 2) {
    const T y = t[0] * x + z[0];
    z[0] = (t[1] * x + z[1]) - t[4] * y;
    z[1] = t[2] * x - t[5] * y;
    x = y;
  }
  return float(x);
}

template <typename T>
void ExpectScalarBits(int S, int lanes) {
  SCOPED_TRACE(testing::Message() << "sections " << S << " lanes " << lanes << " float " << (sizeof(T) == 4));
  const std::vector<int> blocks = {1, 3, 4, 5, 64, 301, 8, 2};
  std::mt19937 rng(unsigned(S * 10 + lanes));
  std::uniform_real_distribution<float> d(-1.0f, 1.0f);
  const size_t n = 1500;
  std::vector<float> shared(n);
  for (float& v : shared) v = d(rng);
  const size_t count = size_t(lanes);
  std::vector<std::vector<T>> taps, z(count, std::vector<T>(size_t(2 * S), T(0))), zRef = z;
  std::vector<std::vector<float>> rows(count), out(count, std::vector<float>(n));
  for (int k = 0; k < lanes; ++k) {
    const std::vector<double> t = Sections(S, unsigned(k + 100 * S));
    taps.emplace_back(t.begin(), t.end());
    rows[size_t(k)].resize(n);
    for (float& v : rows[size_t(k)]) v = d(rng);
  }
  std::vector<std::vector<float>> expected(count, std::vector<float>(n));
  for (int k = 0; k < lanes; ++k)
    for (size_t i = 0; i < n; ++i) {
      // Even lanes read the shared row, odd ones their own in place.
      const float in = k % 2 ? rows[size_t(k)][i] : shared[i];
      expected[size_t(k)][i] = Scalar(taps[size_t(k)].data(), zRef[size_t(k)].data(), S, in);
    }
  size_t at = 0;
  for (size_t b = 0; at < n; ++b) {
    const int m = int(std::min<size_t>(size_t(blocks[b % blocks.size()]), n - at));
    std::vector<Simd::BiquadLaneOf<T>> l;
    for (int k = 0; k < lanes; ++k) {
      float* own = rows[size_t(k)].data() + at;
      l.push_back(Simd::BiquadLaneOf<T>{taps[size_t(k)].data(), z[size_t(k)].data(),
                                        k % 2 ? own : shared.data() + at, k % 2 ? own : out[size_t(k)].data() + at});
    }
    Simd::BiquadLanes(l.data(), lanes, S, m);
    at += size_t(m);
  }
  for (int k = 0; k < lanes; ++k) {
    const std::vector<float>& got = k % 2 ? rows[size_t(k)] : out[size_t(k)];
    for (size_t i = 0; i < n; ++i) ASSERT_EQ(got[i], expected[size_t(k)][i]) << k << " " << i;
    EXPECT_EQ(z[size_t(k)], zRef[size_t(k)]) << k;
  }
}

}  // namespace

// 1 to 7, 9 and 16 sections (the fixed and the general loops, and one or two
// lanes' sections staggered over one to eight vectors), 1 to 9, 12 and 16
// lanes with their own taps (one and two vectors in a pass, and a pass with
// a short remainder), rows shared and in place, cut into blocks that are and
// are not multiples of four samples and shorter than the cascade: the scalar
// bits, in double and in single precision.
TEST(SimdBiquadLanes, EveryLaneGivesTheScalarBits) {
  for (int S : {1, 2, 3, 4, 5, 6, 7, 9, 16})
    for (int lanes : {1, 2, 3, 4, 5, 6, 7, 8, 9, 12, 16}) {
      ExpectScalarBits<double>(S, lanes);
      ExpectScalarBits<float>(S, lanes);
    }
}
