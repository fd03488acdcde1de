#include "DynEq/plugin/DynEqPlugin.h"
#include "plugin-shell/ModuleDSPSets.h"

inline namespace DynEqPlugin {

const DSP::ModuleRow& ModuleRow() {
  static const DSP::ModuleRow row = [] {
    DSP::ModuleRow r;
    r.identity = {"Tavro7DYNEQ", "Tessaly Tavro 7 Dynamic EQ", "Tavro 7 Dynamic EQ", "Tavro 7 Dynamic EQ",
                  "%USERDOCS%Tessaly/Tavro 7/Dynamic EQ Presets", 6855637, "TvY7", "Tr7Y", 8, 3, 495,
                  {"Tessaly Tavro 7 Dynamic EQ", "TessalyTavro7DyEQ", "TesTavro7DyEQ", "Tavro7DEQ"}, "DynEq", "TsTavro7DynEq"};
    r.moduleElement = String("Dynamic EQ");
    r.categoryWord = String("DynamicEQ");
    r.presetId = String("Tavro7DynEQ");
    r.elementNames = {String("Global"), String("Spectrum"), String("AudioStreamer"), String("Dynamic EQ"), String("Preset State"), String("Gain Input"), String("Level Meter Input"), String("Gain Output"), String("Level Meter Output")};
    r.bufferMilliseconds = 250;
    r.keepSpectrumSnapshot = false;
    r.exciterCache = false;
    r.paramList = String("DSP/AutomatableParamList_DynamicEQ.txt");
    r.legacyId = String("TavroDynEQ");
    r.uncoveredElements = {String("AudioStreamer"), String("ElementChain"), String("Preset State"), String("Spectrum"), String("Gain Input"), String("Level Meter Input"), String("Gain Output"), String("Level Meter Output")};
    return r;
  }();
  return row;
}

PluginFactoryImpl* getPluginFactory() { return PluginFactoryHolder<PluginFactoryImpl>::Get(); }
const PluginDefinition& getPluginDefinition() { return getPluginFactory()->GetDefinition(); }

}  // namespace DynEqPlugin

namespace DSP {
inline namespace DynEqPlugin {

Transform::Transform(Plugin* plugin, TransformOptions options)
    : ModuleTransform(plugin, std::move(options), ::DynEqPlugin::ModuleRow()) {
  construct();
}

TavroDSPSet* Transform::createDSPSet() {
  return new ModuleDSPSet(&plugin(), registry_.get(), getElementDescriptions(), 1, MakeModuleNameTable(getRow()));
}

}  // namespace DynEqPlugin
}  // namespace DSP
