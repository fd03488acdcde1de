// The Equalizer panel after its layout is loaded: binding the layout's
// windows, the three views below the curve (applied at once or animated in
// three 100 ms steps), the visible channel, the matching panel, the phase
// and surgical controls, the extra curves, the ruler geometry and the
// zero-line alignment of the scales. Every window or key-path lookup goes
// through PanelBinding.h: what is missing stays unbound and binding goes on.
#include <algorithm>
#include <cmath>
#include <memory>

#include "controller/ParamMemory.h"
#include "dsp/chain/MatchingEQController.h"
#include "dsp/modules/CurveControllers.h"
#include "ui/core/Canvas.h"
#include "ui/core/Frame.h"
#include "ui/core/WindowAnimator.h"
#include "ui/panels/equalizer/DynamicMidSideLabel.h"
#include "ui/panels/equalizer/EQBandShapeView.h"
#include "ui/panels/equalizer/EqualizerController.h"
#include "ui/panels/equalizer/EqualizerPanel.h"
#include "ui/panels/equalizer/EqualizerPanelParts.h"
#include "ui/panels/equalizer/PanelBinding.h"
#include "ui/panels/equalizer/SnapshotView.h"
#include "ui/panels/multiband/BandEnableView.h"
#include "ui/panels/multiband/ProcessingModeView.h"
#include "ui/views/analysis/SnapshotSpectrum.h"
#include "ui/views/audio-canvas/DelayScale.h"
#include "ui/views/audio-canvas/FreqScale.h"
#include "ui/views/audio-canvas/MagScale.h"
#include "ui/views/audio-canvas/PhaseScale.h"
#include "ui/views/curves/EQCurve.h"
#include "ui/widgets/controls/PixmapButton.h"
#include "ui/widgets/saffron/SaffronDelayRuler.h"
#include "ui/widgets/saffron/SaffronFreqRuler.h"
#include "ui/widgets/saffron/SaffronMagRuler.h"
#include "ui/widgets/saffron/SaffronPhaseRuler.h"
#include "ui/widgets/saffron/SaffronProperRadioButton.h"
#include "ui/widgets/sliders/ScrubText.h"
#include "ui/widgets/sliders/SliderGroup.h"

