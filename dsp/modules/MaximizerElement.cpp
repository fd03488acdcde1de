/*
 * Puts a set of modes and styles in front of an inner ZAV maximizer, which does the limiting and
 * supplies the meter streams and the latency. Many parameters pass straight through to it.
 * Transient shaping, intersample prevention, mode and style go through a crossfade switch instead:
 * the parameter's handler triggers the switch, and the switch's callback applies the setting to
 * the inner element and then calls MarkChanged. Mode and style share one switch, with their
 * choices held as pending until it takes them over.
 */
#include "dsp/modules/MaximizerElement.h"

#include <cmath>

#include "dsp/element/ElementHost.h"

namespace DSP {
namespace Maximizer {

namespace {

const char* const kModeItems[] = {"Soft", "Hard", "ZAV", "ZAV II", "ZAV III", "ZAV IV"};
const char* const kStyleItems[] = {"Classic", "Modern", "Transient"};

// The argument is already time multiplied by rate. Rounding guards against a product just under a
// whole number: 0.03 s at 44100 Hz gives 1323, where a plain floor could give 1322.
unsigned Samples(double seconds) { return static_cast<unsigned>(std::floor(seconds + 0.5)); }

typedef Shared::ZAV::Maximizer Inner;

// The release every mode and style change starts from, in ms.
const float kModeRelease = 100.0f;

}  // namespace

// Parameter registration takes the addresses of value fields in here, so this object has to stay
// in place while the element is in use.
struct Maximizer::Impl {
  Impl(unsigned channels, float fs)
      : transientSwitch(channels, Samples(0.03 * fs), Samples(0.35 * fs), Samples(0.15 * fs)),
        intersampleSwitch(channels, Samples(0.03 * fs), Samples(0.35 * fs), Samples(0.15 * fs)),
        modeSwitch(channels, Samples(0.03 * fs), Samples(0.35 * fs), Samples(0.15 * fs)) {}

