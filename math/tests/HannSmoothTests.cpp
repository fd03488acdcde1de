#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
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

// The direct sum of one effective half-width h >= 1 for every count n from
// 2h + 2 up to the length of x, each count smoothing the first n samples.
// The plain and the cosine-weighted window sums are differences of running
// sums over the mirrored signal: with m = i - h + k, the cosine of weight k
// of output i is the real part of e^{j pi (2m + 1) / L} e^{-j 2 pi (i - h) / L};
// the running sums take the first factor, each output the second, both from
// a table of e^{j pi t / L}, t = 0 .. 2L - 1. Outputs whose window ends
// inside the count are the same for every count; only the last h of each
// count see its end mirror.
class DirectSums {
 public:
  DirectSums(const std::vector<float>& x, int h) : x_(x), h_(h), L_(2 * h + 1), table_(size_t(2 * L_)) {
    for (int t = 0; t < 2 * L_; ++t) table_[size_t(t)] = {std::cos(M_PI * t / L_), std::sin(M_PI * t / L_)};
    // running_[j]: the sums over m = -h .. j - h - 1, mirrored only before the start.
    const int N = int(x.size());
    running_.assign(size_t(N + h + 1), Sums());
    for (int j = 0; j < N + h; ++j) running_[size_t(j + 1)] = add(running_[size_t(j)], j - h, x[size_t(std::abs(j - h))]);
    for (int i = 0; i + h < N; ++i) inner_.push_back(output(i, running_[size_t(i)], running_[size_t(i + 2 * h + 1)]));
  }

  // The largest difference of y[0 .. n - 1] from the direct sum of count n.
  double error(const float* y, int n) {
    double worst = 0.0;
    for (int i = 0; i < n - h_; ++i) worst = std::max(worst, std::abs(double(y[i]) - inner_[size_t(i)]));
    // The window of output i ends at j = i + 2h + 1: past n + h the end mirror, x(2n - 1 - m).
    tail_.assign(1, running_[size_t(n + h_)]);
    for (int m = n; m < n + h_; ++m) tail_.push_back(add(tail_.back(), m, x_[size_t(2 * n - 1 - m)]));
    for (int i = n - h_; i < n; ++i) {
      const double want = output(i, running_[size_t(i)], tail_[size_t(i + h_ + 1 - n)]);
      worst = std::max(worst, std::abs(double(y[i]) - want));
    }
    return worst;
  }

 private:
  struct Sums {
    double plain = 0, re = 0, im = 0;
  };
  struct Phase {
    double c, s;
  };
  const Phase& phase(int t) const { return table_[size_t((t % (2 * L_) + 2 * L_) % (2 * L_))]; }
  Sums add(const Sums& s, int m, double v) const {
    const Phase& z = phase(2 * m + 1);
    return {s.plain + v, s.re + v * z.c, s.im + v * z.s};
  }
  // Output i from the running sums before and after its window.
  double output(int i, const Sums& before, const Sums& after) const {
    const Phase& turn = phase(2 * (h_ - i));
    const double re = after.re - before.re, im = after.im - before.im;
    return (after.plain - before.plain - (re * turn.c - im * turn.s)) / L_;
  }

  const std::vector<float>& x_;
  const int h_, L_;
  std::vector<Phase> table_;
  std::vector<Sums> running_, tail_;
  std::vector<double> inner_;
};

TEST(HannSmooth, TheRunningDirectSumsAreTheDirectSum) {
  // The oracle of the exhaustive test against the sum written out.
  const std::vector<float> x = Noise(1000, 41);
  for (int h : {1, 2, 4, 13, 130, 499}) {
    DirectSums sums(x, h);
    for (int count : {2 * h + 2, 2 * h + 3, 2 * h + 9, 261, 1000}) {
      if (count < 2 * h + 2 || count > 1000) continue;
      const std::vector<float> part(x.begin(), x.begin() + count);
      const std::vector<double> want = DirectSum(part, unsigned(h));
      // The direct sum in single precision: within a rounding of it.
      const std::vector<float> rounded(want.begin(), want.end());
      EXPECT_LT(sums.error(rounded.data(), count), 1e-7) << "h " << h << " count " << count;
    }
  }
}

