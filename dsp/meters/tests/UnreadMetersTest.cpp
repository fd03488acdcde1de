// Meters that nothing reads (no view subscribed, a host that shows no
// meters) measure nothing; a reader that comes later finds what they held,
// and windows over recent audio that start from its arrival.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "dsp/meters/LevelMeter.h"
#include "dsp/meters/PhaseMeter.h"
#include "dsp/meters/SimpleLevelMeter.h"
#include "dsp/meters/SpectrumMeter.h"
#include "dsp/meters/tests/MeterTestSupport.h"
#include "dsp/meters/tests/ResultCollector.h"
#include "tests/support/HeapCounter.h"

using namespace DSP;
using namespace DSP::Meter;
using MeterTest::ResultCollector;

namespace {

constexpr float kRate = 48000.0f;
constexpr unsigned kBlock = 512;

// A host whose metering query follows an editor that opens and closes.
struct EditorHost : ElementTest::TestHost {
  bool IsMeteringEnabled() override { return editorOpen; }
  bool editorOpen = false;
};

// Noise whose level moves, different in each channel.
float Programme(unsigned c, uint64_t i) {
  const uint32_t h = uint32_t(i * 2654435761u + c * 40503u + 17u);
  const float level = 0.05f + 0.4f * float((i / 9000) % 4) / 3.0f;
  return (float(h % 4001u) / 2000.0f - 1.0f) * level * (c ? 0.7f : 1.0f);
}

struct Feed {
  explicit Feed(unsigned channels) : audio(channels, kBlock) {}
  // One block from the programme's sample `from` into e, then the UI pump.
  void Block(ElementTest::TestHost& host, Element& e, uint64_t from, float gain = 1.0f) {
    for (unsigned c = 0; c < audio.data.size(); ++c)
      for (unsigned i = 0; i < kBlock; ++i) audio.data[c][i] = gain * Programme(c, from + i);
    host.ProcessBlock(e, kBlock, audio.get());
    e.UpdateUI();
  }
  ElementTest::Buffers audio;
};

Level::Settings LevelSettings() {
  Level::Settings s;
  s.streamCount = 2;
  s.countClips = true;
  s.enableLUFSDefault = checked_value<bool>(true);
  s.detectIntersamplePeaksDefault = checked_value<bool>(true);
  return s;
}

}  // namespace

// Nothing subscribed and no meters shown: no block is measured, whichever way
// the meter would be read.
TEST(UnreadMeters, MeasureNothing) {
  EditorHost host;
  Level::Level level(&host, kChannelConfigStereo, String("OutputLevel"), LevelSettings(), kRate);
  SimpleLevelMeter simple(&host, kRate, kChannelConfigStereo, String("Level Meter Pre"), 0);
  Phase::Phase phase(&host, kRate, kChannelConfigStereo, String("Phase"));
  SpectrumMeter::Spectrum spectrum(&host, kChannelConfigStereo, 0, SpectrumMeter::Spectrum::StreamName(), kRate);
  spectrum.enable();
  Feed feed(2);
  for (unsigned k = 0; k < 200; ++k) {
    feed.Block(host, level, uint64_t(k) * kBlock);
    feed.Block(host, simple, uint64_t(k) * kBlock);
    feed.Block(host, phase, uint64_t(k) * kBlock);
    feed.Block(host, spectrum, uint64_t(k) * kBlock);
  }
  EXPECT_EQ(0u, spectrum.GetMeasuredBlocks());
  // An analyser subscribed: the spectrum works on every block.
  spectrum.subscribe(0);
  for (unsigned k = 200; k < 210; ++k) feed.Block(host, spectrum, uint64_t(k) * kBlock);
  EXPECT_EQ(10u, spectrum.GetMeasuredBlocks());
  spectrum.unsubscribe(0);
  EXPECT_EQ(0u, level.GetMeasuredBlocks());
  EXPECT_EQ(0u, simple.GetMeasuredBlocks());
  EXPECT_EQ(0u, phase.GetMeasuredBlocks());
  EXPECT_FALSE(level.IsRead());
  EXPECT_FALSE(simple.IsRead());
  EXPECT_FALSE(phase.IsRead());
}

