#pragma once

// Minimal pass-through elements for the chain benchmark. Each passes its
// audio through unchanged and carries only the parameters and operations that
// the module chain and the DSP sets rely on.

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

}  // namespace DSP
