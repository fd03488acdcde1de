/*
 * Builds the two equalizer pages by binding named settings of the DSP elements to check boxes,
 * sliders and combo boxes. The constructors do the wiring and load a named layout last; getParams
 * then names the same settings, and appendFocusChain gives the keyboard order. Widgets live in
 * slot lists indexed by the enums of each class, and the two spectrum switches take slots 0 and 1
 * on both pages. The equalizer page also follows its resolution setting to keep the filter length
 * line current.
 */
#include "ui/panels/dialogs/EQOptionTabs.h"

#include "controller/Param.h"
#include "dsp/element/ElementDispatcher.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/product/TavroCheckBox.h"
#include "ui/widgets/product/TavroComboBox.h"
#include "ui/widgets/product/TavroSliderGroup.h"

namespace UI {
namespace Dialog {
namespace OptionTab {

namespace {

// These names are used both to bind a widget and to list its setting in getParams, so one constant
// keeps the two lookups on the same parameter.
const char* const kMusicalUnits = "Musical Units";
const char* const kEQSpectrum = "Enable EQ Spectrum";
const char* const kAltSoloQ = "Alt Solo Q";
const char* const kResolution = "EQ Resolution";

// The two spectrum switches both equalizer pages show first.
void makeSpectrumBoxes(Base& tab, Frame* frame, DSP::ElementDispatcher* spectrum) {
  // Slots 0 and 1 must stay equal to kMusicalUnitsBox and kEQSpectrumBox in both tab classes,
  // whose focus chains read them by those names. The slots are assigned, not appended, so the list
  // needs its room before this runs.
  tab.checkBoxes[0] =
      makeBoundCheckBox(frame, &tab, spectrum, kMusicalUnits, "Musical Units CheckBox", "Show Musical Units");
  tab.checkBoxes[1] =
      makeBoundCheckBox(frame, &tab, spectrum, kEQSpectrum, "Enable EQ Spectrum CheckBox", "Enable Spectrum UI");
}

}  // namespace

// ---- Equalizer -------------------------------------------------------------------------

EQTab::EQTab(Frame* frame, Window* dialog, DSP::ElementDispatcher* equalizer, DSP::ElementDispatcher* postEqualizer,
             DSP::ElementDispatcher* spectrum)
    : Base(frame, dialog, String("Equalizer"), 0, 0, 1, 4, 2, 0),
      equalizer(equalizer),
      postEqualizer(postEqualizer),
      spectrum(spectrum) {
  makeSpectrumBoxes(*this, frame, spectrum);
  checkBoxes[kSoftSaturationBox] =
      makeBoundCheckBox(frame, this, equalizer, "Soft Saturation", "Soft Saturation CheckBox", "Soft Saturation");
  checkBoxes[kExtraCurvesBox] =
      makeBoundCheckBox(frame, this, equalizer, "Show Extra Curves", "Show Extra Curves CheckBox", "Show Extra Curves");
  sliderGroups[kAltSoloQSlider] =
      makeBoundSliderGroup(frame, this, equalizer, kAltSoloQ, "Alt Solo Q Slider", "Alt-Solo Filter Q");
  comboBoxes[kResolutionCombo] = makeBoundComboBox(frame, this, equalizer, kResolution,
                                                   "Frequency Resolution ComboBox", "Frequency Resolution");
  // The parameter is looked up again because the filter length line needs the value itself, not
  // the combo box. It is null without an equalizer, and the line then stays empty.
  Controller::EnumParam* resolution = equalizer ? equalizer->GetEnumController(String(kResolution)) : nullptr;
  // The text does not exist yet at this point; updateFilterSizeText returns on a null text, so a
  // change arriving early does nothing.
  if (resolution)
    resolution->valueChanged.connect(this, [this](const unsigned int& index) { updateFilterSizeText(index); });
  comboBoxes[kBufferSizeCombo] =
      makeBoundComboBox(frame, this, equalizer, "Buffer Size", "Buffer Size ComboBox", "Buffer Size");

  filterSizeText = new Text(frame, this, String("Filter Size Text"), String(), checked_value<unsigned int>(),
                            LayoutFactoryMade, checked_value<Point>(), checked_value<unsigned int>(),
                            checked_value<String>(), true);
  // The connection reports later changes only, so the current index has to be shown once by hand.
  if (resolution) updateFilterSizeText(resolution->get());

  loadTabLayout(this, "Layout_EqualizerOptionTab");
}

EQTab::~EQTab() = default;

int EQTab::getFilterSize(unsigned int resolution) {
  // The index is unsigned, so this one test bounds the shift. Index 0 gives 1024 - 1 = 1023, index
  // 2 gives 4096 - 1 = 4095 and index 4 gives 16384 - 1 = 16383.
  if (resolution > 4) return -1;
  return (1024 << resolution) - 1;
}

void EQTab::updateFilterSizeText(unsigned int resolution) {
  if (!filterSizeText) return;
  const int size = getFilterSize(resolution);
  // An index the resolution cannot take names no length.
  filterSizeText->setText(size < 0 ? String() : String("Filter Size: %1 samples").Arg(size));
}

// Covers the seven element and name pairs that the constructor binds. A control added there needs
// an entry here, with the kind that fits its widget: Bool for a check box, Float for a slider,
// Enum for a combo box.
std::vector<Base::ParamRef> EQTab::getParams() {
  return collectSettings({{spectrum, kMusicalUnits, SettingKind::Bool},
                          {spectrum, kEQSpectrum, SettingKind::Bool},
                          {equalizer, "Soft Saturation", SettingKind::Bool},
                          {equalizer, "Show Extra Curves", SettingKind::Bool},
                          {equalizer, kAltSoloQ, SettingKind::Float},
                          {equalizer, kResolution, SettingKind::Enum},
                          {equalizer, "Buffer Size", SettingKind::Enum}});
}

// The order is that of the keyboard, not of creation: the two combo boxes come first and the
// shared spectrum switches last.
void EQTab::appendFocusChain(std::vector<Window*>& chain) {
  appendExisting(chain, {comboBoxes[kResolutionCombo], comboBoxes[kBufferSizeCombo], checkBoxes[kSoftSaturationBox],
                         sliderGroups[kAltSoloQSlider], checkBoxes[kExtraCurvesBox], checkBoxes[kEQSpectrumBox],
                         checkBoxes[kMusicalUnitsBox]});
}

// ---- Dynamic EQ ------------------------------------------------------------------------

DynamicEQTab::DynamicEQTab(Frame* frame, Window* dialog, DSP::ElementDispatcher* dynamicEQ,
                           DSP::ElementDispatcher* spectrum)
    : Base(frame, dialog, String("Dynamic EQ"), 0, 0, 1, 2, 0, 0), dynamicEQ(dynamicEQ), spectrum(spectrum) {
  makeSpectrumBoxes(*this, frame, spectrum);
  // Uses the same setting name as the equalizer page but asks the dynamic equalizer's element, so
  // the two pages edit separate parameters when they are given separate elements.
  sliderGroups[kAltSoloQSlider] =
      makeBoundSliderGroup(frame, this, dynamicEQ, kAltSoloQ, "Alt Solo Q Slider", "Alt-Solo Filter Q");
  loadTabLayout(this, "Layout_DynamicEQOptionTab");
}

DynamicEQTab::~DynamicEQTab() = default;

std::vector<Base::ParamRef> DynamicEQTab::getParams() {
  return collectSettings({{spectrum, kMusicalUnits, SettingKind::Bool},
                          {spectrum, kEQSpectrum, SettingKind::Bool},
                          {dynamicEQ, kAltSoloQ, SettingKind::Float}});
}

// Runs through the slots backwards, ending with the spectrum switches in the same order as on the
// equalizer page.
void DynamicEQTab::appendFocusChain(std::vector<Window*>& chain) {
  appendExisting(chain, {sliderGroups[kAltSoloQSlider], checkBoxes[kEQSpectrumBox], checkBoxes[kMusicalUnitsBox]});
}

}  // namespace OptionTab
}  // namespace Dialog
}  // namespace UI
