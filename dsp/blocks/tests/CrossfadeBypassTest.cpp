/*
 * Drives a crossfading switch through its phases on blocks of constant ones, so each output sample
 * equals the gain applied to it. The fixture holds the switch, a count of callback runs and the
 * two channel buffers. Each test builds the switch with Make, usually runs a short block so that
 * it counts as processing, then triggers it and checks samples, state and count. Phase lengths are
 * in frames.
 */
#include <gtest/gtest.h>

#include <vector>

#include "dsp/blocks/CrossfadeBypass.h"

namespace {

// A stereo switch with a counted callback and a block of ones to process.
struct CrossfadeBypassTest : ::testing::Test {
  // Must come before Run, since sw is null until then. The callback captures the fixture, which
  // owns the switch and so outlives it.
  void Make(unsigned fadeOut, unsigned hold, unsigned fadeIn) {
    sw.reset(new DSP::CrossfadeBypass(2, fadeOut, hold, fadeIn));
    sw->SetSwitchCallback([this] { ++switches; });
  }
  // Processes n frames of ones and returns channel 0 (channel 1 must match).
  std::vector<float> Run(unsigned n) {
    // Refilled on each call because Process overwrites the buffers in place.
    left.assign(n, 1.0f);
    right.assign(n, 1.0f);
    float* ch[2] = {left.data(), right.data()};
    sw->Process(n, ch);
    EXPECT_EQ(left, right);
    return left;
  }
  std::unique_ptr<DSP::CrossfadeBypass> sw;
  int switches = 0;
  std::vector<float> left, right;
};

TEST_F(CrossfadeBypassTest, TriggerWithoutAudioSwitchesAtOnce) {
  Make(256, 64, 256);
  sw->Trigger();
  EXPECT_EQ(1, switches);
  EXPECT_EQ(DSP::CrossfadeBypass::kIdle, sw->GetState());
  sw->MarkChanged();  // ignored while not processing
  std::vector<float> y = Run(32);
  EXPECT_EQ(std::vector<float>(32, 1.0f), y);
}

TEST_F(CrossfadeBypassTest, FullCycleFadeHoldFadeIn) {
  Make(256, 64, 128);
  // Without this block the trigger would switch at once, with no fade.
  Run(16);
  sw->Trigger();
  std::vector<float> y = Run(256);
  EXPECT_EQ(1, switches);
  EXPECT_EQ(DSP::CrossfadeBypass::kHolding, sw->GetState());
  EXPECT_EQ(1.0f, y[0]);
  for (unsigned i = 1; i < 256; ++i) ASSERT_LT(y[i], y[i - 1]) << i;
  // Needs a curve that flattens towards zero: a straight ramp would still be at 1/256, about
  // 0.004.
  EXPECT_LT(y[255], 1e-4f);

  // Silent until the change is marked, however long.
  EXPECT_EQ(std::vector<float>(1000, 0.0f), Run(1000));
  sw->MarkChanged();
  // Frames 0 to 63 finish the hold, 64 to 191 fade in starting from gain 0, and the last 10 pass
  // unchanged.
  y = Run(64 + 128 + 10);
  for (unsigned i = 0; i < 64; ++i) ASSERT_EQ(0.0f, y[i]) << i;
  EXPECT_EQ(0.0f, y[64]);
  for (unsigned i = 65; i < 64 + 128; ++i) ASSERT_GT(y[i], y[i - 1]) << i;
  for (unsigned i = 64 + 128; i < y.size(); ++i) ASSERT_EQ(1.0f, y[i]) << i;
  EXPECT_EQ(DSP::CrossfadeBypass::kIdle, sw->GetState());
  EXPECT_FALSE(sw->IsSwitching());
  EXPECT_EQ(1, switches);
}

TEST_F(CrossfadeBypassTest, RetriggersDuringPhases) {
  Make(32, 0, 32);
  Run(1);
  sw->Trigger();
  Run(10);
  sw->Trigger();  // during the fade-out: nothing
  // 10 + 22 frames complete the 32-frame fade-out, which runs the callback.
  Run(22);
  EXPECT_EQ(1, switches);
  sw->Trigger();  // while holding: the hold restarts and the callback runs again
  EXPECT_EQ(2, switches);
  sw->MarkChanged();
  Run(10);  // into the fade-in
  EXPECT_EQ(DSP::CrossfadeBypass::kFadingIn, sw->GetState());
  sw->Trigger();      // queued
  sw->MarkChanged();  // marks the queued cycle
  // 22 frames finish the current fade-in, then the queued cycle takes 32 down and 32 up, with no
  // hold, leaving 5 idle frames.
  std::vector<float> y = Run(22 + 32 + 32 + 5);
  EXPECT_EQ(3, switches);
  EXPECT_EQ(DSP::CrossfadeBypass::kIdle, sw->GetState());
  EXPECT_EQ(1.0f, y.back());
  EXPECT_LT(y[22 + 31], 0.01f);  // the second cycle went down
}

TEST_F(CrossfadeBypassTest, ResetDuringFadeOutCompletesSwitch) {
  Make(100, 10, 100);
  Run(5);
  sw->Trigger();
  // Stops halfway through the fade-out, so the callback is still due when Reset runs.
  Run(50);
  sw->Reset();
  EXPECT_EQ(1, switches);
  EXPECT_EQ(DSP::CrossfadeBypass::kIdle, sw->GetState());
  sw->Trigger();  // not processing again
  EXPECT_EQ(2, switches);
}

TEST_F(CrossfadeBypassTest, ZeroLengthsSwitchAtFirstBlock) {
  Make(0, 0, 0);
  Run(1);
  sw->Trigger();
  std::vector<float> y = Run(4);
  EXPECT_EQ(1, switches);
  EXPECT_EQ(std::vector<float>(4, 0.0f), y);
  sw->MarkChanged();
  y = Run(4);
  EXPECT_EQ(std::vector<float>(4, 1.0f), y);
  EXPECT_EQ(DSP::CrossfadeBypass::kIdle, sw->GetState());
}

TEST_F(CrossfadeBypassTest, AlternativeSignalReplacesSilence) {
  Make(4, 2, 4);
  std::vector<float> alt(64, 0.25f);
  float* altPtrs[2] = {alt.data(), alt.data()};
  std::vector<std::pair<unsigned, unsigned>> requests;
  sw->SetAlternativeSignal([&](unsigned off, unsigned n) {
    requests.emplace_back(off, n);
    return altPtrs;
  });
  Run(1);
  sw->Trigger();
  std::vector<float> y = Run(8);
  EXPECT_EQ(1.0f, y[0]);
  EXPECT_FLOAT_EQ((1 - 0.25f) * 0.5f + 0.25f, y[2]);  // g = 0.5 halfway down
  for (unsigned i = 4; i < 8; ++i) EXPECT_EQ(0.25f, y[i]);
  // The block is split where the fade-out ends: one request for the fade, one for the hold.
  ASSERT_EQ(2u, requests.size());
  EXPECT_EQ(std::make_pair(0u, 4u), requests[0]);
  EXPECT_EQ(std::make_pair(4u, 4u), requests[1]);
}

}  // namespace
