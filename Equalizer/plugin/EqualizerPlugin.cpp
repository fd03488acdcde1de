/*
 * Builds the equalizer plug-in from a row of settings, a transform with the plain module DSP set,
 * and a window with one panel. Unlike a window that only inserts a panel, this one also owns a
 * controller that stands between the panel and the set. The panel holds that controller by raw
 * pointer, so the window creates the controller first and destroys the panels before it goes.
 */
#include "Equalizer/plugin/EqualizerPlugin.h"
#include "plugin-shell/ModuleDSPSets.h"
#include "dsp/chain/TavroDSPSet.h"
#include "ui/panels/equalizer/EqualizerController.h"
#include "ui/panels/equalizer/EqualizerPanel.h"

inline namespace EqualizerPlugin {

// Built once, on the first call, and shared by reference from then on. The definition class in the
// header reads its identity part, and the transform is handed the whole row.
const DSP::ModuleRow& ModuleRow() {
  static const DSP::ModuleRow row = [] {
    DSP::ModuleRow r;
    r.identity = {"Tavro7EQ", "Tessaly Tavro 7 Equalizer", "Tavro 7 EQ", "Tavro 7 Equalizer",
                  "%USERDOCS%Tessaly/Tavro 7/EQ Presets", 6854354, "TvE7", "Tr7E", 16, 1, 495,
                  {"Tessaly Tavro 7 Equalizer", "TessalyTavro7EQ", "TesTavro7EQ", "Tavro7EQ"}, "Equalizer", "TsTavro7Equalizer"};
    r.moduleElement = String("Equalizer");
    r.categoryWord = String("EQ");
    r.presetId = String("Tavro7EQ");
    r.elementNames = {String("Global"), String("Spectrum"), String("SpectrumState"), String("Equalizer"), String("Preset State"), String("Gain Input"), String("Level Meter Input"), String("Gain Output"), String("Level Meter Output")};
    r.bufferMilliseconds = 70;
    r.keepSpectrumSnapshot = true;
    r.exciterCache = false;
    r.paramList = String("DSP/AutomatableParamList_EQ.txt");
    r.legacyId = String("TavroEQ");
    r.uncoveredElements = {String("ElementChain"), String("Preset State"), String("Gain Input"), String("Gain Output"), String("Level Meter Input"), String("Level Meter Output")};
    // Spectrum is missing from uncoveredElements above; its parameters are named one by one here
    // as element and parameter pairs. A Spectrum parameter added later is therefore not in the
    // list until it gets its own pair.
    r.uncoveredParams = {{String("Spectrum"), String("Spectrum Average Window Size")}, {String("Spectrum"), String("Spectrum Type")}, {String("Spectrum"), String("Spectrum Peak Hold Time")}, {String("Spectrum"), String("Spectrum Window Size")}, {String("Spectrum"), String("Spectrum Overlap")}, {String("Spectrum"), String("Spectrum Window Type")}, {String("Spectrum"), String("Spectrum Fill")}, {String("Spectrum"), String("Spectrum Show Peak Hold")}, {String("Spectrum"), String("Spectrum Display Mode")}, {String("Spectrum"), String("Musical Units")}, {String("Spectrum"), String("Readout")}, {String("Spectrum"), String("Enable EQ Spectrum")}, {String("Spectrum"), String("Enable Mini Spectrum")}, {String("Spectrum"), String("Snapshot Target")}, {String("Spectrum"), String("Snapshot Source")}, {String("Spectrum"), String("Snapshot 0 Visible")}, {String("Spectrum"), String("Snapshot 1 Visible")}, {String("Spectrum"), String("Snapshot Guide 0 Visible")}, {String("Spectrum"), String("Snapshot Guide 1 Visible")}};
    r.uncoveredElementStates = {String("Spectrum")};
    // The second string repeats categoryWord, so the two must change together.
    r.categoryElements = {{String("Spectrum"), String("EQ")}};
    return r;
  }();
  return row;
}

PluginFactoryImpl* getPluginFactory() { return PluginFactoryHolder<PluginFactoryImpl>::Get(); }
const PluginDefinition& getPluginDefinition() { return getPluginFactory()->GetDefinition(); }

}  // namespace EqualizerPlugin

namespace DSP {
inline namespace EqualizerPlugin {

// The body runs once the base part is complete, so virtual calls made under construct() can reach
// this class's createDSPSet.
Transform::Transform(Plugin* plugin, TransformOptions options)
    : ModuleTransform(plugin, std::move(options), ::EqualizerPlugin::ModuleRow()) {
  construct();
}

TavroDSPSet* Transform::createDSPSet() {
  return new ModuleDSPSet(&plugin(), registry_.get(), getElementDescriptions(), 1, MakeModuleNameTable(getRow()));
}

}  // namespace EqualizerPlugin
}  // namespace DSP

namespace UI {
inline namespace EqualizerPlugin {

namespace {
const ModuleWindowRow kWindowRow = {"Layout_Equalizer_MainWindow", "Tavro %1 Equalizer Preset Manager",
                                   "UI/png/Dialog/Preset/Labels/eq_label.png", 1, "Equalizer", false};
}  // namespace

MainWindow::MainWindow(Canvas& canvas, Native::NativeView* parentView, const int32_t* position, Plugin& plugin,
                       const std::shared_ptr<MainPluginWindowNativeState>& nativeState)
    : ModuleMainWindow(canvas, parentView, position, plugin, nativeState, kWindowRow) {}

// The panel borrows the controller.
MainWindow::~MainWindow() { destroyPanels(); }

void MainWindow::createAndInsertPanels() {
  DSP::AutoDSPSet* set = getModuleDSPSet();
  // The cast gives null for a null set or one of another type; the panel is then passed a null
  // matching controller instead of the window failing here.
  auto* product = dynamic_cast<DSP::TavroDSPSet*>(set);
  // The controller must exist before the panel that is given its address. As a member of this
  // class it would be destroyed before the base destructor runs, which is why the destructor body
  // calls destroyPanels() first. The two names equal the row's moduleElement and categoryWord.
  controller_.reset(new Panel::EqualizerController(set, String("Equalizer"), String("EQ")));
  auto* panel = new Panel::Equalizer(getDSPFrame(), nullptr, set, controller_.get(), getHistoryWindow(), getPulseTimer(),
                                     &getPlugin().GetPreferences(), 0,
                                     product ? product->matchingEQController.get() : nullptr);
  connectOptions(panel);
  insertPanel(panel);
}

}  // namespace EqualizerPlugin
}  // namespace UI
