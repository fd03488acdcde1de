#pragma once

#include <vector>

#include "PluginCore/Preset/PresetHubBase.h"

namespace Preset {

// The hub of whole-chain presets, with a custom default preset on disk.
class TavroPresetHub : public PresetHubBase {
 public:
  TavroPresetHub(PresetFileFactoryBase* factory, PresetDSPInterfaceBase* dspInterface,
                 const std::vector<String>& categories, const Util::FilePath& defaultPresetPath,
                 unsigned moduleSlots = 0);

  CategoryFlags getCategoryFlags() override { return categories_; }

  void loadDefaultPreset(bool apply);
  void saveCustomDefault();
  void setCustomDefaultFromFile(const String& path);
  void restoreFactoryDefault();
  bool isCustomDefault();
  void onDSPSetChanged();
  Signal<void>& getDefaultPresetChangedSignal() { return defaultPresetChangedSignal_; }
  const Util::FilePath& getDefaultPresetPath() const { return defaultPresetPath_; }

 private:
  void saveAsDefault();

  Signal<void> defaultPresetChangedSignal_;
  CategoryFlags categories_;
  Util::FilePath defaultPresetPath_;
};

// The hub of one module's presets: applies its category only and accepts a
// file only when it covers the module and its chain holds the module.
class ModulePresetHub : public PresetHubBase {
 public:
  ModulePresetHub(PresetFileFactoryBase* factory, PresetDSPInterfaceBase* dspInterface,
                  const std::vector<String>& categories);
  ModulePresetHub(PresetFileFactoryBase* factory, PresetDSPInterfaceBase* dspInterface, const String& moduleName);

  CategoryFlags getCategoryFlags() override { return categories_; }
  bool acceptPresetFile(const std::shared_ptr<PresetFileBase>& file) override;

  // The element names in a chain-order state block; none when it is malformed.
  static boost::optional<std::vector<String>> ChainElementNames(const std::vector<uint8_t>& block);

 private:
  CategoryFlags categories_;
};

}  // namespace Preset
