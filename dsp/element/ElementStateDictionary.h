#pragma once

#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/Dictionary.h"
#include "TsBase/Util/Exception.h"
#include "TsBase/Util/String.h"
#include "dsp/element/ElementTypes.h"

namespace DSP {

class Element;

// Asking an ElementParamData value under another type than it holds.
class ParamDataTypeMismatch : public Exception::Base {
 public:
  using Exception::Base::Base;
};

// The saved state of one element.
class ElementParamData {
 public:
  typedef std::map<String, ParamValue> ValueMap;

  ElementParamData(const String& elementName, checked_value<unsigned> version)
      : elementName_(elementName), version_(version) {}
  ElementParamData(const ElementParamData&) = default;
  ElementParamData& operator=(const ElementParamData&) = default;
  virtual ~ElementParamData() = default;

  virtual void SetBoolParam(const String& name, bool value) { values_[name] = ParamValue(value); }
  virtual checked_value<bool> GetBoolParam(const String& name) const { return Get<bool>(name); }
  virtual void SetFloatParam(const String& name, float value) { values_[name] = ParamValue(value); }
  virtual checked_value<float> GetFloatParam(const String& name) const { return Get<float>(name); }
  virtual void SetEnumParam(const String& name, unsigned value) { values_[name] = ParamValue(value); }
  virtual checked_value<unsigned> GetEnumParam(const String& name) const { return Get<unsigned>(name); }
  virtual void SetExtraBytes(const std::vector<uint8_t>& bytes) { extraBytes_ = bytes; }
  virtual void GetExtraBytes(std::vector<uint8_t>& bytes) const { bytes = extraBytes_; }
  virtual void RemoveParam(const String& name) { values_.erase(name); }
  virtual ValueMap GetParams() const { return values_; }

  const String& GetElementName() const { return elementName_; }
  void SetElementName(const String& name) { elementName_ = name; }
  const checked_value<unsigned>& GetParamVersion() const { return version_; }
  void SetParamVersion(checked_value<unsigned> version) { version_ = version; }
  const std::vector<uint8_t>& ExtraBytes() const { return extraBytes_; }

 private:
  template <typename T>
  checked_value<T> Get(const String& name) const {
    auto it = values_.find(name);
    if (it == values_.end()) return checked_value<T>();
    if (const T* v = boost::get<T>(&it->second)) return checked_value<T>(*v);
    TS_THROW(ParamDataTypeMismatch, String("Parameter \"%1\" holds a value of another type").Arg(name));
  }

  ValueMap values_;
  String elementName_;
  checked_value<unsigned> version_;
  std::vector<uint8_t> extraBytes_;
};

// Reads one element dictionary into a record; nested dictionaries are
// flattened into it.
class ElementDictionaryActions : public Util::DictionaryActions {
 public:
  ElementDictionaryActions() : data_(String(), checked_value<unsigned>()) {}

  void OnFloat(const String& key, float value) override;
  void OnBool(const String& key, bool value) override;
  void OnUInt(const String& key, unsigned int value) override;
  void OnInt(const String& key, int value) override;
  void OnString(const String& key, const String& value) override;
  void OnData(const String& key, const std::vector<uint8_t>& bytes) override;
  std::shared_ptr<Util::DictionaryActions> BeginDictionary(const String& key) override;
  void EndDictionary(const String& key) override;
  void OnChildDictionary(std::shared_ptr<Util::DictionaryActions> child) override;

  const ElementParamData& GetParamData() const { return data_; }
  ElementParamData& GetParamData() { return data_; }

 private:
  ElementParamData data_;
};

// Reads a DSP set's "DSP Elements": one record per nested element dictionary.
class DSPSetDictionaryActions : public Util::DictionaryActions {
 public:
  void OnFloat(const String&, float) override {}
  void OnBool(const String&, bool) override {}
  void OnUInt(const String&, unsigned int) override {}
  void OnInt(const String&, int) override {}
  void OnString(const String&, const String&) override {}
  void OnData(const String&, const std::vector<uint8_t>&) override {}
  std::shared_ptr<Util::DictionaryActions> BeginDictionary(const String& key) override;
  void EndDictionary(const String&) override {}
  void OnChildDictionary(std::shared_ptr<Util::DictionaryActions> child) override;

  std::vector<ElementParamData> GetParamData() const { return records_; }
  // Whether the text held a "DSP Elements" dictionary: a text without one
  // is no state at all.
  bool HasElements() const { return sawElements_; }

 private:
  std::vector<ElementParamData> records_;
  bool sawElements_ = false;
};

// Writes the element's entries into the writer's current dictionary.
void WriteStateDictionary(Element& element, Util::DictionaryWriter& writer);
void WriteDefaultStateDictionary(Element& element, Util::DictionaryWriter& writer);
// A record without a valid version is written without "Param Version", so
// that it reads back as having none.
void WriteParamData(const ElementParamData& data, Util::DictionaryWriter& writer);
// Applies a record of the element's name with a valid version; the element
// may upgrade the record in place first.
void LoadParamData(Element& element, ElementParamData& data);
// (equal, comparable)
std::pair<bool, bool> CompareParamData(Element& element, const ElementParamData& data, float tolerance);

}  // namespace DSP
