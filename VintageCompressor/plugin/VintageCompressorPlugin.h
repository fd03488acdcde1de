#pragma once

// The vintage compressor plug-in deliverable: its row of module values, its identity record,
// its transform and its factory.

#include "plugin-shell/ModuleTransform.h"

inline namespace VintageCompressorPlugin {

const DSP::ModuleRow& ModuleRow();

class PluginDefinitionImpl : public RowPluginDefinition {
 public:
  PluginDefinitionImpl() : RowPluginDefinition(VintageCompressorPlugin::ModuleRow().identity) {}
  const DSP::ModuleRow& getModuleRow() const { return VintageCompressorPlugin::ModuleRow(); }
};

}  // namespace VintageCompressorPlugin

namespace DSP {
inline namespace VintageCompressorPlugin {

class Transform : public ModuleTransform {
 public:
  Transform(Plugin* plugin, TransformOptions options);

 protected:
  TavroDSPSet* createDSPSet() override;
};

}  // namespace VintageCompressorPlugin
}  // namespace DSP

inline namespace VintageCompressorPlugin {

typedef DSP::ModulePluginFactory<VintageCompressorPlugin::PluginDefinitionImpl, DSP::VintageCompressorPlugin::Transform> PluginFactoryImpl;
PluginFactoryImpl* getPluginFactory();
const PluginDefinition& getPluginDefinition();

}  // namespace VintageCompressorPlugin
