#include <gtest/gtest.h>

#include <cmath>

#include "dsp/meters/GainElement.h"
#include "dsp/meters/tests/MeterTestSupport.h"

using DSP::ChannelConfigForChannelCount;
using DSP::kChannelConfigMono;
using DSP::kChannelConfigStereo;
using DSP::kUIThread;
using DSP::ChannelConfig;
typedef DSP::Gain::Gain GainElement;
using ElementTest::TestHost;

namespace {
struct GainRun {
  explicit GainRun(uint32_t mode = GainElement::kInput, ChannelConfig config = kChannelConfigStereo)
      : gain(&host, config, String(), checked_value<value_range<float>>(), mode, 48000.0f) {}
  // Processes a block of ones and returns it.
  ElementTest::Buffers Block(unsigned n) {
    ElementTest::Buffers b(gain.GetNumChannels(), n);
    for (auto& c : b.data) std::fill(c.begin(), c.end(), 1.0f);
    host.ProcessBlock(gain, n, b.get());
    return b;
  }
  TestHost host;
  GainElement gain;
};
}  // namespace

TEST(GainElement, LockedGainWithOffsetAndUnlock) {
  GainRun run;
  EXPECT_EQ(String("Gain"), run.gain.GetName());
  run.gain.SetFloatParam(kUIThread, GainElement::kInputLocked, -6.0f);
  run.gain.SetFloatParam(kUIThread, GainElement::kInputLockedOffset, 2.0f);
  run.gain.SetFloatParam(kUIThread, GainElement::kInputLeft, -12.0f);
  auto b = run.Block(64);  // first block: no fade
  EXPECT_NEAR(std::pow(10.0, -6.0 / 20), b.data[0][0], 1e-5);
  EXPECT_NEAR(std::pow(10.0, -4.0 / 20), b.data[1][63], 1e-5);
  // Unlocking moves to the left and right values, faded over 32 samples.
  run.gain.SetBoolParam(kUIThread, GainElement::kInputLock, false);
  b = run.Block(64);
  const float from = float(std::pow(10.0, -6.0 / 20)), to = float(std::pow(10.0, -12.0 / 20));
  EXPECT_GT(b.data[0][0], to);
  EXPECT_LT(b.data[0][0], from);
  EXPECT_NEAR(from + (to - from) * 0.0006f, b.data[0][0], 1e-4);
  EXPECT_NEAR(to, b.data[0][32], 1e-6);
  EXPECT_NEAR(1.0f, b.data[1][40], 1e-6);  // "Gain Input Right" is 0 dB
}

TEST(GainElement, ShortBlockFadesLinearlyAndResetJumps) {
  GainRun run(GainElement::kOutput);
  run.Block(16);
  run.gain.SetFloatParam(kUIThread, GainElement::kOutputLocked, -20.0f);
  auto b = run.Block(16);
  EXPECT_NEAR(1.0f + (0.1f - 1.0f) * 15.0f / 16.0f, b.data[0][15], 1e-4);
  b = run.Block(16);
  EXPECT_NEAR(0.1f, b.data[0][0], 1e-5);
  run.gain.Reset();
  run.gain.SetFloatParam(kUIThread, GainElement::kOutputLocked, 0.0f);
  b = run.Block(64);
  EXPECT_NEAR(1.0f, b.data[0][0], 1e-6);
}

TEST(GainElement, RolesRangesAndLayouts) {
  GainRun input;
  input.gain.SetFloatParam(kUIThread, GainElement::kInputLocked, -144.0f);
  input.gain.SetFloatParam(kUIThread, GainElement::kOutputLocked, -10.0f);  // not this role
  auto b = input.Block(8);
  EXPECT_NEAR(6.3e-8, b.data[0][0], 1e-9);
  EXPECT_GT(b.data[0][0], 0.0f);

  GainRun bypass(GainElement::kBypass);
  bypass.gain.SetFloatParam(kUIThread, GainElement::kBypassGain, -20.0f);
  b = bypass.Block(8);
  EXPECT_NEAR(0.1f, b.data[0][0], 1e-6);
  EXPECT_NEAR(0.1f, b.data[1][0], 1e-6);

  GainRun mono(GainElement::kInput, kChannelConfigMono);
  mono.gain.SetFloatParam(kUIThread, GainElement::kInputLocked, -6.0f);
  mono.gain.SetFloatParam(kUIThread, GainElement::kInputLockedOffset, 6.0f);
  EXPECT_NEAR(std::pow(10.0, -6.0 / 20), mono.Block(8).data[0][0], 1e-5);

  GainRun wide(GainElement::kInput, ChannelConfigForChannelCount(3));
  wide.gain.SetFloatParam(kUIThread, GainElement::kInputLocked, -6.0f);
  EXPECT_EQ(1.0f, wide.Block(8).data[2][0]);
}
