// The suite main window's keyboard commands: each toggles a switch or a
// panel; the keyboard handler binds keys to their ids.
#include <functional>

#include "app-frame/CommandManager.h"
#include "controller/Param.h"
#include "dsp/chain/AutoDSPSet.h"
#include "ui/core/Canvas.h"
#include "ui/panels/main-window/TavroMainWindow.h"

namespace UI {

namespace {

// The bool controller of an element's parameter, looked up when the command
// runs, so that a rebuilt chain's new elements are the ones toggled.
Controller::BoolParam* elementBool(DSP::AutoDSPSet* set, const char* element, const char* param) {
  DSP::Element* e = set ? set->GetElementPointer(String(element)) : nullptr;
  return e ? e->GetBoolController(String(param)) : nullptr;
}

void toggle(Controller::BoolParam* param) {
  if (param) TavroMainWindow::setInOneChange(param, !param->get());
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
  const auto boolToggle = [this](const char* element, const char* param) {
    return [this, element, param]() {
      toggle(elementBool(dspSet, element, param));
      return true;
    };
  };

  const std::vector<String>& ids = keyboardCommandIds();
  const struct {
    const char* name;
    std::function<bool()> handler;
  } rows[] = {
      {"Show Dither", panelToggle(kDitherPanel)},
      {"Bypass Dither", boolToggle("Dither", "Bypass")},
      {"Bypass", boolToggle("Global", "Global Bypass")},
      {"Auto Match Effective Gain",
       [this]() {
         toggle(autoGainLinkedParam());
         return true;
       }},
      {"Sum to Mono", boolToggle("ChannelOps", "Mono")},
      {"Left/Right Swap", boolToggle("ChannelOps", "Switch L/R")},
      {"Help",
       [this]() {
         helpClicked();
         return true;
       }},
      {"Show Codec Preview", panelToggle(kCodecPreviewPanel)},
      {"Bypass Codec Preview", boolToggle("Codec Preview", "Bypass")},
  };
  for (size_t i = 0; i < ids.size(); ++i) commands->connectCommand(ids[i], String(rows[i].name), this, rows[i].handler);
}

}  // namespace UI
