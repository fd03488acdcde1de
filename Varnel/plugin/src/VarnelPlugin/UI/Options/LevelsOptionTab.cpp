/*
 * Builds the Levels page in two brackets, one for the peak and K-System meters and one for
 * loudness, and binds its controls to parameters. The meter type belongs to the "Global" element,
 * while the other settings belong to "Input/Output Level". The meter type also decides which of
 * two scale combo boxes is visible: the constructor connects its change signal to updateScaleBoxes
 * and calls that once itself. Widgets are filed in slots, which the focus order and the scale
 * switch read later.
 */
#include "Varnel/plugin/src/VarnelPlugin/UI/Options/LevelsOptionTab.h"

#include "Varnel/plugin/src/VarnelPlugin/UI/Options/OptionTabSupport.h"
#include "controller/Param.h"
#include "dsp/element/ElementDispatcher.h"
#include "ui/panels/dialogs/ModuleOptionTab.h"
#include "ui/widgets/BracketSet.h"
#include "ui/widgets/controls/MultiText.h"
#include "ui/widgets/saffron/SaffronButtonGroup.h"
#include "ui/widgets/saffron/SaffronDialogButton.h"
#include "ui/widgets/saffron/SaffronProperCheckBox.h"
#include "ui/widgets/saffron/SaffronProperComboBox.h"

