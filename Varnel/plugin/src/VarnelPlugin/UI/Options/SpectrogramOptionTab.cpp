/*
 * Lays out the page from two tables, one for sliders and one for combo boxes, with the 2D/3D
 * button group between them, and binds each widget to a parameter of one of three DSP elements.
 * Widgets are stored in the base's lists by slot, and the later methods find them there. Two state
 * parameters also drive which rows are enabled: their change signals call the update methods,
 * which read the parameter again and don't rely on the signal's value. getParams lists the bound
 * parameters for a reset.
 */
#include "Varnel/plugin/src/VarnelPlugin/UI/Options/SpectrogramOptionTab.h"

#include "Varnel/plugin/src/VarnelPlugin/UI/Options/OptionTabSupport.h"
#include "controller/Param.h"
#include "dsp/element/ElementDispatcher.h"
#include "ui/panels/dialogs/ModuleOptionTab.h"
#include "ui/widgets/BracketSet.h"
#include "ui/widgets/Button.h"
#include "ui/widgets/saffron/SaffronButtonGroup.h"
#include "ui/widgets/saffron/SaffronProperComboBox.h"
#include "ui/widgets/saffron/SaffronProperSliderGroup.h"
#include "ui/widgets/sliders/Slider.h"

namespace UI {
namespace Dialog {
namespace OptionTab {

namespace {

// These two names are constants because each is used in several places: the constructor connects
// to the parameter, and the update methods read it. Both have to reach the same one.
const char* const kIs2D = "Spectrogram Is 2D";
const char* const kShowingTaps = "Spectrogram Showing Sondrels";

// Accepts null, so the update methods can pass a slot without testing it first.
void setEnabledIf(Window* window, bool enabled) {
  if (window) window->setEnabled(enabled);
}

}  // namespace

// The numbers size the base's lists: no dialog buttons, three slider groups, no check boxes, six
// combo boxes and one button group. A new slot needs a larger number here. The element pointers
// are looked up through plugin_, which therefore has to stay declared before them in the class.
Spectrogram::Spectrogram(Frame* frame, Window* parent)
    : Base(frame, parent, String("Spectrogram"), kHelpTopic, 0, 3, 0, 6, 1),
      plugin_(pluginOfFrame(frame)),
      global_(elementOf(plugin_, "Global")),
      spectrogram_(elementOf(plugin_, "Streaming Spectrogram")),
      state_(elementOf(plugin_, "State")) {
  setDynamicLayout(LayoutCodeMade);
  BracketSet* bracket = makeBracket(frame, this, "Spectrogram");

  const struct {
    SliderSlot slot;
    const char* window;
    const char* caption;
    const char* param;
    int decimals;
    float wheelStep;  // 0: none of its own
    const char* tip;
  } sliders[] = {
      {kZoomSlider, "Zoom slider", "Zoom", "Spectrogram Zoom", 3, 0.5f, "Changes the zoom level of the 3D spectrogram"},
      {kHeightSlider, "Height scale", "Height", "Spectrogram Height", 3, 0.1f,
       "Scales the height of the 3D spectrogram"},
      {kHistorySlider, "3D History Slider", "3D History Length [s]", "Spectrogram History Length", 1, 0.0f,
       "Sets the amount of time shown in the 3D spectrogram"},
  };
  // Without the element the slider is still created, with a null parameter, so its slot is filled
  // in either case.
  for (const auto& s : sliders) {
    auto* group = new SaffronProperSliderGroup(
        frame, bracket, String(s.window), String(s.caption), OrientationHorizontal,
        spectrogram_ ? spectrogram_->GetFloatController(String(s.param)) : nullptr);
    group->setDecimalPlaces(s.decimals);
    // A step of 0 leaves the group's own multiplier untouched. In the table this applies to the
    // history slider; zoom gets 0.5 and height 0.1.
    if (s.wheelStep > 0.0f) group->wheelMultiplier = checked_value<float>(s.wheelStep);
    setProductToolTip(group, s.tip);
    sliderGroups[s.slot] = group;
  }

  // The captions go in the order false, true: the parameter says "is 2D", so "3D" stands for
  // false. The tooltips below follow the same order.
  auto* dimension = new SaffronButtonGroup(frame, bracket, String("Dimension Button Group"), SaffronButtonGroup::Dialog,
                                           state_ ? state_->GetBoolController(String(kIs2D)) : nullptr, String("3D"),
                                           String("2D"));
  dimension->setToolTips({productText("Displays a 3D Spectrogram"), productText("Displays a 2D Spectrogram")});
  // getDimensionGroup casts this slot back to a SaffronButtonGroup without a check, so nothing of
  // another type may be put here.
  otherWidgets[0] = dimension;

  const struct {
    ComboSlot slot;
    const char* window;
    const char* label;
    DSP::ElementDispatcher* element;
    const char* param;
    const char* tip;
  } boxes[] = {
      {kFFTSizeCombo, "FFT Size ComboBox", "FFT Size", spectrogram_, "Spectrogram FFT Size",
       "Sets the FFT window size, in samples"},
      {kOverlapCombo, "FFT Overlap ComboBox", "FFT Overlap", spectrogram_, "Spectrogram FFT Overlap",
       "Sets the time overlap of FFT windows"},
      {kMouseCombo, "Mouse Options ComboBox", "Mouse", global_, "Spectrogram Mouse Mode",
       "Changes how the user interacts with the 3D spectrogram"},
      {kScrollSpeedCombo, "2D Scrolling Speed ComboBox", "2D Scroll Speed", state_, "Spectrogram Scroll Speed",
       "Changes the scrolling speed of the 2D spectrogram"},
      {kColorCombo, "Color Scheme ComboBox", "Color Preset", state_, "Spectrogram Color Scheme",
       "Changes the colors used for drawing our spectrogram"},
      {kDetailCombo, "3D Detail ComboBox", "3D Level of Detail", state_, "Spectrogram 3D Render Quality",
       "Changes the amount of detail shown in the 3D spectrogram"},
  };
  // Widgets are created in table order but stored by slot, and the two differ: "FFT Size" comes
  // first and goes to slot 1, while "Color Preset" comes fifth and goes to slot 0.
  for (const auto& b : boxes) {
    auto* box = new SaffronProperComboBox(frame, bracket, String(b.window), String(b.label),
                                          b.element ? b.element->GetEnumController(String(b.param)) : nullptr);
    setProductToolTip(box, b.tip);
    comboBoxes[b.slot] = box;
  }

  // Connecting to the parameters, not to the buttons, means that a change made elsewhere, such as
  // by a reset or in another view, also updates the rows.
  if (state_) {
    if (Controller::BoolParam* p = state_->GetBoolController(String(kIs2D)))
      p->valueChanged.connect(this, [this](const bool&) { updateDimensionControls(); });
    if (Controller::BoolParam* p = state_->GetBoolController(String(kShowingTaps)))
      p->valueChanged.connect(this, [this](const bool&) { updateColorSchemeControl(); });
  }

  setLayoutName(String("Layout_SpectrogramOptionTab"));
  loadLayout();
  // The signals report later changes only, so the starting state is applied by hand. This has to
  // follow the creation of the widgets, as the slots are read here.
  updateDimensionControls();
  updateColorSchemeControl();
}

Spectrogram::~Spectrogram() = default;

SaffronButtonGroup* Spectrogram::getDimensionGroup() const {
  return static_cast<SaffronButtonGroup*>(otherWidgets[0]);
}

void Spectrogram::updateDimensionControls() {
  Controller::BoolParam* p = state_ ? state_->GetBoolController(String(kIs2D)) : nullptr;
  // A missing parameter counts as 3D. With the value true, view3D is false: zoom, height, history,
  // mouse and detail go off and scroll speed goes on.
  const bool view3D = !(p && p->get());
  for (Window* w : {static_cast<Window*>(sliderGroups[kZoomSlider]), static_cast<Window*>(sliderGroups[kHeightSlider]),
                    static_cast<Window*>(sliderGroups[kHistorySlider]), static_cast<Window*>(comboBoxes[kMouseCombo]),
                    static_cast<Window*>(comboBoxes[kDetailCombo])})
    setEnabledIf(w, view3D);
  setEnabledIf(comboBoxes[kScrollSpeedCombo], !view3D);
}

void Spectrogram::updateColorSchemeControl() {
  Controller::BoolParam* p = state_ ? state_->GetBoolController(String(kShowingTaps)) : nullptr;
  // A missing parameter leaves the colour box enabled.
  setEnabledIf(comboBoxes[kColorCombo], !(p && p->get()));
}

void Spectrogram::appendFocusChain(std::vector<Window*>& chain) {
  // The focus goes to the slider inside the group, not to the group itself.
  for (SliderGroup* group : sliderGroups)
    if (group && group->getSlider()) chain.push_back(group->getSlider());
  if (SaffronButtonGroup* dimension = getDimensionGroup()) {
    // Button 1 comes before button 0, so the chain runs against the order in which the captions
    // were given.
    appendExisting(chain, {dimension->getButton(1), dimension->getButton(0)});
  }
  // Written out by slot because the order of the chain is not that of the slot numbers, where the
  // colour box comes first.
  appendExisting(chain, {comboBoxes[kFFTSizeCombo], comboBoxes[kOverlapCombo], comboBoxes[kMouseCombo],
                         comboBoxes[kScrollSpeedCombo], comboBoxes[kColorCombo], comboBoxes[kDetailCombo]});
}

// Looks the elements up again by name and doesn't use the pointers kept from construction. A
// parameter bound to a new row has to be added here too, or Reset will pass it over; entries that
// aren't found are dropped at the end.
Base::ParamList Spectrogram::getParams() {
  DSP::ElementDispatcher* global = elementOf(plugin_, "Global");
  DSP::ElementDispatcher* spectrogram = elementOf(plugin_, "Streaming Spectrogram");
  DSP::ElementDispatcher* state = elementOf(plugin_, "State");
  ParamList params{floatEntry(spectrogram, "Spectrogram Zoom"),
                   floatEntry(spectrogram, "Spectrogram Height"),
                   floatEntry(spectrogram, "Spectrogram History Length"),
                   boolEntry(state, kIs2D),
                   enumEntry(spectrogram, "Spectrogram FFT Size"),
                   enumEntry(spectrogram, "Spectrogram FFT Overlap"),
                   enumEntry(global, "Spectrogram Mouse Mode"),
                   enumEntry(state, "Spectrogram Scroll Speed"),
                   enumEntry(state, "Spectrogram Color Scheme"),
                   enumEntry(state, "Spectrogram 3D Render Quality")};
  return presentEntries(params);
}

}  // namespace OptionTab
}  // namespace Dialog
}  // namespace UI
