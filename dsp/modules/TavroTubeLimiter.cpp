/*
 * Runs each block in place through DC removal and a limiter engine, with metering on both sides
 * and two crossfade switches at the end. Changes of "True Peak" and "Vintage Mode" take two steps:
 * the parameter callback stores a request and triggers a switch, and the switch's own callback
 * later applies it. The applied mode and the character knob together determine five engine
 * settings. The engine reports its gain values through a callback into the metering delegate,
 * which feeds the streams handed out by the getters.
 */
#include "dsp/modules/TavroTubeLimiter.h"

#include <cmath>

#include "dsp/blocks/CrossfadeBypass.h"
#include "dsp/meters/AudioStreamer.h"
#include "dsp/modules/DCOffsetElement.h"
#include "dsp/modules/LimiterMetering.h"
#include "dsp/modules/TubeLimiter.h"

namespace DSP {

namespace {

// Labels are indexed by the parameter value, so their order must match VintageMode; nullptr ends
// the list.
const char* const kModeLabels[] = {"Analog", "Tube", "Modern", nullptr};
const char* const kMeterLabels[] = {"Gain Reduction Trace Meter", "Spectrum Meter", nullptr};

// Callers pass seconds already multiplied by the sample rate, so 0.05 s at 48000 Hz arrives as
// about 2400. Adding a half rounds to the nearest sample, where plain truncation could lose one to
// float error.
unsigned Samples(double seconds) { return unsigned(std::floor(seconds + 0.5)); }

typedef Shared::TubeLimiter::TubeLimiter Engine;

}  // namespace

// Members are destroyed in reverse order, so the metering delegate goes before the engine it was
// initialised with.
struct TavroTubeLimiter::Impl {
  Impl(unsigned channels, float fs)
      : truePeakSwitch(channels, Samples(0.05 * fs), Samples(0.03 * fs), Samples(0.1 * fs)),
        modeSwitch(channels, Samples(0.05 * fs), Samples(0.03 * fs), Samples(0.1 * fs)) {}

