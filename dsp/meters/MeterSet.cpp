/*
 * A key path resolves in two steps: the set yields a collection by element name, and the
 * collection yields a stored value by meter name. Adding and removing keep two maps in step, one
 * with the collection and one with the element it was made from.
 */
#include "dsp/meters/MeterSet.h"

namespace DSP {
namespace Meter {

boost::any MeterDelegatesCollection::getValueForKey(const String& key) { return delegates_[key]; }

std::set<String> MeterDelegatesCollection::getAllKeys() {
  std::set<String> keys;
  for (const auto& d : delegates_) keys.insert(d.first);
  return keys;
}

boost::any MeterSet::getValueForKey(const String& key) {
  const std::shared_ptr<MeterDelegatesCollection>& c = collections_[key];
  // boost::any matches exact types, so the cast to the base pointer decides what a reader can
  // extract. The pointer owns nothing and dangles once the collection is released.
  return boost::any(static_cast<Controller::KeyValueCoding*>(c.get()));
}

std::set<String> MeterSet::getAllKeys() {
  std::set<String> keys;
  for (const auto& c : collections_) keys.insert(c.first);
  return keys;
}

void MeterSet::AddElementMeters(Element* element, const std::shared_ptr<Element>& shared) {
  Element* e = element ? element : shared.get();
  if (!e) return;
  const String name = e->GetName();
  collections_[name] = std::make_shared<MeterDelegatesCollection>(e->GetMeterResultDelegates());
  madeFrom_[name] = e;
}

void MeterSet::RemoveElementMeters(const Element* element) {
  if (!element) return;
  // The name is read from the element, which must therefore still be alive.
  const String name = element->GetName();
  auto it = madeFrom_.find(name);
  if (it == madeFrom_.end() || it->second != element) return;
  madeFrom_.erase(it);
  collections_.erase(name);
}

std::shared_ptr<MeterDelegatesCollection> MeterSet::GetCollection(const String& name) const {
  auto it = collections_.find(name);
  return it == collections_.end() ? nullptr : it->second;
}

}  // namespace Meter
}  // namespace DSP
