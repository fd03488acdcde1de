// The exciter panel's layout binding (band sliders, band enabling, the
// processing containers) and its operations for the main window: resets,
// bypass and solo, control labels, the meter tick, the sample rate, the
// meter reset and the keyboard focus order.
#include "controller/Param.h"
#include "controller/ParamAdapters.h"
#include "dsp/chain/ElementChainManager.h"
#include "dsp/element/Element.h"
#include "ui/panels/history/HistoryWindow.h"
#include "ui/panels/equalizer/PanelBinding.h"
#include "ui/panels/modules/ExciterPanel.h"
#include "ui/panels/multiband/CrossoverView.h"
#include "ui/panels/multiband/MultibandElementViewController.h"
#include "ui/panels/multiband/ProcessingModeView.h"
#include "ui/views/analysis/SpectrumUI.h"
#include "ui/views/meters/multi-meter/MultiMeterView.h"
#include "ui/widgets/controls/RadioButton.h"
#include "ui/widgets/sliders/SliderGroup.h"

namespace UI {
namespace Panel {

namespace {

// These names serve both the binding in OnLayoutLoaded and the focus order in appendFocusChain, so
// a renamed layout element is changed here once.
const char* const kMainContainer = "Main Processing Container";
const char* const kAuxContainer = "Aux Processing Container";
// Names as the main container has them; appendFocusChain puts "Aux: " in front for the aux
// container's buttons.
const char* const kModeButtons[] = {"Warm Mode Button",   "Retro Mode Button",  "Tape Mode Button",
                                    "Tube Mode Button",   "Triode Mode Button", "Dual Triode Mode Button"};

// Returns null for a missing child and for a child of another type; the log line tells the two
// apart. With no container it stays silent, because OnLayoutLoaded has already logged the
// container and a line per slider would add nothing.
SliderGroup* findSlider(Window* container, const String& name) {
  Window* w = container ? container->findChild(name) : nullptr;
  auto* slider = dynamic_cast<SliderGroup*>(w);
  if (container && !slider)
    logBindingFailure(String("Band slider \"%1\" is %2").Arg(name).Arg(String(w ? "not a slider group" : "missing")));
  return slider;
}

}  // namespace

// Each band takes two neighbouring slots, amount then mix, so band 2's mix is at 2 * 2 + 1 = 5 in
// either list. Path 0 reads floatControls and any other path auxBandSliders. An index past the end
// gives null, as does a slot whose slider is absent, so callers test the result.
SliderGroup* Exciter::bandSlider(unsigned int path, unsigned int band, bool mix) const {
  const size_t index = 2 * band + (mix ? 1 : 0);
  if (path == 0) return index < floatControls.size() ? dynamic_cast<SliderGroup*>(floatControls[index]) : nullptr;
  return index < auxBandSliders.size() ? auxBandSliders[index] : nullptr;
}

// ---- Layout binding ------------------------------------------------------------------

void Exciter::OnLayoutLoaded() {
  layoutLoaded = true;
  // Cuts the handlers of an earlier load first; otherwise a slider that survives a reload would
  // select its band twice per change.
  layoutConnections.clear();
  Window* main = findChild(String(kMainContainer));
  Window* aux = findChild(String(kAuxContainer));
  if (!main) logBindingFailure(String("\"Main Processing Container\" is missing"));
  if (!aux) logBindingFailure(String("\"Aux Processing Container\" is missing"));

  for (unsigned int b = 0; b < maxBands; ++b) {
    // Layout names count bands from 1, the code from 0: index 0 looks up "Amount Slider Band 1".
    const unsigned int n = b + 1;
    SliderGroup* sliders[4] = {findSlider(main, String("Amount Slider Band %1").Arg(n)),
                               findSlider(main, String("Mix Slider Band %1").Arg(n)),
                               findSlider(aux, String("Aux: Amount Slider Band %1").Arg(n)),
                               findSlider(aux, String("Aux: Mix Slider Band %1").Arg(n))};
    // Both lists must already hold 2 * maxBands entries, as these writes do not grow them. With
    // four bands the last pass, b = 3, fills slots 6 and 7. A slider that was not found is stored
    // as null, which keeps the later slots at their index.
    floatControls[2 * b] = sliders[0];
    floatControls[2 * b + 1] = sliders[1];
    auxBandSliders[2 * b] = sliders[2];
    auxBandSliders[2 * b + 1] = sliders[3];
    for (SliderGroup* slider : sliders) {
      if (!slider) continue;
      // Any value change the slider signals selects its band, on the aux path as on the main one.
      // The band controller is tested when the signal comes, not when the handler is made.
      layoutConnections.emplace_back(slider->valueChanged.connect(this, [this, b]() {
        if (bandController) bandController->SelectBand(b);
      }));
      // A slider that goes before the panel leaves the lists.
      layoutConnections.emplace_back(slider->getDestroyingSignal().connect(this, [this, slider]() {
        // The slot is set to null and not erased: bandSlider computes positions, so erasing would
        // shift the sliders of all later bands.
        for (auto& entry : floatControls)
          if (entry == slider) entry = nullptr;
        for (auto& entry : auxBandSliders)
          if (entry == slider) entry = nullptr;
      }));
    }
    // The handler ignores the value it is handed and lets enableBand read the bypass again,
    // because the band count has a say in the result too.
    if (Controller::BoolParam* bypass = bandController ? bandController->GetBandBypassController(b) : nullptr)
      layoutConnections.emplace_back(bypass->valueChanged.connect(this, [this, b](const bool&) { enableBand(b); }));
    enableBand(b);
  }
  // Buttons of an earlier load must let go of their adapters before new ones are made for both
  // containers.
  unbindOversampleButtons();
  bindOversampleButtons(main, String(""));
  bindOversampleButtons(aux, String("Aux: "));
  if (bandController)
    layoutConnections.emplace_back(bandController->bandCountChanged.connect(this, [this]() { enableAllBands(); }));

  const unsigned int mode = moduleEnum("Processing Mode");
  if (processingModeView) processingModeView->setMode(mode);
  // Mode 0 shows the main controls whatever the mid/side selection holds. With mode 1 and
  // selection 1 the aux controls show; with mode 0 and selection 1 the main ones do.
  const bool mainShown = moduleEnum("Mid/Side Selection") == 0 || mode == 0;
  // The view gets its mode first and then the selection. Without a view the panel switches its
  // controls itself, so a layout load ends with one of the two sets chosen either way.
  if (processingModeView) {
    if (mainShown)
      processingModeView->mainControlSelected();
    else
      processingModeView->auxControlSelected();
  } else if (mainShown) {
    showMain();
  } else {
    showAux();
  }
  // Raising the signal runs the enableAllBands handler connected above and also reaches whatever
  // else listens for the band count. Without a controller there is no signal, so the call is made
  // directly.
  if (bandController)
    bandController->bandCountChanged();
  else
    enableAllBands();
}

// The prefix goes before the parameter name and the button names alike: "Aux: " leads to "Aux:
// Oversample" and "Aux: Oversample On Button". A missing parameter is logged, a missing button is
// passed over.
void Exciter::bindOversampleButtons(Window* container, const String& prefix) {
  if (!container || !moduleElement) return;
  Controller::BoolParam* oversample = moduleElement->GetBoolController(prefix + String("Oversample"));
  if (!oversample) {
    logBindingFailure(String("Parameter \"%1Oversample\" of \"Exciter\" is missing").Arg(prefix));
    return;
  }
  oversampleAdapters.emplace_back(new Controller::BoolToEnum(oversample, 1u, 0u));
  // The raw pointer stays good when the vector grows, since the vector moves the owning pointers
  // and not the adapters. Both buttons of a container share this one adapter.
  Controller::BoolToEnum* adapter = oversampleAdapters.back().get();
  // The layout numbers the buttons: off 0, on 1.
  const char* const names[] = {"Oversample Off Button", "Oversample On Button"};
  for (unsigned int value = 0; value < 2; ++value) {
    auto* button = dynamic_cast<RadioButton*>(container->findChild(prefix + String(names[value])));
    if (!button) continue;
    button->setParam(adapter);
    oversampleButtons.push_back(button);
    // Clears the entry of a button that goes first, so that unbindOversampleButtons does not call
    // into a deleted window.
    layoutConnections.emplace_back(button->getDestroyingSignal().connect(this, [this, button]() {
      for (RadioButton*& entry : oversampleButtons)
        if (entry == button) entry = nullptr;
    }));
  }
}

// The order matters: the buttons hold plain pointers to the adapters, so they are detached before
// the adapters are destroyed.
void Exciter::unbindOversampleButtons() {
  for (RadioButton* button : oversampleButtons)
    if (button) button->setParam(nullptr);
  oversampleButtons.clear();
  oversampleAdapters.clear();
}

// A missing controller or bypass parameter counts as not bypassed, so the band stays usable.
bool Exciter::bandBypassed(unsigned int band) const {
  Controller::BoolParam* bypass = bandController ? bandController->GetBandBypassController(band) : nullptr;
  return bypass && bypass->get();
}

// Main and aux sliders get the same state, whichever set is showing, so switching between them
// needs no update here.
void Exciter::setBandEnabled(unsigned int band, bool enabled) {
  for (unsigned int path = 0; path < 2; ++path)
    for (bool mix : {false, true})
      if (SliderGroup* slider = bandSlider(path, band, mix)) slider->setEnabled(enabled);
}

unsigned int Exciter::bandsInUse() const {
  // Without a band controller only the first band is in use.
  return bandController ? bandController->GetNumBands() : 1u;
}

// A band at or above the count stays disabled whatever its bypass.
void Exciter::enableBand(unsigned int band) { setBandEnabled(band, band < bandsInUse() && !bandBypassed(band)); }

// Runs to maxBands and not to the count, so bands dropped by a lower count are disabled too. With
// four bands and a count of 2, bands 0 and 1 follow their bypass while 2 and 3 go off.
void Exciter::enableAllBands() {
  for (unsigned int b = 0; b < maxBands; ++b) enableBand(b);
}

// ---- Operations ------------------------------------------------------------------------

void Exciter::draw(DrawContext& dc) {
  Base::draw(dc);
  Window::draw(dc);
}

void Exciter::updateMeters() {
  if (bandController) bandController->UpdateLearning();
}

void Exciter::resetToDefaults() {
  if (moduleElement) DSP::ResetElementToDefaults(moduleElement);
  // Added after the reset, so the step follows the changed values.
  if (historyWindow) historyWindow->addHistoryStep(String("%1 Module Reset").Arg(getPanelUndoPrefix()));
}

void Exciter::resetAllToDefaults() {
  // Only the registered controls: the base's own reset, not the panel's.
  Base::resetToDefaults();
  if (historyWindow) historyWindow->addHistoryStep(String("%1 Module Hard Reset").Arg(getPanelUndoPrefix()));
}

void Exciter::setBypass(bool on) {
  if (historyWindow)
    historyWindow->addHistoryStep(
        String("%1 Bypass: %2").Arg(getModuleShortName(panelIndex)).Arg(String(on ? "On" : "Off")));
}

void Exciter::setSoloMute(bool on) {
  if (Controller::BoolParam* mute = moduleElement ? moduleElement->GetBoolController(String("Solo Mute")) : nullptr)
    mute->setInOneGesture(on);
}

// The parity matches the slot order of the band sliders: slot 4 is an amount, slot 5 a mix. The
// label does not name the band.
void Exciter::getControlLabel(unsigned int index, String& label, String& unit) {
  label = getModuleShortName(panelIndex) + String(index % 2 == 0 ? " Amount" : " Mix");
  unit = String("%");
}

void Exciter::onSampleRateChanged(float rate) {
  if (!multiMeterView) return;
  for (const std::shared_ptr<SpectrumUI>& spectrum : multiMeterView->getSpectra()) spectrum->setSampleRate(rate);
}

void Exciter::resetMeters() {
  if (multiMeterView) multiMeterView->resetMeters();
}

void Exciter::appendFocusChain(std::vector<Window*>& chain) {
  if (multiMeterView) multiMeterView->appendFocusChain(chain);
  if (crossoverView) crossoverView->appendFocusChain(chain);

  std::vector<String> names;
  // The names list is shared by all groups. When a parent is missing it is emptied here, or the
  // next group would look up these names under its own parent.
  const auto append = [&](std::initializer_list<const char*> list, const Window* parent) {
    for (const char* name : list) names.emplace_back(name);
    if (parent)
      appendChildrenByName(names, chain, parent);
    else
      names.clear();
  };
  append({"Stereo Mode Selection", "Mid/Side Mode Selection", "Mid/Side Main Power Button",
          "Mid/Side Main Solo Button", "Mid/Side Main Control Button", "Mid/Side Link Controls Button",
          "Mid/Side Aux Control Button", "Mid/Side Aux Power Button", "Mid/Side Aux Solo Button"},
         findChild(String("Exciter Processing Mode View")));
  append({"Reset PushButton"}, this);

  for (unsigned int path = 0; path < 2; ++path) {
    const String prefix(path == 0 ? "" : "Aux: ");
    Window* container = findChild(String(path == 0 ? kMainContainer : kAuxContainer));
    Window* modes = container ? container->findChild(prefix + String("Exciter Mode View")) : nullptr;
    // The mode buttons are looked up inside their mode view, the oversample buttons directly in
    // the container, so a missing mode view still leaves the latter in the chain.
    if (modes) {
      for (const char* name : kModeButtons) names.push_back(prefix + String(name));
      appendChildrenByName(names, chain, modes);
    }
    if (container) {
      names = {prefix + String("Oversample Off Button"), prefix + String("Oversample On Button")};
      appendChildrenByName(names, chain, container);
    }
  }

  // The order goes band by band: main amount, main mix, aux amount, aux mix, then the next band.
  // Disabled sliders are added too; four complete bands give 16 entries.
  for (unsigned int b = 0; b < maxBands; ++b)
    for (unsigned int path = 0; path < 2; ++path)
      for (bool mix : {false, true})
        if (SliderGroup* slider = bandSlider(path, b, mix)) chain.push_back(slider);
}

}  // namespace Panel
}  // namespace UI
