#pragma once

// The maximizer plug-in deliverable: its row of module values, its identity record,
// its transform and its factory.

#include "plugin-shell/ModuleTransform.h"

inline namespace MaximizerPlugin {

const DSP::ModuleRow& ModuleRow();

class PluginDefinitionImpl : public RowPluginDefinition {
 public:
  PluginDefinitionImpl() : RowPluginDefinition(MaximizerPlugin::ModuleRow().identity) {}
  const DSP::ModuleRow& getModuleRow() const { return MaximizerPlugin::ModuleRow(); }
};

}  // namespace MaximizerPlugin

namespace DSP {
inline namespace MaximizerPlugin {

class Transform : public ModuleTransform {
 public:
  Transform(Plugin* plugin, TransformOptions options);

 protected:
  TavroDSPSet* createDSPSet() override;
};

}  // namespace MaximizerPlugin
}  // namespace DSP

inline namespace MaximizerPlugin {

typedef DSP::ModulePluginFactory<MaximizerPlugin::PluginDefinitionImpl, DSP::MaximizerPlugin::Transform> PluginFactoryImpl;
PluginFactoryImpl* getPluginFactory();
const PluginDefinition& getPluginDefinition();

}  // namespace MaximizerPlugin
