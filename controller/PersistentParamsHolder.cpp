#include "controller/PersistentParamsHolder.h"

namespace Controller {

PersistentParamsHolder::PersistentParamsHolder() = default;

PersistentParamsHolder::~PersistentParamsHolder() {
  // Last made, first released; the entries only point into this list.
  while (!owned_.empty()) owned_.pop_back();
  entries_.clear();
}

template <typename P, typename Target>
void PersistentParamsHolder::setTarget(const String& key, Target* target) {
  const auto it = entries_.find(key);
  if (it != entries_.end()) {
    if (P* const* existing = std::get_if<P*>(&it->second)) (*existing)->setTarget(target);
    return;
  }
  auto made = std::make_shared<P>(target);
  P* raw = made.get();
  owned_.push_back(std::move(made));
  entries_.emplace(key, Entry(raw));
}

template <typename P>
P* PersistentParamsHolder::find(const String& key) const {
  const auto it = entries_.find(key);
  if (it == entries_.end()) return nullptr;
  P* const* p = std::get_if<P*>(&it->second);
  return p ? *p : nullptr;
}

void PersistentParamsHolder::setBoolParamTarget(const String& key, BoolParam* target) {
  setTarget<PersistentBoolParam>(key, target);
}
void PersistentParamsHolder::setEnumParamTarget(const String& key, EnumParam* target) {
  setTarget<PersistentEnumParam>(key, target);
}
void PersistentParamsHolder::setFloatParamTarget(const String& key, FloatParam* target) {
  setTarget<PersistentFloatParam>(key, target);
}

bool PersistentParamsHolder::isBoolParam(const String& key) const { return find<PersistentBoolParam>(key); }
bool PersistentParamsHolder::isEnumParam(const String& key) const { return find<PersistentEnumParam>(key); }
bool PersistentParamsHolder::isFloatParam(const String& key) const { return find<PersistentFloatParam>(key); }

PersistentBoolParam* PersistentParamsHolder::getBoolParam(const String& key) const {
  return find<PersistentBoolParam>(key);
}
PersistentEnumParam* PersistentParamsHolder::getEnumParam(const String& key) const {
  return find<PersistentEnumParam>(key);
}
PersistentFloatParam* PersistentParamsHolder::getFloatParam(const String& key) const {
  return find<PersistentFloatParam>(key);
}

boost::any PersistentParamsHolder::getValueForKey(const String& key) {
  const auto it = entries_.find(key);
  if (it == entries_.end()) return boost::any();
  struct ToAny {
    boost::any operator()(PersistentBoolParam* p) const { return static_cast<BoolParam*>(p); }
    boost::any operator()(PersistentEnumParam* p) const { return static_cast<EnumParam*>(p); }
    boost::any operator()(PersistentFloatParam* p) const { return static_cast<FloatParam*>(p); }
  };
  return std::visit(ToAny(), it->second);
}

boost::any PersistentParamsHolder::getValueForKeyPath(const String& keyPath) { return getValueForKey(keyPath); }

std::set<String> PersistentParamsHolder::getAllKeys() {
  std::set<String> keys;
  for (const auto& entry : entries_) keys.insert(keys.end(), entry.first);
  return keys;
}

}  // namespace Controller
