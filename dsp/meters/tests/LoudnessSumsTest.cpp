// The loudness sums taken two at a time against the same sums taken one
// after the other: the windows' sums and the loudness values to the bit.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "dsp/meters/LevelMeter.h"

using DSP::Meter::Level::LoudnessMeasure;
using DSP::Meter::Level::SlidingPower;

namespace {

uint64_t Bits(double v) {
  uint64_t b;
  std::memcpy(&b, &v, sizeof b);
  return b;
}

const unsigned kLengths[] = {1, 127, 128, 3, 64, 200, 5, 128, 77};

}  // namespace

// Windows whose blocks close at different points (the lengths of 400 ms
// and 3 s at 44.1 kHz are no multiples of 128) read the same sums pushed
// together as pushed one by one.
TEST(LoudnessSums, WindowsPushedTogetherEqualWindowsPushedAlone) {
  const struct {
    unsigned first, second;
  } cases[] = {{17640, 132300}, {19200, 144000}, {1, 130}, {300, 300}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.first << " and " << c.second);
    SlidingPower a1, b1, a2, b2;
    a1.Init(c.first);
    a2.Init(c.first);
    b1.Init(c.second);
    b2.Init(c.second);
    std::mt19937 rng(c.first);
    std::exponential_distribution<double> power(3.0);
    std::vector<double> values(400000);
    for (double& v : values) v = power(rng);
    unsigned mismatches = 0, reads = 0;
    size_t k = 0, pushed = 0;
    while (pushed < values.size()) {
      // Runs end on the grid where the sums are read.
      const unsigned toRead = SlidingPower::kStep - unsigned(pushed % SlidingPower::kStep);
      const unsigned n = unsigned(std::min<size_t>(std::min(kLengths[k++ % 9], toRead), values.size() - pushed));
      a1.PushRun(values.data() + pushed, n);
      b1.PushRun(values.data() + pushed, n);
      SlidingPower::PushRunPair(a2, b2, values.data() + pushed, n);
      pushed += n;
      if (pushed % SlidingPower::kStep == 0) {
        ++reads;
        mismatches += Bits(a1.Sum()) != Bits(a2.Sum());
        mismatches += Bits(b1.Sum()) != Bits(b2.Sum());
        mismatches += a1.Full() != a2.Full();
        mismatches += b1.Full() != b2.Full();
      }
    }
    EXPECT_GT(reads, 3000u);
    EXPECT_EQ(0u, mismatches);
  }
}

// Two channels accumulated together give the loudness of each accumulated
// after the other, with weights of the front and surround channels and a
// channel left out.
TEST(LoudnessSums, ChannelPairsEqualChannelsOneByOne) {
  const std::vector<float> weightSets[] = {{1.0f, 1.0f}, {1.0f, 1.41f, 1.41f}, {1.0f, 0.0f, 1.0f, 1.41f}};
  for (const std::vector<float>& w : weightSets) {
    const unsigned channels = unsigned(w.size());
    SCOPED_TRACE(testing::Message() << channels << " channels");
    LoudnessMeasure single(channels, 44100.0, w), paired(channels, 44100.0, w);
    std::mt19937 rng(channels);
    std::normal_distribution<float> noise(0.0f, 0.3f);
    std::vector<std::vector<float>> x(channels, std::vector<float>(SlidingPower::kStep));
    unsigned mismatches = 0;
    size_t k = 0;
    for (unsigned step = 0; step < 20000; ++step) {
      const unsigned n = std::min(std::min(kLengths[k++ % 9], SlidingPower::kStep), single.SamplesToStepEnd());
      const float gain = float(1 + (step / 500) % 4);
      for (auto& row : x)
        for (unsigned i = 0; i < n; ++i) row[i] = gain * noise(rng);
      for (unsigned c = 0; c < channels; ++c) single.Accumulate(c, x[c].data(), n);
      unsigned c = 0;
      for (; c + 1 < channels; c += 2) paired.AccumulatePair(c, x[c].data(), x[c + 1].data(), n);
      if (c < channels) paired.Accumulate(c, x[c].data(), n);
      const bool a = single.Advance(n), b = paired.Advance(n);
      ASSERT_EQ(a, b);
      if (a) {
        single.UpdateGated(true);
        paired.UpdateGated(true);
        mismatches += Bits(single.Integrated()) != Bits(paired.Integrated());
        mismatches += Bits(single.RangeLow()) != Bits(paired.RangeLow());
      }
      mismatches += Bits(single.Momentary()) != Bits(paired.Momentary());
      mismatches += Bits(single.ShortTerm()) != Bits(paired.ShortTerm());
    }
    EXPECT_GT(single.Steps(), 40u);
    EXPECT_GT(single.Integrated(), 0.0);
    EXPECT_EQ(0u, mismatches);
  }
}
