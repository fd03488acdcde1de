/*
 * Assembles the suite plug-in: identity, saved state, factory and audio transform. The factory
 * creates the plug-in object and fills the options for its transform, whose constructor builds the
 * element set. Configuration then binds handles to elements by name, and block processing runs
 * from those handles, so they must be rebound after a set changes and dropped before it goes away.
 * State saving splits elements in two groups, ordinary ones by parameters and hosted plug-ins by
 * opaque bytes, and loading depends on the chain being restored first. Preset hubs are made on
 * request, over the set's preset interface and a shared preset state.
 */
#include "Vessaron/plugin/VessaronPlugin.h"

#include <algorithm>

#include "PluginCore/Preset/PresetFolders.h"
#include "dsp/chain/PresetState.h"
#include "dsp/chain/CompositeElement.h"
#include "dsp/chain/SuiteDSPSet.h"
#include "dsp/element/ElementStateDictionary.h"
#include "dsp/modules/CodecPreview.h"
#include "dsp/modules/Exciter/ModelCache.h"

inline namespace SuitePlugin {

// Built on the first call and shared from then on, so the returned reference stays valid while the
// program runs. PluginDefinitionImpl hands this same row to its base constructor.
const IdentityRow& SuiteIdentityRow() {
  static const IdentityRow row = {"Tavro7",
                                  "Tessaly Tavro 7",
                                  "Tavro 7",
                                  "Tavro 7",
                                  "%USERDOCS%Tessaly/Tavro 7/Global Presets",
                                  6851567,
                                  "TvT7",
                                  "TrT7",
                                  128,
                                  835,
                                  575,
                                  {"Tessaly Tavro 7", "TessalyTavro7", "TesTavro7", "TsT7"},
                                  "Vessaron",
                                  "TsTavro7"};
  return row;
}

// Looks the module's word up in a table and puts it in place of %1. The %USERDOCS% mark stays in
// the text for the caller to resolve. The bound comes first because the index goes straight into
// the table: 10 is the last one accepted, and 11 gives an empty string.
String PluginDefinitionImpl::getModulePresetFolder(unsigned moduleIndex) const {
  if (moduleIndex >= 11) return String();
  return String("%USERDOCS%Tessaly/Tavro 7/%1 Presets").Arg(String(Preset::kModuleFolderWords[moduleIndex]));
}

// ---- The plug-in object ----

namespace {

const String kElementChain("ElementChain");

// A null element counts as not hosted, since dynamic_cast of a null pointer gives null.
bool IsHostedPlugin(DSP::Element* element) {
  auto* composite = dynamic_cast<DSP::CompositeElement*>(element);
  return composite && composite->IsPluginElement();
}

// The hosted plug-in elements of the set, each once, in the order of its
// maps (the chain's map holds them; its other map is walked too).
std::vector<DSP::CompositeElement*> HostedPluginElements(DSP::AutoDSPSet* set) {
  // The pointers are borrowed from the set, so the list is for immediate use and must not outlive
  // a change to the chain. A null set gives an empty list, which lets callers pass on ProductSet's
  // result unchecked. An element found in both maps is kept at its first position.
  std::vector<DSP::CompositeElement*> out;
  if (!set) return out;
  const DSP::ElementMap* maps[] = {&set->GetElements(), &set->GetChainElements()};
  for (const DSP::ElementMap* map : maps)
    for (const auto& e : *map)
      if (auto* c = dynamic_cast<DSP::CompositeElement*>(e.second.get()))
        if (c->IsPluginElement() && std::find(out.begin(), out.end(), c) == out.end()) out.push_back(c);
  return out;
}

// Null when the plug-in's transform is missing or of another type, or when that transform has no
// set yet.
DSP::AutoDSPSet* ProductSet(Plugin& plugin) {
  auto* transform = dynamic_cast<DSP::OstrelTransform*>(plugin.GetTransform());
  return transform ? transform->getProductDSPSet() : nullptr;
}

}  // namespace

// Writes one dictionary per element, keyed by its name, inside "DSP Elements". LoadDSPSetState
// matches records by these same names, so a name changed on one side would leave its saved state
// unmatched.
void VessaronPlugin::WriteDSPElements(Util::DictionaryWriter& writer) {
  writer.BeginDictionary(String("DSP Elements"));
  // The plug-in's element map holds the chain's entries, hosted plug-ins
  // among them once the map is refreshed: those are written below, with
  // their extra bytes alone.
  for (const auto& entry : GetDSPSet().GetElements()) {
    if (IsHostedPlugin(entry.second)) continue;
    writer.BeginDictionary(entry.first);
    DSP::WriteStateDictionary(*entry.second, writer);
    writer.EndDictionary(entry.first);
  }
  for (DSP::CompositeElement* element : HostedPluginElements(ProductSet(*this))) {
    const String name = element->GetName();
    writer.BeginDictionary(name);
    writer.WriteString(String("Element Name"), name);
    writer.WriteUInt(String("Param Version"), element->GetParamVersion());
    // The buffer is sized from the element's own count before the element fills it. With a count
    // of 0 the fill is skipped, and an empty data entry is still written.
    std::vector<uint8_t> bytes(element->GetExtraBytesSize(), 0);
    if (!bytes.empty()) element->GetExtraBytes(bytes.data());
    writer.WriteData(String("Extra Bytes"), bytes);
    writer.EndDictionary(name);
  }
  writer.EndDictionary(String("DSP Elements"));
}

// Restores in two passes: the chain's bytes first, then the records in their given order. Without
// a chain element nothing at all is restored.
void VessaronPlugin::LoadDSPSetState(std::vector<DSP::ElementParamData>& records) {
  DSP::ElementDispatcher* chain = GetDSPSet().GetElement(kElementChain);
  if (!chain) return;
  // The chain first: the other elements' records may name its entries.
  for (const DSP::ElementParamData& record : records) {
    // The first record with the chain's name wins; the break leaves later duplicates out of this
    // pass.
    if (record.GetElementName() != chain->GetName()) continue;
    const std::vector<uint8_t>& bytes = record.ExtraBytes();
    // Empty data goes over as a null pointer with size 0, so the element sees the call even when
    // the record carries no bytes.
    chain->SetExtraBytes(bytes.empty() ? nullptr : bytes.data(), unsigned(bytes.size()));
    break;
  }
  // Both lists are taken after the chain has its bytes, because restoring it can change which
  // entries exist. Gathered earlier, they could lack new entries or point at old ones. The map is
  // held as a local copy for the length of the loop.
  const DSP::PluginDSPSet::ElementMap elements = GetDSPSet().GetElements();
  const std::vector<DSP::CompositeElement*> hosted = HostedPluginElements(ProductSet(*this));
  for (DSP::ElementParamData& record : records) {
    DSP::ElementDispatcher* target = nullptr;
    // Hosted elements are passed over here even when the name fits, so their records fall through
    // to the byte path below.
    for (const auto& e : elements)
      if (!IsHostedPlugin(e.second) && e.second->GetName() == record.GetElementName()) {
        target = e.second;
        break;
      }
    // Parameters are loaded when an ordinary element matches and the record has a valid version.
    // Otherwise the record is tried against the hosted elements, and one that matches nothing
    // there is dropped silently.
    if (target && record.GetParamVersion().valid()) {
      DSP::LoadParamData(*target, record);
      continue;
    }
    // There is no break, so if two hosted elements share a name, both receive the record's bytes.
    for (DSP::CompositeElement* element : hosted) {
      if (element->GetName() != record.GetElementName()) continue;
      const std::vector<uint8_t>& bytes = record.ExtraBytes();
      element->SetExtraBytes(bytes.empty() ? nullptr : bytes.data(), unsigned(bytes.size()));
    }
  }
}

// ---- The factory ----

PluginCore* PluginFactoryImpl::CreatePlugin(HostCallback hostCallback, uint64_t hostContext,
                                            const String& resourceFolder, const PluginLaunchOptions& options,
                                            int32_t channelConfig, float sampleRate, bool flag, bool trackAllocations) {
  return new VessaronPlugin(*this, hostCallback, hostContext, resourceFolder, options, channelConfig, sampleRate, flag,
                            trackAllocations);
}

// Several of these strings are repeated as lookup keys in this code, among them "ElementChain",
// "Exciter", "Spectrum", "ChannelOps" and "Preset State". A rename has to be made in both places,
// or the lookup comes back empty and the step that relies on it is skipped.
std::vector<String> SuiteElementNames() {
  static const char* const kNames[] = {"Global",
                                       "Phase",
                                       "AudioStreamer",
                                       "Spectrum",
                                       "SpectrumState",
                                       "Equalizer",
                                       "AltSolo",
                                       "Post Equalizer",
                                       "Exciter",
                                       "Maximizer",
                                       "Vintage Limiter",
                                       "Dither",
                                       "Dynamics",
                                       "Dynamic EQ",
                                       "PreExciterSpectrum",
                                       "PostExciterSpectrum",
                                       "DCOffset",
                                       "BitMeter",
                                       "Stereo Imager",
                                       "ChannelOps",
                                       "Snapshot",
                                       "Preset State",
                                       "Element Plugin",
                                       "ElementChain",
                                       "Add Module",
                                       "Crossover Learn",
                                       "MinMax",
                                       "Simple Level Pre Element Meter",
                                       "Simple Level Post Element Meter",
                                       "Gain Input",
                                       "Level Meter Input",
                                       "Gain Output",
                                       "Level Meter Output"};
  std::vector<String> names;
  for (const char* n : kNames) names.push_back(String(n));
  return names;
}

// Gathers the options before construction, because the Transform constructor builds the element
// set straight away. The result therefore already has its set, metering switched on and a starting
// chain order.
std::unique_ptr<DSP::TransformBase> PluginFactoryImpl::CreateTransform(Plugin& plugin) {
  DSP::TransformOptions options;
  options.bufferMilliseconds = 1000;
  // The product's exciter models live in the user's cache folder.
  options.exciterCacheFolder = DSP::Shared::Exciter::DefaultExciterModelFolder().GetPathString();
  options.elementNames = SuiteElementNames();
  // Must be spelled as in the element name list, where "Global" is the first entry.
  options.globalElementName = String("Global");
  options.presetStateModuleSlots = true;
  options.keepSpectrumSnapshot = true;
  return std::unique_ptr<DSP::TransformBase>(new DSP::Transform(&plugin, options));
}

PluginFactoryImpl* getPluginFactory() { return PluginFactoryHolder<PluginFactoryImpl>::Get(); }
// The reference points into the factory's own member, so it is valid as long as the factory is.
const PluginDefinition& getPluginDefinition() { return getPluginFactory()->GetDefinition(); }

}  // namespace SuitePlugin

