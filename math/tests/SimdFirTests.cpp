#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "math/SimdFir.h"

namespace {

std::vector<double> Noise(size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> d(-1, 1);
  std::vector<double> v(n);
  for (auto& x : v) x = d(rng);
  return v;
}

}  // namespace

// Against the plain sum in increasing order: within 1e-13 of sum |a b| (a
// double sum of a few hundred products errs by a few 1e-16 of it), for
// lengths around the sixteen- and four-wide steps and 1, 2 and 6 channels,
// each channel the same to the last bit whether it runs alone or paired.
TEST(SimdDotDouble, MatchesThePlainSum) {
  for (int n : {0, 1, 3, 4, 5, 15, 16, 17, 20, 64, 124, 127, 266}) {
    const std::vector<double> taps = Noise(size_t(n), unsigned(n) + 1);
    for (int channels : {1, 2, 6}) {
      SCOPED_TRACE(testing::Message() << "n " << n << " channels " << channels);
      std::vector<std::vector<double>> x;
      std::vector<const double*> xp;
      for (int c = 0; c < channels; ++c) x.push_back(Noise(size_t(n), unsigned(100 + c)));
      for (auto& v : x) xp.push_back(v.data());
      std::vector<double> y(size_t(channels), -1.0);
      Simd::DotDouble(taps.data(), n, xp.data(), channels, y.data());
      for (int c = 0; c < channels; ++c) {
        double plain = 0, scale = 0;
        for (int j = 0; j < n; ++j) {
          plain += taps[size_t(j)] * x[size_t(c)][size_t(j)];
          scale += std::fabs(taps[size_t(j)] * x[size_t(c)][size_t(j)]);
        }
        EXPECT_NEAR(y[size_t(c)], plain, 1e-13 * scale) << c;
        double alone = -1.0;
        Simd::DotDouble(taps.data(), n, &xp[size_t(c)], 1, &alone);
        EXPECT_EQ(alone, y[size_t(c)]) << c;
      }
    }
  }
}

// The single-precision dot product against the sum in double precision:
// within 1e-6 of sum |a b| (a float sum of at most 64 products errs by a few
// 1e-7 of it), for lengths around the 8- and 16-wide steps.
TEST(SimdDotFloat, MatchesTheExactSum) {
  for (int n : {0, 1, 7, 8, 9, 15, 16, 17, 24, 33, 45, 64}) {
    const std::vector<double> a = Noise(size_t(n), unsigned(n) + 7), b = Noise(size_t(n), unsigned(n) + 70);
    std::vector<float> af(a.begin(), a.end()), bf(b.begin(), b.end());
    double exact = 0, scale = 0;
    for (int j = 0; j < n; ++j) {
      exact += double(af[size_t(j)]) * bf[size_t(j)];
      scale += std::fabs(double(af[size_t(j)]) * bf[size_t(j)]);
    }
    EXPECT_NEAR(Simd::DotFloat(af.data(), bf.data(), n), exact, 1e-6 * scale + 1e-30) << n;
  }
}
