// The metering plug-in through PluginCoreCallback (its edition of magic
// 1061), loaded as a wrapper loads it: a process call at 64, 512 and 1024
// frames, 48 kHz stereo and 5.1, in multiples of real time, with the editor
// open (the level meter measures only then) and closed (the root's own
// cost: the copy, the channel order and the elements' passes). The
// deliverable is looked for in the build's plug-in folder unless
// TAVRO_PLUGIN_FOLDER names another.

#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "PluginCore/PluginInterface.h"

namespace {

const int32_t kMagic = 1061;

int32_t SilentHost(int32_t, uint32_t, uint32_t, uint64_t, void*) { return 0; }

std::string Folder() {
  if (const char* folder = std::getenv("TAVRO_PLUGIN_FOLDER")) return folder;
  return TAVRO_PLUGIN_FOLDER;
}

PluginCoreCallbackFunction Entry() {
  static PluginCoreCallbackFunction entry = [] {
    void* handle = dlopen((Folder() + "/TsOrmelin.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    return handle ? reinterpret_cast<PluginCoreCallbackFunction>(dlsym(handle, "PluginCoreCallback")) : nullptr;
  }();
  return entry;
}

// layout: 1 stereo, 5 5.1 (the metering edition's codes).
void Process(benchmark::State& state, int32_t layout, unsigned channels, bool editor) {
  PluginCoreCallbackFunction entry = Entry();
  if (!entry) {
    state.SkipWithError(("no TsOrmelin in " + Folder()).c_str());
    return;
  }
  const float rate = 48000.0f;
  PluginCore* core = nullptr;
  PluginCreateBlock create;
  std::memset(&create, 0, sizeof create);
  create.hostCallback = &SilentHost;
  create.instanceOut = &core;
  create.sampleRate = rate;
  create.channelConfig = layout;
  entry(kMagic, 1, 1, nullptr, &create, 0);
  if (!core) {
    state.SkipWithError("no instance");
    return;
  }
  entry(kMagic, 5, 1, core, nullptr, 0);
  PluginUIRequest ui{};
  if (editor && entry(kMagic, 27, 1, core, &ui, 0) != kPluginDone) {
    state.SkipWithError("the editor did not open");
    entry(kMagic, 7, 1, core, nullptr, 0);
    return;
  }

  const unsigned frames = unsigned(state.range(0));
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
  for (auto _ : state) benchmark::DoNotOptimize(entry(kMagic, 21, 0, core, &block, 0));
  state.SetItemsProcessed(int64_t(state.iterations()) * frames);
  state.counters["x_realtime"] =
      benchmark::Counter(double(frames) / rate, benchmark::Counter::kIsIterationInvariantRate);
  if (editor) {
    ui.subOperation = 1;
    entry(kMagic, 27, 1, core, &ui, 0);
  }
  entry(kMagic, 6, 1, core, nullptr, 0);
  entry(kMagic, 7, 1, core, nullptr, 0);
}

void Stereo(benchmark::State& state) { Process(state, 1, 2, true); }
void Surround51(benchmark::State& state) { Process(state, 5, 6, true); }
void StereoEditorClosed(benchmark::State& state) { Process(state, 1, 2, false); }

}  // namespace

BENCHMARK(Stereo)->Arg(64)->Arg(512)->Arg(1024);
BENCHMARK(Surround51)->Arg(64)->Arg(512)->Arg(1024);
BENCHMARK(StereoEditorClosed)->Arg(64)->Arg(512)->Arg(1024);
