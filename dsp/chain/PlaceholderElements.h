#pragma once

// Minimal stand-ins for the elements of the processing modules and meters
// that are not built yet. Each passes its audio through unchanged and carries
// only the parameters and operations that the module chain and the DSP sets
// rely on.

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

}  // namespace DSP
