#pragma once

// The dynamics plug-in deliverable: its row of module values, its identity record,
// its transform and its factory.

#include "plugin-shell/ModuleTransform.h"

inline namespace DynamicsPlugin {

const DSP::ModuleRow& ModuleRow();

class PluginDefinitionImpl : public RowPluginDefinition {
 public:
  PluginDefinitionImpl() : RowPluginDefinition(DynamicsPlugin::ModuleRow().identity) {}
  const DSP::ModuleRow& getModuleRow() const { return DynamicsPlugin::ModuleRow(); }
};

}  // namespace DynamicsPlugin

namespace DSP {
inline namespace DynamicsPlugin {

class Transform : public ModuleTransform {
 public:
  Transform(Plugin* plugin, TransformOptions options);

 protected:
  TavroDSPSet* createDSPSet() override;
};

}  // namespace DynamicsPlugin
}  // namespace DSP

inline namespace DynamicsPlugin {

typedef DSP::ModulePluginFactory<DynamicsPlugin::PluginDefinitionImpl, DSP::DynamicsPlugin::Transform> PluginFactoryImpl;
PluginFactoryImpl* getPluginFactory();
const PluginDefinition& getPluginDefinition();

}  // namespace DynamicsPlugin
