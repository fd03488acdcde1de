/*
 * Builds the equaliser panel and points its one set of controls at either the main or the aux
 * parameters. The constructor makes the children, attaches the element and then asks for the
 * layout; once that is loaded, the controls are bound and the windows stacked. A change of mode or
 * selection runs updateProcessingMode, which picks the channel for the label, the controls and the
 * spectrum together. The element can go away while the view lives, so its pointer is cleared on
 * destruction and looked up again when the sample rate changes.
 */
#include "ui/panels/modules/VintageEQView.h"

#include "controller/Param.h"
#include "dsp/chain/AutoDSPSet.h"
#include "dsp/chain/CompositeElement.h"
#include "dsp/chain/ElementChainManager.h"
#include "dsp/meters/SpectrumMeter.h"
#include "dsp/modules/TavroVintageEQ.h"
#include "ui/panels/equalizer/DynamicMidSideLabel.h"
#include "ui/panels/equalizer/PanelBinding.h"
#include "ui/panels/modules/ElementChildren.h"
#include "ui/panels/modules/VintageEQCurve.h"
#include "ui/panels/modules/base/PanelBase.h"
#include "ui/panels/modules/base/PanelInactiveOverlay.h"
#include "ui/panels/multiband/FrequencyGrid.h"
#include "ui/panels/multiband/ProcessingModeView.h"
#include "ui/views/analysis/SpectrumUI.h"
#include "ui/widgets/product/FrequencySelectionGroup.h"
#include "ui/widgets/sliders/SliderGroup.h"

