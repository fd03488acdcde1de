#include "dsp/meters/SondrelDSPSet.h"

#include <algorithm>

#include "dsp/element/ChannelConfig.h"

namespace DSP {
namespace Meter {

// ---- SondrelElementHost ----

SondrelElementHost::SondrelElementHost(PositionProvider provider)
    : section_(String("ElementHostImpl")),
      scratch_(String("PluginMemoryPool"), 0),
      fftPool_(String("PluginFFTPool")),
      provider_(std::move(provider)) {}

SondrelElementHost::~SondrelElementHost() {
  provider_ = PositionProvider();
  taskQueue_.Wait();
}

void SondrelElementHost::Reserve(unsigned bytes) {
  // Enlarging moves the processing memory: not while a delivery runs.
  Atomic::ScopedLock hold(section_);
  scratch_.Reserve(bytes);
}
void* SondrelElementHost::Allocate(unsigned bytes) { return scratch_.Allocate(bytes); }
void SondrelElementHost::Free(void* memory, unsigned bytes) { scratch_.Free(memory, bytes); }
unsigned SondrelElementHost::GetProcessingMemoryUsed() { return scratch_.GetFill(); }

checked_value<uint64_t> SondrelElementHost::GetSamplePosition() const {
  if (provider_) return provider_();
  return position_;
}

void SondrelElementHost::GetTransportInfo(TransportInfo& info) {
  info = TransportInfo();
  const checked_value<uint64_t> position = GetSamplePosition();
  if (position.valid()) {
    info.valid = 1;
    info.samplePosition = int64_t(position.get());
  }
}

// ---- MeterDataSink ----

MeterDataSink::MeterDataSink(MeterDataRegistry* registry, SondrelDSPSet* owner, unsigned source)
    : MeterDataSinkAdaptorImpl(registry, source), owner_(owner) {
  if (GetSinkID().valid()) Subscribe();
}

MeterDataSink::~MeterDataSink() {
  // Returns once no delivery is inside: none reaches the owner after this.
  Unsubscribe();
  for (auto& s : signals_) s.reset();
}

Signal<unsigned>& MeterDataSink::SinkSignal(unsigned kind) {
  std::unique_ptr<Signal<unsigned>>& s = signals_[kind < 3 ? kind : 2];
  if (!s) s.reset(new Signal<unsigned>());
  return *s;
}

void MeterDataSink::ProcessBlock(unsigned source, checked_value<uint64_t> position, uint32_t frames,
                                 float** channels) {
  if (!owner_) return;
  position_ = position;
  if (position.valid()) owner_->SetSourcePosition(source, position.get());
  owner_->ProcessSource(source, frames, channels);
  position_.reset();
}

void MeterDataSink::OnReset(unsigned source) {
  if (owner_) owner_->ResetSourceElements(source);
}

// ---- SondrelDSPSet ----

// A delivery's hold on the published view: counted in before the view is
// read and out when the delivery is done with it. A view that the UI side
// replaced is freed only when it finds no delivery counted in, so whatever a
// delivery read stays valid to its end.
class SondrelDSPSet::Reading {
 public:
  explicit Reading(SondrelDSPSet& set) noexcept : set_(set) {
    set_.readers_.fetch_add(1, std::memory_order_seq_cst);
    view_ = set_.view_.load(std::memory_order_seq_cst);
  }
  ~Reading() { set_.readers_.fetch_sub(1, std::memory_order_release); }
  Reading(const Reading&) = delete;
  Reading& operator=(const Reading&) = delete;
  const SourceView* Find(uint32_t source) const { return view_ ? view_->Find(source) : nullptr; }

