/*
 * Converts a set of typed style properties to and from JSON text. Entries are keyed by class name
 * and property name, and each holds a value with its type name. Loading walks the classes and
 * their properties, has the serializer turn each text into a value, and stores it through
 * setProperty; writing runs the other way and regroups the entries by class. Both directions give
 * up at the first value the serializer can't convert.
 */
#include "TsBase/Util/StyleSheet.h"

#include <json/json.h>

#include <exception>
#include <string>

namespace Util {

namespace {

// A member's text: present, not null and a scalar; unset otherwise.
checked_value<String> memberText(const Json::Value& object, const char* name) {
  // The callers check isObject first, because jsoncpp throws when isMember is asked of a scalar or
  // an array.
  if (!object.isMember(name)) return checked_value<String>();
  const Json::Value& v = object[name];
  if (v.isNull() || v.isArray() || v.isObject()) return checked_value<String>();
  // Numbers and booleans pass too, as their text: 12 gives "12" and true gives "true".
  return checked_value<String>(String(v.asString()));
}

}  // namespace

// Properties are stored as they are read, on top of the entries already held; nothing is cleared
// first.
bool StyleSheet::load(const String& json, const PropertySerializer& serializer) {
  try {
    Json::Value root;
    Json::Reader reader;
    const std::string text = json.StdString();
    if (!reader.parse(text, root, false)) return false;
    if (!root.isObject() || !root.isMember("Classes")) return false;
    const Json::Value& classes = root["Classes"];
    if (!classes.isArray()) return false;
    for (const Json::Value& styleClass : classes) {
      if (!styleClass.isObject()) return false;
      checked_value<String> className = memberText(styleClass, "ClassName");
      if (!className.valid() || !styleClass.isMember("Properties")) return false;
      const Json::Value& properties = styleClass["Properties"];
      // A null Properties counts as an empty list. Such a class stores no entry, so toJSON won't
      // write it back.
      if (!properties.isArray() && !properties.isNull()) return false;
      for (const Json::Value& property : properties) {
        if (!property.isObject()) return false;
        checked_value<String> name = memberText(property, "PropertyName");
        checked_value<String> type = memberText(property, "PropertyType");
        checked_value<String> valueText = memberText(property, "Value");
        if (!name.valid() || !type.valid() || !valueText.valid()) return false;
        boost::any value = serializer.deserialize(type.get(), valueText.get());
        if (value.empty()) return false;
        setProperty(className.get(), name.get(), type.get(), value);
      }
    }
    return true;
  } catch (const std::exception&) {
    // jsoncpp throws on documents nested too deeply and on misuse of values.
    return false;
  }
}

checked_value<String> StyleSheet::toJSON(const PropertySerializer& serializer) const {
  Json::Value classes(Json::arrayValue);
  Json::Value* current = nullptr;
  const String* currentName = nullptr;
  for (const auto& item : entries_) {
    const String& className = item.first.first;
    // Starts a new class object whenever the name changes, so entries of one class must be
    // adjacent in entries_. Keys (A,x), (A,y), (B,x) give two objects, the first with two
    // properties.
    if (!currentName || *currentName != className) {
      Json::Value styleClass(Json::objectValue);
      styleClass["ClassName"] = className.StdString();
      styleClass["Properties"] = Json::Value(Json::arrayValue);
      current = &classes.append(styleClass);
      currentName = &className;
    }
    checked_value<String> text = serializer.serialize(item.second.typeName, item.second.value);
    if (!text.valid()) return checked_value<String>();
    Json::Value property(Json::objectValue);
    property["PropertyName"] = item.first.second.StdString();
    property["PropertyType"] = item.second.typeName.StdString();
    property["Value"] = text.get().StdString();
    (*current)["Properties"].append(property);
  }
  Json::Value root(Json::objectValue);
  // current points into classes, so the array is copied into root only after the last append.
  root["Classes"] = classes;
  Json::FastWriter writer;
  return checked_value<String>(String(writer.write(root)));
}

void StyleSheet::setProperty(const String& className, const String& propertyName, const String& typeName,
                             const boost::any& value) {
  // Creates the entry if the key is new; otherwise the later value and type replace the earlier
  // ones.
  Entry& entry = entries_[Key(className, propertyName)];
  entry.value = value;
  entry.typeName = typeName;
}

checked_value<boost::any> StyleSheet::findProperty(const String& className, const String& propertyName) const {
  auto it = entries_.find(Key(className, propertyName));
  if (it == entries_.end()) return checked_value<boost::any>();
  return checked_value<boost::any>(it->second.value);
}

}  // namespace Util
