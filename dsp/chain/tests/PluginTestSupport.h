#pragma once

#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "dsp/chain/PluginHosting.h"

namespace ChainTest {

// A plug-in that scales by its state's gain and reports a fixed latency.
class ScalePlugin : public DSP::HostedPluginInstance {
 public:
  explicit ScalePlugin(float gain, unsigned latency) : gain_(gain), latency_(latency) {}
  void Process(unsigned frames, float** channels) override {
    for (unsigned c = 0; c < 2; ++c)
      for (unsigned i = 0; i < frames; ++i) channels[c][i] *= gain_;
  }
  unsigned GetLatency() const override { return latency_; }
  std::vector<uint8_t> GetState() const override {
    std::vector<uint8_t> bytes(sizeof(float));
    std::memcpy(bytes.data(), &gain_, sizeof(float));
    return bytes;
  }
  bool SetState(const std::vector<uint8_t>& state) override {
    if (state.size() != sizeof(float)) return false;
    std::memcpy(&gain_, state.data(), sizeof(float));
    return true;
  }

 private:
  float gain_;
  unsigned latency_;
};

// Known plug-ins: identity -> (name, loads). Identities start with "vst:".
class FakeHostingLayer : public DSP::PluginHostingLayer {
 public:
  struct Known {
    String name;
    bool loads;
  };
  std::map<String, Known> known = {{String("vst:air"), {String("Air"), true}},
                                   {String("vst:air2"), {String("Air"), true}},
                                   {String("vst:broken"), {String("Broken"), false}},
                                   {String("vst:glue"), {String("Glue"), true}}};
  int loads = 0;

  bool IsValidIdentity(const String& identity) const override { return identity.StartsWith(String("vst:")); }
  String GetPluginName(const String& identity) const override {
    auto it = known.find(identity);
    return it == known.end() ? String() : it->second.name;
  }
  std::vector<String> GetKnownPluginIdentities() const override {
    std::vector<String> ids;
    for (const auto& k : known) ids.push_back(k.first);
    return ids;
  }
  std::unique_ptr<DSP::HostedPluginInstance> Load(const String& identity, float, DSP::ChannelConfig) override {
    auto it = known.find(identity);
    if (it == known.end() || !it->second.loads) return nullptr;
    ++loads;
    return std::unique_ptr<DSP::HostedPluginInstance>(new ScalePlugin(2.0f, 16));
  }
};

// A plug-in that passes its input through.
struct PassThroughPlugin : DSP::HostedPluginInstance {
  void Process(unsigned, float**) override {}
  unsigned GetLatency() const override { return 0; }
  std::vector<uint8_t> GetState() const override { return {}; }
  bool SetState(const std::vector<uint8_t>&) override { return true; }
};

// One known identity, "Room", that loads a pass-through plug-in.
class OnePluginLayer : public DSP::PluginHostingLayer {
 public:
  static constexpr const char* kIdentity = "VST: /plugins/Room.so,7";
  bool IsValidIdentity(const String& identity) const override { return identity == String(kIdentity); }
  String GetPluginName(const String& identity) const override {
    return IsValidIdentity(identity) ? String("Room") : String();
  }
  std::vector<String> GetKnownPluginIdentities() const override { return {String(kIdentity)}; }
  std::unique_ptr<DSP::HostedPluginInstance> Load(const String& identity, float, DSP::ChannelConfig) override {
    if (!IsValidIdentity(identity)) return nullptr;
    return std::unique_ptr<DSP::HostedPluginInstance>(new PassThroughPlugin());
  }
};

}  // namespace ChainTest
