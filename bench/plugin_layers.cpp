// What the plug-in's layers cost around elements that do nothing: the
// equalizer deliverable's processing root with every element the registry
// makes replaced by a pass-through one, driven through the entry's dispatch
// at 64 and 512 frames, 48 kHz stereo. Compare with Process/TsTavro7Equalizer
// of bench_plugin_process for the share of the module itself.

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "Equalizer/plugin/EqualizerPlugin.h"
#include "PluginCore/PluginCore.h"
#include "bench/PlaceholderElements.h"
#include "plugin-shell/ModuleDSPSets.h"

namespace DSP {

// Swaps the registry's constructors for pass-through ones and then lets the normal module set be
// built over them, so the entry's dispatch, the transform and the set stay real while the elements
// only forward audio.
class EmptyElementsTransform : public ModuleTransform {
 public:
  EmptyElementsTransform(Plugin* plugin, TransformOptions options)
      : ModuleTransform(plugin, std::move(options), ::EqualizerPlugin::ModuleRow()) {
    // Registering under the names already present replaces each constructor without a list to
    // maintain here. The lambda copies the name, because the loop's reference is gone by the time
    // an element is made.
    for (const String& name : GetRegisteredElementNames())
      registry_->RegisterDSPConstructor(name, [plugin, name](float rate, ChannelConfig config) {
        return std::shared_ptr<Element>(std::make_shared<PassThroughMeter>(plugin, name, config, rate));
      });
    // Runs last so that whatever it builds finds the replaced constructors. Called from this body,
    // its virtual calls also reach the override below, which they would not from the base
    // constructor.
    construct();
  }

 protected:
  TavroDSPSet* createDSPSet() override {
    return new ModuleDSPSet(&plugin(), registry_.get(), getElementDescriptions(), 1, MakeModuleNameTable(getRow()));
  }
};

}  // namespace DSP

namespace {

typedef DSP::ModulePluginFactory<EqualizerPlugin::PluginDefinitionImpl, DSP::EmptyElementsTransform> EmptyFactory;

PluginFactory* Lookup(const PluginLaunchOptions&) { return PluginFactoryHolder<EmptyFactory>::Get(); }

int32_t Call(uint32_t op, uint32_t slot, PluginCore* core, void* block) {
  return PluginCoreDispatch(&Lookup, kPluginInterfaceMagic, op, slot, core, block, 0);
}

int32_t SilentHost(int32_t, uint32_t, uint32_t, uint64_t, void*) { return 0; }

void EmptyElements(benchmark::State& state) {
  const float rate = 48000.0f;
  const unsigned frames = unsigned(state.range(0));
  PluginCore* core = nullptr;
  PluginCreateBlock create;
  std::memset(&create, 0, sizeof create);
  create.hostCallback = &SilentHost;
  create.launchOptions.hostFormat = kHostFormatVST3;
  create.instanceOut = &core;
  create.sampleRate = rate;
  create.channelConfig = 1;
  Call(1, 1, nullptr, &create);
  Call(5, 1, core, nullptr);
  std::mt19937 random(1);
  std::uniform_real_distribution<float> d(-0.25f, 0.25f);
  std::vector<std::vector<float>> audio(2, std::vector<float>(frames));
  // Filled once: the same buffers go to each call, so whatever a call writes into them is what the
  // next one reads.
  for (auto& c : audio)
    for (float& x : c) x = d(random);
  std::vector<float*> channels{audio[0].data(), audio[1].data()};
  PluginTransportInfo transport{};
  PluginProcessBlock block{};
  block.frames = frames;
  block.channels = channels.data();
  block.transport = &transport;
  for (auto _ : state) {
    Call(22, 0, core, &block);
    benchmark::DoNotOptimize(audio[0][0]);
  }
  // Seconds of audio divided by the time spent: 1000 iterations of 64 frames are 1.33 s of audio,
  // and if they took 0.01 s the counter shows about 133.
  state.counters["x real time"] =
      benchmark::Counter(double(state.iterations()) * frames / rate, benchmark::Counter::kIsRate);
  Call(7, 1, core, nullptr);
}

}  // namespace

BENCHMARK(EmptyElements)->Arg(64)->Arg(512);
