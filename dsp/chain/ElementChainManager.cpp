#include "dsp/chain/ElementChainManager.h"

#include <algorithm>
#include <cstring>
#include <set>

#include "dsp/element/ElementStateDictionary.h"

namespace DSP {

// ---- SyncElementChainDSP ----

SyncElementChainDSP::SyncElementChainDSP(ElementChainManager* manager)
    : manager_(manager), chain_(new ElementChain(manager->GetUIChain())) {}

SyncElementChainDSP::~SyncElementChainDSP() { delete chain_; }

bool SyncElementChainDSP::ExecuteDSP() {
  chain_ = manager_->SwapDSPChain(chain_);
  if (ElementHost* host = manager_->GetHost()) host->NotifyProcessingSideChange();
  executed_ = true;
  return true;
}

// ---- ResetElementToDefaults ----

namespace {
struct ResetVisitor : boost::static_visitor<void> {
  template <typename H>
  void operator()(const H& handle) const {
    if (handle.GetAttributes().GetSerializeMode() == ParamAttributes::kSaveToConfig) return;
    handle.SetValue(kUIThread, handle.GetDefault(), ParamValueSource(kSourceOrdinary, kUIThread));
  }
};

struct SetValueVisitor : boost::static_visitor<void> {
  ElementThreadID thread;
  const ParamValue& value;
  uint32_t kind;
  SetValueVisitor(ElementThreadID t, const ParamValue& v, uint32_t k = kSourceOrdinary) : thread(t), value(v), kind(k) {}
  static float AsFloat(const ParamValue& v) {
    switch (v.which()) {
      case kParamFloat: return boost::get<float>(v);
      case kParamBool: return boost::get<bool>(v) ? 1.0f : 0.0f;
      default: return static_cast<float>(boost::get<unsigned>(v));
    }
  }
  void operator()(const ElementParam<float>& h) const {
    h.SetValue(thread, AsFloat(value), ParamValueSource(kind, thread));
  }
  void operator()(const ElementParam<bool>& h) const {
    h.SetValue(thread, AsFloat(value) != 0.0f, ParamValueSource(kind, thread));
  }
  void operator()(const ElementParamEnum& h) const {
    const float f = AsFloat(value);
    h.SetValue(thread, f <= 0.0f ? 0u : static_cast<unsigned>(f), ParamValueSource(kind, thread));
  }
};

struct GetValueVisitor : boost::static_visitor<ParamValue> {
  ElementThreadID thread;
  explicit GetValueVisitor(ElementThreadID t) : thread(t) {}
  template <typename H>
  ParamValue operator()(const H& h) const {
    return ParamValue(h.GetValue(thread));
  }
};
}  // namespace

void ResetElementToDefaults(Element* element) {
  if (!element) return;
  element->BeginParamChanges();
  try {
    for (const auto& entry : element->GetParamMap()) boost::apply_visitor(ResetVisitor(), entry.second);
    if (const unsigned n = element->GetDefaultExtraBytesSize()) {
      std::vector<uint8_t> bytes(n, 0);
      element->GetDefaultExtraBytes(bytes.data());
      element->SetExtraBytes(bytes.data(), n);
    }
  } catch (...) {
    element->EndParamChanges();
    throw;
  }
  element->EndParamChanges();
}

// ---- ElementChainManager ----

ElementChainManager::ElementChainManager(ElementHost* host, ChannelConfig config, int maximumLane, float sampleRate)
    : ElementDispatcher(host, String("ElementChain"), config, 0, 0, sampleRate, 1), maximumLane_(maximumLane) {
  dspChain_.store(new ElementChain(maximumLane));
  uiChain_.reset(new ElementChain(maximumLane));
  processor_.reset(new ElementChainProcessor(static_cast<int>(GetMaxBlockSize()), maximumLane));
  processor_->SetChannelConfig(config);
  DSPChain()->Changed().forwardTo(dspChainChanged_);
  uiChain_->Changed().forwardTo(uiChainChanged_);
  unknownParam_.SetSerializeMode(ParamAttributes::kDontSave);
  finishParamRegistration();
}

ElementChainManager::~ElementChainManager() {
  pool_.clear();
  params_.clear();
  processor_.reset();
  uiChain_.reset();
  delete dspChain_.exchange(nullptr);
}

ElementChain* ElementChainManager::SwapDSPChain(ElementChain* chain) {
  return dspChain_.exchange(chain, std::memory_order_acq_rel);
}

const ElementChain& ElementChainManager::GetChain(ElementThreadID thread) const {
  return IsDSPSide(thread) ? *DSPChain() : *uiChain_;
}

void ElementChainManager::SyncDSPChain() { PostCommand(new SyncElementChainDSP(this)); }

void ElementChainManager::RegisterElementParams(const std::shared_ptr<Element>& element) {
  if (!element) return;
  const String name = element->GetName();
  for (const auto& entry : element->GetParamMap()) {
    String key = name;
    key += entry.first;
    params_[key] = entry.second;
  }
  registered_[name] = element;
}

namespace {
void PutParam(ElementParamData& data, const String& name, const ParamValue& value) {
  switch (value.which()) {
    case kParamFloat:
      data.SetFloatParam(name, boost::get<float>(value));
      break;
    case kParamBool:
      data.SetBoolParam(name, boost::get<bool>(value));
      break;
    case kParamEnum:
      data.SetEnumParam(name, boost::get<unsigned>(value));
      break;
  }
}
}  // namespace

void ElementChainManager::UpgradeElementEntries(ElementParamData& data, unsigned elementVersion) {
  for (const auto& r : registered_) {
    const std::shared_ptr<Element> element = r.second.lock();
    if (!element || element->GetParamVersion() == elementVersion) continue;
    const ElementParamMap& params = element->GetParamMap();
    ElementParamData own(r.first, checked_value<unsigned>(elementVersion));
    for (const auto& entry : data.GetParams()) {
      if (entry.first.Length() <= r.first.Length() || !entry.first.StartsWith(r.first)) continue;
      const String param = entry.first.Mid(r.first.Length());
      if (params.count(param)) PutParam(own, param, entry.second);
    }
    element->UpgradeParamData(own);
    for (const auto& entry : own.GetParams()) {
      String key = r.first;
      key += entry.first;
      PutParam(data, key, entry.second);
    }
  }
}

ElementChainManager::Node ElementChainManager::AddElement(ElementThreadID thread,
                                                          const std::shared_ptr<Element>& element,
                                                          const NodeOptions& options) {
  if (IsDSPSide(thread) || !element) return ElementChain::NoNode();
  Node node = uiChain_->AddNode(element, options);
  SyncDSPChain();
  RegisterElementParams(element);
  return node;
}

ElementChainManager::Node ElementChainManager::AddElements(ElementThreadID thread,
                                                           const std::vector<std::shared_ptr<Element>>& elements,
                                                           const NodeOptions& options) {
  if (IsDSPSide(thread) || elements.empty()) return ElementChain::NoNode();
  Node node = uiChain_->AddNode(elements, options);
  for (const auto& e : elements) RegisterElementParams(e);
  SyncDSPChain();
  return node;
}

void ElementChainManager::RemoveNode(ElementThreadID thread, Node node) {
  if (IsDSPSide(thread) || node == ElementChain::NoNode()) return;
  ElementChain::Graph& g = uiChain_->GetGraph();
  for (const auto& e : g[node].elements) {
    if (!e) continue;
    ResetElementToDefaults(e.get());
    pool_[e->GetName()] = e;
  }
  if (boost::in_degree(node, g) > 0 && boost::out_degree(node, g) > 0) {
    std::vector<Node> sources, targets;
    for (auto e : boost::make_iterator_range(boost::in_edges(node, g))) sources.push_back(boost::source(e, g));
    for (auto e : boost::make_iterator_range(boost::out_edges(node, g))) targets.push_back(boost::target(e, g));
    for (Node s : sources)
      for (Node t : targets) AddEdge(thread, s, t);
    DisconnectNode(thread, node);
  }
  uiChain_->RemoveNode(node);
  SyncDSPChain();
}

void ElementChainManager::RemoveNode(ElementThreadID thread, int id) {
  if (IsDSPSide(thread)) return;
  RemoveNode(thread, uiChain_->FindNode(id));
}

void ElementChainManager::AddEdge(ElementThreadID thread, Node from, Node to) {
  if (IsDSPSide(thread)) return;
  uiChain_->AddEdge(from, to);
  SyncDSPChain();
}
void ElementChainManager::AddEdge(ElementThreadID thread, int from, int to) {
  if (IsDSPSide(thread)) return;
  AddEdge(thread, uiChain_->FindNode(from), uiChain_->FindNode(to));
}
void ElementChainManager::AddEdge(ElementThreadID thread, const String& from, const String& to) {
  if (IsDSPSide(thread)) return;
  AddEdge(thread, uiChain_->FindNode(from), uiChain_->FindNode(to));
}
void ElementChainManager::RemoveEdge(ElementThreadID thread, Node from, Node to) {
  if (IsDSPSide(thread)) return;
  uiChain_->RemoveEdge(from, to);
  SyncDSPChain();
}
void ElementChainManager::RemoveEdge(ElementThreadID thread, int from, int to) {
  if (IsDSPSide(thread)) return;
  RemoveEdge(thread, uiChain_->FindNode(from), uiChain_->FindNode(to));
}
void ElementChainManager::DisconnectNode(ElementThreadID thread, Node node) {
  if (IsDSPSide(thread)) return;
  uiChain_->DisconnectNode(node);
  SyncDSPChain();
}
void ElementChainManager::DisconnectNode(ElementThreadID thread, int id) {
  if (IsDSPSide(thread)) return;
  DisconnectNode(thread, uiChain_->FindNode(id));
}
void ElementChainManager::RemoveInEdges(ElementThreadID thread, Node node) {
  if (IsDSPSide(thread)) return;
  uiChain_->RemoveInEdges(node);
  SyncDSPChain();
}
void ElementChainManager::RemoveInEdges(ElementThreadID thread, int id) {
  if (IsDSPSide(thread)) return;
  RemoveInEdges(thread, uiChain_->FindNode(id));
}
void ElementChainManager::RemoveOutEdges(ElementThreadID thread, Node node) {
  if (IsDSPSide(thread)) return;
  uiChain_->RemoveOutEdges(node);
  SyncDSPChain();
}
void ElementChainManager::RemoveOutEdges(ElementThreadID thread, int id) {
  if (IsDSPSide(thread)) return;
  RemoveOutEdges(thread, uiChain_->FindNode(id));
}
void ElementChainManager::Clear(ElementThreadID thread) {
  if (IsDSPSide(thread)) return;
  uiChain_->Clear();
  SyncDSPChain();
}
void ElementChainManager::DisconnectAll(ElementThreadID thread) {
  if (IsDSPSide(thread)) return;
  uiChain_->DisconnectAll();
  SyncDSPChain();
}

void ElementChainManager::ForgetElement(ElementThreadID thread, const String& name) {
  if (GetChain(thread).HasNode(name)) return;
  auto it = pool_.find(name);
  if (it == pool_.end()) return;
  if (it->second) {
    const String elementName = it->second->GetName();
    for (const auto& entry : it->second->GetParamMap()) {
      String key = elementName;
      key += entry.first;
      params_.erase(key);
    }
  }
  pool_.erase(it);
}

ElementChainManager::Node ElementChainManager::FindNode(ElementThreadID thread, int id) const {
  return GetChain(thread).FindNode(id);
}
ElementChainManager::Node ElementChainManager::FindNode(ElementThreadID thread, const String& name) const {
  return GetChain(thread).FindNode(name);
}
bool ElementChainManager::HasNode(ElementThreadID thread, const String& name) const {
  return GetChain(thread).HasNode(name);
}
unsigned ElementChainManager::GetInDegree(ElementThreadID thread, Node node) const {
  return GetChain(thread).GetInDegree(node);
}
unsigned ElementChainManager::GetInDegree(ElementThreadID thread, int id) const {
  return GetChain(thread).GetInDegree(id);
}
unsigned ElementChainManager::GetOutDegree(ElementThreadID thread, Node node) const {
  return GetChain(thread).GetOutDegree(node);
}
unsigned ElementChainManager::GetOutDegree(ElementThreadID thread, int id) const {
  return GetChain(thread).GetOutDegree(id);
}
bool ElementChainManager::GetNodeOption(Node node, unsigned flag) const {
  return DSPChain()->GetNodeOption(node, flag);
}
bool ElementChainManager::GetNodeOption(int id, unsigned flag) const { return DSPChain()->GetNodeOption(id, flag); }
const ElementChain::Graph& ElementChainManager::GetGraph(ElementThreadID thread) const {
  return GetChain(thread).GetGraph();
}
const ElementChain::Layout& ElementChainManager::GetLayout(ElementThreadID thread) const {
  return GetChain(thread).GetLayout();
}

// ---- Order ----

void ElementChainManager::CheckUnique(const std::vector<String>& order) {
  std::set<String> seen;
  for (const String& name : order)
    if (!seen.insert(name).second)
      TS_THROW(ChainOrderError, String("The chain order names \"%1\" more than once").Arg(name));
}

void ElementChainManager::SetOrder(const std::vector<String>& order) {
  CheckUnique(order);
  order_ = order;
  ApplyOrder();
}

void ElementChainManager::ApplyOrder() {
  ElementChain& chain = *uiChain_;
  std::vector<String> toRemove;
  for (Node n : chain.GetProcessingOrder()) {
    for (const auto& e : chain[n].elements) {
      if (!e) continue;
      if (std::find(order_.begin(), order_.end(), e->GetName()) == order_.end()) {
        toRemove.push_back(e->GetName());
        break;
      }
    }
  }
  auto hasFirst = [&chain](const String& name) {
    for (auto v : boost::make_iterator_range(boost::vertices(chain.GetGraph()))) {
      const auto& els = chain[v].elements;
      if (!els.empty() && els.front() && els.front()->GetName() == name) return true;
    }
    return false;
  };
  std::vector<String> toAdd;
  for (const String& name : order_)
    if (!hasFirst(name)) toAdd.push_back(name);
  for (const String& name : toAdd) {
    auto it = pool_.find(name);
    if (it == pool_.end()) continue;
    std::shared_ptr<Element> element = it->second;
    pool_.erase(it);
    AddElement(kUIThread, element);
  }
  for (const String& name : toRemove) {
    Node n = chain.FindNode(name);
    if (n != ElementChain::NoNode()) RemoveNode(kUIThread, n);
  }
  if (!toRemove.empty()) nodesRemoved_();
  chain.DisconnectAll();
  for (size_t i = 1; i < order_.size(); ++i) chain.AddEdge(order_[i - 1], order_[i]);
  orderApplied_();
}

std::vector<uint8_t> ElementChainManager::WriteOrderBytes(const std::vector<String>& names) {
  std::vector<uint8_t> bytes;
  for (const String& name : names) {
    const uint32_t n = name.Length();
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>((n >> (8 * i)) & 0xFF));
    bytes.insert(bytes.end(), name.CStr(), name.CStr() + n);
  }
  return bytes;
}

