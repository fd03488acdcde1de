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

void AutoGainElement::ProcessWithReference(unsigned frames, float** reference, float** channels) {
  pendingReference_ = reference;
  pendingFrames_ = frames;
  try {
    Process(frames, channels);
  } catch (...) {
    pendingReference_ = nullptr;  // never read after this block
    throw;
  }
  // Not processed (or not at all): the reference still counts.
  if (pendingReference_) gain_->MeasureReference(int(pendingFrames_), pendingReference_);
  pendingReference_ = nullptr;
}

void AutoGainElement::ProcessDSP(unsigned frames, float** channels) {
  if (pendingReference_ && pendingFrames_ == frames) {
    gain_->MeasureBoth(int(frames), pendingReference_, channels);
  } else {
    if (pendingReference_) gain_->MeasureReference(int(pendingFrames_), pendingReference_);
    gain_->MeasureOutput(int(frames), channels);
  }
  pendingReference_ = nullptr;
  if (bypass_) return;
  const float g = gain_->GetGain();
  const unsigned count = GetNumChannels();
  for (unsigned c = 0; c < count; ++c)
    for (unsigned i = 0; i < frames; ++i) channels[c][i] *= g;
}

}  // namespace DSP
