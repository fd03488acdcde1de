/*
 * Connects the limiter panel to the "Maximizer" module: it builds the meter pages and context
 * menu, binds the layout's controls and carries out resets, bypass and solo. The constructor finds
 * the module and global elements that the other methods read; onInit makes the windows that come
 * from code, and OnLayoutLoaded binds those that come from the layout. Parameter changes flow back
 * through two methods that can be run at any time, updateModeControls for enabling and button
 * faces and updateMetersEnabled for the meters. Where an element, parameter or window is absent,
 * the binding that needs it is generally skipped and the panel carries on.
 */
#include "ui/panels/modules/MaximizerPanel.h"

#include <cmath>
#include <exception>

#include "controller/Param.h"
#include "dsp/chain/AutoDSPSet.h"
#include "dsp/chain/CompositeElement.h"
#include "dsp/chain/ElementChainManager.h"
#include "dsp/element/Element.h"
#include "dsp/meters/AudioStreamer.h"
#include "dsp/meters/SpectrumMeter.h"
#include "dsp/modules/MaximizerElement.h"
#include "ui/panels/history/HistoryWindow.h"
#include "ui/panels/equalizer/PanelBinding.h"
#include "ui/panels/modules/CharacterLaw.h"
#include "ui/panels/modules/ElementChildren.h"
#include "ui/panels/modules/base/PanelInactiveOverlay.h"
#include "ui/views/analysis/MultiTrace.h"
#include "ui/views/analysis/SpectrumUI.h"
#include "ui/views/analysis/WaveformView.h"
#include "ui/views/audio-canvas/TimeScale.h"
#include "ui/views/curves/ThresholdGroup.h"
#include "ui/views/meters/ThresholdMeter.h"
#include "ui/views/meters/multi-meter/MultiMeterView.h"
#include "ui/widgets/product/TavroComboBox.h"
#include "ui/widgets/product/TavroSliderGroup.h"
#include "ui/widgets/saffron/SaffronProperMenu.h"
#include "ui/widgets/saffron/SaffronProperOnOffButton.h"
#include "ui/widgets/sliders/SliderGroup.h"

