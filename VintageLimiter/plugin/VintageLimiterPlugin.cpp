#include "VintageLimiter/plugin/VintageLimiterPlugin.h"
#include "plugin-shell/ModuleDSPSets.h"
#include "ui/panels/modules/VintageLimiterView.h"
#include "dsp/modules/TavroTubeLimiter.h"

inline namespace VintageLimiterPlugin {

const DSP::ModuleRow& ModuleRow() {
  static const DSP::ModuleRow row = [] {
    DSP::ModuleRow r;
    r.identity = {"Tavro7VLIM", "Tessaly Tavro 7 Vintage Limiter", "Tavro 7 VintageLimiter", "Tavro 7 Vintage Limiter",
                  "%USERDOCS%Tessaly/Tavro 7/Vintage Limiter Presets", 6851071, "Tr7V", "Tr7V", 8, 2, 495,
                  {"Tessaly Tavro 7 Vintage Limiter", "TessalyTavro7VintageLimiter", "TesTavro7VintageLimiter", "Tavro7VintageLimiter"}, "VintageLimiter", "TsTavro7VintageLimiter"};
    r.moduleElement = String("Vintage Limiter");
    r.categoryWord = String("VintageLimiter");
    r.presetId = String("Tavro7VintageLimiter");
    r.elementNames = {String("Global"), String("Spectrum"), String("AudioStreamer"), String("Vintage Limiter"), String("Preset State"), String("Gain Input"), String("Level Meter Input"), String("Gain Output"), String("Level Meter Output")};
    r.bufferMilliseconds = 400;
    r.keepSpectrumSnapshot = false;
    r.exciterCache = false;
    r.paramList = String("DSP/AutomatableParamList_VintageLimiter.txt");
    r.legacyId = String("");
    r.uncoveredElements = {String("AudioStreamer"), String("ElementChain"), String("Preset State"), String("Spectrum"), String("Gain Input"), String("Level Meter Input"), String("Gain Output"), String("Level Meter Output")};
    r.uncoveredParams = {{String("Vintage Limiter"), String("DCOffset Enable")}};
    return r;
  }();
  return row;
}

PluginFactoryImpl* getPluginFactory() { return PluginFactoryHolder<PluginFactoryImpl>::Get(); }
const PluginDefinition& getPluginDefinition() { return getPluginFactory()->GetDefinition(); }

}  // namespace VintageLimiterPlugin

namespace DSP {
inline namespace VintageLimiterPlugin {

Transform::Transform(Plugin* plugin, TransformOptions options)
    : ModuleTransform(plugin, std::move(options), ::VintageLimiterPlugin::ModuleRow()) {
  construct();
}

TavroDSPSet* Transform::createDSPSet() {
  return new VintageModuleDSPSetOf<TavroTubeLimiter>(&plugin(), registry_.get(), getElementDescriptions(), 1,
                                         MakeModuleNameTable(getRow()), String("Vintage Limiter"));
}

}  // namespace VintageLimiterPlugin
}  // namespace DSP

namespace UI {
inline namespace VintageLimiterPlugin {

namespace {
const ModuleWindowRow kWindowRow = {"Layout_VintageLimiter_MainWindow", "Tavro %1 Vintage Limiter Preset Manager",
                                   "UI/png/Dialog/Preset/Labels/vintage_limiter_label.png", 3, "Vintage Limiter", true};
}  // namespace

MainWindow::MainWindow(Canvas& canvas, Native::NativeView* parentView, const int32_t* position, Plugin& plugin,
                       const std::shared_ptr<MainPluginWindowNativeState>& nativeState)
    : ModuleMainWindow(canvas, parentView, position, plugin, nativeState, kWindowRow) {}

MainWindow::~MainWindow() = default;

void MainWindow::createAndInsertPanels() {
  insertPanel(new View::VintageLimiterView(getDSPFrame(), nullptr, String("VintageLimiter"), getModuleDSPSet()));
}

}  // namespace VintageLimiterPlugin
}  // namespace UI
