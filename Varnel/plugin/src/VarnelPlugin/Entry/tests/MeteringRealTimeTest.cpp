// The plug-in driven through PluginCoreCallback as a wrapper drives it, with
// the editor open (the level meter measures only then) and every stream of
// the set started as the views start them.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "MeteringTestSupport.h"
#include "tests/support/HeapCounter.h"
#include "tests/support/ProcessingThread.h"

extern "C" int32_t PluginCoreCallback(int32_t magic, uint32_t operation, uint32_t threadSlot, PluginCore* instance,
                                      void* block, uint64_t extra);

namespace {

using TestSupport::HeapCounter;

const int32_t kMagic = 1061;
const uint32_t kCreate = 1, kInitialize = 5, kUninitialize = 6, kDestroy = 7, kSetParameter = 11,
               kElementParameterCount = 12, kElementParameterList = 13, kSetElementParameter = 15, kProcess = 21,
               kEditor = 27, kProperty = 37;

int32_t Entry(uint32_t op, uint32_t slot, PluginCore* core, void* block) {
  return PluginCoreCallback(kMagic, op, slot, core, block, 0);
}

int32_t NoHost(int32_t, uint32_t, uint32_t, uint64_t, void*) { return 0; }

// Every stream of the set, started as the views start them, each counting
// the records it hands over.
struct Views {
  enum Stream { kLoudness, kSurround, kReaders, kCorrelation, kBalance, kStreamer, kSpectrum, kSpectrogram, kCount };
  static constexpr const char* kNames[kCount] = {"loudness",    "surround", "readers",  "correlation",
                                                 "balance",     "streamer", "spectrum", "spectrogram"};

  explicit Views(DSP::DSPSet& set) : set(set) {
    auto& level = *set.GetLevel();
    auto& phase = *set.GetPhase();
    connections.push_back(level.GetLoudnessDelegate().resultSignal.connect(
        [this](DSP::ElementImpl*, const std::vector<Ormelin::DSP::Meter::Level::LevelResult*>& b) {
          delivered[kLoudness] += unsigned(b.size());
        }));
    connections.push_back(level.GetSurroundDelegate().resultSignal.connect(
        [this](DSP::ElementImpl*, const std::vector<Ormelin::DSP::Meter::Level::SurroundResult*>& b) {
          delivered[kSurround] += unsigned(b.size());
        }));
    connections.push_back(phase.GetCorrelationDelegate().resultSignal.connect(
        [this](DSP::ElementImpl*, const std::vector<Ormelin::DSP::Meter::Phase::CorrelationResult*>& b) {
          delivered[kCorrelation] += unsigned(b.size());
        }));
    connections.push_back(phase.GetBalanceDelegate().resultSignal.connect(
        [this](DSP::ElementImpl*, const std::vector<Ormelin::DSP::Meter::Phase::BalanceResult*>& b) {
          delivered[kBalance] += unsigned(b.size());
        }));
    connections.push_back(set.GetAudioStreamer()->resultSignal.connect(
        [this](DSP::DSPSet::AudioStreamerElement*, const std::vector<DSP::DSPSet::AudioStreamerElement::R*>& b) {
          delivered[kStreamer] += unsigned(b.size());
        }));
    connections.push_back(set.GetSpectrum()->resultSignal.connect(
        [this](DSP::DSPSet::SpectrumElement*, const std::vector<DSP::DSPSet::SpectrumElement::R*>& b) {
          delivered[kSpectrum] += unsigned(b.size());
        }));
    connections.push_back(set.GetSpectrogram()->resultSignal.connect(
        [this](DSP::DSPSet::SpectrogramElement*, const std::vector<DSP::DSPSet::SpectrogramElement::R*>& b) {
          delivered[kSpectrogram] += unsigned(b.size());
        }));
    level.GetLoudnessDelegate().startStream();
    level.GetSurroundDelegate().startStream();
    // Slots 4 and 5: the editor's level meters read through slots 0 to 3.
    for (unsigned k = 0; k < 2; ++k) {
      readers[k] = new Ormelin::DSP::Meter::Level::LevelMeterCommand(&level, 0, 4 + k);
      connections.push_back(readers[k]->dataReady.connect([this]() { ++delivered[kReaders]; }));
      level.PostCommand(readers[k]);
    }
    phase.GetCorrelationDelegate().startStream();
    phase.GetBalanceDelegate().startStream();
    set.GetAudioStreamer()->StartDelivery();
    set.GetSpectrum()->StartDelivery();
    for (unsigned a = 0; a < 4; ++a) set.GetSpectrum()->AddAnalyserUser(a);
    set.GetSpectrogram()->StartDelivery();
  }
  ~Views() {
    for (auto* r : readers) r->ClearPending();
    set.GetLevel()->GetLoudnessDelegate().stopStream();
    set.GetLevel()->GetSurroundDelegate().stopStream();
    set.GetPhase()->GetCorrelationDelegate().stopStream();
    set.GetPhase()->GetBalanceDelegate().stopStream();
    set.GetAudioStreamer()->StopDelivery();
    for (unsigned a = 0; a < 4; ++a) set.GetSpectrum()->RemoveAnalyserUser(a);
    set.GetSpectrum()->StopDelivery();
    set.GetSpectrogram()->StopDelivery();
  }

