#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "math/SimdCascade.h"
#include "math/SimdFir.h"

namespace {

// Stable sections per section and channel b0 b1 b2 a1 a2, poles up to radius
// 0.9999.
std::vector<double> Taps(int sections, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  std::vector<double> t;
  for (int k = 0; k < 2 * sections; ++k) {
    const double r = 0.5 + 0.4999 * u(rng), w = 3.1 * u(rng);
    t.insert(t.end(), {u(rng) - 0.5, u(rng) - 0.5, u(rng) - 0.5, -2.0 * r * std::cos(w), r * r});
  }
  return t;
}

// The form the kernel stands for: one sample through every section in turn.
float Scalar(const double* taps, double* state, int sections, int channel, float in) {
  double x = in;
  for (int k = 0; k < sections; ++k) {
    const double* t = taps + 10 * k + 5 * channel;
    double* s = state + 8 * k + 4 * channel;
    const double y = (((t[1] * s[0] + t[2] * s[1]) - t[4] * s[3]) + t[0] * x) - t[3] * s[2];
    s[1] = s[0];
    s[0] = x;
    s[3] = s[2];
    s[2] = y;
    x = y;
  }
  return float(x);
}

std::vector<uint32_t> Bits(const std::vector<float>& v) {
  std::vector<uint32_t> b(v.size());
  std::memcpy(b.data(), v.data(), v.size() * sizeof(float));
  return b;
}

}  // namespace

// One and two channels, section counts on both sides of every vector's four
// and up to the most, in calls of one sample to more than the pipeline is
// long: every output and the state after every call are the scalar bits.
// Both kernels where the processor has 512-bit vectors.
TEST(SimdStereoCascade, GivesTheScalarBitsInCallsOfAnyLength) {
  struct Form {
    explicit Form(bool wide) { Simd::AllowWideVectors(wide); }
    ~Form() { Simd::AllowWideVectors(true); }
  };
  const std::vector<int> calls = {1, 2, 3, 5, 64, 7, 301, 4, 13, 130, 8, 9, 512};
  for (bool wide : {true, false})
  for (int sections : {1, 2, 3, 4, 5, 7, 8, 9, 12, 13, 16, 17, 23, 48, 64})
    for (bool stereo : {false, true}) {
      if (!wide && !Simd::WideVectorsAvailable()) continue;
      const Form form(wide);
      SCOPED_TRACE(testing::Message() << sections << " sections, stereo " << stereo << (wide ? "" : ", 256-bit"));
      const std::vector<double> taps = Taps(sections, unsigned(sections) * 7 + stereo);
      std::vector<double> state(8 * size_t(sections), 0.0), reference;
      std::mt19937 rng{unsigned(sections)};
      std::uniform_real_distribution<double> u(-0.01, 0.01);
      for (double& s : state) s = u(rng);
      reference = state;
      int total = 0;
      for (int n : calls) total += n;
      std::vector<float> x[2] = {std::vector<float>(size_t(total)), std::vector<float>(size_t(total))};
      for (int c = 0; c < 2; ++c)
        for (int i = 0; i < total; ++i) x[c][size_t(i)] = float(std::sin(0.013 * i * (c + 1)) + 0.3 * std::cos(1.7 * i));
      std::vector<float> y[2] = {x[0], x[1]}, want[2] = {x[0], x[1]};
      int at = 0;
      for (int n : calls) {
        Simd::StereoCascade(taps.data(), state.data(), sections, y[0].data() + at, stereo ? y[1].data() + at : nullptr,
                            n);
        for (int i = at; i < at + n; ++i)
          for (int c = 0; c < (stereo ? 2 : 1); ++c)
            want[c][size_t(i)] = Scalar(taps.data(), reference.data(), sections, c, want[c][size_t(i)]);
        at += n;
        for (int k = 0; k < sections; ++k)
          for (int c = 0; c < (stereo ? 2 : 1); ++c)
            for (int q = 0; q < 4; ++q)
              ASSERT_EQ(reference[size_t(8 * k + 4 * c + q)], state[size_t(8 * k + 4 * c + q)])
                  << "after " << at << ", section " << k << " channel " << c << " value " << q;
      }
      EXPECT_EQ(Bits(want[0]), Bits(y[0]));
      if (stereo) EXPECT_EQ(Bits(want[1]), Bits(y[1]));
      else EXPECT_EQ(Bits(x[1]), Bits(y[1]));  // the second row untouched
    }
}

// Nothing happens for an empty call or a cascade longer than the kernel takes.
TEST(SimdStereoCascade, RefusesWhatItCannotRun) {
  std::vector<double> taps = Taps(65, 3), state(8 * 65, 0.5);
  std::vector<float> row(16, 0.25f);
  Simd::StereoCascade(taps.data(), state.data(), 65, row.data(), nullptr, 16);
  Simd::StereoCascade(taps.data(), state.data(), 4, row.data(), nullptr, 0);
  for (float v : row) EXPECT_EQ(0.25f, v);
  for (double s : state) EXPECT_EQ(0.5, s);
}
