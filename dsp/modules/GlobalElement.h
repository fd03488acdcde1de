#pragma once

#include <vector>

#include "TsBase/Util/Signal.h"
#include "dsp/element/DSPCommand.h"
#include "dsp/element/ElementDispatcher.h"

namespace DSP {
namespace GlobalBase {

class GlobalBase;

// Hands a new filter-graph index table to the processing side.
class SetFilterGraphIndicesCommand : public DSPCommand {
 public:
  SetFilterGraphIndicesCommand(GlobalBase* element, const std::vector<unsigned>& indices)
      : element_(element), indices_(indices), spare_(indices) {}
  bool ExecuteDSP() override;
  bool ExecuteUI() override { return false; }

 private:
  GlobalBase* element_;
  std::vector<unsigned> indices_;
  std::vector<unsigned> spare_;
};

// Plug-in-wide options carried as element parameters; processes no audio.
class GlobalBase : public ElementDispatcher {
 public:
  enum ParamIndex : unsigned {
    kOpacity = 0,
    kFPS,
    kDirtyFlag,
    kBypass,
    kEnableMeters,
    kEnableTooltips,
    kLowLatencyBuffers,
    kInactiveOverlay,
    kHistoryDepth,
    kKeyboardSupport,
    kSoloIndicatorMode,
    kParamCount
  };


  GlobalBase(ElementHost* host, ChannelConfig config, unsigned filterGraphIndexCount, bool finishRegistration,
             float sampleRate);
  ~GlobalBase() override;

  bool SupportsAudioConfigurationChange() const override { return true; }

  // UI thread: accepts only a permutation of 0..n-1.
  void SetFilterGraphIndices(const std::vector<unsigned>& indices);
  void GetFilterGraphIndices(std::vector<unsigned>& out) const;
  const std::vector<unsigned>& GetProcessingFilterGraphIndices() const { return dspIndices_; }

  // Emitted on the processing side when "Global Bypass" takes a new value.
  Signal<bool>& GetGlobalBypassSignal() { return bypassSignal_; }
  // The preset window marks the current preset as modified when this fires.
  Signal<>& PresetModified() { return presetModified_; }

 private:
  friend class SetFilterGraphIndicesCommand;

  void OnBypass(bool on);

  Signal<bool> bypassSignal_;
  Signal<> presetModified_;
  bool bypass_ = false;
  bool enableMeters_ = true;
  bool enableTooltips_ = true;
  bool lowLatencyBuffers_ = false;
  bool inactiveOverlay_ = true;
  float opacity_ = 100.0f;
  float fps_ = 30.0f;
  float dirty_ = 0.0f;
  unsigned historyDepth_ = 1;
  unsigned indexCount_;
  unsigned keyboardSupport_ = 1;
  unsigned soloIndicatorMode_ = 1;
  std::vector<unsigned> uiIndices_;
  std::vector<unsigned> dspIndices_;
};

}  // namespace GlobalBase
}  // namespace DSP
