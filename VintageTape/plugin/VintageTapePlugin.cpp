#include "VintageTape/plugin/VintageTapePlugin.h"
#include "plugin-shell/ModuleDSPSets.h"
#include "ui/panels/modules/VintageTapeView.h"
#include "dsp/modules/TavroVintageTape.h"

inline namespace VintageTapePlugin {

const DSP::ModuleRow& ModuleRow() {
  static const DSP::ModuleRow row = [] {
    DSP::ModuleRow r;
    r.identity = {"Tavro7VTAPE", "Tessaly Tavro 7 Vintage Tape", "Tavro 7 VintageTape", "Tavro 7 Vintage Tape",
                  "%USERDOCS%Tessaly/Tavro 7/Vintage Tape Presets", 6251375, "Tr7T", "Tr7T", 12, 66, 495,
                  {"Tessaly Tavro 7 Vintage Tape", "TessalyTavro7VintageTape", "TesTavro7VintageTape", "Tavro7VintageTape"}, "VintageTape", "TsTavro7VintageTape"};
    r.moduleElement = String("Vintage Tape");
    r.categoryWord = String("VintageTape");
    r.presetId = String("Tavro7VintageTape");
    r.elementNames = {String("Global"), String("Spectrum"), String("AudioStreamer"), String("Vintage Tape"), String("Preset State"), String("Gain Input"), String("Level Meter Input"), String("Gain Output"), String("Level Meter Output")};
    r.bufferMilliseconds = 400;
    r.keepSpectrumSnapshot = false;
    r.exciterCache = false;
    r.paramList = String("DSP/AutomatableParamList_VintageTape.txt");
    r.legacyId = String("");
    r.uncoveredElements = {String("AudioStreamer"), String("ElementChain"), String("Preset State"), String("Spectrum"), String("Gain Input"), String("Level Meter Input"), String("Gain Output"), String("Level Meter Output")};
    r.uncoveredParams = {{String("Vintage Tape"), String("Auto Gain Enable")}, {String("Vintage Tape"), String("Preset Changing Bypass")}};
    return r;
  }();
  return row;
}

PluginFactoryImpl* getPluginFactory() { return PluginFactoryHolder<PluginFactoryImpl>::Get(); }
const PluginDefinition& getPluginDefinition() { return getPluginFactory()->GetDefinition(); }

}  // namespace VintageTapePlugin

namespace DSP {
inline namespace VintageTapePlugin {

Transform::Transform(Plugin* plugin, TransformOptions options)
    : ModuleTransform(plugin, std::move(options), ::VintageTapePlugin::ModuleRow()) {
  construct();
}

TavroDSPSet* Transform::createDSPSet() {
  return new VintageModuleDSPSetOf<TavroVintageTape>(&plugin(), registry_.get(), getElementDescriptions(), 1,
                                         MakeModuleNameTable(getRow()), String("Vintage Tape"));
}

}  // namespace VintageTapePlugin
}  // namespace DSP

namespace UI {
inline namespace VintageTapePlugin {

namespace {
const ModuleWindowRow kWindowRow = {"Layout_VintageTape_MainWindow", "Tavro %1 Vintage Tape Preset Manager",
                                   "UI/png/Dialog/Preset/Labels/vintage_tape_label.png", 5, "Vintage Tape", true};
}  // namespace

MainWindow::MainWindow(Canvas& canvas, Native::NativeView* parentView, const int32_t* position, Plugin& plugin,
                       const std::shared_ptr<MainPluginWindowNativeState>& nativeState)
    : ModuleMainWindow(canvas, parentView, position, plugin, nativeState, kWindowRow) {}

MainWindow::~MainWindow() = default;

void MainWindow::createAndInsertPanels() {
  insertPanel(new View::VintageTapeView(getDSPFrame(), nullptr, String("VintageTape"), getModuleDSPSet()));
}

}  // namespace VintageTapePlugin
}  // namespace UI
