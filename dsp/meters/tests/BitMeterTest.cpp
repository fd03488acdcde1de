/*
 * Checks how a sample's magnitude maps to the 24 bit entries, then that the meter element applies
 * this to the first sample of a block and reports it per channel.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "dsp/meters/BitMeter.h"
#include "dsp/meters/tests/MeterTestSupport.h"

using namespace DSP;
using DSP::Meter::Bit::Bit;
using ElementTest::TestHost;

namespace {
// Lists the set bits among the lowest 24 in rising order, so a failure prints entry numbers.
std::vector<unsigned> Entries(uint32_t mask) {
  std::vector<unsigned> e;
  for (unsigned k = 0; k < 24; ++k)
    if (mask & (1u << k)) e.push_back(k);
  return e;
}
}  // namespace

TEST(BitMeter, SampleToEntries) {
  const std::vector<unsigned> all = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23};
  // Entry k stands for 2^-k and the sign is ignored. Half of the last step, 2^-24, still lands in
  // entry 23, while a quarter of it gives none.
  struct Case {
    float sample;
    std::vector<unsigned> entries;
  } cases[] = {
      {0.5f, {1}},
      {0.25f, {2}},
      {-0.25f, {2}},
      {std::ldexp(1.0f, -23), {23}},
      {std::ldexp(1.0f, -24), {23}},
      {std::ldexp(1.0f, -25), {}},
      {0.0f, {}},
      {0.9999999f, all},
      // Full scale and beyond saturate: every bit of the word is in use.
      {1.0f, all},
      {-1.0f, all},
      {4.0f, all},
  };
  for (const Case& c : cases) EXPECT_EQ(c.entries, Entries(Bit::MeasureSample(c.sample))) << c.sample;
}

TEST(BitMeter, ElementReadsFirstSampleOfBlock) {
  struct Case {
    ChannelConfig config;
    bool enable;
  } cases[] = {{kChannelConfigStereo, true}, {kChannelConfigMono, true}, {kChannelConfigStereo, false}};
  for (const Case& c : cases) {
    TestHost host;
    Bit bit(&host, c.config, 48000.0f);
    bit.enable();
    // Turning the parameter off must leave the entries at zero even though enable() was called.
    if (!c.enable) bit.SetBoolParam(kUIThread, Bit::kEnable, false);
    const unsigned channels = bit.GetNumChannels();
    ElementTest::Buffers b(channels, 16);
    b.data[0][0] = 0.5f;
    b.data[0][1] = 0.25f;  // not the first sample: ignored
    if (channels > 1) b.data[1][0] = 0.25f;
    host.ProcessBlock(bit, 16, b.get());
    std::vector<uint8_t> left, right;
    bit.getBits(left, right);
    ASSERT_EQ(24u, left.size());
    EXPECT_EQ(c.enable ? 1 : 0, left[1]);
    // Entry 2 would be set if the second sample, 0.25, were measured.
    EXPECT_EQ(0, left[2]);
    // In mono the right side repeats channel 0, so 0.5 shows in entry 1.
    EXPECT_EQ(c.enable ? 1 : 0, channels > 1 ? right[2] : right[1]);
    EXPECT_EQ(0, left[0]);
    // A block of zero frames changes nothing.
    host.ProcessBlock(bit, 0, b.get());
    std::vector<uint8_t> again, againRight;
    bit.getBits(again, againRight);
    EXPECT_EQ(left, again);
  }
}