namespace UI {
namespace Panel {

namespace {

// The same name is used at two levels: the module in the element set, and the child inside it that
// does the limiting. Parameters are split between them, so the element passed to paramOf matters.
const char* const kModuleElement = "Maximizer";
const char* const kMaximizerChild = "Maximizer";
const char* const kMinMaxChild = "MinMax";
const char* const kGlobalElement = "Global";
const char* const kSpectrumElement = "Spectrum";
const char* const kVisibleMeter = "Currently Visible Meter";
const char* const kThresholdGroup = "Maximizer Threshold Group";

// Lets callers name the parameter type and skip the null test on the element: a null element gives
// a null parameter. The general form has no body, so a type other than the three below does not
// build.
template <typename P>
P* paramOf(DSP::Element* element, const char* name);
template <>
Controller::BoolParam* paramOf(DSP::Element* element, const char* name) {
  return element ? element->GetBoolController(String(name)) : nullptr;
}
template <>
Controller::EnumParam* paramOf(DSP::Element* element, const char* name) {
  return element ? element->GetEnumController(String(name)) : nullptr;
}
template <>
Controller::FloatParam* paramOf(DSP::Element* element, const char* name) {
  return element ? element->GetFloatController(String(name)) : nullptr;
}

// Runs a reaction; what it throws (a parameter write runs the module's and
// every listener's code) ends there, logged.
template <typename F>
void guarded(const char* what, F&& f) {
  guardedReaction("Maximizer panel", what, std::forward<F>(f));
}

}  // namespace

Limiter::Limiter(Frame* frame, Window* parent, DSP::AutoDSPSet* set, HistoryWindow* history,
                 PulseOverlayTimer* pulseTimer, Util::ConfigFile* preferences, unsigned int index)
    : Base(frame, parent, String("Limiter"), index, history, pulseTimer, preferences), dspSet(set) {
  setLayoutName(String("Maximizer Panel"));
  // A null set leaves both elements null and logs both as missing; the panel is still constructed.
  moduleElement = dspSet ? dspSet->GetElementPointer(String(kModuleElement)) : nullptr;
  globalElement = dspSet ? dspSet->GetElementPointer(String(kGlobalElement)) : nullptr;
  if (!moduleElement) logBindingFailure(String("Element \"%1\" is missing").Arg(String(kModuleElement)));
  if (!globalElement) logBindingFailure(String("Element \"%1\" is missing").Arg(String(kGlobalElement)));
  // Comes last, when the layout name and both element pointers are in place.
  finishInit();
}

Limiter::~Limiter() {
  // The menu lives among the frame's top-level windows: it goes with the
  // panel, unless the frame took it down first.
  contextMenuGone.disconnect();
  // The handler that clears contextMenu is disconnected first, so it does not run during this
  // delete. If the frame destroyed the menu earlier, that handler has already set the pointer to
  // null, and deleting null does nothing.
  delete contextMenu;
  contextMenu = nullptr;
}

// Looked up again on each call and not kept. The child has "Mode" and "Spectral Shaping Style",
// while "Bypass", "Solo Mute" and "Threshold" are read from the module itself.
DSP::Element* Limiter::maximizerElement() const { return namedChild(moduleElement, kMaximizerChild); }

String Limiter::undoPrefix() const { return getProperty<String>("UndoPrefix").value_or(String("")); }

// ---- Construction --------------------------------------------------------------------

void Limiter::onInit() {
  DSP::Element* maximizer = maximizerElement();
  // Logged when the module exists but lacks the child; a missing module was reported by the
  // constructor already.
  if (moduleElement && !maximizer)
    logBindingFailure(String("Element \"%1\" has no child \"%2\"").Arg(String(kModuleElement)).Arg(String(kMaximizerChild)));

  // The typed null states that the missing controller is a bool parameter. The button starts
  // unbound and is hidden at once.
  auto* solo = new SaffronProperOnOffButton(m_pFrame, this, String("Solo OnOffButton"),
                                            static_cast<Controller::BoolParam*>(nullptr));
  solo->hide();
  soloButton = solo;

  // Two lookups with one name: the group "Spectrum" in the element set, then its child "Spectrum",
  // which must be a spectrum meter.
  DSP::Element* spectrumGroup = dspSet ? dspSet->GetElementPointer(String(kSpectrumElement)) : nullptr;
  auto* spectrumMeter =
      dynamic_cast<DSP::Meter::SpectrumMeter::Spectrum*>(namedChild(spectrumGroup, kSpectrumElement));
  if (!spectrumMeter) logBindingFailure(String("The spectrum meter \"Spectrum\" is missing"));
  auto* minMax = dynamic_cast<DSP::Meter::MinMax*>(namedChild(moduleElement, kMinMaxChild));
  auto* maximizerImpl = dynamic_cast<DSP::Maximizer::Maximizer*>(maximizer);
  // The casts give null for an absent element as well as for one of another type, so the test
  // below covers both cases.
  auto* moduleImpl = dynamic_cast<DSP::ElementImpl*>(moduleElement);

  // The trace needs the module, the min/max stream and the gain trace.
  if (minMax && maximizerImpl && moduleImpl && minMax->GetDelegate() && maximizerImpl->GetGainReductionTrace())
    gainReductionTrace = new MultiTrace(m_pFrame, this, String("Limiter Gain Reduction MultiTrace"), moduleImpl,
                                        maximizerImpl->GetGainReductionTrace(), minMax->GetDelegate(), true);
  else
    logBindingFailure(String("The maximizer's gain-reduction trace is left out"));

  // Both pages are added before the stored page is selected further down, so that there is a page
  // to select.
  multiMeterView = new MultiMeterView(m_pFrame, this, String("Limiter panel meter view"));
  multiMeterView->addMeter({gainReductionTrace}, String("Gain Reduction Trace"),
                           String("UI/png/Icons/MiniSpectrumMeters/dyn_spec_curve_active.png"),
                           String("UI/png/Icons/MiniSpectrumMeters/dyn_spec_curve_inactive.png"));
  multiMeterView->addSpectrum(spectrumMeter, {}, String("UI/png/Icons/MiniSpectrumMeters/max_spectrum_button_active.png"),
                              String("UI/png/Icons/MiniSpectrumMeters/max_spectrum_button_inactive.png"),
                              String("Spectrum"));

  // The parameter chooses the page before the page writes the parameter.
  if (auto* visible = paramOf<Controller::EnumParam>(moduleElement, kVisibleMeter)) {
    multiMeterView->selectMeter(visible->get());
    // Connected after the first selection, so restoring the stored page does not write it back to
    // the parameter.
    multiMeterView->selectionChanged.connect(this, [this]() {
      guarded("meter page", [this]() {
        // The module and its parameter are looked up again at each page change, so the handler
        // holds no pointer to either.
        DSP::Element* module = dspSet ? dspSet->GetElementPointer(String(kModuleElement)) : nullptr;
        if (auto* param = paramOf<Controller::EnumParam>(module, kVisibleMeter))
          param->setInOneGesture(multiMeterView->getSelectedMeter());
      });
    });
  } else if (moduleElement) {
    logBindingFailure(String("Parameter \"%1\" of \"%2\" is missing").Arg(String(kVisibleMeter)).Arg(String(kModuleElement)));
  }

  // The handler ignores the value it receives; updateMetersEnabled reads the parameter itself and
  // can therefore also be called without a change.
  if (auto* enable = paramOf<Controller::BoolParam>(globalElement, "Global Enable Meters"))
    enable->valueChanged.connect(this,
                                 [this](const bool&) { guarded("meters", [this]() { updateMetersEnabled(); }); });
  else if (globalElement)
    logBindingFailure(String("Parameter \"Global Enable Meters\" of \"%1\" is missing").Arg(String(kGlobalElement)));
  // The signal reports changes only, so the present state is applied here once. This comes after
  // the trace and the meter view are made, as both receive it.
  updateMetersEnabled();

  // Made without a parent window, so it does not go down with the panel's children and the
  // destructor has to delete it. The destroying handler clears the pointer if it goes earlier, and
  // onMouseRightPress then finds null and does nothing.
  contextMenu = new SaffronProperMenu(m_pFrame, nullptr, String("Multimeter Context Menu"));
  contextMenuGone = contextMenu->getDestroyingSignal().connect(this, [this]() { contextMenu = nullptr; });

  // The overlay is handed the module's bypass parameter, which is null when the module or the
  // parameter is missing.
  inactiveOverlay = new PanelInactiveOverlay(m_pFrame, this, String("%1 Inactive Overlay").Arg(panelName), dspSet,
                                             paramOf<Controller::BoolParam>(moduleElement, "Bypass"));
}

// ---- Layout --------------------------------------------------------------------------

void Limiter::OnLayoutLoaded() {
  Base::OnLayoutLoaded();
  DSP::Element* maximizer = maximizerElement();
  auto* group = findChildAs<ThresholdGroup>(this, String(kThresholdGroup));
  // Without the threshold group the rest of the binding is left out as well: the mode rules, the
  // transient buttons and the mapping of "Character".
  if (!group) return;
  thresholdGroup = group;

  if (ThresholdMeter* meter = group->getMeter()) {
    auto* maximizerImpl = dynamic_cast<DSP::Maximizer::Maximizer*>(maximizer);
    meter->setLatencySource(maximizer);
    // The level and gain reduction readings come from the concrete maximizer; with an element of
    // another type the meter keeps the delegates it had.
    if (maximizerImpl)
      meter->setResultDelegates(maximizerImpl->GetLevelPeakHoldValue(), maximizerImpl->GetGainReductionValue(),
                                maximizerImpl->GetGainReductionPeakHoldValue());
    // Pairs of a meter property and the palette entry that fills it. A colour missing from the
    // palette is set as 0.
    const std::pair<const char*, const char*> colors[] = {{"Level Color", "MaximizerMeterColor"},
                                                          {"Meter Background Color", "ThresholdMeterBackgroundColor"},
                                                          {"Reduction Color", "ClippingColor"}};
    for (const auto& c : colors)
      meter->setProperty<unsigned int>(c.first, getPaletteColor(String(c.second)).value_or(0u));
    if (auto* threshold = paramOf<Controller::FloatParam>(moduleElement, "Threshold")) {
      // The meter takes over the threshold's own limits, so the level and the threshold share one
      // scale: a range of -20 to 0 becomes a level range of -20 to 0.
      const value_range<float> r = threshold->getRange();
      meter->levelRange = value_range<float>(r.min, r.max);
    }
  }

  // Connected once, however often a layout is loaded.
  if (!layoutBound_) {
    // These handlers listen to parameters, which stay when the layout is loaded again, so
    // connecting twice would run the rules twice per change.
    layoutBound_ = true;
    // Each handler takes its own copy of this lambda, which holds nothing but the panel pointer; a
    // reference to the local would dangle once this method returns.
    auto rerun = [this]() { guarded("mode controls", [this]() { updateModeControls(); }); };
    if (auto* p = paramOf<Controller::BoolParam>(maximizer, "Enable Transient Shaping"))
      p->valueChanged.connect(this, [rerun](const bool&) { rerun(); });
    if (auto* p = paramOf<Controller::EnumParam>(maximizer, "Mode"))
      p->valueChanged.connect(this, [rerun](const unsigned int&) { rerun(); });
    if (auto* p = paramOf<Controller::EnumParam>(maximizer, "Spectral Shaping Style"))
      p->valueChanged.connect(this, [rerun](const unsigned int&) { rerun(); });
  }
  // Runs on every load, outside the guard above, because newly loaded controls need the current
  // state even though no parameter has changed.
  updateModeControls();

  // The two transient buttons switch the shaping on and off, through the
  // module's parameter, which forwards to the maximizer's.
  if (auto* shaping = paramOf<Controller::BoolParam>(moduleElement, "Enable Transient Shaping")) {
    // One handler serves both buttons, each with a fixed target value: a click on "On" asks for
    // true whatever the state was, so a second click does not switch the shaping off.
    const std::pair<const char*, bool> switches[] = {{"Transient Emphasis On Button", true},
                                                     {"Transient Emphasis Off Button", false}};
    for (const auto& s : switches)
      if (auto* button = findChildAs<SaffronProperOnOffButton>(this, String(s.first))) {
        // Copied out because the table is local to this block, while the handler lives on with the
        // button.
        const bool value = s.second;
        // After the button's own toggle: the rules put both faces right
        // also when the value did not change.
        button->clicked.connect(this, [this, shaping, value]() {
          guarded("transient shaping", [this, shaping, value]() {
            shaping->setInOneGesture(value);
            updateModeControls();
          });
        });
      }
  }

  // The functions go in as a pair, position to value and value to position. They have to undo one
  // another, or the slider would move to another place when its own value comes back to it.
  if (auto* character = findChildAs<SliderGroup>(this, String("Character")))
    character->setMappingFunctions(&characterPositionToValue, &characterValueToPosition);
}

// Brings the mode boxes and transient buttons in line with the maximizer's parameters. It changes
// no parameter itself, so parameter handlers can call it without setting off another round.
void Limiter::updateModeControls() {
  DSP::Element* maximizer = maximizerElement();
  auto* mode = paramOf<Controller::EnumParam>(maximizer, "Mode");
  // A missing mode parameter is treated as mode 0.
  const unsigned int m = mode ? mode->get() : 0u;
  auto* zav3 = findChildAs<TavroComboBox>(this, String("ZAV 3 Mode"));
  auto* zav4 = findChildAs<TavroComboBox>(this, String("ZAV 4 Style"));
  // Both boxes are required: if one is absent, neither is changed and the transient part below is
  // not reached.
  if (!zav3 || !zav4) return;
  // At most one box is enabled. In mode kZAV4 the "ZAV 4 Style" box is on and "ZAV 3 Mode" off; in
  // a mode that is neither of the two, both are off.
  zav3->setEnabled(m == DSP::Maximizer::Maximizer::kZAV3);
  zav4->setEnabled(m == DSP::Maximizer::Maximizer::kZAV4);

  auto* on = findChildAs<SaffronProperOnOffButton>(this, String("Transient Emphasis On Button"));
  auto* off = findChildAs<SaffronProperOnOffButton>(this, String("Transient Emphasis Off Button"));
  if (!on || !off) return;
  // Reads the maximizer's parameter, while the buttons write the module's. A missing parameter
  // counts as off.
  auto* shaping = paramOf<Controller::BoolParam>(maximizer, "Enable Transient Shaping");
  const bool shapingOn = shaping && shaping->get();
  // The button faces are updated together with the slider group; without the group they keep their
  // state.
  if (auto* emphasis = findChildAs<TavroSliderGroup>(this, String("Transient Emphasis"))) {
    emphasis->setEnabled(shapingOn);
    // The two faces are always opposite: shaping on presses "On" and releases "Off".
    on->setPressed(shapingOn);
    off->setPressed(!shapingOn);
    // Buttons on their own state show it too; a bound button's parameter
    // is left alone.
    if (on->hasDefaultController()) on->setOn(shapingOn);
    if (off->hasDefaultController()) off->setOn(!shapingOn);
    on->invalidate();
    off->invalidate();
  }
}

void Limiter::updateMetersEnabled() {
  auto* enable = paramOf<Controller::BoolParam>(globalElement, "Global Enable Meters");
  // A missing element or parameter means the meters run.
  const bool on = enable ? enable->get() : true;
  // The trace is told directly in addition to the view that shows it. Both pointers are tested, as
  // the trace may have been left out.
  if (gainReductionTrace) gainReductionTrace->setMeterEnabled(on);
  if (multiMeterView) multiMeterView->setMetersEnabled(on);
}

// ---- Window operations -----------------------------------------------------------------

void Limiter::draw(DrawContext& dc) {
  Base::draw(dc);
  Window::draw(dc);
}

bool Limiter::onMouseRightPress(const Point& point, unsigned int) {
  if (!multiMeterView || !contextMenu) return false;
  // The edges count as inside. A press elsewhere returns false, which leaves it unhandled by this
  // panel.
  const Rect& r = multiMeterView->getRect();
  if (point.x < r.left || point.x > r.right || point.y < r.top || point.y > r.bottom) return false;
  // The same menu object is used for each press, so old entries are removed first; otherwise
  // "Spectrum Options" would appear once more each time.
  contextMenu->clear();
  contextMenu->addTextItem(String("Spectrum Options"), nullptr).connect(this, [this]() {
    guarded("spectrum options", [this]() { optionsRequested(1u); });
  });
  contextMenu->popupAt(this, checked_value<Point>(point));
  return true;
}

// ---- Panel operations --------------------------------------------------------------------

void Limiter::resetToDefaults() {
  // The base resets its registered controls, then the module's parameters are reset. The history
  // step comes after both, so one step stands for the whole reset.
  Base::resetToDefaults();
  DSP::ResetElementToDefaults(moduleElement);
  if (historyWindow) historyWindow->addHistoryStep(String("%1 Module Reset").Arg(undoPrefix()));
}

void Limiter::setBypass(bool on) {
  // The parameter is written before the history step is added, so the step follows the new state.
  // The step is added even when there is no such parameter.
  if (auto* bypass = paramOf<Controller::BoolParam>(moduleElement, "Bypass")) bypass->setInOneGesture(on);
  if (historyWindow)
    historyWindow->addHistoryStep(undoPrefix() + String("  Bypass: ") + String(on ? "On" : "Off"));
}

void Limiter::setSoloMute(bool on) {
  if (auto* solo = paramOf<Controller::BoolParam>(moduleElement, "Solo Mute")) solo->setInOneGesture(on);
}

bool Limiter::isBypassed() {
  auto* bypass = paramOf<Controller::BoolParam>(moduleElement, "Bypass");
  // A missing parameter reads as not bypassed; isSoloMuted treats its own parameter the same way.
  return bypass && bypass->get();
}

bool Limiter::isSoloMuted() {
  auto* solo = paramOf<Controller::BoolParam>(moduleElement, "Solo Mute");
  return solo && solo->get();
}

// Keyboard order: the meter view, the mode controls, the two threshold sliders, then the remaining
// controls. The names list is used again for each group, so a call to appendChildrenByName has to
// leave it empty, or earlier names would be looked up a second time.
void Limiter::appendFocusChain(std::vector<Window*>& chain) {
  if (multiMeterView) multiMeterView->appendFocusChain(chain);
  std::vector<String> names;
  for (const char* n : {"Reset PushButton", "ZAV 1 Button", "ZAV 2 Button", "ZAV 3 Button", "ZAV 3 Mode",
                        "ZAV 4 Button", "ZAV 4 Style"})
    names.push_back(String(n));
  appendChildrenByName(names, chain, this);
  // The two sliders are looked up inside the threshold group and not in the panel. Their names
  // begin with the group's own, as in "Maximizer Threshold Group Left Slider".
  if (Window* group = findChildWindow(this, String(kThresholdGroup))) {
    names.push_back(String("%1 Left Slider").Arg(String(kThresholdGroup)));
    names.push_back(String("%1 Right Slider").Arg(String(kThresholdGroup)));
    appendChildrenByName(names, chain, group);
  }
  for (const char* n : {"True Peak Detection", "Character", "Stereo Link", "Transient Emphasis",
                        "Transient Emphasis Off Button", "Transient Emphasis On Button"})
    names.push_back(String(n));
  appendChildrenByName(names, chain, this);
}

void Limiter::onSampleRateChanged(float rate) {
  // The trace is not one of the view's spectra, so it gets the rate by itself, also when there is
  // no meter view.
  if (gainReductionTrace) gainReductionTrace->setSampleRate(rate);
  if (MultiMeterView* view = getMultiMeterView()) {
    for (const auto& spectrum : view->getSpectra()) spectrum->setSampleRate(rate);
    view->setSampleRate(rate);
  }
}

void Limiter::resetMeters() {
  // The trace is reset directly before the meter view resets its own meters; either one can be
  // absent without stopping the other.
  if (gainReductionTrace) gainReductionTrace->reset(false);
  if (multiMeterView) multiMeterView->resetMeters();
}

}  // namespace Panel
}  // namespace UI
