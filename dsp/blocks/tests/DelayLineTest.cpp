/*
 * Checks that a delay line, run in place, returns its input a whole number of samples later for
 * different block lengths. SetDelaySamples chooses the length within the capacity; changing it, or
 * calling Reset, silences the stored samples, while setting the same length again keeps them.
 */
#include <gtest/gtest.h>

#include <vector>

#include "dsp/kernels/DelayLine.h"

namespace {

// Feeds `total` samples (an impulse at 0 followed by a ramp) in blocks of
// `block` and returns the output.
std::vector<float> Feed(DSP::DelayLine& d, unsigned total, unsigned block) {
  std::vector<float> x(total);
  for (unsigned i = 0; i < total; ++i) x[i] = i == 0 ? 100.0f : static_cast<float>(i);
  for (unsigned pos = 0; pos < total; pos += block) d.Process(std::min(block, total - pos), x.data() + pos);
  return x;
}

TEST(DelayLine, ExactDelayForAnyBlockSize) {
  for (unsigned delay : {0u, 1u, 7u, 64u}) {
    for (unsigned block : {1u, 3u, 7u, 64u, 200u}) {
      DSP::DelayLine d(48000, 10);
      d.SetDelaySamples(delay);
      std::vector<float> y = Feed(d, 300, block);
      for (unsigned i = 0; i < 300; ++i) {
        // With a delay of 7, outputs 0 to 6 are silence, output 7 is the impulse of 100 and output
        // 8 is 1.
        float want = i < delay ? 0.0f : (i == delay ? 100.0f : static_cast<float>(i - delay));
        ASSERT_EQ(want, y[i]) << "delay " << delay << " block " << block << " i " << i;
      }
    }
  }
}

TEST(DelayLine, SettingDelayAndCapacity) {
  DSP::DelayLine d(32000, 1);
  // 1 ms at 32000 Hz is 32 samples, the limit that the next request for 1000 is cut to.
  EXPECT_EQ(32u, d.GetCapacity());
  d.SetDelaySamples(1000);
  EXPECT_EQ(32u, d.GetDelaySamples());
  EXPECT_FLOAT_EQ(1.0f, d.GetDelayMs());

  // The same delay keeps the line's contents, another one silences it.
  d.SetDelaySamples(4);
  std::vector<float> x = {1, 2, 3, 4};
  d.Process(4, x.data());
  d.SetDelaySamples(4);
  std::vector<float> y(4, 0.0f);
  d.Process(4, y.data());
  EXPECT_EQ((std::vector<float>{1, 2, 3, 4}), y);
  // Puts nonzero samples in the line, so the zeros read after the change to 3 show that it was
  // cleared.
  x = {5, 6, 7, 8};
  d.Process(4, x.data());
  d.SetDelaySamples(3);
  y.assign(3, 0.0f);
  d.Process(3, y.data());
  EXPECT_EQ((std::vector<float>{0, 0, 0}), y);

  d.SetDelayMs(0.5f);
  EXPECT_EQ(16u, d.GetDelaySamples());
  d.SetDelayMs(5.0f);  // clamped to the largest delay
  EXPECT_FLOAT_EQ(1.0f, d.GetDelayMs());
  EXPECT_EQ(32u, d.GetDelaySamples());
  d.SetDelayMs(-2.0f);
  EXPECT_EQ(0u, d.GetDelaySamples());
  EXPECT_EQ(0.0f, d.GetDelayMs());

  // Raises the sample limit alone, so 100 samples are accepted although 1 ms is 32.
  d.SetMaxDelaySamples(100);
  d.SetDelaySamples(100);
  EXPECT_EQ(100u, d.GetDelaySamples());
  EXPECT_EQ(1.0f, d.GetMaxDelayMs());  // the millisecond bound is not changed
}

TEST(DelayLine, ResetSilencesButKeepsLength) {
  DSP::DelayLine d(1000, 10);
  d.SetDelaySamples(5);
  std::vector<float> x(5, 1.0f);
  d.Process(5, x.data());
  d.Reset();
  EXPECT_EQ(5u, d.GetDelaySamples());
  std::vector<float> y = {9, 9, 9, 9, 9, 9};
  // The sixth output is the first 9 fed in after Reset, which shows that the length of 5 survived.
  d.Process(6, y.data());
  EXPECT_EQ((std::vector<float>{0, 0, 0, 0, 0, 9}), y);
}

}  // namespace
