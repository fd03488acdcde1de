#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/String.h"
#include "Vodove/Hosting/Plugin.h"
#include "Vodove/Hosting/PluginID.h"

namespace Vodove {

class LV2World;

// A hosted LV2 plug-in, found by its URI through lilv. Audio ports are
// rendered in place; control input ports are its parameters, the output
// control port designated lv2:latency its latency, and the state interface
// (with the control values) its state. It runs with the urid:map, options and
// bufsz:boundedBlockLength features. Its editor is its own UI when it has one
// that embeds in an X11 window (through suil), else the host's generic one,
// which reads the control ports' descriptions. A UI of the external-UI kind
// is given the parent window too, and opens when it embeds in it. A trial load (`scanOnly`)
// instantiates the plug-in but never activates it.
class LV2Plugin : public Plugin {
 public:
  // `failureStage` values.
  enum : uint32_t { kLoaded = 0, kNotFound = 1, kUnsupportedChannels = 2, kRefused = 3, kFailed = 4 };

  // Never throws; the outcome is `isLoaded` and `getFailureStage`. Blocks of
  // up to `maxBlockSize` frames (4096 when unset) are handed to the plug-in
  // at once; `render` splits longer ones.
  LV2Plugin(const String& uri, DSP::ChannelConfig channelConfig, bool scanOnly, float sampleRate,
            checked_value<uint32_t> maxBlockSize = checked_value<uint32_t>());
  ~LV2Plugin() override;

  uint32_t getFailureStage() const { return failureStage; }
  // Why it did not load, in words (also written to the application's log
  // unless it is a trial load); empty when it loaded.
  const String& getFailureReason() const { return failureReason; }
  // Audio inputs and outputs of the plug-in, side chains included. The
  // chain's channels go through the main ones: the inputs not marked
  // lv2:isSideChain (without marks, the first as many as the outputs);
  // every other input is given silence.
  void getIOCounts(uint32_t& inputs, uint32_t& outputs) const;
  // An lv2:InstrumentPlugin, or a plug-in with a MIDI input and no audio input.
  bool isInstrument() const { return instrument; }
  // The plug-in's library, as its description names it.
  const String& getLibraryPath() const { return libraryPath; }

  bool isLoaded() override;
  uint32_t getKind() override;
  PluginID getPluginID() override;
  String getName() override;
  uint32_t getLatency(DSP::ElementThreadID thread) override;
  checked_value<bool> hasEditor() override;
  void getEditorSize(int& width, int& height) override;
  bool isEditorOpen() override;
  bool openEditor(void* parentView, int x, int y) override;
  void closeEditor() override;
  uint32_t getNumParameters() override;
  String getParameterName(uint32_t index) override;
  PluginParamInfo getParameterInfo(uint32_t index) override;
  String getParameterLabel(uint32_t index) override;
  bool getParameterFlag(uint32_t index) override;
  String getParameterValueName(uint32_t index, uint32_t value) override;
  float getParameterValue(DSP::ElementThreadID thread, uint32_t index) override;
  void setParameterValue(DSP::ElementThreadID thread, uint32_t index, float value) override;
  void saveState(DSP::ElementThreadID thread, std::vector<uint8_t>& bytes) override;
  bool restoreState(DSP::ElementThreadID thread, uint32_t size, const uint8_t* bytes) override;
  void reset() override;
  bool isRealtimeCapable() override;
  void render(uint32_t frames, uint32_t channels, float** buffers) override;
  void sendMIDIEvents(uint32_t count, const MIDIEvent* events) override;
  bool isOfflineCapable() override;
  bool processRegions(DSP::ElementOfflineHost& host) override;

  // MIDI events that did not fit the plug-in's event buffers.
  uint32_t getDroppedMIDIEvents() const;

  // One control port as the generic editor shows it.
  struct ControlPort {
    uint32_t index = 0;  // the port's index in the plug-in
    bool output = false;
    bool toggled = false;
    bool integer = false;
    bool enumeration = false;
    bool logarithmic = false;
    String symbol;
    String name;
    String unit = String("");  // the unit's symbol; empty without one
    // A linear gain factor (a unit of the plug-in's own labelled "gain"),
    // which plug-in editors show in decibels.
    bool gainFactor = false;
    float minimum = 0.0f;
    float maximum = 1.0f;
    float defaultValue = 0.0f;
    std::vector<std::pair<float, String>> scalePoints;
  };
  // Control inputs first (in parameter order), then control outputs.
  std::vector<ControlPort> getControlPorts() const;
  // Any thread, lock-free: a control port's value (an output's after the
  // last block); 0 for any other port.
  float getPortValue(uint32_t portIndex) const;
  // Any thread, lock-free: a control input's value, taken by the next block.
  // The value is held to the port's range; NaN is refused.
  void setPortValue(uint32_t portIndex, float value);
  // Values written to control inputs (here or by the plug-in's own UI) that
  // were held to the port's range or refused.
  uint32_t getHeldWrites() const;

  // ---- The plug-in's own UI (UI thread) -------------------------------------
  // The URI of a UI of the plug-in that suil embeds in an X11 window; empty
  // when it has none.
  const String& getEmbeddableUI() const { return embeddableUI; }
  // Makes the UI inside the X window `parent`. The first time in the
  // process it is tried in a child process (UIProbe.h). False, with the
  // reason in `reason`, when it does not open: a missing binary, a feature
  // the host does not give, a UI that crashed, ended its process or hung in
  // its trial, one that refuses, throws or gives no window.
  bool openEmbeddedUI(unsigned long parent, String& reason);
  // The trial's side: makes the UI inside `parent` as openEmbeddedUI does
  // (without a trial of its own and without sending it any value), runs its
  // idle step `idleSteps` times and frees it. False, with the reason, when
  // it is not made.
  bool tryEmbeddedUI(unsigned long parent, String& reason, int idleSteps);
  void closeEmbeddedUI();
  bool isEmbeddedUIOpen() const;
  // The UI's X window; 0 when it is not open.
  unsigned long getEmbeddedUIWindow() const;
  // The size the UI asked for through ui:resize; false when it asked none.
  bool getEmbeddedUISize(int& width, int& height) const;
  // Sends the messages the plug-in wrote to its atom outputs for the UI
  // (atom:eventTransfer) since the last step, then the control values that
  // changed since the UI last saw them (a preset, an undo, automation), and
  // runs the UI's idle step. False when the UI asked to be closed.
  bool idleEmbeddedUI();
  // Messages between the plug-in and its own UI that were dropped. To the
  // UI: the plug-in's events that did not fit the ring of fixed size that
  // takes them to the UI's next idle step (they are copied only while the
  // UI is open). From the UI: those written to an atom input that did not
  // fit its ring, or whose size was not its atom's, or that would not fit
  // the port's sequence; the others reach the port at the start of the
  // next block.
  uint32_t getDroppedMessagesToUI() const;
  uint32_t getDroppedMessagesFromUI() const;
  // The bytes held for those messages: none before the UI first opens (and
  // none for a plug-in without a UI of its own or without atom ports).
  size_t getMessageRingBytes() const;
  // Called on the UI thread for every value the UI writes to a control
  // input (port index, value before, value after).
  void setUIWriteCallback(std::function<void(uint32_t, float, float)> callback);

  // The lilv world, instance, ports and buffers.
  struct Impl;

 private:
  std::unique_ptr<Impl> impl;
  void logFailure() noexcept;

  uint32_t failureStage = kFailed;
  String failureReason;
  String name;
  String uri;
  String libraryPath;
  bool instrument = false;
  void* editorParent = nullptr;
  String embeddableUI;
};

}  // namespace Vodove
