#pragma once

#include <map>
#include <memory>
#include <set>
#include <variant>
#include <vector>

#include "controller/KeyValueCoding.h"
#include "controller/PersistentParam.h"

namespace Controller {

// Persistent parameters by key. Setting a key's target makes its persistent
// parameter on first use and re-targets it afterwards; a null target
// detaches it. A key keeps its kind and its parameter for the holder's life.
// Lookups take the whole text as one key, '.' included.
class PersistentParamsHolder : public KeyValueCoding {
 public:
  PersistentParamsHolder();
  virtual ~PersistentParamsHolder();

  PersistentParamsHolder(const PersistentParamsHolder&) = delete;
  PersistentParamsHolder& operator=(const PersistentParamsHolder&) = delete;

  // A key held as another kind is left alone.
  void setBoolParamTarget(const String& key, BoolParam* target);
  void setEnumParamTarget(const String& key, EnumParam* target);
  void setFloatParamTarget(const String& key, FloatParam* target);

  bool isBoolParam(const String& key) const;
  bool isEnumParam(const String& key) const;
  bool isFloatParam(const String& key) const;

  PersistentBoolParam* getBoolParam(const String& key) const;
  PersistentEnumParam* getEnumParam(const String& key) const;
  PersistentFloatParam* getFloatParam(const String& key) const;

  // A BoolParam, EnumParam or FloatParam pointer to the key's parameter.
  boost::any getValueForKey(const String& key) override;
  boost::any getValueForKeyPath(const String& keyPath) override;
  std::set<String> getAllKeys() override;

 private:
  typedef std::variant<PersistentBoolParam*, PersistentEnumParam*, PersistentFloatParam*> Entry;

  template <typename P, typename Target>
  void setTarget(const String& key, Target* target);
  template <typename P>
  P* find(const String& key) const;

  std::map<String, Entry> entries_;
  std::vector<std::shared_ptr<Object>> owned_;
};

}  // namespace Controller
