// The metering plug-in's process call through PluginCoreCallback (magic
// 1061) at 64, 512 and 1024 frames, 48 kHz stereo and 5.1, with the editor
// open and every stream of the set started as the views start them: the
// level meter's two streams and two readers, correlation and balance, the
// streamer, the spectrum with its four analysers in use and the
// spectrogram. The idle pump hands the records over every 2048 frames
// (outside the timing), as a UI would about every 40 ms. In multiples of
// real time.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "Varnel/plugin/src/VarnelPlugin/DSP/Transform.h"
#include "Varnel/plugin/src/VarnelPlugin/Entry/OrmelinPlugin.h"

extern "C" int32_t PluginCoreCallback(int32_t magic, uint32_t operation, uint32_t threadSlot, PluginCore* instance,
                                      void* block, uint64_t extra);

namespace {

const int32_t kMagic = 1061;

int32_t Entry(uint32_t op, uint32_t slot, PluginCore* core, void* block) {
  return PluginCoreCallback(kMagic, op, slot, core, block, 0);
}

int32_t SilentHost(int32_t, uint32_t, uint32_t, uint64_t, void*) { return 0; }

void StartEveryStream(DSP::DSPSet& set, std::vector<Ormelin::DSP::Meter::Level::LevelMeterCommand*>& readers) {
  auto& level = *set.GetLevel();
  level.GetLoudnessDelegate().startStream();
  level.GetSurroundDelegate().startStream();
  for (unsigned slot = 0; slot < 2; ++slot) {
    readers.push_back(new Ormelin::DSP::Meter::Level::LevelMeterCommand(&level, 0, slot));
    level.PostCommand(readers.back());
  }
  set.GetPhase()->GetCorrelationDelegate().startStream();
  set.GetPhase()->GetBalanceDelegate().startStream();
  set.GetAudioStreamer()->StartDelivery();
  set.GetSpectrum()->StartDelivery();
  for (unsigned a = 0; a < 4; ++a) set.GetSpectrum()->AddAnalyserUser(a);
  set.GetSpectrogram()->StartDelivery();
}

void StopEveryStream(DSP::DSPSet& set, std::vector<Ormelin::DSP::Meter::Level::LevelMeterCommand*>& readers) {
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

// layout: 1 stereo, 5 5.1 (the metering edition's codes).
void Process(benchmark::State& state, int32_t layout) {
  const float rate = 48000.0f;
  PluginCore* core = nullptr;
  PluginCreateBlock create;
  std::memset(&create, 0, sizeof create);
  create.hostCallback = &SilentHost;
  create.instanceOut = &core;
  create.sampleRate = rate;
  create.channelConfig = layout;
  if (Entry(1, 1, nullptr, &create) != kPluginDone || !core) {
    state.SkipWithError("no instance");
    return;
  }
  Entry(5, 1, core, nullptr);
  PluginUIRequest ui{};
  if (Entry(27, 1, core, &ui) != kPluginDone) {
    state.SkipWithError("the editor did not open");
    Entry(7, 1, core, nullptr);
    return;
  }
  auto& plugin = *dynamic_cast<MeteringPlugin*>(core);
  DSP::DSPSet& set = dynamic_cast<DSP::Transform*>(plugin.GetTransform())->getSet();
  std::vector<Ormelin::DSP::Meter::Level::LevelMeterCommand*> readers;
  StartEveryStream(set, readers);
  PluginPropertyRequest pump{kPluginPropertyIdlePump, 0, nullptr};
  Entry(37, 1, core, &pump);

  const unsigned frames = unsigned(state.range(0));
  const unsigned channels = plugin.GetChannelCount();
  std::mt19937 random(1);
  std::uniform_real_distribution<float> d(-0.25f, 0.25f);
  std::vector<std::vector<float>> audio(channels, std::vector<float>(frames));
  for (auto& c : audio)
    for (float& x : c) x = d(random);
  std::vector<float*> table;
  for (auto& c : audio) table.push_back(c.data());
  PluginTransportInfo transport{};
  transport.state = 2;
  PluginProcessBlock block{};
  block.frames = frames;
  block.channels = table.data();
  block.transport = &transport;
  unsigned sincePump = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(Entry(21, 0, core, &block));
    sincePump += frames;
    if (sincePump >= 2048) {
      state.PauseTiming();
      Entry(37, 1, core, &pump);
      sincePump = 0;
      state.ResumeTiming();
    }
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * frames);
  state.counters["x_realtime"] =
      benchmark::Counter(double(frames) / rate, benchmark::Counter::kIsIterationInvariantRate);

  StopEveryStream(set, readers);
  Entry(37, 1, core, &pump);
  ui.subOperation = 1;
  Entry(27, 1, core, &ui);
  Entry(6, 1, core, nullptr);
  Entry(7, 1, core, nullptr);
}

void Stereo(benchmark::State& state) { Process(state, 1); }
void Surround51(benchmark::State& state) { Process(state, 5); }

}  // namespace

// The pumps fall outside the timing (each takes about 40 ms with the editor
// open), and the library sizes a run by timed time alone, which made each
// size run for a minute and more: each size runs 250 pumps' worth of blocks
// (512000 frames, about 11 s of audio).
constexpr int64_t kFramesRun = 250 * 2048;
BENCHMARK(Stereo)->Arg(64)->Iterations(kFramesRun / 64)->UseRealTime();
BENCHMARK(Stereo)->Arg(512)->Iterations(kFramesRun / 512)->UseRealTime();
BENCHMARK(Stereo)->Arg(1024)->Iterations(kFramesRun / 1024)->UseRealTime();
BENCHMARK(Surround51)->Arg(64)->Iterations(kFramesRun / 64)->UseRealTime();
BENCHMARK(Surround51)->Arg(512)->Iterations(kFramesRun / 512)->UseRealTime();
BENCHMARK(Surround51)->Arg(1024)->Iterations(kFramesRun / 1024)->UseRealTime();


