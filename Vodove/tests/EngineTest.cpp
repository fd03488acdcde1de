#include <gtest/gtest.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "TsAudio/Audio/Decode/Vodove/Decoders.h"
#include "Vodove/Clip.h"
#include "Vodove/DevicePool.h"
#include "Vodove/DiskClipReader.h"
#include "Vodove/DiskReader.h"
#include "Vodove/Engine.h"
#include "Vodove/EngineCommands.h"
#include "Vodove/Hosting/Plugin.h"
#include "Vodove/MIDI/FakeMIDIBackend.h"
#include "Vodove/NullDevice.h"
#include "Vodove/TrackMuteAutomation.h"
#include "dsp/element/ElementOffline.h"
#include "tests/support/HeapCounter.h"
#include "tests/support/FaultySamples.h"
#include "tests/support/LockCounter.h"
#include "Vodove/OutputLog.h"
#include "app-frame/AppLog.h"
#include "dsp/blocks/PerformanceMonitor.h"

using namespace Vodove;
namespace Null = Vodove::DriverBridge::Null;

namespace {

// A folder of the test's own, removed with its files.
struct TempFolder {
  std::string path;
  TempFolder() {
    char pattern[] = "/tmp/tavro-engine-XXXXXX";
    path = mkdtemp(pattern);
  }
  ~TempFolder() { (void)!system(("rm -rf '" + path + "'").c_str()); }
  std::string File(const std::string& name) const { return path + "/" + name; }
};

// A stereo float WAV whose sample at frame i is (i + 1) / 65536 on the left
// and its negative on the right: every frame tells where it came from.
std::string WriteRampClip(const TempFolder& folder, const std::string& name, unsigned frames) {
  Encode::WAV::Encoder::Settings s;
  s.channels = 2;
  s.bytesPerSample = 4;
  s.isFloat = true;
  s.sampleRate = 44100;
  bool ok = false;
  const std::string path = folder.File(name);
  Encode::WAV::Encoder e(s, String(path.c_str()), ok);
  EXPECT_TRUE(ok);
  std::vector<float> data(size_t(frames) * 2);
  for (unsigned i = 0; i < frames; ++i) {
    data[2 * i] = float(i + 1) / 65536.0f;
    data[2 * i + 1] = -float(i + 1) / 65536.0f;
  }
  EXPECT_TRUE(e.Write(frames, data.data()));
  EXPECT_TRUE(e.Finish());
  return path;
}

int FrameOf(float left) { return int(std::lround(left * 65536.0f)) - 1; }

// Counts what the engine gives it; optionally passes audio through.
class FakePlugin : public Plugin {
 public:
  explicit FakePlugin(DSP::ChannelConfig config = DSP::kChannelConfigStereo, std::atomic<int>* deaths = nullptr)
      : Plugin(config, 44100.0f), deaths_(deaths) {}
  ~FakePlugin() override {
    if (deaths_) ++*deaths_;
  }
  bool isLoaded() override { return true; }
  uint32_t getKind() override { return 0; }
  PluginID getPluginID() override { return PluginID(); }
  String getName() override { return "Fake"; }
  uint32_t getLatency(DSP::ElementThreadID) override { return 0; }
  checked_value<bool> hasEditor() override { return false; }
  void getEditorSize(int& w, int& h) override { w = h = 0; }
  bool openEditor(void*, int, int) override { return false; }
  void closeEditor() override {}
  uint32_t getNumParameters() override { return 0; }
  String getParameterName(uint32_t) override { return String(); }
  PluginParamInfo getParameterInfo(uint32_t) override { return PluginParamInfo(); }
  String getParameterLabel(uint32_t) override { return String(); }
  bool getParameterFlag(uint32_t) override { return false; }
  String getParameterValueName(uint32_t, uint32_t) override { return String(); }
  float getParameterValue(DSP::ElementThreadID, uint32_t) override { return 0.0f; }
  void setParameterValue(DSP::ElementThreadID, uint32_t, float) override {}
  void saveState(DSP::ElementThreadID, std::vector<uint8_t>& out) override { out.clear(); }
  bool restoreState(DSP::ElementThreadID, uint32_t, const uint8_t*) override { return true; }
  void reset() override { ++resets; }
  bool isRealtimeCapable() override { return true; }
  void render(uint32_t frames, uint32_t channels, float** buffers) override {
    if (frames == 0) return;
    ++renders;
    lastChannels = channels;
    if (channels > 0 && buffers && buffers[0]) firstSample = buffers[0][0];
  }
  void sendMIDIEvents(uint32_t, const MIDIEvent*) override {}
  bool isOfflineCapable() override { return true; }
  bool processRegions(DSP::ElementOfflineHost&) override { return false; }

  std::vector<TransportInfo> transports;
  int resets = 0;
  int renders = 0;
  uint32_t lastChannels = 0;
  float firstSample = 0.0f;

 protected:
  void onTransport(const TransportInfo& t) override {
    if (keepTransports) transports.push_back(t);
  }

 public:
  bool keepTransports = false;

 private:
  std::atomic<int>* deaths_;
};

struct EngineFixture {
  bool ok = false;
  Engine* out = nullptr;
  DevicePool* pool = nullptr;
  Atomic::CommandPipeLow* ui = nullptr;
  Atomic::CommandPipeLow* diskUI = nullptr;
  std::unique_ptr<Engine> engine;

  explicit EngineFixture(unsigned maxChannels = 2, bool audioDevices = true, bool midi = false) {
    engine.reset(new Engine(maxChannels, ok, &out, &pool, &ui, &diskUI, nullptr, audioDevices, midi, false));
    if (ok && audioDevices) pool->CreateDevice(DriverBridge::DriverType::None, checked_value<int>(), checked_value<int>());
  }
  Engine& e() { return *engine; }
  void Post(Atomic::Command* c) { ui->Post(c); }
  // One application tick: the two pipes, then the engine's idle step.
  void Tick() {
    ui->Poll();
    diskUI->Poll();
    engine->Idle();
  }
  // Makes the pool's device a null device of the given pacing.
  Null::DeviceNull* UseNullDevice(int32_t id = Null::NullManualID) {
    pool->CreateDevice(DriverBridge::DriverType::Null, checked_value<int>(), checked_value<int>(int(id)));
    return dynamic_cast<Null::DeviceNull*>(pool->GetDevice());
  }
  // Adds a clip file on a track at timeline position 0; true when the engine
  // took it into a slot.
  bool AddClip(const std::string& path, unsigned id, unsigned track) {
    int status = -1;
    engine->AddClipEx(Util::FilePath(path.c_str()), id, track, nullptr, nullptr, &status);
    for (int i = 0; i < 20; ++i) Tick();
    for (unsigned s = 0; s < Engine::kNumClipSlots; ++s)
      if (engine->GetClipSlot(s).active && engine->GetClipSlot(s).clipId == id) return status == 0;
    return false;
  }
};

}  // namespace

// ---------------------------------------------------------------- object

TEST(Engine, ChannelLimitDecidesConstruction) {
  struct Case {
    unsigned request;
    bool ok;
  } cases[] = {{25, false}, {30, false}, {24, true}, {2, true}};
  for (const Case& c : cases) {
    EngineFixture f(c.request, false);
    EXPECT_EQ(f.ok, c.ok) << c.request;
    if (c.ok) {
      EXPECT_EQ(f.e().GetMaxChannels(), c.request);
      EXPECT_EQ(f.out, f.engine.get());
      EXPECT_NE(f.ui, nullptr);
      EXPECT_NE(f.diskUI, nullptr);
    } else {
      EXPECT_EQ(f.out, nullptr);
    }
  }
}

TEST(Engine, FreshEngineReportsItsDefaults) {
  EngineFixture f(8, false);
  ASSERT_TRUE(f.ok);
  Engine& e = f.e();
  EXPECT_EQ(e.GetState(), 0);
  EXPECT_EQ(e.GetNumOutputChannels(), 2u);
  EXPECT_EQ(e.GetNumInputChannels(), 0u);
  EXPECT_FALSE(e.GetSampleRate().valid());
  EXPECT_EQ(e.GetLoopRegion(), value_range<unsigned long long>(1, 0));
  bool playing = true;
  EXPECT_TRUE(e.IsPlaying(playing));
  EXPECT_FALSE(playing);
  EXPECT_EQ(e.GetPlayHeadHistory().GetName(), String("PlayHead Buffer History"));
  EXPECT_EQ(e.GetPlayHeadHistory().GetCapacity(), 512u);
  for (unsigned t = 0; t < Engine::kNumTracks; ++t) EXPECT_EQ(e.GetTrack(t).channels, 2u);
}

TEST(Engine, ChannelSettersClampAndIgnoreWrongLengths) {
  EngineFixture f(24, false);
  Engine& e = f.e();
  e.SetNumOutputChannels(1);
  EXPECT_EQ(e.GetNumOutputChannels(), 2u);
  e.SetNumOutputChannels(99);
  EXPECT_EQ(e.GetNumOutputChannels(), 24u);
  for (unsigned t = 0; t < Engine::kNumTracks; ++t) EXPECT_EQ(e.GetTrack(t).channels, 24u);
  e.SetOutputChannelMap({0, 1, 2});
  EXPECT_EQ(e.GetNumOutputChannels(), 3u);
  e.SetOutputChannelMap(std::vector<unsigned>(25, 0));
  EXPECT_EQ(e.GetNumOutputChannels(), 3u);
  e.SetNumInputChannels(2);
  EXPECT_EQ(e.GetNumInputChannels(), 2u);
  e.SetNumInputChannels(25);
  EXPECT_EQ(e.GetNumInputChannels(), 2u);
  // Mute bits beyond the outputs are ignored rather than written.
  e.SetChannelMuted(200, true);
}

TEST(Engine, TestToneRestartIsRequestedOncePerSwitch) {
  EngineFixture f(2, false);
  f.e().SetTestToneOn(true);
  EXPECT_TRUE(f.e().IsTestToneOn());
  f.e().SetTestToneOn(true);
  f.e().SetTestToneOn(false);
  EXPECT_FALSE(f.e().IsTestToneOn());
}

