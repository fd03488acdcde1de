#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ModulesTestSupport.h"
#include "dsp/modules/AutoGain.h"

using namespace DSP;

namespace {
// Runs `seconds` of a sine through a module of gain `moduleGain` followed by
// the auto gain element; returns the last block's peak ratio output/input.
double RunModule(ModulesTest::TestHost& host, AutoGainElement& ag, float moduleGain, double seconds,
                 float inputLevel = 0.5f) {
  const unsigned block = 480;
  ModulesTest::Buffers in(2, block), out(2, block);
  double peakIn = 0, peakOut = 0;
  const unsigned blocks = unsigned(seconds * 48000 / block);
  for (unsigned b = 0; b < blocks; ++b) {
    peakIn = peakOut = 0;
    for (unsigned i = 0; i < block; ++i) {
      const float x = inputLevel * float(std::sin(2 * M_PI * 1000 * (b * block + i) / 48000.0));
      in.data[0][i] = in.data[1][i] = x;
      out.data[0][i] = out.data[1][i] = x * moduleGain;
    }
    ag.MeasureReference(int(block), in.get());
    host.ProcessBlock(ag, block, out.get());
    for (unsigned i = 0; i < block; ++i) {
      peakIn = std::max(peakIn, double(std::fabs(in.data[0][i])));
      peakOut = std::max(peakOut, double(std::fabs(out.data[0][i])));
    }
  }
  return peakIn > 0 ? peakOut / peakIn : 0.0;
}
}  // namespace

TEST(AutoGain, GainSettlesToMatchTheReference) {
  struct Case {
    float moduleGain;
    double expectedGain;
  } cases[] = {{0.5f, 2.0}, {2.0f, 0.5}, {0.01f, 10.0}, {100.0f, 0.03}, {0.0f, 10.0}};
  ModulesTest::TestHost host;
  for (const Case& c : cases) {
    AutoGainElement ag(&host, kChannelConfigStereo, 48000.0f);
    const double ratio = RunModule(host, ag, c.moduleGain, 8.0, c.moduleGain > 10 ? 0.005f : 0.5f);
    EXPECT_NEAR(ag.GetAutoGain().GetGain(), c.expectedGain, c.expectedGain * 0.02) << c.moduleGain;
    if (c.moduleGain > 0.05f && c.moduleGain < 5.0f) {
      EXPECT_NEAR(ratio, 1.0, 0.02) << c.moduleGain;
    }
  }
}

TEST(AutoGain, SilenceSnapsLevelsToZeroAndGainToUnity) {
  ModulesTest::TestHost host;
  AutoGainElement ag(&host, kChannelConfigStereo, 48000.0f);
  RunModule(host, ag, 0.5f, 2.0);
  EXPECT_GT(ag.GetAutoGain().GetGain(), 1.5f);
  RunModule(host, ag, 0.5f, 30.0, 0.0f);
  EXPECT_EQ(ag.GetAutoGain().GetReferenceLevel(), 0.0f);
  EXPECT_EQ(ag.GetAutoGain().GetOutputLevel(), 0.0f);
  EXPECT_EQ(ag.GetAutoGain().GetGain(), 1.0f);
}

TEST(AutoGain, BypassKeepsMeasuringWithoutScalingAndResetClears) {
  ModulesTest::TestHost host;
  AutoGainElement ag(&host, kChannelConfigStereo, 48000.0f);
  ag.SetBoolParam(kDSPThread, AutoGainElement::kBypass, true);
  const double ratio = RunModule(host, ag, 0.5f, 4.0);
  EXPECT_NEAR(ratio, 0.5, 1e-6);
  EXPECT_NEAR(ag.GetAutoGain().GetGain(), 2.0f, 0.05f);
  ag.Reset();
  EXPECT_EQ(ag.GetAutoGain().GetOutputLevel(), 0.0f);
  EXPECT_EQ(ag.GetAutoGain().GetGain(), 1.0f);
}

