#pragma once

#include <functional>
#include <memory>
#include <set>
#include <vector>

#include "PluginCore/Preset/PresetFileBase.h"
#include "dsp/chain/PresetMetadata.h"
#include "PluginCore/Preset/SuitePresetHubs.h"
#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/String.h"

class Plugin;

namespace DSP {
class AutoDSPSet;
class OstrelTransform;
namespace PresetState {
class PresetState;
}
}  // namespace DSP

namespace Preset {

// The module words of module presets, by module index.
extern const char* const kPluginPresetModuleNames[11];

// Asked before a preset that another application wrote is overwritten:
// (title, text) -> yes. The editor installs the dialog; until then the
// answer is no and nothing is overwritten.
typedef std::function<bool(const String& title, const String& text)> OverwriteQuestion;
void SetOverwriteQuestion(OverwriteQuestion question);

// A preset file of a running plug-in: its DSP set, its versions and its
// preferences.
class PluginPresetFileBase : public PresetFileBase {
 public:
  explicit PluginPresetFileBase(Plugin* plugin) : plugin_(plugin) {}

  PresetDSPInterfaceBase* getDSPInterface() override;
  PresetMetadataBase* getMetadata() override;
  // The root element name the writer uses.
  String getPresetType() override { return getApplicationId(); }
  virtual String getApplicationId();
  int getPluginVersion() override;
  int getPluginBuild() override;
  int getPresetVersion() override;
  bool isValidPresetVersion(checked_value<int> version) override;
  // From the current major version's start to the current version.
  bool isValidPluginVersion(checked_value<int> version) override;
  Util::ConfigFile* getPreferences() override;

 protected:
  Plugin* plugin_;
};

// A plug-in preset: written with the plug-in's application id as the root
// element name, read when the root names one of the accepted ids; older
// files whose root names a legacy id go to the legacy reader.
class PluginPresetFile : public PluginPresetFileBase {
 public:
  PluginPresetFile(Plugin* plugin, const String& applicationId, const std::set<String>& acceptedApplicationIds,
                   const std::set<String>& acceptedCategories, const std::set<String>& legacyApplicationIds,
                   checked_value<unsigned> moduleIndex);

  // Asks first when the file was read with another application's id.
  void save(bool updateModified) override;
  String getApplicationId() override { return applicationId_; }
  void setApplicationId(const String& id) { applicationId_ = id; }
  bool isValidPresetType(const String& name) override { return acceptedApplicationIds_.count(name) != 0; }
  bool isCategoryRequired(const String& name) override;
  void createLegacyHandler() override;

  const std::set<String>& getAcceptedCategories() const { return acceptedCategories_; }
  const std::set<String>& getLegacyApplicationIds() const { return legacyApplicationIds_; }
  // Cleared for the presets of one module (the second permission of the
  // preset window).
  bool mayChangeModules = true;

 private:
  String applicationId_;
  std::set<String> acceptedApplicationIds_;
  std::set<String> acceptedCategories_;
  std::set<String> legacyApplicationIds_;
};

class PluginPresetFileFactory : public PresetFileFactoryBase {
 public:
  PluginPresetFileFactory(Plugin* plugin, const String& applicationId, const std::set<String>& acceptedApplicationIds,
                          const std::set<String>& acceptedCategories, const std::set<String>& legacyApplicationIds,
                          checked_value<unsigned> moduleIndex);
  std::shared_ptr<PresetFileBase> createPresetFile() override;

  const String& getApplicationId() const { return applicationId_; }
  checked_value<unsigned> getModuleIndex() const { return moduleIndex_; }

 private:
  Plugin* plugin_;
  String applicationId_;
  std::set<String> acceptedApplicationIds_;
  std::set<String> acceptedCategories_;
  std::set<String> legacyApplicationIds_;
  checked_value<unsigned> moduleIndex_;
};

// The folder the plug-in's preset manager lists: the stored "PresetFolder"
// while it exists (ending with '/'), else the identity record's template.
// A check that fails other than for a missing entry raises
// Util::Exception::FileIO ("access() returned unexpected error: -1/<errno>").
String getPluginPresetFolder(Plugin* plugin);
void setPluginPresetFolder(Plugin* plugin, const String& folder);

// The plug-in's preset hub: every load waits for the editor's idle step and,
// while the host processes audio, is applied behind the preset-changing
// bypass once the chain has finished its bypass transition.
class TavroPluginPresetHub : public TavroPresetHub {
 public:
  TavroPluginPresetHub(DSP::OstrelTransform* transform, DSP::PresetState::PresetState* presetState,
                       PresetFileFactoryBase* factory, PresetDSPInterfaceBase* dspInterface,
                       const std::vector<String>& categories, const Util::FilePath& defaultPresetPath);

  bool shouldDeferPreset() override { return true; }
  bool usesChangeBypass() override;
  void setChangeBypass(bool on) override;
  bool isReadyForPendingPreset() override;
  DSP::OstrelTransform* getTransform() const { return transform_; }
  // Reads the default preset file into the hub's own file when it exists
  // and, with apply, loads it (waiting for the idle step as every load does).
  void reloadDefaultPreset(bool apply);

 private:
  DSP::OstrelTransform* transform_;
};

// Which elements and parameters of a plug-in's set each preset category
// holds, from the deliverable's name table.
struct PresetNameTable {
  std::vector<String> categories;
  std::vector<std::pair<String, String>> elements;  // element -> category
  std::vector<String> uncoveredElements;
  std::vector<std::pair<String, String>> uncoveredParams;  // (element, parameter)
  // An element whose state block leaves its category (its parameters stay).
  std::vector<String> uncoveredElementStates;
};

class PluginPresetMetadata : public PresetMetadataBase {
 public:
  PluginPresetMetadata(DSP::AutoDSPSet* set, const PresetNameTable& table);
  DSP::AutoDSPSet* getDSPSet() const { return set_; }

 private:
  DSP::AutoDSPSet* set_;
};

}  // namespace Preset
