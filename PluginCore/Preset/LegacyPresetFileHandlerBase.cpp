#include "PluginCore/Preset/LegacyPresetFileHandlerBase.h"

#include <tinyxml.h>

#include "PluginCore/Preset/PresetFileBase.h"
#include "TsBase/Util/Base64.h"

namespace Preset {
namespace {

String Attr(const TiXmlElement& e, const char* name) {
  const char* v = e.Attribute(name);
  return v ? String(v) : String("");
}

const TiXmlElement* NextNamed(const TiXmlNode* node, const char* name) {
  for (const TiXmlNode* n = node->NextSibling(name); n; n = n->NextSibling(name))
    if (const TiXmlElement* e = n->ToElement()) return e;
  return nullptr;
}

}  // namespace

void LegacyPresetFileHandlerBase::readCategories(const TiXmlElement& root, int) {
  for (auto& category : file->getData().categories) {
    if (!category.second) continue;
    const TiXmlNode* node = root.FirstChild(category.first.CStr());
    if (!node) {
      if (isLegacyCategoryRequired(category.first))
        TS_THROW(Exception::Parse, String("Missing category: ") + category.first);
      category.second = false;
      continue;
    }
    const TiXmlElement* element = node->ToElement();
    if (!element) TS_THROW(Exception::Parse, String("Category was not a valid XML element."));
    category.second = Attr(*element, "Enabled") == "1";
    currentCategory = category.first;
    beginCategory(category.first);
    readParams(*element);
    readStateBlocks(*element);
  }
  currentCategory = String("");
}

void LegacyPresetFileHandlerBase::readParams(const TiXmlElement& category) {
  const TiXmlNode* node = category.FirstChild("Param");
  while (node) {
    const TiXmlElement* e = node->ToElement();
    if (!e) TS_THROW(Exception::Parse, String("%1 was not a valid XML element.").Arg("Param"));
    const String elementID = Attr(*e, "ElementID");
    if (elementID.IsEmpty()) TS_THROW(Exception::Parse, String("Invalid element ID."));
    const String mapped = mapElementID(elementID);
    const String paramID = Attr(*e, "ParamID");
    if (paramID.IsEmpty()) TS_THROW(Exception::Parse, String("Invalid parameter ID."));
    const String text = Attr(*e, "Value");
    const checked_value<double> asDouble = text.ToDouble();
    const float asFloat = asDouble.valid() ? static_cast<float>(asDouble.get()) : 0.0f;
    const bool asBool = text == "1";
    const checked_value<int> asInt = text.ToInt(10);

    unsigned legacy = 0;
    if (!findLegacyParam(mapped, elementID, paramID, legacy)) break;
    const bool special = isSpecialParam(legacy);
    unsigned current = 0;
    if (mapParamIndex(legacy, current)) {
      if (special)
        setSpecialParam(current, asBool, asInt.value_or(0), asFloat);
      else
        setParamFromText(current, text);
    } else {
      dropParam(legacy);
    }
    node = NextNamed(e, "Param");
  }
}

void LegacyPresetFileHandlerBase::readStateBlocks(const TiXmlElement& category) {
  const TiXmlNode* node = category.FirstChild("ExtraBytes");
  while (node) {
    const TiXmlElement* e = node->ToElement();
    if (!e) TS_THROW(Exception::Parse, String("%1 was not a valid XML element.").Arg("ExtraBytes"));
    std::vector<uint8_t> bytes;
    Util::Base64Decode(Attr(*e, "Data"), bytes);
    const String elementID = Attr(*e, "ElementID");
    if (elementID.IsEmpty()) TS_THROW(Exception::Parse, String("Invalid element ID."));
    String name;
    if (!mapStateElement(elementID, name)) break;
    if (!takeStateBlock(name, bytes)) replaceStateBytes(name, bytes);
    node = NextNamed(e, "ExtraBytes");
  }
}

void LegacyPresetFileHandlerBase::setParamFromText(unsigned current, const String& text) {
  file->setParamValueText(getParamElementName(current), getParamName(current), text);
}

void LegacyPresetFileHandlerBase::setFloatParam(unsigned current, float value) {
  file->setFloatParam(getParamElementName(current), getParamName(current), value);
}

void LegacyPresetFileHandlerBase::setBoolParam(unsigned current, bool value) {
  file->setBoolParam(getParamElementName(current), getParamName(current), value);
}

void LegacyPresetFileHandlerBase::setUIntParam(unsigned current, uint32_t value) {
  file->setUIntParam(getParamElementName(current), getParamName(current), value);
}

void LegacyPresetFileHandlerBase::setFloatParam(const String& element, const String& param, float value) {
  file->setFloatParam(element, param, value);
}

void LegacyPresetFileHandlerBase::setBoolParam(const String& element, const String& param, bool value) {
  file->setBoolParam(element, param, value);
}

void LegacyPresetFileHandlerBase::setUIntParam(const String& element, const String& param, uint32_t value) {
  file->setUIntParam(element, param, value);
}

void LegacyPresetFileHandlerBase::getFloatParam(const String& element, const String& param, float& out) const {
  file->getFloatParam(element, param, out);
}

void LegacyPresetFileHandlerBase::getBoolParam(const String& element, const String& param, bool& out) const {
  file->getBoolParam(element, param, out);
}

void LegacyPresetFileHandlerBase::getUIntParam(const String& element, const String& param, uint32_t& out) const {
  file->getUIntParam(element, param, out);
}

ExtraBytesRecord* LegacyPresetFileHandlerBase::findStateRecord(const String& element) {
  auto& records = file->getData().extraBytes;
  auto it = records.find(element);
  return it == records.end() ? nullptr : &it->second;
}

ExtraBytesRecord* LegacyPresetFileHandlerBase::addStateRecord(const String& element, const String& category) {
  auto& records = file->getData().extraBytes;
  auto it = records.find(element);
  if (it == records.end()) {
    ExtraBytesRecord record;
    record.category = category;
    it = records.emplace(element, record).first;
  }
  return &it->second;
}

void LegacyPresetFileHandlerBase::replaceStateBytes(const String& element, const std::vector<uint8_t>& bytes) {
  ExtraBytesRecord* record = findStateRecord(element);
  if (!record) record = addStateRecord(element, currentCategory);
  record->bytes = bytes;
}

checked_value<uint32_t> LegacyPresetFileHandlerBase::convertEnumValue(const String& element, const String& param,
                                                                       uint32_t oldValue,
                                                                       const std::vector<String>& oldLabels) const {
  if (oldValue >= oldLabels.size()) return checked_value<uint32_t>();
  auto it = file->getData().params.find(ParamKey(element, param));
  if (it == file->getData().params.end()) return checked_value<uint32_t>();
  const UIntParamRecord* record = boost::get<UIntParamRecord>(&it->second);
  if (!record || !record->handle) return checked_value<uint32_t>();
  const value_range<unsigned> range = record->handle.GetRange();
  for (unsigned v = range.min; v <= range.max; ++v) {
    if (record->handle.GetLabel(v) == oldLabels[oldValue]) return checked_value<uint32_t>(v);
    if (v == range.max) break;
  }
  return checked_value<uint32_t>();
}

}  // namespace Preset
