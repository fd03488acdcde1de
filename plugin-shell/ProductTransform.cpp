/*
 * Runs the host's audio through a set of named DSP elements and rebuilds all that depends on them
 * when the audio configuration changes. Such a change enters at onAudioConfigurationChanged, which
 * has the set configured first, then reads the parameter lists against the new elements, then
 * sizes the delay storage and renews the preset hub. configureDSPSet drops the raw element
 * pointers before the set changes and looks them up again by name afterwards, filling the series
 * that processBlock runs. The idle step lets go of replaced hubs and element generations and moves
 * a waiting preset on. The last methods decide whether a host's state is taken and whether a
 * waiting default preset still counts.
 */
#include "plugin-shell/ProductTransform.h"

#include <cmath>
#include <cstring>
#include <string>

#include "TsBase/Util/FreedPages.h"
#include "TsBase/Util/ResourceManager.h"
#include "TsBase/Util/Thread.h"
#include "dsp/chain/CompositeElement.h"
#include "dsp/meters/Snapshot.h"
#include "plugin-shell/PluginPresets.h"

namespace DSP {

namespace {

const String kElementChain("ElementChain");

// A flag the description leaves unset counts as false, and get() is reached only for a valid
// value.
bool IsSet(const checked_value<bool>& flag) { return flag.valid() && flag.get(); }

// The child of a composite element of the set, or null.
Element* CompositeChild(AutoDSPSet& set, const String& composite, const String& child) {
  // A missing composite and an element of another type both end as null here. The pointer returned
  // below is borrowed from the child map.
  auto* c = dynamic_cast<CompositeElement*>(set.GetElementPointer(composite));
  if (!c) return nullptr;
  auto found = c->GetChildren().find(child);
  return found == c->GetChildren().end() ? nullptr : found->second.element.get();
}

// Rounds a part sample up and adds one: 500 ms at 44100 Hz gives 22051, 5 ms gives 222 (220.5,
// then 221, then 222). A span of 0 ms still gives 1, so the buffer is not made with zero length.
int32_t DelayLength(uint32_t milliseconds, float sampleRate) {
  return int32_t(std::ceil(double(milliseconds) / 1000.0 * double(sampleRate))) + 1;
}

}  // namespace

// ---- The plug-in's view of the set ----

std::vector<std::shared_ptr<const void>> PluginSetView::ShareElements() const {
  // Uses the aliasing constructor of shared_ptr: each entry carries the address of the
  // ElementDispatcher part but shares ownership of the whole element, so the holder keeps elements
  // alive after the set has dropped them.
  std::vector<std::shared_ptr<const void>> shared;
  if (!set_) return shared;
  const DSP::ElementMap* maps[] = {&set_->GetElements(), &set_->GetChainElements()};
  // Each reference points at the element as the plug-in sees it.
  for (const DSP::ElementMap* map : maps)
    for (const auto& e : *map)
      if (auto* d = dynamic_cast<const ElementDispatcher*>(e.second.get()))
        shared.push_back(std::shared_ptr<const void>(e.second, d));
  // And what the set's links and maps reach of them after a change.
  shared.push_back(set_->HoldGeneration());
  return shared;
}

// Stores raw pointers, so it has to run again whenever the set replaces its elements. Everything
// is cleared before the null test, which makes Refresh(nullptr) the way to empty the view.
void PluginSetView::Refresh(AutoDSPSet* set) {
  set_ = set;
  elements_.clear();
  chainEntries_.clear();
  if (!set) return;
  for (const auto& e : set->GetElements())
    if (auto* d = dynamic_cast<ElementDispatcher*>(e.second.get())) elements_[e.first] = d;
  for (const auto& e : set->GetChainElements()) {
    auto* d = dynamic_cast<ElementDispatcher*>(e.second.get());
    if (!d) continue;
    // emplace does not overwrite: where a set element already has this name, it keeps its place in
    // the map and the chain entry is reached through chainEntries_ alone.
    elements_.emplace(e.first, d);
    chainEntries_.push_back(d);
  }
}

bool PluginSetView::IsChainEntry(const ElementDispatcher* element) const {
  for (const ElementDispatcher* e : chainEntries_)
    if (e == element) return true;
  return false;
}

// One pass is enough because Refresh put the chain's entries into the same map, apart from an
// entry whose name was already taken.
void PluginSetView::ApplyPendingChanges() {
  for (const auto& e : elements_) e.second->UpdateUI();
}

unsigned PluginSetView::Idle() {
  ++idleCount_;
  // The set's own idle step (meters among it) and the chain's entries, which
  // the set's elements do not hold.
  if (set_) set_->Idle();
  for (ElementDispatcher* e : chainEntries_) e->UpdateUI();
  return 0;
}

// ---- StudioTransformBase ----

StudioTransformBase::StudioTransformBase(Plugin* plugin, uint32_t bufferMilliseconds)
    : Object(String("Studio Transform Base")),
      TransformBase(plugin),
      paramSet_(new ParamSetImpl()),
      bufferMilliseconds_(bufferMilliseconds),
      paramListFiles_{String("DSP/AutomatableParamList.txt")} {
  // Worked out before the buffer that it sizes. The delay lines themselves stay empty until the
  // first configuration change.
  delayLengthSamples_ = DelayLength(bufferMilliseconds_, plugin->GetSampleRate());
  delayBuffer_.reset(new MultichannelBuffer(plugin->GetChannelCount(), unsigned(delayLengthSamples_)));
}

// The hubs go before the parameter set and the file factory, so both still exist while a hub is
// torn down.
StudioTransformBase::~StudioTransformBase() {
  paramListFiles_.clear();
  delayLines_.clear();
  presetHubs_.clear();
  paramSet_.reset();
  presetFileFactory_.reset();
  delayBuffer_.reset();
}

// Calls virtual functions that the derived transform supplies, so it must run after construction,
// through finishConstruction, and not from this class's constructor.
void StudioTransformBase::createPresetObjects() {
  presetFileFactory_.reset(createPresetFileFactory());
  Preset::PresetHubRenewal<Preset::TavroPluginPresetHub>::Ops ops;
  ops.make = [this] { return std::shared_ptr<Preset::TavroPluginPresetHub>(createPresetHub()); };
  // A renewed hub receives what its predecessor still had waiting; without this step a preset
  // chosen just before a configuration change would be lost.
  ops.takeOver = [](Preset::TavroPluginPresetHub& current, Preset::TavroPluginPresetHub& replaced) {
    current.takeOver(replaced);
  };
  presetHubs_.setOps(std::move(ops));
  presetHubs_.makeCurrent();
}

void StudioTransformBase::releaseRetiredPresetHub() { presetHubs_.releaseRetired(plugin().IsEditorStale()); }

void StudioTransformBase::idle(unsigned) {
  // The idle run rebuilt a stale editor before it came here.
  releaseRetiredPresetHub();
  // There is no hub until createPresetObjects has run.
  if (Preset::TavroPluginPresetHub* hub = presetHubs_.current()) hub->updatePendingPreset();
}

void StudioTransformBase::LoadParamLists() {
  Util::ResourceManager& resources = Util::ResourceManager::GetInstance();
  const Util::ResourceManager::Resource full = resources.GetResource(String("DSP/FullParamInfo.paramsettings"));
  // The full parameter file wins outright: when it exists, none of the list files is read.
  if (full.data) {
    paramSet_->RebuildFromParamList(getDSPSet(), full.data, full.size);
    return;
  }
  for (const String& name : paramListFiles_) {
    const Util::ResourceManager::Resource list = resources.GetResource(name);
    // A list without a resource is skipped and the others are still added, in the order of
    // paramListFiles_.
    if (list.data) paramSet_->AddParamList(getDSPSet(), list.data, list.size);
  }
}

void StudioTransformBase::onAudioConfigurationChanged(int32_t channelConfig, float sampleRate) {
  configureDSPSet(ChannelConfig(channelConfig), sampleRate);
  // The lists are resolved against getDSPSet(), so the set has to hold its new elements by now.
  LoadParamLists();
  const unsigned channels = plugin().GetChannelCount();
  delayLines_.resize(channels);
  // Each line is a new object, so no samples from the old configuration carry over.
  for (auto& line : delayLines_)
    line = std::make_shared<DelayLine>(plugin().GetSampleRate(), float(bufferMilliseconds_));
  delayLengthSamples_ = DelayLength(bufferMilliseconds_, sampleRate);
  const unsigned count = GetChannelCount(ChannelConfig(channelConfig));
  for (DataTail& tail : historyTails_)
    tail.Init(int(count), int(sampleRate), int(plugin().GetMaxBlockSize()), 0, true);
  // Replaces the object that getDelayBuffer() refers to; a reference kept across a change dangles.
  delayBuffer_.reset(new MultichannelBuffer(channels, unsigned(delayLengthSamples_)));
  // A load chosen before the change still waits for the idle step: the new
  // hub takes it over.
  if (presetHubs_.current()) presetHubs_.renew();
  // Emitted last, so listeners find the new elements, parameters, delay storage and hub in place.
  audioConfigurationChangedSignal_();
}

// All three steps get the same channel pointers, so each works on what the one before it left
// there.
void StudioTransformBase::processBlock(uint32_t frames, float** channels) {
  preProcess(frames, channels);
  processChain(frames, channels);
  postProcess(frames, channels);
}

// ---- OstrelTransform ----

OstrelTransform::OstrelTransform(Plugin* plugin, TransformOptions options)
    : StudioTransformBase(plugin, options.bufferMilliseconds),
      options_(std::move(options)),
      iirDesignSet_(new IIRDesignSet()),
      exciterMemoryCache_(std::make_shared<Shared::Exciter::ExciterMemoryCache>()) {
  // The constructor's parameter has been moved from, so options_ is read from here on. The
  // registry gets raw pointers to iirDesignSet_ and firSet_; both are declared before dspSet_ and
  // therefore outlive the elements made from it.
  registerDSPConstructors(registry_, plugin, iirDesignSet_.get(), &firSet_, spectrum_, options_.exciterCacheFolder,
                          exciterMemoryCache_, plugin->GetSupportFolder(), options_.presetStateModuleSlots);
  Util::ResourceManager& resources = Util::ResourceManager::GetInstance();
  const Util::ResourceManager::Resource r = resources.GetResource(String("DSP/DSPSet.xml"));
  std::vector<ElementDescription> parsed;
  if (r.data) {
    // A resource is a pointer and a size; the copy gives the parser terminated text.
    const std::string text(reinterpret_cast<const char*>(r.data), r.size);
    parsed = readDSPSetDescription(text.c_str());
  }
  if (options_.elementNames.empty()) {
    elementDescriptions_ = std::move(parsed);
    return;
  }
  // The description's order, whatever the order of the names.
  for (ElementDescription& d : parsed) {
    // With the names {B, A} and a description of A, X, B, the result is A, B. A name that the
    // description lacks has no effect.
    bool wanted = false;
    for (const String& name : options_.elementNames) wanted = wanted || name == d.Name;
    if (!wanted) continue;
    d.KeptByPlugin = true;
    d.IsGlobalElement = d.Name == options_.globalElementName;
    if (!options_.keepSpectrumSnapshot && d.Name == "Spectrum") {
      for (auto it = d.Children.begin(); it != d.Children.end(); ++it)
        if (it->Name == "Snapshot") {
          // erase invalidates the iterator, so the loop ends at once. Without this child
          // willSaveState finds no snapshot and reports success.
          d.Children.erase(it);
          break;
        }
    }
    elementDescriptions_.push_back(std::move(d));
  }
}

OstrelTransform::~OstrelTransform() {
  // The view and the element lists point into the set, which goes with the
  // members; the base's preset objects go after it and no longer reach it.
  view_.Refresh(nullptr);
  headElements_.clear();
  tailElements_.clear();
  series_.clear();
  chainElement_ = nullptr;
  globalElement_ = nullptr;
  globalImpl_ = nullptr;
  exciterMemoryCache_.reset();
  spectrum_.reset();
}

void OstrelTransform::buildDSPSet() {
  // createDSPSet is pure virtual here, so only a fully constructed derived transform can call this
  // method.
  dspSet_.reset(createDSPSet());
  dspSet_->SetReplacedGenerationFreed([this] {
    if (!plugin().IsProcessingStartedByHost()) Util::ReturnFreedPagesAfter(Util::FreedPages::ReplacedGenerationFreed);
  });
  // Comes last because configureDSPSet returns early, with an empty view, while there is no set.
  setAudioConfiguration(plugin().GetChannelConfig(), plugin().GetSampleRate());
}

void OstrelTransform::configureDSPSet(ChannelConfig config, float sampleRate) {
  headElements_.clear();
  tailElements_.clear();
  series_.clear();
  chainElement_ = nullptr;
  globalElement_ = nullptr;
  globalImpl_ = nullptr;
  // The derived class lets go here, while its pointers are still valid.
  dropElements();
  if (!dspSet_) {
    view_.Refresh(nullptr);
    return;
  }
  // The view and the published spectrum let go of the current elements: an
  // editor that still shows them holds them itself, and so does the plug-in
  // for a stale editor (ShareElements). The generation they belong to goes
  // before its successor is made where nothing holds it; its pages go back
  // only while the host has processing stopped, so that no block is held up
  // by the allocator's walk (else the plug-in's trim after the change does
  // it).
  view_.Refresh(nullptr);
  spectrum_.reset();
  dspSet_->SetAudioConfiguration(sampleRate, config);
  view_.Refresh(dspSet_.get());
  for (const ElementDescription& d : elementDescriptions_) {
    if (d.Name == kElementChain) continue;
    // The pre-chain flag wins if both are set. An element with neither flag stays in the set but
    // is not run as part of the series.
    std::vector<Element*>* list = IsSet(d.IsPreChain) ? &headElements_ : IsSet(d.IsPostChain) ? &tailElements_ : nullptr;
    if (!list) continue;
    if (Element* e = dspSet_->GetElementPointer(d.Name)) list->push_back(e);
  }
  chainElement_ = dspSet_->GetElementPointer(kElementChain);
  for (Element* e : headElements_) series_.push_back(MakeSeriesEntry(e));
  if (chainElement_) series_.push_back(MakeSeriesEntry(chainElement_));
  for (Element* e : tailElements_) series_.push_back(MakeSeriesEntry(e));
  globalElement_ = dspSet_->GetElementPointer(options_.globalElementName.IsEmpty() ? String("Global")
                                                                                   : options_.globalElementName);
  // Null when the global element is not an ElementImpl; preProcess then cannot ask about queued
  // commands and calls Process every block.
  globalImpl_ = dynamic_cast<ElementImpl*>(globalElement_);
}

// Walks the same lists in the same order as the filling of series_, so a change to one must be
// made to the other.
std::vector<String> OstrelTransform::getProcessingOrder() const {
  std::vector<String> names;
  for (const Element* e : headElements_) names.push_back(e->GetName());
  if (chainElement_) names.push_back(chainElement_->GetName());
  for (const Element* e : tailElements_) names.push_back(e->GetName());
  return names;
}

bool OstrelTransform::includesElementLatency(unsigned, ElementDispatcher& element) {
  return !view_.IsChainEntry(&element);
}

void OstrelTransform::initialize() {
  bool lowLatency = false;
  if (dspSet_)
    if (Element* global = dspSet_->GetElementPointer(String("Global")))
      lowLatency = global->GetBoolParamValue(kUIThread, String("Global Enable Low Latency Buffers"));
  // Posted before the base emits initializedSignal_; without a set the value is 0.
  plugin().PostHostValue(true, lowLatency ? 1 : 0);
  StudioTransformBase::initialize();
}

bool OstrelTransform::willSaveState() {
  if (!dspSet_) return true;
  auto* snapshot =
      dynamic_cast<Meter::Snapshot::Snapshot*>(CompositeChild(*dspSet_, String("Spectrum"), String("Snapshot")));
  // Only a snapshot that fails to write its state gives false; having none counts as success.
  return !snapshot || snapshot->SaveSnapshotState();
}

void OstrelTransform::didLoadState() {
  if (!dspSet_) return;
  if (auto* snapshot =
          dynamic_cast<Meter::Snapshot::Snapshot*>(CompositeChild(*dspSet_, String("Spectrum"), String("Snapshot"))))
    snapshot->ReloadSnapshots();
}

void OstrelTransform::didChangeAudioConfiguration() {
  if (!Util::Thread::IsMainThread()) return;
  releaseRetiredPresetHub();
  if (dspSet_) dspSet_->ReleaseRetiredGeneration();
}

void OstrelTransform::idle(unsigned result) {
  // Replaced elements are dealt with before the base step, which may apply a waiting preset.
  if (dspSet_) dspSet_->ReleaseRetiredGeneration();
  StudioTransformBase::idle(result);
}

void OstrelTransform::setPresetChangingBypass(bool flag) {
  if (dspSet_) dspSet_->SetPresetChangingBypass(kUIThread, flag);
  StudioTransformBase::setPresetChangingBypass(flag);
}

Util::FilePath OstrelTransform::getDefaultPresetPath() const {
  return plugin().GetSupportFolder().GetFilePath(String("Default.xml"));
}

// The zero frame count and null channels mean that no audio passes through this call.
void OstrelTransform::preProcess(uint32_t, float**) {
  // The global element's command pass before the others run; it would find
  // nothing to run when nothing is queued.
  if (globalElement_ && (!globalImpl_ || globalImpl_->HasQueuedCommands())) globalElement_->Process(0, nullptr);
}

void OstrelTransform::processChain(uint32_t frames, float** channels) { ProcessSeries(series_, frames, channels); }

// ---- TavroTransform ----

bool TavroTransform::restoreStateChunk(uint32_t word, const PluginStateChunk* chunk) {
  // Tested before any field is read, and it keeps the unsigned word - 12 below from wrapping.
  if (!chunk || word < 12) return false;
  const PluginDefinition& definition = plugin().GetPluginDefinition();
  if (chunk->identifier != definition.GetNumericID() || chunk->version >= definition.GetStateVersion()) return false;
  // A word of 100 leaves room for 88 bytes. Subtracting from the word, and not adding to
  // byteCount, keeps a huge count from wrapping past the test.
  if (chunk->byteCount > word - 12) return false;
  return plugin().RestoreState(chunk->byteCount, chunk->bytes, chunk->version);
}

bool TavroTransform::willLoadState(const std::vector<ElementParamData>& records) {
  // A refused state leaves a waiting default preset as it was.
  if (!acceptsState(records)) return false;
  // The plug-in's own restore of a state it captured around an audio-
  // configuration change is no restore by the host.
  if (defaultPending_ && !plugin().IsReconfiguring()) {
    defaultPending_ = false;
    defaultApplied_.disconnect();
    if (Preset::TavroPluginPresetHub* hub = getPresetHub()) hub->cancelPendingPreset();
  }
  return true;
}

void TavroTransform::offerDefaultPreset(Preset::TavroPluginPresetHub& hub) {
  // The first hub gets true. A later one gets true only while the default still waits; once it was
  // applied, or a host's restore cleared the flag, the answer is false.
  const bool apply = !defaultOffered_ || defaultPending_;
  defaultOffered_ = true;
  hub.reloadDefaultPreset(apply);
  // A hub with nothing pending after the reload leaves the flag false, so later hubs do not try
  // again.
  defaultPending_ = apply && hub.isPending();
  // The old connection belongs to the replaced hub and must not clear the flag for this one.
  defaultApplied_.disconnect();
  if (defaultPending_) defaultApplied_ = hub.presetAppliedSignal().connect(this, [this]() { defaultPending_ = false; });
}

bool TavroTransform::restoreStateFromBytes(uint64_t size, const uint8_t* bytes, uint32_t) {
  if (!bytes) return false;
  return plugin().RestoreStateText(std::vector<uint8_t>(bytes, bytes + size));
}

}  // namespace DSP
