// The maximizer holds its ceiling by limiting: the output does not depend on
// the host's block size, the true peak stays under the ceiling with
// intersample prevention on, and the final clamp does not act outside "Soft".

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "ModulesTestSupport.h"
#include "PeakMeasures.h"
#include "dsp/modules/MaximizerProcessor.h"

using ModulesTest::TestHost;
using PeakMeasures::TestSignal;
typedef DSP::Shared::ZAV::Maximizer Processor;
typedef std::vector<std::vector<float>> Stereo;

namespace {

const char* const kModeNames[] = {"Soft", "Hard", "ZAV", "ZAV II", "ZAV III"};
const float kMarginDb = -1.0f;
const float kThresholdDb = -12.0f;

// Host block patterns compared with blocks of 4096, in two parts: a fixed
// size, or 0 for the varying one.
const unsigned kBlockPatterns[2][2] = {{32, 0}, {64, 512}};
const unsigned kVarying[] = {1, 37, 700, 128, 5, 333, 64, 1000};

struct Rendered {
  Stereo y;
  unsigned latency = 0;
  uint64_t clamped = 0;  // samples the maximizer's final clamp changed
};

// The signal through a maximizer at threshold -12 dB and margin -1 dBFS fed
// in host blocks of the pattern; the host's maximum block is the largest
// block it sends.
Rendered Render(unsigned mode, float fs, bool intersample, unsigned pattern, const Stereo& x) {
  const unsigned maxBlock = pattern ? pattern : 1000;
  TestHost host(maxBlock);
  Processor m(&host, fs, DSP::kChannelConfigStereo);
  host.Reserve(m.GetPoolMemorySize());
  m.SetFloatParam(DSP::kDSPThread, Processor::kThreshold, kThresholdDb);
  m.SetFloatParam(DSP::kDSPThread, Processor::kMargin, kMarginDb);
  m.SetEnumParam(DSP::kDSPThread, Processor::kMode, mode);
  m.SetBoolParam(DSP::kDSPThread, Processor::kPreventIntersampleClipping, intersample);
  Rendered run;
  run.latency = m.GetLatency(DSP::kDSPThread);
  run.y = x;
  ModulesTest::Buffers b(2, maxBlock);
  size_t k = 0;
  for (size_t pos = 0; pos < x[0].size();) {
    unsigned n = pattern ? pattern : kVarying[k++ % (sizeof kVarying / sizeof kVarying[0])];
    n = unsigned(std::min<size_t>(n, x[0].size() - pos));
    for (unsigned c = 0; c < 2; ++c) std::copy(x[c].begin() + pos, x[c].begin() + pos + n, b.data[c].begin());
    host.ProcessBlock(m, n, b.get());
    for (unsigned c = 0; c < 2; ++c) std::copy(b.data[c].begin(), b.data[c].begin() + n, run.y[c].begin() + pos);
    pos += n;
  }
  run.clamped = m.GetClampCount();
  return run;
}

const TestSignal kHostile[] = {TestSignal::kProgramme,  TestSignal::kSquare,    TestSignal::kQuarterRate45,
                               TestSignal::kBinaryNoise, TestSignal::kLoudNoise, TestSignal::kImpulses};
const size_t kHostileCount = sizeof kHostile / sizeof kHostile[0];

// Samples of each hostile signal.
size_t PartLength(float fs) { return size_t(0.03 * fs); }

// Every hostile signal for 30 ms in turn, then silence that lets the output
// run out.
Stereo Hostile(float fs, unsigned latency) {
  const size_t each = PartLength(fs);
  Stereo x(2);
  for (TestSignal s : kHostile) {
    Stereo part = PeakMeasures::Make(s, fs, each);
    for (unsigned c = 0; c < 2; ++c) x[c].insert(x[c].end(), part[c].begin(), part[c].end());
  }
  for (auto& c : x) c.resize(c.size() + latency + size_t(0.03 * fs), 0.0f);
  return x;
}

// How far over the ceiling (dB) the oracles may read the output of each
// signal: the programme carries noise bursts.
double Allowance(TestSignal s) {
  const bool fullBand = s == TestSignal::kBinaryNoise || s == TestSignal::kLoudNoise || s == TestSignal::kProgramme;
  return fullBand ? PeakMeasures::kFullBandNoiseAllowanceDb : PeakMeasures::kTruePeakAllowanceDb;
}

// The true peak (oracle: libsoxr or the long sinc) of the output of each
// hostile signal: the output from the signal's start, delayed by the
// latency, to the next one's.
std::vector<double> TruePeaksOfParts(const Stereo& y, float fs, unsigned latency, bool soxr) {
  const size_t each = PartLength(fs);
  std::vector<double> peaks(kHostileCount, 0.0);
  for (const auto& c : y) {
    const std::vector<double> up =
        soxr ? PeakMeasures::Upsample8xSoxr(c, PeakMeasures::kOraclePassband) : PeakMeasures::Upsample8xSinc(c, 1024);
    for (size_t k = 0; k < kHostileCount; ++k) {
      const size_t from = latency + k * each, to = k + 1 == kHostileCount ? c.size() : from + each;
      for (size_t i = 8 * from; i < 8 * to; ++i) peaks[k] = std::max(peaks[k], std::fabs(up[i]));
    }
  }
  return peaks;
}

unsigned LatencyOf(unsigned mode, float fs, bool intersample) {
  TestHost host(512);
  Processor m(&host, fs, DSP::kChannelConfigStereo);
  m.SetEnumParam(DSP::kDSPThread, Processor::kMode, mode);
  m.SetBoolParam(DSP::kDSPThread, Processor::kPreventIntersampleClipping, intersample);
  return m.GetLatency(DSP::kDSPThread);
}

float MaxDifference(const Stereo& a, const Stereo& b, size_t from) {
  float d = 0.0f;
  for (unsigned c = 0; c < 2; ++c)
    for (size_t i = from; i < a[c].size(); ++i) d = std::max(d, std::fabs(a[c][i] - b[c][i]));
  return d;
}

size_t AtCeiling(const Stereo& y, float ceiling) {
  size_t n = 0;
  for (const auto& c : y)
    for (float v : c) n += std::fabs(v) == ceiling;
  return n;
}

class MaximizerCeiling : public ::testing::TestWithParam<std::tuple<unsigned, float, bool, unsigned>> {};

std::string CaseName(const ::testing::TestParamInfo<MaximizerCeiling::ParamType>& info) {
  const char* const names[] = {"Soft", "Hard", "ZAV", "ZAV2", "ZAV3"};
  return std::string(names[std::get<0>(info.param)]) + "_" + std::to_string(int(std::get<1>(info.param))) +
         (std::get<2>(info.param) ? "_Intersample" : "") + "_Part" + std::to_string(std::get<3>(info.param));
}

}  // namespace

