/*
 * Owns a DSP set with its host, registry, preset hubs and meter links, and turns the set's
 * settings into saved bytes and back. getDSPState goes from the set through JSON text to a
 * length-prefixed zlib blob, and setDSPState takes the same path in reverse. Chain order, config
 * parameters and a few render settings have their own routes beside that blob. The constructor
 * builds the set, while the hubs wait for setPluginManager. Elements are looked up by name at the
 * time of use, because they can be replaced while this object lives.
 */
#include "app/engine/TavroDSP.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <zlib.h>

#include "PluginCore/Preset/AppPresetHub.h"
#include "PluginCore/Preset/PresetFile.h"
#include "PluginCore/Preset/SuitePresetHubs.h"
#include "TsBase/Util/ConfigFile.h"
#include "TsBase/Util/Dictionary.h"
#include "TsBase/Util/Exception.h"
#include "TsBase/Util/Path.h"
#include "TsBase/Util/ResourceManager.h"
#include "Vodove/Hosting/ElementHostImpl.h"
#include "Vodove/Hosting/PluginHost.h"
#include "Vodove/Hosting/PluginManager.h"
#include "dsp/blocks/IIRDesign.h"
#include "dsp/kernels/Fir.h"
#include "dsp/chain/AutoDSPSet.h"
#include "dsp/chain/CompositeElement.h"
#include "dsp/chain/DSPRegistry.h"
#include "dsp/chain/DSPSetDescription.h"
#include "dsp/chain/ElementChainManager.h"
#include "dsp/chain/PresetState.h"
#include "dsp/chain/SetStateDictionary.h"
#include "dsp/chain/SuiteDSPSet.h"
#include "dsp/element/ElementStateBlock.h"
#include "dsp/meters/SpectrumMeter.h"
#include "dsp/modules/Exciter/ModelCache.h"