namespace UI {
namespace View {

namespace {

const char* const kElement = "Vintage EQ";
const unsigned kPanelIndex = 12;

// Each name plus " Selection Group" becomes the name of a child window, so these must agree with
// the window names in kBindings and kViewFocusNames.
const char* const kFrequencySwitches[] = {"EQP Low Frequency", "EQP High Boost Frequency",
                                          "EQP High Atten Frequency", "MEQ Low Frequency",
                                          "MEQ Mid Frequency", "MEQ High Frequency"};

// One row ties a child window to a parameter. The flag picks both the widget type and the
// parameter type: a FrequencySelectionGroup with an EnumParam, or a SliderGroup with a FloatParam.
struct Binding {
  const char* window;
  bool frequencyGroup;
  // Without the aux prefix, which bindControls puts in front when the second channel is selected.
  const char* parameter;
  // %1 takes the module's short name and %2 the channel infix. The infix brings its own trailing
  // space, so "%1 %2Low Cut" ends in "S/R Low Cut" for aux and in plain "Low Cut" for main.
  const char* undo;
};

const Binding kBindings[] = {
    {"EQP Low Frequency Selection Group", true, "EQP Low Frequency", "%1 %2Low Freq"},
    {"EQP High Boost Frequency Selection Group", true, "EQP High Boost Frequency", "%1 %2High Boost Freq"},
    {"EQP High Atten Frequency Selection Group", true, "EQP High Atten Frequency", "%1 %2High Cut Freq"},
    {"MEQ Low Frequency Selection Group", true, "MEQ Low Frequency", "%1 %2Low-Mid Freq"},
    {"MEQ Mid Frequency Selection Group", true, "MEQ Mid Frequency", "%1 %2Mid Freq"},
    {"MEQ High Frequency Selection Group", true, "MEQ High Frequency", "%1 %2High-Mid Freq"},
    {"Low Boost Slider", false, "EQP Low Boost", "%1 %2Low Boost"},
    {"Low Cut Slider", false, "EQP Low Atten", "%1 %2Low Cut"},
    {"High Boost Slider", false, "EQP High Boost", "%1 %2High Boost"},
    {"High Q Slider", false, "EQP High Boost Q", "%1 %2High Q"},
    {"High Cut Slider", false, "EQP High Atten", "%1 %2High Cut"},
    {"Low-Mid Boost Slider", false, "MEQ Low Boost", "%1 %2Low-Mid Boost"},
    {"Mid Cut Slider", false, "MEQ Mid Cut", "%1 %2Mid Cut"},
    {"High-Mid Boost Slider", false, "MEQ High Boost", "%1 %2High-Mid Boost"},
};

// Looked up below the "Processing Mode View" child, not directly below this view.
const char* const kModeFocusNames[] = {
    "Stereo Mode Selection",         "Mid/Side Mode Selection",       "Left/Right Mode Selection",
    "Mid/Side Main Power Button",    "Mid/Side Main Solo Button",     "Mid/Side Main Control Button",
    "Mid/Side Link Controls Button", "Mid/Side Aux Control Button",   "Mid/Side Aux Power Button",
    "Mid/Side Aux Solo Button",      "Left/Right Main Power Button",  "Left/Right Main Solo Button",
    "Left/Right Main Control Button", "Left/Right Link Controls Button", "Left/Right Aux Control Button",
    "Left/Right Aux Power Button",   "Left/Right Aux Solo Button"};

// The order here is the order in which the names are handed to the focus chain.
const char* const kViewFocusNames[] = {"Reset PushButton",
                                       "EQP Low Frequency Selection Group",
                                       "Low Boost Slider",
                                       "Low Cut Slider",
                                       "EQP High Boost Frequency Selection Group",
                                       "High Boost Slider",
                                       "High Q Slider",
                                       "EQP High Atten Frequency Selection Group",
                                       "High Cut Slider",
                                       "MEQ Low Frequency Selection Group",
                                       "Low-Mid Boost Slider",
                                       "MEQ Mid Frequency Selection Group",
                                       "Mid Cut Slider",
                                       "MEQ High Frequency Selection Group",
                                       "High-Mid Boost Slider"};

template <size_t N>
std::vector<String> names(const char* const (&list)[N]) {
  return std::vector<String>(std::begin(list), std::end(list));
}

}  // namespace

template <class W>
void VintageEQView::forgetWhenGone(W*& window) {
  if (!window) return;
  W** slot = &window;
  windowConnections.emplace_back(window->getDestroyingSignal().connect(this, [slot]() { *slot = nullptr; }));
}

// Whatever is missing leaves out only what needs it.
VintageEQView::VintageEQView(Frame* frame, Window* parent, const String& name, DSP::DSPSetBase* dspSet)
    : BaseView(frame, parent, name), set(dspSet) {
  resetUndoPrefix = Panel::getModuleShortName(kPanelIndex);
  auto* autoSet = dynamic_cast<DSP::AutoDSPSet*>(set);
  DSP::TavroVintageEQ* module = findElement();
  // Without the set or the element the view stays empty: no children are made and no layout is
  // requested.
  if (!autoSet || !module) {
    Panel::logBindingFailure(String("The view \"%1\" has no \"Vintage EQ\" element").Arg(name));
    return;
  }
  element = module;

  // The groups are not kept in members; bindControls finds them again by window name.
  for (const char* sw : kFrequencySwitches) {
    if (Controller::EnumParam* param = module->GetEnumController(String(sw)))
      new FrequencySelectionGroup(frame, this, String("%1 Selection Group").Arg(String(sw)), param);
    else
      Panel::logBindingFailure(String("Parameter \"%1\" of \"Vintage EQ\" is missing").Arg(String(sw)));
  }

  // The grid uses the spectrum's frequency scale, so without the meter neither of the two is made.
  if (DSP::Meter::SpectrumMeter::Spectrum* meter = Panel::spectrumMeterOf(autoSet)) {
    spectrum = new SpectrumUI(frame, this, String("%1 Spectrum").Arg(name), meter->GetSampleRate(), meter, nullptr,
                              nullptr);
    forgetWhenGone(spectrum);
    grid = new FrequencyGrid(frame, this, "VintageEQSpectrumGrid");
    forgetWhenGone(grid);
    grid->SetFrequencyScale(spectrum->freqScale);
    grid->lower(spectrum);
    grid->setFrequencies({100.0f, 200.0f, 500.0f, 1000.0f, 2000.0f, 5000.0f, 10000.0f});
  } else {
    Panel::logBindingFailure(String("The spectrum meter \"Spectrum\" is missing"));
  }

  curve = new VintageEQCurve(frame, this, "VintageEQCurve", module);
  forgetWhenGone(curve);
  modeLabel = new DynamicMidSideLabel(frame, this, "Spectrum Processing Mode Label");
  forgetWhenGone(modeLabel);
  processingModeView = new ProcessingModeView(frame, this, "Processing Mode View");
  processingModeView->setModuleUndoPrefix(Panel::getModuleShortName(kPanelIndex));
  forgetWhenGone(processingModeView);
  // Runs after the curve is made with the same element, so the curve is not given it a second
  // time.
  attachElement(module);

  // The controls above exist before the layout is requested, so OnLayoutLoaded can find and bind
  // them.
  setDynamicLayout(LayoutFactoryMade);

  DSP::Element* global = autoSet->GetElementPointer(String("Global"));
  if (Controller::BoolParam* meters = global ? global->GetBoolController(String("Global Enable Meters")) : nullptr)
    metersConnection = meters->valueChanged.connect(this, [this](const bool&) { updateMetersEnabled(); });
  else
    Panel::logBindingFailure(String("Parameter \"Global Enable Meters\" of \"Global\" is missing"));
  // The signal reports changes, so the present value has to be applied once by hand.
  updateMetersEnabled();
}

VintageEQView::~VintageEQView() = default;

// Asks the set afresh on each call instead of using the stored pointer, which is how
// onSampleRateChanged notices a replaced element. Gives null if the set has another type or the
// element is absent.
DSP::TavroVintageEQ* VintageEQView::findElement() const {
  auto* autoSet = dynamic_cast<DSP::AutoDSPSet*>(set);
  return autoSet ? dynamic_cast<DSP::TavroVintageEQ*>(autoSet->GetElementPointer(String(kElement))) : nullptr;
}

// Moves the view to another element, or to none. The old watches go first, then the old overlay,
// which is tied to the previous element's bypass. With null it stops there, leaving the view
// without element watches or overlay.
void VintageEQView::attachElement(DSP::TavroVintageEQ* module) {
  elementConnections.clear();
  element = module;
  // Remembers where the old overlay lay, so that its replacement takes the same place. On the
  // first call there is no old overlay and the bounds are left alone.
  checked_value<Rect> overlayRect;
  if (inactiveOverlay) {
    overlayRect = checked_value<Rect>(inactiveOverlay->getRect());
    delete inactiveOverlay;
    inactiveOverlay = nullptr;
  }
  if (!module) return;
  elementConnections.emplace_back(module->GetDestroyedSignal().connect(this, [this]() {
    // From here on updateProcessingMode returns early, until an element is attached again.
    element = nullptr;
    elementConnections.clear();
  }));
  // All three lead to the same update, because the mode decides which of the two selections
  // counts.
  for (const char* mode : {"Mid/Side Selection", "Left/Right Selection", "Processing Mode"}) {
    if (Controller::EnumParam* param = module->GetEnumController(String(mode)))
      elementConnections.emplace_back(
          param->valueChanged.connect(this, [this](const unsigned&) { updateProcessingMode(); }));
    else
      Panel::logBindingFailure(String("Parameter \"%1\" of \"Vintage EQ\" is missing").Arg(String(mode)));
  }
  if (curve && curve->getElement() != module) curve->setElement(module);
  // The overlay watches the module's bypass: one per element.
  inactiveOverlay = new PanelInactiveOverlay(getFrame(), this, String("%1 Inactive Overlay").Arg(getName()),
                                             dynamic_cast<DSP::AutoDSPSet*>(set),
                                             module->GetBoolController(String("Bypass")));
  forgetWhenGone(inactiveOverlay);
  if (overlayRect) inactiveOverlay->setBounds(*overlayRect);
}

void VintageEQView::OnLayoutLoaded() {
  updateProcessingMode();
  Window* dividers = findChild(String("Dividers"));
  // The dividers are lowered before the background image, so that the image ends up beneath them.
  if (dividers) dividers->lower();
  if (Window* background = findChild(String("Vintage Background Image"))) background->lower();
  if (element && processingModeView)
    processingModeView->setMode(element->GetEnumParamValue(DSP::kUIThread, String("Processing Mode")));
  // The grid copies the spectrum's bounds, so it has to wait until the layout has placed the
  // spectrum.
  if (grid && spectrum) {
    const Rect& r = spectrum->getRect();
    grid->setBounds(r.left, r.top, spectrum->getWidth(), spectrum->getHeight());
    grid->lower(spectrum);
  }
  if (inactiveOverlay) inactiveOverlay->updateVisibility();
}

// Mode 0 shows channel 0, mode 1 channel 0 or 1 by the mid/side selection, and mode 2 channel 2 or
// 3 by the left/right selection. For example, mode 2 with a left/right selection of 1 gives
// channel 3, the parameter prefix "Aux: " and the undo infix "S/R ".
void VintageEQView::updateProcessingMode() {
  if (!element) return;
  Controller::EnumParam* modeParam = element->GetEnumController(String("Processing Mode"));
  if (!modeParam) return;
  const unsigned mode = modeParam->get();
  if (modeLabel) modeLabel->setProcessingMode(mode);
  const String auxPrefix = String("%1: ").Arg(String("Aux"));
  const String auxInfix("S/R ");
  // A missing selection parameter counts as 0, which selects the main channel.
  auto selection = [this](const char* name) {
    Controller::EnumParam* p = element->GetEnumController(String(name));
    return p ? p->get() : 0u;
  };
  unsigned channel = 0;
  bool aux = false;
  switch (mode) {
    case 0:
      break;
    case 1:
      aux = selection("Mid/Side Selection") != 0;
      channel = aux ? 1 : 0;
      break;
    case 2:
      aux = selection("Left/Right Selection") != 0;
      channel = aux ? 3 : 2;
      break;
    default:
      // For any other mode the controls keep the parameters they were last bound to.
      if (spectrum) spectrum->setChannel(0);
      placeModeLabel();
      return;
  }
  if (modeLabel) {
    if (aux)
      modeLabel->showSecondChannel();
    else
      modeLabel->showFirstChannel();
  }
  bindControls(aux ? auxPrefix : String(""), aux ? auxInfix : String(""));
  if (spectrum) spectrum->setChannel(channel);
  // Comes last because the label is aligned by its right edge, so its width must already suit the
  // mode and channel set above.
  placeModeLabel();
}

void VintageEQView::placeModeLabel() {
  if (!modeLabel || !spectrum) return;
  // With a spectrum whose right is 599 and a label 100 wide, left becomes 600 - 6 - 100 = 494 and
  // the label covers columns 494 to 593.
  const Rect& s = spectrum->getRect();
  // The label's last column lies 6 columns left of the spectrum's last one.
  modeLabel->setPosition(s.right + 1 - 6 - modeLabel->getWidth(), modeLabel->getRect().top);
  modeLabel->setPosition(modeLabel->getRect().left, s.top + 6);
}

// Each row on its own: a missing control or parameter is logged and skipped.
void VintageEQView::bindControls(const String& prefix, const String& undoInfix) {
  const String shortName = Panel::getModuleShortName(kPanelIndex);
  for (const Binding& row : kBindings) {
    // For the low boost this gives "controller.VintageEQ-Linked.EQP Low Boost" for main and
    // "controller.VintageEQ-Linked.Aux: EQP Low Boost" for aux.
    const String path = String("controller.VintageEQ-Linked.%1%2").Arg(prefix).Arg(String(row.parameter));
    const String undo = String(row.undo).Arg(shortName).Arg(undoInfix);
    if (row.frequencyGroup) {
      auto* group = Panel::findChildAs<FrequencySelectionGroup>(this, String(row.window));
      if (!group) continue;
      auto* param = Panel::resolveKeyPath<Controller::EnumParam>(this, path);
      if (!param) continue;
      group->setParam(param);
      setUndoPrefixAndUnits(group, undo, String(""));
    } else {
      auto* slider = Panel::findChildAs<SliderGroup>(this, String(row.window));
      if (!slider) continue;
      auto* param = Panel::resolveKeyPath<Controller::FloatParam>(this, path);
      if (!param) continue;
      slider->setParam(param);
      setUndoPrefixAndUnits(slider, undo, String(""));
    }
  }
}

void VintageEQView::updateMetersEnabled() {
  if (!spectrum) return;
  auto* autoSet = dynamic_cast<DSP::AutoDSPSet*>(set);
  DSP::Element* global = autoSet ? autoSet->GetElementPointer(String("Global")) : nullptr;
  Controller::BoolParam* meters = global ? global->GetBoolController(String("Global Enable Meters")) : nullptr;
  // If the parameter can't be found, the meters are switched off.
  spectrum->setMetersEnabled(meters ? meters->get() : false);
}

void VintageEQView::appendFocusChain(std::vector<Window*>& chain) {
  // The mode buttons come before the equaliser controls in the chain.
  std::vector<String> modeNames = names(kModeFocusNames);
  appendChildrenByName(modeNames, chain, findChild(String("Processing Mode View")));
  std::vector<String> viewNames = names(kViewFocusNames);
  appendChildrenByName(viewNames, chain, this);
}

void VintageEQView::onSampleRateChanged(float rate) {
  DSP::TavroVintageEQ* module = findElement();
  // Since destruction clears the stored pointer, a new element differs from it even at the same
  // address. The curve is checked separately, because it drops its element by a watch of its own.
  if (module != element || (module && curve && curve->getElement() != module)) {
    attachElement(module);
    updateProcessingMode();
    // Attaching may have made a new overlay after the layout was loaded, so its visibility is set
    // here as OnLayoutLoaded does for the first one.
    if (inactiveOverlay) inactiveOverlay->updateVisibility();
  }
  if (spectrum) spectrum->setSampleRate(rate);
  // The curve takes the element's own rate, while the spectrum takes the rate passed in.
  if (curve && module) curve->setSampleRate(module->GetSampleRate());
}

void VintageEQView::resetToDefaults() {
  // Does nothing when the set has no such element.
  if (DSP::TavroVintageEQ* module = findElement()) DSP::ResetElementToDefaults(module);
}

}  // namespace View
}  // namespace UI