TEST(Engine, DestroyingTheEngineDeletesInsertedPlugins) {
  std::atomic<int> deaths{0};
  {
    EngineFixture f(2, false);
    f.Post(new PluginInsertCommand(PluginInsertCommand::kInsert, 0, false, new FakePlugin(1, &deaths), 0, false, 0));
    f.Post(new PluginInsertCommand(PluginInsertCommand::kInsert, 3, true, new FakePlugin(1, &deaths), 0, false, 0));
    f.Tick();
    f.Tick();
    EXPECT_EQ(f.e().GetNumInserts(0), 1u);
    EXPECT_EQ(deaths.load(), 0);
  }
  EXPECT_EQ(deaths.load(), 2);
}

TEST(PlayHeadHistory, FullRingDropsOnTheWriterAndGrowsOnTheReader) {
  PlayHeadHistory grow("G", 4);
  unsigned written = 0;
  for (unsigned i = 0; i < 10; ++i) {
    PlayHeadHistoryEntry e;
    e.frames = i;
    written += grow.Write(e) ? 1 : 0;
  }
  // The writer keeps what fits and counts the rest.
  EXPECT_EQ(written, 3u);
  EXPECT_EQ(grow.GetDropCount(), 7u);
  EXPECT_EQ(grow.GetCapacity(), 4u);
  PlayHeadHistoryEntry r;
  for (unsigned i = 0; i < 3; ++i) {
    ASSERT_TRUE(grow.Read(r));
    EXPECT_EQ(r.frames, i);
  }
  EXPECT_EQ(grow.GetCapacity(), 8u);
  for (unsigned i = 0; i < 7; ++i) EXPECT_TRUE(grow.Write(PlayHeadHistoryEntry()));

  PlayHeadHistory fixed("F", 4, false);
  for (unsigned i = 0; i < 6; ++i) fixed.Write(PlayHeadHistoryEntry());
  while (fixed.Read(r)) {
  }
  EXPECT_EQ(fixed.GetCapacity(), 4u);
  EXPECT_EQ(fixed.GetDropCount(), 3u);
}

// ---------------------------------------------------------------- commands

TEST(EngineCommands, StoppedEngineRunsCommandsAtTheNextPoll) {
  EngineFixture f(2, false);
  f.Post(new SeekCommand(1234));
  unsigned long long pos = 0;
  EXPECT_FALSE(f.e().GetPosition(pos));
  f.Tick();
  EXPECT_TRUE(f.e().GetPosition(pos));
  EXPECT_EQ(pos, 1234u);
}

TEST(EngineCommands, PlayStopCountsSettleAndPluginsHearEachChangeOnce) {
  EngineFixture f(2, false);
  auto* plugin = new FakePlugin();
  plugin->keepTransports = true;
  f.Post(new PluginInsertCommand(PluginInsertCommand::kInsert, 0, false, plugin, 0, false, 1));
  f.Tick();
  f.Post(new PlayStopCommand(true));
  f.Post(new PlayStopCommand(true));
  f.Post(new PlayStopCommand(false));
  bool playing = true;
  EXPECT_FALSE(f.e().IsPlaying(playing));
  f.Tick();
  EXPECT_TRUE(f.e().IsPlaying(playing));
  EXPECT_FALSE(playing);
  ASSERT_EQ(plugin->transports.size(), 2u);
  EXPECT_EQ(plugin->transports[0].running.get(), 1u);
  EXPECT_EQ(plugin->transports[1].running.get(), 0u);
}

TEST(EngineCommands, InsertRemoveAndBypassFollowPositionsAndCapacity) {
  EngineFixture f(2, false);
  std::atomic<int> deaths{0};
  std::vector<FakePlugin*> made;
  for (unsigned i = 0; i < 8; ++i) {
    made.push_back(new FakePlugin(1, &deaths));
    f.Post(new PluginInsertCommand(PluginInsertCommand::kInsert, 2, true, made.back(), i, false, 0));
  }
  f.Tick();
  EXPECT_EQ(f.e().GetTrack(2).inserts.size(), 8u);
  // A ninth insert into a full track list does nothing; the poster keeps it.
  auto* extra = new FakePlugin(1, &deaths);
  f.Post(new PluginInsertCommand(PluginInsertCommand::kInsert, 2, true, extra, 8, false, 0));
  f.Tick();
  EXPECT_EQ(f.e().GetTrack(2).inserts.size(), 8u);
  // A removal naming a plug-in the list holds elsewhere leaves the list and
  // deletes nothing; one naming a plug-in no list holds leaves the list too,
  // and its plug-in, handed over by the poster, is deleted on the UI side.
  f.Post(new PluginInsertCommand(PluginInsertCommand::kRemove, 2, true, made[6], 7, false, 0));
  f.Post(new PluginInsertCommand(PluginInsertCommand::kRemove, 5, true, made[0], 0, false, 0));
  f.Tick();
  f.Tick();
  EXPECT_EQ(f.e().GetTrack(2).inserts.size(), 8u);
  EXPECT_EQ(deaths.load(), 0);
  f.Post(new PluginInsertCommand(PluginInsertCommand::kRemove, 2, true, extra, 7, false, 0));
  f.Tick();
  f.Tick();
  EXPECT_EQ(f.e().GetTrack(2).inserts.size(), 8u);
  EXPECT_EQ(deaths.load(), 1);
  // The matching removal erases the entry, then deletes the plug-in on the UI side.
  f.Post(new PluginInsertCommand(PluginInsertCommand::kRemove, 2, true, made[7], 7, false, 0));
  f.Tick();
  f.Tick();
  EXPECT_EQ(f.e().GetTrack(2).inserts.size(), 7u);
  EXPECT_EQ(deaths.load(), 2);
  // Position equal to the entry count appends.
  extra = new FakePlugin(1, &deaths);
  f.Post(new PluginInsertCommand(PluginInsertCommand::kInsert, 2, true, extra, 7, true, 0));
  f.Tick();
  ASSERT_EQ(f.e().GetTrack(2).inserts.size(), 8u);
  EXPECT_EQ(f.e().GetTrack(2).inserts[7].plugin.load(), extra);
  EXPECT_TRUE(f.e().GetTrack(2).inserts[7].bypassed.load());
  f.Post(new PluginInsertCommand(PluginInsertCommand::kSetBypass, 2, true, extra, 7, false, 0));
  f.Post(new PluginInsertCommand(PluginInsertCommand::kReset, 2, true, extra, 7, false, 0));
  f.Tick();
  EXPECT_FALSE(f.e().GetTrack(2).inserts[7].bypassed.load());
  EXPECT_EQ(extra->resets, 1);
}

TEST(EngineCommands, SoloSilencesOthersAndClearingRestoresMute) {
  EngineFixture f(2, false);
  Engine& e = f.e();
  e.SetTrackMuteSolo(5, true, checked_value<bool>(), false);
  f.Post(new SetTrackMuteSoloCommand(3, checked_value<bool>(), true, false));
  f.Tick();
  for (unsigned t = 0; t < Engine::kNumTracks; ++t) EXPECT_EQ(e.GetTrack(t).silenced, t != 3) << t;
  f.Post(new SetTrackMuteSoloCommand(3, true, checked_value<bool>(), false));
  f.Tick();
  EXPECT_TRUE(e.GetTrack(3).silenced);
  f.Post(new SetTrackMuteSoloCommand(3, false, false, false));
  f.Tick();
  for (unsigned t = 0; t < Engine::kNumTracks; ++t) EXPECT_EQ(e.GetTrack(t).silenced, t == 5) << t;
  // Exclusive solo clears every other solo.
  f.Post(new SetTrackMuteSoloCommand(1, checked_value<bool>(), true, false));
  f.Post(new SetTrackMuteSoloCommand(2, checked_value<bool>(), true, true));
  f.Tick();
  EXPECT_FALSE(e.GetTrack(1).solo);
  EXPECT_TRUE(e.GetTrack(2).solo);
}

TEST(EngineCommands, ClipSlotCommandsActOnlyOnTheirClip) {
  EngineFixture f(2, false);
  Engine& e = f.e();
  e.AddClipToSlot(7, 4, 1, 2, 1000, 0, nullptr, nullptr);
  e.AddClipToSlot(8, 5, 1, 2, 1000, 0, nullptr, nullptr);
  e.MoveClipInSlot(7, 4, 3, 500);
  EXPECT_EQ(e.GetClipSlot(4).track, 3u);
  EXPECT_EQ(e.GetClipSlot(4).start, 500u);
  ASSERT_EQ(e.GetTrack(3).clips.size(), 1u);
  EXPECT_EQ(e.GetTrack(1).clips, std::vector<unsigned>{5});
  // The slot now holds clip 7; commands for another id leave it.
  e.UpdateClipInSlot(99, 4, 1, 0, 10);
  e.MoveClipInSlot(99, 4, 0, 0);
  f.Post(new RecordToClipCommand(99, true, 3));
  f.Tick();
  EXPECT_EQ(e.GetClipSlot(4).length, 1000u);
  EXPECT_EQ(e.GetClipSlot(4).track, 3u);
  f.Post(new RecordToClipCommand(7, true, 3));
  f.Tick();
  EXPECT_TRUE(e.GetClipSlot(4).recordArmed);
  EXPECT_EQ(e.GetClipSlot(4).recordSetting, 3u);
  EXPECT_TRUE(e.GetClipSlot(4).recordFlag.load());
}

// ---------------------------------------------------------------- device

TEST(EngineDevice, StartRefusesWhileRunningOrBouncing) {
  EngineFixture f(2, false);
  String error;
  // No device: running without callbacks.
  ASSERT_TRUE(f.e().Start(error)) << error.CStr();
  EXPECT_EQ(f.e().GetState(), 1);
  EXPECT_FALSE(f.e().Start(error));
  EXPECT_EQ(error, String("Not stopped"));
  f.e().Stop();
  EXPECT_EQ(f.e().GetState(), 0);
  ASSERT_TRUE(f.e().BeginBounce(512, 0));
  EXPECT_FALSE(f.e().Start(error));
  EXPECT_EQ(error, String("Bounce in progress"));
  f.e().EndBounce();
  EXPECT_TRUE(f.e().Start(error));
  f.e().RequestStop();
  EXPECT_EQ(f.e().GetState(), 2);
  f.e().Stop();
}

