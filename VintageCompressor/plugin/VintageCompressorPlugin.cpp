#include "VintageCompressor/plugin/VintageCompressorPlugin.h"
#include "plugin-shell/ModuleDSPSets.h"
#include "ui/panels/modules/VintageCompressorView.h"
#include "dsp/modules/TavroVintageCompressor.h"

inline namespace VintageCompressorPlugin {

const DSP::ModuleRow& ModuleRow() {
  static const DSP::ModuleRow row = [] {
    DSP::ModuleRow r;
    r.identity = {"Tavro7VCOMP", "Tessaly Tavro 7 Vintage Compressor", "Tavro 7 VintageCompressor", "Tavro 7 Vintage Compressor",
                  "%USERDOCS%Tessaly/Tavro 7/Vintage Compressor Presets", 6851121, "Tr7C", "Tr7C", 8, 2, 495,
                  {"Tessaly Tavro 7 Vintage Comp", "TessalyTavro7VintageComp", "TesTavro7VintageComp", "Tavro7VintageComp"}, "VintageCompressor", "TsTavro7VintageCompressor"};
    r.moduleElement = String("Vintage Compressor");
    r.categoryWord = String("VintageCompressor");
    r.presetId = String("Tavro7VintageCompressor");
    r.elementNames = {String("Global"), String("Spectrum"), String("AudioStreamer"), String("Vintage Compressor"), String("Preset State"), String("Gain Input"), String("Level Meter Input"), String("Gain Output"), String("Level Meter Output")};
    r.bufferMilliseconds = 400;
    r.keepSpectrumSnapshot = false;
    r.exciterCache = false;
    r.paramList = String("DSP/AutomatableParamList_VintageCompressor.txt");
    r.legacyId = String("");
    r.uncoveredElements = {String("AudioStreamer"), String("ElementChain"), String("Preset State"), String("Spectrum"), String("Gain Input"), String("Level Meter Input"), String("Gain Output"), String("Level Meter Output")};
    r.uncoveredParams = {{String("Vintage Compressor"), String("Currently Visible Meter")}};
    return r;
  }();
  return row;
}

PluginFactoryImpl* getPluginFactory() { return PluginFactoryHolder<PluginFactoryImpl>::Get(); }
const PluginDefinition& getPluginDefinition() { return getPluginFactory()->GetDefinition(); }

}  // namespace VintageCompressorPlugin

namespace DSP {
inline namespace VintageCompressorPlugin {

Transform::Transform(Plugin* plugin, TransformOptions options)
    : ModuleTransform(plugin, std::move(options), ::VintageCompressorPlugin::ModuleRow()) {
  construct();
}

TavroDSPSet* Transform::createDSPSet() {
  return new LinkedVintageModuleDSPSet<TavroVintageCompressor>(&plugin(), registry_.get(), getElementDescriptions(), 1,
                                                               MakeModuleNameTable(getRow()), String("Vintage Compressor"),
                                                               String("VintageCompressor-Linked"));
}

}  // namespace VintageCompressorPlugin
}  // namespace DSP

namespace UI {
inline namespace VintageCompressorPlugin {

namespace {
const ModuleWindowRow kWindowRow = {"Layout_VintageCompressor_MainWindow", "Tavro %1 Vintage Compressor Preset Manager",
                                   "UI/png/Dialog/Preset/Labels/vintage_compressor_label.png", 3, "Vintage Compressor", true};
}  // namespace

MainWindow::MainWindow(Canvas& canvas, Native::NativeView* parentView, const int32_t* position, Plugin& plugin,
                       const std::shared_ptr<MainPluginWindowNativeState>& nativeState)
    : ModuleMainWindow(canvas, parentView, position, plugin, nativeState, kWindowRow) {}

MainWindow::~MainWindow() = default;

void MainWindow::createAndInsertPanels() {
  insertPanel(new View::VintageCompressorView(getDSPFrame(), nullptr, String("VintageCompressor"), getModuleDSPSet()));
}

}  // namespace VintageCompressorPlugin
}  // namespace UI