namespace TavroApp {

namespace {

const char* const kElementChain = "ElementChain";
const char* const kDSPElements = "DSP Elements";

// Lengths a blob may claim: deflate expands at most about 1032 to 1, and no
// state text comes near 256 MiB.
const uint32_t kMaxStateText = 256u * 1024u * 1024u;
// Used with the blob's own size to reject an impossible length: 100 compressed bytes may claim at
// most 103200 bytes of text.
const uint64_t kMaxInflateRatio = 1032;

struct ModuleRow {
  const char* name;
  unsigned presetKind;
};

// The row number is the module index used by moduleName, modulePresetKind and the hub list, so a
// reordering here moves all three together. The kind alone does not identify a row: EQ and EQ2
// share kind 2.
const ModuleRow kModules[TavroDSP::kModuleCount] = {
    {"Dynamics", 0},  {"DynamicEQ", 1},      {"EQ", 2},          {"EQ2", 2},
    {"Imager", 4},    {"Exciter", 5},        {"Maximizer", 6},   {"VintageLimiter", 7},
    {"VintageTape", 8}, {"VintageEQ", 9},    {"VintageCompressor", 10},
};

// The result is a plain pointer that owns nothing. It holds only while the set keeps the element,
// so look it up again after a replacement instead of storing it.
DSP::CompositeElement* composite(DSP::AutoDSPSet* set, const char* name) {
  if (!set) return nullptr;
  return dynamic_cast<DSP::CompositeElement*>(set->GetElement(String(name)).get());
}

// Accepts a null parent, so lookups can be chained without a check at each step. The shared
// pointer it returns keeps the child alive for the caller.
std::shared_ptr<DSP::Element> child(DSP::CompositeElement* parent, const char* name) {
  if (!parent) return nullptr;
  auto it = parent->GetChildren().find(String(name));
  return it == parent->GetChildren().end() ? nullptr : it->second.element;
}

// Two steps down: the Spectrum composite, then its Snapshot child. A null set or a missing step
// gives null, which callers take as a set without snapshots.
DSP::Meter::Snapshot::Snapshot* snapshotElement(DSP::AutoDSPSet* set) {
  return dynamic_cast<DSP::Meter::Snapshot::Snapshot*>(child(composite(set, "Spectrum"), "Snapshot").get());
}

// A slot's switch: the spectrum's own when it exposes it, else the snapshot
// element's.
Controller::BoolParam* slotController(DSP::CompositeElement* spectrum, DSP::Meter::Snapshot::Snapshot* snapshots,
                                      const String& name) {
  if (Controller::BoolParam* own = spectrum->GetBoolController(name)) return own;
  return snapshots->GetBoolController(name);
}

// A null parameter is ignored, so a switch found on neither element needs no check by the caller.
void setAsGesture(Controller::BoolParam* param, bool value) {
  if (param) param->setInOneGesture(value);
}

}  // namespace

// An exact match against a fixed list. Some names, such as Exciter and Maximizer, are also current
// module names, so true does not mean that the name has gone out of use.
bool isLegacyModuleName(const String& name) {
  static const char* const kNames[] = {"Equalizer", "Post Equalizer", "Exciter",       "Maximizer",
                                       "Vintage Limiter", "Dynamics",   "Stereo Imager", "Dynamic EQ"};
  for (const char* n : kNames)
    if (name == n) return true;
  return false;
}

// The blob is the text's length in four bytes, lowest first, followed by the zlib stream. A text
// of 300 bytes starts with 44, 1, 0, 0, since 300 is 1 * 256 + 44. A failed compression gives an
// empty vector.
std::vector<uint8_t> packStateString(const String& text) {
  const uLong n = text.Length();
  // compressBound is zlib's worst case for n bytes, so text that does not shrink still fits; the
  // blob is cut to the real size afterwards.
  std::vector<uint8_t> blob(4 + compressBound(n));
  blob[0] = uint8_t(n);
  blob[1] = uint8_t(n >> 8);
  blob[2] = uint8_t(n >> 16);
  blob[3] = uint8_t(n >> 24);
  // In and out: the room behind the prefix going in, the bytes written coming out.
  uLongf size = blob.size() - 4;
  if (compress(blob.data() + 4, &size, reinterpret_cast<const Bytef*>(text.CStr()), n) != Z_OK)
    return std::vector<uint8_t>();
  blob.resize(4 + size);
  return blob;
}

// Reverses packStateString. An empty string is the answer for each failure, and also for a blob
// that claims a length of 0, so callers cannot tell these apart.
String unpackStateString(const std::vector<uint8_t>& blob) {
  if (blob.size() < 4) return String();
  const uint32_t n = uint32_t(blob[0]) | uint32_t(blob[1]) << 8 | uint32_t(blob[2]) << 16 | uint32_t(blob[3]) << 24;
  const uint64_t compressed = blob.size() - 4;
  // The claimed length comes from the blob, so it is checked before that much memory is allocated.
  // The product is computed in 64 bits and cannot wrap.
  if (n == 0 || n > kMaxStateText || n > compressed * kMaxInflateRatio) return String();
  std::string text(n, '\0');
  uLongf size = n;
  // A stream that ends early also fails: size then holds fewer than n bytes, and the rest of text
  // would be zero padding.
  if (uncompress(reinterpret_cast<Bytef*>(&text[0]), &size, blob.data() + 4, uLong(compressed)) != Z_OK ||
      size != n)
    return String();
  return String(text);
}

// Each record becomes a dictionary under its element's name, all inside one top dictionary. This
// is the form that readElementsState parses.
String writeElementsState(const std::vector<DSP::ElementParamData>& records) {
  Util::JSONDictionaryWriter writer;
  const String top(kDSPElements);
  writer.BeginDictionary(top);
  for (const DSP::ElementParamData& record : records) {
    writer.BeginDictionary(record.GetElementName());
    DSP::WriteParamData(record, writer);
    writer.EndDictionary(record.GetElementName());
  }
  writer.EndDictionary(top);
  return String(writer.GetText());
}

namespace {

// The records of a state text; false when the text does not read.
bool readElementsState(const String& text, std::vector<DSP::ElementParamData>& records) {
  auto actions = std::make_shared<DSP::DSPSetDictionaryActions>();
  try {
    Util::DictionaryReaderJSON reader;
    reader.Read(actions, std::vector<uint8_t>(text.CStr(), text.CStr() + text.Length()));
  } catch (const ::Exception::Base&) {
    // Records the caller passed in are dropped too, so a failed read never leaves old ones behind.
    records.clear();
    return false;
  }
  records = actions->GetParamData();
  return true;
}

}  // namespace

// An unreadable text and a text without records both give an empty list here. stateReadsBack uses
// the two-argument form because it must tell them apart.
std::vector<DSP::ElementParamData> readElementsState(const String& text) {
  std::vector<DSP::ElementParamData> records;
  readElementsState(text, records);
  return records;
}

bool TavroDSP::stateReadsBack(const std::vector<uint8_t>& dspState) {
  // An empty state counts as readable because setDSPState takes it as a request for the defaults.
  if (dspState.empty()) return true;
  const String text = unpackStateString(dspState);
  std::vector<DSP::ElementParamData> records;
  return !text.IsEmpty() && readElementsState(text, records);
}

String snapshotIdentifierOf(const std::vector<uint8_t>& dspState) {
  const String text = unpackStateString(dspState);
  if (text.IsEmpty()) return String();
  // The snapshot element's bytes are kept with its parent's record.
  for (const DSP::ElementParamData& record : readElementsState(text)) {
    // The first Spectrum record decides; later ones are not looked at.
    if (record.GetElementName() != String("Spectrum")) continue;
    const std::vector<uint8_t>& bytes = record.ExtraBytes();
    // Any other size is not taken for an identifier, so the answer is empty rather than a cut or
    // padded name.
    if (bytes.size() != DSP::Meter::Snapshot::Snapshot::kIdentifierBytes) return String();
    // The field has a fixed size and the name ends at its first zero byte. When there is no zero,
    // find returns the end and the whole field is the name.
    return String(std::string(bytes.begin(), std::find(bytes.begin(), bytes.end(), uint8_t(0))).c_str());
  }
  return String();
}

const char* TavroDSP::moduleName(unsigned index) { return index < kModuleCount ? kModules[index].name : ""; }

// An index past the table gives 0, which is also the kind of Dynamics, so check the index first
// where the difference matters.
unsigned TavroDSP::modulePresetKind(unsigned index) { return index < kModuleCount ? kModules[index].presetKind : 0; }

namespace {

// The parameters outside the saved state that change the rendered audio.
// The others outside it are display and meter settings, listening aids
// (module solo, auto gain, the equalizers' band listening), values the set
// derives from saved ones (the set-wide bypasses), the crossovers' band
// mutes, which nothing plays, and their buffer size, which moves only the
// latency.
const struct {
  const char* element;
  const char* parameter;
} kUnsavedRenderParameters[] = {
    {"Exciter", "Oversample"},
    {"Exciter", "Aux: Oversample"},
};

bool hasParameter(const DSP::Element& element, const String& name) {
  return element.GetParamMap().find(name) != element.GetParamMap().end();
}

// Those values of the element stored under the name.
void addUnsavedSettings(const String& name, const DSP::Element& element,
                        std::vector<TavroDSP::UnsavedSetting>& settings) {
  // The whole table is walked for one element, so one call collects all of its listed parameters.
  // Those the element lacks are left out.
  for (const auto& p : kUnsavedRenderParameters) {
    const String parameter(p.parameter);
    if (name == String(p.element) && hasParameter(element, parameter))
      settings.push_back(TavroDSP::UnsavedSetting{name, parameter, element.GetParamValue(DSP::kUIThread, parameter)});
  }
}

}  // namespace

TavroDSP::TavroDSP(const String& descriptionResource, DSP::ChannelConfig channels, DSPSetFactory setFactory,
                   HubFactory hubFactory, float sampleRate)
    : m_exciterCache(std::make_shared<DSP::Shared::Exciter::ExciterMemoryCache>()),
      m_setFactory(std::move(setFactory)),
      m_hubFactory(std::move(hubFactory)),
      m_registry(std::make_shared<DSP::DSPRegistry>()) {
  m_elementHost = std::make_shared<Vodove::ElementHostImpl>();

  // Stays empty when no resource is named or the resource is missing. The list is used only when
  // no set factory was given.
  std::vector<DSP::ElementDescription> descriptions;
  if (!descriptionResource.IsEmpty()) {
    const Util::ResourceManager::Resource r = Util::ResourceManager::GetInstance().GetResource(descriptionResource);
    if (r.data && r.size) {
      // Copied into a string because the parser takes text that ends in a zero, while the resource
      // gives a pointer and a size.
      const std::string text(reinterpret_cast<const char*>(r.data), r.size);
      descriptions = DSP::readDSPSetDescription(text.c_str());
    }
  }
  if (m_setFactory)
    m_dspSet = m_setFactory(m_registry.get(), m_spectrumSlot);
  else
    m_dspSet = std::make_shared<DSP::DSPSet>(m_elementHost.get(), m_registry.get(), std::move(descriptions), 1);

  m_iirDesignSet.reset(new DSP::IIRDesignSet());
  m_firSet.first = std::make_shared<::Fir>(nullptr);
  m_firSet.second = std::make_shared<::Fir>(m_elementHost.get());

  // The registry is given plain pointers to the host, the filter designs and the FIR pair, so
  // these must exist before this call and stay in place while constructors can still run.
  DSP::registerDSPConstructors(m_registry, m_elementHost.get(), m_iirDesignSet.get(), &m_firSet, m_spectrumSlot,
                               DSP::Shared::Exciter::DefaultExciterModelFolder().GetPathString(), m_exciterCache, Util::FolderPath(String("Support Files/")),
                               true);
  if (m_dspSet) {
    m_dspSet->SetAudioConfiguration(sampleRate, channels);
    m_dspSet->SetMeteringEnabled(true);
    m_dspSet->SetChainOrder({String("Equalizer"), String("Dynamics"), String("Maximizer")});
  }
  linkExciterMeters();
  carryConfigParamsAcrossReplacement();
  m_elementHost->SetOfflineMode(false);
}

TavroDSP::~TavroDSP() {
  // Disconnected first: both handlers capture this and write to the maps of carried values, so
  // they must not run once members start to go.
  m_elementRemoved.disconnect();
  m_elementAdded.disconnect();
  // Reverse order of construction; the set before the host it runs on.
  m_registry.reset();
  m_hubFactory = HubFactory();
  m_setFactory = DSPSetFactory();
  m_exciterCache.reset();
  // The hubs go before the file factories below, since each was built with a plain pointer to one.
  m_modulePresetHubs.clear();
  m_appPresetHub.reset();
  m_moduleFileFactories.clear();
  m_suiteFileFactory.reset();
  m_postExciterSpectrum.reset();
  m_preExciterSpectrum.reset();
  m_spectrumSlot.reset();
  m_firSet = DSP::FirSet();
  m_iirDesignSet.reset();
  m_dspSet.reset();
  m_elementHost.reset();
}

// Looks up the two spectra around the exciter and gives them one shared counter. It runs again
// after a sample rate change so that the links point at the elements now in the set. If either is
// missing, no counter is attached.
void TavroDSP::linkExciterMeters() {
  DSP::CompositeElement* exciter = composite(m_dspSet.get(), "Exciter");
  m_preExciterSpectrum =
      std::dynamic_pointer_cast<DSP::Meter::SpectrumMeter::Spectrum>(child(exciter, "PreExciterSpectrum"));
  m_postExciterSpectrum =
      std::dynamic_pointer_cast<DSP::Meter::SpectrumMeter::Spectrum>(child(exciter, "PostExciterSpectrum"));
  m_meterLinkCounter = 0;
  if (m_preExciterSpectrum && m_postExciterSpectrum) {
    // The flag tells the two apart: true for the spectrum before the exciter, false for the one
    // after it.
    m_preExciterSpectrum->setSequenceCounter(&m_meterLinkCounter, true);
    m_postExciterSpectrum->setSequenceCounter(&m_meterLinkCounter, false);
  }
}

// A replaced element passes its values to its successor by name. The removal handler stores them,
// and the addition handler applies and erases them, so they are used once. This relies on the
// removal being signalled before the addition.
void TavroDSP::carryConfigParamsAcrossReplacement() {
  if (!m_dspSet) return;
  m_elementRemoved = m_dspSet->ElementRemoved().connect(
      [this](const String& name, const std::shared_ptr<DSP::Element>& element) {
        if (!element) return;
        m_replacedConfig[name] = DSP::GetConfigParamValues(*element);
        std::vector<UnsavedSetting>& unsaved = m_replacedUnsaved[name];
        // Cleared because an earlier removal under this name may have left values that no addition
        // picked up.
        unsaved.clear();
        addUnsavedSettings(name, *element, unsaved);
      });
  // Before the set registers the new element: what binds to its parameters
  // then reads the carried values.
  m_elementAdded =
      m_dspSet->ElementAdded().connect([this](const String& name, const std::shared_ptr<DSP::Element>& element) {
        const auto kept = m_replacedConfig.find(name);
        if (kept != m_replacedConfig.end()) {
          // Config values go in before the unsaved render settings, so the latter win if both name
          // the same parameter.
          if (element) DSP::SetConfigParamValues(*element, kept->second);
          m_replacedConfig.erase(kept);
        }
        const auto unsaved = m_replacedUnsaved.find(name);
        if (unsaved != m_replacedUnsaved.end()) {
          if (element)
            for (const UnsavedSetting& s : unsaved->second)
              if (hasParameter(*element, s.parameter)) element->SetParamValue(DSP::kUIThread, s.parameter, s.value);
          m_replacedUnsaved.erase(unsaved);
        }
      });
}

void TavroDSP::onSampleRateChanged(float) { linkExciterMeters(); }

// The manager is stored on each call, but the hubs are made only once: m_hubsPending is cleared
// after the first call that asks for them. A hub factory, when given, replaces createPresetHubs
// entirely.
void TavroDSP::setPluginManager(Vodove::PluginManager* manager, bool makeHubs) {
  m_pluginManager = manager;
  if (!makeHubs || !m_hubsPending) return;
  if (m_hubFactory)
    m_hubFactory(manager, true);
  else
    createPresetHubs(manager);
  m_hubsPending = false;
}

// Loads at once, so parameters the file holds replace the set's present values. With a null
// pointer, later loads and saves do nothing.
void TavroDSP::setConfigFile(Util::ConfigFile* preferences) {
  m_preferences = preferences;
  loadPersistentParams();
}

std::shared_ptr<DSP::AutoDSPSet> TavroDSP::getDSPSet() { return m_dspSet; }

std::shared_ptr<Vodove::ElementHostImpl> TavroDSP::getElementHost() const { return m_elementHost; }

Preset::ModulePresetHub* TavroDSP::getModulePresetHub(unsigned index) const {
  return index < m_modulePresetHubs.size() ? m_modulePresetHubs[index].get() : nullptr;
}

Preset::TavroAppPresetHub* TavroDSP::getAppPresetHub() const { return m_appPresetHub.get(); }

bool TavroDSP::hubsPending() const { return m_hubsPending; }

// Builds the file factories first and then the hubs that point to them. The module hubs share the
// interface, the metadata and the preset state with the application hub.
void TavroDSP::createPresetHubs(Vodove::PluginManager* manager) {
  if (!m_dspSet) return;
  m_presetMetadata = m_dspSet->GetPresetMetadata();
  m_presetInterface = m_dspSet->GetPresetDSPInterface();
  Preset::PluginIdentityLookup plugins;
  if (manager)
    plugins = [manager](const String& name) {
      for (const Vodove::PluginID& id : manager->getKnownPluginIDs())
        if (manager->getPluginInfo(id).text == name) return id.ToString();
      return String();
    };
  m_suiteFileFactory.reset(new Preset::PresetFileFactory(m_presetInterface, m_presetMetadata, Preset::PresetScope{0, false},
                                                         nullptr, plugins));
  DSP::CompositeElement* stateElement = composite(m_dspSet.get(), "Preset State");
  // Without a Preset State composite no hub is made: the hub getters then return null and only the
  // suite's file factory exists.
  if (!stateElement) return;
  auto* presetState = dynamic_cast<DSP::PresetState::PresetState*>(child(stateElement, "Preset State").get());
  m_appPresetHub.reset(
      new Preset::TavroAppPresetHub(m_dspSet.get(), presetState, m_suiteFileFactory.get(), m_presetInterface));
  // Loaded before the refresh signal is connected, so a refresh raised by this load does not reach
  // onDSPSetChanged.
  m_appPresetHub->loadDefaultPreset(true);
  if (m_presetInterface) {
    Preset::TavroAppPresetHub* hub = m_appPresetHub.get();
    m_presetInterface->Refreshed().connect(hub, [hub]() { hub->onDSPSetChanged(); });
  }
  for (unsigned i = 0; i < kModuleCount; ++i) {
    m_moduleFileFactories.emplace_back(new Preset::PresetFileFactory(
        m_presetInterface, m_presetMetadata, Preset::PresetScope{int(kModules[i].presetKind), true}));
    m_modulePresetHubs.emplace_back(new Preset::ModulePresetHub(m_moduleFileFactories.back().get(),
                                                                m_presetInterface, String(kModules[i].name)));
    m_modulePresetHubs.back()->setPresetState(presetState);
  }
}

std::vector<TavroDSP::UnsavedSetting> TavroDSP::getUnsavedRenderSettings() {
  std::vector<UnsavedSetting> settings;
  if (!m_dspSet) return settings;
  // Each element is listed once. Both table rows name the Exciter, and addUnsavedSettings walks
  // the whole table per call, so without this the two settings would come back as four.
  std::vector<String> names;
  for (const auto& p : kUnsavedRenderParameters)
    if (std::find(names.begin(), names.end(), String(p.element)) == names.end()) names.push_back(String(p.element));
  for (const String& name : names)
    if (const std::shared_ptr<DSP::Element> e = m_dspSet->GetElement(name)) addUnsavedSettings(name, *e, settings);
  return settings;
}

// Changes only what the list names; other values stay as they are. restoreUnsavedRenderSettings
// differs in that it also resets what the list leaves out.
void TavroDSP::applyUnsavedRenderSettings(const std::vector<UnsavedSetting>& settings) {
  if (!m_dspSet) return;
  for (const UnsavedSetting& s : settings) {
    const std::shared_ptr<DSP::Element> e = m_dspSet->GetElement(s.element);
    if (e && hasParameter(*e, s.parameter)) e->SetParamValue(DSP::kUIThread, s.parameter, s.value);
  }
}

// Walks the table instead of the list, so each listed parameter that the set has ends at a known
// value. With an empty list, both Exciter settings return to their defaults.
void TavroDSP::restoreUnsavedRenderSettings(const std::vector<UnsavedSetting>& settings) {
  if (!m_dspSet) return;
  for (const auto& p : kUnsavedRenderParameters) {
    const String name(p.element), parameter(p.parameter);
    const std::shared_ptr<DSP::Element> e = m_dspSet->GetElement(name);
    if (!e) continue;
    const auto handle = e->GetParamMap().find(parameter);
    if (handle == e->GetParamMap().end()) continue;
    const auto listed = std::find_if(settings.begin(), settings.end(), [&](const UnsavedSetting& s) {
      return s.element == name && s.parameter == parameter;
    });
    // The handles are a variant over parameter types; the visitor wraps whichever type it finds,
    // so that its default can be set in the same way as a recorded value.
    const DSP::ParamValue value =
        listed != settings.end()
            ? listed->value
            : boost::apply_visitor([](const auto& h) { return DSP::ParamValue(h.GetDefault()); }, handle->second);
    e->SetParamValue(DSP::kUIThread, parameter, value);
  }
}

// True also when the set has no snapshot element, since there is nothing to save.
bool TavroDSP::saveSnapshots(SnapshotWriteFailure* failure) {
  DSP::Meter::Snapshot::Snapshot* snapshots = snapshotElement(m_dspSet.get());
  return !snapshots || snapshots->SaveSnapshotState(failure);
}

std::vector<uint8_t> TavroDSP::getDSPState(SnapshotWriteFailure* snapshotFailure) {
  // Saved before the set is written. The state is packed whether or not this succeeds, and a
  // failure reaches the caller only through snapshotFailure.
  saveSnapshots(snapshotFailure);
  Util::JSONDictionaryWriter writer;
  DSP::WriteSetStateDictionary(m_dspSet.get(), writer);
  return packStateString(String(writer.GetText()));
}

// Every preset hub counts the state going in place as no edit until it is
// whole. A preset still waiting to be applied is dropped: the state replaces
// it, and applied later it would land over that state.
TavroDSP::RestoringHubs::RestoringHubs(TavroDSP& dsp) : dsp(dsp) {
  if (dsp.m_appPresetHub) {
    dsp.m_appPresetHub->cancelPendingPreset();
    dsp.m_appPresetHub->beginStateRestore();
  }
  for (const auto& hub : dsp.m_modulePresetHubs)
    if (hub) hub->beginStateRestore();
}

TavroDSP::RestoringHubs::~RestoringHubs() {
  if (dsp.m_appPresetHub) dsp.m_appPresetHub->endStateRestore();
  for (const auto& hub : dsp.m_modulePresetHubs)
    if (hub) hub->endStateRestore();
}

// Restores a state with the hubs held off. An empty state resets to defaults and ignores
// elementOrder. False means that the blob did not unpack or that there is no set.
bool TavroDSP::setDSPState(const std::vector<uint8_t>& dspState, const std::vector<uint8_t>& elementOrder) {
  // Puts back the former value instead of false, so a nested call does not clear the flag for the
  // outer one. It is declared before the hub scope and therefore outlives it: the flag is still up
  // while the hubs end their restore.
  struct Applying {
    explicit Applying(bool& flag) : flag(flag), was(flag) { flag = true; }
    ~Applying() { flag = was; }
    bool& flag;
    const bool was;
  } applying(m_applyingState);
  const RestoringHubs restoring(*this);
  if (dspState.empty()) {
    resetToDefaults();
    return true;
  }
  setElementOrder(elementOrder);
  const String text = unpackStateString(dspState);
  if (text.IsEmpty() || !m_dspSet) return false;
  // Changes queued earlier go through first, so that they do not land on top of the loaded
  // records.
  m_dspSet->FlushParamChanges();
  std::vector<DSP::ElementParamData> records = readElementsState(text);
  // The refusal comes back as a value and is rethrown only to sort it by type: the library's own
  // exceptions are absorbed, while others leave this function.
  if (const std::exception_ptr refused = DSP::LoadSetParamData(*m_dspSet, records)) {
    try {
      std::rethrow_exception(refused);
    } catch (const ::Exception::Base&) {
      // A record the element refuses leaves that element as it was.
    }
  }
  // Comes after the records because the Spectrum record carries the identifier of the stored
  // snapshots.
  if (DSP::Meter::Snapshot::Snapshot* snapshots = snapshotElement(m_dspSet.get())) snapshots->ReloadSnapshots();
  return true;
}

std::vector<uint8_t> TavroDSP::getElementOrder() {
  DSP::Element* chain = m_dspSet ? m_dspSet->GetElementPointer(String(kElementChain)) : nullptr;
  if (!chain) return std::vector<uint8_t>();
  // The chain states its size first and then fills a buffer of that size. No chain and a chain
  // without bytes both give an empty vector.
  std::vector<uint8_t> bytes(chain->GetExtraBytesSize(), 0);
  if (!bytes.empty()) chain->GetExtraBytes(bytes.data());
  return bytes;
}

void TavroDSP::setElementOrder(const std::vector<uint8_t>& bytes) {
  DSP::Element* chain = m_dspSet ? m_dspSet->GetElementPointer(String(kElementChain)) : nullptr;
  if (!chain) return;
  try {
    chain->SetExtraBytes(bytes.data(), static_cast<unsigned>(bytes.size()));
  } catch (const ::Exception::Base&) {
    // A damaged order leaves the chain as it was.
  } catch (const std::exception&) {
  }
}

// A plain sum over the set's own elements: latencies of 64 and 128 samples give 192. Children of a
// composite are not visited here.
uint32_t TavroDSP::getTotalLatency() {
  uint32_t total = 0;
  if (!m_dspSet) return total;
  for (const auto& e : m_dspSet->GetElements())
    if (e.second) total += e.second->GetLatency(DSP::kDSPThread);
  return total;
}

// Resets in layers: chain order, element parameters, hosted plug-ins, the current preset, then the
// preset state and the snapshots. The later steps build on the earlier ones, so keep their order.
void TavroDSP::resetToDefaults() {
  if (!m_dspSet) return;
  const RestoringHubs restoring(*this);
  if (DSP::SerialChainController* chain = m_dspSet->GetSerialChainController()) {
    std::vector<String> order;
    chain->getSavedOrder(order);
    m_dspSet->SetChainOrder(order);
  }
  // Iterates over a copy of the map, so the loop stays valid even if a reset changes the set's own
  // map.
  for (const auto& e : DSP::ElementMap(m_dspSet->GetElements()))
    if (e.second) DSP::ResetElementToDefaults(e.second.get());
  // A hosted plug-in's defaults are its own, as a fresh instance has them.
  for (const std::shared_ptr<DSP::Element>& plugin : DSP::HostedPluginElements(m_dspSet.get())) {
    auto* composite = dynamic_cast<DSP::CompositeElement*>(plugin.get());
    // The plug-in host is the child that bears the same name as its composite.
    auto member = composite->GetChildren().find(composite->GetName());
    if (member == composite->GetChildren().end()) continue;
    if (auto* host = dynamic_cast<Vodove::PluginHost*>(member->second.element.get())) host->restoreInitialState();
  }
  if (m_appPresetHub) {
    std::shared_ptr<Preset::PresetFileBase> current = m_appPresetHub->getCurrentPresetFile();
    // Applied over the defaults, so a reset ends at the current preset where there is one, and at
    // the bare defaults otherwise.
    if (current) m_appPresetHub->loadPreset(current, current->getData());
  }
  // After the preset load, so that nothing the load wrote into this element survives the reset.
  if (DSP::CompositeElement* state = composite(m_dspSet.get(), "Preset State"))
    DSP::ResetElementToDefaults(child(state, "Preset State").get());
  if (DSP::Meter::Snapshot::Snapshot* snapshots = snapshotElement(m_dspSet.get())) {
    DSP::ResetElementToDefaults(snapshots);
    for (unsigned slot = 0; slot < 2; ++slot) {
      SnapshotRecord empty;
      // Both slots get a fresh record with a numbered name, Snapshot 0 and Snapshot 1.
      empty.name = String("Snapshot %1").Arg(slot);
      snapshots->SetSnapshot(slot, empty);
    }
  }
}

void TavroDSP::savePersistentParams() {
  if (!m_preferences || !m_dspSet) return;
  // Stored under the element's own name, not the map's key. loadPersistentParams uses the same
  // name, and the two must agree for a value to be found again.
  for (const auto& e : m_dspSet->GetElements())
    if (e.second) DSP::StoreConfigParams(e.second->GetName(), *e.second, *m_preferences);
}

void TavroDSP::loadPersistentParams() {
  if (!m_preferences || !m_dspSet) return;
  for (const auto& e : m_dspSet->GetElements())
    if (e.second) DSP::LoadConfigParams(e.second->GetName(), *e.second, *m_preferences);
}

void TavroDSP::setSnapshotFolder(const String& folder) {
  if (DSP::Meter::Snapshot::Snapshot* snapshots = snapshotElement(m_dspSet.get())) snapshots->SetSnapshotFolder(folder);
}

// The stored snapshot is the one in slot 1. Without a snapshot element a default record is
// returned.
TavroDSP::SnapshotRecord TavroDSP::getStoredSnapshot() {
  DSP::Meter::Snapshot::Snapshot* snapshots = snapshotElement(m_dspSet.get());
  return snapshots ? snapshots->GetSnapshot(1) : SnapshotRecord();
}

void TavroDSP::setStoredSnapshot(const SnapshotRecord& record) {
  DSP::Meter::Snapshot::Snapshot* snapshots = snapshotElement(m_dspSet.get());
  if (!snapshots) return;
  // applySnapshots fills the slots from 0 on, so the present record of slot 0 is passed along to
  // put the new one in slot 1.
  applySnapshots({snapshots->GetSnapshot(0), record});
}

void TavroDSP::applySnapshots(const std::vector<SnapshotRecord>& records) {
  DSP::Meter::Snapshot::Snapshot* snapshots = snapshotElement(m_dspSet.get());
  DSP::CompositeElement* spectrum = composite(m_dspSet.get(), "Spectrum");
  if (!snapshots || !spectrum) return;
  {
    // Held for the inner scope only. Two records mean one list change and up to four switch
    // changes, and listeners should hear of them once.
    auto busy = snapshots->BlockChangeForwarding();
    snapshots->SetSnapshots(records);
    // Two slots have switches, so records past the second set none; a shorter list leaves the
    // remaining switches as they were.
    for (unsigned i = 0; i < records.size() && i < 2; ++i) {
      setAsGesture(slotController(spectrum, snapshots, String("Snapshot %1 Enabled").Arg(i)), records[i].enabled);
      setAsGesture(slotController(spectrum, snapshots, String("Snapshot %1 Visible").Arg(i)), records[i].visible);
    }
  }
  // Sent by hand after the block has ended, when the records and the switches already agree.
  snapshots->GetChangeSignal()();
}

String TavroDSP::getSnapshotIdentifier() const {
  DSP::Meter::Snapshot::Snapshot* snapshots = snapshotElement(m_dspSet.get());
  return snapshots ? snapshots->GetIdentifier() : String();
}

// Reads the records back through the snapshot element, then applies them like any others, so the
// switches follow and listeners get a single signal.
void TavroDSP::reloadSnapshots() {
  DSP::Meter::Snapshot::Snapshot* snapshots = snapshotElement(m_dspSet.get());
  if (!snapshots) return;
  std::vector<SnapshotRecord> records;
  bool guides[2] = {false, false};
  snapshots->LoadSnapshotState(records, guides);
  applySnapshots(records);
}

}  // namespace TavroApp
