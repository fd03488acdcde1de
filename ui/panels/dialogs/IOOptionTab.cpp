/*
 * Makes the output meter follow the input meter: each linked setting that changes on the input is
 * copied one way to the output. The page also shows or hides four named rows to suit the input's
 * display type. The constructor connects both behaviours, and OnLayoutLoaded applies the row
 * choice for the value already set. Without an output meter the rows still follow the input;
 * without an input meter nothing is connected.
 */
#include "ui/panels/dialogs/IOOptionTab.h"

#include "controller/Param.h"
#include "dsp/element/ElementDispatcher.h"

namespace UI {
namespace Dialog {
namespace OptionTab {

namespace {

const char* const kDisplayType = "Display Type";

// Copies each change of the input's setting to the output's, as one
// gesture unless a gesture on the output is under way.
template <typename T>
void linkSetting(Window* tab, Controller::SingleParam<T>* input, Controller::SingleParam<T>* output) {
  if (!input || !output) return;
  // Runs on changes only, so values that already differ stay different until the input next moves.
  // The lambda holds plain pointers, so both parameters must outlive the connection.
  input->valueChanged.connect(tab, [input, output](const T&) { output->setInOneGesture(input->get()); });
}

}  // namespace

// The element is null because the constructor looks each name up on both meters. The list is built
// on the first call and then shared by all tabs.
const std::vector<SettingRef>& IOTab::linkedSettingNames() {
  static const std::vector<SettingRef> settings{
      {nullptr, "Enable", SettingKind::Bool},
      {nullptr, "Enable LUFS", SettingKind::Bool},
      {nullptr, "Show Peak Hold", SettingKind::Bool},
      {nullptr, "Detect Intersample Peaks", SettingKind::Bool},
      {nullptr, kDisplayType, SettingKind::Enum},
      {nullptr, "LUFS Scale Type", SettingKind::Enum},
      {nullptr, "Peak/RMS Scale Type", SettingKind::Enum},
      {nullptr, "K-System Scale Type", SettingKind::Enum},
      {nullptr, "Meter Source", SettingKind::Enum},
      {nullptr, "Peak Hold Time", SettingKind::Enum},
      {nullptr, "RMS Time", SettingKind::Enum},
      {nullptr, "Readout Type", SettingKind::Enum}};
  return settings;
}

IOTab::IOTab(Frame* frame, Window* dialog, const String& tabName, DSP::ElementDispatcher* inputMeter,
             DSP::ElementDispatcher* outputMeter)
    : Base(frame, dialog, tabName, 0, 0, 0, 1, 0, 0), inputMeter(inputMeter), outputMeter(outputMeter) {
  if (inputMeter) {
    for (const SettingRef& s : linkedSettingNames()) {
      const String name(s.name);
      // Kinds other than Bool are looked up as Enum, so a Float entry in the list would need a
      // branch of its own.
      if (s.kind == SettingKind::Bool) {
        linkSetting<bool>(this, inputMeter->GetBoolController(name),
                          outputMeter ? outputMeter->GetBoolController(name) : nullptr);
        continue;
      }
      Controller::EnumParam* input = inputMeter->GetEnumController(name);
      linkSetting<unsigned int>(this, input, outputMeter ? outputMeter->GetEnumController(name) : nullptr);
      // The scales follow the input's display type, with or without an
      // output meter to copy it to.
      if (input && name == String(kDisplayType))
        input->valueChanged.connect(this, [this](const unsigned int& type) { updateScaleVisibility(this, type); });
    }
  }
  loadTabLayout(this, "Layout_IOOptionTab");
}

IOTab::~IOTab() = default;

std::vector<Base::ParamRef> IOTab::getParams() {
  // Lists the input's parameters only, since the links carry changes to the output. Nine of the
  // twelve linked settings appear here.
  return collectSettings({{inputMeter, "Enable", SettingKind::Bool},
                          {inputMeter, "Show Peak Hold", SettingKind::Bool},
                          {inputMeter, "Detect Intersample Peaks", SettingKind::Bool},
                          {inputMeter, kDisplayType, SettingKind::Enum},
                          {inputMeter, "LUFS Scale Type", SettingKind::Enum},
                          {inputMeter, "Meter Source", SettingKind::Enum},
                          {inputMeter, "Peak Hold Time", SettingKind::Enum},
                          {inputMeter, "RMS Time", SettingKind::Enum},
                          {inputMeter, "Readout Type", SettingKind::Enum}});
}

void IOTab::appendFocusChain(std::vector<Window*>&) {}

void IOTab::OnLayoutLoaded() {
  // The base goes first, then the rows get their first state, because valueChanged says nothing
  // about the value the setting already has.
  Base::OnLayoutLoaded();
  Controller::EnumParam* type = inputMeter ? inputMeter->GetEnumController(String(kDisplayType)) : nullptr;
  if (type) updateScaleVisibility(this, type->get());
}

void IOTab::updateScaleVisibility(Window* tab, unsigned int displayType) {
  // A type above 6 leaves the rows as they are. Type 0 shows true peaks and the RMS/Peak scale,
  // type 3 true peaks and the K-System scale, and type 5 the LUFS scale alone.
  if (!tab || displayType > 6) return;
  const bool loudness = displayType >= 4;
  const bool kSystem = displayType == 3;
  const struct {
    const char* name;
    bool shown;
  } rows[] = {{"Detect True Peaks", !loudness},
              {"LUFS Scale", loudness},
              {"K-System Scale", kSystem},
              {"RMS/Peak Scale", !loudness && !kSystem}};
  for (const auto& row : rows) {
    Window* w = tab->findChild(String(row.name));
    // A row that the layout does not contain is skipped and the others are still updated.
    if (!w) continue;
    if (row.shown)
      w->show();
    else
      w->hide();
  }
}

}  // namespace OptionTab
}  // namespace Dialog
}  // namespace UI
