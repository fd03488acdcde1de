// The spectrum element: bin magnitudes against the window's gains, the band
// modes at 8192 points, the "Real Time" hold and its release, the timed and
// infinite averages, analyser users and averaging resets applied on the
// processing side, the four analysers of a stereo element.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Varnel/plugin/src/VarnelPlugin/DSP/Meters/SpectrumMeter.h"
#include "tests/support/HeapElementHost.h"

namespace {

using Ormelin::DSP::Meter::SpectrumMeter::TavroSpectrum;
using Ormelin::DSP::Meter::SpectrumMeter::TavroSpectrumMeterResult;

class Host : public TestSupport::HeapElementHost {
 public:
  Host() : HeapElementHost(4096) {}
  bool IsProcessing() override { return true; }
};

struct Fixture {
  Fixture(unsigned channels, int mode, float rate = 48000.0f)
      : rate(rate), element(&host, ::DSP::ChannelConfigForChannelCount(channels), mode, rate) {
    element.resultSignal.connect([this](TavroSpectrum*, const std::vector<TavroSpectrumMeterResult*>& b) {
      for (auto* r : b) {
        Record k;
        k.count = r->count;
        k.fftSize = r->fftSize;
        for (unsigned a = 0; a < 4; ++a)
          if (!r->spectra[a].empty()) k.spectra[a].assign(r->spectra[a].begin(), r->spectra[a].begin() + r->count);
        got.push_back(k);
      }
    });
    buffers.assign(channels, std::vector<float>(4096));
    for (auto& b : buffers) ptrs.push_back(b.data());
    element.StartDelivery();
  }
  void Set(unsigned index, unsigned v) {
    element.SetEnumParam(::DSP::kUIThread, index, v);
    Pump();
  }
  // Channel c gets amplitude amp[c] of a sine at `hz`.
  void Feed(std::vector<double> amp, double hz, uint64_t frames, unsigned block = 1024) {
    for (uint64_t done = 0; done < frames;) {
      const unsigned n = unsigned(std::min<uint64_t>(block, frames - done));
      for (unsigned c = 0; c < buffers.size(); ++c)
        for (unsigned i = 0; i < n; ++i)
          buffers[c][i] = float(amp[c] * std::sin(2.0 * M_PI * hz * double(position + i) / rate));
      element.Process(n, ptrs.data());
      element.UpdateUI();
      position += n;
      done += n;
    }
    Pump();
  }
  void Pump() {
    for (int i = 0; i < 2; ++i) {
      element.Process(0, nullptr);
      element.UpdateUI();
    }
  }
  struct Record {
    int count = 0, fftSize = 0;
    std::vector<float> spectra[4];
  };

  Host host;
  float rate;
  TavroSpectrum element;
  std::vector<std::vector<float>> buffers;
  std::vector<float*> ptrs;
  std::vector<Record> got;
  uint64_t position = 0;
};

double DB(double v) { return 20.0 * std::log10(std::max(v, 1e-30)); }

TEST(SpectrumMeter, ASineAtBinCentreReadsItsAmplitudeTimesCoherentGainOverRMS) {
  // Coherent gain over RMS of each window. This system's own rule: Blackman
  // is the standard window (0.42, 0.5, 0.08; side lobes at -58 dB), not the
  // form 0.58 - 0.5 cos x - 0.08 cos 2x (alpha +0.16 where the standard one
  // takes -0.16), whose side lobes reach -22.4 dB.
  struct Case {
    unsigned window;
    double ratio;
  };
  const Case cases[] = {{TavroSpectrum::kHann, 0.5 / std::sqrt(3.0 / 8.0)},
                        {TavroSpectrum::kHamming, 0.54 / std::sqrt(0.54 * 0.54 + 0.46 * 0.46 / 2)},
                        {TavroSpectrum::kBlackman, 0.42 / std::sqrt(0.42 * 0.42 + 0.25 / 2 + 0.08 * 0.08 / 2)},
                        {TavroSpectrum::kBartlett, 0.5 / std::sqrt(1.0 / 3.0)}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.window);
    Fixture f(1, 1);
    f.Set(TavroSpectrum::kWindowType, k.window);
    f.element.AddAnalyserUser(0);
    const unsigned bin = 100;
    f.Feed({0.5}, bin * 48000.0 / 4096, 4096 * 3);
    ASSERT_FALSE(f.got.empty());
    const auto& s = f.got.back();
    EXPECT_EQ(s.count, 2049);
    EXPECT_EQ(s.fftSize, 4096);
    EXPECT_NEAR(s.spectra[0][bin], 0.5 * k.ratio, 0.5 * k.ratio * 0.01);
    EXPECT_LT(s.spectra[0][bin + 20], 1e-3 * s.spectra[0][bin]);
  }
}

