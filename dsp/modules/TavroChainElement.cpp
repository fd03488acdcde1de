/*
 * Surrounds a subclass's processing with a level meter on each side and an auto gain element that
 * compares the processed signal with the dry one. The subclass calls the two meter methods around
 * its own work, while the bypass hooks carry the processed channels from OnBeforeBypassMix to
 * OnDryPathReady. Both meters share one bypass state, derived from the module's bypass and the
 * auto gain switch.
 */
#include "dsp/modules/TavroChainElement.h"

namespace DSP {

// The chain parameters follow the subclass's own, so with 7 of those the indices 7, 8 and 9 are
// registered here and the base is told of 10.
TavroChainElement::TavroChainElement(ElementHost* host, const String& name, ChannelConfig config,
                                     unsigned ownParamCount, unsigned auxInputs, unsigned auxOutputs,
                                     unsigned buses, float sampleRate)
    : TavroElement(host, name, config, ownParamCount + 3, sampleRate, auxInputs, auxOutputs, buses),
      ownParamCount_(ownParamCount) {
  autoGain_.reset(new AutoGainElement(host, config, sampleRate));
  AttachElement(autoGain_.get());
  preMeter_.reset(new SimpleLevelMeter(host, config, String("%1 Pre Element Level Meter").Arg(name), 0, sampleRate));
  AttachElement(preMeter_.get());
  postMeter_.reset(
      new SimpleLevelMeter(host, config, String("%1 Post Element Level Meter").Arg(name), 0, sampleRate));
  AttachElement(postMeter_.get());
  registerBoolParam(ownParamCount, "Solo", false, &solo_).DontSerialize();
  registerBoolParam(ownParamCount + 1, "Solo Mute", false, &soloMute_).DontSerialize();
  // Parameter 0 of the auto gain element receives the opposite value: true here writes false
  // there.
  registerBoolParam(ownParamCount + 2, "Auto Gain Enable", false, &autoGainEnable_,
                    [this](bool v) { OnAutoGainEnableChanged(v); })
      .SerializeToConfig()
      .BindInverted(autoGain_.get(), 0);
}

TavroChainElement::~TavroChainElement() {
  postMeter_.reset();
  preMeter_.reset();
  autoGain_.reset();
}

bool TavroChainElement::IsActive(ElementThreadID thread) const noexcept {
  // Offset 1 is "Solo Mute", so a muted module counts as inactive.
  return TavroElement::IsActive(thread) && !GetBoolParam(thread, ownParamCount_ + 1);
}

// The processed channels are the auto gain's reference, measured with the
// dry path that follows at once.
uintptr_t TavroChainElement::OnBeforeBypassMix(unsigned, float** channels) {
  // Only the pointer travels in the word, so these buffers must still hold the processed signal
  // when OnDryPathReady casts it back.
  return reinterpret_cast<uintptr_t>(channels);
}

void TavroChainElement::OnDryPathReady(unsigned frames, float** dry, uintptr_t word) {
  autoGain_->ProcessWithReference(frames, reinterpret_cast<float**>(word), dry);
}

void TavroChainElement::ProcessPreElementMeter(unsigned frames, float** channels) {
  ElementHost* host = GetHost();
  if (host && host->IsNotProcessingThread()) return;
  const unsigned latency = GetLatency(kDSPThread);
  // The meter delay follows the current latency and is written only when it differs.
  if (latency != preMeter_->GetDelaySamples()) preMeter_->SetDelaySamples(latency);
  preMeter_->Process(frames, channels);
}

void TavroChainElement::ProcessPostElementMeter(unsigned frames, float** channels) {
  postMeter_->Process(frames, channels);
}

void TavroChainElement::ReservePreMeterDelay() {
  const unsigned maxLatency = GetMaxLatency();
  if (maxLatency != preMeter_->GetDelaySamples()) preMeter_->SetMaxDelaySamples(maxLatency);
}

void TavroChainElement::SetMetersBypass(bool bypassed) {
  preMeter_->SetBoolParam(kDSPThread, 0, bypassed);
  postMeter_->SetBoolParam(kDSPThread, 0, bypassed);
}

void TavroChainElement::ResetDSP() {
  preMeter_->Reset();
  postMeter_->Reset();
  autoGain_->Reset();
}

// With auto gain on, the meters keep running through a module bypass.
void TavroChainElement::OnBypassChanged(bool bypassed) { SetMetersBypass(bypassed && !autoGainEnable_); }

void TavroChainElement::OnAutoGainEnableChanged(bool enabled) {
  // Turning auto gain off hands the meters back to the module's bypass state.
  SetMetersBypass(enabled ? false : GetBypass(kDSPThread));
}

String ElementNameForModuleID(const String& moduleID) {
  static const char* const kTable[][2] = {
      {"Dynamics", "Dynamics"},
      {"DynamicEQ", "Dynamic EQ"},
      {"EQ", "Equalizer"},
      {"EQ2", "Post Equalizer"},
      {"Imager", "Stereo Imager"},
      {"Global", "Global"},
      {"Exciter", "Exciter"},
      {"Maximizer", "Maximizer"},
      {"VintageLimiter", "Vintage Limiter"},
      {"VintageEQ", "Vintage EQ"},
      {"Meters", ""},
      {"Plugin", "Element Plugin"},
      {"VintageCompressor", "Vintage Compressor"},
      {"VintageTape", "Vintage Tape"},
  };
  for (const auto& row : kTable)
    if (moduleID == row[0]) return String(row[1]);
  // An unknown identifier and "Meters" both end in an empty name, so a caller cannot tell them
  // apart.
  return String("");
}

}  // namespace DSP
