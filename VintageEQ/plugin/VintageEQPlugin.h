#pragma once

// The vintage eq plug-in deliverable: its row of module values, its identity record,
// its transform and its factory.

#include "plugin-shell/ModuleTransform.h"

inline namespace VintageEQPlugin {

const DSP::ModuleRow& ModuleRow();

class PluginDefinitionImpl : public RowPluginDefinition {
 public:
  PluginDefinitionImpl() : RowPluginDefinition(VintageEQPlugin::ModuleRow().identity) {}
  const DSP::ModuleRow& getModuleRow() const { return VintageEQPlugin::ModuleRow(); }
};

}  // namespace VintageEQPlugin

namespace DSP {
inline namespace VintageEQPlugin {

class Transform : public ModuleTransform {
 public:
  Transform(Plugin* plugin, TransformOptions options);

 protected:
  TavroDSPSet* createDSPSet() override;
};

}  // namespace VintageEQPlugin
}  // namespace DSP

inline namespace VintageEQPlugin {

typedef DSP::ModulePluginFactory<VintageEQPlugin::PluginDefinitionImpl, DSP::VintageEQPlugin::Transform> PluginFactoryImpl;
PluginFactoryImpl* getPluginFactory();
const PluginDefinition& getPluginDefinition();

}  // namespace VintageEQPlugin
