#pragma once

#include "ui/panels/presets/ModulePresetWindow.h"

namespace UI {

// A module's preset window in the application: the module's folder
// preference, and a chosen preset applied to that module only.
class AppModulePresetWindow : public ModulePresetWindow {
 public:
  AppModulePresetWindow(Frame* frame, Window* parent, Util::ConfigFile* config, Preset::PresetHubBase* hub,
                        int moduleIndex, const String& moduleName);
  ~AppModulePresetWindow() override;

  void applyPreset(const String& path, const std::shared_ptr<Preset::PresetFileBase>& file) override;
  String getPresetFolder() override;
  void setPresetFolder(const String& folder) override;

 private:
  Util::ConfigFile* m_pPreferences;
};

}  // namespace UI