namespace UI {
namespace Panel {

namespace {

using eq_parts::boolParam;
using eq_parts::enumParam;
using eq_parts::floatParam;
using eq_parts::valueOr;
using eq_parts::writeInOneGesture;

// Every step of a view change lasts this long; the animator is passed the
// panel's option value with every call.
constexpr unsigned kViewStepMs = 100;
const WindowAnimator::Tag kAnimationOption(25u);

// The band enable view's left edge (the layout's, right of the processing
// mode view and its captions) and its top in each view; the curves end 20
// rows above it. In the full view its 32 rows end at row 392, the last of
// the suite's 393-row page.
constexpr int kBandEnableViewLeft = 78;
constexpr int kCurveGapAboveBandEnableView = 20;
constexpr int kFullViewBandEnableTop = 361;

int bandEnableViewTop(unsigned int view) {
  switch (view) {
    case 0:
      return 259;
    case 1:
      return 291;
    default:
      return kFullViewBandEnableTop;  // the full view, and any value the element does not produce
  }
}

const char* const kAllBandsScrubTexts[] = {"Band %1 Freq Scrub Text", "Band %1 Gain Scrub Text",
                                           "Band %1 Q Scrub Text"};

// The rectangle with its height changed, its other edges kept.
Rect withHeight(const Rect& r, int height) { return Rect(r.left, r.right, r.top, r.top + height - 1); }

void placeOn(Window* window, const Rect& r) {
  if (window) window->setBounds(r.left, r.top, r.width(), r.height());
}

}  // namespace

// ---- Small lookups -----------------------------------------------------------------------

unsigned int Equalizer::readEnumParam(const String& name) const {
  return valueOr<unsigned int>(enumParam(element(), name), 0u);
}

bool Equalizer::readBoolParam(const String& name) const {
  return valueOr<bool>(boolParam(element(), name), false);
}

Window* Equalizer::viewContainer(unsigned int channel, const String& name) const {
  return findChildWindow(processingContainer(channel), name);
}

Window* Equalizer::snapshotView() const { return findChildAs<TavroSnapshotView>(this, String("SnapshotView")); }

unsigned int Equalizer::visibleChannel() const {
  if (mainProcessingContainer && mainProcessingContainer->isVisible()) return 0;
  return 1;
}

unsigned int Equalizer::selectedBand(unsigned int channel) const {
  const BandEnableView* view = bandEnableViews[channelIndex(channel)];
  const unsigned int band = view ? view->getActiveBand() : 1u;
  return std::min(std::max(band, 1u), kBandCount);
}

TavroEQBandShapeView* Equalizer::selectedBandShapeView(unsigned int channel) const {
  const std::vector<TavroEQBandShapeView*>& views = bandShapeViews[channelIndex(channel)];
  const unsigned int index = selectedBand(channel) - 1;
  return index < views.size() ? views[index] : nullptr;
}

// ---- OnLayoutLoaded ----------------------------------------------------------------------

void Equalizer::OnLayoutLoaded() {
  layoutCurveRulers(0);
  layoutControlConnections.clear();
  bindAllBandsReadouts();
  for (unsigned int band = 0; band < kBandCount; ++band) {
    connectAllBandsViewControls(band, 0);
    connectAllBandsViewControls(band, 1);
  }

  for (const std::vector<TavroEQBandShapeView*>& views : bandShapeViews)
    for (TavroEQBandShapeView* view : views)
      if (view) view->hide();
  if (TavroEQBandShapeView* view = selectedBandShapeView(0)) view->show();

  DSP::ElementDispatcher* eq = element();
  layoutModelConnections.clear();
  for (unsigned int band = 1; band <= kBandCount; ++band)
    for (unsigned int channel = 0; channel < kChannels; ++channel)
      if (Controller::EnumParam* shape =
              enumParam(eq, String("%1Band %2 Shape").Arg(channelPrefix(channel)).Arg(band)))
        layoutModelConnections.emplace_back(
            shape->valueChanged.connect(this, [this](const unsigned int&) { onBandShapeChanged(); }));

  rebindBandInfoViewControls(selectedBand(0) - 1, 0);
  rebindBandInfoViewControls(selectedBand(1) - 1, 1);

  // A load (a preset, a project, a history step: a change that no gesture
  // holds) that leaves the selected band off while another is on shows a
  // band that is on; a band the user switches off stays in view.
  for (unsigned int channel = 0; channel < kChannels; ++channel) {
    Controller::EqualizerFilterCurveController* curve = curveControllers[channel].get();
    if (!curve) continue;
    for (unsigned int band = 0; band < curve->getBandCount(); ++band) {
      Controller::BoolParam* enable = curve->getBandController(band)->getEnableParam();
      if (!enable) continue;
      // The gesture may hold the linked switch or the element's own.
      Controller::BoolParam* own =
          eq_parts::boolParam(eq, String("%1Band %2 Enable").Arg(channelPrefix(channel)).Arg(band + 1));
      layoutModelConnections.emplace_back(enable->valueChanged.connect(this, [this, channel, enable, own](const bool&) {
        if (!enable->grabbed && !(own && own->grabbed)) selectABandThatIsOn(channel);
      }));
    }
    selectABandThatIsOn(channel);
  }

  applyActiveView(readEnumParam(String("Active View")), bandEnableViews[0], false, 0);
  applyActiveView(readEnumParam(String("Active View")), bandEnableViews[1], false, 1);

  bindMatchingButtons();
  if (matchingController) matchingController->refreshMatching();
  nameUndoSteps();
  for (unsigned int channel = 0; channel < kChannels; ++channel) {
    captionBandEnableButtons(bandEnableViews[channel], BandEnableView::kMaxBands);
    // Matching's own switch, beside the button that shows its panel.
    captionBlankSwitch(mainViewContainers[channel], String("Matching Power Button"), String("On"));
  }

  for (unsigned int channel = 0; channel < kChannels; ++channel) {
    const BandEnableView* bands = bandEnableViews[channel];
    const unsigned int count = bands ? bands->getNumBands() : 0u;
    for (unsigned int n = 1; n <= count; ++n)
      if (Controller::FloatParam* phase =
              floatParam(eq, String("%1Band %2 Phase").Arg(channelPrefix(channel)).Arg(n)))
        layoutModelConnections.emplace_back(phase->valueChanged.connect(this, [this, channel](const float&) {
          if (EQCurve* curve = curves[channel]) curve->syncPointsWithBands();
        }));
  }
  if (Controller::EnumParam* mode = enumParam(eq, String("EQ Mode")))
    layoutModelConnections.emplace_back(
        mode->valueChanged.connect(this, [this](const unsigned int& value) { onEqModeChanged(value); }));

  chooseChannelOfProcessingMode();
  applyPhaseControlRules(readEnumParam(String("EQ Mode")));
  setExtraCurvesVisible(valueOr<bool>(boolParam(dspElement(String("Equalizer")), String("Show Extra Curves")), false));
  placeMidSideLabel();
}

void Equalizer::bindAllBandsReadouts() {
  const unsigned int count = curveControllers[0] ? curveControllers[0]->getBandCount() : kBandCount;
  for (unsigned int band = 0; band < count; ++band) {
    for (const char* pattern : kAllBandsScrubTexts) {
      const bool frequency = pattern == kAllBandsScrubTexts[0];
      for (unsigned int channel = 0; channel < kChannels; ++channel) {
        Window* container = viewContainer(channel, String("All Bands View Container"));
        auto* text = container ? findChildAs<ScrubText>(container, String(pattern).Arg(band + 1)) : nullptr;
        if (!text) continue;
        if (frequency) text->setLogDrag(true, value_range<float>(1.0f, 0.0f));
        layoutControlConnections.emplace_back(text->valueChangedByUser.connect(this, [this, band, channel]() {
          if (EQCurve* curve = curves[channel]) curve->setSelectedPoint(checked_value<unsigned>(band), true);
        }));
      }
    }
  }
}

// After the module and, on the side or right channel, " S/R", as the band
// info row names its own ("EQ S/R Band 3 Gain").
void Equalizer::nameUndoSteps() {
  const String module = eqController ? eqController->shortName : String("");
  const auto name = [](Window* parent, const String& child, const String& prefix, const char* units) {
    if (parent) setUndoPrefixAndUnits(parent->findChild(child), prefix, String(units));
  };
  // The view buttons change what the page shows, not the sound: no steps.
  if (Window* snapshot = snapshotView()) {
    name(snapshot, String("Amount Slider"), module + String(" Matching Amount"), "");
    name(snapshot, String("Smoothing Slider"), module + String(" Matching Smoothing"), "");
  }
  for (unsigned int c = 0; c < kChannels; ++c) {
    const String channel = module + String(c == 1 ? " S/R" : "");
    for (unsigned int n = 1; n <= BandEnableView::kMaxBands; ++n)
      name(bandEnableViews[c], String("Band %1 Enable Button").Arg(n), String("%1 Band %2 Enable").Arg(channel).Arg(n),
           "");
    for (unsigned int n = 1; n <= kBandCount; ++n) {
      const String band = String("%1 Band %2").Arg(channel).Arg(n);
      Window* all = allBandsViewContainers[c];
      name(all, String("Band %1 Freq Scrub Text").Arg(n), band + String(" Frequency"), "Hz");
      name(all, String("Band %1 Gain Scrub Text").Arg(n), band + String(" Gain"), "dB");
      name(all, String("Band %1 Q Scrub Text").Arg(n), band + String(" Q"), "");
      for (const char* slope : {"12", "24", "48"})
        name(all, String("Band %1 Discrete Q %2 Button").Arg(n).Arg(String(slope)), band + String(" Slope"), "dB");
    }
    Window* mainView = mainViewContainers[c];
    for (const char* mode : {"Analog Mode Button", "Digital Mode Button"})
      name(mainView, String(mode), module + String(" Mode"), "");
    name(mainView, String("Matching Power Button"), module + String(" Matching"), "");
    name(bandControlsContainer(c), String("Surgical Mode Button"), channel + String(" Surgical Mode"), "");
  }
}

void Equalizer::bindMatchingButtons() {
  Controller::BoolParam* showMatching = boolParam(element(), String("Show Matching Panel"));
  for (unsigned int channel = 0; channel < kChannels; ++channel) {
    Window* container = mainViewContainers[channel];
    if (!container) {
      logBindingFailure(String("Window \"Main View Container\" is missing"));
      continue;
    }
    for (const char* name : {"Analog Mode Button", "Digital Mode Button"})
      if (auto* button = findChildAs<SaffronProperRadioButton>(container, String(name)))
        layoutControlConnections.emplace_back(
            button->clicked.connect(this, [showMatching]() { writeInOneGesture<bool>(showMatching, false); }));
  }
  setMatchingPanelVisible(valueOr<bool>(showMatching, false));
  for (unsigned int channel = 0; channel < kChannels; ++channel) {
    Window* container = mainViewContainers[channel];
    if (!container) continue;
    if (auto* button = findChildAs<OnOffButton>(container, String("Matching Button"))) {
      // A click only ever opens the matching panel; the mode buttons close it.
      layoutControlConnections.emplace_back(button->clicked.connect(this, [button, showMatching]() {
        if (button->isOn())
          writeInOneGesture<bool>(showMatching, true);
        else
          button->setOn(true);
      }));
      button->setOn(valueOr<bool>(showMatching, false));
    }
    if (auto* power = findChildAs<OnOffButton>(container, String("Matching Power Button")))
      power->doubleClickEnabled = true;
  }
}

void Equalizer::chooseChannelOfProcessingMode() {
  const unsigned int mode = readEnumParam(String("Processing Mode"));
  const unsigned int selection =
      mode == 0 ? 0u : readEnumParam(String(mode == 1 ? "Mid/Side Selection" : "Left/Right Selection"));
  if (processingModeView) {
    processingModeView->setMode(mode);
    if (selection == 0)
      processingModeView->mainControlSelected();
    else
      processingModeView->auxControlSelected();
  } else if (selection == 0) {
    logBindingFailure(String("Window \"Equalizer Processing Mode View\" is missing"));
    showMainChannel();
  } else {
    logBindingFailure(String("Window \"Equalizer Processing Mode View\" is missing"));
    showAuxChannel();
  }
}

// ---- Views ---------------------------------------------------------------------------------

void Equalizer::applyActiveView(unsigned int view, BandEnableView* bandEnableView, bool animate,
                                unsigned int channel) {
  if (!bandEnableView) return;
  bandEnableView->displayStyle = static_cast<int>(view);
  const Rect from = bandEnableView->getRect();
  const int top = bandEnableViewTop(view);
  const Rect to(kBandEnableViewLeft, kBandEnableViewLeft + from.width() - 1, top, top + from.height() - 1);
  if (to == from && activeViewApplied && view == lastActiveView) return;
  if (animate) {
    animateActiveView(from, to, view, channel);
  } else {
    finishViewAnimations();
    placeOn(bandEnableView, to);
    placeActiveViewImmediately(top, channel);
  }
  lastActiveView = view;
  activeViewApplied = true;
}

unsigned int Equalizer::startViewAnimation(const std::function<unsigned int(WindowAnimator::Completion)>& start) {
  // Each animation of a switch forgets its id when it ends, so that a later
  // immediate switch finishes only what still runs.
  auto id = std::make_shared<unsigned int>(0u);
  const unsigned int started = start([this, id]() {
    runningViewAnimations.erase(std::remove(runningViewAnimations.begin(), runningViewAnimations.end(), *id),
                                runningViewAnimations.end());
  });
  *id = started;
  if (started != 0) runningViewAnimations.push_back(started);
  return started;
}

void Equalizer::finishViewAnimations() {
  WindowAnimator* animator = getFrame() ? getFrame()->getAnimator() : nullptr;
  if (!animator) return;
  // In start order, so that what a switch fades in last stays in its end state.
  while (!runningViewAnimations.empty()) {
    const unsigned int id = runningViewAnimations.front();
    runningViewAnimations.erase(runningViewAnimations.begin());
    animator->finish(id);
  }
}

void Equalizer::animateActiveView(const Rect& from, const Rect& to, unsigned int view, unsigned int channel) {
  WindowAnimator* animator = getFrame() ? getFrame()->getAnimator() : nullptr;
  const unsigned int c = channelIndex(channel);
  BandEnableView* bandEnableView = bandEnableViews[c];
  EQCurve* curve = curves[c];
  if (!animator || !bandEnableView || !curve) return;
  using After = WindowAnimator::After;
  fadeAnimation = checked_value<unsigned int>();
  resizeAnimation = checked_value<unsigned int>();
  const Rect curveFrom = curve->getRect();
  const Rect curveTo(curveFrom.left, curveFrom.right, curveFrom.top, curveFrom.top + to.top - 21);
  const bool matchingShown = readBoolParam(String("Show Matching Panel"));

  auto fade = [&](Window* window, unsigned char alphaFrom, unsigned char alphaTo, After after) -> unsigned int {
    if (!window) return 0;
    return startViewAnimation([&](WindowAnimator::Completion done) {
      return animator->animateAlpha(kAnimationOption, window, kViewStepMs, alphaFrom, alphaTo, after,
                                    std::move(done));
    });
  };
  auto move = [&](Window* window, const Rect& rFrom, const Rect& rTo, After after) -> unsigned int {
    if (!window) return 0;
    return startViewAnimation([&](WindowAnimator::Completion done) {
      return animator->animateBounds(kAnimationOption, window, kViewStepMs, rFrom, rTo, after, std::move(done));
    });
  };
  auto progress = [&](Window* window, After after) {
    if (!window) return;
    startViewAnimation([&](WindowAnimator::Completion done) {
      return animator->animateValue(kAnimationOption, window, kViewStepMs, after, std::move(done), 0.0f, 1.0f);
    });
  };

  if (activeViewApplied) {
    if (lastActiveView == 1) {
      if (const unsigned int id = fade(allBandsViewContainers[c], 255, 0, After()))
        fadeAnimation = checked_value<unsigned int>(id);
    } else if (lastActiveView == 0) {
      if (matchingShown) fade(snapshotView(), 255, 0, After());
      if (const unsigned int id = fade(mainViewContainers[c], 255, 0, After()))
        fadeAnimation = checked_value<unsigned int>(id);
    }
  }
  if (!fadeAnimation.valid()) {
    // A pause in place of the fade, so that the moves always start 100 ms on.
    const unsigned int pause = startViewAnimation([&](WindowAnimator::Completion done) {
      return animator->animateValue(kAnimationOption, bandEnableView, kViewStepMs, After(), std::move(done), 0.0f,
                                    0.0f);
    });
    if (pause != 0) fadeAnimation = checked_value<unsigned int>(pause);
  }

  const After afterFade = fadeAnimation.valid() ? After(fadeAnimation.get()) : After();
  move(spectrum, curveFrom, curveTo, afterFade);
  if (const unsigned int id = move(curve, curveFrom, curveTo, afterFade))
    resizeAnimation = checked_value<unsigned int>(id);
  move(bandEnableView, from, to, afterFade);
  if (Window* divider = findChildWindow(this, String("EQ Bottom Divider"))) {
    const Rect d = divider->getRect();
    move(divider, d, Rect(d.left, d.right, to.top, to.top + d.height() - 1), afterFade);
  }
  if (spectrumMagnitudeRuler) {
    const Rect r = spectrumMagnitudeRuler->getRect();
    const int left = curveTo.left - 2;
    move(spectrumMagnitudeRuler, r, Rect(left, left + r.width() - 1, curveTo.top, curveTo.bottom), afterFade);
    progress(spectrumMagnitudeRuler, afterFade);
  }
  if (magnitudeRuler) {
    const Rect r = magnitudeRuler->getRect();
    const int right = curveTo.right - 1;
    move(magnitudeRuler, r, Rect(right - r.width() + 1, right, curveTo.top, curveTo.bottom), afterFade);
    progress(magnitudeRuler, afterFade);
  }
  const bool phaseShown = phaseRuler && phaseRuler->isVisible();
  const bool delayShown = delayRuler && delayRuler->isVisible();
  if (phaseShown) {
    const Rect r = phaseRuler->getRect();
    move(phaseRuler, r, Rect(curveTo.right, curveTo.right + r.width() - 1, curveTo.top, curveTo.bottom), afterFade);
    progress(phaseRuler, afterFade);
  }
  if (delayShown) {
    const Rect r = delayRuler->getRect();
    const int left = curveTo.right + (phaseShown ? phaseRuler->getWidth() : 0);
    move(delayRuler, r, Rect(left, left + r.width() - 1, curveTo.top, curveTo.bottom), afterFade);
    progress(delayRuler, afterFade);
  }

  const After afterResize = resizeAnimation.valid() ? After(resizeAnimation.get()) : After();
  if (view == 1) {
    fade(allBandsViewContainers[c], 0, 255, afterResize);
  } else if (view == 0) {
    fade(mainViewContainers[c], 0, 255, afterResize);
    if (matchingShown) fade(snapshotView(), 0, 255, afterResize);
  }
}

void Equalizer::placeActiveViewImmediately(int top, unsigned int channel) {
  const unsigned int c = channelIndex(channel);
  for (Window* window : {allBandsViewContainers[c], mainViewContainers[c]})
    if (window) window->setAlpha(255);
  if (Window* snapshot = snapshotView()) snapshot->setAlpha(255);
  for (EQCurve* curve : curves)
    if (curve) placeOn(curve, withHeight(curve->getRect(), top - kCurveGapAboveBandEnableView));
  placeBottomDivider();
  layoutCurveRulers(channel);
}

void Equalizer::placeBottomDivider() {
  Window* divider = findChildWindow(this, String("EQ Bottom Divider"));
  if (!divider || !bandEnableViews[0]) return;
  const Rect r = divider->getRect();
  divider->setBounds(r.left, bandEnableViews[0]->getRect().top, r.width(), r.height());
}

void Equalizer::onActiveViewChanged(unsigned int view) {
  bool matching = false;
  for (unsigned int c = 0; c < kChannels; ++c) {
    if (mainViewContainers[c]) mainViewContainers[c]->setVisible(view == 0);
    if (allBandsViewContainers[c]) allBandsViewContainers[c]->setVisible(view == 1);
  }
  if (view == 0) matching = readBoolParam(String("Show Matching Panel"));
  setMatchingPanelVisible(matching);
  if (resetting) return;
  const unsigned int channel = visibleChannel();
  applyActiveView(view, bandEnableViews[channel], true, channel);
  updateGlobalDirtyFlag();
}

void Equalizer::onBandEnableViewDoubleClicked() {
  Controller::EnumParam* view = enumParam(element(), String("Active View"));
  if (view) view->setInOneGesture(view->get() == 0 ? 1u : 0u);
}

// ---- Channels ------------------------------------------------------------------------------

void Equalizer::showChannel(unsigned int channel) {
  const unsigned int c = channelIndex(channel);
  Window* shown = processingContainer(c);
  Window* hidden = processingContainer(1 - c);
  if (shown) shown->show();
  if (hidden) hidden->hide();
  applyActiveView(readEnumParam(String("Active View")), bandEnableViews[c], false, c);
  bindMatchingSliders(c);
  if (TavroEQBandShapeView* view = selectedBandShapeView(c)) view->refreshButtonColors();
  for (SaffronProperRadioButton* button : bandInfoSlopeButtons[c])
    if (button) button->onPaletteChanged();
  if (midSideLabel) {
    if (c == 0)
      midSideLabel->showFirstChannel();
    else
      midSideLabel->showSecondChannel();
  }
  placeMidSideLabel();
}

void Equalizer::showMainChannel() { showChannel(0); }

void Equalizer::showAuxChannel() { showChannel(1); }

void Equalizer::onProcessingModeChosen(unsigned int mode) {
  if (midSideLabel) midSideLabel->setProcessingMode(mode);
  placeMidSideLabel();
}

void Equalizer::placeMidSideLabel() {
  if (!midSideLabel || !curves[0]) return;
  const Rect curve = curves[0]->getRect();
  const Rect label = midSideLabel->getRect();
  // Left of the gain ruler inside the curve's right edge: over it, the label
  // hid the ruler's top number.
  const int ruler = magnitudeRuler ? magnitudeRuler->getWidth() : 0;
  midSideLabel->setBounds(curve.right - ruler - midSideLabel->getWidth() - 5, label.top, label.width(),
                          label.height());
  midSideLabel->setBounds(midSideLabel->getRect().left, curve.top + 6, label.width(), label.height());
}

// ---- Matching panel ------------------------------------------------------------------------

void Equalizer::setMatchingPanelVisible(bool visible) {
  for (unsigned int c = 0; c < kChannels; ++c) {
    if (bandEnableViews[c]) bandEnableViews[c]->setVisible(!visible);
    if (mainViewContainers[c])
      if (Window* controls = findChildWindow(mainViewContainers[c], String("Band Controls Container")))
        controls->setVisible(!visible);
  }
  if (Window* snapshot = snapshotView()) snapshot->setVisible(visible);
  if (spectrum) spectrum->invalidate();
}

void Equalizer::onShowMatchingPanelChanged(bool on) {
  for (Window* container : mainViewContainers)
    if (container)
      if (auto* button = findChildAs<OnOffButton>(container, String("Matching Button"))) button->setOn(on);
  setMatchingPanelVisible(on);
}

void Equalizer::bindMatchingSliders(unsigned int channel) {
  Window* snapshot = snapshotView();
  if (!snapshot || !eqController) return;
  const struct {
    const char* slider;
    const char* param;
  } bindings[] = {{"Amount Slider", "EQ: Matching Amount"}, {"Smoothing Slider", "EQ: Smoothing Amount"}};
  for (const auto& b : bindings) {
    auto* slider = findChildAs<SliderGroupBase>(snapshot, String(b.slider));
    if (!slider) continue;
    const String path = String("controller.%1-Linked.%2%3")
                            .Arg(eqController->elementName)
                            .Arg(channelPrefix(channel))
                            .Arg(String(b.param));
    // Unresolved, the slider takes a parameter of its own rather than keep
    // the other channel's.
    slider->setParam(resolveKeyPath<Controller::FloatParam>(this, path));
  }
}

// ---- Phase and surgical controls -----------------------------------------------------------

void Equalizer::setPhaseControlsEnabled(bool enabled, unsigned int channel) {
  if (Window* controls = bandControlsContainerOf(channel)) {
    if (Window* surgical = findChildWindow(controls, String("Surgical Mode Button"))) surgical->setEnabled(enabled);
    if (auto* phase = findChildAs<SliderGroup>(controls, String("Phase Slider"))) {
      phase->setEnabled(enabled);
      phase->setReadoutVisible(enabled);
      phase->setUnitText(enabled ? String("%") : String());
    }
  }
  // Surgical mode belongs to the Digital mode alone: a disabled band, or a
  // state load that disables the selected band, leaves it as it is.
  if (!enabled && readEnumParam(String("EQ Mode")) != 1) {
    DSP::ElementDispatcher* eq = element();
    writeInOneGesture<bool>(boolParam(eq, String("Surgical Enable")), false);
    writeInOneGesture<bool>(boolParam(eq, String("Aux: Surgical Enable")), false);
  }
}

void Equalizer::applyPhaseControlRules(unsigned int eqMode) {
  const bool mainEnabled = readBoolParam(String("Band %1 Enable").Arg(selectedBand(0)));
  const bool auxEnabled = readBoolParam(String("Aux: Band %1 Enable").Arg(selectedBand(1)));
  setPhaseControlsEnabled(mainEnabled && eqMode == 1, 0);
  setPhaseControlsEnabled(auxEnabled && eqMode == 1, 1);
}

void Equalizer::onEqModeChanged(unsigned int mode) {
  applyPhaseControlRules(mode);
  onBandShapeChanged();
}

void Equalizer::onBandShapeChanged() {
  unsigned int channel;
  if (mainProcessingContainer && mainProcessingContainer->isVisible())
    channel = 0;
  else if (auxProcessingContainer && auxProcessingContainer->isVisible())
    channel = 1;
  else
    return;
  if (TavroEQBandShapeView* view = selectedBandShapeView(channel)) view->refreshButtonColors();
}

Window* Equalizer::bandControlsContainerOf(unsigned int channel) const {
  Window* main = viewContainer(channel, String("Main View Container"));
  return main ? findChildWindow(main, String("Band Controls Container")) : nullptr;
}

// ---- Extra curves, rulers and zero lines -----------------------------------------------------

void Equalizer::setExtraCurvesVisible(bool visible) {
  for (EQCurve* curve : curves) {
    if (!curve) continue;
    curve->setAllExtraCurves(visible);
    curve->setPhaseWidgetAllowed(visible);
  }
  extraCurvesVisible = visible;
  fitCurvesToExtraRulers(mainProcessingContainer && mainProcessingContainer->isVisible() ? 0 : 1);
  for (EQCurve* curve : curves)
    if (curve) curve->syncPointsWithBands();
  alignScaleZeroLines();
}

void Equalizer::layoutCurveRulers(unsigned int channel) {
  EQCurve* main = curves[0];
  if (!main) return;
  const Rect r = main->getRect();
  const int width = r.width();
  const int height = r.height();
  if (spectrum) spectrum->setBounds(r.left, r.top, width, height);
  if (spectrumMagnitudeRuler) {
    spectrumMagnitudeRuler->setBounds(r.left - 2, r.top, spectrumMagnitudeRuler->getWidth(), height);
    if (spectrumMagScale) spectrumMagScale->setLength(height);
    if (curveMagScale) curveMagScale->setLength(height);
    spectrumMagnitudeRuler->updateLayout();
  }
  if (magnitudeRuler) {
    magnitudeRuler->setBounds(r.right - magnitudeRuler->getWidth(), r.top, magnitudeRuler->getWidth(), height);
    magnitudeRuler->updateLayout();
  }
  if (freqScale) freqScale->setLength(width);
  if (freqRuler) {
    freqRuler->setBounds(r.left, 0, width, freqRuler->getHeight());
    freqRuler->updateLayout();
  }
  if (phaseScale) phaseScale->setLength(height);
  if (delayScale) delayScale->setLength(height);

  const EQCurve* own = curves[channelIndex(channel)] ? curves[channelIndex(channel)] : main;
  const bool phaseShown = own->isPhaseResponseCurveOn();
  const bool delayShown = own->isAnyDelayCurveOn();
  if (phaseRuler) {
    if (phaseShown) {
      phaseRuler->setBounds(r.right, r.top, phaseRuler->getWidth(), height);
      phaseRuler->show();
    } else {
      phaseRuler->hide();
    }
  }
  if (delayRuler) {
    if (delayShown) {
      const int left = r.right + (phaseRuler && phaseRuler->isVisible() ? phaseRuler->getWidth() : 0);
      delayRuler->setBounds(left, r.top, delayRuler->getWidth(), height);
      delayRuler->show();
    } else {
      delayRuler->hide();
    }
  }
  if (phaseRuler) phaseRuler->updateLayout();
  if (delayRuler) delayRuler->updateLayout();

  if (rulersConnected) return;
  rulersConnected = true;
  auto relabel = [this]() { onRulerScaleChanged(); };
  if (magnitudeRuler) magnitudeRuler->layoutChanged.connect(this, relabel);
  if (spectrumMagnitudeRuler) spectrumMagnitudeRuler->layoutChanged.connect(this, relabel);
  if (freqRuler)
    freqRuler->layoutChanged.connect(this, [this]() {
      onRulerScaleChanged();
      for (EQCurve* curve : curves)
        if (curve) curve->rebuildNoteLabels();
    });
  if (delayRuler) delayRuler->layoutChanged.connect(this, relabel);
  if (phaseRuler) phaseRuler->layoutChanged.connect(this, relabel);
}

Equalizer::ZeroRows Equalizer::currentZeroRows() const {
  ZeroRows rows;
  if (curveMagScale) rows.magnitude = static_cast<float>(curveMagScale->getPixelForMag(false, 0.0));
  if (phaseScale) rows.phase = static_cast<float>(phaseScale->getExactPixelForValue(0, false, 0.0).value_or(0.0));
  if (delayScale) rows.delay = static_cast<float>(delayScale->getExactPixelForValue(0, false, 0.0).value_or(0.0));
  return rows;
}

void Equalizer::alignScaleZeroLines() {
  // The first alignment comes from building the panel, not from a change of
  // a scale: it moves the axes without writing their ranges back, so that
  // showing the panel leaves the stored ranges (and a preset) as they were.
  const bool first = !zeroLinesAligned;
  zeroLinesAligned = true;
  if (zeroLineRows.size() < 3) zeroLineRows.resize(3, 0.0f);
  const ZeroRows now = currentZeroRows();
  // Only a move of the magnitude axis's zero row realigns the others; a
  // phase or delay axis panned on its own stays where it was put.
  // A scale without rows to move by is left alone: its pan would collapse
  // the range onto one row.
  if (now.magnitude != zeroLineRows[0]) {
    const bool store = !first;
    const float phaseShift = now.magnitude - now.phase;
    if (phaseScale && phaseShift != 0.0f && phaseScale->getLength() > 1) phaseScale->panByPixels(store, phaseShift);
    const float delayShift = now.magnitude - now.delay;
    if (delayScale && delayShift != 0.0f && delayScale->getLength() > 1) delayScale->panByPixels(store, delayShift);
  }
  const ZeroRows after = currentZeroRows();
  zeroLineRows[0] = now.magnitude;
  zeroLineRows[1] = after.phase;
  zeroLineRows[2] = after.delay;
}

}  // namespace Panel
}  // namespace UI