TEST(SpectrumMeter, AnalysersWithoutUsersCollectButDoNotAnalyse) {
  Fixture f(1, 1);
  f.Feed({0.5}, 1000.0, 4096 * 3);
  EXPECT_TRUE(f.got.empty());
  f.element.AddAnalyserUser(0);
  f.Feed({0.5}, 1000.0, 4096 * 2);
  EXPECT_FALSE(f.got.empty());
  EXPECT_EQ(f.element.GetAnalyserUsers(0), 1);
  f.element.RemoveAnalyserUser(0);
  f.element.RemoveAnalyserUser(0);  // never below zero
  f.Pump();
  EXPECT_EQ(f.element.GetAnalyserUsers(0), 0);
  EXPECT_FALSE(f.element.IsAnalyserEnabled(0));
  const size_t n = f.got.size();
  f.Feed({0.5}, 1000.0, 4096 * 3);
  EXPECT_EQ(f.got.size(), n);
}

// The UI thread only asks: users and averaging resets change on the
// processing side, in its next command pass.
TEST(SpectrumMeter, UserChangesWaitForTheProcessingSide) {
  Fixture f(2, 0);
  f.element.AddAnalyserUser(2);
  EXPECT_EQ(f.element.GetAnalyserUsers(2), 0);
  EXPECT_FALSE(f.element.IsAnalyserEnabled(2));
  f.element.Process(0, nullptr);
  EXPECT_EQ(f.element.GetAnalyserUsers(2), 1);
  EXPECT_TRUE(f.element.IsAnalyserEnabled(2));
  EXPECT_FALSE(f.element.IsAnalyserEnabled(0));
  f.element.RemoveAnalyserUser(2);
  EXPECT_TRUE(f.element.IsAnalyserEnabled(2));
  f.element.Process(0, nullptr);
  EXPECT_FALSE(f.element.IsAnalyserEnabled(2));
}

TEST(SpectrumMeter, AStereoElementHasFourAnalysers) {
  Fixture f(2, 0);
  ASSERT_FALSE(f.element.IsSingleAnalyser());
  for (unsigned a = 0; a < 4; ++a) f.element.AddAnalyserUser(a);
  const unsigned bin = 200;
  f.Feed({0.8, 0.2}, bin * 48000.0 / 4096, 4096 * 3);
  ASSERT_FALSE(f.got.empty());
  const auto& s = f.got.back();
  const double g = 0.5 / std::sqrt(3.0 / 8.0);
  const double expected[4] = {0.5, 0.3, 0.8, 0.2};  // mid, half the difference, left, right
  for (unsigned a = 0; a < 4; ++a) {
    ASSERT_EQ(s.spectra[a].size(), 2049u) << a;
    EXPECT_NEAR(s.spectra[a][bin], expected[a] * g, expected[a] * g * 0.01) << a;
  }
  // More than two channels: one analyser whatever the mode.
  Fixture six(6, 0);
  EXPECT_TRUE(six.element.IsSingleAnalyser());
}

TEST(SpectrumMeter, BandModesRunAt8192PointsAndReportTheSelectedSize) {
  struct Case {
    unsigned type, bands;
  };
  for (Case k : {Case{TavroSpectrum::kThirdOctave, 32}, Case{TavroSpectrum::kCritical, 26},
                 Case{TavroSpectrum::kOctave, 11}}) {
    SCOPED_TRACE(k.type);
    Fixture f(1, 1);
    f.Set(TavroSpectrum::kWindowSize, 1);  // 1024
    f.Set(TavroSpectrum::kType, k.type);
    f.element.AddAnalyserUser(0);
    f.Feed({0.5}, 1000.0, 8192 * 3);
    EXPECT_EQ(f.element.GetEffectiveFFTSize(), 8192u);
    EXPECT_EQ(f.element.GetSamplesPerResult(::DSP::kDSPThread), 512);
    ASSERT_FALSE(f.got.empty());
    const auto& s = f.got.back();
    EXPECT_EQ(s.count, int(k.bands));
    EXPECT_EQ(s.fftSize, 1024);
    // The band holding 1 kHz carries the sine's power: an amplitude of
    // 0.5 x (coherent gain / RMS) spread over its bins, square-summed.
    unsigned loudest = 0;
    for (unsigned b = 1; b < k.bands; ++b)
      if (s.spectra[0][b] > s.spectra[0][loudest]) loudest = b;
    EXPECT_GT(DB(s.spectra[0][loudest]), DB(0.5 / std::sqrt(2.0)) - 20.0);
    if (k.type == TavroSpectrum::kThirdOctave) {
      EXPECT_EQ(loudest, 16u);  // 806 to 1016 Hz
      EXPECT_EQ(s.spectra[0][30], 0.0f) << "bands 30 and 31 never complete at 48 kHz";
      EXPECT_EQ(s.spectra[0][31], 0.0f);
    }
  }
}

