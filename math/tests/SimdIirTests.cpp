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
  const std::vector<int> blocks = {1, 3, 4, 5, 64, 301, 8, 2, 6, 7, 9, 10, 11, 12, 13, 14, 15, 16, 17};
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

namespace {

// The scalar form of the crossfaded cascades: per channel a new and an old
// value through each section, direct form II, and at a band's end both
// become old + (new - old).
void CrossfadedScalar(const std::vector<double>& taps, std::vector<double>& h, const std::vector<unsigned char>& ends,
                      float* row, int channel) {
  double v[2] = {double(*row), double(*row)};
  for (size_t s = 0; s < ends.size(); ++s) {
    for (int set = 0; set < 2; ++set) {
      const int lane = 2 * channel + set;
      const double* t = taps.data() + 20 * s;
      double& w1 = h[8 * s + size_t(lane)];
      double& w2 = h[8 * s + 4 + size_t(lane)];
      const double w = (v[set] - t[12 + lane] * w1) - t[16 + lane] * w2;
      v[set] = (t[lane] * w + t[4 + lane] * w1) + t[8 + lane] * w2;
      w2 = w1;
      w1 = w;
    }
    if (ends[s]) v[0] = v[1] = v[1] + (v[0] - v[1]);
  }
  *row = float(v[0]);
}

}  // namespace

// 1 to 9 and 12 sections (the staggered forms for each fixed count and the
// general loop), bands of one to three sections, one channel and two, blocks
// shorter and longer than the cascade: each channel's scalar bits, and the
// histories it leaves.
TEST(SimdCrossfadedLanes, EveryChannelGivesTheScalarBits) {
  const std::vector<int> blocks = {1, 2, 7, 64, 3, 301, 5};
  for (int S : {1, 2, 3, 4, 5, 6, 7, 8, 9, 12})
    for (bool pair : {false, true}) {
      SCOPED_TRACE(testing::Message() << "sections " << S << " pair " << pair);
      std::mt19937 rng(static_cast<unsigned>(S));
      std::uniform_real_distribution<float> d(-1.0f, 1.0f);
      // Per section the taps of (channel 0 new, old, channel 1 new, old).
      std::vector<double> taps(static_cast<size_t>(20 * S));
      std::vector<unsigned char> ends(static_cast<size_t>(S));
      for (int s = 0; s < S; ++s) {
        for (int lane = 0; lane < 4; ++lane) {
          const std::vector<double> t = Sections(1, unsigned(100 * S + 10 * s + lane));
          for (int k = 0; k < 3; ++k) taps[size_t(20 * s + 4 * k + lane)] = t[size_t(k)];
          taps[size_t(20 * s + 12 + lane)] = t[4];
          taps[size_t(20 * s + 16 + lane)] = t[5];
        }
        ends[size_t(s)] = (s % 3 == 1) || s + 1 == S;
      }
      std::vector<double> h(static_cast<size_t>(8 * S));
      for (double& v : h) v = 0.01 * d(rng);
      std::vector<double> hRef = h;
      const size_t n = 1200;
      std::vector<float> rows[2] = {std::vector<float>(n), std::vector<float>(n)};
      for (auto& r : rows)
        for (float& v : r) v = d(rng);
      std::vector<float> expected[2] = {rows[0], rows[1]};
      for (size_t i = 0; i < n; ++i)
        for (int c = 0; c < (pair ? 2 : 1); ++c) CrossfadedScalar(taps, hRef, ends, &expected[c][i], c);
      size_t at = 0;
      for (size_t b = 0; at < n; ++b) {
        const int m = int(std::min<size_t>(size_t(blocks[b % blocks.size()]), n - at));
        Simd::CrossfadedLanes(taps.data(), h.data(), ends.data(), S, rows[0].data() + at,
                              pair ? rows[1].data() + at : nullptr, m);
        at += size_t(m);
      }
      for (int c = 0; c < (pair ? 2 : 1); ++c)
        for (size_t i = 0; i < n; ++i) ASSERT_EQ(rows[c][i], expected[c][i]) << c << " " << i;
      for (size_t k = 0; k < h.size(); ++k)
        if (pair || k % 4 < 2) {
          EXPECT_EQ(h[k], hRef[k]) << k;
        }
    }
}
