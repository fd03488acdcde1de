#pragma once

#include <map>
#include <utility>

#include <boost/any.hpp>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/DemangledTypeName.h"
#include "TsBase/Util/PropertyDiagnostic.h"
#include "TsBase/Util/PropertySerializer.h"
#include "TsBase/Util/String.h"

namespace Util {

// Property defaults per style class: for (class name, property name) a typed
// value and the type name it was read under. Filled from a JSON document
// {"Classes": [{"ClassName", "Properties": [{"PropertyName", "PropertyType",
// "Value"}]}]}.
class StyleSheet {
 public:
  struct Entry {
    boost::any value;
    String typeName;
  };

  StyleSheet() = default;
  StyleSheet(const StyleSheet&) = delete;
  StyleSheet& operator=(const StyleSheet&) = delete;

  // True when every class and property was read; on failure the entries read
  // before it stay.
  bool load(const String& json, const PropertySerializer& serializer);
  // The whole sheet as compact JSON; unset when a value cannot be written.
  checked_value<String> toJSON(const PropertySerializer& serializer) const;

  void setProperty(const String& className, const String& propertyName, const String& typeName,
                   const boost::any& value);
  // A copy of the entry's value; unset when there is none.
  checked_value<boost::any> findProperty(const String& className, const String& propertyName) const;

  // The entry's value as a T; unset when there is none or it holds another type.
  template <typename T>
  checked_value<T> getProperty(const String& className, const String& propertyName) const {
    auto it = entries_.find(Key(className, propertyName));
    if (it == entries_.end()) return checked_value<T>();
    const boost::any& value = it->second.value;
    if (anyHoldsType<T>(value)) return checked_value<T>(anyValue<T>(value));
    reportPropertyDiagnostic(String("Stylesheet was asked for property %1 on class %2 as type %3 but it had type %4")
                                 .Arg(propertyName)
                                 .Arg(className)
                                 .Arg(demangledTypeName(typeid(T)))
                                 .Arg(demangledTypeName(value.type())));
    return checked_value<T>();
  }

  size_t size() const { return entries_.size(); }

 private:
  using Key = std::pair<String, String>;
  std::map<Key, Entry> entries_;
};

}  // namespace Util
