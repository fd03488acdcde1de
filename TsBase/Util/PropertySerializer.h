#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <tuple>
#include <typeinfo>
#include <unordered_map>
#include <utility>
#include <vector>

#include <boost/any.hpp>
#include <boost/function.hpp>

#include "TsBase/Util/ArrayRef.h"
#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/Fnv1a.h"
#include "TsBase/Util/String.h"

namespace Util {

class PropertyHolder;
class PropertyRecord;
class PendingPropertyNotification;

// True when the any holds a T, compared by the text of the type names (so
// that values made in another module still match).
template <typename T>
bool anyHoldsType(const boost::any& value) {
  return std::strcmp(value.type().name(), typeid(T).name()) == 0;
}

// The T held by an any; only after anyHoldsType<T> said yes.
template <typename T>
const T& anyValue(const boost::any& value) {
  return *boost::unsafe_any_cast<T>(&value);
}

// Hash of a String over its bytes.
struct StringBytesHash {
  size_t operator()(const String& s) const { return static_cast<size_t>(Fnv1a64(s.CStr(), s.Length())); }
};

// A (name, type name, text) triple of one property written as text.
using SerializedProperty = std::tuple<String, String, String>;

// Registry that turns property values into text and back, by type name.
class PropertySerializer {
 public:
  using SerializeFunction = boost::function<checked_value<String>(const boost::any&)>;
  using DeserializeFunction = boost::function<boost::any(const String&)>;

  PropertySerializer() = default;
  PropertySerializer(const PropertySerializer&) = delete;
  PropertySerializer& operator=(const PropertySerializer&) = delete;

  // Registers a value type under a type name; false, with nothing changed,
  // when the name is registered already.
  template <typename T>
  bool RegisterType(const String& typeName, boost::function<String(const T&)> writer,
                    boost::function<checked_value<T>(const String&)> reader) {
    // An empty function stays empty: calling it throws boost::bad_function_call.
    boost::function<checked_value<String>(const T&)> checkedWriter;
    if (writer) checkedWriter = [writer](const T& v) { return checked_value<String>(writer(v)); };
    return registerChecked<T>(typeName, checkedWriter, reader);
  }

  // Registers an enumeration whose value k is named names[k]; names are read
  // back ignoring ASCII case. False when the type name is registered already.
  template <typename T>
  bool RegisterNamedEnumType(const String& typeName, array_ref<const char* const> names) {
    std::vector<String> display;
    std::vector<String> match;
    display.reserve(names.size());
    match.reserve(names.size());
    for (const char* name : names) {
      display.push_back(String(name ? name : ""));
      match.push_back(display.back().ToLower());
    }
    boost::function<checked_value<String>(const T&)> writer = [display](const T& value) {
      const auto index = static_cast<uint32_t>(value);
      if (index >= display.size()) return checked_value<String>();
      return checked_value<String>(display[index]);
    };
    boost::function<checked_value<T>(const String&)> reader = [match](const String& text) {
      const String key = text.ToLower();
      for (size_t i = 0; i < match.size(); ++i)
        if (match[i] == key) return checked_value<T>(static_cast<T>(i));
      return checked_value<T>();
    };
    if (!registerChecked<T>(typeName, writer, reader)) return false;
    enumValueNames_[typeName] = display;
    return true;
  }

  // The value's text; unset when the type name is unknown or the value does
  // not hold the type's value type.
  checked_value<String> serialize(const String& typeName, const boost::any& value) const;
  // The value read from the text; empty when the type name is unknown or the
  // text does not read.
  boost::any deserialize(const String& typeName, const String& text) const;

  // The same two operations under the names the UI layer uses.
  checked_value<String> Serialize(const String& typeName, const boost::any& value) const {
    return serialize(typeName, value);
  }
  boost::any Deserialize(const String& typeName, const String& text) const { return deserialize(typeName, text); }

  bool hasSerializer(const String& typeName) const { return serializers_.count(typeName) != 0; }
  bool hasDeserializer(const String& typeName) const { return deserializers_.count(typeName) != 0; }
  // The value names of a named enumeration type, as registered; null for
  // any other type name.
  const std::vector<String>* getEnumValueNames(const String& typeName) const;
  const std::map<String, std::vector<String>>& getAllEnumValueNames() const { return enumValueNames_; }

  // Reads a property of a holder from text into its default. Invalid
  // notification on failure; see PropertyHolder.h.
  PendingPropertyNotification deserializeProperty(PropertyHolder& holder, const String& name,
                                                  const String& typeName, const String& text) const;
  // Writes one property's default as text; returns the property's persistent
  // flag (the outputs are filled also when it is clear), false when the
  // default cannot be written.
  bool serializeProperty(const std::pair<const String, PropertyRecord>& entry, String& name,
                         String& typeName, String& text) const;
  // Appends the triples of the holder's persistent properties; always true.
  bool serializeProperties(const PropertyHolder& holder, std::vector<SerializedProperty>& out) const;

 private:
  template <typename T>
  bool registerChecked(const String& typeName, boost::function<checked_value<String>(const T&)> writer,
                       boost::function<checked_value<T>(const String&)> reader) {
    SerializeFunction serialize;
    DeserializeFunction deserialize;
    if (writer)
      serialize = [writer](const boost::any& value) {
        if (!anyHoldsType<T>(value)) return checked_value<String>();
        return writer(anyValue<T>(value));
      };
    if (reader)
      deserialize = [reader](const String& text) {
        checked_value<T> v = reader(text);
        return v.valid() ? boost::any(v.get()) : boost::any();
      };
    return registerFunctions(typeName, serialize, deserialize);
  }
  bool registerFunctions(const String& typeName, const SerializeFunction& serialize,
                         const DeserializeFunction& deserialize);

  std::map<String, SerializeFunction> serializers_;
  std::unordered_map<String, DeserializeFunction, StringBytesHash> deserializers_;
  std::map<String, std::vector<String>> enumValueNames_;
};

}  // namespace Util
