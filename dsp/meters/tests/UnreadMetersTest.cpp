// Meters that nothing reads (no view subscribed, a host that shows no
// meters) measure nothing, and a reader that comes later gets what a meter
// started at that moment would show.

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

bool SameLevels(const Level::ChannelLevels& a, const Level::ChannelLevels& b) {
  const float x[] = {a.peak, a.heldPeak, a.maxPeak, a.rms, a.heldRMS, a.maxRMS, a.momentary, a.shortTerm,
                     a.integrated, a.heldMomentary, a.maxMomentary, a.maxShortTerm, a.maxIntegrated,
                     a.loudnessRangeLow, a.loudnessRangeHigh, a.maxSamplePeak, a.maxTruePeak};
  const float y[] = {b.peak, b.heldPeak, b.maxPeak, b.rms, b.heldRMS, b.maxRMS, b.momentary, b.shortTerm,
                     b.integrated, b.heldMomentary, b.maxMomentary, b.maxShortTerm, b.maxIntegrated,
                     b.loudnessRangeLow, b.loudnessRangeHigh, b.maxSamplePeak, b.maxTruePeak};
  return std::memcmp(x, y, sizeof x) == 0 && a.clipCount == b.clipCount &&
         a.maxSamplePeakPosition == b.maxSamplePeakPosition && a.maxTruePeakPosition == b.maxTruePeakPosition &&
         a.momentaryFull == b.momentaryFull && a.shortTermFull == b.shortTermFull;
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

// A view that subscribes after a long unread stretch (after a shown one): from then on the level
// meter shows what a meter started at that block shows, its loudness history
// and its records to the bit, and the first delivery says the measurement
// restarted.
TEST(UnreadMeters, LevelReaderArrivingLateReadsFromItsArrival) {
  EditorHost host, referenceHost;
  referenceHost.editorOpen = true;
  Level::Level late(&host, kChannelConfigStereo, String("OutputLevel"), LevelSettings(), kRate);
  Level::Level reference(&referenceHost, kChannelConfigStereo, String("OutputLevel"), LevelSettings(), kRate);
  Feed feed(2);
  const unsigned unread = 400, read = 500;
  // Shown at first, then unread.
  host.editorOpen = true;
  for (unsigned k = 0; k < unread; ++k) {
    if (k == unread / 3) host.editorOpen = false;
    feed.Block(host, late, uint64_t(k) * kBlock);
  }
  ASSERT_EQ(unread / 3, late.GetMeasuredBlocks());

  ResultCollector<Level::LoudnessHistoryResult> lateHistory(late.GetLoudnessDelegate());
  ResultCollector<Level::LevelResult> lateLevels(late.GetStreamDelegate(0));
  ResultCollector<Level::LoudnessHistoryResult> referenceHistory(reference.GetLoudnessDelegate());
  for (unsigned k = 0; k < read; ++k) {
    const uint64_t from = uint64_t(unread + k) * kBlock;
    feed.Block(host, late, from);
    feed.Block(referenceHost, reference, from);
  }
  EXPECT_EQ(unread / 3 + read, late.GetMeasuredBlocks());

  // The histories meet on the sample count since the reset: the late meter's
  // count restarted with its reader.
  ASSERT_FALSE(lateHistory.results.empty());
  EXPECT_LT(lateHistory.results.front().samplesSinceReset, uint64_t(8 * kBlock));
  std::map<uint64_t, std::vector<float>> want;
  for (const auto& r : referenceHistory.results) want[r.samplesSinceReset] = r.values;
  unsigned compared = 0, differing = 0;
  for (const auto& r : lateHistory.results) {
    auto it = want.find(r.samplesSinceReset);
    if (it == want.end()) continue;
    ++compared;
    if (std::memcmp(it->second.data(), r.values.data(), 4 * sizeof(float)) != 0) ++differing;
  }
  EXPECT_GT(compared, read / 2);
  EXPECT_EQ(0u, differing) << "of " << compared << " loudness history results";

  std::vector<Level::ChannelLevels> a(2), b(2);
  ASSERT_TRUE(late.FillLevelResult(0, a, 0, true));
  ASSERT_TRUE(reference.FillLevelResult(0, b, 0, true));
  for (unsigned c = 0; c < 2; ++c) EXPECT_TRUE(SameLevels(a[c], b[c])) << "channel " << c;
  ASSERT_FALSE(lateLevels.results.empty());
  EXPECT_GT(lateLevels.Last().channels[0].maxPeak, 0.0f);
}

// The simple level meter and the phase meter, read late, post what meters
// started at that block post.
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
    ResultCollector<SingleValueResult> lateView(late.GetCorrelationDelegate());
    ResultCollector<SingleValueResult> referenceView(reference.GetCorrelationDelegate());
    for (unsigned k = 0; k < read; ++k) {
      feed.Block(host, late, uint64_t(unread + k) * kBlock);
      feed.Block(referenceHost, reference, uint64_t(unread + k) * kBlock);
    }
    EXPECT_EQ(unread / 3 + read, late.GetMeasuredBlocks());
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

// Closing the editor stops the measuring, opening it again restarts it.
TEST(UnreadMeters, LevelMeterFollowsTheEditor) {
  EditorHost host;
  host.editorOpen = true;
  Level::Level level(&host, kChannelConfigStereo, String("OutputLevel"), LevelSettings(), kRate);
  Feed feed(2);
  uint64_t at = 0;
  for (unsigned k = 0; k < 20; ++k, at += kBlock) feed.Block(host, level, at);
  host.editorOpen = false;
  for (unsigned k = 0; k < 20; ++k, at += kBlock) feed.Block(host, level, at);
  EXPECT_EQ(20u, level.GetMeasuredBlocks());
  std::vector<Level::ChannelLevels> before(2);
  ASSERT_TRUE(level.FillLevelResult(0, before, 0, true));
  EXPECT_GT(before[0].maxPeak, 0.0f);
  host.editorOpen = true;
  feed.Block(host, level, at);
  EXPECT_EQ(21u, level.GetMeasuredBlocks());
  std::vector<Level::ChannelLevels> after(2);
  ASSERT_TRUE(level.FillLevelResult(0, after, 0, true));
  // One block since the restart: the windows are far from full.
  EXPECT_FALSE(after[0].momentaryFull);
  ASSERT_TRUE(after[0].maxSamplePeakPosition.valid());
  EXPECT_LT(after[0].maxSamplePeakPosition.get(), uint64_t(kBlock));
}
