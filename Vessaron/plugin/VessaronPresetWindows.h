#pragma once

// The suite editor's module preset managers (one per module, all at one
// saved place) and its options dialog.

#include "TsBase/Util/String.h"
#include "ui/panels/dialogs/options/OptionsDialog.h"
#include "ui/panels/presets/ModulePresetWindow.h"
#include "ui/panels/presets/TavroPresetGroup.h"

class Plugin;

namespace UI {

// The suite's module table, by module index.
struct VessaronModuleRow {
  const char* moduleKey;   // also the folder preference's first level
  const char* labelImage;  // the picture of the module's preset window
};
constexpr unsigned kVessaronModuleCount = 11;
const VessaronModuleRow& vessaronModuleRow(unsigned moduleIndex);

// A module's preset window in the suite: a loaded preset goes to the hub's
// module-preset load, and the folder lives under "<module key>/PresetFolder"
// in the plug-in's preferences.
class VessaronModulePresetWindow : public ModulePresetWindow {
 public:
  VessaronModulePresetWindow(Frame* frame, Window* parent, Util::ConfigFile* config, Preset::PresetHubBase* hub,
                             Plugin* plugin, int moduleIndex, const String& labelImage);
  ~VessaronModulePresetWindow() override;

  void applyPreset(const String& path, const std::shared_ptr<Preset::PresetFileBase>& file) override;
  // The stored folder (ending in "/") when it exists, else the module's
  // default folder; the post equalizer (3) defaults to the equalizer's.
  String getPresetFolder() override;
  void setPresetFolder(const String& folder) override;

  // "<module key>/PresetFolder"; empty past the table.
  static String folderKey(unsigned moduleIndex);
  // The module's folder template resolved: "%USERDOCS%" under the documents
  // folder, "%FULLPATH%" as it stands, else under the vendor's shared
  // folder; with a trailing "/".
  static String defaultFolder(Plugin& plugin, unsigned moduleIndex);

 private:
  Plugin* m_pPlugin;
};

// The preset manager of one module; every module's manager keeps its place
// under the same keys and first opens at 400 x 420. Its panel and window are
// made by ensureWindows, the first time the manager is shown, and kept.
class VessaronModulePresetGroup : public TavroPresetGroup {
 public:
  VessaronModulePresetGroup(Frame* frame, const String& title, DSP::AutoDSPSet* dspSet, Util::ConfigFile* preferences,
                            Preset::PresetHubBase* hub, Plugin* plugin, unsigned moduleIndex,
                            const String& labelImage);
  ~VessaronModulePresetGroup() override;

  String getHostWindowName() override;  // "Module PresetTool HostWindow"
  String getGeometryKey() override;     // "ModulePresetManagerGeometry"
  String getPositionXKey() override;    // "ModulePresetManagerX"
  String getPositionYKey() override;    // "ModulePresetManagerY"
  PresetWindowBase* createPresetWindow() override;
  Size getMinimumSize() override { return Size(400, 420); }

  void ensureWindows();
  unsigned getModuleIndex() const { return m_uModuleIndex; }
  const String& getLabelImage() const { return m_strLabelImage; }
  VessaronModulePresetWindow* getModulePresetWindow() const;

 private:
  unsigned m_uModuleIndex;
  Plugin* m_pPlugin;
  String m_strLabelImage;
};

namespace Dialog {

// The suite's options dialog: the product's tabs, then the hosted plug-in
// tab for kinds 0 and 10 when a plug-in manager is given; Help on any tab
// runs "File.Help".
class VessaronOption : public Option {
 public:
  VessaronOption(Frame* frame, Window* parent, DSP::AutoDSPSet* dspSet, Util::ConfigFile* preferences,
                 String versionText, Plugin* plugin, Vodove::PluginManager* pluginManager, OptionsConfig tabConfig);
  ~VessaronOption() override;

  void createOptionTabs() override;

  Util::ConfigFile* getPreferences() const { return m_pPreferences; }

 private:
  Util::ConfigFile* m_pPreferences;
};

}  // namespace Dialog
}  // namespace UI