TEST(EngineDevice, FailedMIDIOpenClosesWhatStartOpened) {
  ScopedFakeMIDI midi;
  midi.backend.AddInput("in one");
  const int bad = midi.backend.AddInput("in two");
  midi.backend.devices[size_t(bad)].failOpen = true;
  EngineFixture f(2, true, true);
  ASSERT_TRUE(f.ok);
  Null::DeviceNull* device = f.UseNullDevice();
  ASSERT_NE(device, nullptr);
  String error;
  EXPECT_FALSE(f.e().Start(error));
  EXPECT_EQ(error, String("Can't open MIDI input device 1"));
  EXPECT_EQ(f.e().GetState(), 0);
  EXPECT_EQ(device->GetState(), DriverBridge::DeviceState::Closed);
  EXPECT_FALSE(f.pool->IsMIDIInputOpen(0));
  // Nothing stays open, so the next start is not refused by the device.
  midi.backend.devices[size_t(bad)].failOpen = false;
  EXPECT_TRUE(f.e().Start(error)) << error.CStr();
  f.e().Stop();
}

// While the engine is stopped nothing drains the disk reader's UI pipe but
// the UI's poll: a clip's move to another track reaches the engine at the
// next tick, once the engine has run and stopped as on a fresh one, not
// after the pipe's watchdog time.
TEST(EngineDevice, AStoppedEngineTakesAClipsMoveAtTheNextTick) {
  for (unsigned runs : {0u, 1u, 2u}) {
    SCOPED_TRACE(std::to_string(runs) + " starts and stops");
    TempFolder folder;
    EngineFixture f(2, false);
    ASSERT_TRUE(f.AddClip(WriteRampClip(folder, "ramp.wav", 1000), 1, 0));
    for (unsigned r = 0; r < runs; ++r) {
      String error;
      ASSERT_TRUE(f.e().Start(error)) << error.CStr();
      f.e().Stop();
    }
    f.diskUI->Post(new MoveClipCommand(1, 3, 0));
    f.Tick();
    EXPECT_TRUE(f.e().GetTrack(0).clips.empty());
    EXPECT_EQ(f.e().GetTrack(3).clips.size(), 1u);
  }
}

// ---------------------------------------------------------------- playing

namespace {

// A read-ahead ring the test fills itself: one block [first, last] of a
// clip whose frame i holds (i + 1) / 65536 on every channel (negated on the
// second). A ring of two entries holding one block counts as full.
// A sample function replaces the ramp.
struct FakeRing {
  ClipRingHolder holder;
  FakeRing(unsigned channels, unsigned long long first, unsigned long long last,
           float (*sample)(unsigned long long frame) = nullptr) {
    holder.ring = std::make_unique<BufferRing<ReadAheadBlock>>("fake", 2);
    ReadAheadBlock* b = holder.ring->writeEntry();
    b->start = first;
    b->end = last;
    b->samples.resize(size_t(last - first + 1) * channels);
    for (unsigned long long i = first; i <= last; ++i)
      for (unsigned c = 0; c < channels; ++c)
        b->samples[size_t(i - first) * channels + c] =
            sample ? sample(i) : (c % 2 ? -1.0f : 1.0f) * float(i + 1) / 65536.0f;
    holder.ring->publish();
  }
};

struct BlockLog {
  std::vector<std::vector<float>> left;
  std::vector<std::vector<float>> right;
};

struct PlayingFixture : EngineFixture {
  Null::DeviceNull* device = nullptr;
  BlockLog log;
  explicit PlayingFixture(unsigned blockFrames, unsigned maxChannels = 2) : EngineFixture(maxChannels, true) {
    device = UseNullDevice(Null::NullManualID);
    e().SetSampleRate(44100.0f);
    e().SetBufferSize(blockFrames, checked_value<unsigned>(2u));
  }
  void Observe() {
    device->SetBlockObserver([this](uint32_t frames, const float* const* outs, uint32_t channels) {
      log.left.emplace_back(outs[0], outs[0] + frames);
      log.right.emplace_back(channels > 1 ? outs[1] : outs[0], (channels > 1 ? outs[1] : outs[0]) + frames);
    });
  }
  bool Start() {
    String error;
    const bool started = e().Start(error);
    EXPECT_TRUE(started) << error.CStr();
    return started;
  }
  // Starts the transport and lets the ring report its first fill as flushed,
  // as the disk thread does after a seek.
  void Play(FakeRing& ring) {
    Post(new PlayStopCommand(true));
    Tick();
    ring.holder.flush = 0;
  }
  // Records the output of `blocks` blocks run on a started engine, then stops.
  bool RunObserved(unsigned blocks) {
    Observe();
    if (!Start()) return false;
    device->RunBlocks(blocks);
    e().Stop();
    return true;
  }
};

}  // namespace

TEST(EngineMix, LoopWrapsInsideTheBlockAndContinuesAfterTheLoopStart) {
  PlayingFixture f(20);
  ASSERT_TRUE(f.ok);
  ASSERT_NE(f.device, nullptr);
  FakeRing ring(2, 0, 999);
  f.e().AddClipToSlot(1, 0, 0, 2, 1000, 0, &ring.holder, nullptr);
  f.Post(new SetLoopRegionEngineCommand(0, 99));
  f.Post(new SeekCommand(90));
  f.Post(new PlayStopCommand(true));
  f.Tick();
  ring.holder.flush = 0;  // what the disk thread does after a seek
  f.Observe();
  ASSERT_TRUE(f.Start());
  ASSERT_EQ(f.device->RunBlocks(1), 1u);
  f.e().Stop();
  ASSERT_EQ(f.log.left.size(), 1u);
  const std::vector<float>& out = f.log.left[0];
  ASSERT_EQ(out.size(), 20u);
  for (unsigned i = 0; i < 10; ++i) EXPECT_EQ(FrameOf(out[i]), int(90 + i)) << i;
  for (unsigned i = 10; i < 20; ++i) EXPECT_EQ(FrameOf(out[i]), int(i - 10)) << i;
  unsigned long long pos = 0;
  EXPECT_TRUE(f.e().GetPosition(pos));
  EXPECT_EQ(pos, 10u);
  PlayHeadHistoryEntry h;
  ASSERT_TRUE(f.e().GetPlayHeadHistory().Read(h));
  EXPECT_EQ(h.startPosition, 90u);
  EXPECT_EQ(h.endPosition, 10u);
  EXPECT_EQ(h.loopStart, 0u);
  EXPECT_EQ(h.loopEnd, 99u);
}

TEST(EngineMix, PlaybackPastTheLoopWithAnAnchorBeyondIt) {
  PlayingFixture f(20);
  FakeRing ring(2, 0, 999);
  f.e().AddClipToSlot(1, 0, 0, 2, 1000, 0, &ring.holder, nullptr);
  f.e().SetAllowPlaybackPastLoop(true);
  f.e().SetAnchorSample(200ull);
  f.Post(new SetLoopRegionEngineCommand(0, 99));
  f.Post(new SeekCommand(90));
  f.Play(ring);
  ASSERT_TRUE(f.Start());
  f.device->RunBlocks(1);
  f.e().Stop();
  unsigned long long pos = 0;
  f.e().GetPosition(pos);
  EXPECT_EQ(pos, 110u);
}

TEST(EngineMix, StopSampleSilencesTheRestAndStopsPlayback) {
  PlayingFixture f(20);
  FakeRing ring(2, 0, 999);
  f.e().AddClipToSlot(1, 0, 0, 2, 1000, 0, &ring.holder, nullptr);
  f.e().SetStopSample(100ull);
  f.Post(new SeekCommand(90));
  f.Play(ring);
  ASSERT_TRUE(f.RunObserved(1));
  ASSERT_EQ(f.log.left.size(), 1u);
  for (unsigned i = 0; i < 10; ++i) EXPECT_EQ(FrameOf(f.log.left[0][i]), int(90 + i));
  for (unsigned i = 10; i < 20; ++i) EXPECT_EQ(f.log.left[0][i], 0.0f);
  PlayHeadHistoryEntry h;
  ASSERT_TRUE(f.e().GetPlayHeadHistory().Read(h));
  EXPECT_TRUE(h.stopped);
  EXPECT_EQ(h.endPosition, 100u);
  EXPECT_EQ(h.clipFrames, 10u);
}

TEST(EngineMix, WaitingForDiskIsSilentUntilEveryRingIsFull) {
  PlayingFixture f(20);
  FakeRing ring(2, 0, 999);
  f.e().AddClipToSlot(1, 0, 0, 2, 1000, 0, &ring.holder, nullptr);
  f.Post(new SeekCommand(100));
  f.Post(new PlayStopCommand(true));
  f.Tick();
  f.Observe();
  ASSERT_TRUE(f.Start());
  f.device->RunBlocks(2);  // the flush request is still up: silence, no move
  unsigned long long pos = 0;
  f.e().GetPosition(pos);
  EXPECT_EQ(pos, 100u);
  ring.holder.flush = 0;
  f.device->RunBlocks(1);
  f.e().Stop();
  ASSERT_EQ(f.log.left.size(), 3u);
  EXPECT_EQ(f.log.left[0][0], 0.0f);
  EXPECT_EQ(f.log.left[1][19], 0.0f);
  EXPECT_EQ(FrameOf(f.log.left[2][0]), 100);
  f.e().GetPosition(pos);
  EXPECT_EQ(pos, 120u);
}

