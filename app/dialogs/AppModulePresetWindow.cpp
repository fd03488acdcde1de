/*
 * Narrows the general module preset window to one module, whose index, kept by the base class,
 * selects both the folder preference and the target of the hub call. With no preferences or a
 * negative index, the folder reads as empty and storing it does nothing.
 */
#include "app/dialogs/AppModulePresetWindow.h"

#include "PluginCore/Preset/PresetFolders.h"
#include "PluginCore/Preset/PresetHubBase.h"
#include "TsBase/Util/ConfigFile.h"

namespace UI {

AppModulePresetWindow::AppModulePresetWindow(Frame* frame, Window* parent, Util::ConfigFile* config,
                                             Preset::PresetHubBase* hub, int moduleIndex, const String& moduleName)
    : ModulePresetWindow(frame, parent, config, hub, moduleIndex, moduleName), m_pPreferences(config) {
  // Called from this body, after m_pPreferences is set, because virtual calls made while the base
  // is still being constructed would not reach the overrides below.
  ModulePresetWindow::init();
}

AppModulePresetWindow::~AppModulePresetWindow() = default;

void AppModulePresetWindow::applyPreset(const String& path, const std::shared_ptr<Preset::PresetFileBase>& file) {
  Preset::PresetHubBase* hub = getHub();
  // The sign is tested before the cast, since -1 would turn into a huge unsigned module number.
  if (!file || !hub || getModuleIndex() < 0) return;
  hub->applyModulePreset(static_cast<unsigned>(getModuleIndex()), path, file);
}

String AppModulePresetWindow::getPresetFolder() {
  if (!m_pPreferences || getModuleIndex() < 0) return String();
  return Preset::getModulePresetFolder(*m_pPreferences, static_cast<unsigned>(getModuleIndex()));
}

void AppModulePresetWindow::setPresetFolder(const String& folder) {
  if (m_pPreferences && getModuleIndex() >= 0)
    Preset::setModulePresetFolder(*m_pPreferences, folder, static_cast<unsigned>(getModuleIndex()));
}

}  // namespace UI
