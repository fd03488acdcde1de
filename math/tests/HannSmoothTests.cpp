#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "math/HannSmooth.h"

namespace {

// The windowed sum written out, in double: weights 1 - cos(pi (2k + 1) / L)
// over the mirrored signal (about the first sample before the start, about
// the point half a sample past the last one after the end).
// The scale is 1/L, or 1/L rounded to single precision when singleScale is set.
template <typename T>
std::vector<double> DirectSum(const std::vector<T>& x, unsigned int halfWidth, bool singleScale = false) {
  const int n = int(x.size());
  std::vector<double> y(x.begin(), x.end());
  if (n < 3 || halfWidth == 0) return y;
  const int h = std::min(int(halfWidth), n / 2 - 1);
  if (h == 0) return y;
  const int L = 2 * h + 1;
  const double scale = singleScale ? double(1.0f / float(L)) : 1.0 / L;
  auto at = [&](int m) -> double { return m < 0 ? x[size_t(-m)] : m >= n ? x[size_t(2 * n - 1 - m)] : x[size_t(m)]; };
  for (int i = 0; i < n; ++i) {
    double sum = 0.0;
    for (int k = 0; k < L; ++k) sum += (1.0 - std::cos(M_PI * (2 * k + 1) / L)) * at(i - h + k);
    y[size_t(i)] = sum * scale;
  }
  return y;
}

std::vector<float> Smoothed(const std::vector<float>& x, unsigned int halfWidth) {
  // One guard value past the end catches a write beyond count.
  std::vector<float> y(x.size() + 1, -7.0f);
  Math::hannSmooth(x.data(), y.data(), unsigned(x.size()), halfWidth);
  EXPECT_EQ(y.back(), -7.0f) << "written past count " << x.size();
  y.pop_back();
  return y;
}

std::vector<float> Noise(size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> u(0.0f, 1.0f);
  std::vector<float> x(n);
  for (float& v : x) v = u(rng);
  return x;
}

double MaxError(const std::vector<float>& x, unsigned int halfWidth) {
  const std::vector<float> got = Smoothed(x, halfWidth);
  const std::vector<double> want = DirectSum(x, halfWidth);
  double worst = 0.0;
  for (size_t i = 0; i < x.size(); ++i) worst = std::max(worst, std::abs(double(got[i]) - want[i]));
  return worst;
}

}  // namespace

TEST(HannSmooth, MatchesDirectWindowedSum) {
  // Every pairing of small counts and half-widths (the half-width limit,
  // the copies and both mirrors at once), then long signals with short,
  // middling and clamped windows.
  for (unsigned int count = 0; count <= 48; ++count)
    for (unsigned int halfWidth = 0; halfWidth <= 30; ++halfWidth)
      ASSERT_LT(MaxError(Noise(count, count), halfWidth), 1e-5) << "count " << count << " halfWidth " << halfWidth;
  const unsigned int counts[] = {99, 100, 261, 500, 777, 999, 1000};
  const unsigned int halfWidths[] = {1, 2, 3, 5, 17, 50, 100, 130, 248, 249, 250, 388, 499, 500, 600};
  for (unsigned int count : counts)
    for (unsigned int halfWidth : halfWidths)
      ASSERT_LT(MaxError(Noise(count, count + halfWidth), halfWidth), 1e-5)
          << "count " << count << " halfWidth " << halfWidth;
  // Every count up to 1000, short windows and the clamped one.
  for (unsigned int count = 49; count <= 1000; ++count)
    for (unsigned int halfWidth : {1u, 6u, 31u, count % 23 == 0 ? 600u : 0u})
      ASSERT_LT(MaxError(Noise(count, 7 * count), halfWidth), 1e-5) << "count " << count << " halfWidth " << halfWidth;
}

