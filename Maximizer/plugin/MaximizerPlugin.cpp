#include "Maximizer/plugin/MaximizerPlugin.h"
#include "plugin-shell/ModuleDSPSets.h"

inline namespace MaximizerPlugin {

const DSP::ModuleRow& ModuleRow() {
  static const DSP::ModuleRow row = [] {
    DSP::ModuleRow r;
    r.identity = {"Tavro7MAX", "Tessaly Tavro 7 Maximizer", "Tavro 7 Maximizer", "Tavro 7 Maximizer",
                  "%USERDOCS%Tessaly/Tavro 7/Maximizer Presets", 6851367, "Tr7M", "Tr7M", 8, 258, 495,
                  {"Tessaly Tavro 7 Maximizer", "TessalyTavro7Maximizer", "TesTavro7Maximizer", "Tavro7Max"}, "Maximizer", "TsTavro7Maximizer"};
    r.moduleElement = String("Maximizer");
    r.categoryWord = String("Maximizer");
    r.presetId = String("Tavro7Maximizer");
    r.elementNames = {String("Global"), String("Spectrum"), String("AudioStreamer"), String("Maximizer"), String("Preset State"), String("Dither"), String("Gain Input"), String("Level Meter Input"), String("Gain Output"), String("Level Meter Output")};
    r.bufferMilliseconds = 400;
    r.keepSpectrumSnapshot = false;
    r.exciterCache = false;
    r.paramList = String("DSP/AutomatableParamList_Maximizer.txt");
    r.legacyId = String("TavroMaximizer");
    r.uncoveredElements = {String("AudioStreamer"), String("Dither"), String("ElementChain"), String("Preset State"), String("Spectrum"), String("Gain Input"), String("Level Meter Input"), String("Gain Output"), String("Level Meter Output")};
    r.uncoveredParams = {{String("Maximizer"), String("DCOffset Enable")}, {String("Maximizer"), String("%1 %2").Arg("DCOffset").Arg("Meter Enable")}};
    return r;
  }();
  return row;
}

PluginFactoryImpl* getPluginFactory() { return PluginFactoryHolder<PluginFactoryImpl>::Get(); }
const PluginDefinition& getPluginDefinition() { return getPluginFactory()->GetDefinition(); }

}  // namespace MaximizerPlugin

namespace DSP {
inline namespace MaximizerPlugin {

Transform::Transform(Plugin* plugin, TransformOptions options)
    : ModuleTransform(plugin, std::move(options), ::MaximizerPlugin::ModuleRow()) {
  construct();
}

TavroDSPSet* Transform::createDSPSet() {
  return new ModuleDSPSet(&plugin(), registry_.get(), getElementDescriptions(), 1, MakeModuleNameTable(getRow()));
}

}  // namespace MaximizerPlugin
}  // namespace DSP
