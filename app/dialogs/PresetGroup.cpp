#include "app/dialogs/PresetGroup.h"

#include "app-frame/CommandManager.h"
#include "app/dialogs/AppPresetWindow.h"
#include "dsp/chain/AutoDSPSet.h"
#include "dsp/modules/GlobalElement.h"
#include "ui/cocoa/HostWindow.h"
#include "ui/core/Canvas.h"
#include "ui/core/Frame.h"

namespace UI {

namespace {

const char* const kCommands[][2] = {{"File.Preset Browser", "Preset Browser"},
                                    {"Presets.Next Preset", "Next Preset"},
                                    {"Presets.Previous Preset", "Previous Preset"}};

Command::CommandManager* commandManagerOf(Frame* frame) {
  Canvas* canvas = frame ? frame->getCanvas() : nullptr;
  return canvas ? canvas->getCommandManager() : nullptr;
}

}  // namespace

PresetGroup::PresetGroup(Frame* frame, const String& name, DSP::AutoDSPSet* dspSet, Util::ConfigFile* preferences,
                         Preset::PresetHubBase* hub)
    : TavroPresetGroup(frame, name, dspSet, preferences, hub) {
  if (Command::CommandManager* commands = commandManagerOf(frame)) {
    commands->connectCommand(String(kCommands[0][0]), String(kCommands[0][1]), this, [this]() {
      visibilityChanged(false);
      togglePresetWindow();
      return true;
    });
    commands->connectCommand(String(kCommands[1][0]), String(kCommands[1][1]), this, [this]() {
      selectNextPreset();
      return true;
    });
    commands->connectCommand(String(kCommands[2][0]), String(kCommands[2][1]), this, [this]() {
      selectPreviousPreset();
      return true;
    });
  }
  createWindows(false);
  if (auto* window = getAppPresetWindow()) window->hubPresetLoaded.forwardTo(hubPresetLoaded);
}

PresetGroup::~PresetGroup() {
  if (Command::CommandManager* commands = commandManagerOf(getFrame()))
    for (const auto& command : kCommands) commands->unregisterCommand(String(command[0]));
}

DSP::GlobalBase::GlobalBase* PresetGroup::findGlobalElement() const {
  DSP::AutoDSPSet* set = getDSPSet();
  return set ? set->GlobalChild() : nullptr;
}

PresetWindowBase* PresetGroup::createPresetWindow() {
  Native::HostWindow* host = getHostWindow();
  auto* window = new AppPresetWindow(host ? host->getFrame() : nullptr, nullptr, findGlobalElement(), getPreferences(),
                                     getPresetHub());
  return window;
}

void PresetGroup::connectGlobalElement() {
  DSP::GlobalBase::GlobalBase* element = findGlobalElement();
  AppPresetWindow* window = getAppPresetWindow();
  if (element && window) window->connectGlobalElement(element);
}

AppPresetWindow* PresetGroup::getAppPresetWindow() const { return dynamic_cast<AppPresetWindow*>(getPresetWindow()); }

}  // namespace UI
