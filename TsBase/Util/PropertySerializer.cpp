/*
 * Holds a writer and a reader for each type name in two maps that are filled together, and runs
 * the matching one on request. The stored functions already check the held type, so the lookups
 * here deal only with unknown names.
 */
#include "TsBase/Util/PropertySerializer.h"

#include "TsBase/Util/PropertyDiagnostic.h"

namespace Util {

bool PropertySerializer::registerFunctions(const String& typeName, const SerializeFunction& serialize,
                                           const DeserializeFunction& deserialize) {
  // Both maps are checked before either is written, so a refusal leaves the first registration
  // whole.
  if (serializers_.count(typeName) || deserializers_.count(typeName)) return false;
  serializers_[typeName] = serialize;
  deserializers_[typeName] = deserialize;
  return true;
}

checked_value<String> PropertySerializer::serialize(const String& typeName, const boost::any& value) const {
  auto it = serializers_.find(typeName);
  // An unknown name is answered quietly here, whereas deserialize also reports it.
  if (it == serializers_.end()) return checked_value<String>();
  return it->second(value);
}

boost::any PropertySerializer::deserialize(const String& typeName, const String& text) const {
  auto it = deserializers_.find(typeName);
  if (it == deserializers_.end()) {
    reportPropertyDiagnostic(
        String("Could not find deserialization function for property of type \"%2\"").Arg(typeName));
    return boost::any();
  }
  return it->second(text);
}

const std::vector<String>* PropertySerializer::getEnumValueNames(const String& typeName) const {
  auto it = enumValueNames_.find(typeName);
  return it == enumValueNames_.end() ? nullptr : &it->second;
}

}  // namespace Util
