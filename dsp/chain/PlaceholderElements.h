#pragma once

// Minimal stand-ins for the elements of the processing modules and meters
// that are not built yet. Each passes its audio through unchanged (the gain
// applies its gain) and carries only the parameters and operations that the
// module chain and the DSP sets rely on.

#include <cmath>
#include <memory>

#include "TsBase/Util/Signal.h"
#include "dsp/element/ElementDispatcher.h"
#include "dsp/element/TavroElement.h"

namespace DSP {

// A module: "Bypass", "Global Bypass" and "Preset Changing Bypass".
class PassThroughModule : public TavroElement {
 public:
  PassThroughModule(ElementHost* host, const String& name, ChannelConfig config, float sampleRate)
      : TavroElement(host, name, config, 0, sampleRate) {
    finishParamRegistration();
  }
  bool SupportsAudioConfigurationChange() const override { return true; }
};

// A meter or analysis element without parameters; it cannot change its
// configuration in place.
class PassThroughMeter : public ElementDispatcher {
 public:
  PassThroughMeter(ElementHost* host, const String& name, ChannelConfig config, float sampleRate)
      : ElementDispatcher(host, name, config, 0, 0, sampleRate, 1) {
    finishParamRegistration();
  }
};

// The level meter before or after a module: parameters 0 "Bypass",
// 1 "Detection Mode", 2 "RMS Time MS", and the delay of its measurement.
class SimpleLevelMeter : public ElementDispatcher {
 public:
  SimpleLevelMeter(ElementHost* host, ChannelConfig config, const String& name, unsigned maxDelay, float sampleRate);
  void SetDelaySamples(unsigned delay) { delay_ = delay < maxDelay_ ? delay : maxDelay_; }
  unsigned GetDelaySamples() const { return delay_; }
  void SetMaxDelaySamples(unsigned maxDelay) {
    maxDelay_ = maxDelay;
    if (delay_ > maxDelay_) delay_ = maxDelay_;
  }
  bool IsBypassed() const { return bypass_; }

 private:
  bool bypass_ = false;
  unsigned mode_ = 0;
  float rmsTime_ = 25.0f;
  unsigned delay_ = 0;
  unsigned maxDelay_;
};

namespace Gain {
// Named from its prefix followed by "Gain"; "Gain" in dB (-144 to +10 unless
// a range is given). Stage 0 is an input gain, 1 an output gain.
class Gain : public ElementDispatcher {
 public:
  struct Range {
    float lower = -144.0f;
    float upper = 10.0f;
    bool set = false;
  };
  Gain(ElementHost* host, ChannelConfig config, const String& prefix, Range range, int stage, float sampleRate);
  bool SupportsAudioConfigurationChange() const override { return true; }
  int GetStage() const { return stage_; }

 protected:
  void ProcessDSP(unsigned frames, float** channels) override;

 private:
  float gainDb_ = 0.0f;
  int stage_;
};
}  // namespace Gain

namespace GlobalBase {
// The set-wide switch element "Global": "Global Bypass" is reported through
// GlobalBypassChanged on the UI side, where the set applies it to the others.
class GlobalBase : public ElementDispatcher {
 public:
  GlobalBase(ElementHost* host, ChannelConfig config, unsigned filterGraphIndexCount, bool finish, float sampleRate);
  bool SupportsAudioConfigurationChange() const override { return true; }
  Signal<bool>& GlobalBypassChanged() { return globalBypassChanged_; }

 private:
  Signal<bool> globalBypassChanged_;
  bool globalBypass_ = false;
};
}  // namespace GlobalBase

// Level-matched bypass: follows the level of the processed signal and scales
// the bypassed copy to it (ratio held within 0.03 to 10). Parameter 0
// "Bypass": while set it only follows the level.
class AutoGainElement : public ElementDispatcher {
 public:
  AutoGainElement(ElementHost* host, ChannelConfig config, float sampleRate);
  void TrackReferenceLevel(unsigned frames, float** channels);
  float GetRatio() const { return ratio_; }

 protected:
  void ProcessDSP(unsigned frames, float** channels) override;

 private:
  bool bypass_ = true;
  double referencePower_ = 0.0;
  float ratio_ = 1.0f;
};

}  // namespace DSP
