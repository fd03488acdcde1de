/*
 * Looks up published values by key or dotted path, with a base class that publishes nothing and a
 * map-backed version.
 */
#include "controller/KeyValueCoding.h"

namespace Controller {

boost::any KeyValueCoding::getValueForKey(const String&) { return boost::any(); }

boost::any KeyValueCoding::getValueForKeyPath(const String& keyPath) {
  const checked_value<unsigned> dot = keyPath.Find('.', 0, true);
  if (!dot.valid()) return getValueForKey(keyPath);

  const String head = keyPath.Left(dot.get());
  // For "a.b.c" the dot is at 1 and the tail is the last 5 - 1 - 1 = 3 characters, "b.c", which
  // the nested publisher splits again.
  const String tail = keyPath.Right(keyPath.Length() - dot.get() - 1);
  const boost::any found = getValueForKey(head);
  // Only a value held exactly as a KeyValueCoding pointer continues the walk.
  if (KeyValueCoding* const* nested = boost::any_cast<KeyValueCoding*>(&found)) {
    if (*nested) return (*nested)->getValueForKeyPath(tail);
  }
  return boost::any();
}

std::set<String> KeyValueCoding::getAllKeys() { return std::set<String>(); }

boost::any KeyValueCodingMap::getValueForKey(const String& key) {
  const auto it = find(key);
  return it == end() ? boost::any() : it->second;
}

std::set<String> KeyValueCodingMap::getAllKeys() {
  std::set<String> keys;
  // The map is already in key order, so the end is the right hint for each insert.
  for (const auto& entry : *this) keys.insert(keys.end(), entry.first);
  return keys;
}

}  // namespace Controller
