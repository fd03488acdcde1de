// The vintage compressor deliverable through its entry: steady tones at
// 20:1, with and without its gain compensation, as a host sets them.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "HostSupport.h"

using namespace HostTest;

// A tone 12.6 or 25 dB reduced loses that much with "Auto Gain
// Compensation" off; on, it comes back to its input level over half a
// second, up to +20 dB, so that only the reduction beyond 20 dB stays.
TEST(VintageCompressorHost, SteadyTonesLoseTheRatiosReductionLessTheCompensation) {
  Library& library = Load("TsTavro7VintageCompressor");
  struct Row {
    double dbfs;
    bool compensate;
    double lossDb;
  } rows[] = {{-20.0, false, 12.6}, {-6.0, false, 25.0}, {-20.0, true, 0.0}, {-6.0, true, 5.0}};
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.dbfs << " dBFS, compensation " << r.compensate);
    Instance instance(library);
    ASSERT_EQ(instance.Set(instance.Index("VComp Threshold"), -32.7f), kPluginDone);
    ASSERT_EQ(instance.Set(instance.Index("VComp Ratio"), 20.0f), kPluginDone);
    ASSERT_EQ(instance.Set(instance.Index("VComp Auto Gain Compensation"), r.compensate ? 1.0f : 0.0f), kPluginDone);
    const unsigned frames = 4 * 48000, from = frames - 24000;
    Audio audio(2, std::vector<float>(frames));
    for (unsigned n = 0; n < frames; ++n)
      audio[0][n] = audio[1][n] = float(std::pow(10.0, r.dbfs / 20.0) * std::sin(2.0 * M_PI * 1000.0 * n / 48000.0));
    const Audio input = audio;
    instance.Process(audio, 512);
    for (unsigned c = 0; c < 2; ++c) {
      double in = 0.0, out = 0.0;
      for (unsigned n = from; n < frames; ++n) {
        in += double(input[c][n]) * input[c][n];
        out += double(audio[c][n]) * audio[c][n];
      }
      EXPECT_NEAR(-10.0 * std::log10(out / in), r.lossDb, 0.3) << "channel " << c;
    }
  }
}