TEST(EngineMix, MonoTrackAndMonoPluginMixIntoBothOutputs) {
  PlayingFixture f(20);
  FakeRing ring(1, 0, 999);
  f.e().AddClipToSlot(1, 0, 4, 1, 1000, 0, &ring.holder, nullptr);
  f.Post(new SetTrackChannelCountCommand(4, 1));
  f.Post(new PlayStopCommand(true));
  auto* mono = new FakePlugin(DSP::kChannelConfigMono);
  f.Post(new PluginInsertCommand(PluginInsertCommand::kInsert, 0, false, mono, 0, false, 1));
  f.Tick();
  ring.holder.flush = 0;
  ASSERT_TRUE(f.RunObserved(1));
  ASSERT_EQ(f.log.left.size(), 1u);
  for (unsigned i = 0; i < 20; ++i) {
    EXPECT_EQ(FrameOf(f.log.left[0][i]), int(i));
    EXPECT_EQ(f.log.right[0][i], f.log.left[0][i]);
  }
  // The mono output insert hears the average of the two (equal) outputs.
  EXPECT_EQ(mono->lastChannels, 1u);
  EXPECT_EQ(FrameOf(mono->firstSample), 0);
}

TEST(EngineMix, TrackWiderThanTheOutputsStaysInsideItsBuffers) {
  // A track may carry up to the engine's maximum channels with only two
  // outputs; its buffer must hold them all.
  PlayingFixture f(64, 8);
  FakeRing ring(6, 0, 9999);
  f.e().AddClipToSlot(1, 0, 0, 6, 10000, 0, &ring.holder, nullptr);
  f.Post(new SetTrackChannelCountCommand(0, 6));
  f.Play(ring);
  ASSERT_TRUE(f.RunObserved(3));
  ASSERT_EQ(f.log.left.size(), 3u);
  EXPECT_EQ(FrameOf(f.log.left[2][0]), 128);
}

TEST(EngineMix, HeldMajorLockGivesZeros) {
  PlayingFixture f(20);
  FakeRing ring(2, 0, 999);
  f.e().AddClipToSlot(1, 0, 0, 2, 1000, 0, &ring.holder, nullptr);
  f.Play(ring);
  f.Observe();
  ASSERT_TRUE(f.Start());
  f.device->SetOutputFill(NAN);
  std::atomic<int> phase{0};
  std::thread holder([&] {
    f.e().GetMajorLock().Lock();
    phase = 1;
    while (phase.load() != 2) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    f.e().GetMajorLock().Unlock();
  });
  while (phase.load() != 1) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  f.device->RunBlocks(2);
  phase = 2;
  holder.join();
  f.device->RunBlocks(1);
  f.e().Stop();
  ASSERT_EQ(f.log.left.size(), 3u);
  for (unsigned b = 0; b < 2; ++b)
    for (unsigned i = 0; i < 20; ++i) {
      EXPECT_EQ(f.log.left[b][i], 0.0f);
      EXPECT_EQ(f.log.right[b][i], 0.0f);
    }
  // Nothing moved while the lock was held: the first block after it plays from 0.
  EXPECT_EQ(FrameOf(f.log.left[2][0]), 0);
}

TEST(EngineMix, ScrubBehindThePositionPlaysBackwardsThenRests) {
  PlayingFixture f(441);
  FakeRing ring(2, 0, 99999);
  f.e().AddClipToSlot(1, 0, 0, 2, 100000, 0, &ring.holder, nullptr);
  f.Post(new SeekCommand(50000));
  f.Tick();
  ring.holder.flush = 0;
  ASSERT_TRUE(f.Start());
  std::atomic<int> running{0};
  auto holder = std::make_shared<ScrubFinishedHolder>();
  int finished = 0;
  holder->scrubFinished.connect([&finished] { ++finished; });
  f.Post(new ScrubCommand(holder, 40000, true, true, &running));
  f.device->RunBlocks(1);
  EXPECT_EQ(f.e().GetScrubState(), 2);
  f.device->RunBlocks(2);  // 20 ms of fade at 44.1 kHz: 882 frames
  EXPECT_EQ(f.e().GetScrubState(), 4);
  for (int i = 0; i < 200 && f.e().GetScrubState() != 0; ++i) {
    f.device->RunBlocks(1);
    f.Tick();
  }
  EXPECT_EQ(f.e().GetScrubState(), 0);
  for (int i = 0; i < 5; ++i) {
    f.device->RunBlocks(1);
    f.Tick();
  }
  unsigned long long pos = 0;
  f.e().GetPosition(pos);
  EXPECT_EQ(pos, 40000u);
  f.e().Stop();
  f.Tick();
  EXPECT_EQ(finished, 1);
  EXPECT_EQ(running.load(), 0);
}

namespace {

constexpr double kLowTone = 300.0, kHighTone = 6000.0;

float TwoTones(unsigned long long i) {
  const double t = double(i) / 44100.0;
  return float(0.4 * std::sin(2.0 * M_PI * kLowTone * t) + 0.4 * std::sin(2.0 * M_PI * kHighTone * t));
}

// The amplitude of one frequency in a signal (a single-bin DFT).
double ToneAmplitude(const std::vector<float>& x, double frequency) {
  double re = 0.0, im = 0.0;
  for (size_t i = 0; i < x.size(); ++i) {
    const double w = 2.0 * M_PI * frequency * double(i) / 44100.0;
    re += x[i] * std::cos(w);
    im -= x[i] * std::sin(w);
  }
  return 2.0 * std::sqrt(re * re + im * im) / double(x.size());
}

// Rectangles [x0, x1] x [low, high] as one region of several shapes.
std::shared_ptr<DSP::Region> Rectangles(const std::vector<std::vector<double>>& boxes) {
  std::vector<PolygonBag::Loop> loops;
  std::vector<PolygonBag::Polygon> polygons(boxes.size());
  for (size_t i = 0; i < boxes.size(); ++i) {
    const std::vector<double>& b = boxes[i];
    loops.push_back({FloatPoint(b[0], b[2]), FloatPoint(b[1], b[2]), FloatPoint(b[1], b[3]), FloatPoint(b[0], b[3]),
                     FloatPoint(b[0], b[2])});
    polygons[i].outerLoop = unsigned(i);
  }
  return std::make_shared<DSP::Region>(PolygonBag(polygons, loops), 0.0f);
}

}  // namespace

TEST(EngineMix, BandLimitedPlaybackKeepsOnlyTheRegionsBand) {
  // A clip of a 300 Hz and a 6 kHz tone (amplitude 0.4 each) played through
  // rectangles of the time-frequency plane: the tone outside the band is
  // gone from both outputs, the one inside keeps its level; a region over
  // the whole band, or none, leaves the mix untouched.
  // Regions of several shapes go through the spectral path: two bands, or
  // a band that holds the high tone only in the second half of the time.
  struct Case {
    const char* name;
    bool region;
    double low, high;
    bool lowKept, highKept;
    std::vector<std::vector<double>> shapes;
  } cases[] = {{"none", false, 0, 0, true, true, {}},
               {"whole band", true, 0.0, 22050.0, true, true, {}},
               {"upper band", true, 2000.0, 12000.0, false, true, {}},
               {"lower band", true, 0.0, 1000.0, true, false, {}},
               {"middle band", true, 1000.0, 3000.0, false, false, {}},
               {"two shapes, upper", true, 0, 0, false, true, {{0, 1e6, 2000, 4000}, {0, 1e6, 5000, 12000}}},
               {"two shapes, lower", true, 0, 0, true, false, {{0, 1e6, 0, 1000}, {0, 1e6, 7000, 12000}}},
               {"two shapes, upper later", true, 0, 0, false, false, {{0, 1e6, 100, 200}, {40000, 1e6, 5000, 7000}}}};
  std::vector<float> unfiltered;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlayingFixture f(512);
    FakeRing ring(2, 0, 99999, TwoTones);
    f.e().AddClipToSlot(1, 0, 0, 2, 100000, 0, &ring.holder, nullptr);
    f.Play(ring);
    f.Observe();
    ASSERT_TRUE(f.Start());
    if (c.region)
      f.Post(new SetBandLimitedPlaybackRangeCommand(
          c.shapes.empty() ? DSP::Region::Rectangle(0, 1000000, c.low, c.high) : Rectangles(c.shapes), nullptr));
    f.device->RunBlocks(128);
    f.e().Stop();
    ASSERT_EQ(f.log.left.size(), 128u);
    std::vector<float> left, right;
    // Past the filter's delay: 16384 frames from frame 8192.
    for (unsigned b = 16; b < 48; ++b) {
      left.insert(left.end(), f.log.left[b].begin(), f.log.left[b].end());
      right.insert(right.end(), f.log.right[b].begin(), f.log.right[b].end());
    }
    for (const std::vector<float>* out : {&left, &right}) {
      const double low = ToneAmplitude(*out, kLowTone), high = ToneAmplitude(*out, kHighTone);
      if (c.lowKept) EXPECT_NEAR(low, 0.4, 0.02); else EXPECT_LT(low, 0.004);
      if (c.highKept) EXPECT_NEAR(high, 0.4, 0.02); else EXPECT_LT(high, 0.004);
    }
    if (c.shapes.size() == 2 && c.shapes[1][0] > 0) {
      // Past the second shape's start the high tone comes through.
      std::vector<float> later;
      for (unsigned b = 96; b < 128; ++b) later.insert(later.end(), f.log.left[b].begin(), f.log.left[b].end());
      EXPECT_NEAR(ToneAmplitude(later, kHighTone), 0.4, 0.02);
      EXPECT_LT(ToneAmplitude(later, kLowTone), 0.004);
    }
    if (!c.region) unfiltered = left;
    if (c.region && c.lowKept && c.highKept) { EXPECT_EQ(left, unfiltered); }
    EXPECT_EQ(f.e().GetOverrunCount(), 0u);
  }
}

namespace {

// The clip's programme for the mixer's faulty-sample test, with the fault
// (when set) written into the block of 512 frames at frame kFaultAt.
constexpr unsigned long long kFaultAt = 44032;  // block 86
const TestSupport::SampleFault* gClipFault = nullptr;

float FaultyClip(unsigned long long i) {
  const double t = double(i) / 44100.0;
  const float x = float(0.05 * std::sin(2.0 * M_PI * 220.0 * t) + 0.02 * std::sin(2.0 * M_PI * 3100.0 * t));
  if (!gClipFault || i < kFaultAt || i >= kFaultAt + 512) return x;
  const float v = gClipFault->value(0, unsigned(i - kFaultAt));
  return v == 1.0f ? x : v;
}

}  // namespace

