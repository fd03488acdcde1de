#include "dsp/element/ElementStateDictionary.h"

#include <cmath>
#include <memory>

#include "dsp/element/Element.h"

namespace DSP {

namespace {
const char* const kElementName = "Element Name";
const char* const kParamVersion = "Param Version";
const char* const kExtraBytes = "Extra Bytes";
const char* const kDSPElements = "DSP Elements";
}  // namespace

// ---- Reading ----

void ElementDictionaryActions::OnFloat(const String& key, float value) { data_.SetFloatParam(key, value); }
void ElementDictionaryActions::OnBool(const String& key, bool value) { data_.SetBoolParam(key, value); }
void ElementDictionaryActions::OnUInt(const String& key, unsigned int value) {
  if (key == kParamVersion) data_.SetParamVersion(checked_value<unsigned>(value));
  else data_.SetEnumParam(key, value);
}
void ElementDictionaryActions::OnInt(const String&, int) {}
void ElementDictionaryActions::OnString(const String& key, const String& value) {
  if (key == kElementName) data_.SetElementName(value);
}
void ElementDictionaryActions::OnData(const String& key, const std::vector<uint8_t>& bytes) {
  if (key == kExtraBytes) data_.SetExtraBytes(bytes);
}
std::shared_ptr<Util::DictionaryActions> ElementDictionaryActions::BeginDictionary(const String&) { return nullptr; }
void ElementDictionaryActions::EndDictionary(const String&) {}
void ElementDictionaryActions::OnChildDictionary(std::shared_ptr<Util::DictionaryActions>) {}

std::shared_ptr<Util::DictionaryActions> DSPSetDictionaryActions::BeginDictionary(const String& key) {
  if (key == kDSPElements) {
    sawElements_ = true;
    return nullptr;
  }
  return std::make_shared<ElementDictionaryActions>();
}

void DSPSetDictionaryActions::OnChildDictionary(std::shared_ptr<Util::DictionaryActions> child) {
  if (auto* element = dynamic_cast<ElementDictionaryActions*>(child.get()))
    records_.push_back(element->GetParamData());
}

// ---- Writing ----

namespace {

class WriteVisitor : public Element::ParamVisitor {
 public:
  WriteVisitor(Util::DictionaryWriter& writer, bool defaults) : writer_(writer), defaults_(defaults) {}
  void VisitFloat(const String& name, const ElementParam<float>& p) override {
    if (Saved(p.GetAttributes())) writer_.WriteFloat(name, defaults_ ? p.GetDefault() : p.GetValue(kUIThread));
  }
  void VisitBool(const String& name, const ElementParam<bool>& p) override {
    if (Saved(p.GetAttributes())) writer_.WriteBool(name, defaults_ ? p.GetDefault() : p.GetValue(kUIThread));
  }
  void VisitEnum(const String& name, const ElementParamEnum& p) override {
    if (Saved(p.GetAttributes())) writer_.WriteUInt(name, defaults_ ? p.GetDefault() : p.GetValue(kUIThread));
  }

 private:
  static bool Saved(const ParamAttributes& a) { return a.GetSerializeMode() == ParamAttributes::kSaveWithState; }
  Util::DictionaryWriter& writer_;
  bool defaults_;
};

void WriteElement(Element& element, Util::DictionaryWriter& writer, bool defaults) {
  writer.WriteString(kElementName, element.GetName());
  writer.WriteUInt(kParamVersion, element.GetParamVersion());
  WriteVisitor visitor(writer, defaults);
  element.VisitParams(visitor);
  const unsigned n = defaults ? element.GetDefaultExtraBytesSize() : element.GetExtraBytesSize();
  if (n) {
    std::vector<uint8_t> bytes(n, 0);
    if (defaults) element.GetDefaultExtraBytes(bytes.data());
    else element.GetExtraBytes(bytes.data());
    writer.WriteData(kExtraBytes, bytes);
  }
}

}  // namespace

void WriteStateDictionary(Element& element, Util::DictionaryWriter& writer) { WriteElement(element, writer, false); }

void WriteDefaultStateDictionary(Element& element, Util::DictionaryWriter& writer) {
  WriteElement(element, writer, true);
}

void WriteParamData(const ElementParamData& data, Util::DictionaryWriter& writer) {
  writer.WriteString(kElementName, data.GetElementName());
  if (data.GetParamVersion().valid()) writer.WriteUInt(kParamVersion, data.GetParamVersion().get());
  for (const auto& entry : data.GetParams()) {
    switch (entry.second.which()) {
      case kParamFloat:
        writer.WriteFloat(entry.first, boost::get<float>(entry.second));
        break;
      case kParamBool:
        writer.WriteBool(entry.first, boost::get<bool>(entry.second));
        break;
      case kParamEnum:
        writer.WriteUInt(entry.first, boost::get<unsigned>(entry.second));
        break;
    }
  }
  if (!data.ExtraBytes().empty()) writer.WriteData(kExtraBytes, data.ExtraBytes());
}

// ---- Applying and comparing ----

void LoadParamData(Element& element, ElementParamData& data) {
  if (!(data.GetElementName() == element.GetName())) return;
  if (!data.GetParamVersion().valid()) return;
  if (element.GetParamVersion() != data.GetParamVersion().get()) element.UpgradeParamData(data);
  element.BeginParamChanges();
  try {
    for (const auto& entry : data.GetParams()) {
      if (element.GetParamInfo(entry.first).GetSerializeMode() != ParamAttributes::kSaveWithState) continue;
      element.SetStoredParamValue(kUIThread, entry.first, entry.second);
    }
    if (!data.ExtraBytes().empty())
      element.SetExtraBytes(data.ExtraBytes().data(), static_cast<unsigned>(data.ExtraBytes().size()));
  } catch (...) {
    element.EndParamChanges();
    throw;
  }
  element.EndParamChanges();
}

std::pair<bool, bool> CompareParamData(Element& element, const ElementParamData& record, float tolerance) {
  if (!(record.GetElementName() == element.GetName()) || !record.GetParamVersion().valid()) return {false, false};
  // An older record is compared as it loads.
  std::unique_ptr<ElementParamData> upgraded;
  if (element.GetParamVersion() != record.GetParamVersion().get()) {
    upgraded.reset(new ElementParamData(record));
    element.UpgradeParamData(*upgraded);
  }
  const ElementParamData& data = upgraded ? *upgraded : record;
  for (const auto& entry : data.GetParams()) {
    if (element.GetParamInfo(entry.first).GetSerializeMode() != ParamAttributes::kSaveWithState) continue;
    bool equal = true;
    switch (entry.second.which()) {
      case kParamFloat: {
        const float current = element.GetFloatParamValue(kUIThread, entry.first);
        const float stored = boost::get<float>(entry.second);
        equal = std::fabs(current - stored) <= tolerance;  // false for NaN
        break;
      }
      case kParamBool:
        equal = element.GetBoolParamValue(kUIThread, entry.first) == boost::get<bool>(entry.second);
        break;
      case kParamEnum:
        equal = element.GetEnumParamValue(kUIThread, entry.first) == boost::get<unsigned>(entry.second);
        break;
    }
    if (!equal) return {false, true};
  }
  const unsigned n = element.GetExtraBytesSize();
  if (data.ExtraBytes().size() != n) return {false, true};
  if (n == 0) return {true, true};
  std::vector<uint8_t> bytes(n, 0);
  element.GetExtraBytes(bytes.data());
  return {bytes == data.ExtraBytes(), true};
}

}  // namespace DSP
