/*
 * Builds the exciter plug-in, with a DSP set that links parameters across processing modes and a
 * transform that tracks two spectrum meters. The transform looks up the meters inside the Exciter
 * element each time the set is configured, and gives both the same frame counter so their frames
 * can be paired. It lets go of them when elements are dropped. The window puts one panel on the
 * set.
 */
#include "Exciter/plugin/ExciterPlugin.h"
#include "plugin-shell/ModuleDSPSets.h"
#include "ui/panels/modules/ExciterPanel.h"
#include "dsp/chain/wrappers/AuxProcessingElementWrapper.h"
#include "dsp/chain/CompositeElement.h"

inline namespace ExciterPlugin {

const DSP::ModuleRow& ModuleRow() {
  static const DSP::ModuleRow row = [] {
    DSP::ModuleRow r;
    r.identity = {"Tavro7EXC", "Tessaly Tavro 7 Exciter", "Tavro 7 Exciter", "Tavro 7 Exciter",
                  "%USERDOCS%Tessaly/Tavro 7/Exciter Presets", 6857532, "Tr7X", "Tr7X", 4, 64, 495,
                  {"Tessaly Tavro 7 Exciter", "TessalyTavro7Exciter", "TesTavro7Exciter", "Tavro7Exc"}, "Exciter", "TsTavro7Exciter"};
    r.moduleElement = String("Exciter");
    r.categoryWord = String("Exciter");
    r.presetId = String("Tavro7Exciter");
    r.elementNames = {String("Global"), String("Spectrum"), String("SpectrumState"), String("AudioStreamer"), String("PreExciterSpectrum"), String("PostExciterSpectrum"), String("Exciter"), String("Preset State"), String("Gain Input"), String("Level Meter Input"), String("Gain Output"), String("Level Meter Output"), String("Crossover Learn")};
    r.bufferMilliseconds = 50;
    r.keepSpectrumSnapshot = false;
    r.exciterCache = true;
    r.paramList = String("DSP/AutomatableParamList_Exciter.txt");
    r.legacyId = String("TavroExciter");
    r.uncoveredElements = {String("AudioStreamer"), String("Crossover Learn"), String("ElementChain"), String("Preset State"), String("Spectrum"), String("Gain Input"), String("Level Meter Input"), String("Gain Output"), String("Level Meter Output")};
    return r;
  }();
  return row;
}

PluginFactoryImpl* getPluginFactory() { return PluginFactoryHolder<PluginFactoryImpl>::Get(); }
const PluginDefinition& getPluginDefinition() { return getPluginFactory()->GetDefinition(); }

}  // namespace ExciterPlugin

