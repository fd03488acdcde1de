#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <complex>
#include <memory>
#include <thread>
#include <vector>

#include "dsp/meters/SpectrumMeter.h"
#include "dsp/meters/tests/MeterTestSupport.h"
#include "tests/support/LockCounter.h"

using namespace DSP;
using namespace DSP::Meter;
using namespace DSP::Meter::SpectrumMeter;
using ElementTest::AllocationCounter;
using ElementTest::TestHost;

namespace {

// Highest side lobe of a window relative to its main lobe, in dB, from a
// densely zero-padded transform.
double HighestSideLobeDB(unsigned type, unsigned n) {
  std::vector<float> w(n);
  MakeSpectrumWindow(type, n, w.data());
  const unsigned points = 16 * n;
  std::vector<double> mag(points / 2);
  for (unsigned k = 0; k < points / 2; ++k) {
    std::complex<double> s = 0;
    for (unsigned i = 0; i < n; ++i) s += double(w[i]) * std::polar(1.0, -2.0 * M_PI * k * i / points);
    mag[k] = std::abs(s);
  }
  unsigned k = 1;
  while (k < mag.size() && mag[k] < mag[k - 1]) ++k;  // walk down the main lobe to its first null
  double lobe = 0;
  for (; k < mag.size(); ++k) lobe = std::max(lobe, mag[k]);
  return 20.0 * std::log10(lobe / mag[0]);
}

struct SpectrumRun {
  explicit SpectrumRun(ChannelConfig config = kChannelConfigStereo, float rate = 48000.0f)
      : spectrum(&host, config, 0, Spectrum::StreamName(), rate), rate(rate) {
    spectrum.enable();
    sentry.reset(new MeterSubscriberSentry(spectrum.GetDelegate()));
    connection = spectrum.GetDelegate()->GetResultsSignal().connect(
        [this](MeterDSPHolder*, const std::vector<SpectrumMeterResult*>& rs) {
          for (SpectrumMeterResult* r : rs) {
            mid.assign(r->mid.begin(), r->mid.begin() + r->bins);
            left.assign(r->left.begin(), r->left.begin() + r->bins);
            side.assign(r->side.begin(), r->side.begin() + r->bins);
            fftSize = r->fftSize;
            ++results;
          }
        });
  }
  template <typename F>
  void Feed(unsigned frames, F f) {
    ElementTest::Buffers b(spectrum.GetNumChannels(), 1024);
    for (unsigned done = 0; done < frames;) {
      const unsigned n = std::min(1024u, frames - done);
      for (unsigned c = 0; c < spectrum.GetNumChannels(); ++c)
        for (unsigned i = 0; i < n; ++i) b.data[c][i] = f(c, position + i);
      host.ProcessBlock(spectrum, n, b.get());
      spectrum.UpdateUI();
      done += n;
      position += n;
    }
  }
  TestHost host;
  Spectrum spectrum;
  float rate;
  std::unique_ptr<MeterSubscriberSentry> sentry;
  ScopedConnection connection;
  std::vector<float> mid, left, side;
  unsigned fftSize = 0, results = 0;
  uint64_t position = 0;
};

}  // namespace

// This system's own rule: "Blackman" is the standard Blackman window,
// 0.42 - 0.5 cos x + 0.08 cos 2x, side lobes below -58 dB. The form
// 0.58 - 0.5 cos x - 0.08 cos 2x (the two-parameter form with alpha +0.16
// where the standard window takes -0.16) has its highest side lobe at
// -22.4 dB, above Hann's and Hamming's.
TEST(SpectrumWindow, SideLobes) {
  struct Case {
    unsigned type;
    double maxSideLobeDB;
  } cases[] = {{kBlackman, -58.0}, {kHann, -31.0}, {kHamming, -41.0}};
  for (const Case& c : cases) EXPECT_LT(HighestSideLobeDB(c.type, 256), c.maxSideLobeDB) << c.type;
}

TEST(SpectrumWindow, SquaresSumToLength) {
  for (unsigned type : {kHamming, kBlackman, kBartlett, kKaiser, kHann}) {
    std::vector<float> w(1024);
    MakeSpectrumWindow(type, 1024, w.data());
    double sq = 0;
    for (float v : w) sq += double(v) * v;
    EXPECT_NEAR(1024.0, sq, 0.01) << type;
  }
}

TEST(SpectrumMeterLinear, SineOnBinWithHann) {
  SpectrumRun run;
  run.spectrum.subscribe(0);
  const unsigned bin = 64;
  const double freq = bin * 48000.0 / 4096;
  run.Feed(48000, [&](unsigned, uint64_t i) { return MeterTest::Sine(1.0, freq, 48000, unsigned(i)); });
  ASSERT_GT(run.results, 0u);
  ASSERT_EQ(2049u, run.mid.size());
  EXPECT_NEAR(std::sqrt(2.0 / 3.0), run.mid[bin], 0.01);
  EXPECT_LT(run.mid[bin + 10], 1e-3);
  EXPECT_EQ(4096u, run.fftSize);
}

