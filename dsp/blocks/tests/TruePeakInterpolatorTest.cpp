#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "BlocksTestSupport.h"
#include "dsp/blocks/TruePeakInterpolator.h"

namespace {

const double kPi = 3.14159265358979323846;

struct Config {
  unsigned F, T;
  float beta;
};

std::vector<float> Interpolate(const std::vector<float>& x, unsigned block, const Config& c, unsigned* delay) {
  DSP::TruePeakInterpolator p;
  p.Init(1, c.F, c.T, c.beta, 256);
  *delay = p.Delay();
  std::vector<float> y(x.size() * c.F);
  for (size_t pos = 0; pos < x.size(); pos += block) {
    const unsigned n = unsigned(std::min<size_t>(block, x.size() - pos));
    p.Process(0, x.data() + pos, n, y.data() + pos * c.F);
  }
  return y;
}

}  // namespace

// The interpolated stream passes through the input samples (phase 0, Delay()
// samples late), follows a band-limited sine between them, up to near the
// Nyquist frequency with a long first window, and is the same to the last bit
// however the input is cut into blocks: doublings (8 and 4 points) and one
// direct filter (3 points).
TEST(TruePeakInterpolator, ReproducesSamplesAndSinesWhateverTheBlocks) {
  const struct Case {
    Config c;
    double cycles;  // per sample; 0.5 is the Nyquist frequency
    double tolerance;
  } cases[] = {
      {{8, 64, 8.0f}, 0.23, 2e-4},    {{8, 256, 5.0f}, 0.23, 2e-4}, {{8, 256, 5.0f}, 0.485, 5e-4},
      {{4, 16, 6.0f}, 0.23, 1e-3},    {{3, 32, 8.0f}, 0.23, 2e-4},
  };
  for (const Case& k : cases) {
    const unsigned F = k.c.F, T = k.c.T;
    BlocksTest::Noise noise(3);
    std::vector<float> x(4000);
    for (size_t i = 0; i < x.size(); ++i)
      x[i] = i < 1500 ? noise() : float(0.7 * std::sin(2 * kPi * k.cycles * double(i) + 0.4));
    unsigned D = 0;
    const std::vector<float> y = Interpolate(x, 4096, k.c, &D);
    EXPECT_EQ(D, DSP::TruePeakInterpolator::DelayFor(F, T)) << F << " " << T;
    for (size_t i = D; i < x.size(); ++i) ASSERT_EQ(x[i - D], y[i * F]) << F << " " << T << " " << i;
    for (size_t i = 1500 + 2 * T; i < x.size(); ++i)
      for (unsigned p = 0; p < F; ++p) {
        const double t = double(i) - D + double(p) / F;
        ASSERT_NEAR(0.7 * std::sin(2 * kPi * k.cycles * t + 0.4), y[i * F + p], k.tolerance)
            << F << " " << T << " " << k.cycles << ": " << i << " " << p;
      }
    for (unsigned block : {1u, 37u, 256u, 1000u}) EXPECT_EQ(y, Interpolate(x, block, k.c, &D)) << F << " " << block;
  }
}
