// The plug-in deliverables through PluginCoreCallback, loaded as a wrapper
// loads them: a process call of each at 64 and 512 frames, 48 kHz stereo,
// in multiples of real time; and the suite's state, its size and the time to
// save and to restore it. The deliverables are looked for in the build's
// plug-in folder unless TAVRO_PLUGIN_FOLDER names another.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "PluginCore/PluginInterface.h"
#include "bench/PluginBenchHost.h"

namespace {

const char* const kDeliverables[] = {"TsTavro7Equalizer",      "TsTavro7Dynamics",     "TsTavro7Imager",
                                     "TsTavro7VintageCompressor", "TsTavro7Maximizer", "TsTavro7DynEq",
                                     "TsTavro7VintageLimiter", "TsTavro7Exciter",      "TsTavro7VintageEQ",
                                     "TsTavro7VintageTape",    "TsTavro7"};

using bench_plugin::Entry;
using bench_plugin::Folder;
using bench_plugin::Instance;

std::vector<std::vector<float>> Noise(unsigned frames) {
  std::mt19937 random(1);
  std::uniform_real_distribution<float> d(-0.25f, 0.25f);
  std::vector<std::vector<float>> audio(2, std::vector<float>(frames));
  for (auto& c : audio)
    for (float& x : c) x = d(random);
  return audio;
}

// One process call of the deliverable with its default settings.
void Process(benchmark::State& state, const std::string& name) {
  PluginCoreCallbackFunction entry = Entry(name);
  if (!entry) {
    state.SkipWithError(("no " + name + " in " + Folder()).c_str());
    return;
  }
  const float rate = 48000.0f;
  const unsigned frames = unsigned(state.range(0));
  Instance i(entry, rate);
  const std::vector<std::vector<float>> source = Noise(frames);
  std::vector<std::vector<float>> audio = source;
  std::vector<float*> channels{audio[0].data(), audio[1].data()};
  PluginTransportInfo transport{};
  PluginProcessBlock block{};
  block.frames = frames;
  block.channels = channels.data();
  block.transport = &transport;
  for (int k = 0; k < 64; ++k) entry(kPluginInterfaceMagic, 22, 0, i.core, &block, 0);
  for (auto _ : state) {
    // The same input each time, so that no module settles into silence.
    for (unsigned c = 0; c < 2; ++c) std::memcpy(audio[c].data(), source[c].data(), frames * sizeof(float));
    entry(kPluginInterfaceMagic, 22, 0, i.core, &block, 0);
    benchmark::DoNotOptimize(audio[0][0]);
  }
  state.counters["x real time"] =
      benchmark::Counter(double(state.iterations()) * frames / rate, benchmark::Counter::kIsRate);
  state.SetItemsProcessed(int64_t(state.iterations()) * frames);
}

PluginStateRequest SizeRequest() {
  PluginStateRequest r{};
  r.subOperation = 0;
  return r;
}

// The suite's state: its size in bytes, and the save that the host makes
// (size, then the write).
void SuiteStateSave(benchmark::State& state) {
  PluginCoreCallbackFunction entry = Entry("TsTavro7");
  if (!entry) {
    state.SkipWithError("no suite plug-in");
    return;
  }
  Instance i(entry, 48000.0f);
  std::vector<uint8_t> bytes;
  for (auto _ : state) {
    PluginStateRequest size = SizeRequest();
    entry(kPluginInterfaceMagic, 31, 1, i.core, &size, 0);
    bytes.resize(size.data);
    PluginStateRequest write{};
    write.subOperation = 2;
    write.data = uint64_t(uintptr_t(bytes.data()));
    write.size = bytes.size();
    entry(kPluginInterfaceMagic, 31, 1, i.core, &write, 0);
    benchmark::DoNotOptimize(bytes.data());
  }
  state.counters["bytes"] = double(bytes.size());
}

void SuiteStateRestore(benchmark::State& state) {
  PluginCoreCallbackFunction entry = Entry("TsTavro7");
  if (!entry) {
    state.SkipWithError("no suite plug-in");
    return;
  }
  Instance i(entry, 48000.0f);
  PluginStateRequest size = SizeRequest();
  entry(kPluginInterfaceMagic, 31, 1, i.core, &size, 0);
  std::vector<uint8_t> bytes(size.data);
  PluginStateRequest write{};
  write.subOperation = 2;
  write.data = uint64_t(uintptr_t(bytes.data()));
  write.size = bytes.size();
  entry(kPluginInterfaceMagic, 31, 1, i.core, &write, 0);
  for (auto _ : state) {
    PluginStateRequest restore{};
    restore.subOperation = 3;
    restore.data = uint64_t(uintptr_t(bytes.data()));
    restore.size = bytes.size();
    restore.version = 7000;
    entry(kPluginInterfaceMagic, 31, 1, i.core, &restore, 0);
    if (restore.failed) state.SkipWithError("the suite refused its own state");
  }
  state.counters["bytes"] = double(bytes.size());
}

const bool registered = [] {
  for (const char* name : kDeliverables)
    benchmark::RegisterBenchmark((std::string("Process/") + name).c_str(),
                                 [name](benchmark::State& s) { Process(s, name); })
        ->Arg(64)
        ->Arg(512);
  benchmark::RegisterBenchmark("SuiteState/Save", SuiteStateSave)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("SuiteState/Restore", SuiteStateRestore)->Unit(benchmark::kMillisecond);
  return true;
}();

}  // namespace