 private:
  SondrelDSPSet& set_;
  const DeliveryView* view_;
};

const SondrelDSPSet::SourceView* SondrelDSPSet::DeliveryView::Find(uint32_t source) const {
  auto it = std::lower_bound(sources.begin(), sources.end(), source,
                             [](const SourceView& v, uint32_t s) { return v.source < s; });
  return it != sources.end() && it->source == source ? &*it : nullptr;
}

SondrelDSPSet::SondrelDSPSet(MeterDataRegistry* registry, ElementHost* parentHost)
    : registry_(registry), parentHost_(parentHost) {}

SondrelDSPSet::~SondrelDSPSet() {
  // Sinks go first, so that no delivery reaches elements being destroyed;
  // the elements go before the host they use.
  for (auto& s : sources_) s.second.sink.reset();
  delete view_.exchange(nullptr);
  retired_.clear();
  for (auto& s : sources_) s.second.elements.clear();
  sources_.clear();
}

void SondrelDSPSet::Publish() {
  std::unique_ptr<DeliveryView> next(new DeliveryView());
  next->sources.reserve(sources_.size());
  for (const auto& s : sources_) {
    SourceView v{s.first, s.second.host.get(), {}};
    for (const auto& e : s.second.elements)
      if (e.second) v.elements.push_back(e.second.get());
    next->sources.push_back(std::move(v));
  }
  const DeliveryView* old = view_.exchange(next.release(), std::memory_order_seq_cst);
  if (old) retired_.emplace_back(old);
  FreeRetired();
}

void SondrelDSPSet::FreeRetired() {
  // A delivery that starts after this check reads the current view.
  if (!retired_.empty() && readers_.load(std::memory_order_seq_cst) == 0) retired_.clear();
}

void SondrelDSPSet::RegisterFactory(const String& name, Factory factory) { factories_[name] = std::move(factory); }

std::shared_ptr<Element> SondrelDSPSet::GetElement(unsigned source, const String& name) {
  auto it = sources_.find(source);
  if (it == sources_.end()) return nullptr;
  auto factory = factories_.find(name);
  if (factory == factories_.end()) return nullptr;
  SourceEntry& entry = it->second;
  auto existing = entry.elements.find(name);
  if (existing != entry.elements.end() && existing->second) return existing->second;

  float rate = 0.0f;
  int count = 0;
  if (registry_) {
    rate = registry_->GetSamplingRate(source);
    count = registry_->GetChannelCount(source);
  }
  if (!MeterDataSinkBase::IsMeasurable(rate, count)) return nullptr;

  if (!entry.host) {
    SondrelElementHost::PositionProvider provider;
    if (ElementHost* parent = parentHost_) {
      provider = [parent]() {
        TransportInfo info;
        parent->GetTransportInfo(info);
        if (!info.valid || info.samplePosition < 0) return checked_value<uint64_t>();
        return checked_value<uint64_t>(uint64_t(info.samplePosition));
      };
    }
    entry.host = std::make_shared<SondrelElementHost>(provider);
    entry.sink = std::make_shared<MeterDataSink>(registry_, this, source);
  }
  // An empty factory function raises std::bad_function_call.
  std::shared_ptr<Element> element =
      factory->second(entry.host.get(), ChannelConfigForChannelCount(unsigned(count)), rate);
  entry.elements[name] = element;
  Publish();
  return element;
}

void SondrelDSPSet::UpdateSources() {
  if (!registry_) return;
  const std::vector<uint32_t> listed = registry_->GetSources();
  bool added = false;
  for (uint32_t source : listed) added = sources_.emplace(source, SourceEntry()).second || added;
  if (added) Publish();
  else FreeRetired();
  for (uint32_t source : listed) {
    const SourceEntry& entry = sources_[source];
    if (entry.sink) entry.sink->ReturnCommands();
  }
}

void SondrelDSPSet::SetSourcePosition(unsigned source, uint64_t position) {
  Reading reading(*this);
  const SourceView* v = reading.Find(source);
  if (v && v->host) v->host->SetSamplePosition(checked_value<uint64_t>(position));
}

void SondrelDSPSet::ProcessSource(unsigned source, uint32_t frames, float** channels) {
  Reading reading(*this);
  if (const SourceView* v = reading.Find(source))
    for (Element* e : v->elements) e->Process(frames, channels);
}

void SondrelDSPSet::PostCommandToSource(unsigned source, DSPCommand* command) {
  UpdateSources();
  auto it = sources_.find(source);
  if (it != sources_.end() && it->second.sink && it->second.sink->PostCommand(command)) return;
  // Nobody takes the command: it ends here.
  delete command;
}

void SondrelDSPSet::ResetElements(SourceEntry& entry) {
  for (auto& e : entry.elements)
    if (e.second) e.second->Reset();
}

void SondrelDSPSet::ResetSource(unsigned source) {
  UpdateSources();
  auto it = sources_.find(source);
  if (it != sources_.end()) ResetElements(it->second);
}

void SondrelDSPSet::ResetSourceElements(unsigned source) {
  Reading reading(*this);
  if (const SourceView* v = reading.Find(source))
    for (Element* e : v->elements) e->Reset();
}

std::shared_ptr<SondrelElementHost> SondrelDSPSet::GetSourceHost(unsigned source) const {
  auto it = sources_.find(source);
  return it == sources_.end() ? nullptr : it->second.host;
}

std::shared_ptr<MeterDataSink> SondrelDSPSet::GetSourceSink(unsigned source) const {
  auto it = sources_.find(source);
  return it == sources_.end() ? nullptr : it->second.sink;
}

}  // namespace Meter
}  // namespace DSP
