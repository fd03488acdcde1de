// Kept apart from the measurer so that a program using only the measurer
// does not pull in the element.
#include "dsp/modules/AutoGain.h"

namespace DSP {

AutoGainElement::AutoGainElement(ElementHost* host, ChannelConfig config, float sampleRate)
    : ElementDispatcher(host, String("AutoGain"), config, 0, 0, sampleRate, 1),
      gain_(new AutoGain(int(GetNumChannels()), sampleRate)) {
  registerBoolParam(kBypass, String("Bypass"), false, &bypass_);
  finishParamRegistration();
}

AutoGainElement::~AutoGainElement() = default;

void AutoGainElement::MeasureReference(int frames, float** channels) { gain_->MeasureReference(frames, channels); }

void AutoGainElement::ResetDSP() { gain_->Reset(); }

void AutoGainElement::ProcessDSP(unsigned frames, float** channels) {
  gain_->MeasureOutput(int(frames), channels);
  if (bypass_) return;
  const float g = gain_->GetGain();
  const unsigned count = GetNumChannels();
  for (unsigned c = 0; c < count; ++c)
    for (unsigned i = 0; i < frames; ++i) channels[c][i] *= g;
}

}  // namespace DSP
