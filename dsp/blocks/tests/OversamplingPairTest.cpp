/*
 * Checks the up- and downsampling filter pair: filter lengths, the latency it reports, and which
 * calls it ignores. The round trip feeds signals through both directions block by block and
 * compares them with the input shifted by that latency. The alignment delay is tested on its own,
 * without a pair.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "dsp/blocks/OversamplingPair.h"

namespace {

const double kPi = 3.14159265358979323846;

TEST(OversamplingPair, FilterLengthsAndLatency) {
  DSP::OversamplingPair pair(2, 4, 256, {10, 80}, {10, 80});
  EXPECT_EQ(4u, pair.GetFactor());
  EXPECT_EQ(96u, pair.GetUp().GetTaps().size());
  EXPECT_EQ(84u, pair.GetDown().GetTaps().size());
  EXPECT_EQ(47, pair.GetUp().latency);
  EXPECT_EQ(41, pair.GetDown().latency);
  // Each filter delays by half its length less one, 96 / 2 - 1 = 47 and 84 / 2 - 1 = 41 high-rate
  // samples; (47 + 41) / 4 gives 22 frames, remainder 0.
  EXPECT_EQ(22u, pair.GetLatency().latency);
  EXPECT_EQ(0u, pair.GetLatency().remainder);
  for (const auto& a : pair.GetAlignment()) EXPECT_TRUE(a.buffer.empty());
}

// Up, then straight down again: a band-limited signal comes back delayed by
// the reported latency.
TEST(OversamplingPair, RoundTripDelaysByTheLatency) {
  for (unsigned L : {1u, 2u, 3u, 4u}) {
    SCOPED_TRACE(L);
    const unsigned block = 64, blocks = 40, channels = 2;
    DSP::OversamplingPair pair(channels, L, block, {10, 80}, {10, 80});
    const unsigned latency = pair.GetLatency().latency;
    std::vector<std::vector<float>> in(channels, std::vector<float>(block * blocks)), out = in;
    for (unsigned n = 0; n < block * blocks; ++n) {
      in[0][n] = static_cast<float>(std::sin(2 * kPi * 0.02 * n));
      in[1][n] = static_cast<float>(0.5 * std::cos(2 * kPi * 0.05 * n));
    }
    // Holds one block and is overwritten each time, so whatever the filters need from earlier
    // blocks must be kept in the pair.
    std::vector<float> high0(block * L), high1(block * L);
    float* high[2] = {high0.data(), high1.data()};
    for (unsigned b = 0; b < blocks; ++b) {
      float* ip[2] = {in[0].data() + b * block, in[1].data() + b * block};
      float* op[2] = {out[0].data() + b * block, out[1].data() + b * block};
      pair.Upsample(block, ip, high);
      pair.Downsample(block * L, high, op);
    }
    // Starting 100 frames past the latency leaves out the filters' start-up.
    for (unsigned c = 0; c < channels; ++c)
      for (unsigned n = latency + 100; n < block * blocks; ++n)
        ASSERT_NEAR(in[c][n - latency], out[c][n], 2e-3) << c << " " << n;
  }
}

TEST(OversamplingPair, AlignmentDelay) {
  DSP::OversamplingPair::Alignment a;
  a.buffer.assign(3, 0.0f);
  std::vector<float> x(20);
  for (unsigned i = 0; i < 20; ++i) x[i] = static_cast<float>(i + 1);
  std::vector<float> y(x);
  // The sizes add up to 20 and lie on both sides of the delay of 3, so samples must carry over
  // between calls.
  const unsigned chunks[] = {1, 5, 2, 7, 5};
  unsigned pos = 0;
  for (unsigned n : chunks) {
    a.Process(y.data() + pos, n);
    pos += n;
  }
  for (unsigned i = 0; i < 20; ++i) EXPECT_EQ(i < 3 ? 0.0f : x[i - 3], y[i]) << i;
  // Without the reset, z would begin with the held samples 18, 19, 20 instead of three zeros.
  a.Reset();
  std::vector<float> z(x);
  a.Process(z.data(), 20);
  EXPECT_EQ(y, z);

  // An empty buffer means no delay.
  DSP::OversamplingPair::Alignment none;
  std::vector<float> w(x);
  none.Process(w.data(), 20);
  EXPECT_EQ(x, w);
}

TEST(OversamplingPair, IgnoredCalls) {
  DSP::OversamplingPair pair(1, 4, 32, {10, 80}, {10, 80});
  std::vector<float> buffer(128, 0.25f), out(32, -1.0f);
  float* b[1] = {buffer.data()};
  float* o[1] = {out.data()};
  pair.Upsample(32, b, b);  // in place: untouched
  pair.Downsample(128, b, b);
  for (float v : buffer) EXPECT_EQ(0.25f, v);
  pair.Downsample(30, b, o);  // not a multiple of the factor
  for (float v : out) EXPECT_EQ(-1.0f, v);
}

}  // namespace
