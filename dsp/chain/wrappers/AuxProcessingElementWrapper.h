#pragma once

#include <memory>
#include <vector>

#include "dsp/kernels/DelayLine.h"
#include "dsp/chain/wrappers/ElementFactory.h"
#include "dsp/element/ElementDispatcher.h"

namespace DSP {

// Runs a stereo module as a main and an aux instance: "Stereo" (main only),
// "Mid/Side" (main on mid, aux on side) or "Left/Right" (main on left, aux
// on right), with solo and bypass per path. In the split modes both paths
// are aligned to the larger of the two latencies, bypassed or not; their two
// buffer sets come from the host's scratch memory.
class AuxProcessingElementWrapper : public ElementDispatcher, public MultibandParamMapper {
 public:
  struct ModeChangeBypassOptions {
    float fadeOutMs = 0.0f;
    float holdMs = 0.0f;
    float fadeInMs = 0.0f;
  };

  AuxProcessingElementWrapper(ElementHost* host, const String& name, float sampleRate, ChannelConfig config,
                              const ElementFactory& factory, unsigned numBuses, ModeChangeBypassOptions options);
  ~AuxProcessingElementWrapper() override;

  const std::vector<std::vector<String>>& GetMainAuxParamNames() const { return mainAuxParamNames_; }
  ElementDispatcher* GetChild(unsigned index) const {
    return index < elements_.size() ? elements_[index].get() : nullptr;
  }
  unsigned GetActiveMode() const { return activeMode_; }
  // Every element that runs (the main one alone in "Stereo") does.
  bool RunsWholeSignal() const override;

  void Process(unsigned frames, float** channels) override;

 protected:
  unsigned ComputeLatency(ElementThreadID thread) override;
  // It takes the short way only while it rests, where its latency follows
  // its parameters and those of the elements it wraps.
  bool IdleAnswersFollowNotedChanges() const override { return true; }
  unsigned ComputeMaxLatency() override;
  void ResetDSP() override;
  void ProcessBusBlock(unsigned bus, unsigned frames, float** channels) override;
  // Two stereo buffer sets of the largest block for the split modes.
  unsigned GetExtraPoolMemorySize() override;

 private:
  // The delays of one path on one bus, one per channel: one for the
  // bypassed signal and one that brings the element's output up to the
  // common latency. A change of length restarts a line from silence.
  struct PathDelays {
    std::vector<DelayLine> dry;
    std::vector<DelayLine> wet;
  };
  struct Path {
    std::vector<PathDelays> buses;
  };

  void RunPath(unsigned which, unsigned bus, unsigned frames, bool bypassed, float** signal, float** spare);
  void ClearDelays();
  void RequestModeSwitch();
  void SwitchMode();

  unsigned pendingMode_ = 0;
  unsigned activeMode_ = 0;
  std::vector<std::shared_ptr<ElementDispatcher>> elements_;
  bool soloMain_ = false, soloAux_ = false, bypassMain_ = false, bypassAux_ = false, linkModeControls_ = false;
  Path paths_[2];
  std::vector<std::vector<String>> mainAuxParamNames_;

  // Fade around mode changes.
  enum class Fade { kIdle, kOut, kHold, kIn };
  Fade fade_ = Fade::kIdle;
  unsigned fadeOutSamples_ = 0, holdSamples_ = 0, fadeInSamples_ = 0;
  unsigned fadePosition_ = 0;
  bool processedSinceReset_ = false;
};

}  // namespace DSP