// A clip whose programme carries samples no source should give, played
// plainly and through the band-limited path, side by side with the clean
// clip: no output sample leaves full scale, a NaN plays as silence, and from
// half a second after the faulty block the mix is the clean one's.
TEST(EngineMix, FaultySamplesPlayAsSilenceOrFullScaleAndLeaveNoTrace) {
  for (bool bandLimited : {false, true}) {
    for (const TestSupport::SampleFault& fault : TestSupport::SampleFaults()) {
      SCOPED_TRACE(std::string(fault.name) + (bandLimited ? ", band-limited" : ""));
      std::vector<std::vector<float>> out[2];
      for (int run = 0; run < 2; ++run) {
        gClipFault = run ? &fault : nullptr;
        PlayingFixture f(512);
        FakeRing ring(2, 0, 299999, FaultyClip);
        f.e().AddClipToSlot(1, 0, 0, 2, 300000, 0, &ring.holder, nullptr);
        f.Play(ring);
        f.Observe();
        ASSERT_TRUE(f.Start());
        if (bandLimited)
          f.Post(new SetBandLimitedPlaybackRangeCommand(DSP::Region::Rectangle(0, 1000000, 100.0, 12000.0), nullptr));
        f.device->RunBlocks(86 + 1 + 3 * 44100 / 512 + 40);
        f.e().Stop();
        for (const auto* side : {&f.log.left, &f.log.right}) {
          std::vector<float> joined;
          for (const auto& b : *side) joined.insert(joined.end(), b.begin(), b.end());
          out[run].push_back(joined);
        }
      }
      gClipFault = nullptr;
      for (unsigned c = 0; c < 2; ++c)
        for (size_t i = 0; i < out[1][c].size(); ++i) {
          const float y = out[1][c][i];
          ASSERT_TRUE(y >= -1.0f && y <= 1.0f) << "channel " << c << " frame " << i << ": " << y;
          if (!bandLimited && i >= kFaultAt && i < kFaultAt + 512 &&
              std::isnan(fault.value(0, unsigned(i - kFaultAt)))) {
            EXPECT_EQ(y, 0.0f) << "a NaN at frame " << i << " plays as silence";
          }
        }
      // The band-limited path delays the audio by its filter's 8192 frames.
      TestSupport::ExpectRecovery(out[0], out[1], kFaultAt + 512 + (bandLimited ? 8192 : 0), 44100.0f, "the mix");
    }
  }
}

TEST(EngineMix, StereoInputInsertsOnAMonoInputGetTheInputOnBothChannels) {
  // One input channel, a stereo plug-in on the input inserts (point 2) and
  // on the monitor inserts (point 4): the chain widens the input to two
  // channels, monitoring and recording alike.
  for (bool playing : {false, true}) {
    SCOPED_TRACE(playing ? "recording" : "monitoring");
    EngineFixture f(2, false);
    f.e().SetSampleRate(44100.0f);
    f.e().SetBufferSize(64u, checked_value<unsigned>(2u));
    f.e().SetNumInputChannels(1);
    f.e().SetInputMonitoring(true);
    FakeRing ring(1, 0, 9999);
    f.e().AddClipToSlot(1, 0, 0, 1, 10000, 0, &ring.holder, nullptr);
    auto* input = new FakePlugin();
    auto* monitor = new FakePlugin();
    f.Post(new PluginInsertCommand(PluginInsertCommand::kInsert, 0, false, input, 0, false, 2));
    f.Post(new PluginInsertCommand(PluginInsertCommand::kInsert, 0, false, monitor, 0, false, 4));
    f.Post(new RecordToClipCommand(1, true, 0));
    if (playing) f.Post(new PlayStopCommand(true));
    String error;
    ASSERT_TRUE(f.e().Start(error)) << error.CStr();
    f.Tick();
    ring.holder.flush = 0;
    std::vector<float> in(64, 0.5f), left(64), right(64);
    const float* inputs[1] = {in.data()};
    float* outputs[2] = {left.data(), right.data()};
    for (int b = 0; b < 3; ++b) Engine::DeviceCallback(f.engine.get(), 64, inputs, outputs, 0, false);
    EXPECT_GT(input->renders, 0);
    EXPECT_EQ(input->lastChannels, 2u);
    EXPECT_EQ(input->firstSample, 0.5f);
    EXPECT_GT(monitor->renders, 0);
    EXPECT_EQ(monitor->lastChannels, 2u);
    f.e().Stop();
  }
}

