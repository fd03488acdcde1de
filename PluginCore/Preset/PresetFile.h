#pragma once

#include <memory>

#include "PluginCore/Preset/LegacyPresetFileHandlerBase.h"
#include "PluginCore/Preset/PresetFileBase.h"
#include "dsp/chain/PresetMetadata.h"

namespace Preset {

// The scope of an application preset: the whole chain or one module.
struct PresetScope {
  int moduleIndex = 0;
  bool isModule = false;
};

// Module categories by module index.
extern const char* const kModuleCategories[11];

// The application's preset file: type "Tavro7App", "PresetVer" 1,
// "PluginVer" 7000, "PluginBuild" 1299. Documents of the previous generation
// are read through the legacy reader; with a plug-in layer, hosted plug-ins
// of their module chain keep their identity.
class PresetFile : public PresetFileBase {
 public:
  PresetFile(PresetDSPInterfaceBase* dspInterface, PresetMetadataBase* metadata, PresetScope scope,
             Util::ConfigFile* preferences = nullptr, PluginIdentityLookup plugins = PluginIdentityLookup());

  PresetDSPInterfaceBase* getDSPInterface() override { return dspInterface_; }
  PresetMetadataBase* getMetadata() override { return metadata_; }
  void setPresetType(const String& type) override { type_ = type; }
  String getPresetType() override { return type_; }
  int getPluginVersion() override { return 7000; }
  int getPluginBuild() override { return 1299; }
  int getPresetVersion() override { return 1; }
  bool isCategoryRequired(const String& name) override { return name == "Global" || name == "Meters"; }
  ExtraBytesRecord* getExtraBytesRecord(const String& category, const String& element) override;
  bool isValidPresetVersion(checked_value<int> version) override;
  bool isValidPluginVersion(checked_value<int> version) override;
  bool isValidPresetType(const String& name) override;
  Util::ConfigFile* getPreferences() override { return preferences_; }
  void createLegacyHandler() override;

 private:
  PresetDSPInterfaceBase* dspInterface_;
  PresetMetadataBase* metadata_;
  Util::ConfigFile* preferences_;
  PluginIdentityLookup plugins_;
  String type_ = String("Tavro7App");
};

// Makes application preset files of one scope.
class PresetFileFactory : public PresetFileFactoryBase {
 public:
  PresetFileFactory(PresetDSPInterfaceBase* dspInterface, PresetMetadataBase* metadata, PresetScope scope,
                    Util::ConfigFile* preferences = nullptr, PluginIdentityLookup plugins = PluginIdentityLookup())
      : dspInterface_(dspInterface), metadata_(metadata), scope_(scope), preferences_(preferences),
        plugins_(plugins) {}
  std::shared_ptr<PresetFileBase> createPresetFile() override {
    return std::make_shared<PresetFile>(dspInterface_, metadata_, scope_, preferences_, plugins_);
  }

 private:
  PresetDSPInterfaceBase* dspInterface_;
  PresetMetadataBase* metadata_;
  PresetScope scope_;
  Util::ConfigFile* preferences_;
  PluginIdentityLookup plugins_;
};

}  // namespace Preset
