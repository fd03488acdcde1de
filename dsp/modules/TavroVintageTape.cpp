/*
 * Drives a single tape engine from six module parameters. Five are forwarded under their own
 * names, while the emphasis knob is turned into the engine's attenuation by a function that the
 * response settings use as well. Two further engine parameters are set once in the constructor and
 * get no knob. Audio is processed in place between the two meters.
 */
#include "dsp/modules/TavroVintageTape.h"

#include "dsp/modules/TapeEngine.h"

namespace DSP {

typedef Shared::Tape::Tape Engine;

TavroVintageTape::TavroVintageTape(ElementHost* host, const String& name, float sampleRate, ChannelConfig config)
    : TavroChainElement(host, name, config, kOwnParamCount, 0, 0, 1, sampleRate) {
  engine_.reset(new Engine(host, sampleRate, config));
  // The engine must exist before the registrations below refer to it; engine_ keeps ownership.
  AttachElement(engine_.get());
  Engine* engine = engine_.get();
  registerForwardedParam(kBias, String("Bias"), engine, String("Bias"));
  registerForwardedParam(kEvenHarmonics, String("Even Harmonics"), engine, String("Even Harmonics"));
  registerForwardedParam(kTapeSpeed, String("Tape Speed"), engine, String("Tape Speed"));
  registerForwardedParam(kHeadBump, String("Head Bump"), engine, String("Head Bump"));
  // Registered rather than forwarded because its scale runs against the engine's. The default of 4
  // sets an attenuation of 6.
  registerFloatParam(kHighFrequencyEmphasis, String("High Frequency Emphasis"), value_range<float>(0.0f, 10.0f), 4.0f,
                     &emphasis_)
      .Bind(engine, Engine::kHighFrequencyAttenuation, std::function<float(float)>(&AttenuationForEmphasis));
  registerForwardedParam(kInputDrive, String("Input/Drive"), engine, String("Input/Drive"));
  finishParamRegistration();
  engine->SetBoolParam(kDSPThread, Engine::kAutoGainCompensation, true);
  engine->SetFloatParam(kDSPThread, Engine::kPhaseRotation, -15.0f);
  ReservePreMeterDelay();
}

// Defined where the engine type is complete, as its unique_ptr requires; the header only
// forward-declares it.
TavroVintageTape::~TavroVintageTape() = default;

// The engine's attenuation range read backwards: 0 gives its top, 10 its bottom.
float TavroVintageTape::AttenuationForEmphasis(float emphasis) {
  const float lo = 0.0f, hi = 10.0f;
  // An emphasis of 2.5 gives 7.5. Input is not clamped, so 12 would give -2.
  return hi - (hi - lo) * emphasis / 10.0f;
}

Shared::Tape::ResponseSettings TavroVintageTape::GetResponseSettings(ElementThreadID thread) const {
  Shared::Tape::ResponseSettings s;
  s.speed = GetEnumParam(thread, kTapeSpeed);
  s.bias = GetFloatParam(thread, kBias);
  s.evenHarmonics = GetFloatParam(thread, kEvenHarmonics);
  s.headBump = GetFloatParam(thread, kHeadBump);
  s.highFrequencyAttenuation = AttenuationForEmphasis(GetFloatParam(thread, kHighFrequencyEmphasis));
  s.inputDrive = GetFloatParam(thread, kInputDrive);
  // Repeats the constant set on the engine in the constructor, as no module parameter carries it;
  // the two must change together.
  s.autoGainCompensation = true;
  return s;
}

Shared::Tape::Tape* TavroVintageTape::GetEngine() const { return engine_.get(); }

unsigned TavroVintageTape::ComputeLatency(ElementThreadID thread) {
  // An inactive module still reports the engine's latency while the bypass crossfade is enabled.
  if (!IsActive(thread) && !IsBypassCrossfadeEnabled()) return 0;
  return engine_->GetLatency(thread);
}

unsigned TavroVintageTape::ComputeMaxLatency() { return engine_->GetMaxLatency(); }

void TavroVintageTape::ResetDSP() {
  engine_->Reset();
  TavroChainElement::ResetDSP();
}

void TavroVintageTape::ProcessDSP(unsigned frames, float** channels) {
  // Metered first, because the engine then overwrites the same buffers.
  ProcessPreElementMeter(frames, channels);
  engine_->Process(frames, channels);
  ProcessPostElementMeter(frames, channels);
}

}  // namespace DSP
