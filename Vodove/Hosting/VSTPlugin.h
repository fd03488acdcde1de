#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/DynamicLibrary.h"
#include "TsBase/Util/Path.h"
#include "TsBase/Util/String.h"
#include "Vodove/Hosting/Plugin.h"
#include "Vodove/Hosting/PluginID.h"
#include "Vodove/VstSeam.h"

namespace Vodove {

// A hosted effect bundle driven through the seam of Vodove/VstSeam.h. The
// bundle is a bundle folder or a plain shared library; its entry point runs
// only when its "VodoveSeamABIVersion" answers the seam version. A trial load
// (`scanOnly`) opens the effect but does not prepare it for processing.
class VSTPlugin : public Plugin {
 public:
  // Never throws; every failure leaves the effect unset.
  VSTPlugin(const Util::FilePath& bundle, DSP::ChannelConfig channelConfig, bool scanOnly,
            checked_value<uint32_t> maxBlockSize, const String& vendorText, float sampleRate,
            const String& productText);
  ~VSTPlugin() override;

  bool isLoaded() override;
  uint32_t getKind() override;
  PluginID getPluginID() override;
  String getName() override;
  uint32_t getNumPrograms() override;
  String getProgramName(uint32_t index) override;
  bool loadProgram(uint32_t index) override;
  uint32_t getLatency(DSP::ElementThreadID thread) override;
  void idle() override;
  bool isArchitectureCompatible() override;
  checked_value<bool> hasEditor() override;
  void getEditorSize(int& width, int& height) override;
  bool isEditorOpen() override;
  bool openEditor(void* parentView, int x, int y) override;
  void closeEditor() override;
  bool hasEditorSizeCallback() override;
  void setEditorSizeCallback(EditorSizeCallback callback, void* user) override;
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

  // Queries of the one-plug-in scan.
  void getIOCounts(uint32_t& inputs, uint32_t& outputs) const;
  bool getIsInstrument() const { return isInstrument; }

  // What a failed load leaves behind for the host's load result.
  bool getExportsPluginCore() const { return exportsPluginCore; }
  bool getAskedShellCategory() const { return askedShellCategory; }

  // What the host callback answers; the effect names the plug-in through
  // its first reserved field.
  static intptr_t HostCallback(AEffect* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr,
                               float opt);

  struct HostTexts;

 protected:
  void onTransport(const TransportInfo& info) override;

 private:
  bool startEffect(bool scanOnly);
  void capturePrograms();
  intptr_t dispatch(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr, float opt = 0.0f);
  intptr_t answerHost(int32_t opcode, int32_t index, intptr_t value, void* ptr);
  bool ensureScratch(uint32_t channels, uint32_t frames);
  void freeScratch();

  Util::FilePath bundlePath;
  std::unique_ptr<Util::DynamicLibrary> library;
  checked_value<uint32_t> maxBlockSize;
  bool exportsPluginCore = false;
  VstEntryPoint entryPoint = nullptr;
  AEffect* effect = nullptr;
  uint32_t vstVersion = 0;
  // Set by the host callback, on whatever thread the plug-in asks.
  std::atomic<bool> needIdle{false};
  bool isInstrument = false;
  bool askedShellCategory = false;
  void* parentView = nullptr;
  void* editorView = nullptr;
  bool closing = false;
  checked_value<int32_t> lastEditorWidth;
  checked_value<int32_t> lastEditorHeight;
  EditorSizeCallback sizeCallback = nullptr;
  void* sizeCallbackUser = nullptr;
  std::vector<std::pair<String, std::vector<uint8_t>>> programs;
  std::vector<uint8_t> eventHeader;
  std::vector<uint8_t> midiEvents;
  std::unique_ptr<VstTimeInfo> timeInfo;
  checked_value<bool> hasEditorFlag;
  checked_value<uint32_t> scratchChannels;
  checked_value<uint32_t> scratchFrames;
  std::vector<float> scratch;
  std::vector<float*> scratchPointers;
  bool cocoaEditor = true;
  // The host's texts this plug-in was loaded with.
  const HostTexts* hostTexts = nullptr;
};

}  // namespace Vodove