  // What a view does between frames: resets, cleared readouts, analyser
  // users, averaging, and now and then a view that goes and comes back.
  void Interact(unsigned step) {
    auto& level = *set.GetLevel();
    switch (step % 8) {
      case 1:
        level.ResetChannel(0, step % 2, step % 16 == 1);
        readers[step % 2]->ClearReadouts(checked_value<unsigned>());
        break;
      case 3:
        set.GetSpectrum()->ResetAveraging();
        set.GetSpectrum()->RemoveAnalyserUser(step % 4);
        set.GetSpectrum()->AddAnalyserUser(step % 4);
        break;
      case 5:
        level.ResetAll(step % 16 == 5);
        level.ResetClipIndicator(0, 0);
        break;
      case 7:
        if (step % 32 == 7) {
          set.GetAudioStreamer()->StopDelivery();
          set.GetAudioStreamer()->StartDelivery();
          set.GetSpectrogram()->StopDelivery();
          set.GetSpectrogram()->StartDelivery();
          set.GetPhase()->GetBalanceDelegate().stopStream();
          set.GetPhase()->GetBalanceDelegate().startStream();
          level.GetSurroundDelegate().stopStream();
          level.GetSurroundDelegate().startStream();
        }
        break;
      default:
        break;
    }
  }

  DSP::DSPSet& set;
  Ormelin::DSP::Meter::Level::LevelMeterCommand* readers[2] = {};
  unsigned delivered[kCount] = {};
  std::vector<ScopedConnection> connections;
};

// The element parameters of the meters and of the root's level settings,
// which the test automates, with their defaults in defaults.
std::vector<uint32_t> AutomatedParameters(PluginCore* core, std::vector<float>& defaults) {
  uint32_t count = 0;
  EXPECT_EQ(Entry(kElementParameterCount, 1, core, &count), kPluginDone);
  std::vector<PluginElementParameterInfo> records(count);
  PluginListRequest list{count, {}, records.data()};
  if (count) { EXPECT_EQ(Entry(kElementParameterList, 1, core, &list), kPluginDone); }
  std::vector<uint32_t> chosen;
  const char* const prefixes[] = {"Varnel Level ",         "Input/Output Level ", "Phase ",
                                  "Tavro Spectrum Meter ", "StreamingSpectrogram Meter "};
  for (uint32_t i = 0; i < count; ++i)
    for (const char* prefix : prefixes)
      if (std::strncmp(records[i].name, prefix, std::strlen(prefix)) == 0) {
        chosen.push_back(i);
        defaults.push_back(records[i].defaultValue);
      }
  return chosen;
}

// Blocks of 1 to 4096 frames (the core cuts the longer ones) on a
// processing thread of its own, parameters automated on the processing slot
// before each block and on the UI slot after it, the transport starting and
// stopping, the idle pump handing records to the views and the views
// resetting and restarting between blocks: no heap call on the processing
// thread, and every stream delivers.
TEST(MeteringRealTime, NoHeapCallThroughTheEntryWithEveryStreamStarted) {
  ASSERT_TRUE(HeapCounter::Active());
  const unsigned kBlocks[] = {1, 2, 63, 64, 511, 512, 1000, 1024, 1025, 4096, 3001, 17};
  const int32_t kTransport[] = {1, 2, 2, 2, 1, 3, 2, 0};
  struct Row {
    int32_t layout;
    float rate;
  };
  for (const Row& row : {Row{0, 48000.0f}, Row{1, 44100.0f}, Row{5, 48000.0f}}) {
    SCOPED_TRACE(testing::Message() << "layout " << row.layout << " at " << row.rate);
    PluginCore* core = nullptr;
    PluginCreateBlock create;
    std::memset(&create, 0, sizeof create);
    create.hostCallback = &NoHost;
    create.instanceOut = &core;
    create.sampleRate = row.rate;
    create.channelConfig = row.layout;
    ASSERT_EQ(Entry(kCreate, 1, nullptr, &create), kPluginDone);
    ASSERT_NE(core, nullptr);
    ASSERT_EQ(Entry(kInitialize, 1, core, nullptr), kPluginDone);
    PluginUIRequest open{};
    ASSERT_EQ(Entry(kEditor, 1, core, &open), kPluginDone);
    auto& plugin = *dynamic_cast<MeteringPlugin*>(core);
    DSP::DSPSet& set = dynamic_cast<DSP::Transform*>(plugin.GetTransform())->getSet();
    std::vector<float> defaults;
    const std::vector<uint32_t> automated = AutomatedParameters(core, defaults);
    ASSERT_GT(automated.size(), 20u);

    const unsigned channels = plugin.GetChannelCount();
    std::vector<std::vector<float>> audio(channels, std::vector<float>(4096));
    std::vector<float*> table;
    for (auto& channel : audio) table.push_back(channel.data());
    PluginTransportInfo transport{};
    PluginProcessBlock block{};
    block.channels = table.data();
    block.transport = &transport;
    PluginPropertyRequest pump{kPluginPropertyIdlePump, 0, nullptr};

    {
      Views views(set);
      TestSupport::ProcessingThread processing;
      uint64_t position = 0;
      bool answered = true;
      for (unsigned step = 0; step < 3 * 12 * 4; ++step) {
        const unsigned frames = kBlocks[step % 12];
        for (unsigned c = 0; c < channels; ++c)
          for (unsigned i = 0; i < frames; ++i)
            audio[c][i] = float(0.6 * std::sin(2 * M_PI * (300.0 + 211.0 * c) * double(position + i) / row.rate));
        position += frames;
        block.frames = frames;
        transport.state = kTransport[step % 8];
        // Host automation, the metering edition's parameters and the
        // elements' own, on the processing side... ("Level Pause", host
        // parameter 0, is let go at once: the level panel pauses the meter.)
        PluginValueRequest host{step % 4, step % 4 ? float(step % 3) : 0.0f};
        PluginValueRequest element{automated[(step * 7) % automated.size()], float(step % 5)};
        const unsigned heap = processing.Run([&] {
          answered = Entry(kSetParameter, 0, core, &host) == kPluginDone && answered;
          answered = Entry(kSetElementParameter, 0, core, &element) == kPluginDone && answered;
          answered = Entry(kProcess, 0, core, &block) == kPluginDone && answered;
        });
        ASSERT_EQ(heap, 0u) << "step " << step << ", " << frames << " frames, parameter " << element.index << " at "
                            << element.value << ", transport " << transport.state;
        // ... and on the UI side.
        PluginValueRequest uiElement{automated[(step * 11 + 3) % automated.size()], float((step + 2) % 4)};
        PluginValueRequest uiHost{(step + 1) % 4, (step + 1) % 4 ? float(step % 2) : 0.0f};
        answered = Entry(kSetElementParameter, 1, core, &uiElement) == kPluginDone && answered;
        answered = Entry(kSetParameter, 1, core, &uiHost) == kPluginDone && answered;
        answered = Entry(kProperty, 1, core, &pump) == kPluginDone && answered;
        views.Interact(step);
      }
      EXPECT_TRUE(answered);
      EXPECT_FALSE(set.GetLevel()->IsPaused());
      for (unsigned s = 0; s < Views::kCount; ++s) {
        if (s == Views::kBalance && channels < 2)
          EXPECT_EQ(views.delivered[s], 0u) << Views::kNames[s];
        else
          EXPECT_GT(views.delivered[s], 0u) << Views::kNames[s];
      }
    }
    // Settings kept in the preferences go back to their defaults, so that
    // later tests of this program start from them.
    for (size_t i = 0; i < automated.size(); ++i) {
      PluginValueRequest back{automated[i], defaults[i]};
      EXPECT_EQ(Entry(kSetElementParameter, 1, core, &back), kPluginDone);
    }
    Entry(kProperty, 1, core, &pump);
    PluginUIRequest close{};
    close.subOperation = 1;
    EXPECT_EQ(Entry(kEditor, 1, core, &close), kPluginDone);
    Entry(kUninitialize, 1, core, nullptr);
    Entry(kDestroy, 1, core, nullptr);
  }
}

}  // namespace