// Both measurements in one pass against the two one after the other, bit
// for bit: 1, 2 and 6 channels, lengths on and off a vector width and past a
// closed-form run, levels that rise into the closed form and fall through the
// floor.
TEST(AutoGain, MeasuringBothAtOnceGivesTheBitsOfEachAlone) {
  for (int channels : {1, 2, 6})
    for (int frames : {1, 7, 8, 9, 64, 509, 2500}) {
      ModulesTest::Buffers ref{unsigned(channels), unsigned(frames)}, out{unsigned(channels), unsigned(frames)};
      unsigned seed = unsigned(channels * 977 + frames);
      for (int c = 0; c < channels; ++c)
        for (int i = 0; i < frames; ++i) {
          seed = seed * 1664525u + 1013904223u;
          const float v = float(seed >> 8) / 16777216.0f - 0.5f;
          ref.data[c][i] = i % 13 < 6 ? v : 0.0f;
          out.data[c][i] = 0.3f * v;
        }
      AutoGain apart(channels, 48000.0f), both(channels, 48000.0f);
      for (int round = 0; round < 8; ++round) {
        apart.MeasureReference(frames, ref.get());
        apart.MeasureOutput(frames, out.get());
        both.MeasureBoth(frames, ref.get(), out.get());
        ASSERT_EQ(both.GetReferenceLevel(), apart.GetReferenceLevel()) << channels << " " << frames;
        ASSERT_EQ(both.GetOutputLevel(), apart.GetOutputLevel()) << channels << " " << frames;
      }
      // From silence the floor snaps both levels to zero alike.
      ModulesTest::Buffers quiet{unsigned(channels), unsigned(frames)};
      apart.MeasureReference(frames, quiet.get());
      apart.MeasureOutput(frames, quiet.get());
      both.MeasureBoth(frames, quiet.get(), quiet.get());
      ASSERT_EQ(both.GetReferenceLevel(), apart.GetReferenceLevel());
      ASSERT_EQ(both.GetOutputLevel(), apart.GetOutputLevel());
    }
}

// The follower in closed form against the per-sample recursion it replaces,
// over 40 s of stereo noise whose level jumps by 60 dB, falls to silence
// (through the floor) and comes back, in blocks shorter and longer than a
// run: the levels stay within 1e-4 of the float recursion's (whose own
// rounding drifts by 3e-5) and within 1e-6 of the recursion in double
// rounded to float at the ends of the blocks; silence ends on zero in both,
// and odd sample rates give finite levels.
TEST(AutoGain, ClosedFormFollowsThePerSampleRecursion) {
  const float rate = 48000.0f;
  const float alpha = float(1.0 - std::exp(-1.0 / double(rate)));
  auto plain = [alpha](float& y, int frames, float** x, int channels) {
    for (int i = 0; i < frames; ++i) {
      float s = 0.0f;
      for (int c = 0; c < channels; ++c) s += std::fabs(x[c][i]);
      y = y + (s - y) * alpha;
      if (y < AutoGain::kFloor) y = 0.0f;
    }
  };
  for (int block : {1, 37, 512, 4096}) {
    AutoGain fast(2, rate);
    float expected = 0.0f, exact = 0.0f;
    ModulesTest::Buffers buffer{2u, unsigned(block)};
    unsigned seed = 7;
    double worst = 0.0, worstExact = 0.0;
    const long total = long(40 * rate);
    for (long start = 0; start < total; start += block) {
      for (int i = 0; i < block; ++i) {
        const double t = double(start + i) / rate;
        const float level = t < 8 ? 0.3f : (t < 16 ? 0.0003f : (t < 30 ? 0.0f : 0.1f));
        for (int c = 0; c < 2; ++c) {
          seed = seed * 1664525u + 1013904223u;
          buffer.data[c][i] = level * (float(seed >> 8) / 8388608.0f - 1.0f);
        }
      }
      plain(expected, block, buffer.get(), 2);
      double y = exact;
      for (int i = 0; i < block; ++i) {
        y += (double(std::fabs(buffer.data[0][i])) + std::fabs(buffer.data[1][i]) - y) * double(alpha);
        if (y < AutoGain::kFloor) y = 0.0;
      }
      exact = float(y);
      fast.MeasureOutput(block, buffer.get());
      const float got = fast.GetOutputLevel();
      ASSERT_TRUE(std::isfinite(got));
      if (expected > 1e-7f) worst = std::max(worst, std::fabs(double(got) - expected) / expected);
      if (exact > 1e-7f) worstExact = std::max(worstExact, std::fabs(double(got) - exact) / exact);
      if (double(start) / rate > 29.0 && double(start + block) / rate < 30.0) {
        ASSERT_EQ(expected, 0.0f) << block;
        ASSERT_EQ(got, 0.0f) << block;
      }
    }
    EXPECT_LT(worst, 1e-4) << block;
    EXPECT_LT(worstExact, 1e-6) << block;
    EXPECT_GT(fast.GetOutputLevel(), 0.04f) << block;
  }
  for (float odd : {0.0f, 1e-30f, 1.0f, 1e6f, 1e30f, std::nanf("")}) {
    AutoGain g(2, odd);
    ModulesTest::Buffers buffer{2u, 2048u};
    for (int c = 0; c < 2; ++c)
      for (unsigned i = 0; i < 2048; ++i) buffer.data[c][i] = 0.5f;
    g.MeasureBoth(2048, buffer.get(), buffer.get());
    EXPECT_FALSE(std::isinf(g.GetOutputLevel())) << odd;
  }
}
