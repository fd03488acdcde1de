#pragma once

#include <vector>

#include "TsBase/Util/Signal.h"
#include "dsp/element/DSPCommand.h"
#include "dsp/element/ElementDispatcher.h"

namespace DSP {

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

  GlobalBase(ElementHost* host, ChannelConfig config, unsigned filterGraphIndexCount, bool finishRegistration,
             float sampleRate);
  ~GlobalBase() override;

  bool SupportsAudioConfigurationChange() const override { return true; }

  // UI thread: accepts only a permutation of 0..n-1.
  void SetFilterGraphIndices(const std::vector<unsigned>& indices);
  void GetFilterGraphIndices(std::vector<unsigned>& out) const;
  const std::vector<unsigned>& GetProcessingFilterGraphIndices() const { return dspIndices_; }

  Signal<bool>& GetGlobalBypassSignal() { return bypassSignal_; }

 private:
  void OnBypass(bool on);

  Signal<bool> bypassSignal_;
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

}  // namespace DSP
