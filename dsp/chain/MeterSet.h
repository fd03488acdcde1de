#pragma once

#include <map>
#include <memory>
#include <set>

#include <boost/any.hpp>

#include "controller/KeyValueCoding.h"
#include "dsp/element/Element.h"

namespace DSP {
namespace Meter {

// The meters of a DSP set by element name. Minimal form until the meter
// transport exists: it keeps the registered elements themselves (weakly) and
// publishes each under its element name.
class MeterSet : public Controller::KeyValueCoding {
 public:
  MeterSet() = default;
  virtual ~MeterSet() = default;

  void AddElement(const std::shared_ptr<Element>& element) {
    if (element) elements_[element->GetName()] = element;
  }
  bool HasElement(const String& name) const { return elements_.count(name) != 0; }

  boost::any getValueForKey(const String& key) override {
    auto it = elements_.find(key);
    if (it == elements_.end()) return boost::any();
    return boost::any(it->second);
  }
  std::set<String> getAllKeys() override {
    std::set<String> keys;
    for (const auto& e : elements_) keys.insert(e.first);
    return keys;
  }

 private:
  std::map<String, std::weak_ptr<Element>> elements_;
};

}  // namespace Meter
}  // namespace DSP
