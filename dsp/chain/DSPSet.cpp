/*
 * Holds a set of elements by key, pumps them from the idle call, and saves, loads and compares
 * their settings as one dictionary. Outside bindings go to a persistent holder per key, not to an
 * element: registering points the holder's parameters at the element's controllers, unregistering
 * points them at null, and the holder itself stays. Loading and comparing share one path, which
 * turns the text into records and matches each to an element by name. The idle, flush, load and
 * compare passes run over a copy of the element map.
 */
#include "dsp/chain/DSPSet.h"

#include <exception>

#include "dsp/element/ElementStateDictionary.h"
#include "dsp/meters/SondrelDSPSet.h"

namespace DSP {

namespace {
const char* const kDSPElements = "DSP Elements";

// With bind false the element is still walked, but only for its parameter names: each of them gets
// a null target in the holder.
class PersistentRegistrationVisitor : public Element::ParamVisitor {
 public:
  PersistentRegistrationVisitor(Controller::PersistentParamsHolder& holder, Element& element, bool bind)
      : holder_(holder), element_(element), bind_(bind) {}
  void VisitFloat(const String& name, const ElementParam<float>&) override {
    holder_.setFloatParamTarget(name, bind_ ? element_.GetFloatController(name) : nullptr);
  }
  void VisitBool(const String& name, const ElementParam<bool>&) override {
    holder_.setBoolParamTarget(name, bind_ ? element_.GetBoolController(name) : nullptr);
  }
  void VisitEnum(const String& name, const ElementParamEnum&) override {
    holder_.setEnumParamTarget(name, bind_ ? element_.GetEnumController(name) : nullptr);
  }

