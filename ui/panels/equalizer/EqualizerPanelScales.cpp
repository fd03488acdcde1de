// The Equalizer panel's five scales, bound to the zoom parameters of its
// element, their rulers, and the curves' room for the phase and delay
// rulers.
#include "ui/panels/equalizer/EqualizerPanel.h"

#include "dsp/element/ElementDispatcher.h"
#include "ui/panels/equalizer/PanelScales.h"
#include "ui/views/audio-canvas/AudioCanvas.h"
#include "ui/views/audio-canvas/DelayScale.h"
#include "ui/views/audio-canvas/FreqScale.h"
#include "ui/views/audio-canvas/MagScale.h"
#include "ui/views/audio-canvas/PhaseScale.h"
#include "ui/views/curves/EQCurve.h"
#include "ui/widgets/saffron/SaffronDelayRuler.h"
#include "ui/widgets/saffron/SaffronFreqRuler.h"
#include "ui/widgets/saffron/SaffronMagRuler.h"
#include "ui/widgets/saffron/SaffronPhaseRuler.h"

namespace UI {
namespace Panel {

namespace {

// The rulers' space beside the curve that the curve gives up.
constexpr int kRulerOverlap = 14;

// The panel element's float parameter by name, looked up at every call.
ZoomParamLookup zoomLookup(const Equalizer* panel) {
  // Holds the bare panel pointer, so the lookup must not be used after the panel is gone. A panel
  // without an element yields null for every name, which the binding code takes as a missing
  // parameter.
  return [panel](const String& name) -> Controller::FloatParam* {
    DSP::ElementDispatcher* eq = panel->element();
    return eq ? eq->GetFloatController(name) : nullptr;
  };
}

}  // namespace

// Each step stores the new scale before the old one goes (unique_ptr reset).

void Equalizer::createMagScales() {
  // Only the curve's scale passes a callback: after its range is written back, the zero lines are
  // aligned again. The spectrum's scale changes without that step.
  const ZoomParamLookup lookup = zoomLookup(this);
  curveMagScale.reset(new MagScaleInt(String("EQ Curve Magnitude Scale")));
  bindMagScale(*curveMagScale, kCurveMagnitudeZoom, lookup, this, [this]() { alignScaleZeroLines(); });
  spectrumMagScale.reset(new MagScale(String("Spectrum Magnitude Scale")));
  bindMagScale(*spectrumMagScale, kSpectrumMagnitudeZoom, lookup, this);
}

// Besides its range, this scale keeps its type, which lives in the config file under a key made
// from the panel name and not in an element parameter.
void Equalizer::createFreqScale() {
  const ZoomParamLookup lookup = zoomLookup(this);
  freqScale.reset(new FreqScale(String("Frequency Scale"), false));
  freqScale->laneCount = 1;
  bindFreqScale(*freqScale, kFrequencyZoom, lookup, this);
  bindFreqScaleType(*freqScale, configFile, panelName, this);
}

void Equalizer::createPhaseScale() {
  const ZoomParamLookup lookup = zoomLookup(this);
  phaseScale.reset(new PhaseScale(String("Equalizer Phase Scale")));
  bindPhaseScale(*phaseScale, kPhaseZoom, lookup, this);
}

void Equalizer::createDelayScale() {
  const ZoomParamLookup lookup = zoomLookup(this);
  delayScale.reset(new DelayScale(String("Equalizer Delay Scale")));
  bindDelayScale(*delayScale, kDelayZoom, lookup, this);
}

// The rulers take bare pointers to the scales, so the scales have to be created first. The delay
// and phase rulers come back hidden and have no context menu.
void Equalizer::createRulers() {
  AudioCanvas* canvas = audioCanvas.get();
  magnitudeRuler = makeMagnitudeRuler(canvas, this, curveMagScale.get(), [this]() { showMagnitudeZoomMenu(); });
  spectrumMagnitudeRuler =
      makeSpectrumMagnitudeRuler(canvas, this, spectrumMagScale.get(), [this]() { showSpectrumScaleMenu(); });
  freqRuler = makeFreqRuler(canvas, this, freqScale.get(), [this]() { showFrequencyScaleMenu(); });
  delayRuler = makeDelayRuler(canvas, this, delayScale.get());
  phaseRuler = makePhaseRuler(canvas, this, phaseScale.get());
}

// Makes both channels' curves agree: the other curve takes over the active one's extra curve
// switches and then its bounds. Without an active curve nothing changes, not even the other curve.
void Equalizer::fitCurvesToExtraRulers(unsigned int activeCurve) {
  const unsigned a = channelIndex(activeCurve);
  EQCurve* active = curves[a];
  // Works because the index is 0 or 1, so 1 - a is the opposite channel.
  EQCurve* other = curves[1 - a];
  if (!active) return;
  if (other)
    for (unsigned i = 0; i < EQCurve::ExtraCurveCount; ++i) other->setExtraCurveOn(i, active->isExtraCurveOn(i));

  const bool delayShown = active->isAnyDelayCurveOn();
  const bool phaseShown = active->isPhaseResponseCurveOn();
  Rect bounds = active->getRect();
  // The width taken by the last call is given back first. Without this step every call would
  // narrow the curve further.
  if (curveShrunk) {
    bounds.right += curveShrinkAmount;
    curveShrinkAmount = 0;
    curveShrunk = false;
  }
  // The phase ruler's width sets the room even when only delay is shown, and the overlap is
  // subtracted once. With both rulers 40 wide, one kind of curve costs 26 and both together cost
  // 66.
  if (extraCurvesVisible && phaseRuler && (delayShown || phaseShown)) {
    int amount = phaseRuler->getWidth() - kRulerOverlap;
    if (delayShown && phaseShown && delayRuler) amount += delayRuler->getWidth();
    bounds.right -= amount;
    curveShrinkAmount = amount;
    curveShrunk = true;
  }
  active->setBounds(bounds);
  if (other) other->setBounds(bounds);
  layoutCurveRulers(a);
}

// Goes through both channels' curves, so the inactive one's points match the new scale too.
void Equalizer::onRulerScaleChanged() {
  for (EQCurve* curve : curves)
    if (curve) curve->syncPointsWithBands();
}

// The qualification is needed: inside the class the bare name finds this member and hides the
// namespace function that takes the panel name.
String Equalizer::freqScaleTypeKey() const { return UI::Panel::freqScaleTypeKey(panelName); }

}  // namespace Panel
}  // namespace UI
