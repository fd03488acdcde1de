/*
 * Tests the options of NodalDKBase and what the base class makes of them. The setters return the
 * options, so calls can be chained; times in milliseconds become sample counts at a given rate,
 * and the fade length drives the crossfade around a switch.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "dsp/blocks/CircuitOptions.h"

namespace {

using Base = VirtualAnalog::NodalDKBase;

Base::Options VintageOptions() {
  return Base::Options().SetFirstValue(50).SetHoldMs(0.2f).SetFadeMs(50).SetInputGainDb(-3.5f).SetUpdateIntervalMs(2).SetSmoothingMs(100);
}

TEST(NodalDKOptions, DefaultsSettersAndGain) {
  const Base::Options d;
  EXPECT_EQ(100.0f, d.firstValue);
  EXPECT_EQ(25.0f, d.holdMs);
  EXPECT_EQ(100.0f, d.fadeMs);
  EXPECT_EQ(1.0f, d.inputGain);
  EXPECT_EQ(0.5f, d.updateIntervalMs);
  EXPECT_EQ(100.0f, d.smoothingMs);

  const Base::Options v = VintageOptions();
  EXPECT_EQ(50.0f, v.firstValue);
  EXPECT_EQ(0.2f, v.holdMs);
  EXPECT_NEAR(std::pow(10.0, -3.5 / 20), v.inputGain, 1e-6);
  EXPECT_NEAR(0.668, v.inputGain, 1e-3);
  // -500 dB would be a gain of 1e-25, which a float can still hold, so the exact 0 shows that very
  // low levels are taken as silence.
  EXPECT_EQ(0.0f, Base::Options().SetInputGainDb(-500).inputGain);
  EXPECT_NEAR(0.501187, Base::Options().SetInputGainDb(-6).inputGain, 1e-5);
  EXPECT_EQ(0.0f, Base::Options().ClearInputGain().inputGain);
}

TEST(NodalDKBase, SampleCountsFromOptions) {
  const struct {
    Base::Options options;
    double rate;
    unsigned fade, hold, update;
  } cases[] = {
      {Base::Options(), 44100, 4410, 1103, 22},  // hold 1102.5 rounds away from zero
      {VintageOptions(), 48000, 2400, 10, 96},   // hold 9.6
      {Base::Options().SetUpdateIntervalMs(0.01f), 44100, 4410, 1103, 1},  // rounds to 0
      {Base::Options().SetUpdateIntervalMs(0.03f), 44100, 4410, 1103, 1},  // rounds to 1
      {Base::Options().SetUpdateIntervalMs(0.04f), 44100, 4410, 1103, 2},
  };
  // Counts are ms x rate / 1000, rounded: 0.5 ms at 44.1 kHz is 22.05 and gives 22, and 0.04 ms is
  // 1.764 and gives 2. The update interval is kept at 1 or more, so 0.01 ms with its 0.441 samples
  // still gives 1.
  for (const auto& c : cases) {
    EXPECT_EQ(c.fade, Base::FadeSamples(c.options, c.rate));
    EXPECT_EQ(c.hold, Base::HoldSamples(c.options, c.rate));
    Base base(3, c.options, c.rate);
    EXPECT_EQ(c.update, base.updateInterval);
    EXPECT_EQ(0u, base.updateCounter);
    EXPECT_EQ(3u, base.numChannels);
    EXPECT_EQ(c.rate, base.sampleRate);
    EXPECT_EQ(c.options.inputGain, base.inputGain);
    EXPECT_EQ(std::vector<float*>(3, nullptr), base.inputs);
    EXPECT_EQ(std::vector<uint64_t>(3, 0), base.counters);
  }
  // Two channels of 512 samples at 4 bytes each, 4096 bytes.
  EXPECT_EQ(2u * 512u * 4u, Base::RequiredScratchBytes(2, 512));
}

TEST(NodalDKBase, SwitchFadesOverTheOptionLength) {
  Base base(1, VintageOptions(), 48000);  // fade 2400 samples
  int switches = 0;
  base.crossfade.SetSwitchCallback([&] { ++switches; });
  // Without audio the switch happens at once.
  base.TriggerSwitch();
  EXPECT_EQ(1, switches);

  std::vector<float> block(600, 1.0f);
  float* ch[1] = {block.data()};
  base.crossfade.Process(600, ch);
  // Audio has run by now, so this switch waits for the fade-out and the count stays at 1 for the
  // moment.
  base.TriggerSwitch();
  std::vector<float> out;
  // Five blocks of 600 make 3000 samples, enough for the fade of 2400. The input is refilled with
  // ones each time because Process works in place, so the output is the gain itself: one half at
  // sample 1200 and zero after 2400.
  for (int b = 0; b < 5; ++b) {
    std::fill(block.begin(), block.end(), 1.0f);
    base.crossfade.Process(600, ch);
    out.insert(out.end(), block.begin(), block.end());
  }
  EXPECT_NEAR(0.5f, out[1200], 2e-3);
  EXPECT_LT(out[2399], 1e-5f);
  EXPECT_EQ(0.0f, out[2500]);
  EXPECT_EQ(2, switches);
}

}  // namespace
