#pragma once

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <thread>
#include <vector>

#include "Vodove/Hosting/Plugin.h"
#include "Vodove/Hosting/PluginHost.h"

namespace ChainTest {

// A hosted plug-in that scales by its state's gain and reports a fixed
// latency; its state is the gain's four bytes.
class ScalePlugin : public Vodove::Plugin {
 public:
  ScalePlugin(const String& name, float gain, unsigned latency, DSP::ChannelConfig config, float rate)
      : Plugin(config, rate), name_(name), gain_(gain), latency_(latency) {}

  bool isLoaded() override { return true; }
  uint32_t getKind() override { return Vodove::PluginID::TDSP; }
  Vodove::PluginID getPluginID() override { return Vodove::PluginID(); }
  String getName() override { return name_; }
  uint32_t getLatency(DSP::ElementThreadID) override { return latency_; }
  checked_value<bool> hasEditor() override { return false; }
  void getEditorSize(int& w, int& h) override { w = h = 0; }
  bool openEditor(void*, int, int) override { return false; }
  void closeEditor() override {}
  uint32_t getNumParameters() override { return 0; }
  String getParameterName(uint32_t) override { return String(); }
  Vodove::PluginParamInfo getParameterInfo(uint32_t) override { return {}; }
  String getParameterLabel(uint32_t) override { return String(); }
  bool getParameterFlag(uint32_t) override { return false; }
  String getParameterValueName(uint32_t, uint32_t) override { return String(); }
  float getParameterValue(DSP::ElementThreadID, uint32_t) override { return gain_; }
  void setParameterValue(DSP::ElementThreadID, uint32_t, float v) override { gain_ = v; }
  void saveState(DSP::ElementThreadID, std::vector<uint8_t>& out) override {
    out.resize(sizeof(float));
    std::memcpy(out.data(), &gain_, sizeof(float));
  }
  bool restoreState(DSP::ElementThreadID, uint32_t size, const uint8_t* bytes) override {
    if (size != sizeof(float)) return false;
    std::memcpy(&gain_, bytes, sizeof(float));
    return true;
  }
  void reset() override {}
  bool isRealtimeCapable() override { return true; }
  void render(uint32_t frames, uint32_t channels, float** buffers) override {
    for (uint32_t c = 0; c < channels; ++c)
      for (uint32_t i = 0; i < frames; ++i) buffers[c][i] *= gain_;
  }
  void sendMIDIEvents(uint32_t, const Vodove::MIDIEvent*) override {}
  bool isOfflineCapable() override { return false; }
  bool processRegions(DSP::ElementOfflineHost&) override { return false; }

 private:
  String name_;
  float gain_;
  unsigned latency_;
};

// A plug-in whose state save takes as long as the test wants, from the
// second save on: the first is the host's own, of the state it loaded with.
class SlowStatePlugin : public ScalePlugin {
 public:
  SlowStatePlugin(std::atomic<bool>& inside, std::atomic<bool>& release, DSP::ChannelConfig config, float rate)
      : ScalePlugin("Slow", 2.0f, 0, config, rate), inside_(inside), release_(release) {}
  void saveState(DSP::ElementThreadID thread, std::vector<uint8_t>& out) override {
    if (saves_.fetch_add(1) > 0) {
      inside_ = true;
      while (!release_.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ScalePlugin::saveState(thread, out);
  }

 private:
  std::atomic<bool>& inside_;
  std::atomic<bool>& release_;
  std::atomic<unsigned> saves_{0};
};

// Plug-ins that load by identity: testable DSP objects of the bundles
// "/plugins/<name>" (index 0) made by this fake for as long as it lives.
// "Broken" never loads.
class FakePlugins {
 public:
  FakePlugins() {
    Vodove::PluginHost::setTestableDSPPluginFactory(
        [this](const Vodove::TestableDSPPluginID& id, float rate, DSP::ChannelConfig config, DSP::ElementHost&,
               UI::Canvas*) -> std::unique_ptr<Vodove::Plugin> {
          const String name = id.path.GetFileName();
          if (name == "Broken") return nullptr;
          ++loads;
          if (make) return make(name, config, rate);
          return std::unique_ptr<Vodove::Plugin>(new ScalePlugin(name, 2.0f, 16, config, rate));
        });
  }
  ~FakePlugins() { Vodove::PluginHost::setTestableDSPPluginFactory(nullptr); }
  FakePlugins(const FakePlugins&) = delete;
  FakePlugins& operator=(const FakePlugins&) = delete;

  // The identity text of a fake plug-in.
  static String Identity(const char* name) { return String("TDSP: 0,/plugins/%1").Arg(name); }

  std::atomic<int> loads{0};
  std::function<std::unique_ptr<Vodove::Plugin>(const String& name, DSP::ChannelConfig, float)> make;
};

}  // namespace ChainTest