// This system's own rule, the standard Blackman window, as a tone of
// amplitude 1 reads through it: on a bin -2.37 dB (coherent gain over RMS),
// half a bin off -3.47 dB, and 4.5 bins from that its leakage reads -61.9 dB,
// so that a tone 50 dB lower there (reading -52.4 dB) shows. The alternative
// form above reads -1.40 and -3.07 dB and leaks -46.5 dB there, over it.
TEST(SpectrumMeterLinear, BlackmanReadsATonesAmplitudeAndLeaksLittle) {
  const struct Case {
    double bin;
    unsigned at;
    double db, tolerance;
  } cases[] = {{64.0, 64, -2.37, 0.02}, {64.5, 64, -3.47, 0.05}, {64.5, 69, -61.9, 1.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "tone at bin " << c.bin << ", read at " << c.at);
    SpectrumRun run;
    run.spectrum.SetEnumParam(kUIThread, Spectrum::kWindowType, kBlackman);
    run.spectrum.subscribe(0);
    const double freq = c.bin * 48000.0 / 4096;
    run.Feed(48000, [&](unsigned, uint64_t i) { return MeterTest::Sine(1.0, freq, 48000, unsigned(i)); });
    ASSERT_EQ(2049u, run.mid.size());
    EXPECT_NEAR(20.0 * std::log10(run.mid[c.at]), c.db, c.tolerance);
  }
}

TEST(SpectrumMeterLinear, OneChannelFeedsEveryAnalyzer) {
  SpectrumRun run(kChannelConfigMono);
  for (unsigned a = 0; a < 4; ++a) run.spectrum.subscribe(a);
  run.Feed(30000, [](unsigned, uint64_t i) { return MeterTest::Sine(0.5, 1500, 48000, unsigned(i)); });
  ASSERT_FALSE(run.side.empty());
  const unsigned peak = unsigned(std::lround(1500.0 * 4096 / 48000));
  EXPECT_GT(run.side[peak], 0.2f);
  EXPECT_NEAR(run.mid[peak], run.left[peak], 1e-6);
}

TEST(SpectrumMeterBands, CriticalRunsAtLargestSizeAndReportsSelected) {
  SpectrumRun run;
  run.spectrum.subscribe(0);
  run.spectrum.SetEnumParam(kUIThread, Spectrum::kType, Spectrum::kCritical);
  run.spectrum.SetEnumParam(kUIThread, Spectrum::kWindowSize, 0);
  // A sine of amplitude 1 at 1 kHz lands in the band 920..1080 Hz.
  run.Feed(48000, [](unsigned, uint64_t i) { return MeterTest::Sine(1.0, 1000, 48000, unsigned(i)); });
  ASSERT_EQ(26u, run.mid.size());
  EXPECT_EQ(512u, run.fftSize);
  unsigned best = 0;
  for (unsigned b = 1; b < 26; ++b)
    if (run.mid[b] > run.mid[best]) best = b;
  EXPECT_EQ(8u, best);
  EXPECT_EQ(256u, run.spectrum.getHopSize(kDSPThread));  // 512 at 50%
}

TEST(SpectrumMeterAverage, InfiniteMeanAndReset) {
  SpectrumRun run;
  run.spectrum.subscribe(0);
  run.spectrum.SetEnumParam(kUIThread, Spectrum::kAverageWindowSize, 5);
  const double freq = 64 * 48000.0 / 4096;
  // Half the time at amplitude 1, half at 0.5: the mean magnitude lies between.
  run.Feed(4096 * 20, [&](unsigned, uint64_t i) { return MeterTest::Sine(1.0, freq, 48000, unsigned(i)); });
  run.Feed(4096 * 20, [&](unsigned, uint64_t i) { return MeterTest::Sine(0.5, freq, 48000, unsigned(i)); });
  const double full = std::sqrt(2.0 / 3.0);
  EXPECT_NEAR(0.75 * full, run.mid[64], 0.03);
  run.spectrum.resetAverages();
  run.Feed(4096 * 4, [&](unsigned, uint64_t i) { return MeterTest::Sine(0.5, freq, 48000, unsigned(i)); });
  EXPECT_NEAR(0.5 * full, run.mid[64], 0.01);
}

