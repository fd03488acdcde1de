#pragma once

// The imager plug-in deliverable: its row of module values, its identity record,
// its transform and its factory.

#include "plugin-shell/ModuleTransform.h"

inline namespace ImagerPlugin {

const DSP::ModuleRow& ModuleRow();

class PluginDefinitionImpl : public RowPluginDefinition {
 public:
  PluginDefinitionImpl() : RowPluginDefinition(ImagerPlugin::ModuleRow().identity) {}
  const DSP::ModuleRow& getModuleRow() const { return ImagerPlugin::ModuleRow(); }
};

}  // namespace ImagerPlugin

namespace DSP {
inline namespace ImagerPlugin {

class Transform : public ModuleTransform {
 public:
  Transform(Plugin* plugin, TransformOptions options);

 protected:
  TavroDSPSet* createDSPSet() override;
};

}  // namespace ImagerPlugin
}  // namespace DSP

inline namespace ImagerPlugin {

typedef DSP::ModulePluginFactory<ImagerPlugin::PluginDefinitionImpl, DSP::ImagerPlugin::Transform> PluginFactoryImpl;
PluginFactoryImpl* getPluginFactory();
const PluginDefinition& getPluginDefinition();

}  // namespace ImagerPlugin