std::vector<String> ElementChainManager::ReadOrderBytes(array_ref<const uint8_t> bytes) {
  std::vector<String> names;
  const uint64_t size = bytes.size();
  uint64_t offset = 0;
  while (offset < size) {
    if (offset + 4 > size) break;
    const uint8_t* p = bytes.data + offset;
    const uint64_t n = uint64_t(p[0]) | uint64_t(p[1]) << 8 | uint64_t(p[2]) << 16 | uint64_t(p[3]) << 24;
    if (offset + 4 + n > size) break;
    names.push_back(String(std::string(reinterpret_cast<const char*>(p + 4), static_cast<size_t>(n)).c_str()));
    offset += 4 + n;
  }
  return names;
}

std::vector<String> ElementChainManager::ParseOrder(array_ref<const uint8_t> bytes) { return ReadOrderBytes(bytes); }

unsigned ElementChainManager::GetExtraBytesSize() {
  return static_cast<unsigned>(WriteOrderBytes(uiChain_->GetOrderedNames()).size());
}

void ElementChainManager::GetExtraBytes(uint8_t* buffer) {
  if (!buffer) return;
  const std::vector<uint8_t> bytes = WriteOrderBytes(uiChain_->GetOrderedNames());
  std::memcpy(buffer, bytes.data(), bytes.size());
}

