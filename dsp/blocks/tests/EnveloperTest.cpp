/*
 * Checks the envelope follower on constants, sines, copies, channel groups and side-by-side
 * channels. The settled output is the square root of 2 times the RMS, so a sine reads as its own
 * amplitude. The follower carries state from sample to sample, so levels are read after it
 * settles, and instances being compared are fed the same samples from the same starting state.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "dsp/blocks/Enveloper.h"

namespace {

const double kPi = 3.14159265358979323846;

// Returns the last output only. The signal is a plain function pointer, so lambdas passed here
// cannot capture.
float Settle(DSP::Enveloper& e, float (*signal)(int), int n) {
  float out = 0;
  for (int i = 0; i < n; ++i) out = e.Process(signal(i));
  return out;
}

TEST(Enveloper, ZerosAndConstants) {
  DSP::Enveloper e;
  for (int i = 0; i < 10; ++i) EXPECT_EQ(0.0f, e.Process(0.0f));
  // A constant of 0.5 has an RMS of 0.5 and settles near 0.7071.
  EXPECT_NEAR(std::sqrt(2.0f) * 0.5f, Settle(e, [](int) { return 0.5f; }, 20000), 1e-4);
  e.Reset();
  EXPECT_NEAR(std::sqrt(2.0f) * 0.25f, Settle(e, [](int i) { return (i % 2) ? -0.25f : 0.25f; }, 20000), 1e-4);
  e.Reset();
  EXPECT_EQ(0.0f, e.Process(0.0f));
}

TEST(Enveloper, SineInBandGivesItsAmplitude) {
  for (double f : {200.0, 1000.0, 5000.0}) {
    DSP::Enveloper e;
    float lo = 10, hi = 0;
    for (int i = 0; i < 48000; ++i) {
      const float v = e.Process(static_cast<float>(0.7 * std::sin(2 * kPi * f * i / 48000)));
      // Skips the first half second at 48000 Hz while the envelope settles; lo and hi then bound
      // its ripple as well as its level.
      if (i > 24000) {
        lo = std::min(lo, v);
        hi = std::max(hi, v);
      }
    }
    EXPECT_NEAR(0.7, lo, 0.02) << f;
    EXPECT_NEAR(0.7, hi, 0.02) << f;
  }
}

TEST(Enveloper, CopiesAndGroups) {
  DSP::Enveloper a, b;
  // Gives a some history, so b and c match it only if a copy takes the running state along.
  for (int i = 0; i < 100; ++i) a.Process(std::sin(i * 0.1f));
  b = a;
  DSP::Enveloper c(a);
  for (int i = 0; i < 50; ++i) {
    const float x = std::cos(i * 0.3f);
    const float va = a.Process(x);
    EXPECT_EQ(va, b.Process(x));
    EXPECT_EQ(va, c.Process(x));
  }

  DSP::Enveloper single;
  DSP::EnveloperGroup one(1), two(2);
  std::vector<float> sig(256), out1(256), out2(256);
  for (int i = 0; i < 256; ++i) sig[i] = std::sin(i * 0.05f);
  float* in1[1] = {sig.data()};
  // Both channels share one signal, so the group's result should equal the single envelope up to
  // rounding.
  float* in2[2] = {sig.data(), sig.data()};
  one.Process(256, in1, out1.data());
  two.Process(256, in2, out2.data());
  for (int i = 0; i < 256; ++i) {
    const float s = single.Process(sig[i]);
    EXPECT_EQ(s, out1[i]);
    EXPECT_NEAR(s, out2[i], 1e-6f);
  }
}

}  // namespace

// Channels two to a vector against each channel alone: the same bits for
// 1, 2, 3, 5, 6, 7 and 9 channels, in blocks of odd and even lengths from a
// single sample up (the short ones shorter than the two-channel kernel's
// pipeline).
TEST(Enveloper, ChannelsSideBySideGiveEachChannelsBits) {
  const unsigned lengths[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 64, 333, 512, 274};
  size_t total = 0;
  for (unsigned n : lengths) total += n;
  for (unsigned channels : {1u, 2u, 3u, 5u, 6u, 7u, 9u}) {
    std::vector<DSP::Enveloper> side(channels), alone(channels);
    std::vector<std::vector<float>> x(channels, std::vector<float>(total)), y(channels, std::vector<float>(total));
    // Frequency and level differ between neighbouring channels, so swapped lanes would show.
    for (unsigned c = 0; c < channels; ++c)
      for (size_t i = 0; i < total; ++i) x[c][i] = float(std::sin(0.013 * double(i) * (c + 1)) * (c % 2 ? 0.3 : 0.9));
    size_t at = 0;
    for (unsigned n : lengths) {
      std::vector<DSP::Enveloper*> e;
      std::vector<const float*> in;
      std::vector<float*> out;
      for (unsigned c = 0; c < channels; ++c) {
        e.push_back(&side[c]);
        in.push_back(x[c].data() + at);
        out.push_back(y[c].data() + at);
      }
      DSP::Enveloper::ProcessChannels(e.data(), channels, n, in.data(), out.data());
      at += n;
    }
    for (unsigned c = 0; c < channels; ++c) {
      std::vector<float> expected(total);
      // The reference runs all 1336 samples as one block, so the test also shows that cutting the
      // signal into blocks does not change the output.
      alone[c].ProcessBlock(unsigned(total), x[c].data(), expected.data());
      for (size_t i = 0; i < total; ++i) ASSERT_EQ(y[c][i], expected[i]) << channels << " " << c << " " << i;
    }
  }
}
