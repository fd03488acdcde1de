/*
 * Runs an equalizer that can switch between an IIR and an FIR engine while exposing one set of
 * parameters. Changes on the UI side go to both engines, so the idle one is already set up when
 * the mode changes. A mode change is only a request: the crossfade calls back at its switch point,
 * and the processing side uses the other engine from then on. The matching option makes the FIR
 * engine run behind the IIR one, which the latency report has to take into account. Shape ids
 * differ between module and engines and are translated by two tables.
 */
#include "dsp/modules/EqualizerElement.h"

#include <cmath>
#include <utility>

namespace DSP {

using Shared::EqualizerFIR::EqualizerFIR;
using Shared::EqualizerIIR::EqualizerIIR;

namespace {

// Indexed by module shape, giving the engine's id. Engine ids 3, 4 and 13 have no module shape of
// their own. The order must agree with kShapeNames: entry 3, "Low-Pass", is engine shape 5.
const unsigned kEngineShapes[EqualizerCanopy::kModuleShapeCount] = {0,  1,  2,  5,  6,  7,  8,  9, 10,
                                                                     11, 12, 14, 15, 16, 17, 18, 19};
// The way back, indexed by engine shape. Going from module to engine and back returns the same id
// (3 to 5 to 3), but the reverse need not: engine shape 3 becomes module shape 3 and then engine
// shape 5. Engine shape 13 falls back to 0.
const unsigned kModuleShapes[Shared::EqualizerIIR::kShapeCount] = {0, 1, 2, 3, 4, 3, 4, 5, 6, 7,
                                                                    8, 9, 10, 0, 11, 12, 13, 14, 15, 16};
const char* const kModeNames[] = {"Analog", "Digital"};

// The band parameters' ranges; the surgical conversions clamp to them.
const std::pair<float, float> kFrequencyRange(20.0f, 20000.0f);
const std::pair<float, float> kGainRange(-30.0f, 15.0f);
const std::pair<float, float> kQRange(0.2f, 12.0f);

unsigned Round(double x) { return unsigned(std::lround(x)); }

// Bands count from 0 in the code and from 1 in names, so band 0 becomes "Band 1 ...". The
// controllers look parameters up by these names.
String BandName(const char* pattern, unsigned band) { return String(pattern).Arg(band + 1); }

}  // namespace

const char* const EqualizerCanopy::kShapeNames[kModuleShapeCount] = {
    "Bell",       "Low Shelf",          "High Shelf",         "Low-Pass",          "High-Pass",
    "Flat Low-Pass", "Flat High-Pass",  "Brickwall Low-Pass", "Brickwall High-Pass", "Vintage Low Shelf",
    "Vintage High Shelf", "Baxandall Bass", "Baxandall Treble", "Resonant Low Shelf", "Resonant High Shelf",
    "Proportional Q Bell", "Bandshelf"};

// Order matters here: the engines must exist before registerParams(), which binds parameters to
// them by pointer, and designs stay on hold until all settings are in, so that no intermediate
// filter is computed.
EqualizerCanopy::EqualizerCanopy(ElementHost* host, float sampleRate, ChannelConfig config, unsigned bandCount,
                                 IIRDesignSet* designs, FirSet* firs)
    : ElementDispatcher(host, String("Equalizer Canopy"), config, 0, 0, sampleRate, 1),
      MultibandParamMapper(bandCount, kFirstBandParam, kKindsPerBand),
      bands_(bandCount),
      phases_(bandCount, 0.0f) {
  const double fs = sampleRate;
  // The three times become sample counts; at 48 kHz they are 1440, 9600 and 2400.
  mode_.crossfade.reset(
      new CrossfadeSwitch(GetNumChannels(), Round(0.03 * fs), Round(0.2 * fs), Round(0.05 * fs)));
  mode_.crossfade->SetSwitchCallback([this]() { onEngineSwitch(); });
  fir_.reset(new EqualizerFIR(host, sampleRate, config, bandCount, firs));
  iir_.reset(new EqualizerIIR(host, config, bandCount, designs, sampleRate));
  // Every setting below asks for a new filter: one design of the settled
  // settings at the end serves them all.
  fir_->HoldDesigns();
  // The mixed phase is what both sides run and show.
  fir_->SetEnumParam(kDSPThread, EqualizerFIR::kPhaseMode, EqualizerFIR::kPhaseMixed);
  fir_->SetEnumParam(kUIThread, EqualizerFIR::kPhaseMode, EqualizerFIR::kPhaseMixed);
  AttachElement(fir_.get());
  AttachElement(iir_.get());
  registerParams();
  // Sealing handed the default shapes to the engines' processing sides; the
  // UI sides (and the coefficients they carry) follow here.
  for (unsigned b = 0; b < bandCount; ++b)
    onShapeChanged(kUIThread, b, GetEnumParam(kUIThread, paramIndex(b, kShape)));
  fir_->SetBoolParam(kUIThread, EqualizerFIR::kBypass, false);
  iir_->SetBoolParam(kUIThread, EqualizerIIR::kBypass, false);
  fir_->ReleaseDesigns();
}

EqualizerCanopy::~EqualizerCanopy() {
  iir_.reset();
  fir_.reset();
}

// Updates the processing side's copy of a parameter without running its callback there.
template <typename T>
void EqualizerCanopy::quietToDSP(unsigned index, T value) {
  PostCommand(new SetParamWithoutCallbacksCommand<T>(this, index, value));
}

// Registers every parameter and decides how a change travels. Bound ones reach the engines through
// Bind, with a conversion where the engine's scale differs. Mode and bypass instead act through a
// callback on the processing side, and the shape has a callback for each side.
void EqualizerCanopy::registerParams() {
  EqualizerFIR* fir = fir_.get();
  EqualizerIIR* iir = iir_.get();
  const unsigned n = GetNumBands();
  // A bound parameter changed on the UI side reaches the engines through
  // their own commands; its own processing-side copy follows quietly, so
  // that the processing side designs nothing.
  auto quietFloat = [this](unsigned index) { return [this, index](float v) { quietToDSP<float>(index, v); }; };
  auto quietBool = [this](unsigned index) { return [this, index](bool v) { quietToDSP<bool>(index, v); }; };
  auto quietEnum = [this](unsigned index) { return [this, index](unsigned v) { quietToDSP<unsigned>(index, v); }; };

  // Not bound to an engine: the mode selects between them, and the change must wait for the
  // crossfade.
  registerEnumParam(kEQMode, String("EQ Mode"), value_range<unsigned>(0, 1), 0, kModeNames, &mode_.mode,
                    [this](unsigned v) { onEQModeChanged(v); });
  // The reported latency is 0 while bypassed, so the host has to hear about each toggle.
  registerBoolParam(kBypass, String("Bypass"), false, &bypass_, [this](bool) { notifyLatencyChanged(); });
  // The FIR engine's kEQMode is its own setting, unrelated to this element's parameter of that
  // name: off becomes 0 and on becomes 1.
  registerBoolParam(kSurgicalEnable, String("Surgical Enable"), false, &surgical_, Callback<bool>(),
                    quietBool(kSurgicalEnable))
      .Bind(fir, EqualizerFIR::kEQMode, [](bool v) { return v ? 1u : 0u; });
  registerBoolParam(kSoftSaturation, String("Soft Saturation"), false, &softSaturation_);
  registerBoolParam(kMatching, String("Matching"), false, &matching_, [this](bool v) { onMatchingChanged(v); },
                    quietBool(kMatching))
      .Bind(fir, EqualizerFIR::kMatching);
  registerFloatParam(kMatchingAmount, String("EQ: Matching Amount"), value_range<float>(0.0f, 100.0f), 10.0f,
                     &matchingAmount_, Callback<float>(), quietFloat(kMatchingAmount))
      .Bind(fir, EqualizerFIR::kMatchingAmount);
  // Shown in percent but used as a fraction by the engine, so the default of 50 arrives as 0.5.
  registerFloatParam(kSmoothingAmount, String("EQ: Smoothing Amount"), value_range<float>(0.0f, 100.0f), 50.0f,
                     &smoothing_, Callback<float>(), quietFloat(kSmoothingAmount))
      .Bind(fir, EqualizerFIR::kSmoothing, [](float v) { return v / 100.0f; });
  registerEnumParam(kResolution, String("EQ Resolution"), value_range<unsigned>(0, 4), 2,
                    Shared::EqualizerFIR::kResolutionNames, &resolution_, Callback<unsigned>(), quietEnum(kResolution))
      .Bind(fir, EqualizerFIR::kResolution);
  registerEnumParam(kBufferSize, String("Buffer Size"), value_range<unsigned>(0, 6), 3,
                    Shared::EqualizerFIR::kBufferNames, &bufferSize_, Callback<unsigned>(), quietEnum(kBufferSize))
      .Bind(fir, EqualizerFIR::kBufferSize);
  for (unsigned b = 0; b < n; ++b) {
    BandState& s = bands_[b];
    registerFloatParam(paramIndex(b, kPhase), BandName("Band %1 Phase", b), value_range<float>(-1.0f, 1.0f), 0.0f,
                       &phases_[b], Callback<float>(), quietFloat(paramIndex(b, kPhase)))
        .Bind(fir, fir->paramIndex(b, EqualizerFIR::kPhase));
    registerFloatParam(paramIndex(b, kFrequency), BandName("Band %1 Frequency", b),
                       value_range<float>(kFrequencyRange.first, kFrequencyRange.second), 1000.0f, &s.frequency,
                       Callback<float>(), quietFloat(paramIndex(b, kFrequency)))
        .Bind(iir, iir->paramIndex(b, EqualizerIIR::kFrequency))
        .Bind(fir, fir->paramIndex(b, EqualizerFIR::kFrequency));
    registerFloatParam(paramIndex(b, kGain), BandName("Band %1 Gain", b),
                       value_range<float>(kGainRange.first, kGainRange.second), 0.0f, &s.gain, Callback<float>(),
                       quietFloat(paramIndex(b, kGain)))
        .Bind(iir, iir->paramIndex(b, EqualizerIIR::kGain))
        .Bind(fir, fir->paramIndex(b, EqualizerFIR::kGain));
    registerFloatParam(paramIndex(b, kQ), BandName("Band %1 Q", b), value_range<float>(kQRange.first, kQRange.second),
                       0.707f, &s.q, Callback<float>(), quietFloat(paramIndex(b, kQ)))
        .Bind(iir, iir->paramIndex(b, EqualizerIIR::kQ), kQRange.first, kQRange.second)
        .Bind(fir, fir->paramIndex(b, EqualizerFIR::kQ), kQRange.first, kQRange.second);
    registerBoolParam(paramIndex(b, kEnable), BandName("Band %1 Enable", b), false, &s.enabled, Callback<bool>(),
                      quietBool(paramIndex(b, kEnable)))
        .Bind(iir, iir->paramIndex(b, EqualizerIIR::kEnable))
        .Bind(fir, fir->paramIndex(b, EqualizerFIR::kEnable));
    // The first band starts as a low shelf, the eighth as a high shelf and the rest as bells. With
    // fewer than eight bands there is no high shelf by default.
    const unsigned def = b == 0 ? 1u : (b == 7 ? 2u : 0u);
    // The shape cannot be a plain binding, because its id needs translating and gain and frequency
    // have to be sent again after it. On the UI side the own processing copy is updated quietly,
    // so the processing callback does not repeat the work.
    registerEnumParam(paramIndex(b, kShape), BandName("Band %1 Shape", b),
                      value_range<unsigned>(0, kModuleShapeCount - 1), def, kShapeNames, &s.shape,
                      [this, b](unsigned v) { onShapeChanged(kDSPThread, b, v); },
                      [this, b](unsigned v) {
                        quietToDSP<unsigned>(paramIndex(b, kShape), v);
                        onShapeChanged(kUIThread, b, v);
                      });
  }
  finishParamRegistration();
}

// Hands the translated shape to both engines on the given side, then sends gain and frequency
// again from this element's own copies. The shape has to go first, so that both engines end up
// with the module's values whatever they did to theirs on the shape change. Q is not sent again.
void EqualizerCanopy::onShapeChanged(ElementThreadID thread, unsigned b, unsigned shape) {
  const unsigned e = engineShape(shape);
  iir_->SetEnumParam(thread, iir_->paramIndex(b, EqualizerIIR::kShape), e);
  fir_->SetEnumParam(thread, fir_->paramIndex(b, EqualizerFIR::kShape), e);
  const float gain = GetFloatParam(thread, paramIndex(b, kGain));
  iir_->SetFloatParam(thread, iir_->paramIndex(b, EqualizerIIR::kGain), gain);
  fir_->SetFloatParam(thread, fir_->paramIndex(b, EqualizerFIR::kGain), gain);
  const float f = GetFloatParam(thread, paramIndex(b, kFrequency));
  iir_->SetFloatParam(thread, iir_->paramIndex(b, EqualizerIIR::kFrequency), f);
  fir_->SetFloatParam(thread, fir_->paramIndex(b, EqualizerFIR::kFrequency), f);
}

// Records the wish and starts the fade; engineInUse stays as it is, so the old engine keeps
// running until onEngineSwitch(). If the mode changes again before that point, the last request
// counts.
void EqualizerCanopy::onEQModeChanged(unsigned mode) {
  mode_.requested = mode;
  mode_.switchPending = true;
  mode_.crossfade->Trigger();
}

// engineInUse must be updated before the host is notified, since the latency it may then ask for
// is computed from that field.
void EqualizerCanopy::onEngineSwitch() {
  mode_.engineInUse = mode_.requested;
  mode_.switchPending = false;
  notifyLatencyChanged();
  mode_.crossfade->MarkChanged();
}

// In mode 0 this option decides whether the FIR engine runs at all, and with it whether latency is
// reported.
void EqualizerCanopy::onMatchingChanged(bool) { notifyLatencyChanged(); }

void EqualizerCanopy::notifyLatencyChanged() {
  if (ElementHost* host = GetHost()) host->NotifyProcessingSideChange();
}

// The sides may disagree during a switch: the UI gets the mode that was chosen, the processing
// side the engine that is really running.
unsigned EqualizerCanopy::getEQMode(ElementThreadID thread) const {
  return IsDSPSide(thread) ? mode_.engineInUse : GetEnumParam(kUIThread, kEQMode);
}

bool EqualizerCanopy::isBandNeutral(ElementThreadID thread, unsigned band) const {
  return getEQMode(thread) == 0 ? iir_->isBandNeutral(thread, band) : fir_->isBandNeutral(thread, band);
}

// Follows the same conditions as ProcessDSP and has to be kept in step with it. With the IIR
// engine in use and matching on, the FIR engine still runs, so its latency applies.
unsigned EqualizerCanopy::ComputeLatency(ElementThreadID thread) {
  // Bypassed, neither engine runs (ProcessDSP).
  if (GetBoolParam(thread, kBypass)) return 0;
  const unsigned engine = getEQMode(thread);
  if (engine != 1 && !fir_->GetBoolParam(kDSPThread, EqualizerFIR::kMatching)) return 0;
  return fir_->GetLatency(thread);
}

// A sum rather than the larger of the two, which covers the case where both engines run one after
// the other.
unsigned EqualizerCanopy::ComputeMaxLatency() { return fir_->GetMaxLatency() + iir_->GetMaxLatency(); }

void EqualizerCanopy::ResetDSP() {
  iir_->Reset();
  fir_->Reset();
  mode_.crossfade->Reset();
}

float EqualizerCanopy::softClip(float x) {
  const float m = std::fabs(x);
  if (m < 0.95f) return x;
  float y;
  if (m <= 1.0f) {
    // The divisor is 1 - 0.95 as computed in float, which makes u reach 1 at full scale and the
    // curve meet the constant branch.
    const float t = m - 0.95f, u = t / 0.050000012f;
    y = 0.95f + t / (1.0f + u * u);
  } else {
    y = 0.975f;
  }
  return x < 0 ? -y : y;
}

// Works in place. The IIR engine goes first, so with matching on the FIR engine receives its
// output. Saturation follows the engines, and the crossfade comes last so that it acts on the
// finished signal.
void EqualizerCanopy::ProcessDSP(unsigned frames, float** channels) {
  if (bypass_) return;
  if (mode_.engineInUse == 0) iir_->Process(frames, channels);
  if (mode_.engineInUse == 1 || fir_->GetBoolParam(kDSPThread, EqualizerFIR::kMatching))
    fir_->Process(frames, channels);
  if (softSaturation_)
    for (unsigned c = 0; c < GetNumChannels(); ++c)
      for (unsigned i = 0; i < frames; ++i) channels[c][i] = softClip(channels[c][i]);
  mode_.crossfade->Process(frames, channels);
}

// ---- Shapes ----

unsigned EqualizerCanopy::engineShape(unsigned m) { return m < kModuleShapeCount ? kEngineShapes[m] : 0; }
// Ids outside the table become 0, the bell, in both directions.
unsigned EqualizerCanopy::moduleShape(unsigned e) { return e < Shared::EqualizerIIR::kShapeCount ? kModuleShapes[e] : 0; }
bool EqualizerCanopy::isPassShape(unsigned m, bool fir) {
  return fir ? EqualizerFIR::isPassShape(engineShape(m)) : EqualizerIIR::isPassShape(engineShape(m));
}
bool EqualizerCanopy::shapeIgnoresQ(unsigned m, bool fir) {
  return fir ? EqualizerFIR::shapeIgnoresQ(engineShape(m)) : EqualizerIIR::shapeIgnoresQ(engineShape(m));
}
// Takes module ids; the same two shapes are 7 and 8 in the engines.
bool EqualizerCanopy::isFlatPassShape(unsigned m) { return m == 5 || m == 6; }
// Uses the IIR engine's units whatever the mode is.
float EqualizerCanopy::qToDisplay(unsigned m, float q) { return EqualizerIIR::qToDisplay(engineShape(m), q); }
// The engine picks the base shape in its own ids, so the id is translated on the way in and again
// on the way out.
unsigned EqualizerCanopy::baseShape(unsigned m) { return moduleShape(EqualizerFIR::baseShape(engineShape(m))); }
float EqualizerCanopy::defaultQForShape(unsigned m, float q) { return EqualizerFIR::defaultQForShape(engineShape(m), q); }
float EqualizerCanopy::convertFrequencyForShape(unsigned m, float f) {
  return EqualizerFIR::convertFrequencyForShape(engineShape(m), f);
}
float EqualizerCanopy::convertGainForShape(unsigned m, float g) {
  return EqualizerFIR::convertGainForShape(engineShape(m), g);
}

// Built from the same constants the band parameters are registered with, so a value limited to
// these ranges also fits the parameters.
Shared::EqualizerIIR::Ranges EqualizerCanopy::bandRanges() {
  Shared::EqualizerIIR::Ranges r;
  r.frequencyMin = kFrequencyRange.first;
  r.frequencyMax = kFrequencyRange.second;
  r.gainMin = kGainRange.first;
  r.gainMax = kGainRange.second;
  r.qMin = kQRange.first;
  r.qMax = kQRange.second;
  return r;
}

// The four surgical conversions each choose their rule from the shape passed in. When a band is
// converted, pass its original shape to all of them, not the result of this one.
unsigned EqualizerCanopy::toSurgicalShape(unsigned m) { return m < kModuleShapeCount ? baseShape(m) : 0u; }
// Unlike convertFrequencyForShape(), this hands the band ranges to the engine; the gain and Q
// versions below do the same.
float EqualizerCanopy::toSurgicalFrequency(unsigned m, float hz) {
  return EqualizerFIR::convertFrequencyForShape(engineShape(m), hz, bandRanges());
}
float EqualizerCanopy::toSurgicalGain(unsigned m, float dB) {
  return EqualizerFIR::convertGainForShape(engineShape(m), dB, bandRanges());
}
float EqualizerCanopy::toSurgicalQ(unsigned m, float q) {
  return EqualizerFIR::defaultQForShape(engineShape(m), q, bandRanges());
}

}  // namespace DSP
