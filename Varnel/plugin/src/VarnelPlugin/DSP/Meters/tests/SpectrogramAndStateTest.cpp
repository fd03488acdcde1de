// The streaming spectrogram element (column sizes, hops, dB floor, channel
// average, sample positions, resets) and the spectrum state element.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Varnel/plugin/src/VarnelPlugin/DSP/Meters/SpectrumState.h"
#include "Varnel/plugin/src/VarnelPlugin/DSP/Meters/StreamingSpectrogram.h"
#include "math/FFTPool.h"
#include "tests/support/HeapElementHost.h"

namespace {

using Ormelin::DSP::Meter::SpectrumState::SpectrumState;
using Ormelin::DSP::Meter::StreamingSpectrogram::StreamingSpectrogram;
using Ormelin::DSP::Meter::StreamingSpectrogram::StreamingSpectrogramMeterResult;

// Blocks go up to 4096 frames, the same limit as the fixture's buffers.
class Host : public TestSupport::HeapElementHost {
 public:
  Host() : HeapElementHost(4096) {}
  bool IsProcessing() override { return true; }
};

// Holds copies of the result's fields, because the signal hands over only pointers to records. The
// field order must match the braced list in the fixture's handler.
struct Column {
  std::vector<float> values;
  int64_t position;
  bool valid;
  int samplesPerColumn, resetCount;
};

struct Fixture {
  explicit Fixture(unsigned channels, Util::FFTPool* pool = nullptr)
      : element(&host, ::DSP::ChannelConfigForChannelCount(channels), pool, 48000.0f) {
    element.resultSignal.connect([this](StreamingSpectrogram*, const std::vector<StreamingSpectrogramMeterResult*>& b) {
      for (auto* r : b) got.push_back({r->column, r->position, r->positionValid, r->samplesPerColumn, r->resetCount});
    });
    // ptrs points into these vectors, so they must not be resized afterwards. A block given to
    // Feed may not exceed 4096 frames.
    buffers.assign(channels, std::vector<float>(4096));
    for (auto& b : buffers) ptrs.push_back(b.data());
    element.StartDelivery();
    Pump();
  }
  void Set(unsigned index, unsigned v) {
    element.SetEnumParam(::DSP::kUIThread, index, v);
    Pump();
  }
  // Runs both sides twice without audio, so that a setting or a record needing another trip
  // between them has arrived before a test looks. The sample position does not move.
  void Pump() {
    for (int i = 0; i < 2; ++i) {
      element.Process(0, nullptr);
      element.UpdateUI();
    }
  }
  // Feeds a sine per channel, with one entry of amp for each. The phase follows position, so it
  // stays continuous over blocks and calls.
  void Feed(std::vector<double> amp, uint64_t frames, unsigned block, unsigned bin = 64) {
    // The frequency sits on a bin centre of the current FFT size, so a size must be set before
    // feeding: bin 64 of 4096 points is 750 Hz.
    const double hz = bin * 48000.0 / element.GetFFTSize();
    for (uint64_t done = 0; done < frames;) {
      const unsigned n = unsigned(std::min<uint64_t>(block, frames - done));
      for (unsigned c = 0; c < buffers.size(); ++c)
        for (unsigned i = 0; i < n; ++i)
          buffers[c][i] = float(amp[c] * std::sin(2.0 * M_PI * hz * double(position + i) / 48000.0));
      // Gives the position of the block's first sample, so it must be set before Process and
      // before position advances. The offset of 100000 tells an override apart from a plain count
      // from zero.
      element.positionOverride = checked_value<int64_t>(int64_t(position) + 100000);
      element.Process(n, ptrs.data());
      element.UpdateUI();
      position += n;
      done += n;
    }
    Pump();
  }

  // Must stay declared before element, which takes its address on construction and is destroyed
  // before it.
  Host host;
  StreamingSpectrogram element;
  std::vector<std::vector<float>> buffers;
  std::vector<float*> ptrs;
  std::vector<Column> got;
  uint64_t position = 0;
};

TEST(StreamingSpectrogram, SizesAndHops) {
  struct Case {
    unsigned size, overlap;
    unsigned n, overlapCount, hop;
  };
  // Size index s gives 512 << s points. Overlap index k above 0 gives a hop of n >> (k - 1): size
  // 3 with overlap 3 is 4096 points and a hop of 4096 >> 2 = 1024. Index 0 means no overlap, so
  // the hop is the whole frame.
  const Case cases[] = {{3, 3, 4096, 3072, 1024}, {0, 5, 512, 480, 32}, {4, 0, 8192, 0, 8192}, {1, 4, 1024, 896, 128}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.n);
    Fixture f(1);
    f.Set(StreamingSpectrogram::kFFTSize, k.size);
    f.Set(StreamingSpectrogram::kFFTOverlap, k.overlap);
    EXPECT_EQ(f.element.GetFFTSize(), k.n);
    EXPECT_EQ(f.element.GetOverlapCount(), k.overlapCount);
    EXPECT_EQ(f.element.GetSamplesPerResult(::DSP::kDSPThread), int(k.hop));
    // One full frame and three hops make four columns. Blocks of 1000 put column starts inside
    // blocks: with a hop of 1024 the second column starts at 101024, in the block that began at
    // 101000.
    f.Feed({0.5}, k.n + 3 * k.hop, 1000);
    ASSERT_EQ(f.got.size(), 4u);
    for (size_t i = 0; i < f.got.size(); ++i) {
      EXPECT_EQ(f.got[i].values.size(), k.n / 2 + 1);
      EXPECT_EQ(f.got[i].samplesPerColumn, int(k.hop));
      // The position of a column is that of its frame's first sample.
      EXPECT_TRUE(f.got[i].valid);
      EXPECT_EQ(f.got[i].position, 100000 + int64_t(i * k.hop)) << i;
    }
  }
}