unsigned ElementChainManager::GetDefaultExtraBytesSize() {
  return static_cast<unsigned>(WriteOrderBytes(defaultOrder_).size());
}

void ElementChainManager::GetDefaultExtraBytes(uint8_t* buffer) {
  if (!buffer) return;
  const std::vector<uint8_t> bytes = WriteOrderBytes(defaultOrder_);
  std::memcpy(buffer, bytes.data(), bytes.size());
}

void ElementChainManager::SetExtraBytes(const uint8_t* buffer, unsigned size) {
  // A state or preset without an order (missing or empty "Extra Bytes")
  // leaves the chain as it is.
  if (!buffer || size == 0) return;
  const std::vector<uint8_t> bytes(buffer, buffer + size);
  std::vector<String> order = ParseOrder(array_ref<const uint8_t>(bytes.data(), bytes.size()));
  CheckUnique(order);
  orderStateLoading_(bytes);
  order_ = order;
  ApplyOrder();
  SyncDSPChain();
}

// ---- Parameters of the chain's elements ----

ParamValue ElementChainManager::GetParamValue(ElementThreadID thread, const String& name) const {
  auto it = params_.find(name);
  if (it == params_.end()) return ParamValue(0.0f);
  return boost::apply_visitor(GetValueVisitor(thread), it->second);
}

