#include "PluginCore/Preset/PresetDSPOperations.h"

#include "controller/Param.h"
#include "dsp/chain/PresetMetadata.h"
#include "dsp/element/Element.h"

namespace Preset {
namespace {

// An element's covered parameters, stored with state and placed by the
// table, asked for in the element's parameter order.
class CoveredParams {
 public:
  CoveredParams(PresetMetadataBase* table, const String& element) {
    if (table) walk_.emplace(*table, element);
  }
  // The parameter's category; null when it is not covered.
  const String* category(const DSP::ElementParamMap::value_type& param) {
    if (!walk_) return nullptr;
    if (DSP::GetHandleAttributes(param.second).GetSerializeMode() != DSP::ParamAttributes::kSaveWithState)
      return nullptr;
    const PresetMetadataBase::OptionalCategory* category = walk_->find(param.first);
    return category && *category ? &**category : nullptr;
  }

 private:
  boost::optional<PresetMetadataBase::ParamCategoryWalk> walk_;
};

boost::optional<String> StateCategory(PresetMetadataBase* table, const String& element) {
  if (!table) return boost::none;
  return table->getElementCategory(element);
}

bool HasExtraBytes(DSP::Element& element) { return element.GetExtraBytesSize() != 0; }

bool IsEnabledIn(const std::map<String, bool>& categories, const String& name) {
  auto it = categories.find(name);
  return it != categories.end() && it->second;
}

struct SetFromHandle : boost::static_visitor<void> {
  bool useDefault;
  explicit SetFromHandle(bool d) : useDefault(d) {}
  template <typename R>
  void operator()(R& r) const {
    r.value = useDefault ? r.handle.GetDefault() : r.handle.GetValue(DSP::kUIThread);
    r.changed = true;
  }
};

struct ApplyToHandle : boost::static_visitor<void> {
  template <typename R>
  void operator()(const R& r) const {
    r.handle.SetValue(DSP::kUIThread, r.value, presetValueSource());
  }
};

struct Merge : boost::static_visitor<void> {
  ParamRecord& destination;
  explicit Merge(ParamRecord& d) : destination(d) {}
  void operator()(const FloatParamRecord& s) const {
    FloatParamRecord* d = boost::get<FloatParamRecord>(&destination);
    if (!d || d->sliderID) return;
    d->value = s.value;
    d->changed = s.changed;
  }
  void operator()(const BoolParamRecord& s) const {
    BoolParamRecord* d = boost::get<BoolParamRecord>(&destination);
    if (!d || d->checkboxID) return;
    d->value = s.value;
    d->changed = s.changed;
  }
  void operator()(const UIntParamRecord& s) const {
    UIntParamRecord* d = boost::get<UIntParamRecord>(&destination);
    if (!d) return;
    d->value = s.value;
    d->changed = s.changed;
  }
};

struct Equal : boost::static_visitor<bool> {
  template <typename A, typename B>
  bool operator()(const A&, const B&) const {
    return false;
  }
  template <typename R>
  bool operator()(const R& a, const R& b) const {
    if (a.changed != b.changed) return false;
    if (!a.changed) return true;
    return a.value == b.value;
  }
};

ParamRecord MakeRecord(const DSP::ElementParamHandle& handle, const String& category) {
  switch (handle.which()) {
    case 0: {
      FloatParamRecord r;
      r.handle = boost::get<DSP::ElementParam<float>>(handle);
      r.category = category;
      return r;
    }
    case 1: {
      BoolParamRecord r;
      r.handle = boost::get<DSP::ElementParam<bool>>(handle);
      r.category = category;
      return r;
    }
    default: {
      UIntParamRecord r;
      r.handle = boost::get<DSP::ElementParamEnum>(handle);
      r.category = category;
      return r;
    }
  }
}

// The selection rule of applying with a category map.
bool Selected(const std::map<String, bool>& categories, const String& category) {
  if (category.IsEmpty()) return false;
  return categories.empty() || IsEnabledIn(categories, category);
}

void BeginChanges(const PresetElementTable& elements) {
  for (const auto& e : elements)
    if (e.second) e.second->BeginParamChanges();
}

void EndChanges(const PresetElementTable& elements) {
  for (const auto& e : elements)
    if (e.second) e.second->EndParamChanges();
}

}  // namespace

void buildPresetData(PresetDSPInterfaceBase& dsp, PresetData& data, const PresetCaptureOptions& options) {
  PresetMetadataBase* table = dsp.GetMetadata();
  if (table)
    for (const String& c : table->getCategories()) data.categories[c] = !options.category || *options.category == c;
  const PresetElementTable elements = options.allElements ? dsp.GetElementTableSnapshot() : dsp.GetElementTable();
  for (const auto& entry : elements) {
    const String& name = entry.first;
    if (options.element && *options.element != name) continue;
    if (!entry.second) continue;
    DSP::Element& element = *entry.second;
    CoveredParams covered(table, name);
    for (const auto& p : element.GetParamMapConst()) {
      const String* category = covered.category(p);
      if (!category) continue;
      const ParamKey key(name, p.first);
      // The parameters come in key order: past the last entry, no search.
      if (data.params.empty() || data.params.rbegin()->first < key)
        data.params.emplace_hint(data.params.end(), key, MakeRecord(p.second, *category));
      else if (!data.params.count(key))
        data.params.emplace(key, MakeRecord(p.second, *category));
    }
    const boost::optional<String> stateCategory = StateCategory(table, name);
    if (stateCategory && !data.extraBytes.count(name)) {
      ExtraBytesRecord record;
      record.category = *stateCategory;
      record.bytes.assign(element.GetExtraBytesSize(), 0);
      data.extraBytes.emplace(name, std::move(record));
    }
  }
}

PresetData capturePresetData(PresetDSPInterfaceBase& dsp, const boost::optional<String>& category,
                             const boost::optional<String>& element) {
  PresetData data;
  PresetCaptureOptions options;
  options.category = category;
  options.element = element;
  buildPresetData(dsp, data, options);
  for (auto& p : data.params) boost::apply_visitor(SetFromHandle(false), p.second);
  for (auto& x : data.extraBytes) {
    std::shared_ptr<DSP::Element> found = findElement(dsp, x.first);
    if (!found || !HasExtraBytes(*found) || x.second.category.IsEmpty()) continue;
    // The element writes as many bytes as it reports; the record is sized to match.
    const unsigned size = found->GetExtraBytesSize();
    x.second.bytes.assign(size, 0);
    if (size) found->GetExtraBytes(x.second.bytes.data());
  }
  return data;
}

PresetData getDefaultPresetData(PresetDSPInterfaceBase& dsp) {
  PresetData data;
  PresetCaptureOptions options;
  options.allElements = true;
  buildPresetData(dsp, data, options);
  for (auto& p : data.params) boost::apply_visitor(SetFromHandle(true), p.second);
  for (auto& x : data.extraBytes) {
    std::shared_ptr<DSP::Element> found = findElement(dsp, x.first);
    if (!found) continue;
    const unsigned size = found->GetDefaultExtraBytesSize();
    if (size && !x.second.category.IsEmpty()) {
      x.second.bytes.assign(size, 0);
      found->GetDefaultExtraBytes(x.second.bytes.data());
    } else {
      x.second.bytes.clear();
    }
  }
  for (auto& c : data.categories) c.second = true;
  return data;
}

void applyPresetData(PresetDSPInterfaceBase& dsp, const PresetData& data) {
  PresetDSPData order;
  for (const auto& x : data.extraBytes) order.elements[x.first].extraBytes = x.second.bytes;
  for (const PresetCheckBox& b : data.checkBoxes) order.checkBoxes[b.name] = b.storedValue;
  dsp.PrepareApply(order);

  const PresetElementTable elements = dsp.GetElementTable();
  BeginChanges(elements);
  for (const auto& p : data.params)
    if (!GetRecordCategory(p.second).IsEmpty()) boost::apply_visitor(ApplyToHandle(), p.second);
  for (const auto& x : data.extraBytes) {
    std::shared_ptr<DSP::Element> found = findElement(dsp, x.first);
    if (!found || !HasExtraBytes(*found) || x.second.bytes.empty()) continue;
    if (!IsEnabledIn(data.categories, x.second.category)) continue;
    found->SetExtraBytes(x.second.bytes.data(), static_cast<unsigned>(x.second.bytes.size()));
  }
  EndChanges(elements);
}

void applyPresetData(PresetDSPInterfaceBase& dsp, const PresetData& data, const std::map<String, bool>& categories) {
  const PresetElementTable elements = dsp.GetElementTable();
  BeginChanges(elements);
  for (const auto& p : data.params)
    if (Selected(categories, GetRecordCategory(p.second))) boost::apply_visitor(ApplyToHandle(), p.second);
  for (const auto& x : data.extraBytes) {
    if (!Selected(categories, x.second.category)) continue;
    std::shared_ptr<DSP::Element> found = findElement(dsp, x.first);
    // An element with a fixed-size state takes even an empty block.
    if (!found || !HasExtraBytes(*found)) continue;
    found->SetExtraBytes(x.second.bytes.data(), static_cast<unsigned>(x.second.bytes.size()));
  }
  EndChanges(elements);
}

void bindPresetData(PresetDSPInterfaceBase& dsp, PresetData& data) {
  const PresetElementTable elements = dsp.GetElementTable();
  for (auto it = data.params.begin(); it != data.params.end();) {
    auto& entry = *it;
    auto element = elements.find(entry.first.first);
    const DSP::ElementParamMap* params =
        element == elements.end() || !element->second ? nullptr : &element->second->GetParamMapConst();
    auto param = params ? params->find(entry.first.second) : DSP::ElementParamMap::const_iterator();
    if (!params || param == params->end() || int(param->second.which()) != entry.second.which()) {
      // Its handle reaches an element the set no longer holds.
      it = data.params.erase(it);
      continue;
    }
    ++it;
    switch (param->second.which()) {
      case 0:
        boost::get<FloatParamRecord>(entry.second).handle = boost::get<DSP::ElementParam<float>>(param->second);
        break;
      case 1:
        boost::get<BoolParamRecord>(entry.second).handle = boost::get<DSP::ElementParam<bool>>(param->second);
        break;
      default:
        boost::get<UIntParamRecord>(entry.second).handle = boost::get<DSP::ElementParamEnum>(param->second);
        break;
    }
  }
}

void mergePresetData(const PresetData& source, PresetData& destination, int mode) {
  const std::map<String, bool>* filter = nullptr;
  if (mode == 1) filter = &source.categories;
  if (mode == 2) filter = &destination.categories;
  for (const auto& p : source.params) {
    auto d = destination.params.find(p.first);
    if (d == destination.params.end() || d->second.which() != p.second.which()) continue;
    if (filter && !filter->empty() && !IsEnabledIn(*filter, GetRecordCategory(p.second))) continue;
    boost::apply_visitor(Merge(d->second), p.second);
  }
  if (mode == 1) {
    for (const auto& x : source.extraBytes) {
      if (!source.categories.count(x.second.category)) continue;
      auto d = destination.extraBytes.find(x.first);
      if (d != destination.extraBytes.end())
        d->second.bytes = x.second.bytes;
      else
        destination.extraBytes.emplace(x.first, x.second);
    }
  } else if (mode == 2) {
    for (auto& x : destination.extraBytes) {
      auto s = source.extraBytes.find(x.first);
      if (s == source.extraBytes.end() || s->second.category.IsEmpty()) continue;
      if (!IsEnabledIn(destination.categories, s->second.category)) continue;
      x.second.bytes = s->second.bytes;
    }
  }
}

bool isPresetDataComplete(PresetDSPInterfaceBase& dsp, const PresetData& data, int mode) {
  for (const auto& p : data.params)
    if (!data.categories.count(GetRecordCategory(p.second))) return false;
  PresetMetadataBase* table = dsp.GetMetadata();
  size_t expected = 0;
  for (const auto& entry : dsp.GetElementTable()) {
    if (!entry.second) continue;
    const String& name = entry.first;
    CoveredParams covered(table, name);
    for (const auto& p : entry.second->GetParamMapConst()) {
      const String* category = covered.category(p);
      if (!category) continue;
      if (mode == 1 && !IsEnabledIn(data.categories, *category)) continue;
      ++expected;
    }
    const boost::optional<String> stateCategory = StateCategory(table, name);
    if (!stateCategory) continue;
    if (mode == 1) {
      auto c = data.categories.find(*stateCategory);
      if (c != data.categories.end() && !c->second) continue;
    }
    auto x = data.extraBytes.find(name);
    if (x == data.extraBytes.end()) continue;
    const size_t wanted = x->second.category.IsEmpty() ? 0 : entry.second->GetExtraBytesSize();
    if (x->second.bytes.size() != wanted) return false;
  }
  if (dsp.GetFlag()) return true;
  size_t found = 0;
  for (const auto& p : data.params) {
    if (mode == 1) {
      if (IsEnabledIn(data.categories, GetRecordCategory(p.second))) ++found;
    } else if (table && table->getParamCategory(p.first.first, p.first.second)) {
      ++found;
    }
  }
  return found == expected;
}

bool arePresetDataEqual(PresetDSPInterfaceBase& dsp, const PresetData& a, const PresetData& b, bool enabledOnly) {
  if (!isPresetDataComplete(dsp, a, 0) || !isPresetDataComplete(dsp, b, 0)) return false;
  // Both maps in key order: one walk through b finds a's keys.
  auto match = b.params.begin();
  for (const auto& p : a.params) {
    while (match != b.params.end() && match->first < p.first) ++match;
    if (match == b.params.end()) break;
    if (p.first < match->first) continue;
    if (enabledOnly) {
      auto c = a.categories.find(GetRecordCategory(p.second));
      if (c != a.categories.end() && !c->second) continue;
    }
    if (!boost::apply_visitor(Equal(), p.second, match->second)) return false;
  }
  if (a.extraBytes.empty()) return true;
  if (b.extraBytes.empty()) return false;
  for (const auto& x : a.extraBytes) {
    auto other = b.extraBytes.find(x.first);
    if (other == b.extraBytes.end()) return false;
    if (enabledOnly && x.second.category.IsEmpty()) continue;
    auto c = a.categories.find(x.second.category);
    if (c == a.categories.end() || (enabledOnly && !c->second)) continue;
    if (x.second.bytes.empty()) continue;
    if (other->second.bytes != x.second.bytes) return false;
  }
  return true;
}

std::vector<SignalConnection> connectParamSignals(PresetDSPInterfaceBase& dsp, Signal<void>& signal) {
  std::vector<SignalConnection> out;
  PresetMetadataBase* table = dsp.GetMetadata();
  Signal<void>* target = &signal;
  for (const auto& entry : dsp.GetElementTable()) {
    if (!entry.second) continue;
    DSP::Element& element = *entry.second;
    CoveredParams covered(table, entry.first);
    for (const auto& p : element.GetParamMapConst()) {
      if (!covered.category(p)) continue;
      switch (p.second.which()) {
        case 0:
          if (Controller::FloatParam* c = element.GetFloatController(p.first))
            out.push_back(c->valueChanged.connect([target](const float&) { (*target)(); }));
          break;
        case 1:
          if (Controller::BoolParam* c = element.GetBoolController(p.first))
            out.push_back(c->valueChanged.connect([target](const bool&) { (*target)(); }));
          break;
        default:
          if (Controller::EnumParam* c = element.GetEnumController(p.first))
            out.push_back(c->valueChanged.connect([target](const unsigned&) { (*target)(); }));
          break;
      }
    }
  }
  return out;
}

std::shared_ptr<DSP::Element> findElement(PresetDSPInterfaceBase& dsp, const String& name,
                                          const std::shared_ptr<DSP::Element>& element) {
  if (element) return element;
  const PresetElementTable elements = dsp.GetElementTable();
  auto it = elements.find(name);
  return it == elements.end() ? nullptr : it->second;
}

}  // namespace Preset
