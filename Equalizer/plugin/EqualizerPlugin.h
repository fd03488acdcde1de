#pragma once

// The equalizer plug-in deliverable: its row of module values, its identity record,
// its transform and its factory.

#include "plugin-shell/ModuleTransform.h"

inline namespace EqualizerPlugin {

const DSP::ModuleRow& ModuleRow();

class PluginDefinitionImpl : public RowPluginDefinition {
 public:
  PluginDefinitionImpl() : RowPluginDefinition(EqualizerPlugin::ModuleRow().identity) {}
  const DSP::ModuleRow& getModuleRow() const { return EqualizerPlugin::ModuleRow(); }
};

}  // namespace EqualizerPlugin

namespace DSP {
inline namespace EqualizerPlugin {

class Transform : public ModuleTransform {
 public:
  Transform(Plugin* plugin, TransformOptions options);

 protected:
  TavroDSPSet* createDSPSet() override;
};

}  // namespace EqualizerPlugin
}  // namespace DSP

inline namespace EqualizerPlugin {

typedef DSP::ModulePluginFactory<EqualizerPlugin::PluginDefinitionImpl, DSP::EqualizerPlugin::Transform> PluginFactoryImpl;
PluginFactoryImpl* getPluginFactory();
const PluginDefinition& getPluginDefinition();

}  // namespace EqualizerPlugin
