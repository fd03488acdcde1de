#include "dsp/element/TavroElement.h"

namespace DSP {

TavroElement::TavroElement(ElementHost* host, String name, ChannelConfig config, unsigned firstBypassIndex,
                           float sampleRate, unsigned auxInputs, unsigned auxOutputs, unsigned busCount,
                           bool saveBypass, bool defaultBypass)
    : ElementDispatcher(host, std::move(name), config, auxInputs, auxOutputs, sampleRate, busCount),
      firstBypassIndex_(firstBypassIndex) {
  registerBoolParam(firstBypassIndex, "Bypass", defaultBypass, &bypass_, [this](bool v) { OnBypassChanged(v); })
      .SetSerializeMode(saveBypass ? ParamAttributes::kSaveWithState : ParamAttributes::kDontSave);
  registerBoolParam(firstBypassIndex + 1, "Global Bypass", false, &globalBypass_,
                    [this](bool v) { OnGlobalBypassChanged(v); })
      .DontSerialize();
  registerBoolParam(firstBypassIndex + 2, "Preset Changing Bypass", false, &presetChangingBypass_).DontSerialize();
}

bool TavroElement::IsActive(ElementThreadID thread) const noexcept {
  return !GetBypass(thread) && !GetGlobalBypass(thread) && !GetPresetChangingBypass(thread);
}

void TavroElement::SetBypass(ElementThreadID thread, bool value) { SetBoolParam(thread, firstBypassIndex_, value); }
void TavroElement::SetGlobalBypass(ElementThreadID thread, bool value) {
  SetBoolParam(thread, firstBypassIndex_ + 1, value);
}
void TavroElement::SetPresetChangingBypass(ElementThreadID thread, bool value) {
  SetBoolParam(thread, firstBypassIndex_ + 2, value);
}
bool TavroElement::GetBypass(ElementThreadID thread) const { return GetBoolParam(thread, firstBypassIndex_); }
bool TavroElement::GetGlobalBypass(ElementThreadID thread) const {
  return GetBoolParam(thread, firstBypassIndex_ + 1);
}
bool TavroElement::GetPresetChangingBypass(ElementThreadID thread) const {
  return GetBoolParam(thread, firstBypassIndex_ + 2);
}

bool TavroElement::IsBypassTransitionPending(ElementThreadID thread) const {
  if (thread != kDSPThread) return false;
  return ElementImpl::IsBypassTransitionPending();
}

}  // namespace DSP