 private:
  Controller::PersistentParamsHolder& holder_;
  Element& element_;
  bool bind_;
};
}  // namespace

DSPSetImpl::DSPSetImpl(ElementHost* host) : host_(host), meterSet_(std::make_shared<Meter::MeterSet>()) {}

// Tears down from users to used: the holders point at controllers obtained from the elements, so
// they go before the elements. Spelling the order out keeps it independent of the order in which
// the members are declared.
DSPSetImpl::~DSPSetImpl() {
  tapSet_.reset();
  meterSet_.reset();
  holders_.clear();
  elements_.clear();
}

// A key not seen before gets an empty slot in holders_ and the caller an empty any, until a
// binding Register call fills the slot.
boost::any DSPSetImpl::getValueForKey(const String& key) {
  auto& holder = holders_[key];
  if (!holder) return boost::any();
  // any_cast matches the exact type, so the pointer is stored as the base class pointer and
  // callers must ask for KeyValueCoding*. holders_ keeps the ownership.
  return boost::any(static_cast<Controller::KeyValueCoding*>(holder.get()));
}

std::set<String> DSPSetImpl::getAllKeys() {
  std::set<String> keys;
  for (const auto& h : holders_) keys.insert(h.first);
  return keys;
}

Meter::SondrelDSPSet* DSPSetImpl::CreateTapSet(Meter::MeterDataRegistry* registry) {
  if (!tapSet_) tapSet_.reset(new Meter::SondrelDSPSet(registry, host_));
  return tapSet_.get();
}

void DSPSetImpl::Idle() {
  OnIdleBegin();
  if (tapSet_) tapSet_->UpdateSources();
  // The copy lets UpdateUI lead to elements being added or removed without upsetting the loop, and
  // keeps each element alive until the pass ends.
  for (const auto& e : ElementMap(elements_))
    if (e.second) e.second->UpdateUI();
  OnIdleEnd();
}

void DSPSetImpl::FlushParamChanges() {
  for (const auto& e : ElementMap(elements_))
    if (e.second) e.second->PollParamChanges();
}

std::shared_ptr<Element> DSPSetImpl::GetElement(const String& key) {
  auto it = elements_.find(key);
  return it == elements_.end() ? std::shared_ptr<Element>() : it->second;
}

void DSPSetImpl::WriteState(Util::DictionaryWriter& writer) {
  writer.BeginDictionary(String(kDSPElements));
  for (const auto& e : elements_) {
    writer.BeginDictionary(e.first);
    // A null element still gets its key, with an empty dictionary.
    if (e.second) WriteStateDictionary(*e.second, writer);
    writer.EndDictionary(e.first);
  }
  writer.EndDictionary(String(kDSPElements));
}

void DSPSetImpl::WriteDefaultState(Util::DictionaryWriter& writer) {
  writer.BeginDictionary(String(kDSPElements));
  for (const auto& e : elements_) {
    writer.BeginDictionary(e.first);
    if (e.second) WriteDefaultStateDictionary(*e.second, writer);
    writer.EndDictionary(e.first);
  }
  writer.EndDictionary(String(kDSPElements));
}

std::vector<ElementParamData> DSPSetImpl::ReadRecords(Util::DictionaryReader& reader,
                                                      const std::vector<uint8_t>& text) {
  auto actions = std::make_shared<DSPSetDictionaryActions>();
  reader.Read(actions, text);
  return actions->GetParamData();
}

namespace {
// Compares the element's own name, not its map key; with equal names the first in key order wins.
std::shared_ptr<Element> FindByName(const ElementMap& elements, const String& name) {
  for (const auto& e : elements)
    if (e.second && e.second->GetName() == name) return e.second;
  return nullptr;
}
}  // namespace

void DSPSetImpl::ReadState(Util::DictionaryReader& reader, const std::vector<uint8_t>& text) {
  std::vector<ElementParamData> records = ReadRecords(reader, text);
  const ElementMap copy = elements_;
  // A record that an element refuses (a damaged chain order) does not keep
  // the others from loading; the first refusal is passed on at the end.
  std::exception_ptr refused;
  for (ElementParamData& record : records) {
    // A record without a valid version is passed over silently, as is one whose element is not in
    // the set; neither counts as an error.
    if (!record.GetParamVersion().valid()) continue;
    auto element = FindByName(copy, record.GetElementName());
    if (!element) continue;
    try {
      LoadParamData(*element, record);
    } catch (...) {
      if (!refused) refused = std::current_exception();
    }
  }
  if (refused) std::rethrow_exception(refused);
}

// Stops at the first record that is invalid or differs, so later records are not looked at.
// Elements without a record are not compared: text that yields no records gives (true, true).
std::pair<bool, bool> DSPSetImpl::CompareState(Util::DictionaryReader& reader, const std::vector<uint8_t>& text,
                                               float tolerance) {
  const std::vector<ElementParamData> records = ReadRecords(reader, text);
  const ElementMap copy = elements_;
  for (const ElementParamData& record : records) {
    if (!record.GetParamVersion().valid()) continue;
    auto element = FindByName(copy, record.GetElementName());
    if (!element) continue;
    const auto result = CompareParamData(*element, record, tolerance);
    if (!result.second) return {false, false};
    if (!result.first) return {false, true};
  }
  return {true, true};
}

// To replace an element under a key, unregister the old one first, then register the new one. In
// the reverse order the null targets would wipe the new binding of each parameter name that both
// elements share.
void DSPSetImpl::Register(const String& key, const std::shared_ptr<Element>& element, bool bind) {
  auto& holder = holders_[key];
  if (!holder) {
    if (!bind) return;
    holder = std::make_shared<Controller::PersistentParamsHolder>();
  }
  PersistentRegistrationVisitor visitor(*holder, *element, bind);
  element->VisitParams(visitor);
}

void DSPSetImpl::RegisterPersistentParams(const String& key, const std::shared_ptr<Element>& element) {
  if (!element) return;
  // Meters are filed under the element's address, while the holder goes by key.
  meterSet_->AddElementMeters(element.get(), element);
  Register(key, element, true);
}

void DSPSetImpl::UnregisterPersistentParams(const String& key, const std::shared_ptr<Element>& element) {
  if (!element) return;
  meterSet_->RemoveElementMeters(element.get());
  Register(key, element, false);
}

std::shared_ptr<Controller::PersistentParamsHolder> DSPSetImpl::GetHolder(const String& key) const {
  auto it = holders_.find(key);
  return it == holders_.end() ? nullptr : it->second;
}

}  // namespace DSP
