/*
 * Shows the tape module's spectrum with a frequency grid, its response curve and the inactive
 * overlay. The view keeps no pointers to these windows: they are made under fixed names and found
 * again by name, which lets a rebuild replace them freely. Construction makes the windows, applies
 * the layout and then follows the meters switch. A change of sample rate deletes and remakes the
 * windows on the set's new elements, carrying over their places and looks.
 */
#include "ui/panels/modules/VintageTapeView.h"

#include <map>

#include "controller/Param.h"
#include "dsp/chain/AutoDSPSet.h"
#include "dsp/chain/CompositeElement.h"
#include "dsp/chain/ElementChainManager.h"
#include "dsp/meters/SpectrumMeter.h"
#include "dsp/modules/TavroVintageTape.h"
#include "ui/panels/equalizer/PanelBinding.h"
#include "ui/panels/modules/ElementChildren.h"
#include "ui/panels/modules/VintageTapeCurve.h"
#include "ui/panels/modules/base/PanelBase.h"
#include "ui/panels/modules/base/PanelInactiveOverlay.h"
#include "ui/panels/multiband/FrequencyGrid.h"
#include "ui/views/analysis/SpectrumUI.h"

namespace UI {
namespace View {

namespace {

// The view's page in the main window's stack.
const unsigned kPanelIndex = 11;

const char* const kElement = "Vintage Tape";
// These names tie creation, later lookups and the rebuild together; a window made under another
// name would be skipped by all of them.
const char* const kSpectrumName = "VintageTapeSpectrumView";
const char* const kGridName = "VintageTapeSpectrumGrid";
const char* const kCurveName = "VintageTapeCurve";

// The order here is the order in which the controls join the focus chain.
const char* const kFocusNames[] = {"Reset PushButton",   "InputSlider",       "BiasSlider",
                                   "Speed15RadioButton", "Speed30RadioButton", "HarmonicsSlider",
                                   "LowEmphasisSlider",  "HighEmphasisSlider"};

}  // namespace

// A missing element or meter leaves out only what needs it.
VintageTapeView::VintageTapeView(Frame* frame, Window* parent, const String& name, DSP::DSPSetBase* dspSet)
    : BaseView(frame, parent, name), set(dspSet) {
  // Set ahead of the check, so that the view has its prefix even when it ends up without a DSP
  // set.
  resetUndoPrefix = Panel::getModuleShortName(kPanelIndex);
  auto* autoSet = dynamic_cast<DSP::AutoDSPSet*>(set);
  if (!autoSet) {
    Panel::logBindingFailure(String("The view \"%1\" has no DSP set").Arg(name));
    return;
  }
  makeMeterArea(autoSet);
  setDynamicLayout(LayoutFactoryMade);
  connectMetersSwitch();
}

// Each window depends on its own source: the spectrum on the meter, the curve on a tape element of
// the right class, the overlay on the element under that name, the grid on the spectrum. The order
// of creation matters for what lies over what.
void VintageTapeView::makeMeterArea(DSP::AutoDSPSet* autoSet) {
  Frame* frame = getFrame();
  DSP::Element* tape = autoSet->GetElementPointer(String(kElement));

  SpectrumUI* spectrum = nullptr;
  if (DSP::Meter::SpectrumMeter::Spectrum* meter = Panel::spectrumMeterOf(autoSet))
    spectrum = new SpectrumUI(frame, this, String(kSpectrumName), meter->GetSampleRate(), meter, nullptr, nullptr);
  else
    Panel::logBindingFailure(String("The spectrum meter \"Spectrum\" is missing"));

  // Over the spectrum, under the overlay.
  if (auto* module = dynamic_cast<DSP::TavroVintageTape*>(tape))
    new VintageTapeCurve(frame, this, String(kCurveName), module);

  // The plain element is enough here, as only its "Bypass" switch is passed on.
  if (tape)
    new PanelInactiveOverlay(frame, this, String("%1 Inactive Overlay").Arg(getName()), autoSet,
                             tape->GetBoolController(String("Bypass")));
  else
    Panel::logBindingFailure(String("The view \"%1\" has no \"Vintage Tape\" element").Arg(getName()));

  if (spectrum) {
    auto* grid = new FrequencyGrid(frame, this, String(kGridName));
    grid->SetFrequencyScale(spectrum->freqScale);
    // The grid is made last because it needs the spectrum's scale, so it has to be moved down
    // beneath the spectrum explicitly.
    grid->lower(spectrum);
    grid->setFrequencies({100.0f, 200.0f, 500.0f, 1000.0f, 2000.0f, 5000.0f, 10000.0f});
  }
}

void VintageTapeView::connectMetersSwitch() {
  // Disconnecting first means that a set without the switch leaves no link to the previous
  // "Global" element.
  metersConnection.disconnect();
  auto* autoSet = dynamic_cast<DSP::AutoDSPSet*>(set);
  DSP::Element* global = autoSet ? autoSet->GetElementPointer(String("Global")) : nullptr;
  if (Controller::BoolParam* meters = global ? global->GetBoolController(String("Global Enable Meters")) : nullptr)
    metersConnection = meters->valueChanged.connect(this, [this](const bool&) { updateMetersEnabled(); });
  updateMetersEnabled();
}

// The new rate is not used directly; the spectrum reads it from its meter and the curve from its
// element.
void VintageTapeView::onSampleRateChanged(float) {
  auto* autoSet = dynamic_cast<DSP::AutoDSPSet*>(set);
  if (!autoSet) return;
  const String names[] = {String(kSpectrumName), String(kGridName), String(kCurveName),
                          String("%1 Inactive Overlay").Arg(getName())};
  // Each new window takes the old one's place and the look the layout gave
  // it (the grid's and the curve's colour, the curve's thickness).
  struct Kept {
    Rect bounds;
    // Both values may be empty, so one record suits all four windows, including those without a
    // colour or a thickness.
    checked_value<unsigned int> color;
    checked_value<float> thickness;
  };
  std::map<String, Kept> kept;
  for (const String& name : names)
    if (Window* w = findChild(name)) {
      // All reads come before the delete, and the delete before makeMeterArea, so that the names
      // are free for the new windows.
      kept[name] = {w->getRect(), w->getProperty<unsigned int>("Color"), w->getProperty<float>("Curve Thickness")};
      delete w;
    }
  makeMeterArea(autoSet);
  for (const String& name : names) {
    Window* w = findChild(name);
    auto it = kept.find(name);
    // A window that could not be remade is passed over, and one that had no predecessor keeps the
    // bounds it was made with.
    if (!w || it == kept.end()) continue;
    w->setBounds(it->second.bounds);
    if (it->second.color) w->setProperty<unsigned int>("Color", *it->second.color);
    // The curve adds this property in its constructor, so it is there to be set; the test skips a
    // window that lacks it.
    if (it->second.thickness && w->findProperty("Curve Thickness"))
      w->setProperty<float>("Curve Thickness", *it->second.thickness);
  }
  Window* spectrum = findChild(String(kSpectrumName));
  Window* grid = findChild(String(kGridName));
  if (spectrum && grid) grid->lower(spectrum);
  // Comes last because updateMetersEnabled finds the spectrum by name and must reach the new one,
  // which has not yet been told the state of the switch.
  connectMetersSwitch();
}

VintageTapeView::~VintageTapeView() = default;

// Without the switch the meters are off. Nothing happens while the spectrum is missing, as there
// is nothing to pass the state to.
void VintageTapeView::updateMetersEnabled() {
  auto* spectrum = Panel::findChildAs<SpectrumUI>(this, String(kSpectrumName));
  auto* autoSet = dynamic_cast<DSP::AutoDSPSet*>(set);
  if (!spectrum || !autoSet) return;
  DSP::Element* global = autoSet->GetElementPointer(String("Global"));
  Controller::BoolParam* meters = global ? global->GetBoolController(String("Global Enable Meters")) : nullptr;
  spectrum->setMetersEnabled(meters ? meters->get() : false);
}

void VintageTapeView::OnLayoutLoaded() {
  Window* background = findChild(String("Vintage Background Image"));
  if (!background) return;
  // The background goes down before the grid is put beneath the spectrum, so that the later move
  // settles the grid's place.
  background->lower();
  Window* spectrum = findChild(String(kSpectrumName));
  if (!spectrum) return;
  // The curve lies over the spectrum, whatever the layout says of its place.
  const Rect& r = spectrum->getRect();
  if (Window* curve = findChild(String(kCurveName)))
    curve->setBounds(r.left, r.top, spectrum->getWidth(), spectrum->getHeight());
  Window* grid = findChild(String(kGridName));
  if (!grid) return;
  // The grid uses the spectrum's frequency scale, so it needs the same left edge and width for its
  // lines to meet the right columns.
  grid->setBounds(r.left, r.top, spectrum->getWidth(), spectrum->getHeight());
  grid->lower(spectrum);
}

void VintageTapeView::appendFocusChain(std::vector<Window*>& chain) {
  std::vector<String> names(std::begin(kFocusNames), std::end(kFocusNames));
  appendChildrenByName(names, chain, this);
}

// The element is looked up at the time of the call, so a reset after a rebuild acts on the current
// one; without it the call does nothing.
void VintageTapeView::resetToDefaults() {
  auto* autoSet = dynamic_cast<DSP::AutoDSPSet*>(set);
  if (!autoSet) return;
  if (auto* tape = dynamic_cast<DSP::ElementDispatcher*>(autoSet->GetElementPointer(String(kElement))))
    DSP::ResetElementToDefaults(tape);
}

}  // namespace View
}  // namespace UI
