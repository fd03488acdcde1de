#include "ui/panels/dialogs/MultibandOptionTabs.h"

#include "controller/Param.h"
#include "dsp/element/ElementDispatcher.h"
#include "ui/widgets/product/TavroCheckBox.h"
#include "ui/widgets/product/TavroComboBox.h"
#include "ui/widgets/product/TavroSliderGroup.h"

namespace UI {
namespace Dialog {
namespace OptionTab {

namespace {

const char* const kCrossoverQ = "Crossover Q";
const char* const kCrossoverType = "Crossover Type";
const char* const kCrossoverBufferSize = "Crossover Buffer Size";

TavroSliderGroup* makeQSlider(Frame* frame, Window* tab, DSP::ElementDispatcher* module) {
  return makeBoundSliderGroup(frame, tab, module, kCrossoverQ, "Crossover Q Slider", "Crossover Q");
}

TavroComboBox* makeBufferSizeCombo(Frame* frame, Window* tab, DSP::ElementDispatcher* module) {
  return makeBoundComboBox(frame, tab, module, kCrossoverBufferSize, "Crossover Buffer Size ComboBox",
                           "Crossover Buffer Size");
}

// Makes the type box and hangs the tab's enable rule on the type's changes;
// the rule runs once when the tab is complete.
template <typename Tab>
TavroComboBox* makeTypeCombo(Frame* frame, Tab* tab, DSP::ElementDispatcher* module) {
  TavroComboBox* box = makeBoundComboBox(frame, tab, module, kCrossoverType, "Crossover Type ComboBox", kCrossoverType);
  if (box)
    module->GetEnumController(String(kCrossoverType))
        ->valueChanged.connect(tab, [tab](const unsigned int& type) { tab->onCrossoverTypeChanged(type); });
  return box;
}

// Without a type setting the digital-only controls stay as made (enabled).
template <typename Tab>
void applyCrossoverRule(Tab* tab, DSP::ElementDispatcher* module) {
  Controller::EnumParam* type = module ? module->GetEnumController(String(kCrossoverType)) : nullptr;
  if (type) tab->onCrossoverTypeChanged(type->get());
}

void enableForDigital(Window* qSlider, Window* bufferSize, unsigned int type) {
  const bool digital = type == kDigitalCrossover;
  if (qSlider) qSlider->setEnabled(digital);
  if (bufferSize) bufferSize->setEnabled(digital);
}

std::vector<SettingRef> crossoverSettings(DSP::ElementDispatcher* module) {
  return {{module, kCrossoverQ, SettingKind::Float},
          {module, kCrossoverType, SettingKind::Enum},
          {module, kCrossoverBufferSize, SettingKind::Enum}};
}

}  // namespace

// ---- Exciter ---------------------------------------------------------------------------

ExciterTab::ExciterTab(Frame* frame, Window* dialog, DSP::ElementDispatcher* exciter)
    : Base(frame, dialog, String("Exciter"), 0, 0, 1, 0, 2, 0), exciter(exciter) {
  sliderGroups[kCrossoverQSlider] = makeQSlider(frame, this, exciter);
  comboBoxes[kCrossoverTypeCombo] = makeTypeCombo(frame, this, exciter);
  comboBoxes[kCrossoverBufferSizeCombo] = makeBufferSizeCombo(frame, this, exciter);
  applyCrossoverRule(this, exciter);
  loadTabLayout(this, "Layout_ExciterOptionTab");
}

ExciterTab::~ExciterTab() = default;

std::vector<Base::ParamRef> ExciterTab::getParams() { return collectSettings(crossoverSettings(exciter)); }

void ExciterTab::appendFocusChain(std::vector<Window*>& chain) {
  appendExisting(chain, {comboBoxes[kCrossoverTypeCombo], comboBoxes[kCrossoverBufferSizeCombo],
                         sliderGroups[kCrossoverQSlider]});
}

void ExciterTab::onCrossoverTypeChanged(unsigned int type) {
  enableForDigital(sliderGroups[kCrossoverQSlider], comboBoxes[kCrossoverBufferSizeCombo], type);
}

// ---- Dynamics --------------------------------------------------------------------------

DynamicsTab::DynamicsTab(Frame* frame, Window* dialog, DSP::ElementDispatcher* dynamics)
    : Base(frame, dialog, String("Dynamics"), 0, 0, 2, 0, 2, 0), dynamics(dynamics) {
  sliderGroups[kLookAheadSlider] =
      makeBoundSliderGroup(frame, this, dynamics, "Lookahead", "Look Ahead Slider", "Look Ahead [ms]");
  sliderGroups[kCrossoverQSlider] = makeQSlider(frame, this, dynamics);
  comboBoxes[kCrossoverTypeCombo] = makeTypeCombo(frame, this, dynamics);
  comboBoxes[kCrossoverBufferSizeCombo] = makeBufferSizeCombo(frame, this, dynamics);
  applyCrossoverRule(this, dynamics);
  loadTabLayout(this, "Layout_DynamicsOptionTab");
}

DynamicsTab::~DynamicsTab() = default;

std::vector<Base::ParamRef> DynamicsTab::getParams() {
  std::vector<SettingRef> settings{{dynamics, "Lookahead", SettingKind::Float}};
  for (const SettingRef& s : crossoverSettings(dynamics)) settings.push_back(s);
  return collectSettings(settings);
}

void DynamicsTab::appendFocusChain(std::vector<Window*>& chain) {
  appendExisting(chain, {sliderGroups[kLookAheadSlider], comboBoxes[kCrossoverTypeCombo],
                         comboBoxes[kCrossoverBufferSizeCombo], sliderGroups[kCrossoverQSlider]});
}

void DynamicsTab::onCrossoverTypeChanged(unsigned int type) {
  enableForDigital(sliderGroups[kCrossoverQSlider], comboBoxes[kCrossoverBufferSizeCombo], type);
}

// ---- Imager ----------------------------------------------------------------------------

ImagerTab::ImagerTab(Frame* frame, Window* dialog, DSP::ElementDispatcher* imager,
                     DSP::ElementDispatcher* audioStreamer)
    : Base(frame, dialog, String("Imager"), 0, 0, 1, 1, 3, 0), imager(imager), audioStreamer(audioStreamer) {
  checkBoxes[kPreventAntiphaseBox] = makeBoundCheckBox(frame, this, imager, "Prevent Antiphase",
                                                       "Prevent Antiphase CheckBox", "Prevent Antiphase");
  sliderGroups[kCrossoverQSlider] = makeQSlider(frame, this, imager);
  comboBoxes[kDetectionMethodCombo] =
      makeBoundComboBox(frame, this, audioStreamer, "Vectorscope Detection Method", "Detection Method ComboBox",
                        "Vectorscope Detection Method");
  comboBoxes[kCrossoverTypeCombo] = makeTypeCombo(frame, this, imager);
  comboBoxes[kCrossoverBufferSizeCombo] = makeBufferSizeCombo(frame, this, imager);
  applyCrossoverRule(this, imager);
  loadTabLayout(this, "Layout_ImagerOptionTab");
}

ImagerTab::~ImagerTab() = default;

std::vector<Base::ParamRef> ImagerTab::getParams() {
  std::vector<SettingRef> settings{{imager, "Prevent Antiphase", SettingKind::Bool},
                                   {audioStreamer, "Vectorscope Detection Method", SettingKind::Enum}};
  for (const SettingRef& s : crossoverSettings(imager)) settings.push_back(s);
  return collectSettings(settings);
}

void ImagerTab::appendFocusChain(std::vector<Window*>& chain) {
  appendExisting(chain, {checkBoxes[kPreventAntiphaseBox], comboBoxes[kDetectionMethodCombo],
                         comboBoxes[kCrossoverTypeCombo], comboBoxes[kCrossoverBufferSizeCombo],
                         sliderGroups[kCrossoverQSlider]});
}

void ImagerTab::onCrossoverTypeChanged(unsigned int type) {
  enableForDigital(sliderGroups[kCrossoverQSlider], comboBoxes[kCrossoverBufferSizeCombo], type);
}

}  // namespace OptionTab
}  // namespace Dialog
}  // namespace UI
