#pragma once

#include <vector>

#include "PluginCore/Plugin.h"
#include "plugin-shell/PluginFactoryHolder.h"
#include "plugin-shell/PluginIdentity.h"
#include "plugin-shell/PluginPresets.h"
#include "plugin-shell/ProductTransform.h"

namespace DSP {

// What makes a single-module deliverable its module: its identity, the
// elements it keeps, its module element and list, and the names its preset
// objects take.
struct ModuleRow {
  IdentityRow identity;
  String moduleElement;
  String categoryWord;
  String presetId;
  std::vector<String> elementNames;
  uint32_t bufferMilliseconds = 0;
  bool keepSpectrumSnapshot = false;
  // Whether the exciter's model cache folder is handed to the registry.
  bool exciterCache = false;
  String paramList;
  // The module's id of the previous product generation; empty for none.
  String legacyId;
  // Beyond the product's own: elements and (element, parameter) pairs that
  // no preset category holds.
  std::vector<String> uncoveredElements;
  std::vector<std::pair<String, String>> uncoveredParams;
  std::vector<String> uncoveredElementStates;
  // The module's category besides "Global": element -> category.
  std::vector<std::pair<String, String>> categoryElements;
};

// The transform options a module's factory hands to its transform.
TransformOptions MakeModuleOptions(const ModuleRow& row);
// The preset name table of a module's metadata.
Preset::PresetNameTable MakeModuleNameTable(const ModuleRow& row);

// The transform of a single-module deliverable: the gain, global and module
// lists, metering on, the chain holding the module element alone, and the
// module's preset file factory and hub. A deliverable's transform makes its
// own DSP set (createDSPSet) and calls construct() at the end of its
// constructor.
class ModuleTransform : public TavroTransform {
 public:
  ModuleTransform(Plugin* plugin, TransformOptions options, const ModuleRow& row);

  const ModuleRow& getRow() const { return row_; }

 protected:
  void construct();
  Preset::PluginPresetFileFactory* createPresetFileFactory() override;
  Preset::TavroPluginPresetHub* createPresetHub() override;
  // A state must hold a record of the module element: two modules share a
  // state chunk id, and one module's state is no other's.
  bool acceptsState(const std::vector<ElementParamData>& records) override;

 private:
  const ModuleRow& row_;
};

// The factory of a single-module deliverable.
template <class Definition, class Transform>
class ModulePluginFactory : public PluginFactory {
 public:
  ModulePluginFactory() = default;
  const PluginDefinition& GetDefinition() const override { return definition_; }
  std::unique_ptr<DSP::TransformBase> CreateTransform(Plugin& plugin) override {
    return std::unique_ptr<DSP::TransformBase>(new Transform(&plugin, MakeModuleOptions(definition_.getModuleRow())));
  }
  const Definition& getDefinition() const { return definition_; }

 private:
  Definition definition_;
};

}  // namespace DSP
