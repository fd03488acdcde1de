// The Equalizer panel's answers to the main window and to its base: show,
// palette, double click on a ruler, reset, bypass and solo, the focus order,
// the sample rate, display resets, the rulers' menus and the stop of a
// running matching capture.
#include <vector>

#include "TsBase/Util/CheckedMath.h"
#include "dsp/chain/ElementChainManager.h"
#include "dsp/chain/MatchingEQController.h"
#include "ui/panels/history/HistoryWindow.h"
#include "ui/panels/equalizer/EQBandShapeView.h"
#include "ui/panels/equalizer/EqualizerController.h"
#include "ui/panels/equalizer/EqualizerPanel.h"
#include "ui/panels/equalizer/EqualizerPanelParts.h"
#include "ui/panels/equalizer/PanelBinding.h"
#include "ui/panels/equalizer/PanelScales.h"
#include "ui/panels/multiband/BandEnableView.h"
#include "ui/panels/multiband/ProcessingModeView.h"
#include "ui/views/analysis/SnapshotSpectrum.h"
#include "ui/views/audio-canvas/FreqScale.h"
#include "ui/views/audio-canvas/MagScale.h"
#include "ui/views/curves/EQCurve.h"
#include "ui/widgets/saffron/SaffronFreqRuler.h"
#include "ui/widgets/saffron/SaffronMagRuler.h"

