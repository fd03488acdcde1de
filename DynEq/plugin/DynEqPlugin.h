#pragma once

// The dynamic eq plug-in deliverable: its row of module values, its identity record,
// its transform and its factory.

#include "plugin-shell/ModuleTransform.h"

inline namespace DynEqPlugin {

const DSP::ModuleRow& ModuleRow();

class PluginDefinitionImpl : public RowPluginDefinition {
 public:
  PluginDefinitionImpl() : RowPluginDefinition(DynEqPlugin::ModuleRow().identity) {}
  const DSP::ModuleRow& getModuleRow() const { return DynEqPlugin::ModuleRow(); }
};

}  // namespace DynEqPlugin

namespace DSP {
inline namespace DynEqPlugin {

class Transform : public ModuleTransform {
 public:
  Transform(Plugin* plugin, TransformOptions options);

 protected:
  TavroDSPSet* createDSPSet() override;
};

}  // namespace DynEqPlugin
}  // namespace DSP

inline namespace DynEqPlugin {

typedef DSP::ModulePluginFactory<DynEqPlugin::PluginDefinitionImpl, DSP::DynEqPlugin::Transform> PluginFactoryImpl;
PluginFactoryImpl* getPluginFactory();
const PluginDefinition& getPluginDefinition();

}  // namespace DynEqPlugin