TEST(HannSmooth, EqualsTheDirectSumForEveryCountUpTo1000AndHalfWidthUpTo600) {
  const int kMaxCount = 1000, kMaxHalfWidth = 600;
  const std::vector<float> x = Noise(size_t(kMaxCount), 29);
  std::vector<float> got(size_t(kMaxCount + 1)), again(size_t(kMaxCount + 1));
  // Smooths the first count samples; false when a value past them was written.
  auto smooth = [&x](std::vector<float>& y, int count, int halfWidth) {
    y[size_t(count)] = -7.0f;
    Math::hannSmooth(x.data(), y.data(), unsigned(count), unsigned(halfWidth));
    return y[size_t(count)] == -7.0f;
  };
  // Every half-width above count / 2 - 1 gives what that one gave (got):
  // the first that does not, or 0.
  auto firstUnclamped = [&](int count, int limit) {
    for (int halfWidth = limit + 1; halfWidth <= kMaxHalfWidth; ++halfWidth)
      if (!smooth(again, count, halfWidth) || std::memcmp(again.data(), got.data(), size_t(count) * sizeof(float)))
        return halfWidth;
    return 0;
  };
  // No window: a half-width of 0, and any half-width under 4 samples.
  for (int count = 0; count <= kMaxCount; ++count) {
    ASSERT_TRUE(smooth(got, count, 0)) << count;
    ASSERT_TRUE(std::equal(got.begin(), got.begin() + count, x.begin())) << "count " << count;
    if (count < 4) {
      ASSERT_EQ(firstUnclamped(count, 0), 0) << "count " << count;
    }
  }
  // Each effective half-width with every count that reaches it; at the
  // count whose limit it is, every larger half-width too.
  for (int h = 1; 2 * h + 2 <= kMaxCount; ++h) {
    DirectSums direct(x, h);
    for (int count = 2 * h + 2; count <= kMaxCount; ++count) {
      ASSERT_TRUE(smooth(got, count, h)) << "count " << count << " halfWidth " << h;
      ASSERT_LT(direct.error(got.data(), count), 1e-5) << "count " << count << " halfWidth " << h;
      if (count / 2 - 1 == h) {
        ASSERT_EQ(firstUnclamped(count, h), 0) << "count " << count;
      }
    }
  }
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

// A sample that is not finite, or far beyond any level (1e30), spoils only
// the outputs whose window holds it, in either precision: every other
// output is the direct sum, also those long after it, and also where the
// edge mirrors bring it back into a window.
TEST(HannSmooth, AFaultySampleSpoilsOnlyTheWindowsThatHoldIt) {
  const double faults[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                           -std::numeric_limits<double>::infinity(), 1e30};
  struct Case {
    unsigned int count, halfWidth, at;
  } cases[] = {{200, 5, 100}, {200, 5, 0}, {200, 5, 199}, {200, 5, 3}, {1000, 40, 500}, {64, 31, 20}, {1000, 3, 997}};
  for (double fault : faults)
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << fault << " at " << c.at << " of " << c.count << ", half-width " << c.halfWidth);
      std::vector<float> x = Noise(c.count, c.at);
      x[c.at] = float(fault);
      const std::vector<float> got = Smoothed(x, c.halfWidth);
      std::vector<double> xd(x.begin(), x.end());
      std::vector<double> gotDouble(c.count);
      Math::hannSmooth(xd.data(), gotDouble.data(), c.count, c.halfWidth);
      // The direct sums of the windows without the fault.
      std::vector<float> clean = x;
      clean[c.at] = 0.0f;
      const std::vector<double> want = DirectSum(clean, c.halfWidth);
      const std::vector<double> wantDouble = DirectSum(std::vector<double>(clean.begin(), clean.end()), c.halfWidth, true);
      const int h = std::min(int(c.halfWidth), int(c.count) / 2 - 1);
      const int n = int(c.count), at = int(c.at);
      for (int i = 0; i < n; ++i) {
        // The fault enters the window of output i directly or through a mirror.
        const bool held = std::abs(i - at) <= h || std::abs(i + at) <= h || std::abs(i - (2 * n - 1 - at)) <= h;
        if (held) continue;
        ASSERT_NEAR(got[size_t(i)], want[size_t(i)], 1e-5) << "output " << i;
        ASSERT_NEAR(gotDouble[size_t(i)], wantDouble[size_t(i)], 1e-11) << "output " << i << " in double";
      }
    }
}