namespace UI {
namespace Panel {

namespace {

using eq_parts::boolParam;
using eq_parts::enumParam;
using eq_parts::floatParam;
using eq_parts::valueOr;
using eq_parts::writeInOneGesture;

// Turns requests made to the panel into work on its child views, scales, matching controller and
// the element's parameters, which are looked up by name. Views, scales and controllers may be
// absent, so the methods test them and skip what is not there. Channel 0 is the main one and
// channel 1 the aux one; where a single channel is wanted, the visible container decides, main
// first. Showing the panel and changing the palette share one refresh of the band shape view, and
// a meter reset also ends a running capture.
template <class T>
void writeDefault(Controller::SingleParam<T>* param) {
  // A parameter that was not found is skipped, so callers can pass a lookup result on unchecked.
  if (param) param->setInOneGesture(param->getDefault());
}

// Clears a flag when it goes, also when an exception leaves.
struct FlagScope {
  explicit FlagScope(bool& f) : flag(f) { flag = true; }
  // Writes false rather than the earlier value, so two scopes on the same flag must not nest: the
  // inner one would clear it too early.
  ~FlagScope() { flag = false; }
  bool& flag;
};

// The tests must keep this order: the range check guards the index, and the null check guards the
// call. A short list or an empty slot counts as off.
bool isCaptureFlagOn(const std::vector<std::shared_ptr<Controller::BoolParamMemory>>& flags, size_t index) {
  return index < flags.size() && flags[index] && flags[index]->get();
}

}  // namespace

void Equalizer::draw(DrawContext& dc) { Window::draw(dc); }

void Equalizer::onShow() {
  // The matching panel needs both its flag and view 0; with the flag on and view 1 active it stays
  // hidden.
  setMatchingPanelVisible(readBoolParam(String("Show Matching Panel")) && readEnumParam(String("Active View")) == 0);
  Base::onShow();
  refreshVisibleBandShapeView();
  if (mainProcessingContainer && mainProcessingContainer->isVisible())
    layoutCurveRulers(0);
  else if (auxProcessingContainer && auxProcessingContainer->isVisible())
    layoutCurveRulers(1);
}

void Equalizer::onPaletteChanged() { refreshVisibleBandShapeView(); }

// Works on one channel at most. Main wins if both containers are visible, and with neither visible
// nothing is refreshed.
void Equalizer::refreshVisibleBandShapeView() {
  unsigned int channel;
  if (mainProcessingContainer && mainProcessingContainer->isVisible())
    channel = 0;
  else if (auxProcessingContainer && auxProcessingContainer->isVisible())
    channel = 1;
  else
    return;
  if (TavroEQBandShapeView* view = selectedBandShapeView(channel)) view->refreshButtonColors();
}

// The rulers are tested in turn and the first one containing the point takes the click. It returns
// true even when that ruler has no scale to zoom, so the click still counts as handled. The point
// must be in the same coordinates as the children's rectangles.
bool Equalizer::onMouseLeftDoubleClick(const Point& pt, unsigned) {
  auto inside = [&pt](const Window* w) { return w && w->getRect().contains(pt); };
  if (inside(magnitudeRuler)) {
    if (curveMagScale) curveMagScale->zoomOutFull();
    return true;
  }
  if (inside(spectrumMagnitudeRuler)) {
    if (spectrumMagScale) spectrumMagScale->zoomOutFull();
    return true;
  }
  if (inside(freqRuler)) {
    if (freqScale) freqScale->zoomOutFull();
    return true;
  }
  return false;
}

// The spectrum view's meter hook does nothing, so neither does the panel.
void Equalizer::updateMeters() {}

void Equalizer::resetToDefaults() {
  // Stays set until the method returns, so code called during the reset can see that one is
  // running.
  FlagScope scope(resetting);
  DSP::ElementDispatcher* eq = element();
  // The view and the matching flag are read before the element is reset, because they are written
  // back below: the user stays on the same view after a reset.
  const unsigned int view = readEnumParam(String("Active View"));
  const bool matching = readBoolParam(String("Show Matching Panel"));
  if (eq) DSP::ResetElementToDefaults(eq);
  if (matchingController) {
    matchingController->clearSource();
    matchingController->clearTarget();
    matchingController->setSixDbGuideEnabled(false);
    matchingController->setPinkNoiseGuideEnabled(false);
  }
  writeDefault<bool>(boolParam(eq, String("Matching")));
  for (const char* name : {"EQ: Matching Amount", "Aux: EQ: Matching Amount", "EQ: Smoothing Amount",
                           "Aux: EQ: Smoothing Amount"})
    writeDefault<float>(floatParam(eq, String(name)));
  applyActiveView(view, bandEnableViews[0], false, 0);
  applyActiveView(view, bandEnableViews[1], false, 1);
  writeInOneGesture<unsigned int>(enumParam(eq, String("Active View")), view);
  writeInOneGesture<bool>(boolParam(eq, String("Show Matching Panel")), matching);
  // The flag is read again from the parameter, after the write above, while the view comes from
  // the value saved at the start.
  setMatchingPanelVisible(view == 0 && readBoolParam(String("Show Matching Panel")));
  if (historyWindow && eqController) historyWindow->addHistoryStep(eqController->shortName + String(" Module Reset"));
}

// Adds a history step and writes no parameter here. With a short name of "EQ" and on true, the
// step reads "EQ Bypass: On".
void Equalizer::setBypass(bool on) {
  if (!historyWindow || !eqController) return;
  String text = eqController->shortName;
  text += String(" Bypass: ");
  text += String(on ? "On" : "Off");
  historyWindow->addHistoryStep(text);
}

void Equalizer::setSoloMute(bool on) { writeInOneGesture<bool>(boolParam(element(), String("Solo Mute")), on); }

bool Equalizer::isBypassed() { return false; }

bool Equalizer::isSoloMuted() { return false; }

// The order of the add calls is the focus order, so moving a block moves its controls in the
// chain. Windows are appended after whatever the chain already holds, and a missing parent or
// child is left out without a gap.
void Equalizer::appendFocusChain(std::vector<Window*>& chain) {
  auto add = [&chain](const Window* parent, const String& name) {
    if (!parent) return;
    if (Window* w = findChildWindow(parent, name)) chain.push_back(w);
  };
  for (const char* name : {"Show Full View Button", "Show Main View Button", "Show All Bands View Button"})
    add(this, String(name));
  if (processingModeView) {
    for (const char* name : {"Stereo Mode Selection", "Mid/Side Mode Selection", "Left/Right Mode Selection"})
      add(processingModeView, String(name));
    // Two modes times seven parts give 14 names, all Mid/Side ones first; the first is "Mid/Side
    // Main Power Button".
    for (const char* mode : {"Mid/Side", "Left/Right"})
      for (const char* part : {"Main Power Button", "Main Solo Button", "Main Control Button", "Link Controls Button",
                               "Aux Control Button", "Aux Power Button", "Aux Solo Button"})
        add(processingModeView, String("%1 %2").Arg(String(mode)).Arg(String(part)));
  }
  add(this, String("Reset PushButton"));

  // The band count of the main channel's view serves both channels; without that view it is 0 and
  // the band loop adds nothing.
  const unsigned int bands = bandEnableViews[0] ? bandEnableViews[0]->getNumBands() : 0u;
  for (unsigned int c = 0; c < kChannels; ++c) {
    for (unsigned int n = 1; n <= bands; ++n) {
      // Band numbers in these names start at 1. Each band's enable button is followed by its own
      // text fields and Q buttons before the next band begins.
      add(bandEnableViews[c], String("Band %1 Enable Button").Arg(n));
      Window* allBands = allBandsViewContainers[c];
      for (const char* name : {"Band %1 Freq Scrub Text", "Band %1 Gain Scrub Text", "Band %1 Q Scrub Text",
                               "Band %1 Discrete Q 12 Button", "Band %1 Discrete Q 24 Button",
                               "Band %1 Discrete Q 48 Button"})
        add(allBands, String(name).Arg(n));
    }
  }
  for (unsigned int c = 0; c < kChannels; ++c)
    for (const char* name : {"Analog Mode Button", "Digital Mode Button", "Matching Power Button", "Matching Button"})
      add(mainViewContainers[c], String(name));
  if (Window* snapshot = snapshotView())
    for (const char* name : {"Reference Button", "Pink Noise Button", "6dB Guide Button", "Reference Record Button",
                             "Reference Stop Button", "Reference Clear Button", "Your Audio Record Button",
                             "Your Audio Stop Button", "Your Audio Clear Button", "Smoothing Slider", "Amount Slider"})
      add(snapshot, String(name));
  for (unsigned int c = 0; c < kChannels; ++c) {
    Window* controls = bandControlsContainerOf(c);
    if (!controls) continue;
    for (unsigned int i = 0; i < kBandCount; ++i)
      if (auto* view = findChildAs<TavroEQBandShapeView>(controls, String("Band %1 Band Shape View").Arg(i)))
        view->appendFocusChain(chain);
    for (const char* name : {"Freq Scrub Text", "Gain Scrub Text", "Surgical Mode Button", "Q Slider",
                             "Discrete Q 12 Button", "Discrete Q 24 Button", "Discrete Q 48 Button", "Phase Slider"})
      add(controls, String(name));
  }
}

void Equalizer::onSampleRateChanged(float rate) {
  // The curves draw the bands' responses at the rate they run at.
  if (Util::isValidSampleRate(rate))
    for (EQCurve* curve : curves)
      if (curve) curve->setSampleRate(rate);
  // Checked after the curves, so they get the new rate even when there is no spectrum.
  if (!spectrum) return;
  spectrum->setSampleRate(rate);
  if (SpectrumUI* second = spectrum->getSecondarySpectrum()) second->setSampleRate(rate);
}

void Equalizer::resetMeters() {
  // Comes before the spectrum check, so a running capture ends even in a panel without a spectrum.
  stopMatchingCapture();
  if (!spectrum) return;
  spectrum->resetSpectrum();
  spectrum->clearSpectrum();
}

// Flag 0 belongs to the source capture and flag 1 to the target capture. One call stops one
// capture at most: if both flags were on, just the source would be stopped.
void Equalizer::stopMatchingCapture() {
  if (!matchingController) return;
  if (isCaptureFlagOn(matchingController->captureFlags, 0))
    matchingController->stopSourceCapture();
  else if (isCaptureFlagOn(matchingController->captureFlags, 1))
    matchingController->stopTargetCapture();
}

// The Panel:: prefix is needed here and in the two methods below: inside the class the bare name
// finds the method itself, which hides the namespace function and takes no arguments. The scale is
// lent as a raw pointer; the panel's smart pointer keeps ownership.
void Equalizer::showMagnitudeZoomMenu() { Panel::showMagnitudeZoomMenu(*this, curveMagScale.get()); }

void Equalizer::showSpectrumScaleMenu() { Panel::showSpectrumScaleMenu(*this, spectrumMagScale.get()); }

void Equalizer::showFrequencyScaleMenu() { Panel::showFrequencyScaleMenu(*this, freqScale.get()); }

}  // namespace Panel
}  // namespace UI
