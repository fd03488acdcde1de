/*
 * Runs a set of child elements in series as one element, with parameters of its own that are bound
 * to the children's. Construction adds the children, registers the parameters in index order, and
 * then fixes the run order from the description. ProcessDSP hands the block from child to child
 * and tracks whether its samples are still as scanned; ProcessesIdle has to follow the same path
 * for a block that is repeated cheaply. The children live in a map sorted by name, which sets the
 * layout of the extra bytes, while audio runs in the order of the description. The switches are
 * read from members on the DSP side and from the parameter table on other threads.
 */
#include "dsp/chain/CompositeElement.h"

#include "dsp/chain/wrappers/CrossoverElementWrapper.h"
#include "dsp/chain/wrappers/MultibandElementWrapper.h"

#include <cstring>

#include "dsp/chain/ElementChainManager.h"
#include "dsp/element/ElementStateDictionary.h"
#include "dsp/meters/LevelMeter.h"

namespace DSP {

namespace {
const String kLevelMeterInput("Level Meter Input");
}

// The DSP side samples the pending transition into the command, and ExecuteUI copies it to the
// composite. IsBypassTransitioning can then answer the UI side from that copy without reading DSP
// state.
bool BypassCrossfadeSyncCommand::ExecuteDSP() {
  state_ = composite_->IsBypassTransitionPending();
  return true;
}

bool BypassCrossfadeSyncCommand::ExecuteUI() {
  composite_->uiTransitionState_ = state_;
  return true;
}

// The steps depend on each other: children come first because the parameters bind to them, Finish
// closes the registration and builds the run order, and the pre-meter lookup needs the finished
// list of children. A description without a band count gives one band.
CompositeElement::CompositeElement(ElementHost* host, ChannelConfig config, const ElementDescription& description,
                                   ElementChainManager* chain, float sampleRate)
    : ElementDispatcher(host, description.Name, config, 0, 0, sampleRate,
                        description.NumBands.valid() ? description.NumBands.get() : 1),
      description_(description),
      chain_(chain) {
  for (const ElementDescription::Child& child : description_.Children) {
    std::shared_ptr<Element> element = child.Constructor(sampleRate, config);
    // A constructor may yield no element. That child then gets no entry and no parameters, and
    // Finish passes over its name.
    if (!element) continue;
    AddChild(child.Name, element);
    if (auto* dispatcher = dynamic_cast<ElementDispatcher*>(element.get())) RegisterChildParams(dispatcher, child);
  }
  RegisterStandardParams();
  // Delay lines are made here for the input level meter alone, and only with a chain. A filled
  // inputDelays_ therefore implies a non-null chain_, which ProcessDSP and the idle methods rely
  // on.
  if (GetName() == kLevelMeterInput && chain_) {
    const unsigned channels = GetNumChannels();
    inputCopy_.assign(channels, std::vector<float>(GetMaxBlockSize(), 0.0f));
    inputCopyTable_.resize(channels);
    // The table points into the inner vectors, so inputCopy_ must not be resized after this
    // without filling the table again.
    for (unsigned c = 0; c < channels; ++c) inputCopyTable_[c] = inputCopy_[c].data();
    // The delay line takes its limit in milliseconds: at 44100 Hz a maximum chain latency of 441
    // samples gives 10 ms.
    const float maxMs = 1000.0f / GetSampleRate() * static_cast<float>(chain_->GetMaxLatency());
    for (unsigned c = 0; c < channels; ++c) inputDelays_.emplace_back(new DelayLine(sampleRate, maxMs));
  }
  Finish();
  childElements_ = ChildElements();
  if (!childElements_.empty()) preMeter_ = dynamic_cast<SimpleLevelMeter*>(childElements_.front());
  if (preMeter_) {
    unsigned s = 0;
    // The sum covers the children between the first, which is the meter itself, and the last. With
    // four children it adds those at 1 and 2; with one or two it stays 0. ProcessDSP sets the
    // actual delay over the same span, so both loops must keep the same bounds.
    for (size_t i = 1; i + 1 < childElements_.size(); ++i) s += childElements_[i]->GetMaxLatency();
    preMeter_->SetMaxDelaySamples(s);
  }
  PostCommand(new BypassCrossfadeSyncCommand(this));
}

// Wraps an element that already exists. Host, channel layout and sample rate are taken from it,
// and the host is null when it is not an ElementImpl. No chain is given, so no input delays are
// made.
CompositeElement::CompositeElement(const std::shared_ptr<Element>& element, const ElementDescription& description)
    : ElementDispatcher(dynamic_cast<ElementImpl*>(element.get())
                            ? dynamic_cast<ElementImpl*>(element.get())->GetHost()
                            : nullptr,
                        description.Name, element->GetChannelConfig(), 0, 0, element->GetSampleRate(), 1),
      description_(description) {
  ElementDescription::Child child;
  child.Name = description.Name;
  // Finish looks children up by the names in the description, so the wrapped element needs an
  // entry there or it would not get into the run order.
  description_.Children.push_back(child);
  AddChild(description.Name, element);
  RegisterStandardParams();
  Finish();
  PostCommand(new BypassCrossfadeSyncCommand(this));
}

CompositeElement::~CompositeElement() {
  // A child held elsewhere too (the published spectrum) outlives the module:
  // it no longer marks the module when commands are queued for it.
  for (auto& child : children_)
    if (auto* impl = dynamic_cast<ElementImpl*>(child.second.element.get())) impl->SetOwner(nullptr);
}

void CompositeElement::UpgradeParamData(ElementParamData& data) {
  const StateUpgrade& u = description_.Upgrade;
  // Data without a version, or at the upgrade's version or above, is left alone. With an upgrade
  // version of 3, data of version 2 is upgraded and data of version 3 is not.
  if (u.upgrade && data.GetParamVersion().valid() && data.GetParamVersion().get() < u.version) u.upgrade(data);
}

bool CompositeElement::UsesChainWhenMade(const ElementDescription& description) {
  // This must name the same elements as the chain test in the constructor, since it answers before
  // the element is made.
  return description.Name == kLevelMeterInput;
}

void CompositeElement::AddChild(const String& name, const std::shared_ptr<Element>& element) {
  ChildEntry entry;
  entry.element = element;
  // Whether a child has its own "Bypass" decides later if it keeps running while the composite is
  // bypassed (see ChildRuns). The index is noted for dispatchers only; other children are set by
  // name.
  if (element->GetParamMap().count(String("Bypass"))) {
    entry.HasBypass = true;
    if (auto* d = dynamic_cast<ElementDispatcher*>(element.get()))
      entry.BypassParamIndex = d->GetParamIndexForID(String("Bypass"));
  }
  children_[name] = entry;
  // The list is rebuilt whole so that it follows the map's name order after each insertion.
  // Pointers to the entries stay good because a map does not move its nodes.
  nameOrder_.clear();
  for (const auto& c : children_) nameOrder_.push_back(&c.second);
  if (auto* impl = dynamic_cast<ElementImpl*>(element.get())) AttachElement(impl);
}

// Indexes are handed out in the order of the description, so reordering its parameters renumbers
// them. Each registration is given the address of a value stored under the ID; that entry must
// stay in place for as long as the parameter is used. A parameter without an ID is skipped and
// uses up no index.
void CompositeElement::RegisterChildParams(ElementDispatcher* child, const ElementDescription::Child& description) {
  const String childName = child->GetName();
  for (const auto& entry : description.Params) {
    const ParamConfig& config = entry.second;
    switch (config.which()) {
      case 0: {
        const BoolParamConfig& b = boost::get<BoolParamConfig>(config);
        if (!b.ID.Length()) break;
        if (b.Alias.valid()) AddParamAlias(b.Alias.get(), b.ID);
        auto handle = registerBoolParam(paramCount_++, b.ID, b.Default, &boolValues_[b.ID]);
        for (const String& id : b.ChildParamIDs) handle.Bind(child, child->GetParamIndexForID(id));
        if (b.Units.valid()) handle.SetUnits(b.Units.get());
        if (b.Serialize.valid() && !b.Serialize.get()) handle.DontSerialize();
        if (b.SerializeToConfig.valid() && b.SerializeToConfig.get()) handle.SerializeToConfig();
        break;
      }
      case 1: {
        const FloatParamConfig& f = boost::get<FloatParamConfig>(config);
        if (!f.ID.Length()) break;
        if (f.Alias.valid()) AddParamAlias(f.Alias.get(), f.ID);
        const value_range<float> range = f.Range.valid() ? f.Range.get() : value_range<float>(0.0f, 1.0f);
        auto handle = registerFloatParam(paramCount_++, f.ID, range, f.Default, &floatValues_[f.ID]);
        const bool invert = f.Invert.valid() && f.Invert.get();
        for (const String& id : f.ChildParamIDs) {
          const unsigned i = child->GetParamIndexForID(id);
          // With a range of its own the parameter binds by that range, and an inverted one passes
          // the ends swapped: 0 to 10 is handed over as 10, 0. Without a range, an inverted one
          // borrows the child's range, and is left unbound if the child has no such float
          // parameter.
          if (f.Range.valid()) {
            if (invert) handle.Bind(child, i, range.max, range.min);
            else handle.Bind(child, i, range.min, range.max);
          } else if (!invert) {
            handle.Bind(child, i);
          } else if (auto* p = child->GetFloatDispatcherParam(id)) {
            handle.Bind(child, i, p->GetRange().max, p->GetRange().min);
          }
          // Inverted bindings are not followed, because AdoptChildrenOwnChanges copies a child's
          // value back unchanged. The counter has already stepped past this parameter: one
          // registered at index 4 leaves it at 5, so 4 is recorded.
          if (!invert) followed_.push_back(FollowedBinding{paramCount_ - 1, child, i, range});
        }
        if (f.ControlType.valid() && f.ControlType.get() == String("Log Frequency")) handle.SetUnitKind(16);
        if (f.Units.valid()) handle.SetUnits(f.Units.get());
        if (f.Serialize.valid() && !f.Serialize.get()) handle.DontSerialize();
        if (f.SerializeToConfig.valid() && f.SerializeToConfig.get()) handle.SerializeToConfig();
        break;
      }
      case 2: {
        const EnumParamConfig& e = boost::get<EnumParamConfig>(config);
        if (!e.ID.Length()) break;
        if (e.Alias.valid()) AddParamAlias(e.Alias.get(), e.ID);
        std::vector<String>& captions = enumCaptions_[childName][e.ID];
        std::vector<const char*>& pointers = enumCaptionPointers_[childName][e.ID];
        captions.clear();
        pointers.clear();
        // The captions are all stored before any pointer is taken, since a growing vector may move
        // its strings and leave earlier pointers dangling. Both vectors are kept in members
        // because the registration receives the pointer array itself.
        for (const EnumValueConfig& v : e.Values) captions.push_back(v.Caption);
        for (const String& c : captions) pointers.push_back(c.CStr());
        const unsigned m = e.Min.valid() ? e.Min.get() : 0u;
        // Without a maximum the list of values sets it: four values give 3, and an empty list
        // gives 0. A default that is missing or not above zero becomes 0.
        const unsigned M = e.Max.valid() ? e.Max.get()
                                         : (e.Values.empty() ? 0u : static_cast<unsigned>(e.Values.size() - 1));
        const unsigned def = e.Default.valid() && e.Default.get() > 0 ? static_cast<unsigned>(e.Default.get()) : 0u;
        // Labels are given only when they cover the range.
        const bool labelled = M >= m && captions.size() >= size_t(M - m + 1);
        auto handle = registerEnumParam(paramCount_++, e.ID, value_range<unsigned>(m, M), def,
                                        labelled ? pointers.data() : nullptr, &enumValues_[e.ID]);
        if (!e.ChildParamIDs.empty()) {
          enumDescriptions_[e.ID] = e;
          // Maps the composite's values to the child's by caption, as the two may list them in
          // different orders. If the composite has Off, Soft, Hard and the child Hard, Soft, Off,
          // both from 0, the table is 0 to 2, 1 to 1 and 2 to 0. A value with no matching label
          // keeps its number. With several child parameters the last match wins, and all of them
          // share the one table.
          std::map<unsigned, unsigned> table;
          for (unsigned v = m; v <= M && M >= m; ++v) {
            unsigned t = v;
            for (const String& id : e.ChildParamIDs) {
              ElementDispatcherParamEnum* p = child->GetEnumDispatcherParam(id);
              if (!p || v - m >= e.Values.size()) continue;
              const EnumValueConfig& value = e.Values[v - m];
              const String caption = value.ChildCaption.valid() ? value.ChildCaption.get() : value.Caption;
              const value_range<unsigned> r = p->GetRange();
              for (unsigned j = r.min; j <= r.max; ++j)
                if (p->GetLabel(j) == caption) {
                  t = j;
                  break;
                }
            }
            table[v] = t;
            // At the largest unsigned value the increment would wrap to 0 and the loop would start
            // over, so it ends here.
            if (v == 0xFFFFFFFFu) break;
          }
          // The table is captured by value because the function is stored and bound, and so
          // outlives this block.
          std::function<unsigned(unsigned)> map = [table](unsigned v) {
            auto it = table.find(v);
            return it == table.end() ? v : it->second;
          };
          enumValueMaps_[e.ID] = map;
          for (const String& id : e.ChildParamIDs) handle.Bind(child, child->GetParamIndexForID(id), map);
        }
        if (e.Units.valid()) handle.SetUnits(e.Units.get());
        if (e.Serialize.valid() && !e.Serialize.get()) handle.DontSerialize();
        if (e.SerializeToConfig.valid() && e.SerializeToConfig.get()) handle.SerializeToConfig();
        break;
      }
    }
  }
}

void CompositeElement::PollParamChanges() {
  ElementDispatcher::PollParamChanges();
  AdoptChildrenOwnChanges();
}

void CompositeElement::OnAfterUpdateUI() { AdoptChildrenOwnChanges(); }

// Carries a value that a child changed by itself up to the composite's parameter, the reverse of
// the usual binding. It covers float parameters bound without inversion.
void CompositeElement::AdoptChildrenOwnChanges() {
  for (const FollowedBinding& b : followed_) {
    DispatchInfoBase* record = b.child->GetDispatchTable().GetRecord(b.childIndex);
    DispatchInfoBase* mine = GetDispatchTable().GetRecord(b.index);
    if (!record || !mine || record->GetType() != kParamFloat) continue;
    // A value still on its way to either side decides; the mark waits.
    if (record->GetPendingCommands() != 0 || mine->GetPendingCommands() != 0 || !record->TakeOwnChange()) continue;
    // A binding that does not invert passes the value on as it is. The
    // child's processing side holds it; its UI side is given it too.
    const float v = b.child->GetFloatParam(kDSPThread, b.childIndex);
    // Written as a negated range test so that NaN is rejected too, since every comparison with it
    // is false. For a parameter without a range of its own the limits are 0 and 1, so 1.5 from the
    // child is not taken over.
    if (!(v >= b.range.min && v <= b.range.max)) continue;
    b.child->GetDispatchTable().SetUIValueQuietly<float>(b.childIndex, v);
    // An equal value posts no command, which keeps the host from being told of a change that did
    // not happen.
    if (GetFloatParam(kUIThread, b.index) == v) continue;
    // Both sides take the value without running the binding back into the
    // child; the UI side tells the host.
    PostCommand(new SetParamWithoutCallbacksCommand<float>(this, b.index, v));
  }
}

// These follow the children's parameters, so their indexes shift when a child parameter is added.
// Each index is noted before the counter steps. An index left unset means the composite has no
// such switch, and SideValue then reports it as off.
void CompositeElement::RegisterStandardParams() {
  if (description_.HasBypass.valid() && description_.HasBypass.get()) {
    bypassIndex_ = paramCount_;
    registerBoolParam(paramCount_++, "Bypass", false, &bypass_, [this](bool v) { OnBypassChanged(v); });
  }
  if (description_.HasSoloMute.valid() && description_.HasSoloMute.get()) {
    soloMuteIndex_ = paramCount_;
    registerBoolParam(paramCount_++, "Solo Mute", false, &soloMute_).DontSerialize();
    registerBoolParam(paramCount_++, "Solo", false, &solo_).DontSerialize();
  }
  if (HasAutoGain()) {
    autoGain_.reset(new AutoGainElement(GetHost(), GetChannelConfig(), GetSampleRate()));
    // The auto gain is attached but is not in children_. It therefore takes part in walks over the
    // attached elements, such as a configuration change, but not in latency, extra bytes or the
    // run order.
    AttachElement(autoGain_.get());
    registerBoolParam(paramCount_++, "Auto Gain Enable", false, &autoGainEnable_,
                      [this](bool v) { OnAutoGainEnableChanged(v); })
        .BindInverted(autoGain_.get(), 0)
        .SerializeToConfig();
  }
  globalBypassIndex_ = paramCount_;
  registerBoolParam(paramCount_++, "Composite Global Bypass", false, &compositeGlobalBypass_).DontSerialize();
  presetChangingBypassIndex_ = paramCount_;
  registerBoolParam(paramCount_++, "Preset Changing Bypass", false, &presetChangingBypass_).DontSerialize();
}

void CompositeElement::Finish() {
  finishParamRegistration();
  runOrder_.clear();
  // The description gives the processing order; children_ is sorted by name and cannot. Names
  // without an element are passed over. The entries point into the map, so no child may be removed
  // from it afterwards.
  for (const ElementDescription::Child& child : description_.Children) {
    auto it = children_.find(child.Name);
    if (it == children_.end() || !it->second.element) continue;
    Element* e = it->second.element.get();
    runOrder_.push_back({&it->second, dynamic_cast<ElementImpl*>(e),
                         dynamic_cast<SimpleLevelMeter*>(e) || dynamic_cast<Meter::Level::Level*>(e)});
  }
  childrenOnlyMeter_ = true;
  // One child that is not a level meter clears the flag, and with it the reading in place that
  // MetersReadInPlace allows. With no children it stays true.
  for (const RunEntry& r : runOrder_) childrenOnlyMeter_ = childrenOnlyMeter_ && r.readsOnly;
}

std::vector<Element*> CompositeElement::ChildElements() const {
  std::vector<Element*> out;
  for (ElementImpl* e : GetAttachedElements())
    if (e != autoGain_.get()) out.push_back(e);
  return out;
}

bool CompositeElement::SupportsAudioConfigurationChange() const {
  for (ElementImpl* e : GetAttachedElements())
    if (!e->SupportsAudioConfigurationChange()) return false;
  return true;
}

MeterResultDelegateMap CompositeElement::GetMeterResultDelegates() const {
  MeterResultDelegateMap all;
  for (Element* child : ChildElements())
    for (const auto& meter : child->GetMeterResultDelegates()) all[meter.first] = meter.second;
  return all;
}

bool CompositeElement::SideValue(ElementThreadID thread, const checked_value<unsigned>& index, bool dspValue) const {
  if (!index.valid()) return false;
  // The member is the DSP side's copy of the switch. Other threads ask the parameter table, so
  // they see the value of their own side.
  return IsDSPSide(thread) ? dspValue : GetBoolParam(thread, index.get());
}

bool CompositeElement::IsActive(ElementThreadID thread) const noexcept {
  // Any one of the four switches makes the element inactive. "Solo" is not consulted, only "Solo
  // Mute".
  if (SideValue(thread, bypassIndex_, bypass_)) return false;
  if (SideValue(thread, soloMuteIndex_, soloMute_)) return false;
  if (SideValue(thread, checked_value<unsigned>(globalBypassIndex_), compositeGlobalBypass_)) return false;
  if (SideValue(thread, checked_value<unsigned>(presetChangingBypassIndex_), presetChangingBypass_)) return false;
  return true;
}

bool CompositeElement::ChildRuns(const ChildEntry& entry, bool bypass, bool globalBypass, bool presetBypass) const {
  // With a crossfade the children keep running through a bypass, and so does a child that has its
  // own "Bypass". The rest stop as soon as one switch is on. Latency, processing and idle repeats
  // all ask here, so that they agree on which children run.
  return IsBypassCrossfadeEnabled() || entry.HasBypass || !(bypass || globalBypass || presetBypass);
}

// The latency is that of the children that run: "Solo Mute" alone stops no
// child while input capture is off, so it does not change the latency.
unsigned CompositeElement::ComputeLatency(ElementThreadID thread) {
  const bool bypass = SideValue(thread, bypassIndex_, bypass_);
  const bool global = SideValue(thread, checked_value<unsigned>(globalBypassIndex_), compositeGlobalBypass_);
  const bool preset =
      SideValue(thread, checked_value<unsigned>(presetChangingBypassIndex_), presetChangingBypass_);
  // With bypass on and no crossfade, a child of 64 samples without its own "Bypass" drops out
  // while one of 32 samples with it stays, so the sum is 32.
  unsigned sum = 0;
  for (const ChildEntry* c : nameOrder_)
    if (c->element && ChildRuns(*c, bypass, global, preset)) sum += c->element->GetLatency(thread);
  return sum;
}

unsigned CompositeElement::ComputeMaxLatency() {
  // A plugin element gets a fixed bound of half a second, 24000 samples at 48 kHz. Otherwise every
  // child counts whether it runs or not, so switching a bypass does not move the maximum.
  if (IsPluginElement()) return static_cast<unsigned>(GetSampleRate() * 0.5f);
  unsigned sum = 0;
  for (const auto& c : children_)
    if (c.second.element) sum += c.second.element->GetMaxLatency();
  return sum;
}

void CompositeElement::ResetDSP() {
  for (const auto& c : children_)
    if (c.second.element) c.second.element->Reset();
  if (autoGain_) autoGain_->Reset();
  for (auto& d : inputDelays_) d->Reset();
}

// The block goes through three steps: the input meter's delayed copy is made if needed, the
// pre-meter's delay is brought up to date, and the children run in order. Both delays must be set
// before the children run, or the meters would show this block with the old alignment.
void CompositeElement::ProcessDSP(unsigned frames, float** channels) {
  float** run = channels;
  if (!inputDelays_.empty()) {
    const unsigned latency = chain_->GetLatency(kDSPThread);
    // The lines are retuned only when the chain's latency has moved. Dropping latencyHeld_ makes
    // IdleAnswersStillHold ask the chain again instead of trusting its earlier answer.
    if (latency != chainLatency_) {
      chainLatency_ = latency;
      latencyHeld_ = false;
      for (auto& d : inputDelays_) d->SetDelaySamples(latency);
    }
    // The copy buffers hold one maximum block. A longer block is cut to that size for the children
    // as well, so 1024 frames with buffers of 512 are metered as 512.
    const unsigned n = std::min<unsigned>(frames, static_cast<unsigned>(inputCopy_.empty() ? 0 : inputCopy_[0].size()));
    if (!MetersReadInPlace()) {
      for (size_t c = 0; c < inputDelays_.size(); ++c) {
        // The delay runs on a copy because the caller's channels must go on undelayed.
        std::memcpy(inputCopyTable_[c], channels[c], n * sizeof(float));
        inputDelays_[c]->Process(n, inputCopyTable_[c]);
      }
      run = inputCopyTable_.data();
    }
    frames = n;
  }
  if (preMeter_) {
    unsigned s = 0;
    // The first meter reads the signal before the middle children delay it. Holding it back by
    // their latency, say 64 + 32 = 96 samples, lines it up with what comes out of them. The delay
    // is set only when it differs.
    for (size_t i = 1; i + 1 < childElements_.size(); ++i) s += childElements_[i]->GetLatency(kDSPThread);
    if (s != preMeter_->GetDelaySamples()) preMeter_->SetDelaySamples(s);
  }
  // The block's samples as this element scanned them reach the children up
  // to the first one that may change them.
  bool scanned = run == channels && IsInputScanned();
  // Children that run on a delayed copy leave the block alone; the auto gain
  // scales it after them.
  bool onlyRead = !autoGain_;
  for (const RunEntry& r : runOrder_) {
    if (!ChildRuns(*r.entry, bypass_, compositeGlobalBypass_, presetChangingBypass_)) continue;
    bool left = false;
    // A child that is not an ElementImpl cannot report what it did to the block, so it counts as
    // having changed it.
    if (r.impl) left = r.impl->ProcessInSeries(frames, run, scanned);
    else r.entry->element->Process(frames, run);
    // Once false, this stays false for the rest of the block. With a meter, a filter that alters
    // the samples and a second meter, the first two are told the block is scanned and the last is
    // not.
    scanned = scanned && (r.readsOnly || left);
    onlyRead = onlyRead && (run != channels || left);
  }
  // Kept for ProcessesIdle, which may stand in for a full block only if it comes to the same
  // result.
  childrenOnlyRead_ = onlyRead;
}

// Undelayed, scanned samples that only meters read need no copy: the lines
// hold nothing at no delay, and no meter writes them.
bool CompositeElement::MetersReadInPlace() const {
  // A single line with a delay is enough to require the copy.
  if (!childrenOnlyMeter_ || !IsInputScanned()) return false;
  for (const auto& d : inputDelays_)
    if (d->GetDelaySamples() != 0) return false;
  return true;
}

// The children run on the composite's own samples, each as its last block
// ran, handing the block on scanned as ProcessDSP does. The input level
// meter's do so only while its lines delay nothing and stay so.
bool CompositeElement::ProcessesIdle(unsigned frames) {
  // Both need work that only ProcessDSP does: the pre-meter's delay is checked there, and the auto
  // gain scales the block after the children.
  if (autoGain_ || preMeter_) return false;
  if (!inputDelays_.empty()) {
    // The size test keeps a block that ProcessDSP would cut short from being repeated at full
    // length. A changed chain latency is refused as well, since the lines are retuned only in
    // ProcessDSP.
    if (!MetersReadInPlace() || inputCopy_.empty() || frames > inputCopy_[0].size()) return false;
    if (chain_->GetLatency(kDSPThread) != chainLatency_) return false;
  }
  // Follows the bookkeeping of ProcessDSP. There is no auto gain and no copy on this path, so
  // onlyRead starts true and depends on the children alone.
  bool scanned = IsInputScanned();
  bool onlyRead = true;
  for (const RunEntry& r : runOrder_) {
    if (!ChildRuns(*r.entry, bypass_, compositeGlobalBypass_, presetChangingBypass_)) continue;
    if (!r.impl || !r.impl->RepeatsIdleBlock(frames, scanned)) return false;
    const bool left = r.impl->LeftBlockScanned();
    scanned = scanned && (r.readsOnly || left);
    onlyRead = onlyRead && left;
  }
  return onlyRead == childrenOnlyRead_;
}

bool CompositeElement::IdleAnswersFollowNotedChanges() const {
  // Resting, it asks only its switches and its children's latency. (Input
  // delays come only with a chain, whose latency is asked again.)
  if (!IsResting() && (autoGain_ || preMeter_)) return false;
  for (const RunEntry& r : runOrder_)
    if (!r.impl || !r.impl->IdleAnswersFollowNotedChanges()) return false;
  return true;
}

bool CompositeElement::IdleAnswersStillHold() {
  if (inputDelays_.empty()) return true;
  // With nothing noted and no other thread's step since (the repeat makes
  // sure of those), only a module's own block can have moved the chain's
  // latency; while every module repeated its short way, it stands.
  const uint64_t blocks = chain_->GetModuleBlockCount();
  // The chain is asked again only when its block count has moved: after a good check at 100, a
  // call at 100 answers at once and one at 101 asks anew. A failed check is not remembered, so the
  // next call asks even at the same count.
  if (latencyHeld_ && blocks == latencyCheckedAt_) return true;
  latencyHeld_ = chain_->GetLatency(kDSPThread) == chainLatency_;
  latencyCheckedAt_ = blocks;
  return latencyHeld_;
}

void CompositeElement::OnAudioConfigurationChanged() {
  for (ElementImpl* e : GetAttachedElements()) e->SetAudioConfiguration(GetChannelConfig(), GetSampleRate());
}

// The processed channels are the auto gain's reference, measured with the
// dry path that follows at once. A resting composite processed nothing, and
// its auto gain (off, or it would not rest) starts afresh when it comes back.
uintptr_t CompositeElement::OnBeforeBypassMix(unsigned, float** channels) {
  // The pointer travels as a plain word and comes back in OnDryPathReady, which casts it to
  // channels again. The array must stay valid until then.
  return reinterpret_cast<uintptr_t>(channels);
}

void CompositeElement::OnDryPathReady(unsigned frames, float** dry, uintptr_t word) {
  if (autoGain_ && !IsResting()) autoGain_->ProcessWithReference(frames, reinterpret_cast<float**>(word), dry);
}

void CompositeElement::OnBypassChanged(bool value) {
  // Without a crossfade the switch is passed to the children that have their own "Bypass"; the
  // others are simply not run. With one, the children are left alone and keep processing.
  if (!IsBypassCrossfadeEnabled()) {
    for (const auto& c : children_) {
      if (!c.second.HasBypass) continue;
      auto* d = dynamic_cast<ElementDispatcher*>(c.second.element.get());
      if (d && c.second.BypassParamIndex.valid()) d->SetBoolParam(kDSPThread, c.second.BypassParamIndex.get(), value);
      else if (c.second.element) c.second.element->SetParamValue(kDSPThread, String("Bypass"), ParamValue(value));
    }
  }
  // Meters stop only while bypass is on and auto gain is off. Each of the two handlers takes the
  // switch that changed from its argument and the other from its member: turning auto gain off
  // during a bypass stops the meters, and turning it on starts them again.
  SetMetersBypass(value && !autoGainEnable_);
}

void CompositeElement::OnAutoGainEnableChanged(bool value) { SetMetersBypass(!value && bypass_); }

namespace {
// Walks the whole tree of attached elements, so meters nested inside other children are reached
// too.
void SetMeterBypassBelow(ElementImpl* e, bool value) {
  if (auto* meter = dynamic_cast<SimpleLevelMeter*>(e)) meter->SetBoolParam(kDSPThread, 0, value);
  for (ElementImpl* child : e->GetAttachedElements()) SetMeterBypassBelow(child, value);
}
}  // namespace

void CompositeElement::SetMetersBypass(bool value) {
  for (ElementImpl* e : GetAttachedElements()) SetMeterBypassBelow(e, value);
}

void CompositeElement::SetCompositeGlobalBypass(ElementThreadID thread, bool value) {
  SetBoolParam(thread, globalBypassIndex_, value);
}
bool CompositeElement::GetCompositeGlobalBypass(ElementThreadID thread) const {
  return GetBoolParam(thread, globalBypassIndex_);
}
void CompositeElement::SetPresetChangingBypass(ElementThreadID thread, bool value) {
  SetBoolParam(thread, presetChangingBypassIndex_, value);
}
bool CompositeElement::GetPresetChangingBypass(ElementThreadID thread) const {
  return GetBoolParam(thread, presetChangingBypassIndex_);
}
bool CompositeElement::IsBypassTransitioning(ElementThreadID thread) const {
  return IsDSPSide(thread) ? IsBypassTransitionPending() : uiTransitionState_;
}

// ---- Extra bytes: the children's, in name order ----

unsigned CompositeElement::GetExtraBytesSize() {
  // The block is the children's parts laid end to end with no names or lengths between them.
  // Reading and writing must walk children_ in the same order, and adding or renaming a child
  // changes the layout.
  unsigned n = 0;
  for (const auto& c : children_)
    if (c.second.element) n += c.second.element->GetExtraBytesSize();
  return n;
}

unsigned CompositeElement::GetDefaultExtraBytesSize() {
  unsigned n = 0;
  for (const auto& c : children_)
    if (c.second.element) n += c.second.element->GetDefaultExtraBytesSize();
  return n;
}

void CompositeElement::GetExtraBytes(uint8_t* buffer) {
  if (!buffer) return;
  // The buffer must hold at least GetExtraBytesSize() bytes. Clearing it first leaves zeros
  // wherever a child writes less than its size.
  std::memset(buffer, 0, GetExtraBytesSize());
  unsigned offset = 0;
  for (const auto& c : children_) {
    if (!c.second.element) continue;
    const unsigned s = c.second.element->GetExtraBytesSize();
    if (s) c.second.element->GetExtraBytes(buffer + offset);
    // Children of 4, 0 and 8 bytes get the offsets 0, 4 and 4; the one without bytes is not
    // called.
    offset += s;
  }
}

void CompositeElement::GetDefaultExtraBytes(uint8_t* buffer) {
  if (!buffer) return;
  // Sized and laid out by the default sizes, which may differ from the current ones, so the two
  // blocks are not interchangeable.
  std::memset(buffer, 0, GetDefaultExtraBytesSize());
  unsigned offset = 0;
  for (const auto& c : children_) {
    if (!c.second.element) continue;
    const unsigned s = c.second.element->GetDefaultExtraBytesSize();
    if (s) c.second.element->GetDefaultExtraBytes(buffer + offset);
    offset += s;
  }
}

// A part never reaches past the block: a shorter block (from another set of
// children) gives the later children what is left, or nothing.
void CompositeElement::SetExtraBytes(const uint8_t* buffer, unsigned size) {
  if (!buffer) return;
  unsigned offset = 0;
  for (const auto& c : children_) {
    if (!c.second.element) continue;
    // A single child is given the whole block, even when its present size differs, and can judge
    // the length itself. With several, the present sizes mark the borders: two children of 8 bytes
    // and a block of 12 give the first 8 and the second 4.
    unsigned part = children_.size() == 1 ? size : c.second.element->GetExtraBytesSize();
    if (offset >= size) part = 0;
    else part = std::min(part, size - offset);
    if (part) c.second.element->SetExtraBytes(buffer + offset, part);
    offset += part;
  }
}

boost::optional<String> CompositeElement::GetNumBandsParamName() const {
  boost::optional<String> result;
  for (const auto& c : children_)
    if (c.second.element)
      if (auto n = c.second.element->GetNumBandsParamName()) result = n;
  // If several children name such a parameter, the last in name order wins. GetCrossoverParamName
  // follows the same rule.
  return result;
}

boost::optional<String> CompositeElement::GetCrossoverParamName(unsigned index) const {
  boost::optional<String> result;
  for (const auto& c : children_)
    if (c.second.element)
      if (auto n = c.second.element->GetCrossoverParamName(index)) result = n;
  return result;
}

void CompositeElement::ForEachBandLayout(
    const std::function<void(const ElementDescription::Child&, const MultibandParamMapper&,
                             const ElementDispatcher&)>& visit) const {
  // Visits the children whose inner processor maps its parameters to bands, in the order of the
  // description. The wrapper's first child serves as the processor. Other elements leave the
  // pointer null, the cast of null gives null, and they are skipped.
  for (const ElementDescription::Child& child : description_.Children) {
    auto found = children_.find(child.Name);
    if (found == children_.end()) continue;
    Element* element = found->second.element.get();
    ElementDispatcher* processor = nullptr;
    if (auto* crossover = dynamic_cast<CrossoverElementWrapper*>(element))
      processor = crossover->GetMultibandWrapper()->GetChild(0);
    else if (auto* multiband = dynamic_cast<MultibandElementWrapper*>(element))
      processor = multiband->GetChild(0);
    const auto* mapper = dynamic_cast<const MultibandParamMapper*>(processor);
    if (mapper) visit(child, *mapper, *processor);
  }
}

namespace {
String MappedName(const ElementDescription::Child& child, const String& name) {
  auto it = child.ChildParamMap.find(name);
  // An empty name means the child's parameter is not exposed by the composite; the callers skip
  // it.
  return it == child.ChildParamMap.end() ? String() : it->second;
}
bool WantsName(const String& name, bool aux) {
  if (name.IsEmpty()) return false;
  return name.Find("Aux").valid() == aux;
}
}  // namespace

std::map<String, ParamValue> CompositeElement::CaptureBandParams(ElementThreadID thread, unsigned band,
                                                                 bool aux) const {
  std::map<String, ParamValue> captured;
  ForEachBandLayout([&](const ElementDescription::Child& child, const MultibandParamMapper& mapper,
                        const ElementDispatcher& processor) {
    const unsigned first = mapper.GetFirstBandParamIndex();
    // The index j walks the first band's parameters, and the mapper moves it to the wanted band.
    // With a first index of 2 and three parameters per band, j takes 2, 3 and 4.
    for (unsigned j = first; j < first + mapper.GetNumParamsPerBand(); ++j) {
      const unsigned index = mapper.GetBandParamIndex(band, j);
      if (index >= processor.GetNumParams()) continue;
      const String name = MappedName(child, processor.GetParamName(index));
      // Values are stored under the composite's name for the source band, which is the key
      // ApplyBandParams looks up.
      if (WantsName(name, aux) && GetParamMap().count(name)) captured[name] = GetParamValue(thread, name);
    }
  });
  return captured;
}

void CompositeElement::ApplyBandParams(ElementThreadID thread, unsigned sourceBand, unsigned targetBand,
                                       const std::map<String, ParamValue>& captured, bool aux) {
  (void)aux;
  ForEachBandLayout([&](const ElementDescription::Child& child, const MultibandParamMapper& mapper,
                        const ElementDispatcher& processor) {
    const unsigned first = mapper.GetFirstBandParamIndex();
    for (unsigned j = first; j < first + mapper.GetNumParamsPerBand(); ++j) {
      // The same j gives the matching parameter in both bands, so the value captured under the
      // source's name goes to its counterpart. A pair is skipped when either side has no composite
      // name, nothing was captured, or the composite lacks the target.
      const unsigned from = mapper.GetBandParamIndex(sourceBand, j);
      const unsigned to = mapper.GetBandParamIndex(targetBand, j);
      if (from >= processor.GetNumParams() || to >= processor.GetNumParams()) continue;
      const String source = MappedName(child, processor.GetParamName(from));
      const String target = MappedName(child, processor.GetParamName(to));
      auto value = captured.find(source);
      if (source.IsEmpty() || value == captured.end() || target.IsEmpty() || !GetParamMap().count(target)) continue;
      SetParamValue(thread, target, value->second);
    }
  });
}

void CompositeElement::CopyBandParams(ElementThreadID thread, unsigned sourceBand, unsigned targetBand) {
  // Names without "Aux" are copied first, then those with it. WantsName puts a name in one of the
  // two passes, so no parameter is written by both.
  ApplyBandParams(thread, sourceBand, targetBand, CaptureBandParams(thread, sourceBand, false), false);
  ApplyBandParams(thread, sourceBand, targetBand, CaptureBandParams(thread, sourceBand, true), true);
}

}  // namespace DSP