  std::unique_ptr<Inner> inner;
  float threshold = 0.0f, margin = 0.0f, character = 4.0f;
  unsigned mode = kZAV, style = kClassic;
  bool enableTransientShaping = false, preventIntersample = false;
  CrossfadeSwitch transientSwitch, intersampleSwitch, modeSwitch;
  // Pending is the latest choice, applied is what takeOverPending has passed on; they can differ
  // between a trigger and the switch's callback.
  unsigned appliedMode = 0, pendingMode = 0, appliedStyle = 0, pendingStyle = 0;
  bool modePending = false, stylePending = false;
};

Maximizer::Maximizer(ElementHost* host, float sampleRate, ChannelConfig config)
    : ElementDispatcher(host, String("Maximizer"), config, 0, 0, sampleRate, 1),
      impl_(new Impl(GetChannelCount(config), sampleRate)) {
  Impl& m = *impl_;
  Inner::Config settings;
  settings.levelPeakHoldMs = 50.0f;
  settings.gainReductionPeakHoldMs = 300.0f;
  settings.levelPeakReleaseMs = 300.0f;
  settings.maxCharacter = 10.0f;
  settings.reducedOversampling = false;
  settings.fixedMaxCharacter = true;
  // The inner element has to exist before registration, which binds and forwards parameters to it.
  m.inner.reset(new Inner(host, sampleRate, config, settings));
  Inner* inner = m.inner.get();

  // The pending choice moves over first, so the inner element already has the new mode when
  // MarkChanged is called.
  m.modeSwitch.SetSwitchCallback([this]() {
    takeOverPending();
    impl_->modeSwitch.MarkChanged();
  });
  AttachElement(inner);

  // Forwarded parameters are tied to the inner element by name, so the second string must match
  // the name used there.
  registerForwardedParam(kModuleAmount, String("Module Amount"), inner, String("Module Amount"));
  registerFloatParam(kThreshold, String("Threshold"), value_range<float>(-20.0f, 0.0f), 0.0f, &m.threshold)
      .SetUnitKind(12)
      .Bind(inner, Inner::kThreshold);
  registerFloatParam(kMargin, String("Margin"), value_range<float>(-20.0f, 0.0f), 0.0f, &m.margin)
      .SetUnitKind(7)
      .Bind(inner, Inner::kMargin);
  registerForwardedParam(kRatio, String("Ratio"), inner, String("Ratio"));
  registerForwardedParam(kAttack, String("Attack"), inner, String("Attack"));
  registerForwardedParam(kRelease, String("Release"), inner, String("Release"));
  registerFloatParam(kCharacter, String("Character"), value_range<float>(0.0f, 10.0f), 4.0f, &m.character)
      .Bind(inner, Inner::kCharacter);
  registerForwardedParam(kStereoLink, String("Stereo Link"), inner, String("Stereo Link"));
  registerForwardedParam(kTransientShaping, String("Transient Shaping"), inner, String("Transient Shaping"));
  registerForwardedParam(kBypass, String("Bypass"), inner, String("Bypass"));
  registerForwardedParam(kSoloMute, String("Solo Mute"), inner, String("Solo Mute"));
  registerForwardedParam(kEnableStereoLinking, String("Enable Stereo Linking"), inner,
                         String("Enable Stereo Linking"));
  // The handler ignores the new value; the switch callback reads the parameter itself, so turning
  // it on and off again before the switch acts leaves the last value in force.
  registerBoolParam(kEnableTransientShaping, String("Enable Transient Shaping"), false, &m.enableTransientShaping,
                    [this](bool) { impl_->transientSwitch.Trigger(); });
  registerBoolParam(kPreventIntersampleClipping, String("Prevent Intersample Clipping"), false,
                    &m.preventIntersample, [this](bool) { impl_->intersampleSwitch.Trigger(); });
  registerEnumParam(kMode, String("Mode"), value_range<unsigned>(0, 5), kZAV, kModeItems, &m.mode,
                    [this](unsigned v) {
                      // The choice is stored before Trigger, as the switch callback reads it
                      // through takeOverPending.
                      impl_->pendingMode = v;
                      impl_->modePending = true;
                      resetReleaseForNewChoice();
                      impl_->modeSwitch.Trigger();
                    });
  registerEnumParam(kSpectralShapingStyle, String("Spectral Shaping Style"), value_range<unsigned>(0, 2), kClassic,
                    kStyleItems, &m.style, [this](unsigned v) {
                      impl_->pendingStyle = v;
                      impl_->stylePending = true;
                      resetReleaseForNewChoice();
                      // Style uses the mode switch, so a mode and a style chosen close together
                      // can land in one changeover.
                      impl_->modeSwitch.Trigger();
                    });
  registerForwardedParam(kThresholdMeterMode, String("Threshold Meter Mode"), inner, String("Threshold Meter Mode"));
  registerForwardedParam(kGainReductionDrawMode, String("Gain Reduction Draw Mode"), inner,
                         String("Gain Reduction Draw Mode"));
  registerForwardedParam(kModuleAmountConfig, String("Module Amount Config"), inner, String("Module Amount Config"));
  registerForwardedParam(kMeterView, String("Meter View"), inner, String("Meter View"));
  registerForwardedParam(kMaxCharacter, String("Max Character"), inner, String("Max Character"));

  m.transientSwitch.SetSwitchCallback([this]() {
    Impl& s = *impl_;
    s.inner->SetBoolParam(kDSPThread, Inner::kEnableTransientShaping, GetBoolParam(kDSPThread, kEnableTransientShaping));
    if (ElementHost* h = GetHost()) h->NotifyProcessingSideChange();
    s.transientSwitch.MarkChanged();
  });
  m.intersampleSwitch.SetSwitchCallback([this]() {
    Impl& s = *impl_;
    s.inner->SetBoolParam(kDSPThread, Inner::kPreventIntersampleClipping,
                          GetBoolParam(kDSPThread, kPreventIntersampleClipping));
    if (ElementHost* h = GetHost()) h->NotifyProcessingSideChange();
    s.intersampleSwitch.MarkChanged();
  });

  // No mode choice has been taken over yet, so the registered default is entered by hand for
  // GetAppliedMode to report.
  m.appliedMode = m.pendingMode = kZAV;
  Reset();
  finishParamRegistration();
}

Maximizer::~Maximizer() = default;

Inner& Maximizer::GetInner() const { return *impl_->inner; }
// Trails the mode parameter until the crossfade switch has taken the choice over.
unsigned Maximizer::GetAppliedMode() const { return impl_->appliedMode; }
unsigned Maximizer::GetAppliedStyle() const { return impl_->appliedStyle; }

Shared::ZAV::LimiterTraceStream* Maximizer::GetGainReductionTrace() const {
  return impl_->inner->GetGainReductionTrace();
}
Shared::ZAV::LimiterValueStream* Maximizer::GetLevelPeakHoldValue() const {
  return impl_->inner->GetLevelPeakHoldValue();
}
Shared::ZAV::LimiterValueStream* Maximizer::GetGainReductionValue() const {
  return impl_->inner->GetGainReductionValue();
}
Shared::ZAV::LimiterValueStream* Maximizer::GetGainReductionPeakHoldValue() const {
  return impl_->inner->GetGainReductionPeakHoldValue();
}

bool Maximizer::IsActive(ElementThreadID thread) const noexcept { return impl_->inner->IsActive(thread); }

// The crossfade switches add nothing to the reported latency.
unsigned Maximizer::ComputeLatency(ElementThreadID thread) { return impl_->inner->GetLatency(thread); }

unsigned Maximizer::ComputeMaxLatency() { return impl_->inner->GetMaxLatency(); }

void Maximizer::ResetDSP() {
  impl_->transientSwitch.Reset();
  impl_->intersampleSwitch.Reset();
  impl_->modeSwitch.Reset();
  impl_->inner->Reset();
}

// Every mode and style starts from a release of 100 ms. The release moves
// when the choice is made, not when the crossfade takes the mode over, so
// that a release set after the choice stands. A choice that a stored state
// puts back (a saved state, a preset, a history step) keeps the release
// stored beside it, in whichever order the two arrive. The release is set
// as an ordinary change, so that a host that chose the mode is told it, and
// marked as the element's own, so that an element binding to it follows.
void Maximizer::resetReleaseForNewChoice() {
  const checked_value<ParamValueSource> source = GetCurrentValueSource(kDSPThread);
  // A change without a valid source counts as an ordinary choice and goes on to reset the release.
  if (source.valid() && source.get().kind == kSourceStateBlock) return;
  DispatchTable& table = GetDispatchTable();
  // With the release at 100 ms already, no change is sent and no mark is set; from 250 ms, the
  // value moves to 100.
  if (GetFloatParam(kDSPThread, kRelease) == kModeRelease) return;
  table.SetValue(kDSPThread, kRelease, ParamValue(kModeRelease), ParamValueSource(kSourceOrdinary, kDSPThread));
  if (DispatchInfoBase* record = table.GetRecord(kRelease)) record->MarkOwnChange();
}

void Maximizer::takeOverPending() {
  Impl& m = *impl_;
  // Without a pending choice the inner element is left alone and the host is not notified.
  if (!m.modePending && !m.stylePending) return;
  if (m.modePending) m.appliedMode = m.pendingMode;
  if (m.stylePending) m.appliedStyle = m.pendingStyle;
  m.modePending = m.stylePending = false;
  applyMode();
}

// ZAV IV is not passed on as a mode: it is spectral shaping switched on, with the inner mode taken
// from the style. The other modes are passed by number, so their values must match Inner's. A
// style chosen outside ZAV IV is kept in appliedStyle and takes effect when ZAV IV is next
// applied.
void Maximizer::applyMode() {
  Impl& m = *impl_;
  if (m.appliedMode == kZAV4) {
    m.inner->SetBoolParam(kDSPThread, Inner::kEnableSpectralShaping, true);
    applyStyle();
  } else {
    m.inner->SetBoolParam(kDSPThread, Inner::kEnableSpectralShaping, false);
    m.inner->SetEnumParam(kDSPThread, Inner::kMode, m.appliedMode);
  }
  if (ElementHost* h = GetHost()) h->NotifyProcessingSideChange();
}

// The three tables are read with one index: style 1, Modern, gives kZAV2 with amount 84 and
// smoothing 32. From style 0 to 2 the amount rises and the smoothing falls.
void Maximizer::applyStyle() {
  Impl& m = *impl_;
  static const unsigned kStyleModes[3] = {Inner::kZAV, Inner::kZAV2, Inner::kZAV3};
  static const float kAmounts[3] = {42.0f, 84.0f, 98.0f};
  static const float kSmoothing[3] = {86.0f, 32.0f, 8.0f};
  const unsigned s = m.appliedStyle < 3 ? m.appliedStyle : 0;
  m.inner->SetEnumParam(kDSPThread, Inner::kMode, kStyleModes[s]);
  if (s == kTransient) m.inner->SetEnumParam(kDSPThread, Inner::kMaxCharacter, 1);
  m.inner->SetFloatParam(kDSPThread, Inner::kSpectralShapingAmount, kAmounts[s]);
  m.inner->SetFloatParam(kDSPThread, Inner::kSpectralShapingSmoothing, kSmoothing[s]);
}

// The switches work in place on what the inner element has just written, so they come after it.
void Maximizer::ProcessDSP(unsigned frames, float** channels) {
  Impl& m = *impl_;
  m.inner->Process(frames, channels);
  m.transientSwitch.Process(frames, channels);
  m.intersampleSwitch.Process(frames, channels);
  m.modeSwitch.Process(frames, channels);
}

}  // namespace Maximizer
}  // namespace DSP