// Each way of reading makes the level meter measure every block: a host that
// shows meters, a view on any of its streams, a polling command, the setting
// to measure without a user interface.
TEST(UnreadMeters, EveryReaderMakesTheLevelMeterMeasure) {
  enum Reader { kEditor, kStream1, kLoudness, kSurround, kPoller, kWithoutUI };
  for (Reader reader : {kEditor, kStream1, kLoudness, kSurround, kPoller, kWithoutUI}) {
    SCOPED_TRACE(int(reader));
    EditorHost host;
    host.editorOpen = reader == kEditor;
    Level::Settings s = LevelSettings();
    s.measureWithoutUI = reader == kWithoutUI;
    Level::Level level(&host, kChannelConfigStereo, String("OutputLevel"), s, kRate);
    std::unique_ptr<MeterSubscriberSentry> sentry;
    if (reader == kStream1) sentry.reset(new MeterSubscriberSentry(level.GetStreamDelegate(1)));
    if (reader == kLoudness) sentry.reset(new MeterSubscriberSentry(level.GetLoudnessDelegate()));
    if (reader == kSurround) sentry.reset(new MeterSubscriberSentry(level.GetSurroundDelegate()));
    std::unique_ptr<Level::LevelMeterCommand> poller;
    if (reader == kPoller) poller.reset(new Level::LevelMeterCommand(&level, 0, 0));
    Feed feed(2);
    for (unsigned k = 0; k < 10; ++k) feed.Block(host, level, uint64_t(k) * kBlock);
    EXPECT_EQ(10u, level.GetMeasuredBlocks());
    sentry.reset();
    poller.reset();
  }
}

// A view that subscribes after a long unread stretch (after a shown one): the
// windows over recent audio (momentary, short-term, RMS) read what a meter
// started at that block reads, to the bit, while the maxima still hold what
// the shown stretch measured.
TEST(UnreadMeters, LevelReaderArrivingLateReadsFreshWindowsAndOldMaxima) {
  EditorHost host, referenceHost;
  referenceHost.editorOpen = true;
  Level::Level late(&host, kChannelConfigStereo, String("OutputLevel"), LevelSettings(), kRate);
  Level::Level reference(&referenceHost, kChannelConfigStereo, String("OutputLevel"), LevelSettings(), kRate);
  Feed feed(2);
  const unsigned unread = 400, read = 500, shown = unread / 3;
  // Shown at first, louder, then unread.
  host.editorOpen = true;
  for (unsigned k = 0; k < unread; ++k) {
    if (k == shown) host.editorOpen = false;
    feed.Block(host, late, uint64_t(k) * kBlock, k < shown ? 2.0f : 1.0f);
  }
  ASSERT_EQ(shown, late.GetMeasuredBlocks());

  ResultCollector<Level::LoudnessHistoryResult> lateHistory(late.GetLoudnessDelegate());
  ResultCollector<Level::LevelResult> lateLevels(late.GetStreamDelegate(0));
  ResultCollector<Level::LoudnessHistoryResult> referenceHistory(reference.GetLoudnessDelegate());
  for (unsigned k = 0; k < read; ++k) {
    const uint64_t from = uint64_t(unread + k) * kBlock;
    feed.Block(host, late, from);
    feed.Block(referenceHost, reference, from);
  }
  EXPECT_EQ(shown + read, late.GetMeasuredBlocks());

  // The late meter's sample count goes on from the blocks it measured.
  ASSERT_FALSE(lateHistory.results.empty());
  const uint64_t offset = uint64_t(shown) * kBlock;
  EXPECT_GE(lateHistory.results.front().samplesSinceReset, offset);
  std::map<uint64_t, std::vector<float>> want;
  for (const auto& r : referenceHistory.results) want[r.samplesSinceReset + offset] = r.values;
  unsigned compared = 0, differing = 0;
  for (const auto& r : lateHistory.results) {
    auto it = want.find(r.samplesSinceReset);
    if (it == want.end()) continue;
    ++compared;
    // Momentary, short-term and the mean square; the integrated value keeps
    // the shown stretch.
    if (it->second[0] != r.values[0] || it->second[1] != r.values[1] || it->second[3] != r.values[3]) ++differing;
  }
  EXPECT_GT(compared, read / 2);
  EXPECT_EQ(0u, differing) << "of " << compared << " loudness history results";

  std::vector<Level::ChannelLevels> a(2), b(2);
  ASSERT_TRUE(late.FillLevelResult(0, a, 0, true));
  ASSERT_TRUE(reference.FillLevelResult(0, b, 0, true));
  for (unsigned c = 0; c < 2; ++c) {
    SCOPED_TRACE(c);
    EXPECT_EQ(b.at(c).rms, a.at(c).rms);
    EXPECT_EQ(b.at(c).momentary, a.at(c).momentary);
    EXPECT_EQ(b.at(c).shortTerm, a.at(c).shortTerm);
    EXPECT_EQ(b.at(c).momentaryFull, a.at(c).momentaryFull);
    // The louder shown stretch still holds the maxima.
    EXPECT_GT(a.at(c).maxSamplePeak, 1.5f * b.at(c).maxSamplePeak);
    EXPECT_GT(a.at(c).maxMomentary, 1.5f * b.at(c).maxMomentary);
    EXPECT_GT(a.at(c).maxIntegrated, b.at(c).maxIntegrated);
  }
  ASSERT_FALSE(lateLevels.results.empty());
  EXPECT_EQ(a[0].maxPeak, lateLevels.Last().channels[0].maxPeak);
}

