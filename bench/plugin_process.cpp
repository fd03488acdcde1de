// A full process call through PluginCoreCallback of the equalizer plug-in,
// loaded as a wrapper loads it. The plug-in is looked for next to this
// program's build folder (../Equalizer/plugin/TsTavro7Equalizer.so) unless
// TAVRO_EQUALIZER_PLUGIN names it.

#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "PluginCore/PluginInterface.h"

namespace {

int32_t SilentHost(int32_t, uint32_t, uint32_t, uint64_t, void*) { return 0; }

std::string PluginPath() {
  if (const char* path = std::getenv("TAVRO_EQUALIZER_PLUGIN")) return path;
  char self[4096] = {};
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  std::string folder = n > 0 ? std::string(self, size_t(n)) : std::string();
  folder = folder.substr(0, folder.rfind('/'));
  folder = folder.substr(0, folder.rfind('/'));
  return folder + "/Equalizer/plugin/TsTavro7Equalizer.so";
}

struct Loaded {
  Loaded() {
    handle = dlopen(PluginPath().c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle) entry = reinterpret_cast<PluginCoreCallbackFunction>(dlsym(handle, "PluginCoreCallback"));
  }
  void* handle = nullptr;
  PluginCoreCallbackFunction entry = nullptr;
};

Loaded& Plugin() {
  static Loaded loaded;
  return loaded;
}

void ProcessBlock(benchmark::State& state) {
  Loaded& plugin = Plugin();
  if (!plugin.entry) {
    state.SkipWithError("the equalizer plug-in was not found");
    return;
  }
  const unsigned frames = unsigned(state.range(0));
  PluginCore* core = nullptr;
  PluginCreateBlock create;
  std::memset(&create, 0, sizeof create);
  create.hostCallback = &SilentHost;
  create.launchOptions.hostFormat = kHostFormatVST3;
  create.instanceOut = &core;
  create.sampleRate = 48000.0f;
  create.channelConfig = 1;
  plugin.entry(kPluginInterfaceMagic, 1, 1, nullptr, &create, 0);
  plugin.entry(kPluginInterfaceMagic, 5, 1, core, nullptr, 0);

  // Every band on, each cutting a little.
  uint32_t count = 0;
  plugin.entry(kPluginInterfaceMagic, 8, 1, core, &count, 0);
  std::vector<PluginParameterInfo> records(count);
  PluginListRequest list{count, {}, records.data()};
  plugin.entry(kPluginInterfaceMagic, 9, 1, core, &list, 0);
  for (uint32_t i = 0; i < count; ++i) {
    const std::string name = records[i].name;
    float value = -1;
    if (name.find("Enable") != std::string::npos) value = 1.0f;
    if (name.find("Gain") != std::string::npos) value = -3.0f;  // the level falls, never overflows
    if (value < 0) continue;
    PluginValueRequest set{i, value};
    plugin.entry(kPluginInterfaceMagic, 11, 1, core, &set, 0);
  }

  std::mt19937 random(1);
  std::uniform_real_distribution<float> d(-0.5f, 0.5f);
  std::vector<std::vector<float>> audio(2, std::vector<float>(frames));
  for (auto& c : audio)
    for (float& x : c) x = d(random);
  std::vector<float*> channels{audio[0].data(), audio[1].data()};
  PluginTransportInfo transport{};
  PluginProcessBlock block{};
  block.frames = frames;
  block.channels = channels.data();
  block.transport = &transport;
  for (auto _ : state) {
    plugin.entry(kPluginInterfaceMagic, 22, 0, core, &block, 0);
    benchmark::DoNotOptimize(audio[0][0]);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * frames);
  plugin.entry(kPluginInterfaceMagic, 7, 1, core, nullptr, 0);
}

}  // namespace

BENCHMARK(ProcessBlock)->Arg(64)->Arg(512);