  std::unique_ptr<DCOffset::DCOffset> dcOffset;
  std::unique_ptr<Engine> engine;
  std::unique_ptr<Meter::MinMax> minMax;
  Shared::ZAV::DefaultMeteringDelegate metering;
  CrossfadeBypass truePeakSwitch;
  CrossfadeBypass modeSwitch;
  float threshold = -2.0f, margin = 0.0f, character = 2.0f;
  // The requested value is the latest from the parameter, the applied one is what the engine was
  // last given, and pending is true between the two.
  bool truePeak = false, requestedTruePeak = false, truePeakPending = false, appliedTruePeak = false;
  unsigned vintageMode = kTube, requestedMode = kTube, appliedMode = kTube;
  bool modePending = false;
  unsigned visibleMeter = 0;
};

// Scales character to a = 0 to 1 and fills Mapping by position. Tube at character 2 has a = 0.2,
// which gives attack 2.4 ms, post limiter character 2.96, release about 999 ms, wet 100 and dry 0.
// The tube release runs from 300 to 5000 ms on an exponential curve, so the lower half of the knob
// moves it less than the upper half. A mode outside the enum is treated as tube.
TavroTubeLimiter::Mapping TavroTubeLimiter::MapCharacter(unsigned mode, float character) {
  const float a = character / 10.0f;
  switch (mode) {
    case kAnalog:
      return Mapping{2.0f, 1.6f, 400.0f + 1600.0f * a, 100.0f, 0.0f};
    case kModern:
      // The one mode that blends in dry signal, at 35 wet to 65 dry.
      return Mapping{5.0f, 1.0f + a, 60.0f + 740.0f * a, 35.0f, 65.0f};
    case kTube:
    default:
      return Mapping{2.0f + 2.0f * a, 1.2f + 8.8f * a, 300.0f + 4700.0f * (std::pow(2.0f, a) - 1.0f), 100.0f, 0.0f};
  }
}

TavroTubeLimiter::TavroTubeLimiter(ElementHost* host, const String& name, float sampleRate, ChannelConfig config)
    : TavroChainElement(host, name, config, kOwnParamCount, 0, 0, 1, sampleRate),
      impl_(new Impl(GetChannelCount(config), sampleRate)) {
  Impl& m = *impl_;
  m.dcOffset.reset(new DCOffset::DCOffset(host, config, sampleRate));
  AttachElement(m.dcOffset.get());
  m.engine.reset(new Engine(host, sampleRate, config));
  AttachElement(m.engine.get());
  m.minMax.reset(new Meter::MinMax(host, sampleRate, config));
  AttachElement(m.minMax.get());

  Shared::ZAV::DefaultMeteringDelegate::Config settings;
  settings.levelPeakHoldMs = 50.0f;
  settings.gainReductionPeakHoldMs = 300.0f;
  settings.levelPeakReleaseMs = 300.0f;
  settings.maxCharacter = 10.0f;
  settings.reducedOversampling = false;
  settings.fixedMaxCharacter = true;
  settings.name = String("Vintage Limiter");
  settings.gainReductionPeakReleaseMs = 100.0f;
  // The delegate takes a raw engine pointer, so the engine has to exist by now.
  m.metering.init(m.engine.get(), GetMaxBlockSize(), settings);

  Engine* engine = m.engine.get();
  registerFloatParam(kThreshold, String("Threshold"), value_range<float>(-20.0f, 0.0f), -2.0f, &m.threshold)
      .SetUnits(String("dB"))
      .Bind(engine, Engine::kThreshold);
  registerForwardedParam(kMargin, String("Margin"), engine, String("Margin"));
  // The engine is not touched here. A second change before the switch callback runs overwrites the
  // request, so the last value wins.
  registerBoolParam(kTruePeak, String("True Peak"), false, &m.truePeak, [this](bool v) {
    Impl& s = *impl_;
    s.requestedTruePeak = v;
    s.truePeakPending = true;
    s.truePeakSwitch.Trigger();
  });
  m.truePeakSwitch.SetSwitchCallback([this]() {
    Impl& s = *impl_;
    s.appliedTruePeak = s.requestedTruePeak;
    s.truePeakPending = false;
    // The engine changes first, and only then is the switch told so by MarkChanged.
    s.engine->SetBoolParam(kDSPThread, Engine::kTruePeak, s.appliedTruePeak);
    s.truePeakSwitch.MarkChanged();
  });
  // Character acts at once, without a crossfade. While a mode change is pending it is still mapped
  // with the old mode.
  registerFloatParam(kCharacter, String("Character"), value_range<float>(0.0f, 10.0f), 2.0f, &m.character,
                     [this](float) { ApplyCharacter(); });
  registerEnumParam(kVintageMode, String("Vintage Mode"), value_range<unsigned>(0, 2), kTube, kModeLabels,
                    &m.vintageMode, [this](unsigned v) {
                      Impl& s = *impl_;
                      s.requestedMode = v;
                      s.modePending = true;
                      s.modeSwitch.Trigger();
                    });
  m.modeSwitch.SetSwitchCallback([this]() {
    Impl& s = *impl_;
    // This must precede ApplyCharacter, which reads appliedMode and not the parameter value.
    s.appliedMode = s.requestedMode;
    s.modePending = false;
    ApplyCharacter();
    s.modeSwitch.MarkChanged();
  });
  registerEnumParam(kCurrentlyVisibleMeter, String("Currently Visible Meter"), value_range<unsigned>(0, 1), 0,
                    kMeterLabels, &m.visibleMeter);
  registerForwardedParam(kDCOffsetEnable, String("DCOffset Enable"), m.dcOffset.get(), String("Enable"));

  // Both are fixed on and have no parameter in this module.
  engine->SetBoolParam(kDSPThread, Engine::kDigitalGain, true);
  engine->SetBoolParam(kDSPThread, Engine::kPostLimiter, true);
  // The callback captures this and passes on the engine's own gain pointer without copying the
  // values.
  engine->SetGainReductionCallback([this](unsigned frames, const float* gains) {
    Shared::ZAV::MaximizerMeteringDelegate::GainBlock block;
    block.values = gains;
    block.count = frames;
    impl_->metering.OnGain(frames, block);
  });

  finishParamRegistration();
  ReservePreMeterDelay();
}

TavroTubeLimiter::~TavroTubeLimiter() {
  // The engine outlives the metering delegate inside Impl, so the callback that leads to the
  // delegate is removed before either is destroyed.
  if (impl_ && impl_->engine) impl_->engine->SetGainReductionCallback(Engine::GainReductionCallback());
}

void TavroTubeLimiter::ApplyCharacter() {
  Impl& m = *impl_;
  const Mapping map = MapCharacter(m.appliedMode, m.character);
  m.engine->SetFloatParam(kDSPThread, Engine::kAttack, map.attackMs);
  m.engine->SetFloatParam(kDSPThread, Engine::kPostLimiterCharacter, map.postLimiterCharacter);
  m.engine->SetFloatParam(kDSPThread, Engine::kRelease, map.releaseMs);
  m.engine->SetFloatParam(kDSPThread, Engine::kWetAmount, map.wet);
  m.engine->SetFloatParam(kDSPThread, Engine::kDryAmount, map.dry);
}

Shared::TubeLimiter::TubeLimiter* TavroTubeLimiter::GetEngine() const { return impl_->engine.get(); }
DCOffset::DCOffset* TavroTubeLimiter::GetDCOffset() const { return impl_->dcOffset.get(); }
Meter::MinMax* TavroTubeLimiter::GetMinMaxMeter() const { return impl_->minMax.get(); }
Shared::ZAV::LimiterTraceStream* TavroTubeLimiter::GetGainReductionTraceStream() const {
  return impl_->metering.GetGainReductionTraceStream();
}
Shared::ZAV::LimiterValueStream* TavroTubeLimiter::GetLevelValueStream() const {
  return impl_->metering.GetLevelValueStream();
}
Shared::ZAV::LimiterValueStream* TavroTubeLimiter::GetLevelPeakHoldValueStream() const {
  return impl_->metering.GetLevelPeakHoldValueStream();
}
Shared::ZAV::LimiterValueStream* TavroTubeLimiter::GetGainReductionValueStream() const {
  return impl_->metering.GetGainReductionValueStream();
}
Shared::ZAV::LimiterValueStream* TavroTubeLimiter::GetGainReductionPeakHoldValueStream() const {
  return impl_->metering.GetGainReductionPeakHoldValueStream();
}
unsigned TavroTubeLimiter::GetAppliedVintageMode() const { return impl_->appliedMode; }
bool TavroTubeLimiter::GetAppliedTruePeak() const { return impl_->appliedTruePeak; }

unsigned TavroTubeLimiter::ComputeLatency(ElementThreadID thread) {
  // A muted module reports no latency unless the bypass crossfade is enabled, in which case the
  // engine's latency stays in force.
  if (!IsActive(thread) && !IsBypassCrossfadeEnabled()) return 0;
  return impl_->engine->GetLatency(thread);
}

unsigned TavroTubeLimiter::ComputeMaxLatency() { return impl_->engine->GetMaxLatency(); }

void TavroTubeLimiter::ResetDSP() {
  Impl& m = *impl_;
  m.dcOffset->Reset();
  m.engine->Reset();
  m.truePeakSwitch.Reset();
  m.modeSwitch.Reset();
  TavroChainElement::ResetDSP();
}

void TavroTubeLimiter::ProcessDSP(unsigned frames, float** channels) {
  Impl& m = *impl_;
  // The input meters read the block before DC removal and limiting change it in place.
  m.metering.OnInput(frames, channels);
  m.minMax->Process(frames, channels);
  ProcessPreElementMeter(frames, channels);
  m.dcOffset->Process(frames, channels);
  m.engine->Process(frames, channels);
  ProcessPostElementMeter(frames, channels);
  // The switches come after the post meter, so their fades shape the output but do not show in
  // that meter's level.
  m.truePeakSwitch.Process(frames, channels);
  m.modeSwitch.Process(frames, channels);
}

}  // namespace DSP