TEST(EngineMix, AudioThreadNeitherAllocatesNorWaitsWith16TracksLoopingAndScrubbing) {
  ASSERT_TRUE(TestSupport::HeapCounter::Active());
  ASSERT_TRUE(TestSupport::LockCounter::Active());
  PlayingFixture f(512, 2);
  std::vector<std::unique_ptr<FakeRing>> rings;
  for (unsigned t = 0; t < Engine::kNumTracks; ++t) {
    rings.push_back(std::make_unique<FakeRing>(2, 0, 49999));
    f.e().AddClipToSlot(t, t, t, 2, 50000, 0, &rings.back()->holder, nullptr);
    f.Post(new PluginInsertCommand(PluginInsertCommand::kInsert, t, true,
                                   new FakePlugin(t == 5 ? DSP::kChannelConfigMono : DSP::kChannelConfigStereo), 0,
                                   false, 0));
  }
  f.Post(new PluginInsertCommand(PluginInsertCommand::kInsert, 0, false, new FakePlugin(), 0, false, 1));
  f.Post(new SetLoopRegionEngineCommand(1000, 20999));
  f.Post(new SetAuxBusGainCommand(checked_value<float>(0.5f)));
  f.Post(new SetTrackAuxSendGainCommand(3, checked_value<float>(0.25f)));
  f.Post(new PlayStopCommand(true));
  f.Tick();
  for (auto& r : rings) r->holder.flush = 0;
  float peak = 0.0f;
  f.device->SetBlockObserver([&peak](uint32_t frames, const float* const* outs, uint32_t) {
    for (uint32_t i = 0; i < frames; ++i) peak = std::max(peak, std::fabs(outs[0][i]));
  });
  ASSERT_TRUE(f.Start());

  std::atomic<bool> done{false};
  std::thread ui([&] {
    std::atomic<int> running{0};
    auto holder = std::make_shared<ScrubFinishedHolder>();
    const InputRoute routes[2] = {{1, 0}, {0, 1}};
    for (int i = 0; !done.load(); ++i) {
      switch (i % 6) {
        case 0: f.Post(new ScrubCommand(holder, 5000 + 97 * (i % 50), true, false, &running)); break;
        case 1: f.Post(new ScrubCommand(holder, 3000, false, false, &running)); break;
        case 2: f.Post(new SetTrackMuteSoloCommand(unsigned(i) % 16, checked_value<bool>(), (i / 6) % 2 == 0, false)); break;
        case 3: f.Post(new SetInputChannelRoutingForClipCommand(2, routes, 2)); break;
        case 4:
          if (i % 12 == 4)
            f.Post(new SetTempoCommand(float(100 + i % 40)));
          else  // the region and band filter the engine gives up are freed with the command, on this side
            f.Post(new SetBandLimitedPlaybackRangeCommand(
                i % 36 == 22 ? Rectangles({{0, 100000, 100, 900}, {20000, 100000, 3000, 9000}})
                             : DSP::Region::Rectangle(0, 100000, i % 36 == 10 ? 0.0 : 500.0,
                                                      i % 36 == 10 ? 22050.0 : 4000.0),
                nullptr));
          break;
        default: f.Post(new PlayStopCommand(true)); break;
      }
      f.ui->Poll();
      f.e().Idle();
      std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
  });
  unsigned blocks = 0;
  bool scrubbed = false;
  TestSupport::HeapCounter::Begin();
  TestSupport::LockCounter::Begin();
  for (int b = 0; b < 1500; ++b) {
    blocks += f.device->RunBlocks(1);
    scrubbed = scrubbed || f.e().GetScrubState() != 0;
    for (auto& r : rings) r->holder.flush = 0;  // the disk thread's answer to a seek
  }
  const TestSupport::LockCounts locks = TestSupport::LockCounter::End();
  const unsigned heap = TestSupport::HeapCounter::End();
  done = true;
  ui.join();
  f.e().Stop();
  EXPECT_GT(blocks, 1000u);
  EXPECT_TRUE(scrubbed);
  EXPECT_GT(peak, 0.01f);
  EXPECT_EQ(heap, 0u) << "largest " << TestSupport::HeapCounter::Largest();
  EXPECT_EQ(locks.blocking, 0u);
  EXPECT_GT(f.e().GetPlayHeadHistory().GetDropCount(), 0u);  // the history filled up meanwhile
  EXPECT_EQ(f.e().GetOverrunCount(), 0u);
}

namespace {

double g_engineClock = 0;
double EngineClock() { return g_engineClock; }

// Takes a set time of the test clock for each block it renders.
class SlowPlugin : public FakePlugin {
 public:
  explicit SlowPlugin(double seconds) : seconds_(seconds) {}
  void render(uint32_t frames, uint32_t channels, float** buffers) override {
    FakePlugin::render(frames, channels, buffers);
    if (frames) g_engineClock += seconds_;
  }

 private:
  double seconds_;
};

}  // namespace

// The callback is timed against the device buffer (512 frames at 44.1 kHz:
// 11.61 ms, of which 85 % is 9.87 ms): only a block that takes longer is
// reported, with its frames and time.
TEST(EngineMix, TheDropoutMonitorReportsOnlyABlockThatTakesTooLong) {
  struct Case {
    double seconds;
    bool reported;
  };
  for (const Case& c : {Case{0.001, false}, Case{0.0098, false}, Case{0.0100, true}, Case{0.030, true}}) {
    SCOPED_TRACE(c.seconds);
    PlayingFixture f(512);
    f.Post(new PluginInsertCommand(PluginInsertCommand::kInsert, 0, false, new SlowPlugin(c.seconds), 0, false, 1));
    f.Tick();
    DSP::PerformanceMonitor* monitor = f.e().GetDropoutMonitor();
    ASSERT_NE(monitor, nullptr);
    EXPECT_EQ(monitor->GetName(), String("Vodove"));
    monitor->SetClock(&EngineClock);
    monitor->SetThreshold(85.0f);
    monitor->SetAlertsEnabled(true);
    ASSERT_TRUE(f.Start());
    EXPECT_EQ(monitor->GetSampleRate().value_or(0.0f), 44100.0f);
    EXPECT_EQ(f.device->RunBlocks(3), 3u);
    f.e().Stop();
    EXPECT_EQ(monitor->IsDropoutPending(), c.reported);
    if (c.reported) {
      EXPECT_EQ(monitor->GetDropoutFrames().value_or(0), 512u);
      EXPECT_NEAR(monitor->GetDropoutSeconds().value_or(0.0), c.seconds, 1e-6);
    }
  }
}

// With the output log written, the loaded test sample playing, the dropout
// monitor timing, and across a change of rate, the audio thread neither
// allocates nor waits: the file and the new rate's preparation are done on
// other threads, and both go on once they are.
TEST(EngineMix, AudioThreadNeitherAllocatesNorWaitsWithTheOutputLogAndTheTestTone) {
  ASSERT_TRUE(TestSupport::HeapCounter::Active());
  ASSERT_TRUE(TestSupport::LockCounter::Active());
  TempFolder folder;
  const std::string path = folder.File("log.wav");
  std::vector<int16_t> sample(4410);
  for (size_t i = 0; i < sample.size(); ++i) sample[i] = int16_t(12000 * std::sin(2 * M_PI * 441 * double(i) / 44100));
  PlayingFixture f(256);
  f.e().GetDropoutMonitor()->SetAlertsEnabled(true);
  f.e().SetTestTone(8, 0.0f, 0.0f);
  f.e().SetTestToneSource(unsigned(sample.size()), sample.data(), unsigned(sample.size()), sample.data());
  f.e().SetTestToneOn(true);
  float peak = 0.0f;
  f.device->SetBlockObserver([&peak](uint32_t frames, const float* const* outs, uint32_t) {
    for (uint32_t i = 0; i < frames; ++i) peak = std::max(peak, std::fabs(outs[0][i]));
  });
  ASSERT_TRUE(f.Start());
  f.Post(new LogCommand(path.c_str(), true));
  f.Tick();
  ASSERT_TRUE(f.e().IsOutputLogOn());

  // Counts the heap and lock calls of `blocks` callbacks on this thread.
  auto run = [&](const char* phase, unsigned blocks) {
    SCOPED_TRACE(phase);
    peak = 0.0f;
    TestSupport::HeapCounter::Begin();
    TestSupport::LockCounter::Begin();
    const unsigned ran = f.device->RunBlocks(blocks);
    const TestSupport::LockCounts locks = TestSupport::LockCounter::End();
    const unsigned heap = TestSupport::HeapCounter::End();
    EXPECT_EQ(ran, blocks);
    EXPECT_EQ(heap, 0u) << "largest " << TestSupport::HeapCounter::Largest();
    EXPECT_EQ(locks.blocking, 0u) << "last " << locks.lastBlocked;
  };
  run("first rate, sample not yet prepared", 4);
  f.Tick();  // the UI side prepares the sample for the rate it plays at
  run("first rate", 40);
  EXPECT_GT(peak, 0.3f);

  f.e().Stop();
  f.e().SetSampleRate(48000.0f);
  ASSERT_TRUE(f.Start());
  run("new rate, before the UI side has seen it", 8);
  EXPECT_EQ(peak, 0.0f) << "the sample waits for its preparation at the new rate";
  f.Tick();
  run("new rate", 40);
  EXPECT_GT(peak, 0.3f);
  ASSERT_NE(f.e().GetOutputLogWriter(), nullptr);
  EXPECT_EQ(f.e().GetOutputLogWriter()->GetDropCount(), 0u);
  EXPECT_FALSE(f.e().GetOutputLogWriter()->HasFailed());
  f.e().Stop();
  f.Post(new LogCommand(path.c_str(), false));
  f.Tick();
  EXPECT_FALSE(f.e().IsOutputLogOn());

  // The log reopened at the new rate holds every block written since.
  FILE* file = fopen(path.c_str(), "rb");
  ASSERT_NE(file, nullptr);
  std::vector<uint8_t> bytes(1 << 20);
  bytes.resize(fread(bytes.data(), 1, bytes.size(), file));
  fclose(file);
  ASSERT_GE(bytes.size(), 44u);
  auto le32 = [&](size_t at) {
    return uint32_t(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | uint32_t(bytes[at + 3]) << 24);
  };
  EXPECT_EQ(le32(24), 48000u);
  EXPECT_EQ(bytes.size(), 44u + 40u * 256u * 4u);
  EXPECT_EQ(le32(40), 40u * 256u * 4u);
}

// ---------------------------------------------------------------- bounce

namespace {

// Bounces blocks of 512 from a start, returning every left sample.
std::vector<float> Bounce(Engine& e, unsigned long long start, unsigned blocks, std::vector<float>* right = nullptr) {
  std::vector<float> all;
  std::vector<float> l(512), r(512);
  float* outs[2] = {l.data(), r.data()};
  EXPECT_TRUE(e.BeginBounce(512, start));
  for (unsigned b = 0; b < blocks; ++b) {
    EXPECT_TRUE(e.RenderBounce(512, outs));
    all.insert(all.end(), l.begin(), l.end());
    if (right) right->insert(right->end(), r.begin(), r.end());
  }
  e.EndBounce();
  return all;
}

// Passes audio through unchanged.
class IdentityPlugin : public FakePlugin {
 public:
  void render(uint32_t frames, uint32_t channels, float** buffers) override {
    FakePlugin::render(frames, channels, buffers);
    for (uint32_t c = 0; c < channels; ++c)
      for (uint32_t i = 0; i < frames; ++i) buffers[c][i] = buffers[c][i] * 1.0f + 0.0f;
  }
};

}  // namespace

TEST(EngineBounce, TenBlocksFromAStartEndAtItsSumAndAnIdentityInsertChangesNoBit) {
  TempFolder folder;
  EngineFixture f(2, false);
  ASSERT_TRUE(f.AddClip(WriteRampClip(folder, "ramp.wav", 8000), 1, 0));
  std::vector<float> right;
  const std::vector<float> plain = Bounce(f.e(), 1000, 10, &right);
  unsigned long long pos = 0;
  f.e().GetPosition(pos);
  EXPECT_EQ(pos, 6120u);
  ASSERT_EQ(plain.size(), 5120u);
  for (unsigned i = 0; i < plain.size(); ++i) {
    ASSERT_EQ(plain[i], float(1000 + i + 1) / 65536.0f) << i;
    ASSERT_EQ(right[i], -plain[i]) << i;
  }
  auto* identity = new IdentityPlugin();
  f.Post(new PluginInsertCommand(PluginInsertCommand::kInsert, 0, false, identity, 0, false, 0));
  f.Tick();
  const std::vector<float> through = Bounce(f.e(), 1000, 10);
  EXPECT_GT(identity->renders, 0);
  ASSERT_EQ(through.size(), plain.size());
  EXPECT_EQ(std::memcmp(through.data(), plain.data(), plain.size() * sizeof(float)), 0);
}

namespace {

// Delays its input by a fixed number of frames and reports that latency; a
// reset empties the delay line.
class DelayPlugin : public FakePlugin {
 public:
  explicit DelayPlugin(uint32_t frames) : latency_(frames), line_(2, std::vector<float>(frames, 0.0f)) {}
  uint32_t getLatency(DSP::ElementThreadID) override { return latency_; }
  void reset() override {
    FakePlugin::reset();
    for (auto& l : line_) std::fill(l.begin(), l.end(), 0.0f);
    at_ = 0;
  }
  void render(uint32_t frames, uint32_t channels, float** buffers) override {
    FakePlugin::render(frames, channels, buffers);
    for (uint32_t i = 0; i < frames; ++i) {
      for (uint32_t c = 0; c < channels && c < 2; ++c) std::swap(buffers[c][i], line_[c][at_]);
      at_ = (at_ + 1) % latency_;
    }
  }

 private:
  uint32_t latency_;
  std::vector<std::vector<float>> line_;
  uint32_t at_ = 0;
};

}  // namespace

// A latent insert wherever it sits delays the whole bounce once: every render
// block continues the previous one, with no silence at its start.
TEST(EngineBounce, LatentInsertDelaysTheWholeBounceOnceAcrossRenderBlocks) {
  struct Case {
    const char* where;
    bool onTrack;
    unsigned insertPoint;
    uint32_t latency;
  };
  const Case cases[] = {
      {"master insert point 0", false, 0, 764},
      {"insert point 1", false, 1, 100},
      {"track insert", true, 0, 721},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    TempFolder folder;
    EngineFixture f(2, false);
    ASSERT_TRUE(f.AddClip(WriteRampClip(folder, "ramp.wav", 8000), 1, 0));
    auto* delay = new DelayPlugin(c.latency);
    f.Post(new PluginInsertCommand(PluginInsertCommand::kInsert, 0, c.onTrack, delay, 0, false, c.insertPoint));
    f.Tick();
    const unsigned long long start = 1000;
    std::vector<float> right;
    const std::vector<float> left = Bounce(f.e(), start, 10, &right);
    ASSERT_EQ(left.size(), 5120u);
    EXPECT_GT(delay->renders, 0);
    unsigned wrong = 0;
    for (unsigned i = 0; i < left.size(); ++i) {
      const float want = i < c.latency ? 0.0f : float(start + i - c.latency + 1) / 65536.0f;
      if (left[i] != want || right[i] != -want) {
        if (wrong == 0) ADD_FAILURE() << "first wrong frame " << i << " (block " << i / 512 << ", offset " << i % 512
                                      << "): " << left[i] << " for " << want;
        ++wrong;
      }
    }
    EXPECT_EQ(wrong, 0u);
  }
}

TEST(EngineBounce, RefusedLayoutsReportFailureAndLeaveThePosition) {
  TempFolder folder;
  EngineFixture f(8, false);
  ASSERT_TRUE(f.AddClip(WriteRampClip(folder, "ramp.wav", 4000), 1, 0));
  std::vector<float> l(512), r(512);
  float* outs[2] = {l.data(), r.data()};
  // A one-channel track that is not silenced.
  f.Post(new SetTrackChannelCountCommand(0, 1));
  f.Tick();
  ASSERT_TRUE(f.e().BeginBounce(512, 0));
  EXPECT_FALSE(f.e().RenderBounce(512, outs));
  unsigned long long pos = 1;
  f.e().GetPosition(pos);
  EXPECT_EQ(pos, 0u);
  // More frames than the bounce was begun for.
  EXPECT_FALSE(f.e().RenderBounce(1024, outs));
  f.e().EndBounce();
  // Nothing renders after the bounce ended.
  EXPECT_FALSE(f.e().RenderBounce(512, outs));
}

// The application's log tells why.
TEST(EngineDevice, OutputLogThatCannotBeWrittenSwitchesOffWithoutDisturbingPlayback) {
  TempFolder folder;
  ASSERT_TRUE(AppLog::openAt(folder.File("app.log"), false));
  PlayingFixture f(64);
  FakeRing ring(2, 0, 9999);
  f.e().AddClipToSlot(1, 0, 0, 2, 10000, 0, &ring.holder, nullptr);
  f.Post(new LogCommand("/nonexistent-folder-of-the-test/log.wav", true));
  f.Post(new PlayStopCommand(true));
  f.Tick();
  EXPECT_FALSE(f.e().IsOutputLogOn());
  std::ifstream logged(folder.File("app.log"));
  const std::string text((std::istreambuf_iterator<char>(logged)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("[output log] /nonexistent-folder-of-the-test/log.wav cannot be written"), std::string::npos)
      << text;
  ring.holder.flush = 0;
  ASSERT_TRUE(f.RunObserved(2));
  ASSERT_EQ(f.log.left.size(), 2u);
  EXPECT_EQ(FrameOf(f.log.left[1][0]), 64);
}

// Closing the output log finishes its file and reports to the application's
// log. Here that log is a full pipe, so the close stays stuck in its report:
// the audio thread goes on playing while the closing side waits, and the
// close ends once the pipe is read.
TEST(EngineDevice, ClosingTheOutputLogLeavesTheAudioThreadPlaying) {
  TempFolder folder;
  const std::string path = folder.File("log.wav");
  const std::string pipe = folder.File("app-log.pipe");
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  // The reader end first, so that opening the writing ends waits for none.
  const int reader = open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  ASSERT_TRUE(AppLog::openAt(pipe, true));
  const int filler = open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
  ASSERT_GE(filler, 0);
  const std::string line(512, 'x');
  while (write(filler, line.data(), line.size()) > 0) {
  }

  PlayingFixture f(64);
  FakeRing ring(2, 0, 99999);
  f.e().AddClipToSlot(1, 0, 0, 2, 100000, 0, &ring.holder, nullptr);
  std::vector<float> firsts;  // each watched block's first sample
  bool watching = false;
  f.device->SetBlockObserver([&](uint32_t, const float* const* outs, uint32_t) {
    if (watching) firsts.push_back(outs[0][0]);
  });
  f.Play(ring);
  ASSERT_TRUE(f.Start());
  f.Post(new LogCommand(path.c_str(), true));
  f.Tick();
  ASSERT_TRUE(f.e().IsOutputLogOn());
  ASSERT_EQ(f.device->RunBlocks(8), 8u);

  std::atomic<bool> closed{false};
  std::thread closing([&] {
    f.e().SetOutputLog(String(path.c_str()), false);
    closed = true;
  });
  while (f.e().IsOutputLogOn()) std::this_thread::yield();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(closed.load()) << "the close cannot report into a full pipe";
  watching = true;
  EXPECT_EQ(f.device->RunBlocks(4), 4u);
  watching = false;
  EXPECT_EQ(firsts.size(), 4u);
  for (float first : firsts) EXPECT_NE(first, 0.0f) << "a block of silence";

  std::vector<char> bytes(1 << 16);
  while (!closed.load()) {
    if (read(reader, bytes.data(), bytes.size()) <= 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  closing.join();
  f.e().Stop();
  // The application's log leaves the pipe before its ends close.
  EXPECT_TRUE(AppLog::openAt(folder.File("app.log"), false));
  close(filler);
  close(reader);
}

TEST(EngineDevice, OutputLogWritesTheDeviceOutputAsSixteenBitWav) {
  TempFolder folder;
  const std::string path = folder.File("log.wav");
  {
    PlayingFixture f(64);
    FakeRing ring(2, 0, 9999);
    f.e().AddClipToSlot(1, 0, 0, 2, 10000, 0, &ring.holder, nullptr);
    f.Play(ring);
    ASSERT_TRUE(f.Start());
    f.Post(new LogCommand(path.c_str(), true));
    f.Tick();
    EXPECT_TRUE(f.e().IsOutputLogOn());
    // The audio side's log writes, the first one too, touch no heap.
    ASSERT_TRUE(TestSupport::HeapCounter::Active());
    TestSupport::HeapCounter::Begin();
    const unsigned blocks = f.device->RunBlocks(4);
    const unsigned heap = TestSupport::HeapCounter::End();
    EXPECT_EQ(blocks, 4u);
    EXPECT_EQ(heap, 0u) << "largest " << TestSupport::HeapCounter::Largest();
    f.e().Stop();
  }
  FILE* file = fopen(path.c_str(), "rb");
  ASSERT_NE(file, nullptr);
  std::vector<uint8_t> bytes(1 << 16);
  bytes.resize(fread(bytes.data(), 1, bytes.size(), file));
  fclose(file);
  ASSERT_EQ(bytes.size(), 44u + 4 * 64 * 4);
  auto le16 = [&](size_t at) { return int16_t(bytes[at] | bytes[at + 1] << 8); };
  EXPECT_EQ(le16(22), 2);   // channels
  EXPECT_EQ(le16(34), 16);  // bits
  // Frame 100 of the clip: (101 / 65536) in 16 bits is 50.5, rounded away
  // from zero on either side.
  EXPECT_EQ(le16(44 + 100 * 4), 51);
  EXPECT_EQ(le16(44 + 100 * 4 + 2), -51);
}

TEST(EngineMix, AuxSendWorksWithFewerOutputsThanTheEngineMaximum) {
  // 8 channels at most, 2 outputs: the aux bus still takes the send.
  PlayingFixture f(32, 8);
  FakeRing ring(2, 0, 9999);
  f.e().AddClipToSlot(1, 0, 0, 2, 10000, 0, &ring.holder, nullptr);
  f.Post(new SetAuxBusGainCommand(checked_value<float>(1.0f)));
  f.Post(new SetTrackAuxSendGainCommand(0, checked_value<float>(1.0f)));
  f.Play(ring);
  ASSERT_TRUE(f.RunObserved(1));
  ASSERT_EQ(f.log.left.size(), 1u);
  for (unsigned i = 0; i < 32; ++i) EXPECT_EQ(f.log.left[0][i], 2.0f * float(i + 1) / 65536.0f) << i;
}

TEST(EngineMix, ClipFromTheDiskThreadPlaysOnceItsRingIsFilled) {
  // A long clip and one shorter than a read-ahead block.
  for (unsigned length : {300000u, 3000u}) {
    TempFolder folder;
    PlayingFixture f(256);
    ASSERT_TRUE(f.AddClip(WriteRampClip(folder, "ramp.wav", length), 1, 0));
    f.Post(new SeekCommand(1000));
    f.Post(new PlayStopCommand(true));
    f.Tick();
    f.Observe();
    ASSERT_TRUE(f.Start());
    // The disk thread refills every 100 ms; the engine stays silent meanwhile.
    int first = -1;
    for (int i = 0; i < 300 && first < 0; ++i) {
      f.device->RunBlocks(1);
      f.Tick();
      if (f.log.left.back()[0] != 0.0f) first = int(f.log.left.size()) - 1;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_GE(first, 0) << "never played, length " << length;
    EXPECT_EQ(FrameOf(f.log.left[size_t(first)][0]), 1000);
    f.device->RunBlocks(4);
    f.e().Stop();
    const std::vector<float>& last = f.log.left.back();
    EXPECT_EQ(FrameOf(last[0]), 1000 + 256 * 4) << length;
    EXPECT_EQ(FrameOf(last[255]), 1000 + 256 * 5 - 1) << length;
  }
}

TEST(EngineMix, MuteEnvelopeFadesTheTrackOutWhereItSaysMuted) {
  PlayingFixture f(256);
  FakeRing ring(2, 0, 99999);
  f.e().AddClipToSlot(1, 0, 0, 2, 100000, 0, &ring.holder, nullptr);
  f.Post(new PlayStopCommand(true));
  f.Tick();
  // Muted from frame 300 on.
  f.e().GetTrackEnvelope(0)->setRange(value_range<uint64_t>(300, 99999), 1);
  f.Tick();
  ring.holder.flush = 0;
  ASSERT_TRUE(f.RunObserved(3));
  ASSERT_EQ(f.log.left.size(), 3u);
  EXPECT_EQ(FrameOf(f.log.left[1][0]), 256);
  EXPECT_EQ(FrameOf(f.log.left[1][43]), 299);
  // A 0.5 ms fade (22 frames at 44.1 kHz), then silence.
  EXPECT_LT(std::fabs(f.log.left[1][44 + 11]), std::fabs(f.log.left[1][43]));
  for (unsigned i = 44 + 23; i < 256; ++i) EXPECT_EQ(f.log.left[1][i], 0.0f) << i;
  for (unsigned i = 0; i < 256; ++i) EXPECT_EQ(f.log.left[2][i], 0.0f) << i;
}

TEST(EngineMix, TestToneReplacesTheMixAndWritesNoHistory) {
  PlayingFixture f(256);
  FakeRing ring(2, 0, 99999);
  f.e().AddClipToSlot(1, 0, 0, 2, 100000, 0, &ring.holder, nullptr);
  f.Play(ring);
  f.e().SetTestTone(3, -6.0f, 0.0f);
  f.e().SetTestToneOn(true);
  ASSERT_TRUE(f.RunObserved(4));
  float peak = 0.0f;
  for (float v : f.log.left[3]) peak = std::max(peak, std::fabs(v));
  EXPECT_NEAR(peak, 0.5f, 0.02f);  // -6 dB sine
  PlayHeadHistoryEntry h;
  EXPECT_FALSE(f.e().GetPlayHeadHistory().Read(h));
  unsigned long long pos = 1;
  f.e().GetPosition(pos);
  EXPECT_EQ(pos, 0u);
}

namespace {

// A realtime-processed ring with one block [first, last] whose frame i holds
// (i + 1) / 4096 on the left and its negative on the right, and a value.
struct FakeRealtime {
  ClipRealtimeBuffers buffers;
  FakeRealtime(unsigned long long first, unsigned long long last, uint32_t value) {
    buffers.ring = std::make_unique<BufferRing<ClipRealtimeBlock>>("rt", 2);
    ClipRealtimeBlock* b = buffers.ring->writeEntry();
    b->start = first;
    b->end = last;
    b->samples.assign(2 * ClipRealtimeBlock::kFrames, 0.0f);
    b->channels = {b->samples.data(), b->samples.data() + ClipRealtimeBlock::kFrames};
    for (unsigned long long i = first; i <= last; ++i) {
      b->channels[0][i - first] = float(i + 1) / 4096.0f;
      b->channels[1][i - first] = -float(i + 1) / 4096.0f;
    }
    b->value = value;
    buffers.ring->publish();
  }
};

}  // namespace

TEST(EngineMix, RealtimeProcessedAudioReplacesTheFileAudioUnlessBypassed) {
  for (bool bypass : {false, true}) {
    PlayingFixture f(20);
    FakeRing ring(2, 0, 999);
    FakeRealtime realtime(0, 29, 77);
    f.e().AddClipToSlot(1, 0, 0, 2, 1000, 0, &ring.holder, &realtime.buffers);
    f.e().SetRealtimeProcessBypass(bypass);
    f.Post(new SetClipRealtimeProcessActiveCommand(1, true));
    f.Post(new PlayStopCommand(true));
    f.Tick();
    // Starting playback asked the realtime producer to flush; it answers.
    EXPECT_EQ(realtime.buffers.flush.load(), 1);
    realtime.buffers.flush = 0;
    ring.holder.flush = 0;
    ASSERT_TRUE(f.RunObserved(2));
    ASSERT_EQ(f.log.left.size(), 2u);
    for (unsigned i = 0; i < 20; ++i) {
      if (bypass)
        EXPECT_EQ(FrameOf(f.log.left[0][i]), int(i)) << i;
      else
        EXPECT_EQ(f.log.left[0][i], float(i + 1) / 4096.0f) << i;
    }
    PlayHeadHistoryEntry h;
    ASSERT_TRUE(f.e().GetPlayHeadHistory().Read(h));
    EXPECT_TRUE(h.events[0].marker);
    EXPECT_EQ(h.events[0].frame, 0u);
    EXPECT_EQ(h.events[0].value, 77u);
    EXPECT_FALSE(h.events[1].marker);
    // The second block runs out of processed audio after 10 frames: the
    // position stops there and the engine waits for more.
    ASSERT_TRUE(f.e().GetPlayHeadHistory().Read(h));
    EXPECT_EQ(h.clipFrames, 10u);
    EXPECT_EQ(h.endPosition, 30u);
    EXPECT_TRUE(h.waitingForRealtime);
  }
}

TEST(EngineDevice, ADeviceAtAnotherRateGetsConvertedAudio) {
  PlayingFixture f(512);
  ASSERT_TRUE(f.device->SetFixedSampleRate(48000.0f));
  FakeRing ring(2, 0, 99999);
  f.e().AddClipToSlot(1, 0, 0, 2, 100000, 0, &ring.holder, nullptr);
  f.Play(ring);
  f.Observe();
  ASSERT_TRUE(f.Start());
  EXPECT_EQ(f.e().GetSampleRate().get(), 44100.0f);
  EXPECT_EQ(f.e().GetDeviceSampleRate().get(), 48000.0f);
  f.device->RunBlocks(20);
  f.e().Stop();
  EXPECT_EQ(f.e().GetOverrunCount(), 0u);
  // 20 device blocks of 512 at 48 kHz take about 20 * 512 * 44100 / 48000
  // engine frames, and the converted ramp keeps rising.
  unsigned long long pos = 0;
  f.e().GetPosition(pos);
  EXPECT_NEAR(double(pos), 20.0 * 512 * 44100 / 48000, 600.0);
  const std::vector<float>& last = f.log.left.back();
  EXPECT_GT(last[511], last[0]);
  EXPECT_NEAR(last[0] * 65536.0f, double(pos) - 512.0 * 44100 / 48000, 400.0);
}

// The play-head history says when each block is heard, so that the play-head
// and the meters follow the sound: a block's time stamp is the time the
// device gives for its first frame, plus the converter's delay when the
// device runs at another rate. An impulse in the clip is heard where the
// history says its frame is, within a millisecond; the device times are read
// as the null device gives them, and block k starts k blocks after block 0.
TEST(EngineDevice, ThePlayHeadHistoryTellsWhenEachFrameIsHeard) {
  const struct {
    float engine, device;
  } cases[] = {{96000.0f, 44100.0f}, {44100.0f, 96000.0f}, {44100.0f, 48000.0f}, {48000.0f, 48000.0f}};
  const unsigned kBlock = 512, kBlocks = 40;
  static const unsigned long long kImpulse = 5000;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(int(c.engine)) + " Hz on a device at " + std::to_string(int(c.device)) + " Hz");
    PlayingFixture f(kBlock);
    f.e().SetSampleRate(c.engine);
    ASSERT_TRUE(f.device->SetFixedSampleRate(c.device));
    FakeRing ring(2, 0, 99999, [](unsigned long long i) { return i == kImpulse ? 0.5f : 0.0f; });
    f.e().AddClipToSlot(1, 0, 0, 2, 100000, 0, &ring.holder, nullptr);
    f.Play(ring);
    std::vector<float> heard;
    std::vector<uint32_t> times;
    Null::DeviceNull* device = f.device;
    device->SetBlockObserver([&](uint32_t frames, const float* const* outs, uint32_t) {
      heard.insert(heard.end(), outs[0], outs[0] + frames);
      times.push_back(device->GetLastBlockTime());
    });
    ASSERT_TRUE(f.Start());
    ASSERT_EQ(f.device->RunBlocks(kBlocks), kBlocks);
    f.e().Stop();
    ASSERT_EQ(times.size(), size_t(kBlocks));
    ASSERT_EQ(f.e().GetOverrunCount(), 0u);
    // Where the impulse is heard: its largest sample after conversion.
    size_t at = 0;
    for (size_t i = 0; i < heard.size(); ++i)
      if (std::fabs(heard[i]) > std::fabs(heard[at])) at = i;
    ASSERT_GT(std::fabs(heard[at]), 0.1f) << "the impulse is not heard";
    const double heardMs = 1000.0 * double(at) / c.device;
    // Where the history says it is heard, on the same clock.
    PlayHeadHistoryEntry h;
    unsigned block = 0;
    bool found = false;
    double saidMs = 0;
    while (f.e().GetPlayHeadHistory().Read(h)) {
      ASSERT_LT(block, kBlocks);
      if (h.playing && h.startPosition <= kImpulse && kImpulse < h.startPosition + h.frames) {
        const double blockStartMs = 1000.0 * double(block) * kBlock / c.device;
        saidMs = blockStartMs + double(int32_t(h.timeStamp - times[block])) +
                 1000.0 * double(kImpulse - h.startPosition) / c.engine;
        found = true;
      }
      ++block;
    }
    EXPECT_EQ(block, kBlocks) << "one history entry per block";
    ASSERT_TRUE(found) << "no block played the impulse's frame";
    EXPECT_NEAR(saidMs, heardMs, 1.0) << "the history says " << saidMs << " ms, the impulse is heard at " << heardMs
                                      << " ms";
  }
}

// Buffers, fades and the converter are sized by the engine's rate: a rate
// outside 1 Hz to 768 kHz is refused and changes nothing, not even a running
// engine's state.
TEST(EngineDevice, RatesThatAreNoAudioRateAreRefused) {
  const float refused[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                           -48000.0f, 0.0f, 0.5f, 768001.0f, 1e9f};
  {
    EngineFixture fresh(2, false);
    for (float rate : refused) fresh.e().SetSampleRate(rate);
    EXPECT_FALSE(fresh.e().GetSampleRate().valid());
  }
  EngineFixture f(2, false);
  f.e().SetSampleRate(48000.0f);
  String error;
  ASSERT_TRUE(f.e().Start(error)) << error.CStr();
  for (float rate : refused) {
    SCOPED_TRACE(rate);
    f.e().SetSampleRate(rate);
    EXPECT_EQ(f.e().GetSampleRate().get(), 48000.0f);
    EXPECT_EQ(f.e().GetState(), 1);
  }
  f.e().SetSampleRate(1.0f);
  EXPECT_EQ(f.e().GetSampleRate().get(), 1.0f) << "the lowest rate is one";
  f.e().SetSampleRate(768000.0f);
  EXPECT_EQ(f.e().GetSampleRate().get(), 768000.0f);
}

TEST(EngineDevice, SettersStopARunningEngineOnlyForAChange) {
  EngineFixture f(4, false);
  String error;
  f.e().SetSampleRate(44100.0f);
  ASSERT_TRUE(f.e().Start(error));
  f.e().SetSampleRate(44100.0f);
  EXPECT_EQ(f.e().GetState(), 1);
  f.e().SetBufferSize(512u, 2u);
  EXPECT_EQ(f.e().GetState(), 1);
  f.e().SetSampleRate(48000.0f);
  EXPECT_EQ(f.e().GetState(), 0);
  ASSERT_TRUE(f.e().Start(error));
  f.e().SetNumOutputChannels(2);  // unchanged
  EXPECT_EQ(f.e().GetState(), 1);
  f.e().SetNumOutputChannels(3);
  EXPECT_EQ(f.e().GetState(), 0);
}
