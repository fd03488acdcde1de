#pragma once

#include <vector>

#include "dsp/element/ElementDispatcher.h"

namespace ElementTest {

// An element that records what the core asks of it. Optionally scales its
// audio by "Gain" and reports a configurable latency.
class ProbeElement : public DSP::ElementDispatcher {
 public:
  ProbeElement(DSP::ElementHost* host, DSP::ChannelConfig config = DSP::kChannelConfigStereo, float rate = 44100.0f,
               unsigned buses = 1, bool seal = true)
      : DSP::ElementDispatcher(host, String("Probe"), config, 0, 0, rate, buses) {
    registerFloatParam(0, "Gain", value_range<float>(0.0f, 4.0f), 1.0f, &gain,
                       [this](float v) { gainCallbacks.push_back(v); });
    if (seal) finishParamRegistration();
  }

  bool SupportsAudioConfigurationChange() const override { return supportsConfigChange; }
  bool IsActive(DSP::ElementThreadID) const noexcept override { return active; }
  bool IdleAnswersFollowNotedChanges() const override { return followsNotedChanges; }
  bool ProcessingRepeatsAsIs() const override { return repeatsProcessing; }

  struct Call {
    unsigned frames;
    std::vector<float*> channels;
  };
  std::vector<Call> calls;
  std::vector<float> gainCallbacks;
  int resets = 0;
  int begins = 0;
  int ends = 0;
  int configChanges = 0;
  int drains = 0;
  unsigned latency = 0;
  unsigned maxLatency = 0;
  bool supportsConfigChange = false;
  bool active = true;
  bool applyGain = false;
  // Answers that a block would change nothing (it may take the short way).
  bool idle = false;
  // Declares that its answers change only with noted changes (its short way
  // may repeat).
  bool followsNotedChanges = false;
  // Declares that its block is its processing alone (a full block like the
  // last one may run it again without asking), and answers whether it
  // processes at all.
  bool repeatsProcessing = false;
  bool processes = true;
  float gain = 0.0f;

 protected:
  unsigned ComputeLatency(DSP::ElementThreadID) override { return latency; }
  unsigned ComputeMaxLatency() override { return maxLatency; }
  void ResetDSP() override { ++resets; }
  bool ProcessesIdle(unsigned) override { return idle && !applyGain; }
  bool ShouldProcess() override { return processes; }
  void ProcessDSP(unsigned frames, float** channels) override {
    calls.push_back({frames, std::vector<float*>(channels, channels + GetNumChannels())});
    if (applyGain)
      for (unsigned c = 0; c < GetNumChannels(); ++c)
        for (unsigned i = 0; i < frames; ++i) channels[c][i] *= gain;
  }
  void OnBeginParamChanges() override { ++begins; }
  void OnEndParamChanges() override { ++ends; }
  void OnAudioConfigurationChanged() override { ++configChanges; }
  void OnAfterDrainCommands() override { ++drains; }
};

}  // namespace ElementTest