// The simple level meter and the phase meter hold nothing but windows over
// recent audio: read late, they post what meters started at that block post.
TEST(UnreadMeters, SimpleLevelAndPhaseReadersArrivingLateReadFromTheirArrival) {
  EditorHost host, referenceHost;
  referenceHost.editorOpen = true;
  const unsigned unread = 300, read = 300;
  {
    SimpleLevelMeter late(&host, kRate, kChannelConfigStereo, String("Level Meter Pre"), 0);
    SimpleLevelMeter reference(&referenceHost, kRate, kChannelConfigStereo, String("Level Meter Pre"), 0);
    Feed feed(2);
    // Louder while shown, so that what was held then would still show.
    host.editorOpen = true;
    for (unsigned k = 0; k < unread; ++k) {
      if (k == unread / 3) host.editorOpen = false;
      feed.Block(host, late, uint64_t(k) * kBlock, k < unread / 3 ? 4.0f : 1.0f);
    }
    ResultCollector<MeterResults::SimpleStereoLevelResult> lateView(late.GetResultDelegate());
    ResultCollector<MeterResults::SimpleStereoLevelResult> referenceView(reference.GetResultDelegate());
    for (unsigned k = 0; k < read; ++k) {
      feed.Block(host, late, uint64_t(unread + k) * kBlock);
      feed.Block(referenceHost, reference, uint64_t(unread + k) * kBlock);
    }
    std::map<int64_t, std::pair<float, float>> want;
    for (const auto& r : referenceView.results) want[r.position + int64_t(unread) * kBlock] = {r.levels[0], r.levels[1]};
    unsigned compared = 0, differing = 0;
    for (const auto& r : lateView.results) {
      auto it = want.find(r.position);
      if (it == want.end()) continue;
      ++compared;
      if (!(it->second.first == r.levels[0] && it->second.second == r.levels[1])) ++differing;
    }
    EXPECT_GT(compared, read / 2);
    EXPECT_EQ(0u, differing) << "of " << compared << " simple level results";
  }
  {
    Phase::Phase late(&host, kRate, kChannelConfigStereo, String("Phase"));
    Phase::Phase reference(&referenceHost, kRate, kChannelConfigStereo, String("Phase"));
    Feed feed(2);
    host.editorOpen = true;
    for (unsigned k = 0; k < unread; ++k) {
      if (k == unread / 3) host.editorOpen = false;
      feed.Block(host, late, uint64_t(k) * kBlock);
    }
    late.LowerResetFlag();
    ResultCollector<SingleValueResult> lateView(late.GetCorrelationDelegate());
    ResultCollector<SingleValueResult> referenceView(reference.GetCorrelationDelegate());
    for (unsigned k = 0; k < read; ++k) {
      feed.Block(host, late, uint64_t(unread + k) * kBlock);
      feed.Block(referenceHost, reference, uint64_t(unread + k) * kBlock);
    }
    EXPECT_EQ(unread / 3 + read, late.GetMeasuredBlocks());
    // Read again, the meter raises no reset: a view that follows it keeps
    // what it drew.
    EXPECT_FALSE(late.IsResetRaised());
    EXPECT_EQ(reference.GetBalance(), late.GetBalance());
    // Both views get the values of the same blocks at the end of the run.
    const size_t n = std::min(lateView.results.size(), referenceView.results.size());
    ASSERT_GT(n, size_t(read / 4));
    unsigned differing = 0;
    for (size_t k = 1; k <= n; ++k)
      if (!(lateView.results[lateView.results.size() - k].value ==
            referenceView.results[referenceView.results.size() - k].value))
        ++differing;
    EXPECT_EQ(0u, differing) << "of " << n << " correlation values";
  }
}

