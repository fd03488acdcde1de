#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ui/views/audio-canvas/WaveformInterpolator.h"

namespace {

// A sine of 0.11 cycles per sample, with 64 samples of margin in front.
struct Sine {
  static constexpr int kMargin = 64;
  std::vector<float> buffer = std::vector<float>(256);
  Sine() {
    for (int i = 0; i < 256; ++i) buffer[i] = static_cast<float>(std::sin(2 * M_PI * 0.11 * (i - kMargin) + 0.3));
  }
  const float* at0() const { return buffer.data() + kMargin; }
  static double exact(double x) { return std::sin(2 * M_PI * 0.11 * x + 0.3); }
};

TEST(WaveformInterpolator, HitsTheSamplesAndFollowsABandLimitedSignalBetweenThem) {
  struct Case {
    int length;          // taps - 1
    double between;      // largest error allowed between samples
  };
  // Nearest and linear are coarse; the long windowed sinc is close.
  const Case cases[] = {{0, 0.4}, {1, 0.06}, {3, 0.02}, {30, 2e-3}, {60, 2e-3}};
  const Sine s;
  for (const Case& c : cases) {
    UI::WaveformInterpolator ip(255, c.length);
    EXPECT_EQ(ip.getTapCount(), static_cast<uint32_t>(c.length + 1));
    EXPECT_EQ(ip.getHalfLength(), (c.length + 1) / 2 + 1) << c.length;
    for (int k = 0; k < 100; ++k)
      ASSERT_NEAR(ip.interpolate(s.at0(), k), s.at0()[k], 1e-5) << "length " << c.length << " sample " << k;
    double worst = 0;
    for (int k = 0; k < 100 * 8; ++k) {
      const double x = k / 8.0 + 0.01;
      worst = std::max(worst, std::abs(ip.interpolate(s.at0(), x) - Sine::exact(x)));
    }
    EXPECT_LT(worst, c.between) << "length " << c.length;
  }
}

TEST(WaveformInterpolator, EveryTapCountsOnAConstantSignal) {
  // Each row sums to one, so a constant reads back between the samples when
  // no tap is left out, whether or not the tap count is a multiple of four.
  const std::vector<float> ones(256, 0.75f);
  for (int length : {7, 30, 32, 33, 60}) {
    UI::WaveformInterpolator ip(255, length);
    double worst = 0;
    for (int k = 0; k < 8 * 16; ++k)
      worst = std::max(worst, std::abs(ip.interpolate(ones.data() + 100, k / 8.0 + 0.03) - 0.75));
    EXPECT_LT(worst, 2e-7) << "length " << length;
  }
}

TEST(WaveformInterpolator, CubicIsCatmullRomAndLinearIsExactOnLines) {
  // Catmull-Rom through 0, 1, 4, 9 at t = 0.5 between 1 and 4: 2.25 (it is
  // exact on quadratics).
  const float squares[] = {0, 1, 4, 9, 16};
  UI::WaveformInterpolator cubic(255, 3);
  EXPECT_FLOAT_EQ(cubic.interpolate(squares, 1.5), 2.25f);
  EXPECT_FLOAT_EQ(cubic.interpolate(squares, 2.25), 2.25f * 2.25f);
  const float line[] = {3, 5, 7, 9};
  UI::WaveformInterpolator linear(255, 1);
  EXPECT_FLOAT_EQ(linear.interpolate(line, 0.25), 3.5f);
  EXPECT_FLOAT_EQ(linear.interpolate(line, 2.75), 8.5f);
  UI::WaveformInterpolator none(255, -1);
  EXPECT_EQ(none.interpolate(line, 1.0), 0.0f);
}

TEST(WaveformInterpolator, ARebuildChangesTheLength) {
  UI::WaveformInterpolator ip(255, 30);
  ip.build(255, 3);
  EXPECT_EQ(ip.getTapCount(), 4u);
  EXPECT_EQ(ip.getHalfLength(), 3);
}

}  // namespace
