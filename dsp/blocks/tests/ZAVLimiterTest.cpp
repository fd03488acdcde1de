#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "BlocksTestSupport.h"
#include "dsp/blocks/ZAVLimiter.h"

namespace {

using DSP::Shared::ZAV::ZAVLimiter;

TEST(ZAVLimiter, SettingsAndLatency) {
  ZAVLimiter l(0, false);
  l.Init(2, 512, 48000.0f);
  l.SetLevelDb(-6.0f);
  EXPECT_NEAR(0.501187, l.GetLevelGain(), 1e-5);
  l.SetLevelDb(-400.0f);
  EXPECT_EQ(0.0f, l.GetLevelGain());
  l.SetCharacter(0.5f);
  // Look-ahead: twice the release hold 0.002 x sqrt(x) s plus 1.5 times the
  // 6 ms smoothing.
  EXPECT_EQ(2u * unsigned(std::lround(0.002 * 0.5 * std::sqrt(0.5) * 48000.0)) + 3u * 288u / 2u, l.lookaheadDelay);
  EXPECT_EQ(960u, l.secondDelay);
  EXPECT_EQ(l.lookaheadDelay, l.GetLatency());
  l.secondStageOn = true;
  EXPECT_EQ(l.lookaheadDelay + 960u, l.GetLatency());
}

TEST(ZAVLimiter, DelaysQuietSignalsAndHoldsTheLevel) {
  ZAVLimiter l(0, false);
  l.Init(2, 256, 44100.0f);
  l.SetLevelDb(0.0f);
  l.SetCharacter(0.5f);
  const unsigned d = l.lookaheadDelay;

  // Below the level: the input comes out unchanged, delayed by the look-ahead.
  BlocksTest::Planar x(2, 256), y(2, 256);
  for (int i = 0; i < 256; ++i) x.data[0][i] = x.data[1][i] = float(0.5 * std::sin(0.05 * i));
  l.Process(x.get(), 256, y.get());
  for (unsigned i = d; i < 256; ++i) ASSERT_FLOAT_EQ(x.data[0][i - d], y.data[0][i]);

  // Loud bursts never pass the level, in place and across blocks, and the
  // gain recovers afterwards.
  l.Reset();
  BlocksTest::Noise noise(5);
  float peak = 0.0f;
  BlocksTest::HeapCounter::Begin();
  for (int b = 0; b < 40; ++b) {
    for (int i = 0; i < 256; ++i) {
      const float g = b < 20 ? 3.0f : 0.25f;
      x.data[0][i] = g * noise();
      x.data[1][i] = 0.5f * g * noise();
    }
    l.Process(x.get(), 256, x.get());
    for (auto& ch : x.data)
      for (float v : ch) peak = std::max(peak, std::fabs(v));
  }
  EXPECT_EQ(0u, BlocksTest::HeapCounter::End());
  EXPECT_LE(peak, 1.0f);
  EXPECT_GT(peak, 0.9f);
  float tail = 0.0f;
  for (float v : x.data[0]) tail = std::max(tail, std::fabs(v));
  EXPECT_GT(tail, 0.15f);  // releasing: the quiet part is coming back
}

}  // namespace