TEST(SpectrumMeter, RealTimeHoldFallsBy120dBPerSecond) {
  Fixture f(1, 1, 44100.0f);
  f.element.AddAnalyserUser(0);
  const unsigned bin = 100;
  f.Feed({0.5}, bin * 44100.0 / 4096, 4096 * 3, 2048);
  ASSERT_FALSE(f.got.empty());
  const double held = f.got.back().spectra[0][bin];
  // Silence: every frame the held peak falls by 120 x 2048 / 44100 dB.
  f.got.clear();
  f.Feed({0.0}, 1000.0, 2048 * 4, 2048);
  ASSERT_GE(f.got.size(), 3u);
  for (size_t i = 1; i < f.got.size(); ++i)
    EXPECT_NEAR(DB(f.got[i - 1].spectra[0][bin]) - DB(f.got[i].spectra[0][bin]), 120.0 * 2048 / 44100, 0.01) << i;
  EXPECT_LT(f.got.back().spectra[0][bin], held);
}

TEST(SpectrumMeter, AveragesOverTimeAndForEver) {
  const unsigned bin = 64;
  const double hz = bin * 48000.0 / 4096;
  const double g = 0.5 / std::sqrt(3.0 / 8.0);
  // "Infinite": one frame at 0.8, three at 0.4 read their mean.
  {
    Fixture f(1, 1);
    f.Set(TavroSpectrum::kOverlap, 0);
    f.Set(TavroSpectrum::kAverageWindowSize, TavroSpectrum::kInfinite);
    f.element.AddAnalyserUser(0);
    f.Feed({0.8}, hz, 4096, 4096);
    f.Feed({0.4}, hz, 3 * 4096, 4096);
    ASSERT_FALSE(f.got.empty());
    EXPECT_NEAR(f.got.back().spectra[0][bin], (0.8 + 3 * 0.4) / 4 * g, 0.005);
    // A reset of the averaging starts the mean again.
    f.element.ResetAveraging();
    f.Feed({0.2}, hz, 4096, 4096);
    EXPECT_NEAR(f.got.back().spectra[0][bin], 0.2 * g, 0.005);
  }
  // "1 sec" at 4096 points, no overlap: ceil(1 x 48000 / 4096 x 0.25) = 3
  // rows of one frame each; the output is the mean of the last three.
  {
    Fixture f(1, 1);
    f.Set(TavroSpectrum::kOverlap, 0);
    f.Set(TavroSpectrum::kAverageWindowSize, 1);
    f.element.AddAnalyserUser(0);
    EXPECT_EQ(f.element.GetHistoryRows(0), 3u);
    const double amps[] = {0.1, 0.2, 0.3, 0.4, 0.5};
    std::vector<double> read;
    for (double a : amps) {
      f.Feed({a}, hz, 4096, 4096);
      read.push_back(f.got.back().spectra[0][bin] / g);
    }
    EXPECT_NEAR(read[0], 0.1, 0.003);
    EXPECT_NEAR(read[1], 0.15, 0.003);
    EXPECT_NEAR(read[2], 0.2, 0.003);
    EXPECT_NEAR(read[3], 0.3, 0.003);
    EXPECT_NEAR(read[4], 0.4, 0.003);
  }
}

TEST(SpectrumMeter, ParametersReconfigureTheAnalyser) {
  Fixture f(1, 1);
  EXPECT_EQ(f.element.GetEffectiveFFTSize(), 4096u);
  EXPECT_EQ(f.element.GetOverlapCount(0), 2048u);
  EXPECT_EQ(f.element.GetSamplesPerResult(::DSP::kUIThread), 2048);
  f.Set(TavroSpectrum::kOverlap, 0);
  EXPECT_EQ(f.element.GetOverlapCount(0), 0u);
  f.Set(TavroSpectrum::kWindowSize, 0);
  f.Set(TavroSpectrum::kOverlap, 3);
  EXPECT_EQ(f.element.GetEffectiveFFTSize(), 512u);
  EXPECT_EQ(f.element.GetOverlapCount(0), 448u);
  EXPECT_EQ(f.element.GetOutputCount(0), 257u);
  EXPECT_EQ(f.element.GetSamplesPerResult(::DSP::kUIThread), 64);
  // The longest history: 10 s at the shortest hop fits what was reserved.
  f.Set(TavroSpectrum::kAverageWindowSize, 4);
  EXPECT_EQ(f.element.GetHistoryRows(0), unsigned(std::ceil(10.0 * 48000 / 64 * 0.25)));
}

}  // namespace
