/*
 * Supplies the values and classes from which the shared plug-in shell builds the dynamic EQ
 * plug-in. One constant row of settings feeds the plug-in definition, the transform and, through a
 * name table, the DSP set that the transform makes. The window takes a second constant row and
 * puts a single panel on that set. The factory getter reaches all of them through the typedef in
 * the header.
 */
#include "DynEq/plugin/DynEqPlugin.h"
#include "plugin-shell/ModuleDSPSets.h"
#include "ui/core/Canvas.h"
#include "ui/panels/equalizer/DynamicEQPanel.h"

inline namespace DynEqPlugin {

// The lambda fills the row on the first call and later calls return the same object, so references
// to it stay valid and a caller need not care about the order in which statics are set up.
const DSP::ModuleRow& ModuleRow() {
  static const DSP::ModuleRow row = [] {
    DSP::ModuleRow r;
    r.identity = {"Tavro7DYNEQ", "Tessaly Tavro 7 Dynamic EQ", "Tavro 7 Dynamic EQ", "Tavro 7 Dynamic EQ",
                  "%USERDOCS%Tessaly/Tavro 7/Dynamic EQ Presets", 6855637, "TvY7", "Tr7Y", 8, 3, 495,
                  {"Tessaly Tavro 7 Dynamic EQ", "TessalyTavro7DyEQ", "TesTavro7DyEQ", "Tavro7DEQ"}, "DynEq", "TsTavro7DynEq"};
    r.moduleElement = String("Dynamic EQ");
    r.categoryWord = String("DynamicEQ");
    r.presetId = String("Tavro7DynEQ");
    r.elementNames = {String("Global"), String("Spectrum"), String("SpectrumState"), String("AudioStreamer"), String("Dynamic EQ"), String("Preset State"), String("Gain Input"), String("Level Meter Input"), String("Gain Output"), String("Level Meter Output")};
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

// construct() waits for this body because a virtual call made from the base constructor would not
// yet reach the createDSPSet override below.
Transform::Transform(Plugin* plugin, TransformOptions options)
    : ModuleTransform(plugin, std::move(options), ::DynEqPlugin::ModuleRow()) {
  construct();
}

TavroDSPSet* Transform::createDSPSet() {
  return new ModuleDSPSet(&plugin(), registry_.get(), getElementDescriptions(), 1, MakeModuleNameTable(getRow()));
}

}  // namespace DynEqPlugin
}  // namespace DSP

namespace UI {
inline namespace DynEqPlugin {

namespace {
const ModuleWindowRow kWindowRow = {"Layout_DynEq_MainWindow", "Tavro %1 Dynamic EQ Preset Manager",
                                   "UI/png/Dialog/Preset/Labels/dyn_eq_label.png", 8, "Dynamic EQ", false};
}  // namespace

MainWindow::MainWindow(Canvas& canvas, Native::NativeView* parentView, const int32_t* position, Plugin& plugin,
                       const std::shared_ptr<MainPluginWindowNativeState>& nativeState)
    : ModuleMainWindow(canvas, parentView, position, plugin, nativeState, kWindowRow) {}

// Each key is looked up first, so a name with no value on the canvas skips the unregister call.
// The base window is still whole while this body runs, which getCanvas() relies on.
MainWindow::~MainWindow() {
  // The set's meters and controllers go before the shared window.
  for (const char* name : {"meter", "controller"})
    if (!getCanvas().valueForKey(String(name)).empty()) getCanvas().unregisterKeyValueObject(String(name));
}

void MainWindow::createAndInsertPanels() {
  auto* panel = new Panel::DynamicEQ(getDSPFrame(), nullptr, getModuleDSPSet(), getHistoryWindow(), getPulseTimer(),
                                     &getPlugin().GetPreferences(), 10);
  connectOptions(panel);
  insertPanel(panel);
}

}  // namespace DynEqPlugin
}  // namespace UI