TEST(HannSmooth, ImpulsesAndEdgeMirrors) {
  struct Case {
    unsigned int count, halfWidth, one;  // where the single 1 is
    unsigned int at;
    float expected;
  };
  const Case cases[] = {
      {9, 1, 4, 3, 1.0f / 6.0f}, {9, 1, 4, 4, 2.0f / 3.0f}, {9, 1, 4, 5, 1.0f / 6.0f}, {9, 1, 4, 6, 0.0f},
      {9, 1, 0, 0, 2.0f / 3.0f},  // mirrored about the first sample: not repeated
      {9, 1, 0, 1, 1.0f / 6.0f}, {9, 1, 8, 8, 5.0f / 6.0f},  // past the end: repeated
      {9, 1, 8, 7, 1.0f / 6.0f},
  };
  for (const Case& c : cases) {
    std::vector<float> x(c.count, 0.0f);
    x[c.one] = 1.0f;
    EXPECT_NEAR(Smoothed(x, c.halfWidth)[c.at], c.expected, 1e-6) << "one at " << c.one << ", output " << c.at;
  }
}

TEST(HannSmooth, HalfWidthHeldAtCountOverTwoMinusOne) {
  // Count 10 with half-width 50 smooths with L = 9: the same as half-width 4,
  // and a constant stays constant.
  const std::vector<float> x = Noise(10, 3);
  EXPECT_EQ(Smoothed(x, 50), Smoothed(x, 4));
  EXPECT_NE(Smoothed(x, 4), Smoothed(x, 3));
  for (float v : Smoothed(std::vector<float>(10, 0.25f), 50)) EXPECT_NEAR(v, 0.25f, 1e-6);
  for (float v : Smoothed(std::vector<float>(4096, 200.0f), 200)) EXPECT_NEAR(v, 200.0f, 2e-3);
}

TEST(HannSmooth, CopiesWhenThereIsNoWindow) {
  const std::vector<float> x = Noise(7, 5);
  for (unsigned int count : {1u, 2u, 3u}) {
    const std::vector<float> part(x.begin(), x.begin() + count);
    EXPECT_EQ(Smoothed(part, 5), part) << count;
  }
  EXPECT_EQ(Smoothed(x, 0), x);
  float untouched = 9.0f;
  Math::hannSmooth(x.data(), &untouched, 0, 5);
  EXPECT_EQ(untouched, 9.0f);
}

TEST(HannSmooth, DoubleFormMatchesTheDirectSumToDoublePrecision) {
  // The direct sum with the single-precision scale is what the double form
  // replaces on the processing side; the recursion must not drift from it,
  // also over long signals far from zero (an unwrapped phase).
  struct Case {
    unsigned int count, halfWidth;
    double offset, slope;
  };
  const Case cases[] = {{4, 1, 0, 0},     {10, 7, 0, 0},        {261, 5, 0, 0},       {1000, 600, 0, 0},
                        {4097, 64, -3e3, 0.01}, {32769, 512, 500, -0.2}, {32769, 3, 0, 1e-3}};
  for (const Case& c : cases) {
    std::mt19937 rng(c.count + c.halfWidth);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    std::vector<double> x(c.count);
    for (size_t i = 0; i < x.size(); ++i) x[i] = c.offset + c.slope * double(i) + u(rng);
    std::vector<double> got(c.count + 1, -7.0);
    Math::hannSmooth(x.data(), got.data(), c.count, c.halfWidth);
    EXPECT_EQ(got.back(), -7.0) << "written past count " << c.count;
    const std::vector<double> want = DirectSum(x, c.halfWidth, true);
    double worst = 0.0, size = 1.0;
    for (size_t i = 0; i < x.size(); ++i) {
      worst = std::max(worst, std::abs(got[i] - want[i]));
      size = std::max(size, std::abs(x[i]));
    }
    EXPECT_LT(worst, 1e-11 * size) << "count " << c.count << " halfWidth " << c.halfWidth;
  }
  // Three samples have no window: the source comes back as it is.
  const std::vector<double> three = {1.0, -2.0, 4.0};
  std::vector<double> out(3);
  Math::hannSmooth(three.data(), out.data(), 3, 5);
  EXPECT_EQ(out, three);
}
