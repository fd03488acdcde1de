#include "VintageEQ/plugin/VintageEQPlugin.h"
#include "plugin-shell/ModuleDSPSets.h"
#include "ui/panels/modules/VintageEQView.h"
#include "dsp/modules/TavroVintageEQ.h"

inline namespace VintageEQPlugin {

const DSP::ModuleRow& ModuleRow() {
  static const DSP::ModuleRow row = [] {
    DSP::ModuleRow r;
    r.identity = {"Tavro7VEQ", "Tessaly Tavro 7 Vintage EQ", "Tavro 7 VintageEQ", "Tavro 7 Vintage EQ",
                  "%USERDOCS%Tessaly/Tavro 7/Vintage EQ Presets", 6851071, "Tr7Q", "Tr7Q", 16, 1, 495,
                  {"Tessaly Tavro 7 Vintage EQ", "TessalyTavro7VintageEQ", "TesTavro7VintageEQ", "Tavro7VintageEQ"}, "VintageEQ", "TsTavro7VintageEQ"};
    r.moduleElement = String("Vintage EQ");
    r.categoryWord = String("VintageEQ");
    r.presetId = String("Tavro7VintageEQ");
    r.elementNames = {String("Global"), String("Spectrum"), String("AudioStreamer"), String("Vintage EQ"), String("Preset State"), String("Gain Input"), String("Level Meter Input"), String("Gain Output"), String("Level Meter Output")};
    r.bufferMilliseconds = 400;
    r.keepSpectrumSnapshot = false;
    r.exciterCache = false;
    r.paramList = String("DSP/AutomatableParamList_VintageEQ.txt");
    r.legacyId = String("");
    r.uncoveredElements = {String("AudioStreamer"), String("ElementChain"), String("Preset State"), String("Spectrum"), String("Gain Input"), String("Level Meter Input"), String("Gain Output"), String("Level Meter Output")};
    r.uncoveredParams = {{String("Vintage EQ"), String("Auto Gain Enable")}, {String("Vintage EQ"), String("Preset Changing Bypass")}};
    return r;
  }();
  return row;
}

PluginFactoryImpl* getPluginFactory() { return PluginFactoryHolder<PluginFactoryImpl>::Get(); }
const PluginDefinition& getPluginDefinition() { return getPluginFactory()->GetDefinition(); }

}  // namespace VintageEQPlugin

namespace DSP {
inline namespace VintageEQPlugin {

Transform::Transform(Plugin* plugin, TransformOptions options)
    : ModuleTransform(plugin, std::move(options), ::VintageEQPlugin::ModuleRow()) {
  construct();
}

TavroDSPSet* Transform::createDSPSet() {
  return new LinkedVintageModuleDSPSet<TavroVintageEQ>(&plugin(), registry_.get(), getElementDescriptions(), 1,
                                                       MakeModuleNameTable(getRow()), String("Vintage EQ"),
                                                       String("VintageEQ-Linked"));
}

}  // namespace VintageEQPlugin
}  // namespace DSP

namespace UI {
inline namespace VintageEQPlugin {

namespace {
const ModuleWindowRow kWindowRow = {"Layout_VintageEQ_MainWindow", "Tavro %1 Vintage EQ Preset Manager",
                                   "UI/png/Dialog/Preset/Labels/vintage_eq_label.png", 6, "Vintage EQ", true};
}  // namespace

MainWindow::MainWindow(Canvas& canvas, Native::NativeView* parentView, const int32_t* position, Plugin& plugin,
                       const std::shared_ptr<MainPluginWindowNativeState>& nativeState)
    : ModuleMainWindow(canvas, parentView, position, plugin, nativeState, kWindowRow) {}

MainWindow::~MainWindow() = default;

void MainWindow::createAndInsertPanels() {
  insertPanel(new View::VintageEQView(getDSPFrame(), nullptr, String("VintageEQ"), getModuleDSPSet()));
}

}  // namespace VintageEQPlugin
}  // namespace UI
