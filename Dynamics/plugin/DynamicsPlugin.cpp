/*
 * Builds the dynamics plug-in from a row of settings, a transform, a window with one panel, and a
 * DSP set of its own. The transform creates that set, and each audio configuration makes the set
 * rebuild its parameter links in two stages: first between processing modes, then between bands.
 * The second stage reads the map left by the first, and the merged result is published under a
 * key. The crossover constraint is added last.
 */
#include "Dynamics/plugin/DynamicsPlugin.h"
#include "plugin-shell/ModuleDSPSets.h"
#include "ui/panels/modules/DynamicsPanel.h"
#include "dsp/chain/wrappers/AuxProcessingElementWrapper.h"
#include "dsp/chain/wrappers/CrossoverElementWrapper.h"
#include "dsp/chain/wrappers/MultibandElementWrapper.h"

inline namespace DynamicsPlugin {

const DSP::ModuleRow& ModuleRow() {
  static const DSP::ModuleRow row = [] {
    DSP::ModuleRow r;
    r.identity = {"Tavro7DYN", "Tessaly Tavro 7 Dynamics", "Tavro 7 Dynamics", "Tavro 7 Dynamics",
                  "%USERDOCS%Tessaly/Tavro 7/Dynamics Presets", 6852458, "TvD7", "Tr7D", 8, 2, 495,
                  {"Tessaly Tavro 7 Dynamics", "TessalyTavro7Dyn", "TesTavro7Dyn", "Tavro7Dyn"}, "Dynamics", "TsTavro7Dynamics"};
    r.moduleElement = String("Dynamics");
    r.categoryWord = String("Dynamics");
    r.presetId = String("Tavro7Dynamics");
    r.elementNames = {String("Global"), String("Spectrum"), String("SpectrumState"), String("AudioStreamer"), String("Dynamics"), String("Preset State"), String("Gain Input"), String("Level Meter Input"), String("Gain Output"), String("Level Meter Output"), String("Crossover Learn")};
    r.bufferMilliseconds = 50;
    r.keepSpectrumSnapshot = false;
    r.exciterCache = false;
    r.paramList = String("DSP/AutomatableParamList_Dynamics.txt");
    r.legacyId = String("TavroDynamics");
    // ElementChain is listed here although elementNames lacks it, while Global, SpectrumState and
    // Dynamics are the element names left out of this list.
    r.uncoveredElements = {String("AudioStreamer"), String("Crossover Learn"), String("ElementChain"), String("Preset State"), String("Spectrum"), String("Gain Input"), String("Level Meter Input"), String("Gain Output"), String("Level Meter Output")};
    return r;
  }();
  return row;
}

PluginFactoryImpl* getPluginFactory() { return PluginFactoryHolder<PluginFactoryImpl>::Get(); }
const PluginDefinition& getPluginDefinition() { return getPluginFactory()->GetDefinition(); }

}  // namespace DynamicsPlugin

