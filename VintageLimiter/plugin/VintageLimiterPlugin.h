#pragma once

// The vintage limiter plug-in deliverable: its row of module values, its identity record,
// its transform and its factory.

#include "plugin-shell/ModuleTransform.h"

inline namespace VintageLimiterPlugin {

const DSP::ModuleRow& ModuleRow();

class PluginDefinitionImpl : public RowPluginDefinition {
 public:
  PluginDefinitionImpl() : RowPluginDefinition(VintageLimiterPlugin::ModuleRow().identity) {}
  const DSP::ModuleRow& getModuleRow() const { return VintageLimiterPlugin::ModuleRow(); }
};

}  // namespace VintageLimiterPlugin

namespace DSP {
inline namespace VintageLimiterPlugin {

class Transform : public ModuleTransform {
 public:
  Transform(Plugin* plugin, TransformOptions options);

 protected:
  TavroDSPSet* createDSPSet() override;
};

}  // namespace VintageLimiterPlugin
}  // namespace DSP

inline namespace VintageLimiterPlugin {

typedef DSP::ModulePluginFactory<VintageLimiterPlugin::PluginDefinitionImpl, DSP::VintageLimiterPlugin::Transform> PluginFactoryImpl;
PluginFactoryImpl* getPluginFactory();
const PluginDefinition& getPluginDefinition();

}  // namespace VintageLimiterPlugin
