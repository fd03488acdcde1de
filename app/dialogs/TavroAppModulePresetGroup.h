#pragma once

#include "ui/panels/presets/TavroPresetGroup.h"

namespace UI {

class AppModulePresetWindow;

// The preset manager of one module: its own host window name and place keys
// (shared by every module's manager), a 400 x 420 panel and an
// AppModulePresetWindow over the module's hub.
class TavroAppModulePresetGroup : public TavroPresetGroup {
 public:
  TavroAppModulePresetGroup(Frame* frame, const String& name, DSP::AutoDSPSet* dspSet, Util::ConfigFile* preferences,
                            Preset::PresetHubBase* hub, int moduleIndex, const String& moduleName);
  ~TavroAppModulePresetGroup() override;

  String getHostWindowName() override;  // "Module PresetTool HostWindow"
  String getGeometryKey() override;     // "ModulePresetManagerGeometry"
  String getPositionXKey() override;    // "ModulePresetManagerX"
  String getPositionYKey() override;    // "ModulePresetManagerY"
  PresetWindowBase* createPresetWindow() override;
  Size getMinimumSize() override { return Size(400, 420); }

  int getModuleIndex() const { return m_nModuleIndex; }
  const String& getModuleName() const { return m_strModuleName; }
  AppModulePresetWindow* getAppModulePresetWindow() const;

 private:
  int m_nModuleIndex;
  String m_strModuleName;
};

}  // namespace UI