void ElementChainManager::SetParamValue(ElementThreadID thread, const String& name, const ParamValue& value) {
  auto it = params_.find(name);
  if (it == params_.end()) return;
  boost::apply_visitor(SetValueVisitor(thread, value), it->second);
}

void ElementChainManager::SetStoredParamValue(ElementThreadID thread, const String& name, const ParamValue& value) {
  auto it = params_.find(name);
  if (it == params_.end()) return;
  boost::apply_visitor(SetValueVisitor(thread, value, kSourceStateBlock), it->second);
}

ParamAttributes& ElementChainManager::GetParamInfo(const String& name) {
  auto it = params_.find(name);
  if (it == params_.end()) return unknownParam_;
  return GetHandleAttributes(it->second);
}

// ---- Element hooks ----

void ElementChainManager::PollParamChanges() {
  ElementChain& chain = *DSPChain();
  for (Node n : chain.GetProcessingOrder())
    for (const auto& e : chain[n].elements)
      if (e) e->PollParamChanges();
  for (const auto& entry : pool_)
    if (entry.second) entry.second->PollParamChanges();
}

void ElementChainManager::OnAfterUpdateUI() {
  ElementChain& chain = *DSPChain();
  for (Node n : chain.GetProcessingOrder())
    for (const auto& e : chain[n].elements)
      if (e) e->UpdateUI();
  // A pooled element processes nothing, but its views still post to it (a
  // meter view bound anew at each rate change): what comes back to its UI
  // side is ended here, or it would wait there for good.
  for (const auto& entry : std::map<String, std::shared_ptr<Element>>(pool_))
    if (entry.second) entry.second->UpdateUI();
}

