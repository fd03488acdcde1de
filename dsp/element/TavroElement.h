#pragma once

#include "dsp/element/ElementDispatcher.h"

namespace DSP {

// Base of the product's modules that can be switched off: "Bypass",
// "Global Bypass" and "Preset Changing Bypass" at three consecutive indices.
// The subclass registers its own parameters at other indices and seals.
class TavroElement : public ElementDispatcher {
 public:
  TavroElement(ElementHost* host, String name, ChannelConfig config, unsigned firstBypassIndex, float sampleRate,
               unsigned auxInputs = 0, unsigned auxOutputs = 0, unsigned busCount = 1, bool saveBypass = true,
               bool defaultBypass = false);

  // Active only while all three bypass parameters are off on that side.
  bool IsActive(ElementThreadID thread) const noexcept override;

  void SetBypass(ElementThreadID thread, bool value);
  void SetGlobalBypass(ElementThreadID thread, bool value);
  void SetPresetChangingBypass(ElementThreadID thread, bool value);
  bool GetBypass(ElementThreadID thread) const;
  bool GetGlobalBypass(ElementThreadID thread) const;
  bool GetPresetChangingBypass(ElementThreadID thread) const;
  unsigned GetBypassParamIndex(unsigned n) const { return firstBypassIndex_ + n; }

  void SetBypassCrossfadeEnabled(bool enabled) override { ElementDispatcher::SetBypassCrossfadeEnabled(enabled); }
  // Always false for the UI side.
  bool IsBypassTransitionPending(ElementThreadID thread) const;

 protected:
  // Processing-side reactions to the new values.
  virtual void OnBypassChanged(bool /*bypassed*/) {}
  virtual void OnGlobalBypassChanged(bool /*bypassed*/) {}

 private:
  unsigned firstBypassIndex_;
  bool bypass_ = false;
  bool globalBypass_ = false;
  bool presetChangingBypass_ = false;
};

}  // namespace DSP