namespace DSP {
inline namespace DynamicsPlugin {

// The dynamics set: its parameters linked across processing modes and, while
// "Link All Bands" is on, across bands; its crossovers kept in order.
class DynamicsDSPSet : public CrossoverModuleDSPSet {
 public:
  using CrossoverModuleDSPSet::CrossoverModuleDSPSet;

  // The base must configure first, because the element lookups below work on the set it has
  // prepared. Both maps are made anew before any early return, so they are empty and not null when
  // the Dynamics element or its aux wrapper is missing; in those cases nothing is published and no
  // crossover constraint is made.
  void SetAudioConfiguration(float sampleRate, ChannelConfig config) override {
    CrossoverModuleDSPSet::SetAudioConfiguration(sampleRate, config);
    processingModeLinkMap = std::make_shared<Controller::KeyValueCodingMap>();
    linkedParameterMap = std::make_shared<Controller::KeyValueCodingMap>();
    Element* dynamics = GetElementPointer(String("Dynamics"));
    if (!dynamics) return;
    CrossoverElementWrapper* crossover = FindCrossoverWrapper(dynamics);
    AuxProcessingElementWrapper* aux = BandAuxWrapper(crossover);
    // This is the one test for the whole wrapper chain: crossover is dereferenced further down, so
    // a non-null aux has to mean that a crossover was found.
    if (!aux) return;
    Controller::BoolParam* modeLink = dynamics->GetBoolController(String("Link Processing Mode Controls"));
    // Each entry lists the names of parameters that belong together across modes. These links go
    // in before any band links, since both ways of linking bands take processingModeLinkMap as
    // input.
    for (const std::vector<String>& pair : aux->GetMainAuxParamNames())
      linkElementParams(*dynamics, pair, *processingModeLinkMap, modeLink);
    Controller::BoolParam* allBands = dynamics->GetBoolController(String("Link All Bands"));
    if (crossover->GetMultibandWrapper())
      linkMultibandBandParams(*crossover->GetMultibandWrapper(), *processingModeLinkMap, *linkedParameterMap,
                              allBands);
    // Fallback for when the multiband wrapper is absent or yielded no links: parameters are
    // grouped by name from the mode map and linked across bands under the same switch.
    if (linkedParameterMap->empty())
      for (const std::vector<String>& group : BandGroupsByName(*processingModeLinkMap))
        linkCodingParams(*processingModeLinkMap, group, *linkedParameterMap, allBands);
    // Parameters that have a mode link but no band link are carried over, so a lookup in the
    // published map still finds them.
    mergeMissingKeys(*processingModeLinkMap, *linkedParameterMap);
    // A raw pointer is published, so the linkedParameterMap member is what keeps the map alive for
    // its readers.
    publishKeyValueCoding(String("Dynamics-Linked"), linkedParameterMap.get());
    makeCrossoverConstraint(*dynamics, String("Dynamics Crossover Constraint"));
  }

  // Copies the shared pointers into the list, so a caller holding it keeps the present maps alive
  // even after the next SetAudioConfiguration puts new ones in the members. A class that adds such
  // members has to extend the list in the same way.
  std::vector<boost::any> CollectRetainedObjects() override {
    std::vector<boost::any> objects = CrossoverModuleDSPSet::CollectRetainedObjects();
    for (const boost::any& o : {boost::any(processingModeLinkMap), boost::any(linkedParameterMap),
                                boost::any(crossoverConstraint), boost::any(freqScale)})
      objects.push_back(o);
    return objects;
  }

  // Holds the links between processing modes and serves as input to the band stage; it is not
  // published itself.
  std::shared_ptr<Controller::KeyValueCodingMap> processingModeLinkMap;
  std::shared_ptr<Controller::KeyValueCodingMap> linkedParameterMap;
};

Transform::Transform(Plugin* plugin, TransformOptions options)
    : ModuleTransform(plugin, std::move(options), ::DynamicsPlugin::ModuleRow()) {
  construct();
}

// Makes the set defined above and not a plain ModuleDSPSet, as the linking depends on its
// SetAudioConfiguration override.
TavroDSPSet* Transform::createDSPSet() {
  return new DynamicsDSPSet(&plugin(), registry_.get(), getElementDescriptions(), 1, MakeModuleNameTable(getRow()));
}

}  // namespace DynamicsPlugin
}  // namespace DSP

namespace UI {
inline namespace DynamicsPlugin {

namespace {
const ModuleWindowRow kWindowRow = {"Layout_Dynamics_MainWindow", "Tavro %1 Dynamics Preset Manager",
                                   "UI/png/Dialog/Preset/Labels/dynamics_label.png", 2, "Dynamics", false};
}  // namespace

MainWindow::MainWindow(Canvas& canvas, Native::NativeView* parentView, const int32_t* position, Plugin& plugin,
                       const std::shared_ptr<MainPluginWindowNativeState>& nativeState)
    : ModuleMainWindow(canvas, parentView, position, plugin, nativeState, kWindowRow) {}

MainWindow::~MainWindow() = default;

void MainWindow::createAndInsertPanels() {
  auto* panel = new Panel::Dynamics(getDSPFrame(), nullptr, getModuleDSPSet(), getHistoryWindow(), getPulseTimer(),
                                    &getPlugin().GetPreferences(), 2);
  connectOptions(panel);
  insertPanel(panel);
}

}  // namespace DynamicsPlugin
}  // namespace UI