// Modes x rates x host block sizes: the output after the latency equals the
// run in blocks of 4096, the final clamp does not act (the 20:1 slope of
// "Soft" reaches its ceiling only through it), and with intersample
// prevention on the true peak of the output of each signal, 8 times
// oversampled by libsoxr and by the long sinc, stays within 0.1 dB of the
// margin (material with full-band noise within 0.3 dB). The first of the
// two parts checks the true peak and the clamp of the run in blocks of 4096.
TEST_P(MaximizerCeiling, LimitsAtEveryBlockSize) {
  const unsigned mode = std::get<0>(GetParam());
  const float fs = std::get<1>(GetParam());
  const bool intersample = std::get<2>(GetParam());
  const unsigned part = std::get<3>(GetParam());
  const float ceiling = std::pow(10.0f, kMarginDb / 20.0f);
  {
    const Stereo x = Hostile(fs, LatencyOf(mode, fs, intersample));
    const Rendered ref = Render(mode, fs, intersample, 4096, x);
    const std::string what = std::string(kModeNames[mode]) + " at " + std::to_string(int(fs)) +
                             (intersample ? " Hz, intersample prevention" : " Hz");
    if (part == 0 && mode != Processor::kSoft) {
      EXPECT_EQ(0u, ref.clamped) << what;
    }
    if (part == 0 && intersample) {
      for (bool soxr : {true, false}) {
        const std::vector<double> peaks = TruePeaksOfParts(ref.y, fs, ref.latency, soxr);
        const char* oracle = soxr ? "libsoxr" : "long sinc";
        for (size_t k = 0; k < kHostileCount; ++k) {
          const double db = PeakMeasures::ToDB(peaks[k]);
          EXPECT_LE(db, kMarginDb + Allowance(kHostile[k]))
              << what << ", " << PeakMeasures::Name(kHostile[k]) << ", " << oracle;
          std::printf("%s, %s: true peak %+.3f dBTP (%s)\n", what.c_str(), PeakMeasures::Name(kHostile[k]), db,
                      oracle);
        }
      }
      std::printf("%s: %zu samples at the ceiling, clamp count %llu\n", what.c_str(), AtCeiling(ref.y, ceiling),
                  (unsigned long long)ref.clamped);
    }
    for (unsigned pattern : kBlockPatterns[part]) {
      const Rendered run = Render(mode, fs, intersample, pattern, x);
      EXPECT_EQ(ref.latency, run.latency) << what << ", blocks of " << pattern;
      const float d = MaxDifference(ref.y, run.y, ref.latency);
      EXPECT_LE(d, 1e-6f) << what << ", blocks of " << pattern;
      if (mode != Processor::kSoft) {
        EXPECT_EQ(0u, run.clamped) << what << ", blocks of " << pattern;
      }
      if (d > 1e-6f)
        std::printf("%s, blocks of %u: differs by %.3g from blocks of 4096, %zu samples at the ceiling\n",
                    what.c_str(), pattern, d, AtCeiling(run.y, ceiling));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(ModesAndRates, MaximizerCeiling,
                         ::testing::Combine(::testing::Values(unsigned(Processor::kSoft), unsigned(Processor::kHard),
                                                              unsigned(Processor::kZAV), unsigned(Processor::kZAV2),
                                                              unsigned(Processor::kZAV3)),
                                            ::testing::Values(44100.0f, 48000.0f, 96000.0f, 192000.0f),
                                            ::testing::Bool(), ::testing::Values(0u, 1u)),
                         CaseName);

class MaximizerCeilingSine : public ::testing::TestWithParam<float> {};

// A steady sine 6 dB over the threshold comes out as a clean sine once the
// gain has settled, whatever the host block: limiting, not clipping.
TEST_P(MaximizerCeilingSine, SteadySineStaysClean) {
  {
    const float fs = GetParam();
    for (unsigned mode : {unsigned(Processor::kHard), unsigned(Processor::kZAV), unsigned(Processor::kZAV2),
                          unsigned(Processor::kZAV3)}) {
      const unsigned latency = LatencyOf(mode, fs, false);
      const size_t settle = latency + size_t(0.4 * fs), analysed = size_t(0.1 * fs);
      Stereo x(2, std::vector<float>(settle + analysed));
      for (size_t i = 0; i < x[0].size(); ++i)
        x[0][i] = x[1][i] = float(0.5 * std::sin(2 * PeakMeasures::kPi * 997.0 * double(i) / fs));
      for (unsigned pattern : {512u, 4096u}) {
        const Rendered run = Render(mode, fs, false, pattern, x);
        const std::vector<float> tail(run.y[0].begin() + settle, run.y[0].end());
        const double thdn = PeakMeasures::ThdN(tail, 997.0, fs);
        EXPECT_LT(thdn, -60.0) << kModeNames[mode] << " at " << fs << ", blocks of " << pattern;
        std::printf("%s at %d Hz, blocks of %u: THD+N %.1f dB\n", kModeNames[mode], int(fs), pattern, thdn);
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Rates, MaximizerCeilingSine, ::testing::Values(44100.0f, 96000.0f, 192000.0f));

// The measures themselves: the peak of an fs/4 sine sampled at 45 degrees
// lies 3 dB over its samples; a sine sampled on its crests reads its
// amplitude; the oracle's stream passes through the samples.
TEST(MaximizerCeilingOracle, TruePeakOfKnownSines) {
  const size_t n = 4096;
  std::vector<float> a(n, 0.0f), b(n, 0.0f);
  for (size_t i = 1024; i < 3072; ++i) {
    // Raised-cosine edges keep the band limit.
    const double w = std::min(1.0, std::min(double(i - 1024), double(3072 - i)) / 256.0);
    const double e = 0.5 - 0.5 * std::cos(PeakMeasures::kPi * w);
    a[i] = float(e * 0.5 * std::sin(PeakMeasures::kPi / 2 * double(i) + PeakMeasures::kPi / 4));
    b[i] = float(e * 0.5 * std::cos(2 * PeakMeasures::kPi * double(i) / 6.0));
  }
  auto oracle = [](const std::vector<float>& x) { return PeakMeasures::TruePeak8xSoxr(x); };
  for (double (*measure)(const std::vector<float>&) : {+oracle, &PeakMeasures::TruePeak8x}) {
    EXPECT_NEAR(PeakMeasures::ToDB(0.5), PeakMeasures::ToDB(measure(a)), 0.01);
    EXPECT_NEAR(PeakMeasures::ToDB(0.5), PeakMeasures::ToDB(measure(b)), 0.01);
  }
  const std::vector<double> up = PeakMeasures::Upsample8xSoxr(a, PeakMeasures::kOraclePassband);
  for (size_t i = 0; i < n; ++i) ASSERT_NEAR(a[i], up[8 * i], 1e-4) << i;
}

// The long sinc reconstructs tones up to 0.996 of the Nyquist frequency
// between their samples, where a window of a few hundred samples (and
// libsoxr, closed from 0.99) reads them low, and passes through the samples.
TEST(MaximizerCeilingOracle, LongSincReconstructsTonesToTheTopOfTheBand) {
  const size_t n = 16384, edge = 2048;
  for (double f : {0.5, 0.9, 0.99, 0.996}) {
    SCOPED_TRACE("tone at " + std::to_string(f) + " of the Nyquist frequency");
    auto tone = [&](double t) {
      const double w = std::min(1.0, std::min(t, double(n - 1) - t) / double(edge));
      return (0.5 - 0.5 * std::cos(PeakMeasures::kPi * std::max(0.0, w))) * 0.5 *
             std::sin(PeakMeasures::kPi * f * t + 0.3);
    };
    std::vector<float> x(n);
    for (size_t i = 0; i < n; ++i) x[i] = float(tone(double(i)));
    const std::vector<double> y = PeakMeasures::Upsample8xSinc(x, 1024);
    double worst = 0.0;
    for (size_t i = edge; i < n - edge; ++i)
      for (unsigned p = 0; p < 8; ++p) worst = std::max(worst, std::fabs(y[8 * i + p] - tone(double(i) + p / 8.0)));
    EXPECT_LT(worst, 0.5 * 0.003);
    for (size_t i = 0; i < n; ++i) ASSERT_EQ(double(x[i]), y[8 * i]) << i;
  }
}
