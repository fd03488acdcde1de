/*
 * Keeps a set of DSP elements matched to the current sample rate and channel layout. A
 * configuration change retires the elements that cannot adapt in place, makes their successors
 * from the descriptions, and puts the chain back in its former order through the serial
 * controller. Chain elements live in one map, the pre- and post-chain composites and the chain
 * manager in the base set's map, and lookups consult both. The same change can be spread over
 * steps: composites made ahead wait in a side table, and the final installation takes them by
 * name.
 */
#include "dsp/chain/AutoDSPSet.h"

#include "dsp/modules/GlobalElement.h"

#include "dsp/chain/PresetDSPInterface.h"
#include "dsp/chain/PresetMetadata.h"
#include "dsp/modules/TavroChainElement.h"

#include <algorithm>

#include "dsp/element/StateChanges.h"
#include "dsp/element/TavroElement.h"

namespace DSP {

namespace {
const String kElementChain("ElementChain");

// An unset flag counts as false; get() is read only once valid() has passed.
bool IsSet(const checked_value<bool>& v) { return v.valid() && v.get(); }
}  // namespace

// Nothing is built here: the chain manager, the controller and the composites stay absent until
// the first SetAudioConfiguration, so methods that need the controller test it for null.
AutoDSPSet::AutoDSPSet(ElementHost* host, DSPRegistry* registry, std::vector<ElementDescription> descriptions,
                       int maximumLane)
    : DSPSetImpl(host),
      registry_(registry),
      descriptions_(std::move(descriptions)),
      maximumLane_(maximumLane),
      streamSync_(new StreamSync::StreamSyncClient()) {}

AutoDSPSet::~AutoDSPSet() {
  // The listener captures this set, so it is detached while the element maps can still lead to the
  // global element.
  if (GlobalBase::GlobalBase* g = GlobalChild()) g->SetGlobalBypassListener(nullptr);
  chainElements_.clear();
  // The controller was built on a raw pointer to the chain manager, so it goes before the set lets
  // go of the manager.
  controller_.reset();
  chainManager_.reset();
}

// The base set's map wins: a name present in both maps resolves to the element outside the chain.
std::shared_ptr<Element> AutoDSPSet::GetElement(const String& name) {
  if (auto e = DSPSetImpl::GetElement(name)) return e;
  auto it = chainElements_.find(name);
  return it == chainElements_.end() ? nullptr : it->second;
}

// Reuses the manager when it can take the new configuration, and otherwise announces the old one
// as removed and registers a new one. CollectConfigurationPieces tests the same condition to
// foresee which case will apply, so the two must stay in step.
void AutoDSPSet::MakeChainManager() {
  ElementMap& elements = GetElements();
  auto it = elements.find(kElementChain);
  if (it != elements.end() && it->second && chainManager_ && it->second->SupportsAudioConfigurationChange()) {
    it->second = chainManager_;
    chainManager_->SetAudioConfiguration(config_, sampleRate_);
    return;
  }
  // The removal is announced while the map still holds the old manager, since the signal and the
  // parameter unregistering both need that element.
  if (it != elements.end() && it->second) {
    ElementRemoved()(kElementChain, it->second);
    UnregisterPersistentParams(kElementChain, it->second);
  }
  chainManager_ = std::make_shared<TavroElementChainManager>(GetHost(), config_, maximumLane_, this, sampleRate_);
  elements[kElementChain] = chainManager_;
  std::shared_ptr<Element> e = chainManager_;
  ElementAdded()(kElementChain, e);
  RegisterPersistentParams(kElementChain, e);
  ElementRegistered()(kElementChain, e);
}

// Runs before each composite is made or reconfigured. Without a registry, children get a
// constructor that returns an empty pointer, so it can still be called.
void AutoDSPSet::FillConstructors(ElementDescription& description) {
  for (ElementDescription::Child& child : description.Children)
    child.Constructor = registry_ ? registry_->GetDSPConstructor(child.Name)
                                  : DSPConstructor([](float, ChannelConfig) { return std::shared_ptr<Element>(); });
  description.Upgrade = registry_ ? registry_->GetStateUpgrade(description.Name) : StateUpgrade();
}

// Brings one composite to the current configuration in one of three ways: an existing element
// adapts in place, one prepared by a stepped change is taken, or a new one is made. Only the last
// two announce and register it, because an adapted element never left the set.
void AutoDSPSet::MakeComposite(ElementDescription& description, bool inChain) {
  FillConstructors(description);
  const String name = description.Name;
  ElementMap& map = inChain ? chainElements_ : GetElements();
  auto it = map.find(name);
  if (it != map.end() && it->second) {
    if (it->second->SupportsAudioConfigurationChange()) {
      it->second->SetAudioConfiguration(config_, sampleRate_);
      return;
    }
    ElementRemoved()(name, it->second);
    UnregisterPersistentParams(name, it->second);
    map.erase(it);
  }
  // Chain composites get no manager. The same pointer is the key TakePreparedElement compares, so
  // it must equal the one the piece was collected with.
  ElementChainManager* chain = inChain ? nullptr : chainManager_.get();
  std::shared_ptr<Element> composite = TakePreparedElement(name, chain);
  if (!composite) composite = std::make_shared<CompositeElement>(GetHost(), config_, description, chain, sampleRate_);
  map[name] = composite;
  ElementAdded()(name, composite);
  RegisterPersistentParams(name, composite);
  ElementRegistered()(name, composite);
}

void AutoDSPSet::SetAudioConfiguration(float sampleRate, ChannelConfig config) {
  // Stored first because the steps below read the members: the chain manager, the composites and
  // the match against prepared elements.
  sampleRate_ = sampleRate;
  config_ = config;
  std::vector<String> remembered;
  const bool hadController = controller_ != nullptr;
  // The order has to be read before Clear empties the chain and before the controller is replaced.
  if (hadController) remembered = controller_->getOrderedElements(kUIThread);
  MakeChainManager();
  chainManager_->Clear(kUIThread);
  // The replaced generation leaves the set before anything new is made:
  // unheld, it goes now, and the new set is not laid into the holes of one
  // still standing; held, it goes with its last holder.
  std::vector<boost::any> replaced;
  ReleaseReplacedElements(replaced);
  generations_.Retire(std::move(replaced));
  // The callback runs only if something was really freed; a generation still held elsewhere does
  // not trigger it.
  if (generations_.Reclaim() > 0 && replacedGenerationFreed_) replacedGenerationFreed_();
  controller_.reset(new SerialChainController(chainManager_.get()));
  // The provider returns the live map by reference, so elements added later are visible without
  // setting it again.
  controller_->setElementMapProvider([this]() -> const ElementMap& { return chainElements_; });
  serialChainControllerCreated_();
  for (ElementDescription& d : descriptions_) {
    // Pre- and post-chain composites wait for the second pass, since they are given the chain
    // manager and may depend on the elements it holds by then.
    if (IsSet(d.IsPreChain) || IsSet(d.IsPostChain)) continue;
    MakeComposite(d, true);
    chainManager_->AddElement(kUIThread, GetElement(d.Name));
  }
  OnChainElementsCreated(config_, sampleRate_);
  // Restores elements that no description covers, such as ones added at run time. With EQ and Comp
  // described and a remembered order of EQ, Verb, Comp, only Verb is added here; setOrder below
  // then puts it back in the middle.
  for (const String& name : remembered)
    if (!chainManager_->HasNode(kUIThread, name)) controller_->addElementByName(kUIThread, name);
  preChain_.clear();
  postChain_.clear();
  for (ElementDescription& d : descriptions_) {
    // A description with both flags set is filed as pre-chain.
    if (IsSet(d.IsPreChain)) preChain_.push_back(&d);
    else if (IsSet(d.IsPostChain)) postChain_.push_back(&d);
    else continue;
    MakeComposite(d, false);
  }
  // Passes the stored metering state on to the elements just made.
  SetMeteringEnabled(meteringEnabled_);
  if (hadController) {
    // Ordering waits until the remembered elements have been added again. On the first
    // configuration there is no former order, so the chain keeps the order of the descriptions.
    controller_->setOrder(kUIThread, remembered);
    controller_->saveDefaultOrder(kUIThread);
  }
  setupSoloMuteControllers();
  // One listener per set: a configuration change replaces it.
  if (GlobalBase::GlobalBase* g = GlobalChild()) {
    g->SetGlobalBypassListener([this](bool v) { SetGlobalBypassAll(kDSPThread, v); });
    // The global element outlives the change: the elements made anew start
    // in the bypass state that holds (no block runs meanwhile).
    if (g->GetBoolParam(kDSPThread, GlobalBase::GlobalBase::kBypass)) SetGlobalBypassAll(kDSPThread, true);
  }
  UpdatePresetInterface(config_, sampleRate_);
}

void AutoDSPSet::ReleaseReplacedElements(std::vector<boost::any>& generation) {
  // The names a change makes anew: the descriptions' and those the derived
  // set makes itself (its pieces name them, made by nobody here).
  std::vector<String> names;
  for (const ElementDescription& d : descriptions_) names.push_back(d.Name);
  // Serves only to collect names: its pieces are listed but their make functions are never called,
  // and it is never installed.
  AudioConfigurationChange listing(*this, sampleRate_, config_);
  PrepareChainElements(listing);
  for (const AudioConfigurationChange::Piece& piece : listing.pieces_) names.push_back(piece.name);
  std::vector<std::shared_ptr<Element>> replaced;
  for (const String& name : names) {
    bool dropped = false;
    // A name may sit in either map, so both are searched. Elements that adapt in place are skipped
    // and stay registered.
    for (ElementMap* map : {&chainElements_, &GetElements()}) {
      auto it = map->find(name);
      if (it == map->end() || !it->second || it->second->SupportsAudioConfigurationChange()) continue;
      // This copy keeps the element alive through the signal and the erase, which drops the map's
      // reference.
      const std::shared_ptr<Element> element = it->second;
      ElementRemoved()(name, element);
      UnregisterPersistentParams(name, element);
      map->erase(name);
      replaced.push_back(element);
      dropped = true;
    }
    // The chain was cleared: a pooled element of that name is an old one.
    if (chainManager_) {
      auto pooled = chainManager_->GetElementPool().find(name);
      if (pooled != chainManager_->GetElementPool().end()) {
        replaced.push_back(pooled->second);
        chainManager_->ForgetElement(kUIThread, name);
        dropped = true;
      }
    }
    // The tables are filled again once the set stands.
    if (dropped && presetInterface_) presetInterface_->ForgetElementEntry(name);
  }
  // The elements are boxed as one vector, so they share a single lifetime within the generation.
  generation.push_back(boost::any(std::move(replaced)));
}

// ---- A configuration change in pieces ----

AudioConfigurationChange::AudioConfigurationChange(AutoDSPSet& set, float sampleRate, ChannelConfig config)
    : set_(set), sampleRate_(sampleRate), config_(config) {}

AudioConfigurationChange::~AudioConfigurationChange() {
  // Clears the link only if it points at this change; another change being installed is left
  // alone.
  if (set_.installing_ == this) set_.installing_ = nullptr;
}

// With three pieces, the first three calls make one element each and return false, the fourth
// installs and returns true, and later calls return true at once. With no pieces, the first call
// installs.
bool AudioConfigurationChange::Step() {
  if (finished_) return true;
  if (next_ < pieces_.size()) {
    // The index advances before make runs, so a piece whose make throws is not tried again.
    Piece& piece = pieces_[next_++];
    prepared_[piece.name] = Prepared{piece.make(), piece.chain};
    // Releases whatever the function captured as soon as it has served.
    piece.make = nullptr;
    return false;
  }
  // Whatever happens, the change is over: a failed installation is not
  // tried again with the elements it may have taken.
  finished_ = true;
  // A guard, so that the link is cleared even when SetAudioConfiguration throws.
  struct Installing {
    AutoDSPSet& set;
    ~Installing() { set.installing_ = nullptr; }
  } installing{set_};
  set_.installing_ = this;
  set_.SetAudioConfiguration(sampleRate_, config_);
  // Drops prepared elements the installation did not claim.
  prepared_.clear();
  return true;
}

// The pieces are fixed by the set's state at this moment. If that state changes before the last
// step, elements that no longer match are left unclaimed and made afresh.
std::unique_ptr<AudioConfigurationChange> AutoDSPSet::BeginAudioConfiguration(float sampleRate, ChannelConfig config) {
  std::unique_ptr<AudioConfigurationChange> change(new AudioConfigurationChange(*this, sampleRate, config));
  CollectConfigurationPieces(*change);
  return change;
}

void AutoDSPSet::AddConfigurationPiece(AudioConfigurationChange& change, const String& name,
                                       std::function<std::shared_ptr<Element>()> make) {
  // The null manager means such a piece is found only when TakePreparedElement is called with its
  // default chain argument.
  change.pieces_.push_back(AudioConfigurationChange::Piece{name, nullptr, std::move(make)});
}

void AutoDSPSet::CollectConfigurationPieces(AudioConfigurationChange& change) {
  const float rate = change.sampleRate_;
  const ChannelConfig config = change.config_;
  ElementHost* host = GetHost();
  // An element that takes the new configuration in place is kept, not made.
  auto keeps = [](const ElementMap& map, const String& name) {
    auto it = map.find(name);
    return it != map.end() && it->second && it->second->SupportsAudioConfigurationChange();
  };
  auto add = [&](ElementDescription& d, ElementChainManager* chain) {
    // Runs in a later Step, so it refers to the description by reference: descriptions_ must not
    // be resized while a change is pending.
    auto make = [this, &d, host, config, chain, rate]() -> std::shared_ptr<Element> {
      FillConstructors(d);
      return std::make_shared<CompositeElement>(host, config, d, chain, rate);
    };
    change.pieces_.push_back(AudioConfigurationChange::Piece{d.Name, chain, make});
  };
  for (ElementDescription& d : descriptions_)
    if (!IsSet(d.IsPreChain) && !IsSet(d.IsPostChain) && !keeps(chainElements_, d.Name)) add(d, nullptr);
  PrepareChainElements(change);
  // The pre- and post-chain composites get the chain manager, which must be
  // the one that stays; one that sizes itself by the chain's new elements is
  // made with them.
  const ElementMap& elements = GetElements();
  auto current = elements.find(kElementChain);
  const bool chainStays = chainManager_ && current != elements.end() && current->second &&
                          current->second->SupportsAudioConfigurationChange();
  // If the manager is to be replaced, its successor does not exist yet, so the composites that
  // need it are left to the installation.
  if (!chainStays) return;
  for (ElementDescription& d : descriptions_) {
    if (!IsSet(d.IsPreChain) && !IsSet(d.IsPostChain)) continue;
    if (keeps(elements, d.Name) || CompositeElement::UsesChainWhenMade(d)) continue;
    add(d, chainManager_.get());
  }
}

// Any mismatch of configuration, name or chain manager yields an empty pointer, and MakeComposite
// then makes the element itself.
std::shared_ptr<Element> AutoDSPSet::TakePreparedElement(const String& name, ElementChainManager* chain) {
  if (!installing_) return nullptr;
  if (installing_->sampleRate_ != sampleRate_ || installing_->config_ != config_) return nullptr;
  auto it = installing_->prepared_.find(name);
  if (it == installing_->prepared_.end() || it->second.chain != chain) return nullptr;
  std::shared_ptr<Element> element = std::move(it->second.element);
  installing_->prepared_.erase(it);
  return element;
}

// Makes the chain hold exactly the named elements, as far as they can be added. From A, B, C to C,
// A, D it removes B, adds D, then sets the order C, A, D and saves it as the default.
void AutoDSPSet::SetChainOrder(const std::vector<String>& names) {
  if (!controller_) return;
  const std::vector<String> current = controller_->getOrderedElements(kUIThread);
  for (const String& n : current)
    if (std::find(names.begin(), names.end(), n) == names.end()) controller_->removeElement(kUIThread, n);
  for (const String& n : names)
    if (std::find(current.begin(), current.end(), n) == current.end()) controller_->addElementByName(kUIThread, n);
  controller_->setOrder(kUIThread, names);
  controller_->saveDefaultOrder(kUIThread);
}

namespace {
// Composites are tried first and switch input capture; other Tavro elements switch their bypass
// crossfade. A null element matches neither cast.
void SwitchCapture(Element* e, bool on) {
  if (auto* c = dynamic_cast<CompositeElement*>(e)) c->EnableInputCapture(on);
  else if (auto* t = dynamic_cast<TavroElement*>(e)) t->SetBypassCrossfadeEnabled(on);
}
}  // namespace

void AutoDSPSet::SetMeteringEnabled(bool enabled) {
  // Before the first configuration the call has no effect, and the flag is not recorded either.
  if (!controller_) return;
  StateChangeScope change;
  meteringEnabled_ = enabled;
  for (const auto& e : GetElements()) {
    if (e.first == kElementChain || e.first == String("Codec Preview")) continue;
    SwitchCapture(GetElement(e.first).get(), enabled);
  }
  for (const auto& e : chainElements_) SwitchCapture(e.second.get(), enabled);
}

// Looks up two levels, the composite and then its child, and returns null if either is absent or
// of another type, so callers must test the result.
GlobalBase::GlobalBase* AutoDSPSet::GlobalChild() {
  auto* global = dynamic_cast<CompositeElement*>(GetElementPointer(String("Global")));
  if (!global) return nullptr;
  auto child = global->GetChildren().find(String("Global"));
  if (child == global->GetChildren().end()) return nullptr;
  return dynamic_cast<GlobalBase::GlobalBase*>(child->second.element.get());
}

// The chain manager entry is skipped; the chain's elements are reached through their own map
// instead.
void AutoDSPSet::SetGlobalBypassAll(ElementThreadID thread, bool value) {
  auto apply = [thread, value](Element* e) {
    if (auto* c = dynamic_cast<CompositeElement*>(e)) c->SetCompositeGlobalBypass(thread, value);
    else if (auto* t = dynamic_cast<TavroElement*>(e)) t->SetGlobalBypass(thread, value);
  };
  for (const auto& e : GetElements())
    if (!(e.first == kElementChain)) apply(GetElement(e.first).get());
  for (const auto& e : chainElements_) apply(e.second.get());
}

void AutoDSPSet::SetPresetChangingBypass(ElementThreadID thread, bool value) {
  auto apply = [thread, value](Element* e) {
    if (auto* c = dynamic_cast<CompositeElement*>(e)) c->SetPresetChangingBypass(thread, value);
    else if (auto* t = dynamic_cast<TavroElement*>(e)) t->SetPresetChangingBypass(thread, value);
  };
  for (const auto& e : GetElements()) {
    // The input and output gains stay out of the preset-change bypass, unlike in
    // SetGlobalBypassAll.
    if (e.first == kElementChain || e.first == String("Gain Input") || e.first == String("Gain Output")) continue;
    apply(GetElement(e.first).get());
  }
  for (const auto& e : chainElements_) apply(e.second.get());
}

// Asks only composites in the chain order; pre- and post-chain composites do not count.
bool AutoDSPSet::IsChainBypassChanging() {
  if (!controller_) return false;
  for (const String& name : controller_->getOrderedElements(kUIThread)) {
    Element* e = GetElementPointer(name);
    if (auto* c = dynamic_cast<CompositeElement*>(e))
      if (c->IsBypassTransitioning(kUIThread)) return true;
  }
  return false;
}

void AutoDSPSet::PutChainElement(const String& name, const std::shared_ptr<Element>& element) {
  chainElements_[name] = element;
  ElementAdded()(name, element);
  RegisterPersistentParams(name, element);
  ElementRegistered()(name, element);
}

// The element enters the map before the controller adds it, so a lookup by name during the
// addition already finds it. Unlike PutChainElement, this does not itself announce or register the
// element.
void AutoDSPSet::AddElementToChain(ElementThreadID thread, const std::shared_ptr<ElementImpl>& element) {
  if (!element || !controller_) return;
  chainElements_[element->GetName()] = element;
  FileHostedState(element->GetName(), element.get());
  if (presetInterface_) presetInterface_->AddElementEntry(element->GetName(), element);
  controller_->addElement(thread, element);
  ConnectSolo(element->GetName(), element.get());
}

// ---- Solo and mute rule ----

bool AutoDSPSet::TakesPart(const String& name) const {
  // A description decides alone: if its flag is unset the element takes no part, whatever its
  // type.
  for (const ElementDescription& d : descriptions_)
    if (d.Name == name) return IsSet(d.HasSoloMute);
  // Without a description only product chain elements take part.
  auto found = chainElements_.find(name);
  return found != chainElements_.end() && dynamic_cast<TavroChainElement*>(found->second.get()) != nullptr;
}

void AutoDSPSet::ConnectSolo(const String& name, Element* element) {
  Controller::BoolParam* solo = element ? element->GetBoolController(String("Solo")) : nullptr;
  if (!solo) return;
  // The name is copied into the slot, which outlives this call.
  solo->valueChanged.connect(this, [this, name](const bool& v) { onSoloChanged(v, name); });
}

void AutoDSPSet::setupSoloMuteControllers() {
  for (const auto& e : chainElements_)
    if (TakesPart(e.first)) ConnectSolo(e.first, e.second.get());
}

void AutoDSPSet::onSoloChanged(bool value, const String& soloed) {
  // Works on a copy, so the loops stay valid and the elements alive even if a parameter change
  // alters the map.
  const ElementMap entries = chainElements_;
  // On un-soloing, another participant that is still soloed ends the call and leaves the mutes as
  // they are.
  if (!value) {
    for (const auto& e : entries) {
      if (e.first == soloed || !TakesPart(e.first) || !e.second) continue;
      if (Controller::BoolParam* solo = e.second->GetBoolController(String("Solo")))
        if (solo->get()) return;
    }
  }
  for (const auto& e : entries) {
    if (!TakesPart(e.first) || !e.second) continue;
    if (Controller::BoolParam* mute = e.second->GetBoolController(String("Solo Mute")))
      applySoloMute(e.first, mute, soloed, value);
  }
}

void AutoDSPSet::applySoloMute(const String& entry, Controller::BoolParam* control, const String& soloed,
                               bool value) {
  // With A, B and C taking part, soloing A gives A false and B and C true; un-soloing A, with no
  // other solo left, gives false for all three.
  const bool target = entry == soloed ? false : value;
  // Skips the gesture when the control already has the wanted value.
  if (control->get() == target) return;
  control->setInOneGesture(target);
}

// The controller lets go first, while the name still resolves in the map; the map and the preset
// table follow.
void AutoDSPSet::ForgetElement(ElementThreadID thread, const String& name) {
  if (controller_) controller_->forgetElement(thread, name);
  chainElements_.erase(name);
  if (presetInterface_) presetInterface_->RemoveElementEntry(name);
}

// A free base name is returned unchanged. If "EQ" and "EQ 1" are taken, the result is "EQ 2". Both
// maps are checked because they share one space of names in GetElement.
String AutoDSPSet::GetUniqueElementName(const String& base) const {
  String candidate = base;
  unsigned counter = 1;
  auto& elements = const_cast<AutoDSPSet*>(this)->GetElements();
  while (elements.count(candidate) || chainElements_.count(candidate))
    candidate = String("%1 %2").Arg(base).Arg(counter++);
  return candidate;
}

std::vector<boost::any> AutoDSPSet::CollectRetainedObjects() {
  // The number of maps listed first must agree with kRetainedElementMaps.
  return {boost::any(chainElements_), boost::any(GetElements())};
}

// Does nothing until preset metadata exists; UpdatePresetInterface catches up on the elements
// already in the chain when it creates that.
void AutoDSPSet::FileHostedState(const String& name, Element* element) {
  auto* composite = dynamic_cast<CompositeElement*>(element);
  if (!presetMetadata_ || !composite || !composite->IsPluginElement()) return;
  const String category("Plugin");
  if (!presetMetadata_->getCategories().count(category)) return;
  presetMetadata_->addStateOnlyElement(name);
  presetMetadata_->setElementCategoryName(name, category);
}

void AutoDSPSet::UpdatePresetInterface(ChannelConfig, float) {
  if (!presetMetadata_) {
    // CreatePresetMetadata may return null, in which case it is asked again at the next update.
    presetMetadata_.reset(CreatePresetMetadata());
    for (const auto& e : chainElements_) FileHostedState(e.first, e.second.get());
  }
  // The interface is made once and keeps its identity across configuration changes; later calls
  // only refresh its table.
  if (!presetInterface_)
    presetInterface_.reset(new Preset::OstrelPresetDSPSetInterface(this, presetMetadata_.get(), false));
  else presetInterface_->RefreshElementTable();
}

}  // namespace DSP