unsigned ElementChainManager::ComputeLatency(ElementThreadID thread) {
  ElementChain& chain = *DSPChain();
  unsigned sum = 0;
  for (auto v : boost::make_iterator_range(boost::vertices(chain.GetGraph())))
    for (const auto& e : chain[v].elements)
      if (e) sum += e->GetLatency(thread);
  return sum;
}

unsigned ElementChainManager::ComputeMaxLatency() {
  ElementChain& chain = *DSPChain();
  unsigned sum = 0;
  for (auto v : boost::make_iterator_range(boost::vertices(chain.GetGraph())))
    for (const auto& e : chain[v].elements)
      if (e) sum += e->GetMaxLatency();
  return sum;
}

void ElementChainManager::ResetDSP() {
  ElementChain& chain = *DSPChain();
  for (auto v : boost::make_iterator_range(boost::vertices(chain.GetGraph())))
    for (const auto& e : chain[v].elements)
      if (e) e->Reset();
}

void ElementChainManager::ProcessDSP(unsigned frames, float** channels) {
  seriesLeftScanned_ = processor_->Process(*DSPChain(), frames, channels, IsInputScanned(), HostHeldInBlock());
}

uint64_t ElementChainManager::GetModuleBlockCount() const noexcept { return processor_->GetModuleBlockCount(); }

void ElementChainManager::OnAudioConfigurationChanged() { processor_->SetChannelConfig(GetChannelConfig()); }

}  // namespace DSP
