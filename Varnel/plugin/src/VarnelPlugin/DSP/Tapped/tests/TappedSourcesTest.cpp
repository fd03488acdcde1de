// Pipelines of tapped sources over a stand-in bundle with its own delivery
// thread: layouts, results on the UI thread, settings, the idle rule, detach
// and replacement, the source lookups, and no heap on the delivery thread.

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

#include "Varnel/plugin/src/VarnelPlugin/DSP/Meters/LevelMeter.h"
#include "Varnel/plugin/src/VarnelPlugin/DSP/Tapped/TappedSources.h"
#include "Varnel/plugin/src/VarnelPlugin/DSP/Tapped/tests/FakeBundle.h"
#include "dsp/element/ChannelConfig.h"
#include "tests/support/HeapCounter.h"
#include "tests/support/HeapElementHost.h"

namespace {

using Ormelin::DSP::Meter::LayoutCodeForChannelCount;
using Ormelin::DSP::Meter::TappedSources;
using Spectrogram = Ormelin::DSP::Meter::StreamingSpectrogram::StreamingSpectrogram;
using Result = Ormelin::DSP::Meter::StreamingSpectrogram::StreamingSpectrogramMeterResult;
using TappedTest::FakeBundle;
using TappedTest::Tone;

struct Column {
  Spectrogram* meter;
  std::vector<float> values;
  int64_t position;
  bool valid;
};

// The widget's side: its own meter, the pipelines, a clock it sets, and the
// columns that reached it (on the UI thread only).
struct Rig {
  explicit Rig(FakeBundle* bundle)
      : own(&host, ::DSP::kChannelConfigStereo, nullptr, 48000.0f),
        taps(bundle, &own,
             [this](Spectrogram* m, const std::vector<Result*>& batch) {
               ++batches;
               if (std::this_thread::get_id() != ui) ++offThread;
               for (Result* r : batch) got.push_back({m, r->column, r->position, r->positionValid});
             },
             [this]() { return now.load(); }) {}

