/*
 * Sets up a preset manager for one module by filling in the base group's hooks: the host window
 * name, the place keys and the preset window itself. Hub loads reported by that window are passed
 * on through the group's own signal.
 */
#include "app/dialogs/TavroAppModulePresetGroup.h"

#include "app/dialogs/AppModulePresetWindow.h"
#include "ui/cocoa/HostWindow.h"

namespace UI {

TavroAppModulePresetGroup::TavroAppModulePresetGroup(Frame* frame, const String& name, DSP::AutoDSPSet* dspSet,
                                                     Util::ConfigFile* preferences, Preset::PresetHubBase* hub,
                                                     int moduleIndex, const String& moduleName)
    : TavroPresetGroup(frame, name, dspSet, preferences, hub), m_nModuleIndex(moduleIndex), m_strModuleName(moduleName) {
  // Called here because virtual calls made in the base constructor would not reach these
  // overrides. The module index and name must be set by now, as createPresetWindow reads them.
  createWindows(false);
  if (auto* window = getAppModulePresetWindow()) window->hubPresetLoaded.forwardTo(hubPresetLoaded);
}

TavroAppModulePresetGroup::~TavroAppModulePresetGroup() = default;

String TavroAppModulePresetGroup::getHostWindowName() { return String("Module PresetTool HostWindow"); }
String TavroAppModulePresetGroup::getGeometryKey() { return String("ModulePresetManagerGeometry"); }
String TavroAppModulePresetGroup::getPositionXKey() { return String("ModulePresetManagerX"); }
String TavroAppModulePresetGroup::getPositionYKey() { return String("ModulePresetManagerY"); }

PresetWindowBase* TavroAppModulePresetGroup::createPresetWindow() {
  Native::HostWindow* host = getHostWindow();
  return new AppModulePresetWindow(host ? host->getFrame() : nullptr, nullptr, getPreferences(), getPresetHub(),
                                   m_nModuleIndex, m_strModuleName);
}

AppModulePresetWindow* TavroAppModulePresetGroup::getAppModulePresetWindow() const {
  // Null when there is no preset window or it is of another type.
  return dynamic_cast<AppModulePresetWindow*>(getPresetWindow());
}

}  // namespace UI