namespace DSP {
inline namespace SuitePlugin {

// The position is the module index used across the suite, and the preset window table lists the
// same keys in the same order. Inserting or moving an entry means changing both tables and the
// places that treat index 3 as the post equalizer.
const char* const kSuiteModuleKeys[11] = {"Dynamics",       "DynamicEQ",   "EQ",        "EQ2",
                                          "Imager",         "Exciter",     "Maximizer", "VintageLimiter",
                                          "VintageTape",    "VintageEQ",   "VintageCompressor"};

namespace {

// The module index each module's preset file factory carries: the post
// equalizer shares the equalizer's preset kind.
unsigned FactoryModuleIndex(unsigned moduleIndex) { return moduleIndex == 3 ? 2 : moduleIndex; }

// Being a set, the result drops duplicates and sorts, so the order of the lists below has no
// effect.
std::set<String> Strings(std::initializer_list<const char*> texts) {
  std::set<String> out;
  for (const char* t : texts) out.insert(String(t));
  return out;
}

// One id for the product, one for the app and ten for modules. Eleven modules need just ten
// because the post equalizer shares the equalizer's preset kind.
std::set<String> AcceptedIds() {
  return Strings({"Tavro7", "Tavro7App", "Tavro7Dynamics", "Tavro7DynEQ", "Tavro7EQ", "Tavro7Exciter", "Tavro7Imager",
                  "Tavro7Maximizer", "Tavro7VintageLimiter", "Tavro7VintageTape", "Tavro7VintageEQ",
                  "Tavro7VintageCompressor"});
}
std::set<String> AcceptedCategories() { return Strings({"Global", "Meters"}); }
// The same scheme under the older prefix, without entries for the four vintage modules.
std::set<String> LegacyIds() {
  return Strings({"Tavro", "TavroApp", "TavroDynamics", "TavroDynEQ", "TavroEQ", "TavroExciter", "TavroImager",
                  "TavroMaximizer"});
}

// The eleven module keys plus "Global", "Meters" and "Plugin", which makes 14. A new module key
// needs an entry here too if the whole-chain hub is to cover it.
const char* const kHubCategories[14] = {"Global",    "Meters",  "EQ",     "EQ2",           "Maximizer",
                                        "Exciter",   "Dynamics", "Imager", "DynamicEQ",     "Plugin",
                                        "VintageLimiter", "VintageTape", "VintageEQ", "VintageCompressor"};

}  // namespace

// The thirteen list files are one per module plus Gain and Global. Building the set from this body
// matters: virtual hooks called during it reach this class's overrides, which they would not from
// a base constructor.
Transform::Transform(Plugin* plugin, TransformOptions options) : TavroTransform(plugin, std::move(options)) {
  setParamListFiles({String("DSP/AutomatableParamList_Gain.txt"), String("DSP/AutomatableParamList_Dynamics.txt"),
                     String("DSP/AutomatableParamList_DynamicEQ.txt"), String("DSP/AutomatableParamList_EQ.txt"),
                     String("DSP/AutomatableParamList_Exciter.txt"), String("DSP/AutomatableParamList_Global.txt"),
                     String("DSP/AutomatableParamList_Imager.txt"), String("DSP/AutomatableParamList_Maximizer.txt"),
                     String("DSP/AutomatableParamList_Post_EQ.txt"),
                     String("DSP/AutomatableParamList_VintageCompressor.txt"),
                     String("DSP/AutomatableParamList_VintageEQ.txt"),
                     String("DSP/AutomatableParamList_VintageLimiter.txt"),
                     String("DSP/AutomatableParamList_VintageTape.txt")});
  buildDSPSet();
  // The set is used without a null check from here on, so these calls have to follow buildDSPSet.
  getProductDSPSet()->SetMeteringEnabled(true);
  // The chain takes element names, not module keys: "Equalizer" here is the module whose key is
  // "EQ".
  getProductDSPSet()->SetChainOrder({String("Equalizer"), String("Dynamics"), String("Maximizer")});
}

// The hubs hold raw pointers to the file factories and so must go first. Left to the implicit
// order, members are destroyed in reverse of their declaration, and the factories, declared last,
// would go before the hubs.
Transform::~Transform() {
  modulePresetHubs_.clear();
  modulePresetFileFactories_.clear();
  preExciterSpectrum_.reset();
  postExciterSpectrum_.reset();
  levelMeterOutputElement_.reset();
  spectrumElement_.reset();
  channelOpsElement_.reset();
  audioStreamerElement_.reset();
}

DSP::DSPSet* Transform::getSuiteDSPSet() const { return dynamic_cast<DSP::DSPSet*>(getProductDSPSet()); }

TavroDSPSet* Transform::createDSPSet() {
  return new DSP::DSPSet(&plugin(), registry_.get(), getElementDescriptions(), 1);
}

// Binding follows the base step so that the handles name the elements as they stand after
// configuration.
void Transform::configureDSPSet(ChannelConfig config, float sampleRate) {
  TavroTransform::configureDSPSet(config, sampleRate);
  bindElements();
}

// Lets go of the owning handles and the borrowed pointers together. Afterwards processChain skips
// these elements through its null checks and the empty tail list, until bindElements runs again.
void Transform::dropElements() {
  preExciterSpectrum_.reset();
  postExciterSpectrum_.reset();
  spectrumElement_.reset();
  levelMeterOutputElement_.reset();
  channelOpsElement_.reset();
  audioStreamerElement_.reset();
  tailBeforeCodecPreview_.clear();
  codecPreview_ = nullptr;
}

// Can be run again at any time the set is stable: it replaces every handle, and a missing set or
// element leaves its handle null instead of keeping an old one.
void Transform::bindElements() {
  AutoDSPSet* set = getProductDSPSet();
  preExciterSpectrum_.reset();
  postExciterSpectrum_.reset();
  if (auto* exciter = dynamic_cast<CompositeElement*>(set ? set->GetElementPointer(String("Exciter")) : nullptr)) {
    // Gives null both when the exciter has no child of that name and when the child is not a
    // spectrum.
    auto find = [exciter](const char* name) {
      auto child = exciter->GetChildren().find(String(name));
      return child == exciter->GetChildren().end()
                 ? std::shared_ptr<Meter::SpectrumMeter::Spectrum>()
                 : std::dynamic_pointer_cast<Meter::SpectrumMeter::Spectrum>(child->second.element);
    };
    preExciterSpectrum_ = find("PreExciterSpectrum");
    postExciterSpectrum_ = find("PostExciterSpectrum");
    // The counter is wired up as a pair or not at all. The two calls share one counter and differ
    // in the flag, true for the spectrum before the exciter and false for the one after.
    if (preExciterSpectrum_ && postExciterSpectrum_) {
      preExciterSpectrum_->setSequenceCounter(&spectrumFrameCounter_, true);
      postExciterSpectrum_->setSequenceCounter(&spectrumFrameCounter_, false);
    }
  }
  spectrumElement_ = set ? set->GetElement(String("Spectrum")) : nullptr;
  levelMeterOutputElement_ = set ? set->GetElement(String("Level Meter Output")) : nullptr;
  channelOpsElement_ = set ? set->GetElement(String("ChannelOps")) : nullptr;
  audioStreamerElement_ = set ? set->GetElement(String("AudioStreamer")) : nullptr;
  tailBeforeCodecPreview_.clear();
  // Takes the four handle-run elements out of the tail and keeps the order of the rest. A tail of
  // Dither, ChannelOps, Spectrum leaves just Dither. Without this filter, processChain would run
  // those elements twice per block.
  for (Element* e : tailElements_)
    if (e != spectrumElement_.get() && e != levelMeterOutputElement_.get() && e != channelOpsElement_.get() &&
        e != audioStreamerElement_.get())
      tailBeforeCodecPreview_.push_back(e);
  DSP::DSPSet* suite = getSuiteDSPSet();
  // A borrowed pointer; dropElements has to clear it before the set releases the element.
  codecPreview_ = suite ? suite->GetCodecPreview().get() : nullptr;
}

void Transform::initialize() {
  // The configuration step bound the elements while both slots' locks were
  // held; the set-up call holds only its own slot's, and blocks may run.
  TavroTransform::initialize();
}

// The order is the reverse of configureDSPSet: handles are refreshed first, so the base step
// already works with the new ones.
void Transform::didChangeAudioConfiguration() {
  bindElements();
  TavroTransform::didChangeAudioConfiguration();
}

// All stages receive the same frame count and channel buffers, so their order decides what signal
// each one finds. The codec preview comes after the ordinary tail and ahead of the last four.
void Transform::processChain(uint32_t frames, float** channels) {
  for (Element* e : headElements_) e->Process(frames, channels);
  if (chainElement_) chainElement_->Process(frames, channels);
  for (Element* e : tailBeforeCodecPreview_) e->Process(frames, channels);
  if (codecPreview_) codecPreview_->Process(frames, channels);
  // This order is fixed here, whatever order the four had in the tail list. Absent elements are
  // skipped.
  for (Element* e : {channelOpsElement_.get(), audioStreamerElement_.get(), spectrumElement_.get(),
                     levelMeterOutputElement_.get()})
    if (e) e->Process(frames, channels);
}

// Repeats the stages of processChain step by step, with the same null checks. A change of order in
// one must be made in the other, or the reported order no longer matches what runs.
std::vector<String> Transform::getProcessingOrder() const {
  std::vector<String> names;
  for (const Element* e : headElements_) names.push_back(e->GetName());
  if (chainElement_) names.push_back(chainElement_->GetName());
  for (const Element* e : tailBeforeCodecPreview_) names.push_back(e->GetName());
  if (codecPreview_) names.push_back(codecPreview_->GetName());
  for (const Element* e : {channelOpsElement_.get(), audioStreamerElement_.get(), spectrumElement_.get(),
                           levelMeterOutputElement_.get()})
    if (e) names.push_back(e->GetName());
  return names;
}

// Passes a default-constructed index, where the module factories carry a real one; this marks the
// whole-chain kind.
Preset::PluginPresetFileFactory* Transform::createPresetFileFactory() {
  return new Preset::PluginPresetFileFactory(&plugin(), String("Tavro7"), AcceptedIds(), AcceptedCategories(),
                                             LegacyIds(), checked_value<unsigned>());
}

// Needs a built set, since it is used without a null check. Returns a new whole-chain hub on each
// call, while the module hubs stay in this object.
Preset::TavroPluginPresetHub* Transform::createPresetHub() {
  AutoDSPSet* set = getProductDSPSet();
  PresetState::PresetState* presetState = nullptr;
  // The preset state sits as a child inside a composite of the same name, hence the two lookups.
  // If either fails, the hubs are given null.
  if (auto* composite = dynamic_cast<CompositeElement*>(set->GetElementPointer(String("Preset State")))) {
    auto child = composite->GetChildren().find(String("Preset State"));
    if (child != composite->GetChildren().end())
      presetState = dynamic_cast<PresetState::PresetState*>(child->second.element.get());
  }
  // Made on the first call and kept; later calls leave these hubs with the interface and preset
  // state they were given then.
  if (modulePresetHubs_.empty()) {
    for (unsigned index = 0; index < 11; ++index) {
      // The factory is added first because the hub takes its raw pointer. That pointer survives
      // growth of the vector, which moves the owning pointers and not the factories. For index 3
      // the factory carries 2 while the hub's key is "EQ2".
      modulePresetFileFactories_.emplace_back(new Preset::PluginPresetFileFactory(
          &plugin(), String("Tavro7"), AcceptedIds(), AcceptedCategories(), LegacyIds(),
          checked_value<unsigned>(FactoryModuleIndex(index))));
      modulePresetHubs_.emplace_back(new Preset::ModulePresetHub(
          modulePresetFileFactories_.back().get(), set->GetPresetDSPInterface(), String(kSuiteModuleKeys[index])));
      modulePresetHubs_.back()->setPresetState(presetState);
    }
  }
  std::vector<String> categories;
  for (const char* c : kHubCategories) categories.push_back(String(c));
  auto* hub = new Preset::VessaronPresetHub(this, presetState, getPresetFileFactory(), set->GetPresetDSPInterface(),
                                            categories, getDefaultPresetPath());
  offerDefaultPreset(*hub);
  return hub;
}

// Also null for a valid index until createPresetHub has run, because the list is filled there.
Preset::ModulePresetHub* Transform::getModulePresetHub(unsigned moduleIndex) const {
  return moduleIndex < modulePresetHubs_.size() ? modulePresetHubs_[moduleIndex].get() : nullptr;
}

Preset::PluginPresetFileFactory* Transform::getModulePresetFileFactory(unsigned moduleIndex) const {
  return moduleIndex < modulePresetFileFactories_.size() ? modulePresetFileFactories_[moduleIndex].get() : nullptr;
}

}  // namespace SuitePlugin
}  // namespace DSP
