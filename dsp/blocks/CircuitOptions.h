#pragma once

#include <cstdint>
#include <vector>

#include "dsp/blocks/CrossfadeBypass.h"

namespace VirtualAnalog {

// Common base of the nodal circuit solvers: the options they are built with,
// the sample counts derived from them, the input gain and the crossfade
// switch that swaps circuit states without clicks.
class NodalDKBase {
 public:
  struct Options {
    Options() = default;

    Options& SetFirstValue(float v) {
      firstValue = v;
      return *this;
    }
    Options& SetHoldMs(float v) {
      holdMs = v;
      return *this;
    }
    Options& SetFadeMs(float v) {
      fadeMs = v;
      return *this;
    }
    // 10^(dB/20) in single precision; 0 below -400 dB.
    Options& SetInputGainDb(float db);
    Options& ClearInputGain() {
      inputGain = 0.0f;
      return *this;
    }
    Options& SetUpdateIntervalMs(float v) {
      updateIntervalMs = v;
      return *this;
    }
    Options& SetSmoothingMs(float v) {
      smoothingMs = v;
      return *this;
    }

    float firstValue = 100.0f;  // stored only
    float holdMs = 25.0f;
    float fadeMs = 100.0f;
    float inputGain = 1.0f;
    float updateIntervalMs = 0.5f;
    float smoothingMs = 100.0f;
  };

  NodalDKBase(unsigned channels, const Options& options, double sampleRate);
  virtual ~NodalDKBase() = default;

  // Scratch bytes per block for the gain-scaled copies of the inputs.
  static unsigned RequiredScratchBytes(unsigned channels, unsigned frames) { return channels * frames * 4; }
  // Asks the crossfade switch for a switch.
  void TriggerSwitch() { crossfade.Trigger(); }

  unsigned numChannels;
  double sampleRate;
  DSP::CrossfadeBypass crossfade;
  float inputGain;
  std::vector<float*> inputs;       // gain-scaled input copies of the current block
  std::vector<uint64_t> counters;
  uint32_t updateInterval;          // samples, at least 1
  uint32_t updateCounter = 0;

  // The sample counts the options give at a rate: half away from zero in
  // single precision.
  static unsigned FadeSamples(const Options& options, double sampleRate);
  static unsigned HoldSamples(const Options& options, double sampleRate);
  static uint32_t UpdateIntervalSamples(const Options& options, double sampleRate);
};

}  // namespace VirtualAnalog
