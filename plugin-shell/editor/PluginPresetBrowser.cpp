#include "plugin-shell/editor/PluginPresetBrowser.h"

#include "PluginCore/Plugin.h"
#include "app-frame/CommandManager.h"
#include "dsp/chain/AutoDSPSet.h"
#include "dsp/modules/GlobalElement.h"
#include "plugin-shell/PluginPresets.h"
#include "plugin-shell/ProductTransform.h"
#include "ui/cocoa/HostWindow.h"
#include "ui/core/Canvas.h"
#include "ui/core/Frame.h"

namespace UI {

namespace {

Preset::PresetHubBase* hubOf(Plugin* plugin) {
  auto* transform = plugin ? dynamic_cast<DSP::StudioTransformBase*>(plugin->GetTransform()) : nullptr;
  return transform ? transform->getPresetHub() : nullptr;
}

Util::ConfigFile* preferencesOf(Plugin* plugin) { return plugin ? &plugin->GetPreferences() : nullptr; }

Command::CommandManager* commandManagerOf(Frame* frame) {
  Canvas* canvas = frame ? frame->getCanvas() : nullptr;
  return canvas ? canvas->getCommandManager() : nullptr;
}

}  // namespace

// ---- Window -------------------------------------------------------------------------------

PluginPresetWindow::PluginPresetWindow(Frame* frame, Window* parent, DSP::GlobalBase::GlobalBase* globalElement,
                                       Plugin* plugin, const String& labelImage)
    : TavroGlobalPresetWindow(frame, parent, globalElement, preferencesOf(plugin), hubOf(plugin), labelImage),
      plugin_(plugin) {
  init();
}

PluginPresetWindow::~PluginPresetWindow() = default;

String PluginPresetWindow::getPresetFolder() { return plugin_ ? Preset::getPluginPresetFolder(plugin_) : String(); }

void PluginPresetWindow::setPresetFolder(const String& folder) {
  if (plugin_) Preset::setPluginPresetFolder(plugin_, folder);
}

// ---- Group --------------------------------------------------------------------------------

const char* const PluginPresetGroup::kCommands[3][2] = {{"File.Preset Browser", "Preset Browser"},
                                                        {"Presets.Next Preset", "Next Preset"},
                                                        {"Presets.Previous Preset", "Previous Preset"}};

PluginPresetGroup::PluginPresetGroup(Frame* frame, const String& title, DSP::AutoDSPSet* dspSet, Plugin* plugin,
                                     const String& labelImage)
    : TavroPresetGroup(frame, title, dspSet, preferencesOf(plugin), hubOf(plugin)),
      plugin_(plugin),
      labelImage_(labelImage) {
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
  if (PluginPresetWindow* window = getPluginPresetWindow()) window->hubPresetLoaded.forwardTo(hubPresetLoaded);
}

PluginPresetGroup::~PluginPresetGroup() {
  if (Command::CommandManager* commands = commandManagerOf(getFrame()))
    for (const auto& command : kCommands) commands->unregisterCommand(String(command[0]));
}

PresetWindowBase* PluginPresetGroup::createPresetWindow() {
  DSP::AutoDSPSet* set = getDSPSet();
  Native::HostWindow* host = getHostWindow();
  DSP::GlobalBase::GlobalBase* global = nullptr;
  if (set) {
    global = dynamic_cast<DSP::GlobalBase::GlobalBase*>(set->GetElementPointer(String("Global")));
    if (!global) global = set->GlobalChild();
  }
  return new PluginPresetWindow(host ? host->getFrame() : nullptr, nullptr, global, plugin_, labelImage_);
}

PluginPresetWindow* PluginPresetGroup::getPluginPresetWindow() const {
  return dynamic_cast<PluginPresetWindow*>(getPresetWindow());
}

}  // namespace UI
