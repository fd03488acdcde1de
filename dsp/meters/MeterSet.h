#pragma once

// The meters of a DSP set by name: one collection per element, holding the
// values the element published under its meter names (as a rule result
// delegates). Key paths "element.meter" reach a meter. UI thread only: the
// audio side never sees a set or a collection.

#include <map>
#include <memory>
#include <set>

#include <boost/any.hpp>

#include "controller/KeyValueCoding.h"
#include "dsp/element/Element.h"
#include "dsp/meters/MeterResultTransport.h"

namespace DSP {
namespace Meter {

class MeterDelegatesCollection : public Controller::KeyValueCoding {
 public:
  explicit MeterDelegatesCollection(const MeterDelegateTables::DelegateMap& delegates = {})
      : delegates_(delegates) {}
  virtual ~MeterDelegatesCollection() = default;

  // A copy of the stored value; an unknown name is entered empty.
  boost::any getValueForKey(const String& key) override;
  std::set<String> getAllKeys() override;

 private:
  MeterDelegateTables::DelegateMap delegates_;
};

class MeterSet : public Controller::KeyValueCoding {
 public:
  MeterSet() = default;
  virtual ~MeterSet() = default;

  // The collection stored under the element name, as a KeyValueCoding
  // pointer; an unknown name is entered with no collection, and null comes
  // back.
  boost::any getValueForKey(const String& key) override;
  std::set<String> getAllKeys() override;

  // Stores a copy of the element's published meters under its name,
  // replacing an earlier collection of that name.
  void AddElementMeters(Element* element, const std::shared_ptr<Element>& shared);
  // Drops the collection made from this element, whose delegates go with
  // it; a collection that a later element of the same name made stays.
  void RemoveElementMeters(const Element* element);

  std::shared_ptr<MeterDelegatesCollection> GetCollection(const String& name) const;

 private:
  std::map<String, std::shared_ptr<MeterDelegatesCollection>> collections_;
  std::map<String, const Element*> madeFrom_;
};

}  // namespace Meter
}  // namespace DSP
