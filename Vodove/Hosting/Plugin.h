#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/String.h"
#include "Vodove/Hosting/PluginID.h"
#include "dsp/element/ChannelConfig.h"
#include "dsp/element/ElementTypes.h"

namespace DSP {
class ElementOfflineHost;
}

namespace Vodove {

struct MIDIEvent;

// The transport of one block, passed to every hosted plug-in.
struct TransportInfo {
  // 1 while playing, 0 when stopped.
  checked_value<uint32_t> running;
  // Play position in samples.
  checked_value<uint64_t> position;
  // Beats per minute.
  checked_value<float> tempo;
};

// One parameter of a hosted plug-in. kind: 0 float, 1 bool, 2 enumeration.
struct PluginParamInfo {
  uint32_t kind = 0;
  float minimum = 1.0f;
  float maximum = 0.0f;
  float defaultValue = 0.0f;
};

// Anything that processes audio for the engine without being a chain element:
// an outside plug-in or a wrapped element. Per processing block the host calls
// process (transport) and then render; idle, the editor and the UI-side
// parameter operations come from the UI thread. The caller serialises calls
// from the two threads that touch the same plug-in.
class Plugin {
 public:
  typedef void (*EditorSizeCallback)(void* user, int width, int height);

  Plugin(DSP::ChannelConfig config, float sampleRate);
  virtual ~Plugin();
  Plugin(const Plugin&) = delete;
  Plugin& operator=(const Plugin&) = delete;

  virtual bool isLoaded() = 0;
  // The PluginID::Kind number; 0 for wrapped elements.
  virtual uint32_t getKind() = 0;
  virtual PluginID getPluginID() = 0;
  virtual String getName() = 0;
  virtual uint32_t getNumPrograms() { return 0; }
  virtual String getProgramName(uint32_t /*index*/) { return String(); }
  virtual bool loadProgram(uint32_t /*index*/) { return false; }
  virtual uint32_t getLatency(DSP::ElementThreadID thread) = 0;
  // UI, periodically.
  virtual void idle() {}
  virtual bool isArchitectureCompatible() { return true; }
  virtual checked_value<bool> hasEditor() = 0;
  virtual void getEditorSize(int& width, int& height) = 0;
  virtual bool isEditorOpen() { return false; }
  virtual bool openEditor(void* parentView, int x, int y) = 0;
  virtual void closeEditor() = 0;
  virtual bool hasEditorSizeCallback() { return false; }
  virtual void setEditorSizeCallback(EditorSizeCallback /*callback*/, void* /*user*/) {}
  virtual void setScreenMargins(int /*width*/, int /*height*/) {}
  virtual uint32_t getNumParameters() = 0;
  virtual String getParameterName(uint32_t index) = 0;
  // Out of range: kind 0 with the empty range 1..0.
  virtual PluginParamInfo getParameterInfo(uint32_t index) = 0;
  virtual String getParameterLabel(uint32_t index) = 0;
  virtual bool getParameterFlag(uint32_t index) = 0;
  virtual String getParameterValueName(uint32_t index, uint32_t value) = 0;
  virtual float getParameterValue(DSP::ElementThreadID thread, uint32_t index) = 0;
  virtual void setParameterValue(DSP::ElementThreadID thread, uint32_t index, float value) = 0;
  // Replaces the vector's contents with the state.
  virtual void saveState(DSP::ElementThreadID thread, std::vector<uint8_t>& out) = 0;
  virtual bool restoreState(DSP::ElementThreadID thread, uint32_t size, const uint8_t* bytes) = 0;
  // Clears processing state (tails, delay lines).
  virtual void reset() = 0;
  virtual bool isRealtimeCapable() = 0;
  // Processing thread: one block in place, deinterleaved.
  virtual void render(uint32_t frames, uint32_t channels, float** buffers) = 0;
  virtual checked_value<uint32_t> getOptionalValue() { return checked_value<uint32_t>(); }
  virtual void sendMIDIEvents(uint32_t count, const MIDIEvent* events) = 0;
  // Processing thread, once per block before render: a change of the running
  // value goes to onTransportRunningChanged, then onTransport gets the record.
  void process(const TransportInfo& transport);
  virtual bool isOfflineCapable() = 0;
  virtual bool processRegions(DSP::ElementOfflineHost& host) = 0;

  void setResetOnStop(bool on) { resetOnStop = on; }
  bool getResetOnStop() const { return resetOnStop; }
  void setChanged(bool on) { changed = on; }
  bool hasChanged() const { return changed; }
  void clearChanged() { changed = false; }
  // Any thread (the processing one too: no heap, no lock): the latency may
  // have changed. The host element takes the note in its UI idle step.
  void noteLatencyChanged() { latencyChanged.store(true, std::memory_order_release); }
  // UI: whether a change was noted since the last call.
  bool takeLatencyChanged() { return latencyChanged.exchange(false, std::memory_order_acq_rel); }

  float getSampleRate() const { return sampleRate; }
  DSP::ChannelConfig getChannelConfig() const { return channelConfig; }
  uint32_t getNumChannels() const { return numChannels; }

 protected:
  // Resets, except on a stop (1 to 0) while resetOnStop is off.
  virtual void onTransportRunningChanged(checked_value<uint32_t> running);
  virtual void onTransport(const TransportInfo& /*transport*/) {}

  float sampleRate;
  DSP::ChannelConfig channelConfig;
  uint32_t numChannels;
  checked_value<uint32_t> lastRunning;
  bool resetOnStop = true;
  std::atomic<bool> changed{false};
  std::atomic<bool> latencyChanged{false};
};

}  // namespace Vodove
