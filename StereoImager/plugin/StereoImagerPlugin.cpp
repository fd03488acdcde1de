/*
 * Supplies what the imager plug-in adds to the shared module classes: one row of values, a DSP
 * set, a transform and a main window. The row feeds the identity record, the transform's base
 * class and the name table of the DSP set. The transform creates the set, which adds a crossover
 * constraint whenever the audio configuration is set. The window connects a mono command in onInit
 * and takes it back in its destructor, so both places must use the same command name.
 */
#include "StereoImager/plugin/StereoImagerPlugin.h"
#include "plugin-shell/ModuleDSPSets.h"
#include "app-frame/CommandManager.h"
#include "ui/core/Canvas.h"
#include "ui/panels/modules/StereoImagerPanel.h"
#include "ui/widgets/controls/PixmapButton.h"

inline namespace ImagerPlugin {

const DSP::ModuleRow& ModuleRow() {
  // Built by the lambda on the first call and kept for the life of the program, so callers may
  // hold on to the reference. C++ makes this first call thread-safe.
  static const DSP::ModuleRow row = [] {
    DSP::ModuleRow r;
    r.identity = {"Tavro7IMG", "Tessaly Tavro 7 Imager", "Tavro 7 Imager", "Tavro 7 Imager",
                  "%USERDOCS%Tessaly/Tavro 7/Imager Presets", 6851698, "TvI7", "Tr7I", 32768, 512, 495,
                  {"Tessaly Tavro 7 Imager", "TessalyTavro7Imager", "TesTavro7Imager", "Tavro7Img"}, "StereoImager", "TsTavro7Imager"};
    r.moduleElement = String("Stereo Imager");
    r.categoryWord = String("Imager");
    r.presetId = String("Tavro7Imager");
    r.elementNames = {String("Global"), String("Spectrum"), String("AudioStreamer"), String("Stereo Imager"), String("ChannelOps"), String("Phase"), String("Preset State"), String("Gain Input"), String("Level Meter Input"), String("Gain Output"), String("Level Meter Output"), String("Crossover Learn")};
    r.bufferMilliseconds = 50;
    r.keepSpectrumSnapshot = false;
    r.exciterCache = false;
    r.paramList = String("DSP/AutomatableParamList_Imager.txt");
    r.legacyId = String("TavroImager");
    r.uncoveredElements = {String("AudioStreamer"), String("Crossover Learn"), String("ChannelOps"), String("ElementChain"), String("Preset State"), String("Spectrum"), String("Gain Input"), String("Level Meter Input"), String("Gain Output"), String("Level Meter Output")};
    return r;
  }();
  return row;
}

PluginFactoryImpl* getPluginFactory() { return PluginFactoryHolder<PluginFactoryImpl>::Get(); }
const PluginDefinition& getPluginDefinition() { return getPluginFactory()->GetDefinition(); }

}  // namespace ImagerPlugin

namespace DSP {
inline namespace ImagerPlugin {

// The stereo imager set: its crossovers kept in order.
class ImagerDSPSet : public CrossoverModuleDSPSet {
 public:
  using CrossoverModuleDSPSet::CrossoverModuleDSPSet;

  // The base call comes first because the imager element is looked up in the set as that call
  // leaves it. When the set has no such element, no constraint is made.
  void SetAudioConfiguration(float sampleRate, ChannelConfig config) override {
    CrossoverModuleDSPSet::SetAudioConfiguration(sampleRate, config);
    if (Element* imager = GetElementPointer(String("Stereo Imager")))
      makeCrossoverConstraint(*imager, String("Imager Crossover Constraint"));
  }

  std::vector<boost::any> CollectRetainedObjects() override {
    std::vector<boost::any> objects = CrossoverModuleDSPSet::CollectRetainedObjects();
    objects.push_back(boost::any(crossoverConstraint));
    objects.push_back(boost::any(freqScale));
    return objects;
  }
};

Transform::Transform(Plugin* plugin, TransformOptions options)
    : ModuleTransform(plugin, std::move(options), ::ImagerPlugin::ModuleRow()) {
  // Called here and not left to the base constructor, because virtual calls reach this class's
  // createDSPSet only once the base part is complete.
  construct();
}

TavroDSPSet* Transform::createDSPSet() {
  return new ImagerDSPSet(&plugin(), registry_.get(), getElementDescriptions(), 1, MakeModuleNameTable(getRow()));
}

}  // namespace ImagerPlugin
}  // namespace DSP

namespace UI {
inline namespace ImagerPlugin {

namespace {
const ModuleWindowRow kWindowRow = {"Layout_StereoImager_MainWindow", "Tavro %1 Imager Preset Manager",
                                   "UI/png/Dialog/Preset/Labels/imager_label.png", 7, "Stereo Imager", false};
}  // namespace

MainWindow::MainWindow(Canvas& canvas, Native::NativeView* parentView, const int32_t* position, Plugin& plugin,
                       const std::shared_ptr<MainPluginWindowNativeState>& nativeState)
    : ModuleMainWindow(canvas, parentView, position, plugin, nativeState, kWindowRow) {}

// The connected lambda captures this window, so a command left registered would call into a
// destroyed object. The canvas may have no command manager, hence the test.
MainWindow::~MainWindow() {
  if (Command::CommandManager* commands = getCanvas().getCommandManager())
    commands->unregisterCommand(String("Audio.Sum to Mono"));
}

void MainWindow::createAndInsertPanels() {
  auto* panel = new Panel::StereoImager(getDSPFrame(), nullptr, getModuleDSPSet(), getHistoryWindow(), getPulseTimer(),
                                        &getPlugin().GetPreferences(), 4);
  connectOptions(panel);
  insertPanel(panel);
}

// The mono switch is the imager's own: shown, and "Audio.Sum to Mono" flips it.
void MainWindow::onInit() {
  ModuleMainWindow::onInit();
  if (monoButton) monoButton->show();
  if (Command::CommandManager* commands = getCanvas().getCommandManager())
    commands->connectCommand(String("Audio.Sum to Mono"), String("Sum to Mono"), this, [this]() {
      // Tested again because the lambda runs later than onInit, on each use of the command.
      // Without a button nothing flips, yet the command still returns true.
      if (monoButton) {
        // The value changes first and the undo description follows, so the description is emitted
        // with the flipped value already set.
        flipInOneGesture(monoButton->getParam());
        monoButton->emitUndoDescription();
      }
      return true;
    });
}

}  // namespace ImagerPlugin
}  // namespace UI