namespace DSP {
inline namespace ExciterPlugin {

// The exciter set: its band parameters linked across processing modes, its
// crossovers kept in order.
class ExciterDSPSet : public CrossoverModuleDSPSet {
 public:
  using CrossoverModuleDSPSet::CrossoverModuleDSPSet;

  // The base configures first, since the lookup below needs its elements. A missing Exciter
  // element ends the work with an empty map. A missing aux wrapper only skips the linking and
  // publishing, and the crossover constraint is still made.
  void SetAudioConfiguration(float sampleRate, ChannelConfig config) override {
    CrossoverModuleDSPSet::SetAudioConfiguration(sampleRate, config);
    // A new map on each configuration keeps links to parameters of an earlier one from lingering.
    linkedParameterMap = std::make_shared<Controller::KeyValueCodingMap>();
    Element* exciter = GetElementPointer(String("Exciter"));
    if (!exciter) return;
    if (AuxProcessingElementWrapper* aux = BandAuxWrapper(FindCrossoverWrapper(exciter))) {
      Controller::BoolParam* modeLink = exciter->GetBoolController(String("Link Processing Mode Controls"));
      for (const std::vector<String>& pair : aux->GetMainAuxParamNames())
        linkElementParams(*exciter, pair, *linkedParameterMap, modeLink);
      publishKeyValueCoding(String("Exciter-Linked"), linkedParameterMap.get());
    }
    makeCrossoverConstraint(*exciter, String("Exciter Crossover Constraint"));
  }

  // The list holds shared copies, so its holder keeps the current map alive after a later
  // configuration replaces the member.
  std::vector<boost::any> CollectRetainedObjects() override {
    std::vector<boost::any> objects = CrossoverModuleDSPSet::CollectRetainedObjects();
    for (const boost::any& o : {boost::any(linkedParameterMap), boost::any(crossoverConstraint), boost::any(freqScale)})
      objects.push_back(o);
    return objects;
  }

  std::shared_ptr<Controller::KeyValueCodingMap> linkedParameterMap;
};

Transform::Transform(Plugin* plugin, TransformOptions options)
    : ModuleTransform(plugin, std::move(options), ::ExciterPlugin::ModuleRow()) {
  construct();
}

TavroDSPSet* Transform::createDSPSet() {
  return new ExciterDSPSet(&plugin(), registry_.get(), getElementDescriptions(), 1, MakeModuleNameTable(getRow()));
}

// These are shared pointers, so without the reset the transform would keep both spectra alive
// after their elements had been dropped.
void Transform::dropElements() {
  preExciterSpectrum_.reset();
  postExciterSpectrum_.reset();
}

// Clearing first means that a failed lookup leaves null pointers, not meters of a former set. The
// product set must already exist, as its pointer is used without a test.
void Transform::bindMeters() {
  preExciterSpectrum_.reset();
  postExciterSpectrum_.reset();
  if (auto* exciter = dynamic_cast<CompositeElement*>(getProductDSPSet()->GetElementPointer(String("Exciter")))) {
    // Gives null both when no child has the name and when the child is not a Spectrum. On success
    // the result shares ownership with the child entry.
    auto find = [exciter](const char* name) {
      auto child = exciter->GetChildren().find(String(name));
      return child == exciter->GetChildren().end()
                 ? std::shared_ptr<Meter::SpectrumMeter::Spectrum>()
                 : std::dynamic_pointer_cast<Meter::SpectrumMeter::Spectrum>(child->second.element);
    };
    preExciterSpectrum_ = find("PreExciterSpectrum");
    postExciterSpectrum_ = find("PostExciterSpectrum");
  }
  // Numbering is all or nothing: if only one meter is found, neither is given the counter. The
  // flag is true for the meter that advances the count, and setting it on both would step the
  // counter twice for each pair of frames. The meters receive the address of a member, so this
  // transform must outlive their use of it.
  if (preExciterSpectrum_ && postExciterSpectrum_) {
    preExciterSpectrum_->setSequenceCounter(&spectrumFrameCounter_, true);
    postExciterSpectrum_->setSequenceCounter(&spectrumFrameCounter_, false);
  }
}

// Binding comes after the base call because it searches the set which that call has just
// configured.
void Transform::configureDSPSet(ChannelConfig config, float sampleRate) {
  ModuleTransform::configureDSPSet(config, sampleRate);
  bindMeters();
}

// Here the order is the reverse: the meters are bound again first, so the getters already return
// the current ones while the base handles the change.
void Transform::didChangeAudioConfiguration() {
  bindMeters();
  ModuleTransform::didChangeAudioConfiguration();
}

}  // namespace ExciterPlugin
}  // namespace DSP

namespace UI {
inline namespace ExciterPlugin {

namespace {
const ModuleWindowRow kWindowRow = {"Layout_Exciter_MainWindow", "Tavro %1 Exciter Preset Manager",
                                   "UI/png/Dialog/Preset/Labels/exciter_label.png", 9, "Exciter", false};
}  // namespace

MainWindow::MainWindow(Canvas& canvas, Native::NativeView* parentView, const int32_t* position, Plugin& plugin,
                       const std::shared_ptr<MainPluginWindowNativeState>& nativeState)
    : ModuleMainWindow(canvas, parentView, position, plugin, nativeState, kWindowRow) {}

MainWindow::~MainWindow() = default;

void MainWindow::createAndInsertPanels() {
  auto* panel = new Panel::Exciter(getDSPFrame(), nullptr, getModuleDSPSet(), getHistoryWindow(), getPulseTimer(),
                                   &getPlugin().GetPreferences(), 4, 3);
  connectOptions(panel);
  insertPanel(panel);
}

}  // namespace ExciterPlugin
}  // namespace UI
