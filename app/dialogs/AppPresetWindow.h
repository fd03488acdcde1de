#pragma once

#include <vector>

#include "TsBase/Util/Signal.h"
#include "ui/panels/presets/TavroGlobalPresetWindow.h"

namespace UI {

// The application's global preset window: its folder is the preference
// "PresetFolder" (the default global folder when that folder is missing).
class AppPresetWindow : public TavroGlobalPresetWindow {
 public:
  AppPresetWindow(Frame* frame, Window* parent, DSP::GlobalBase::GlobalBase* globalElement, Util::ConfigFile* config,
                  Preset::PresetHubBase* hub);
  ~AppPresetWindow() override;

  String getPresetFolder() override;
  void setPresetFolder(const String& folder) override;
  // A new global element (after the module panel was rebuilt) marks the
  // shown preset modified on each change, as do the preset parameters of
  // the whole set.
  virtual void connectGlobalElement(DSP::GlobalBase::GlobalBase* element);

 private:
  Util::ConfigFile* m_pPreferences;
  ScopedConnection m_globalConnection;
  std::vector<ScopedConnection> m_presetParamConnections;
};

}  // namespace UI
