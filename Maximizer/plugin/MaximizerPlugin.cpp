/*
 * Builds the maximizer plug-in from a row of settings, a transform with the plain module DSP set,
 * and a window with two panels, the limiter and the dither settings. Most of the logic is in the
 * window, which ties the dither button to the global bypass, lets a settings button switch panels,
 * and registers a keyed command for the dither button. Its destructor undoes the links that refer
 * to the window's own state.
 */
#include "Maximizer/plugin/MaximizerPlugin.h"
#include "plugin-shell/ModuleDSPSets.h"
#include "app-frame/CommandManager.h"
#include "controller/ParamMemory.h"
#include "ui/core/Canvas.h"
#include "ui/panels/modules/DitherPanel.h"
#include "ui/panels/modules/MaximizerPanel.h"
#include "ui/widgets/controls/PixmapButton.h"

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
    r.elementNames = {String("Global"), String("Spectrum"), String("AudioStreamer"), String("Maximizer"), String("Preset State"), String("Dither"), String("Gain Input"), String("Level Meter Input"), String("Gain Output"), String("Level Meter Output"), String("DCOffset"), String("BitMeter")};
    r.bufferMilliseconds = 400;
    r.keepSpectrumSnapshot = false;
    r.exciterCache = false;
    r.paramList = String("DSP/AutomatableParamList_Maximizer.txt");
    r.legacyId = String("TavroMaximizer");
    r.uncoveredElements = {String("AudioStreamer"), String("BitMeter"), String("DCOffset"), String("Dither"), String("ElementChain"), String("Preset State"), String("Spectrum"), String("Gain Input"), String("Level Meter Input"), String("Gain Output"), String("Level Meter Output")};
    // The Arg calls fill %1 and %2 in turn, so the second name becomes "DCOffset Meter Enable".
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

namespace UI {
inline namespace MaximizerPlugin {

namespace {
const ModuleWindowRow kWindowRow = {"Layout_Maximizer_MainWindow", "Tavro %1 Maximizer Preset Manager",
                                   "UI/png/Dialog/Preset/Labels/maximizer_label.png", 3, "Maximizer", false};
}  // namespace

MainWindow::MainWindow(Canvas& canvas, Native::NativeView* parentView, const int32_t* position, Plugin& plugin,
                       const std::shared_ptr<MainPluginWindowNativeState>& nativeState)
    : ModuleMainWindow(canvas, parentView, position, plugin, nativeState, kWindowRow) {}

// The settings button is detached because settingsShown_, the parameter it was given, goes away
// with this window. The command is removed because its handler captures this; the name must match
// the one used in onInit.
MainWindow::~MainWindow() {
  if (ditherSettingsButton) ditherSettingsButton->setParam(nullptr);
  if (Command::CommandManager* commands = getCanvas().getCommandManager())
    commands->unregisterCommand(String("Audio.Bypass Dither"));
}

// Insertion order matters: the limiter becomes panel 0 and dither panel 1, the indexes that onInit
// uses to switch between them.
void MainWindow::createAndInsertPanels() {
  auto* limiter = new Panel::Limiter(getDSPFrame(), nullptr, getModuleDSPSet(), getHistoryWindow(), getPulseTimer(),
                                     &getPlugin().GetPreferences(), 5);
  connectOptions(limiter);
  insertPanel(limiter);
  auto* dither = new Panel::DitherPanel(getDSPFrame(), nullptr, getModuleDSPSet(), getHistoryWindow(), getPulseTimer(),
                                        &getPlugin().GetPreferences(), 8);
  connectOptions(dither);
  insertPanel(dither);
  // A click in the panel flips the parameter of the window's own dither button. The button is
  // tested at the time of the click, so a missing one makes the click do nothing.
  dither->bypassClicked().connect(this, [this]() {
    if (ditherButton) flipInOneGesture(ditherButton->getParam());
  });
}

// An index outside the two panels falls back to the limiter: 1 stays 1, while 2 or 7 becomes 0.
void MainWindow::showPanel(unsigned index) { ComponentMainWindow::showPanel(index < 2 ? index : 0u); }

// The dither switch follows the global bypass; the settings switch shows the
// dither panel while on.
void MainWindow::onInit() {
  // Created before the base onInit, so it is in place for whatever that call reaches in this
  // class.
  settingsShown_.reset(new Controller::BoolParamMemory(false));
  ModuleMainWindow::onInit();
  Controller::BoolParam* bypass = globalBool("Global Bypass");
  if (ditherButton) {
    ditherButton->show();
    // Sets the starting state, as the connection below reports only later changes. Without a
    // bypass parameter the button stays enabled.
    ditherButton->setEnabled(!(bypass && bypass->get()));
    if (bypass)
      bypass->valueChanged.connect(this, [this](const bool& on) {
        if (ditherButton) ditherButton->setEnabled(!on);
      });
  }
  if (ditherSettingsButton) {
    ditherSettingsButton->setParam(settingsShown_.get());
    ditherSettingsButton->show();
    // The base showPanel is called directly because the index can only be 0 or 1 here and needs no
    // clamping.
    ditherSettingsButton->toggled.connect(this, [this]() {
      ComponentMainWindow::showPanel(ditherSettingsButton->isOn() ? 1u : 0u);
      onVisiblePanelChanged();
    });
    DSP::Element* global = getGlobalElement();
    Controller::EnumParam* current = global ? global->GetEnumController(String("Currently Visible Panel")) : nullptr;
    // Restores the switch from the stored panel: 1 gives on, while any other value or a missing
    // parameter gives off.
    settingsShown_->set(current && current->get() == 1);
    ditherSettingsButton->refresh();
  }
  if (Command::CommandManager* commands = getCanvas().getCommandManager())
    commands->connectCommand(String("Audio.Bypass Dither"), String("Bypass Dither"), this, [this]() {
      // Going through click() gives the command the same effect as the mouse, and a disabled
      // button, as under global bypass, ignores it. The handler returns true in either case.
      if (ditherButton && ditherButton->isEnabled()) ditherButton->click();
      return true;
    });
}

}  // namespace MaximizerPlugin
}  // namespace UI
