#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "dsp/blocks/TransientDetector.h"

namespace {

const double kPi = 3.14159265358979323846;
const float kRate = 48000;
const unsigned kFFT = 1024, kOverlap = 4, kHop = 256;

struct Steps {
  std::vector<float> overall;
  std::vector<std::vector<float>> bands;
};

// Runs whole signals (one vector per channel) in blocks of four hops.
Steps Analyse(DSP::Transience& t, const std::vector<std::vector<float>>& x) {
  Steps s;
  const unsigned block = 4 * kHop;
  std::vector<float*> in(x.size());
  for (size_t pos = 0; pos + block <= x[0].size(); pos += block) {
    for (size_t c = 0; c < x.size(); ++c) in[c] = const_cast<float*>(x[c].data()) + pos;
    std::vector<float> overall(4);
    std::vector<std::vector<float>> bands(4, std::vector<float>(t.GetBandCount()));
    float* rows[4] = {bands[0].data(), bands[1].data(), bands[2].data(), bands[3].data()};
    t.Process(in.data(), block, 0, overall.data(), rows);
    for (int i = 0; i < 4; ++i) {
      s.overall.push_back(overall[i]);
      s.bands.push_back(bands[i]);
    }
  }
  return s;
}

// A sine whose period divides the hop: every full frame sees the same samples.
std::vector<float> Burst(double hz, size_t from, size_t to, size_t total, double level = 0.5) {
  std::vector<float> x(total, 0.0f);
  for (size_t n = from; n < to; ++n) x[n] = static_cast<float>(level * std::sin(2 * kPi * hz * n / kRate));
  return x;
}

TEST(Transience, BandLayout) {
  DSP::Transience t;
  t.Init(1, 1024, kFFT, kOverlap, 0, kRate, 0.1f);
  EXPECT_EQ(kHop, t.GetHop());
  EXPECT_EQ(513u, t.GetBins());
  EXPECT_NEAR(1 - std::exp(-1 / (0.1 * kRate / kHop)), t.GetRelease(), 1e-6);
  EXPECT_EQ(25u, t.GetBandCount());
  EXPECT_EQ(513, t.GetBandEdgeBins()[25]);  // the last band reaches the top bin
  EXPECT_EQ(2, t.GetBandEdgeBins()[1]);     // 100 Hz is bin 2.13
  EXPECT_EQ(0, t.GetBandBinRanges()[0]);
  EXPECT_EQ(512, t.GetBandBinRanges()[49]);
  EXPECT_EQ(2, t.GetCriticalBandBins()[1]);
  EXPECT_EQ(513, t.GetCriticalBandBins()[25]);
  EXPECT_FLOAT_EQ(50.0f, t.GetBandCentresHz()[0]);
  EXPECT_FLOAT_EQ(std::sqrt(510.0f * 630.0f), t.GetBandCentresHz()[5]);
  const struct {
    unsigned group, bands;
    float lastInnerEdge;
  } groups[] = {{1, 25, 15500}, {2, 13, 15500}, {3, 9, 15500}};
  for (const auto& g : groups) {
    t.SetBandResolution(g.group);
    EXPECT_EQ(g.bands, t.GetBandCount());
    EXPECT_EQ(g.lastInnerEdge, t.GetBandEdgesHz()[g.bands - 1]) << g.group;
    EXPECT_EQ(1000000.0f, t.GetBandEdgesHz()[g.bands]);
  }
  DSP::Transience w;
  w.InitForWindow(1, 4096, 4, 0, 44100, 0.05f, 0.1f);  // 0.7 * 2205 = 1543.5
  EXPECT_EQ(2048u, w.GetFFTSize());
  w.InitForWindow(1, 4096, 4, 0, 44100, 0.001f, 0.1f);  // 0.7 * 44
  EXPECT_EQ(32u, w.GetFFTSize());
}

// Band values interpolated across band centres: weights sum to 1 and the
// interpolation is exact on values linear in frequency between the centres.
TEST(Transience, BandsToBinsInterpolation) {
  for (unsigned group : {1u, 2u, 3u, 25u}) {
    SCOPED_TRACE(group);
    DSP::Transience t;
    t.SetBandResolution(group);
    t.Init(2, 1024, kFFT, kOverlap, 0, kRate, 0.1f);
    t.SetupBinMapping(2048);
    const unsigned B = t.GetBandCount(), bins = 1025;
    std::vector<float> constant(B, 0.37f), linear(t.GetBandCentresHz());
    std::vector<float> a(bins), b(bins);
    float* bandValues[2] = {constant.data(), linear.data()};
    float* binValues[2] = {a.data(), b.data()};
    t.BandsToBins(bandValues, binValues, 2);
    const auto& c = t.GetBandCentresHz();
    for (unsigned j = 0; j < bins; ++j) {
      ASSERT_NEAR(0.37f, a[j], 1e-5) << j;
      const double f = j * kRate / 2048.0;
      if (B < 2) continue;
      const double expected = std::min<double>(std::max<double>(f, c[0]), c[B - 1]);
      ASSERT_NEAR(expected, b[j], 1e-3 * expected) << j;
    }
  }
}

TEST(Transience, SteadySineDecaysWithTheRelease) {
  DSP::Transience t;
  t.Init(1, 1024, kFFT, kOverlap, 0, kRate, 0.1f);
  t.SetupBinMapping(kFFT);
  const size_t total = 60 * kHop;
  const Steps s = Analyse(t, {Burst(1500, 0, total, total)});
  const float r = t.GetRelease();
  const unsigned band = 11;  // 1480 .. 1720 Hz
  EXPECT_GT(s.bands[2][band], 1.0f);
  for (size_t i = 12; i + 1 < s.overall.size(); ++i) {
    EXPECT_NEAR(s.bands[i][band] * (1 - r), s.bands[i + 1][band], 1e-3 * s.bands[i][band]) << i;
    EXPECT_NEAR(s.overall[i] * (1 - r), s.overall[i + 1], 1e-3 * s.overall[i]) << i;
  }
}

TEST(Transience, BurstsRiseAtBothEndsAndLowBandsStayOutOfTheOverall) {
  const size_t total = 80 * kHop, from = 20 * kHop, to = 50 * kHop;
  DSP::Transience t;
  t.Init(1, 1024, kFFT, kOverlap, 0, kRate, 0.1f);
  t.SetupBinMapping(kFFT);
  const Steps s = Analyse(t, {Burst(1500, from, to, total)});
  const unsigned band = 11;
  // Step i analyses samples up to (i + 1) hops.
  EXPECT_EQ(0.0f, s.bands[18][band]);
  EXPECT_GT(s.bands[20][band], 1.0f);
  EXPECT_GT(s.overall[20], 0.1f);
  EXPECT_LT(s.bands[49][band], s.bands[45][band]);  // decaying while steady
  // The end counts too, once the window has left the burst.
  float bandAfter = 0, overallAfter = 0;
  for (size_t i = 50; i < 58; ++i) {
    bandAfter = std::max(bandAfter, s.bands[i][band]);
    overallAfter = std::max(overallAfter, s.overall[i]);
  }
  EXPECT_GT(bandAfter, 1.2f * s.bands[49][band]);
  EXPECT_GT(overallAfter, 1.2f * s.overall[49]);

  // Without release the overall value is sqrt(sum of the band values from
  // the eleventh band on / band count); a low burst (fourth band) has large
  // values there that must not count.
  DSP::Transience low;
  low.Init(1, 1024, kFFT, kOverlap, 0, kRate, 0.0f);
  low.SetupBinMapping(kFFT);
  const Steps l = Analyse(low, {Burst(375, from, to, total)});
  EXPECT_GT(l.bands[20][3], 1.0f);
  for (size_t i = 0; i < l.overall.size(); ++i) {
    double sum = 0;
    for (unsigned b = 10; b < 25; ++b) sum += l.bands[i][b];
    ASSERT_NEAR(std::sqrt(sum / 25), l.overall[i], 1e-3) << i;
  }
}

TEST(Transience, PerChannelScoresAndReset) {
  const size_t total = 60 * kHop, from = 20 * kHop, to = 40 * kHop;
  DSP::Transience t;
  t.Init(2, 1024, kFFT, kOverlap, 1, kRate, 0.0f);  // no release: values follow at once
  t.SetupBinMapping(kFFT);
  EXPECT_EQ(1.0f, t.GetRelease());
  const std::vector<std::vector<float>> x{Burst(1500, from, to, total), std::vector<float>(total, 0.0f)};
  const Steps s = Analyse(t, x);
  const unsigned band = 11;
  // One of two channels rises by far more than a factor of 8 in every bin.
  EXPECT_NEAR(0.5f, s.bands[20][band], 1e-6);
  EXPECT_NEAR(0.0f, s.bands[30][band], 1e-6);  // steady
  // Step 45: the three newest frames are silent, the older ones hold the
  // burst: every bin of the loud channel scores 0.7.
  EXPECT_NEAR(0.35f, s.bands[45][band], 1e-6);
  EXPECT_EQ(0.0f, s.bands[49][band]);  // both sides silent
  for (const auto& row : s.bands)
    for (float v : row) ASSERT_LE(v, 1.0f);

  // After Reset a silent run is not compared with the previous one.
  t.Reset();
  const std::vector<std::vector<float>> loud{Burst(1500, 0, 20 * kHop, 20 * kHop), Burst(3000, 0, 20 * kHop, 20 * kHop)};
  Analyse(t, loud);
  t.Reset();
  const Steps quiet = Analyse(t, {std::vector<float>(20 * kHop, 0.0f), std::vector<float>(20 * kHop, 0.0f)});
  for (size_t i = 0; i < quiet.bands.size(); ++i) {
    EXPECT_EQ(0.0f, quiet.overall[i]);
    for (float v : quiet.bands[i]) ASSERT_EQ(0.0f, v) << i;
  }
}

}  // namespace