  TestSupport::HeapElementHost host{8192};
  Spectrogram own;
  std::atomic<uint64_t> now{100000};
  std::thread::id ui = std::this_thread::get_id();
  std::vector<Column> got;
  unsigned batches = 0, offThread = 0;
  TappedSources taps;
};

// Blocks of a tone delivered on the bundle's thread, a display tick after each.
void Stream(FakeBundle& bundle, Rig& rig, uint32_t source, int channels, int blocks, int frames, uint64_t start = 0,
            double hz = 1000.0) {
  for (int b = 0; b < blocks; ++b) {
    const uint64_t at = start + uint64_t(b) * uint64_t(frames);
    Tone tone(channels, frames, hz, 48000.0, at);
    bundle.OnDeliveryThread([&]() { bundle.Deliver(source, checked_value<uint64_t>(at), channels, frames, tone.get()); });
    rig.taps.service();
  }
}

TEST(TappedSources, LayoutCodesOfChannelCounts) {
  const std::pair<int, unsigned> cases[] = {{1, 0},  {2, 1},  {3, 2},  {4, 3},  {5, 4},   {6, 5},  {7, 11},
                                            {8, 6},  {9, 13}, {16, 20}, {24, 28}, {25, 29}, {0, 29}, {-3, 29}};
  for (const auto& c : cases) EXPECT_EQ(c.second, LayoutCodeForChannelCount(c.first)) << c.first << " channels";
}

// Attached meters take the layout of the stream's channel count; a 25-channel
// stream has a meter of no channels, which measures nothing.
TEST(TappedSources, AttachedMetersTakeTheStreamLayout) {
  FakeBundle bundle;
  Rig rig(&bundle);
  const std::pair<int, unsigned> cases[] = {{7, 11}, {8, 6}, {25, 29}, {2, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.first);
    FakeBundle::Source s;
    s.channels = c.first;
    const uint32_t id = bundle.AddSource(s);
    Spectrogram* meter = rig.taps.attachSource(id);
    ASSERT_NE(nullptr, meter);
    EXPECT_EQ(Ormelin::ChannelConfigForLayoutCode(c.second), meter->GetChannelConfig());
    EXPECT_EQ(c.first <= 24 ? unsigned(c.first) : 0u, meter->GetNumChannels());
    EXPECT_EQ(String("Sondrel %1 FFT Pool").Arg(id), rig.taps.getPool(id)->GetName());
    EXPECT_EQ(48000.0f, rig.taps.getSink(id)->GetAdaptor().GetSampleRate());
    EXPECT_EQ(1u, bundle.SubscriberCount(id));
  }
  // Only the channel counts the meters were made for get through.
  const size_t before = rig.got.size();
  Stream(bundle, rig, 40, 7, 12, 1024);
  EXPECT_GT(rig.got.size(), before);
  Stream(bundle, rig, 40, 6, 12, 1024);
  EXPECT_EQ(12u, rig.taps.getSink(40)->GetAdaptor().GetIgnoredDeliveryCount());
}

// Columns reach the widget on the UI thread, at the tone's bin, stamped with
// the stream positions of their frames.
TEST(TappedSources, ColumnsReachTheWidgetOnTheUiThread) {
  FakeBundle bundle;
  Rig rig(&bundle);
  FakeBundle::Source s;
  const uint32_t id = bundle.AddSource(s);
  Spectrogram* meter = rig.taps.attachSource(id);
  ASSERT_NE(nullptr, meter);
  // The result command ran once on the UI thread right away (no delivery
  // yet), before the widget was connected, and waits for the next delivery.
  EXPECT_EQ(0u, rig.batches);
  EXPECT_EQ(1u, rig.taps.getSink(id)->GetAdaptor().GetQueuedCommandCount());
  EXPECT_EQ(0u, rig.taps.getSink(id)->GetAdaptor().GetReturnedCommandCount());

  // FFT 4096 at 75 %: a column every 1024 frames once 4096 have come.
  Stream(bundle, rig, id, 2, 40, 512, 96000);
  rig.now += 3000;  // the stream has stopped: the UI side collects the rest
  rig.taps.service();
  rig.taps.service();
  EXPECT_EQ(0u, rig.offThread);
  ASSERT_EQ(17u, rig.got.size());
  for (size_t i = 0; i < rig.got.size(); ++i) {
    const Column& c = rig.got[i];
    EXPECT_EQ(meter, c.meter);
    EXPECT_TRUE(c.valid);
    EXPECT_EQ(int64_t(96000 + 1024 * i), c.position);
    ASSERT_EQ(2049u, c.values.size());
    const size_t peak = size_t(std::max_element(c.values.begin(), c.values.end()) - c.values.begin());
    EXPECT_NEAR(1000.0 * 4096.0 / 48000.0, double(peak), 1.0);
  }
  EXPECT_EQ(0u, rig.taps.getSink(id)->GetAdaptor().GetBusyDeliveryCount());
}

TEST(TappedSources, FftSettingsFollowTheOwnMeter) {
  FakeBundle bundle;
  Rig rig(&bundle);
  rig.own.SetEnumParam(::DSP::kUIThread, Spectrogram::kFFTSize, 1);     // 1024
  rig.own.SetEnumParam(::DSP::kUIThread, Spectrogram::kFFTOverlap, 2);  // 50 %
  const uint32_t id = bundle.AddSource(FakeBundle::Source());
  Spectrogram* meter = rig.taps.attachSource(id);
  Stream(bundle, rig, id, 2, 8, 512);
  EXPECT_EQ(1024u, meter->GetFFTSize());
  EXPECT_EQ(512, meter->GetSamplesPerResult(::DSP::kDSPThread));

  rig.own.SetEnumParam(::DSP::kUIThread, Spectrogram::kFFTSize, 4);  // 8192
  rig.taps.copyFFTSettings();
  Stream(bundle, rig, id, 2, 4, 512);
  EXPECT_EQ(8192u, meter->GetFFTSize());
}

// The UI side runs the commands itself only while no delivery has begun for
// 2500 ms (or none has come yet).
TEST(TappedSources, UiSideTakesOverAfterSilence) {
  FakeBundle bundle;
  Rig rig(&bundle);
  const uint32_t id = bundle.AddSource(FakeBundle::Source());
  rig.taps.attachSource(id);
  rig.taps.service();
  EXPECT_EQ(1u, rig.batches) << "never delivered: run at once";

  Stream(bundle, rig, id, 2, 1, 512);  // a delivery begins at 100000
  EXPECT_EQ(2u, rig.batches) << "the command came back and was completed";
  struct Step {
    uint64_t now;
    unsigned batches;
  };
  const Step steps[] = {{101000, 2}, {102499, 2}, {102500, 3}, {102600, 4}};
  for (const Step& s : steps) {
    rig.now = s.now;
    rig.taps.service();
    EXPECT_EQ(s.batches, rig.batches) << "at " << s.now;
  }
}

TEST(TappedSources, SourcesWithoutRateOrChannelsAreNotAttached) {
  FakeBundle bundle;
  Rig rig(&bundle);
  const std::pair<float, int> cases[] = {{0.0f, 2}, {48000.0f, 0}, {std::nanf(""), 2}, {-44100.0f, 2}};
  for (const auto& c : cases) {
    FakeBundle::Source s;
    s.rate = c.first;
    s.channels = c.second;
    const uint32_t id = bundle.AddSource(s);
    EXPECT_EQ(nullptr, rig.taps.attachSource(id)) << c.first << " Hz, " << c.second << " channels";
    EXPECT_EQ(nullptr, rig.taps.getSink(id));
    EXPECT_EQ(nullptr, rig.taps.getHost(id));
  }
  EXPECT_EQ(nullptr, rig.taps.attachSource(999)) << "a source the bundle does not list";
  EXPECT_EQ(0u, bundle.SinkCount());
}

// Attaching an attached id replaces the whole pipeline; a detach stops the
// results at once and keeps the host and pool for the next attach.
TEST(TappedSources, ReplaceAndDetach) {
  FakeBundle bundle;
  Rig rig(&bundle);
  const uint32_t id = bundle.AddSource(FakeBundle::Source());
  Spectrogram* first = rig.taps.attachSource(id);
  auto firstHost = rig.taps.getHost(id);
  Stream(bundle, rig, id, 2, 10, 512);
  Spectrogram* second = rig.taps.attachSource(id);
  EXPECT_NE(rig.taps.getHost(id), firstHost);
  EXPECT_EQ(1u, bundle.SubscriberCount(id));
  EXPECT_EQ(1u, bundle.SinkCount());

  rig.got.clear();
  Stream(bundle, rig, id, 2, 10, 512, 5120);
  ASSERT_FALSE(rig.got.empty());
  for (const Column& c : rig.got) EXPECT_EQ(second, c.meter);
  (void)first;

  Spectrogram* released = nullptr;
  rig.taps.detachSource(id, [&](Spectrogram* m) { released = m; });
  EXPECT_EQ(second, released);
  EXPECT_EQ(nullptr, rig.taps.getSink(id));
  EXPECT_NE(nullptr, rig.taps.getHost(id));
  EXPECT_NE(nullptr, rig.taps.getPool(id));
  EXPECT_EQ(0u, bundle.SubscriberCount(id));
  EXPECT_EQ(0u, bundle.SinkCount());
  rig.got.clear();
  Stream(bundle, rig, id, 2, 10, 512, 10240);
  rig.now += 5000;
  rig.taps.service();
  EXPECT_TRUE(rig.got.empty());
  rig.taps.detachSource(id);  // nothing left to detach
}

TEST(TappedSources, SourceLookups) {
  FakeBundle bundle;
  Rig rig(&bundle);
  FakeBundle::Source a, b, unnamed;
  a.name = String("Drums");
  a.token = String("token-a");
  b.name = String("Bass");
  b.token = String("token-b");
  const uint32_t ia = bundle.AddSource(a), ib = bundle.AddSource(b), iu = bundle.AddSource(unnamed);
  EXPECT_EQ(String("Drums"), rig.taps.getSourceName(ia));
  EXPECT_EQ(String("Sondrel [%1]").Arg(iu), rig.taps.getSourceName(iu));
  EXPECT_EQ(String("Sondrel [7]"), rig.taps.getSourceName(7));
  EXPECT_EQ(String("token-b"), rig.taps.getSourceToken(ib));
  EXPECT_TRUE(rig.taps.getSourceToken(iu).IsEmpty());
  EXPECT_FALSE(rig.taps.findSourceByToken(String()).valid());
  EXPECT_FALSE(rig.taps.findSourceByToken(String("token-c")).valid());
  ASSERT_TRUE(rig.taps.findSourceByToken(String("token-b")).valid());
  EXPECT_EQ(ib, rig.taps.findSourceByToken(String("token-b")).get());

  // After a restart the ids are new; a remembered token finds its source
  // again and its pipeline is built under the new id.
  const auto renumbered = bundle.Renumber();
  const checked_value<unsigned> again = rig.taps.findSourceByToken(String("token-b"));
  ASSERT_TRUE(again.valid());
  EXPECT_EQ(renumbered.at(ib), again.get());
  EXPECT_NE(ib, again.get());
  ASSERT_NE(nullptr, rig.taps.attachSource(again.get()));
  Stream(bundle, rig, again.get(), 2, 10, 512);
  EXPECT_FALSE(rig.got.empty());
}

TEST(TappedSources, WithoutABundleNothingIsListedOrAttached) {
  TestSupport::HeapElementHost host(8192);
  Spectrogram own(&host, ::DSP::kChannelConfigStereo, nullptr, 48000.0f);
  TappedSources taps(nullptr, &own, TappedSources::ResultHandler());
  EXPECT_TRUE(taps.getSources().empty());
  EXPECT_EQ(nullptr, taps.attachSource(3));
  EXPECT_EQ(String("Sondrel [3]"), taps.getSourceName(3));
  EXPECT_FALSE(taps.findSourceByToken(String("x")).valid());
}

// The delivery thread allocates nothing: commands, re-posted settings,
// blocks long and short, a stream reset.
TEST(TappedSources, NoHeapOnTheDeliveryThread) {
  ASSERT_TRUE(TestSupport::HeapCounter::Active());
  FakeBundle bundle;
  Rig rig(&bundle);
  const uint32_t id = bundle.AddSource(FakeBundle::Source());
  Spectrogram* meter = rig.taps.attachSource(id);
  Stream(bundle, rig, id, 2, 20, 512);
  rig.own.SetEnumParam(::DSP::kUIThread, Spectrogram::kFFTSize, 0);
  rig.taps.copyFFTSettings();
  Stream(bundle, rig, id, 2, 20, 256, 10240);
  bundle.ResetStream(id);
  Stream(bundle, rig, id, 2, 3, 20000, 15360);
  Stream(bundle, rig, id, 2, 20, 1, 75360);
  EXPECT_EQ(512u, meter->GetFFTSize());
  EXPECT_EQ(1, meter->GetResetCount());
  EXPECT_GT(rig.got.size(), 100u);
  EXPECT_EQ(0u, bundle.HeapCalls());
}

// Detaching while the bundle delivers back to back: run under TSan too.
TEST(TappedSources, DetachWhileDelivering) {
  FakeBundle bundle;
  Rig rig(&bundle);
  const uint32_t id = bundle.AddSource(FakeBundle::Source());
  bundle.StartStreaming(id, 2, 256);
  for (int round = 0; round < 40; ++round) {
    ASSERT_NE(nullptr, rig.taps.attachSource(id));
    const unsigned target = bundle.Streamed() + 8;
    while (bundle.Streamed() < target) rig.taps.service();
    rig.taps.detachSource(id);
  }
  rig.taps.attachSource(id);
  while (rig.got.empty()) rig.taps.service();
  bundle.StopStreaming();
  EXPECT_EQ(0u, rig.offThread);
  EXPECT_EQ(0u, bundle.HeapCalls());
}

}  // namespace
