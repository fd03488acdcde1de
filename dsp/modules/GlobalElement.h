#pragma once

#include <functional>
#include <memory>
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

class GlobalBase;

// The processing side's reaction to "Global Bypass", called where the new
// value is applied.
typedef std::function<void(bool)> BypassListener;

// Carries a new bypass listener to the processing side and the one it
// replaces back, so that listeners are made and freed on the UI side only.
class SetBypassListenerCommand : public DSPCommand {
 public:
  SetBypassListenerCommand(GlobalBase* element, BypassListener listener)
      : element_(element), listener_(listener ? new BypassListener(std::move(listener)) : nullptr) {}
  bool ExecuteDSP() override;
  bool ExecuteUI() override { return false; }

 private:
  GlobalBase* element_;
  std::unique_ptr<BypassListener> listener_;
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
  // It does no processing of its own.
  bool ReadsBlockOnly() const override { return true; }
  bool ProcessesIdle(unsigned) override { return true; }
  bool IdleAnswersFollowNotedChanges() const override { return true; }

  // UI thread: accepts only a permutation of 0..n-1.
  void SetFilterGraphIndices(const std::vector<unsigned>& indices);
  void GetFilterGraphIndices(std::vector<unsigned>& out) const;
  const std::vector<unsigned>& GetProcessingFilterGraphIndices() const { return dspIndices_; }

  // UI thread: the listener that the processing side calls when "Global
  // Bypass" takes a new value there (an empty one removes it). It reaches
  // the processing side by a command, so that calling it there takes no lock
  // (a signal's emission would lock the signal's mutex on the audio thread).
  void SetGlobalBypassListener(BypassListener listener);
  // The preset window marks the current preset as modified when this fires.
  Signal<>& PresetModified() { return presetModified_; }

 private:
  friend class SetFilterGraphIndicesCommand;
  friend class SetBypassListenerCommand;

  void OnBypass(bool on);

  std::unique_ptr<BypassListener> bypassListener_;  // processing side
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
