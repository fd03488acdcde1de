/*
 * A fake plug-in whose public fields are both the answers a test prepares and the record it checks
 * afterwards. Rendering scales the buffers in place by gain, and state is an opaque run of bytes
 * handed back as it came. The editor, parameter descriptions and MIDI input are stubs, and a
 * shared count of live instances shows whether an owner has released its plug-in.
 */
#pragma once

#include <atomic>
#include <vector>

#include "Vodove/Hosting/Plugin.h"

namespace hosting_test {

// A hosted plug-in that multiplies by a gain and records what it was asked.
class FakePlugin : public Vodove::Plugin {
 public:
  FakePlugin(DSP::ChannelConfig config = 1, float rate = 48000.0f) : Plugin(config, rate) { ++alive; }
  ~FakePlugin() override { --alive; }

  bool isLoaded() override { return loaded; }
  uint32_t getKind() override { return Vodove::PluginID::VST; }
  Vodove::PluginID getPluginID() override { return id; }
  String getName() override { return "Fake"; }
  uint32_t getLatency(DSP::ElementThreadID) override { return latency; }
  void idle() override { ++idles; }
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
  float getParameterValue(DSP::ElementThreadID, uint32_t) override { return gain; }
  // Any index sets the one gain, on either side, although getNumParameters answers 0.
  void setParameterValue(DSP::ElementThreadID, uint32_t, float v) override { gain = v; }
  void saveState(DSP::ElementThreadID, std::vector<uint8_t>& out) override { out = state; }
  // Copies the bytes, so the caller's buffer may go afterwards. Any size is accepted and the
  // answer is always true.
  bool restoreState(DSP::ElementThreadID, uint32_t size, const uint8_t* bytes) override {
    state.assign(bytes, bytes + size);
    ++restores;
    return true;
  }
  void reset() override { ++resets; }
  bool isRealtimeCapable() override { return true; }
  void render(uint32_t frames, uint32_t channels, float** buffers) override {
    ++renders;
    for (uint32_t c = 0; c < channels; ++c)
      for (uint32_t i = 0; i < frames; ++i) buffers[c][i] *= gain;
  }
  void sendMIDIEvents(uint32_t, const Vodove::MIDIEvent*) override {}
  bool isOfflineCapable() override { return false; }
  bool processRegions(DSP::ElementOfflineHost&) override { return false; }

  // Only declared here: a program that uses this class needs exactly one definition of it in a
  // source file, or it does not link.
  static std::atomic<int> alive;
  bool loaded = true;
  Vodove::PluginID id;
  uint32_t latency = 0;
  float gain = 2.0f;
  std::vector<uint8_t> state;
  int resets = 0;
  int restores = 0;
  int idles = 0;
  // Atomic, unlike the other counters, so one thread can watch it while another renders.
  std::atomic<int> renders{0};

 protected:
  void onTransport(const Vodove::TransportInfo& t) override { lastTransport = t; }

 public:
  Vodove::TransportInfo lastTransport;
};

}  // namespace hosting_test
