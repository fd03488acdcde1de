// The suite main window's keyboard commands: each toggles a switch or a
// panel; the keyboard handler binds keys to their ids.
#include <functional>

#include "app-frame/CommandManager.h"
#include "controller/Param.h"
#include "dsp/chain/AutoDSPSet.h"
#include "ui/core/Canvas.h"
#include "ui/panels/main-window/TavroMainWindow.h"
#include "ui/widgets/product/TavroOnOffButton.h"
#include "ui/widgets/saffron/SaffronProperOnOffButton.h"

namespace UI {

namespace {

// The bool controller of an element's parameter, looked up when the command
// runs, so that a rebuilt chain's new elements are the ones toggled.
Controller::BoolParam* elementBool(DSP::AutoDSPSet* set, const char* element, const char* param) {
  DSP::Element* e = set ? set->GetElementPointer(String(element)) : nullptr;
  return e ? e->GetBoolController(String(param)) : nullptr;
}

// Toggles the parameter and names the step as a click on the switch's
// button names it ("Mono: On").
void toggle(Controller::BoolParam* param, Window* button) {
  if (!param) return;
  const bool was = param->get();
  TavroMainWindow::setInOneChange(param, !was);
  if (!button || param->get() == was) return;
  const String prefix = button->getProperty<String>("UndoPrefix").value_or(String());
  if (!prefix.IsEmpty()) button->getUndoStepSignal()(String("%1: %2").Arg(prefix).Arg(param->get() ? "On" : "Off"));
}

}  // namespace

const std::vector<String>& TavroMainWindow::keyboardCommandIds() {
  static const std::vector<String> ids = {
      "Audio.Show Dither",         "Audio.Bypass Dither",   "Audio.Bypass", "Audio.Auto Match Effective Gain",
      "Audio.Sum to Mono",         "Audio.Left/Right Swap", "File.Help",    "Audio.Show Codec Preview",
      "Audio.Bypass Codec Preview"};
  return ids;
}

void TavroMainWindow::registerKeyboardCommands() {
  Canvas* canvas = getCanvas();
  Command::CommandManager* commands = canvas ? canvas->getCommandManager() : nullptr;
  if (!commands) return;

  // Shows panel p, or returns from it to the page shown before. Unlike
  // setVisiblePanel, the page left is recorded even when it is Dither or
  // Codec Preview.
  const auto panelToggle = [this](unsigned int p) {
    return [this, p]() {
      const checked_value<unsigned int> current = currentVisiblePanel();
      Controller::EnumParam* currentParam = globalEnum("Currently Visible Panel");
      Controller::EnumParam* previousParam = globalEnum("Previous Visible Panel");
      if (!current.valid() || !currentParam) return true;
      if (current.get() == p) {
        if (previousParam) setInOneChange(currentParam, previousParam->get());
      } else {
        setInOneChange(previousParam, current.get());
        setInOneChange(currentParam, p);
      }
      return true;
    };
  };
  // The switch's button is looked up when the command runs, as the parameter is.
  const auto boolToggle = [this](const char* element, const char* param, std::function<Window*()> button) {
    return [this, element, param, button]() {
      toggle(elementBool(dspSet, element, param), button());
      return true;
    };
  };

  const std::vector<String>& ids = keyboardCommandIds();
  const struct {
    const char* name;
    std::function<bool()> handler;
  } rows[] = {
      {"Show Dither", panelToggle(kDitherPanel)},
      {"Bypass Dither", boolToggle("Dither", "Bypass", [this]() -> Window* { return ditherBypassButton; })},
      {"Bypass", boolToggle("Global", "Global Bypass", [this]() -> Window* { return bypassButton; })},
      {"Auto Match Effective Gain",
       [this]() {
         toggle(autoGainLinkedParam(), autoGainButton);
         return true;
       }},
      {"Sum to Mono", boolToggle("ChannelOps", "Mono", [this]() -> Window* { return monoButton; })},
      {"Left/Right Swap", boolToggle("ChannelOps", "Switch L/R", [this]() -> Window* { return lrSwapButton; })},
      {"Help",
       [this]() {
         helpClicked();
         return true;
       }},
      {"Show Codec Preview", panelToggle(kCodecPreviewPanel)},
      {"Bypass Codec Preview",
       boolToggle("Codec Preview", "Bypass", [this]() -> Window* { return codecPreviewBypassButton; })},
  };
  for (size_t i = 0; i < ids.size(); ++i) commands->connectCommand(ids[i], String(rows[i].name), this, rows[i].handler);
}

}  // namespace UI