namespace UI {
namespace Dialog {
namespace OptionTab {

namespace {

// Elements and parameters are found by these exact strings. A misspelt name would still compile
// and would show up just as a control without its parameter.
const char* const kGlobal = "Global";
const char* const kLevel = "Input/Output Level";
const char* const kLevelType = "Level Type";
const char* const kScaleBox = "Levels Scale Type ComboBox";
const char* const kKSystemBox = "Levels K-System Scale Type ComboBox";

// A missing element gives a null controller instead of a crash, so the page can be built without a
// plug-in. The enum version below follows the same rule.
Controller::BoolParam* boolParam(DSP::ElementDispatcher* element, const char* name) {
  return element ? element->GetBoolController(String(name)) : nullptr;
}

Controller::EnumParam* enumParam(DSP::ElementDispatcher* element, const char* name) {
  return element ? element->GetEnumController(String(name)) : nullptr;
}

SaffronProperCheckBox::Traits checkBoxTraits() {
  SaffronProperCheckBox::Traits traits;
  traits.inverted = false;
  traits.linkOverlay = false;
  traits.filledImage = true;
  return traits;
}

// Passes each text through productText and keeps the order, because the button groups take their
// tooltips as a list.
std::vector<String> productTexts(std::initializer_list<const char*> texts) {
  std::vector<String> out;
  for (const char* t : texts) out.push_back(productText(t));
  return out;
}

}  // namespace

// The numbers 3, 0, 2, 4, 2 agree with the buttons, sliders, check boxes, combo boxes and button
// groups filed below. Adding a control to a new slot means raising the matching number.
Levels::Levels(Frame* frame, Window* parent)
    : Base(frame, parent, String("Levels"), kHelpTopic, 3, 0, 2, 4, 2),
      plugin_(pluginOfFrame(frame)),
      global_(elementOf(plugin_, kGlobal)),
      level_(elementOf(plugin_, kLevel)) {
  setDynamicLayout(LayoutCodeMade);

  // The bracket is a parameter here because combo boxes go into both brackets. The controller
  // comes from level_, so this helper does not suit a "Global" parameter.
  const auto combo = [&](Window* bracket, unsigned int slot, const char* name, const char* label, const char* param,
                         const char* tip) {
    auto* box = new SaffronProperComboBox(frame, bracket, String(name), String(label), enumParam(level_, param));
    setProductToolTip(box, tip);
    comboBoxes[slot] = box;
  };
  // Reads levelBracket_ when it is called, not when it is defined, so the bracket must be made
  // before the first stepper.
  const auto stepper = [&](unsigned int slot, const char* name, const char* param, const char* tip) {
    auto* button = new SaffronDialogButton(frame, levelBracket_, String(name), enumParam(level_, param), String());
    setProductToolTip(button, tip);
    buttons[slot] = button;
  };
  const auto checkBox = [&](Window* bracket, unsigned int slot, const char* name, const char* label,
                            const char* param) {
    auto* box = new SaffronProperCheckBox(frame, bracket, String(name), String(label), boolParam(level_, param),
                                          checkBoxTraits());
    checkBoxes[slot] = box;
    // Returned so that the caller can add the tooltip, and in one case adjust the label first.
    return box;
  };

  // ---- Peak+RMS / K-System --------------------------------------------------------------
  levelBracket_ = makeBracket(frame, this, "Peak+RMS / K-System", "Peak+RMS/K-System Bracket Set");
  // Bound to global_, unlike the rest of the page. Value 1 is K-System, as updateScaleBoxes relies
  // on, and the tooltips follow the same order with Peak+RMS first.
  auto* meterType = new SaffronButtonGroup(frame, levelBracket_, String("Levels Meter Type ButtonGroup"),
                                           SaffronButtonGroup::Dialog, enumParam(global_, kLevelType));
  meterType->setToolTips(productTexts(
      {"This meter mode displays a lower bright bar representing the average level (RMS) and a higher dimmer bar "
       "representing peak level.",
       "This meter mode uses a method of measuring loudness proposed by mastering engineer Dunmere incorporating "
       "psychoacoustic knowledge"}));
  otherWidgets[kMeterTypeGroup] = meterType;

  setProductToolTip(checkBox(levelBracket_, kShowPeakHoldBox, "Levels Show Peak Hold CheckBox", "Show peak hold",
                             "Show Peak Hold"),
                    "Turns on or off the peak hold display for the level meters");
  combo(levelBracket_, kScaleCombo, kScaleBox, "Scale", "Peak/RMS Scale Type",
        "Sets whether decibels are evenly spaced on the I/O meter scale");
  // Carries the same "Scale" label as the combo box above. The two are alternatives, and
  // updateScaleBoxes leaves just one of them showing.
  combo(levelBracket_, kKSystemScaleCombo, kKSystemBox, "Scale", "K-System Scale Type",
        "Sets the K-System metering scale, see the %1 documentation for more information");
  stepper(kPeakHoldTimeButton, "Levels Peak Hold Time Button", "Peak Hold Time",
          "Select between specific hold times in milliseconds, or Infinite, where the peak is held indefinitely");
  stepper(kRMSTimeButton, "Levels RMS Time Button", "RMS Time",
          "Effective window length for RMS calculations, affects meter fall-off speed");
  stepper(kReadoutTypeButton, "Levels Readout Type Button", "Readout Type",
          "Controls the numeric display on top of the meters");

  // ---- Loudness -------------------------------------------------------------------------
  loudnessBracket_ = makeBracket(frame, this, "Loudness");
  // A two-button group on a boolean parameter: the captions and the tooltips both put the ungated
  // choice first, so the two lists must be kept in the same order.
  auto* gate = new SaffronButtonGroup(frame, loudnessBracket_, String("LUFS Gate Type ButtonGroup"),
                                      SaffronButtonGroup::Dialog, boolParam(level_, "Enable LUFS gate"),
                                      String("Gate Off: BS.1770-1"), String("Gate On: BS.1770-2"));
  gate->setToolTips(productTexts({"Uses BS.1770-1 standard of loudness calculation which is ungated",
                                  "Uses BS.1770-2 standard of loudness calculation which is gated"}));
  otherWidgets[kGateGroup] = gate;

  combo(loudnessBracket_, kLoudnessRangeCombo, "Program Loudness Scale Type ComboBox", "Range", "LUFS Scale Type",
        "Range of displayed loudness levels");
  combo(loudnessBracket_, kTargetCombo, "Program Loudness Target Type ComboBox", "Scale", "LUFS Target Type",
        "Sets whether displayed loudness levels are relative to the user target level, or absolute in LUFS");
  SaffronProperCheckBox* automation =
      checkBox(loudnessBracket_, kAutomationOutputBox, "Loudness Automation Output Enable CheckBox",
               "Enable Sending\nAutomation Data", "Enable Loudness Automation Output");
  // The caption holds a line break, so this label has two lines and needs its own spacing. A check
  // box without a label window skips the adjustment.
  if (MultiText* label = automation->getLabelWindow()) {
    label->setLineSpacing(2);
    // The label keeps the height it had at the check box's own spacing:
    // fit it again, or the second line is cut off.
    automation->fitToLabel();
  }
  setProductToolTip(automation,
                    "Allows %1 to send automation data about the loudness of your audio to a track in your DAW");

  // Listens to the parameter, not the button group, so a meter type changed from elsewhere
  // switches the scale boxes too.
  if (Controller::EnumParam* type = enumParam(global_, kLevelType))
    type->valueChanged.connect(this, [this](const unsigned int&) { updateScaleBoxes(); });

  setLayoutName(String("Layout_LevelsOptionTab"));
  loadLayout();
  // Called once by hand because the connection reports later changes only, and after loadLayout so
  // that the visibility set here is the final one.
  updateScaleBoxes();
}

Levels::~Levels() = default;

// The cast is unchecked and holds because the constructor puts nothing but button groups in these
// two slots. A different widget type stored there would break it.
SaffronButtonGroup* Levels::getButtonGroup(GroupSlot slot) const {
  return static_cast<SaffronButtonGroup*>(otherWidgets[slot]);
}

// Any value other than 1, or a missing parameter, counts as Peak+RMS, so one scale box is shown
// even without the "Global" element.
void Levels::updateScaleBoxes() {
  Controller::EnumParam* type = enumParam(global_, kLevelType);
  const bool kSystem = type && type->get() == 1;
  // Pairs each box with its wanted state. Type 1 gives the Peak/RMS box false and the K-System box
  // true; type 0 gives the reverse.
  const struct {
    Window* box;
    bool shown;
  } rows[] = {{comboBoxes[kScaleCombo], !kSystem}, {comboBoxes[kKSystemScaleCombo], kSystem}};
  for (const auto& row : rows) {
    // Leaves a box alone when it is absent or already in the wanted state, so show and hide are
    // called on real changes only.
    if (!row.box || row.box->isVisible() == row.shown) continue;
    if (row.shown)
      row.box->show();
    else
      row.box->hide();
  }
}

// The order of the calls is the focus order, from the first bracket to the second. Both scale
// boxes are listed, including the one currently hidden.
void Levels::appendFocusChain(std::vector<Window*>& chain) {
  // Puts a group's individual buttons in the chain, in index order, instead of the group window,
  // so each button can take the focus by itself. A missing group or button is skipped.
  const auto appendGroup = [&chain](SaffronButtonGroup* group) {
    if (!group) return;
    std::vector<Window*> members;
    group->getButtonsByIndex(members);
    for (Window* w : members)
      if (w) chain.push_back(w);
  };
  appendGroup(getButtonGroup(kMeterTypeGroup));
  appendExisting(chain, {checkBoxes[kShowPeakHoldBox], comboBoxes[kScaleCombo], comboBoxes[kKSystemScaleCombo],
                         buttons[kPeakHoldTimeButton], buttons[kRMSTimeButton], buttons[kReadoutTypeButton]});
  appendGroup(getButtonGroup(kGateGroup));
  appendExisting(chain, {comboBoxes[kLoudnessRangeCombo], comboBoxes[kTargetCombo], checkBoxes[kAutomationOutputBox]});
}

Base::ParamList Levels::getParams() {
  // Looked up by name each time: the elements answer for the current set.
  DSP::ElementDispatcher* global = elementOf(plugin_, kGlobal);
  DSP::ElementDispatcher* level = elementOf(plugin_, kLevel);
  // One entry from "Global" and ten from the level element. Both scale types are included
  // whichever meter type is active, so the list does not depend on what the page shows. A setting
  // added to the page needs an entry here as well.
  ParamList params{enumEntry(global, kLevelType),
                   boolEntry(level, "Show Peak Hold"),
                   enumEntry(level, "Peak/RMS Scale Type"),
                   enumEntry(level, "K-System Scale Type"),
                   enumEntry(level, "Peak Hold Time"),
                   enumEntry(level, "RMS Time"),
                   enumEntry(level, "Readout Type"),
                   enumEntry(level, "LUFS Scale Type"),
                   boolEntry(level, "Enable LUFS gate"),
                   enumEntry(level, "LUFS Target Type"),
                   boolEntry(level, "Enable Loudness Automation Output")};
  return presentEntries(params);
}

}  // namespace OptionTab
}  // namespace Dialog
}  // namespace UI
