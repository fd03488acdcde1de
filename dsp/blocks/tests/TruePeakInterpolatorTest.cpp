#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "BlocksTestSupport.h"
#include "dsp/blocks/TruePeakInterpolator.h"

namespace {

const double kPi = 3.14159265358979323846;

std::vector<float> Interpolate(const std::vector<float>& x, unsigned block, unsigned F, unsigned T) {
  DSP::TruePeakInterpolator p;
  p.Init(1, F, T, 8.0f, 256);
  std::vector<float> y(x.size() * F);
  for (size_t pos = 0; pos < x.size(); pos += block) {
    const unsigned n = unsigned(std::min<size_t>(block, x.size() - pos));
    p.Process(0, x.data() + pos, n, y.data() + pos * F);
  }
  return y;
}

}  // namespace

// The interpolated stream passes through the input samples (phase 0, T/2
// samples late), follows a band-limited sine between them, and is the same to
// the last bit however the input is cut into blocks.
TEST(TruePeakInterpolator, ReproducesSamplesAndSinesWhateverTheBlocks) {
  const unsigned F = 8, T = 64;
  BlocksTest::Noise noise(3);
  std::vector<float> x(3000);
  for (size_t i = 0; i < x.size(); ++i)
    x[i] = i < 1500 ? noise() : float(0.7 * std::sin(2 * kPi * 0.23 * double(i) + 0.4));
  const std::vector<float> y = Interpolate(x, 4096, F, T);
  for (size_t i = T / 2; i < x.size(); ++i) ASSERT_NEAR(x[i - T / 2], y[i * F], 1e-6f) << i;
  for (size_t i = 1500 + T; i < x.size(); ++i)
    for (unsigned p = 0; p < F; ++p) {
      const double t = double(i) - T / 2 + double(p) / F;
      ASSERT_NEAR(0.7 * std::sin(2 * kPi * 0.23 * t + 0.4), y[i * F + p], 2e-4) << i << " " << p;
    }
  for (unsigned block : {1u, 37u, 256u, 1000u}) EXPECT_EQ(y, Interpolate(x, block, F, T)) << block;
}