TEST(StreamingSpectrogram, ColumnsInDecibelsOfTheChannelAverage) {
  // Hann: a sine of amplitude A at bin centre reads A / 2 (coherent gain 0.5).
  struct Case {
    std::vector<double> amp;
    double expected;
  };
  // The silent channel counts in the average: (0 + 0.25) / 2 = 0.125, about -18.06 dB. Averaging
  // power instead would give about -15.05 dB and fail.
  const Case cases[] = {{{0.5}, 0.25}, {{0.0, 0.5}, 0.125}, {{0.5, 0.5}, 0.25}};
  for (const Case& k : cases) {
    Fixture f(unsigned(k.amp.size()));
    f.Feed(k.amp, 4096, 4096);
    ASSERT_EQ(f.got.size(), 1u);
    EXPECT_NEAR(f.got[0].values[64], 20 * std::log10(k.expected), 0.05);
    EXPECT_LT(f.got[0].values[300], f.got[0].values[64] - 60);
  }
  // Silence: the guard keeps every value finite; a value under 1e-20 is -400.
  Fixture f(1);
  f.Feed({0.0}, 4096, 4096);
  ASSERT_EQ(f.got.size(), 1u);
  for (float v : f.got[0].values) {
    // Both comparisons are false for NaN and for minus infinity, so this check rejects them; the
    // next one also rules out plus infinity.
    EXPECT_TRUE(v == -400.0f || v > -400.0f);
    EXPECT_TRUE(std::isfinite(v));
  }
}

TEST(StreamingSpectrogram, BypassResetAndOwnFFTPool) {
  Util::FFTPool pool(String("Tapped FFTPool"));
  Fixture f(1, &pool);
  f.element.SetBoolParam(::DSP::kUIThread, StreamingSpectrogram::kBypass, true);
  // Two full frames at the default 4096 points, enough to produce columns if bypass did not hold
  // them back.
  f.Feed({0.5}, 8192, 1024);
  EXPECT_TRUE(f.got.empty());
  f.element.SetBoolParam(::DSP::kUIThread, StreamingSpectrogram::kBypass, false);
  f.element.Reset();
  f.Feed({0.5}, 4096, 1024);
  ASSERT_FALSE(f.got.empty());
  EXPECT_EQ(f.got.back().resetCount, 1);
  EXPECT_EQ(pool.MadeOnDemand(), 0u) << "every size was prepared when the element was built";
  // Without an override the host's transport position is used (none here).
  f.element.positionOverride = checked_value<int64_t>();
  f.got.clear();
  for (int i = 0; i < 4; ++i) {
    // Process is called directly because Feed would set the override again. The window is still
    // full from the feed above, so each 1024 frames complete a column; an empty window would give
    // one column from all four blocks.
    f.element.Process(1024, f.ptrs.data());
    f.element.UpdateUI();
  }
  f.Pump();
  ASSERT_EQ(f.got.size(), 4u);
  EXPECT_FALSE(f.got.back().valid);
}

TEST(SpectrumState, DefaultsAndAConfigurationChangeKeepTheValues) {
  Host host;
  SpectrumState s(&host, ::DSP::kChannelConfigStereo, 44100.0f);
  EXPECT_EQ(s.GetName(), String("SpectrumState"));
  // Names and defaults are listed by parameter index, so reordering the parameters breaks this
  // test.
  const char* names[] = {"Musical Units", "Readout", "Enable EQ Spectrum", "Enable Mini Spectrum"};
  const bool defaults[] = {false, true, true, true};
  for (unsigned i = 0; i < 4; ++i) {
    EXPECT_EQ(s.GetParamName(i), String(names[i]));
    EXPECT_EQ(s.GetBoolParam(::DSP::kUIThread, i), defaults[i]) << i;
  }
  // Both values are set to the opposite of their defaults, so a configuration change that restored
  // defaults would show.
  s.SetBoolParam(::DSP::kUIThread, SpectrumState::kMusicalUnits, true);
  s.SetBoolParam(::DSP::kUIThread, SpectrumState::kReadout, false);
  ASSERT_TRUE(s.SupportsAudioConfigurationChange());
  s.SetAudioConfiguration(::DSP::kChannelConfigMono, 96000.0f);
  EXPECT_EQ(s.GetSampleRate(), 96000.0f);
  EXPECT_TRUE(s.GetBoolParam(::DSP::kUIThread, SpectrumState::kMusicalUnits));
  EXPECT_FALSE(s.GetBoolParam(::DSP::kUIThread, SpectrumState::kReadout));
}

}  // namespace
