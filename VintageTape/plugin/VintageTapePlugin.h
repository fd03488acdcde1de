#pragma once

// The vintage tape plug-in deliverable: its row of module values, its identity record,
// its transform and its factory.

#include "plugin-shell/ModuleTransform.h"

inline namespace VintageTapePlugin {

const DSP::ModuleRow& ModuleRow();

class PluginDefinitionImpl : public RowPluginDefinition {
 public:
  PluginDefinitionImpl() : RowPluginDefinition(VintageTapePlugin::ModuleRow().identity) {}
  const DSP::ModuleRow& getModuleRow() const { return VintageTapePlugin::ModuleRow(); }
};

}  // namespace VintageTapePlugin

namespace DSP {
inline namespace VintageTapePlugin {

class Transform : public ModuleTransform {
 public:
  Transform(Plugin* plugin, TransformOptions options);

 protected:
  TavroDSPSet* createDSPSet() override;
};

}  // namespace VintageTapePlugin
}  // namespace DSP

inline namespace VintageTapePlugin {

typedef DSP::ModulePluginFactory<VintageTapePlugin::PluginDefinitionImpl, DSP::VintageTapePlugin::Transform> PluginFactoryImpl;
PluginFactoryImpl* getPluginFactory();
const PluginDefinition& getPluginDefinition();

}  // namespace VintageTapePlugin