TEST(SpectrumMeterAverage, OneSecondWindowForgetsOlderFrames) {
  // 44.1 kHz, 4096, 50%: six sub-averages of one frame each.
  SpectrumRun run(kChannelConfigStereo, 44100.0f);
  run.spectrum.subscribe(0);
  run.spectrum.SetEnumParam(kUIThread, Spectrum::kAverageWindowSize, 1);
  const double freq = 64 * 44100.0 / 4096;
  run.Feed(2048 * 20, [&](unsigned, uint64_t i) { return MeterTest::Sine(1.0, freq, 44100, unsigned(i)); });
  run.Feed(2048 * 12, [&](unsigned, uint64_t i) { return MeterTest::Sine(0.5, freq, 44100, unsigned(i)); });
  EXPECT_NEAR(0.5 * std::sqrt(2.0 / 3.0), run.mid[64], 0.01);
}

TEST(SpectrumMeterTokens, CountsAndSpectrumGoneFirst) {
  TestHost host;
  std::unique_ptr<Spectrum> s(new Spectrum(&host, kChannelConfigStereo, 0, Spectrum::StreamName(), 48000.0f));
  {
    SpectrumSubscriptionToken a(s.get(), 1);
    SpectrumSubscriptionToken b(std::move(a));
    EXPECT_EQ(1, s->GetSubscriberCount(1));
    SpectrumSubscriptionToken c;
    c = std::move(b);
    EXPECT_EQ(1, s->GetSubscriberCount(1));
  }
  EXPECT_EQ(0, s->GetSubscriberCount(1));
  s->unsubscribe(1);
  EXPECT_EQ(0, s->GetSubscriberCount(1));
  SpectrumSubscriptionToken late(s.get(), 2);
  s.reset();
  EXPECT_EQ(nullptr, late.GetSpectrum());
}

TEST(SpectrumMeterTransport, ProcessingNeverAllocates) {
  SpectrumRun run;
  for (unsigned a = 0; a < 4; ++a) run.spectrum.subscribe(a);
  run.host.offsets.reserve(4096);  // the test host's own record of sub-block offsets
  run.Feed(8192, [](unsigned c, uint64_t i) { return MeterTest::Sine(0.3, 700 + 200 * c, 48000, unsigned(i)); });
  ElementTest::Buffers b(2, 1024);
  unsigned allocations = 0;
  for (unsigned k = 0; k < 100; ++k) {
    AllocationCounter::Begin();
    run.host.ProcessBlock(run.spectrum, 1024, b.get());
    allocations += AllocationCounter::End();
    run.spectrum.UpdateUI();
  }
  EXPECT_EQ(0u, allocations);
  EXPECT_GT(run.results, 20u);
}

// The UI copies the display while an audio thread runs blocks that only try
// the processing mutex: no block is skipped for a copy, the processing side
// waits on nothing, and each copy is one whole display of the sine.
TEST(SpectrumMeterCopy, UICopiesNeverHoldTheProcessingSide) {
  SpectrumRun run;
  run.spectrum.subscribe(0);
  run.host.offsets.reserve(1 << 16);
  const unsigned bin = 64;  // an FFT bin at the default size of 4096
  auto sine = [](unsigned, uint64_t i) { return MeterTest::Sine(0.5, 48000.0 * bin / 4096, 48000, unsigned(i)); };
  run.Feed(16384, sine);
  std::atomic<bool> stop{false};
  std::atomic<unsigned> skipped{0}, blocks{0};
  TestSupport::LockCounts locks;
  std::thread audio([&] {
    ElementTest::Buffers b(2, 256);
    uint64_t position = 16384;
    TestSupport::LockCounter::Begin();
    while (!stop.load()) {
      for (unsigned c = 0; c < 2; ++c)
        for (unsigned i = 0; i < 256; ++i) b.data[c][i] = sine(c, position + i);
      if (run.host.TryProcessBlock(run.spectrum, 256, b.get())) {
        position += 256;
        ++blocks;
      } else {
        ++skipped;
      }
    }
    locks = TestSupport::LockCounter::End();
  });
  std::vector<float> copy(4097);
  unsigned copies = 0, whole = 0;
  while (blocks.load() < 400) {
    unsigned bins = 0, type = 0;
    if (run.spectrum.copySpectrum(copy.data(), bins, type, 0, copies % 2 == 0)) {
      ++copies;
      unsigned peak = 0;
      for (unsigned k = 1; k < bins; ++k)
        if (copy[k] > copy[peak]) peak = k;
      whole += bins == 2049 && peak == bin;
    }
  }
  stop = true;
  audio.join();
  EXPECT_EQ(skipped.load(), 0u);
  EXPECT_EQ(locks.blocking, 0u);
  EXPECT_EQ(locks.failedTries, 0u);
  EXPECT_GT(copies, 0u);
  EXPECT_EQ(whole, copies);
}