// Closing the editor stops the measuring; opened again, the meter goes on
// from what it held: the clip that happened while it was shown, the maxima,
// the holds, the integrated loudness and the loudness range are all still
// there, and quiet audio after it adds to them. Only the windows over recent
// audio start again.
TEST(UnreadMeters, LevelMeterKeepsWhatItHeldAcrossAClosedEditor) {
  EditorHost host;
  host.editorOpen = true;
  Level::Settings settings = LevelSettings();
  Level::Level level(&host, kChannelConfigStereo, String("OutputLevel"), settings, kRate);
  level.SetEnumParam(kUIThread, Level::Level::kPeakHoldTime, 5);  // "Infinite"
  Feed feed(2);
  uint64_t at = 0;
  // Shown: 8 s of programme with a clipping stretch in its middle.
  for (unsigned k = 0; k < 750; ++k, at += kBlock) feed.Block(host, level, at, k >= 300 && k < 320 ? 4.0f : 1.0f);
  std::vector<Level::ChannelLevels> shown(2);
  ASSERT_TRUE(level.FillLevelResult(0, shown, 0, true));
  ASSERT_TRUE(shown[0].clipLatched);
  ASSERT_GT(shown[0].clipCount, 0u);
  ASSERT_GT(shown[0].integrated, 0.0f);
  ASSERT_GT(shown[0].loudnessRangeHigh, shown[0].loudnessRangeLow);
  ASSERT_GT(shown[0].loudnessRangeLow, -400.0f);

  // Closed for a while: nothing measured, nothing lost.
  host.editorOpen = false;
  for (unsigned k = 0; k < 200; ++k, at += kBlock) feed.Block(host, level, at, 0.01f);
  EXPECT_EQ(750u, level.GetMeasuredBlocks());

  // Opened again, with quiet audio; the block that goes on allocates nothing.
  host.editorOpen = true;
  ResultCollector<Level::LevelResult> view(level.GetStreamDelegate(0));
  ResultCollector<Level::LoudnessHistoryResult> history(level.GetLoudnessDelegate());
  for (unsigned k = 0; k < 40; ++k, at += kBlock) {
    ASSERT_TRUE(TestSupport::HeapCounter::Active());
    for (unsigned c = 0; c < 2; ++c)
      for (unsigned i = 0; i < kBlock; ++i) feed.audio.data[c][i] = 0.01f * Programme(c, at + i);
    TestSupport::HeapCounter::Begin();
    host.ProcessBlock(level, kBlock, feed.audio.get());
    EXPECT_EQ(0u, TestSupport::HeapCounter::End()) << "block " << k;
    level.UpdateUI();
  }
  std::vector<Level::ChannelLevels> after(2);
  ASSERT_TRUE(level.FillLevelResult(0, after, 0, true));
  for (unsigned c = 0; c < 2; ++c) {
    SCOPED_TRACE(c);
    const Level::ChannelLevels &a = after[c], &b = shown[c];
    EXPECT_TRUE(a.clipLatched);
    EXPECT_EQ(b.clipCount, a.clipCount);
    EXPECT_EQ(b.maxPeak, a.maxPeak);
    EXPECT_EQ(b.heldPeak, a.heldPeak);
    EXPECT_EQ(b.maxRMS, a.maxRMS);
    EXPECT_EQ(b.maxSamplePeak, a.maxSamplePeak);
    EXPECT_EQ(b.maxSamplePeakPosition, a.maxSamplePeakPosition);
    EXPECT_EQ(b.maxTruePeak, a.maxTruePeak);
    EXPECT_EQ(b.maxTruePeakPosition, a.maxTruePeakPosition);
    EXPECT_EQ(b.maxMomentary, a.maxMomentary);
    EXPECT_EQ(b.maxMomentaryPosition, a.maxMomentaryPosition);
    EXPECT_EQ(b.maxShortTerm, a.maxShortTerm);
    EXPECT_EQ(b.maxIntegrated, a.maxIntegrated);
    // Quiet blocks below the relative gate leave the gated loudness as it was.
    EXPECT_NEAR(b.integrated, a.integrated, b.integrated * 0.01f);
    EXPECT_NEAR(b.loudnessRangeLow, a.loudnessRangeLow, 0.1f);
    EXPECT_NEAR(b.loudnessRangeHigh, a.loudnessRangeHigh, 0.1f);
    // The windows over recent audio start again: they read the quiet audio.
    EXPECT_LT(a.rms, 0.05f * b.rms);
    EXPECT_LT(a.momentary, 0.05f * b.momentary);
  }
  // Nothing tells the views that the measurement restarted, and its sample
  // count goes on from the blocks measured.
  ASSERT_FALSE(history.results.empty());
  for (const auto& r : history.results) EXPECT_FALSE(r.reset);
  EXPECT_GE(history.results.front().samplesSinceReset, uint64_t(750) * kBlock);
  ASSERT_FALSE(view.results.empty());
  EXPECT_TRUE(view.results.front().channels[0].clipLatched);
  EXPECT_EQ(shown[0].maxTruePeak, view.results.front().channels[0].maxTruePeak);
}
