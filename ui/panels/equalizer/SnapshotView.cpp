/*
 * Lets the user capture two spectra, choose what serves as the matching target and see both
 * curves. The constructor builds the windows and makes the connections. From then on a button
 * handler calls the controller and marks the session as changed, and the controller's signals lead
 * to onSnapshotUpdated(), onSnapshotCleared() and onGuideChanged(), which bring curves, buttons
 * and hints up to date. Index 0 means the source snapshot or the 6 dB guide, index 1 the target
 * snapshot or the pink noise guide. The controller may end before the view, so code that calls it
 * tests the pointer first.
 */
#include "ui/panels/equalizer/SnapshotView.h"

#include <functional>
#include <utility>

#include "app-frame/CommandManager.h"
#include "dsp/chain/MatchingEQController.h"
#include "dsp/element/ElementDispatcher.h"
#include "dsp/meters/Snapshot.h"
#include "dsp/meters/SpectrumMeter.h"
#include "ui/core/Canvas.h"
#include "ui/views/audio-canvas/FreqScale.h"
#include "ui/views/audio-canvas/MagScale.h"
#include "ui/widgets/Bitmap.h"
#include "ui/widgets/product/TavroPushButton.h"
#include "ui/widgets/product/TavroSliderGroup.h"

namespace UI {

namespace {

const char* const kDirtyFlagCommand = "Session.Update Global Dirty Flag";

}  // namespace

TavroSnapshotView::TavroSnapshotView(Frame* frame, Window* parent, String name,
                                     Controller::MatchingEQController* matching,
                                     DSP::Meter::SpectrumMeter::Spectrum* spectrumMeter)
    : Window(frame, parent, std::move(name)), controller(matching) {
  // Both spectra get raw pointers to this one pair of scales, so the scales must exist before the
  // spectra are made and outlive them.
  freqScale.reset(new FreqScale(String("Snapshot Indicator Freq Scale"), false));
  freqScale->laneCount = 1;
  freqScale->setLimits(value_range<float>(20.0f, 20000.0f));
  freqScale->setDefaults(value_range<float>(20.0f, 20000.0f));
  freqScale->setRange(value_range<float>(20.0f, 20000.0f), false);
  freqScale->setScaleType(FreqScaleType::Log);
  freqScale->setLength(getWidth());

  magScale.reset(new MagScale(String("Snapshot Indicator Mag Scale")));
  magScale->setParamRange(value_range<float>(-120.0f, 0.0f));
  magScale->setDefaults(value_range<float>(-120.0f, 0.0f));
  magScale->setRange(value_range<float>(-120.0f, 0.0f), true, false);
  magScale->setLength(getHeight());

  // Stays null without a controller, and also when the controller's spectrum element is not a
  // dispatcher.
  DSP::ElementDispatcher* switches = nullptr;
  SnapshotSpectrum::CaptureFlags flags;
  if (controller) {
    switches = dynamic_cast<DSP::ElementDispatcher*>(controller->getSpectrumElement());
    flags = controller->captureFlags;
  } else {
    // Two flags, both false, so that the spectra still receive a filled list.
    for (int i = 0; i < 2; ++i) idleCaptureFlags.push_back(std::make_shared<Controller::BoolParamMemory>(false));
    flags = idleCaptureFlags;
  }
  targetSpectrum = new SnapshotSpectrum(frame, this, String("Target Spectrum"), spectrumMeter, switches,
                                        freqScale.get(), magScale.get(), flags);
  sourceSpectrum = new SnapshotSpectrum(frame, this, String("Source Spectrum"), spectrumMeter, switches,
                                        freqScale.get(), magScale.get(), flags);
  // The live meters stay off until a record button starts a capture; onSnapshotUpdated() switches
  // them off again.
  for (SnapshotSpectrum* s : {targetSpectrum, sourceSpectrum}) {
    s->setMetersEnabled(false);
    s->getSecondarySpectrum()->setMetersEnabled(false);
    s->setFillSnapshots(true);
  }

  yourAudioRecord = TavroPushButton::create(frame, this, String("Your Audio Record Button"));
  referenceRecord = TavroPushButton::create(frame, this, String("Reference Record Button"));
  yourAudioStop = TavroPushButton::create(frame, this, String("Your Audio Stop Button"));
  referenceStop = TavroPushButton::create(frame, this, String("Reference Stop Button"));
  yourAudioClear = TavroPushButton::create(frame, this, String("Your Audio Clear Button"));
  referenceClear = TavroPushButton::create(frame, this, String("Reference Clear Button"));
  // Record and stop take turns on each side: the record handler shows stop, and
  // onSnapshotUpdated() brings record back.
  yourAudioStop->hide();
  referenceStop->hide();

  smoothingSlider = new TavroSliderGroup(frame, this, String("Smoothing Slider"), String(), OrientationHorizontal,
                                         static_cast<Controller::FloatParam*>(nullptr));
  amountSlider = new TavroSliderGroup(frame, this, String("Amount Slider"), String(), OrientationHorizontal,
                                      static_cast<Controller::FloatParam*>(nullptr));

  pinkNoise = TavroPushButton::create(frame, this, String("Pink Noise Button"));
  sixDbGuide = TavroPushButton::create(frame, this, String("6dB Guide Button"));
  reference = TavroPushButton::create(frame, this, String("Reference Button"));
  // The flag is the button's first state: Reference starts down, which matches a target with no
  // guide on.
  const std::pair<TavroPushButton*, bool> targets[] = {{sixDbGuide, false}, {pinkNoise, false}, {reference, true}};
  for (const auto& t : targets) {
    t.first->setPressed(t.second);
    t.first->optionClicked.forwardTo(t.first->clicked);
  }
  // Sticky: a press puts a button down, a press on a button that is down
  // does nothing, and only the handlers put one up. The handlers run on the
  // press.
  for (const auto& t : targets) {
    t.first->setMode(Button::MODE_STICKY);
    t.first->emitMouseDownUp = true;
  }

  // The names cross the sides: referenceCaptureText is the hint for an empty target snapshot
  // (index 1), targetCaptureText the one for an empty source snapshot (index 0).
  referenceCaptureText = new Bitmap(frame, this, String("Reference Capture Text"), LayoutCodeMade);
  targetCaptureText = new Bitmap(frame, this, String("Target Capture Text"), LayoutCodeMade);
  referenceCaptureText->setDynamicLayout(LayoutFactoryMade);
  targetCaptureText->setDynamicLayout(LayoutFactoryMade);

  if (controller) {
    controller->snapshotUpdated.connect(this, [this](unsigned i) { onSnapshotUpdated(i); });
    controller->snapshotCleared.connect(this, [this](unsigned i) { onSnapshotCleared(i); });
    controller->guideChanged.connect(this, [this](unsigned i, bool on) { onGuideChanged(i, on); });
    controller->aboutToBeDestroyed.connect(this, [this]() { forgetController(); });
  }
  connectButtonsToController();

  // A guide switched elsewhere (a preset, undo, automation) reaches the
  // controller too.
  if (DSP::Element* element = controller ? controller->getSpectrumElement() : nullptr) {
    // g follows the controller's guide numbers, 0 for 6 dB and 1 for pink noise. An element
    // without one of the parameters just goes without that connection.
    for (unsigned g = 0; g < 2; ++g) {
      Controller::BoolParam* p = element->GetBoolController(String("Snapshot Guide %1 Enabled").Arg(g));
      if (!p) continue;
      guideConnections[g] = p->valueChanged.connect(this, [this, g](const bool& on) {
        if (!controller) return;
        if (g == 0)
          controller->setSixDbGuideEnabled(on);
        else
          controller->setPinkNoiseGuideEnabled(on);
      });
    }
  }
  setDynamicLayout(LayoutFactoryMade);
}

// Members are destroyed before the Window base class, so spectra left for the base to delete would
// outlive the scales they point to. Hence the explicit deletes, followed by the scales.
TavroSnapshotView::~TavroSnapshotView() {
  for (ScopedConnection& c : guideConnections) c.disconnect();
  // The spectra borrow the scales: they go first.
  delete targetSpectrum;
  delete sourceSpectrum;
  targetSpectrum = sourceSpectrum = nullptr;
  magScale.reset();
  freqScale.reset();
}

// Runs on the controller's aboutToBeDestroyed signal. With the pointer cleared, the button
// handlers that are still connected return without calling it.
void TavroSnapshotView::forgetController() {
  controller = nullptr;
  for (ScopedConnection& c : guideConnections) c.disconnect();
}

// Does nothing while the view has no canvas or the canvas has no command manager.
void TavroSnapshotView::invokeDirtyFlag() {
  Canvas* canvas = getCanvas();
  if (Command::CommandManager* commands = canvas ? canvas->getCommandManager() : nullptr)
    commands->invokeCommand(String(kDirtyFlagCommand), nullptr);
}

// The selectors call this before they test the controller, so a button found up goes down even
// when there is no controller.
bool TavroSnapshotView::targetButtonIsDown(TavroPushButton* button) {
  if (button->isPressed()) return true;
  button->setPressed(true);
  return false;
}

// The record handlers rearrange their side's windows before they start the capture. The stop and
// clear handlers leave the windows alone: those change in onSnapshotUpdated() and
// onSnapshotCleared(), so a capture or clear that did not come from these buttons ends in the same
// state.
void TavroSnapshotView::connectButtonsToController() {
  referenceRecord->clicked.connect(this, [this]() {
    if (!controller) return;
    referenceCaptureText->hide();
    referenceRecord->hide();
    referenceStop->show();
    targetSpectrum->setMetersEnabled(true);
    // Locks the guides and the clear button while the target is being captured;
    // onSnapshotUpdated(1) releases the same three. The source side locks just its own clear
    // button, as the guides replace only the target.
    for (TavroPushButton* b : {referenceClear, pinkNoise, sixDbGuide}) b->setEnabled(false);
    controller->startTargetCapture();
    invokeDirtyFlag();
  });
  yourAudioRecord->clicked.connect(this, [this]() {
    if (!controller) return;
    targetCaptureText->hide();
    yourAudioRecord->hide();
    yourAudioStop->show();
    sourceSpectrum->setMetersEnabled(true);
    yourAudioClear->setEnabled(false);
    controller->startSourceCapture();
    invokeDirtyFlag();
  });
  referenceStop->clicked.connect(this, [this]() {
    if (!controller) return;
    controller->stopTargetCapture();
    invokeDirtyFlag();
  });
  yourAudioStop->clicked.connect(this, [this]() {
    if (!controller) return;
    controller->stopSourceCapture();
    invokeDirtyFlag();
  });
  referenceClear->clicked.connect(this, [this]() {
    if (!controller) return;
    controller->clearTarget();
    invokeDirtyFlag();
  });
  yourAudioClear->clicked.connect(this, [this]() {
    if (!controller) return;
    controller->clearSource();
    invokeDirtyFlag();
  });
  // A sticky button does not come up by itself, so each selector raises the other two before it
  // tells the controller.
  auto selectPinkNoise = [this]() {
    if (!targetButtonIsDown(pinkNoise) || !controller) return;
    sixDbGuide->setPressed(false);
    reference->setPressed(false);
    controller->setPinkNoiseGuideEnabled(true);
    invokeDirtyFlag();
  };
  auto selectSixDb = [this]() {
    if (!targetButtonIsDown(sixDbGuide) || !controller) return;
    pinkNoise->setPressed(false);
    reference->setPressed(false);
    controller->setSixDbGuideEnabled(true);
    invokeDirtyFlag();
  };
  // The captured reference is the target when no guide is on, so choosing it means switching both
  // guides off.
  auto selectReference = [this]() {
    if (!targetButtonIsDown(reference) || !controller) return;
    sixDbGuide->setPressed(false);
    pinkNoise->setPressed(false);
    controller->setSixDbGuideEnabled(false);
    controller->setPinkNoiseGuideEnabled(false);
    targetSpectrum->invalidate();
    invokeDirtyFlag();
  };
  const std::pair<TavroPushButton*, std::function<void()>> targets[] = {
      {pinkNoise, selectPinkNoise}, {sixDbGuide, selectSixDb}, {reference, selectReference}};
  // The choice is made on the press, when the sticky button is already down.
  for (const auto& t : targets) t.first->mouseDown.connect(this, t.second);
  // The activation key puts a sticky button down and clicks it without a
  // press: it selects as a press does, or the button would stay down beside
  // the target's and ignore the mouse. An Option-click (also a click) holds
  // no key and selects nothing.
  for (const auto& t : targets) {
    TavroPushButton* button = t.first;
    std::function<void()> select = t.second;
    button->clicked.connect(this, [button, select]() {
      if (button->isKeyHeld()) select();
    });
  }
}

// The first branch serves a target that is a guide, the second one that is the captured reference.
// Without a controller and with guideOn false the second runs and shows both hints.
void TavroSnapshotView::updateTargetButtons(bool guideOn, unsigned guideIndex) {
  const bool anyGuide = controller && controller->isAnyGuideEnabled();
  const bool sourceEmpty = !controller || controller->isSourceEmpty();
  // A guide may go off while the other is still on. This branch then runs with guideOn false and
  // leaves the three target buttons as they are, so Reference does not go down too early.
  if (guideOn || anyGuide) {
    referenceCaptureText->hide();
    targetCaptureText->setVisible(sourceEmpty);
    for (TavroPushButton* b : {referenceRecord, referenceStop, referenceClear}) b->setEnabled(false);
    targetSpectrum->invalidate();
    sourceSpectrum->invalidate();
    // Guide 0 puts 6 dB down and pink noise up, guide 1 the reverse; a higher index changes
    // neither.
    if (guideOn && guideIndex <= 1) {
      sixDbGuide->setPressed(guideIndex == 0);
      pinkNoise->setPressed(guideIndex == 1);
      reference->setPressed(false);
    }
    return;
  }
  sixDbGuide->setPressed(false);
  pinkNoise->setPressed(false);
  reference->setPressed(true);
  referenceCaptureText->setVisible(!controller || controller->isTargetEmpty());
  targetCaptureText->setVisible(sourceEmpty);
  for (TavroPushButton* b : {referenceRecord, referenceStop, referenceClear}) b->setEnabled(true);
  targetSpectrum->invalidate();
  sourceSpectrum->invalidate();
}

// Fetches the new curve and returns that side's controls to their resting state, whatever caused
// the update. Each spectrum stores the curve under its own snapshot index, 0 for the source and 1
// for the target.
void TavroSnapshotView::onSnapshotUpdated(unsigned index) {
  if (index > 1 || !controller) return;
  Controller::MatchingEQController::SnapshotCurve curve;
  controller->getSnapshotCurve(index, curve);
  // The curve's tag carries its colour; the spectrum's own colour property
  // wins when set.
  if (index == 0) {
    sourceSpectrum->setSnapshot(0, curve.frequencies, curve.magnitudes, curve.userTag);
    targetCaptureText->hide();
    yourAudioStop->hide();
    yourAudioRecord->show();
    sourceSpectrum->setMetersEnabled(false);
    yourAudioClear->setEnabled(true);
    sourceSpectrum->invalidate();
    return;
  }
  targetSpectrum->setSnapshot(1, curve.frequencies, curve.magnitudes, curve.userTag);
  referenceCaptureText->hide();
  referenceStop->hide();
  referenceRecord->show();
  targetSpectrum->setMetersEnabled(false);
  // Releases what the reference record handler disabled.
  for (TavroPushButton* b : {referenceClear, pinkNoise, sixDbGuide}) b->setEnabled(true);
  targetSpectrum->invalidate();
}

// Touches windows only, so it needs no controller; an index above 1 is ignored.
void TavroSnapshotView::onSnapshotCleared(unsigned index) {
  if (index == 0) {
    sourceSpectrum->invalidate();
    targetCaptureText->show();
  } else if (index == 1) {
    targetSpectrum->invalidate();
    referenceCaptureText->show();
  }
}

// The buttons are updated for on and off alike. A curve is fetched only when a guide goes on; for
// one going off, the repaint in updateTargetButtons() is enough.
void TavroSnapshotView::onGuideChanged(unsigned index, bool on) {
  updateTargetButtons(on, index);
  if (!on || index > 1 || !controller) return;
  Controller::MatchingEQController::SnapshotCurve curve;
  controller->getGuideCurve(index, curve);
  targetSpectrum->setGuide(index, curve.frequencies, curve.magnitudes);
  targetSpectrum->invalidate();
}

}  // namespace UI
