#pragma once

#include <map>
#include <set>

#include <boost/any.hpp>

#include "TsBase/Util/String.h"

namespace Controller {

// Named access to published things (parameters, controllers, nested
// publishers) by key and by '.'-separated key path. Values are boost::any,
// as a rule holding a pointer; a nested publisher is published as a
// KeyValueCoding pointer (exactly that type).
//
// Publishers are never destroyed through this interface.
class KeyValueCoding {
 public:
  // The value published under key; empty when there is none.
  virtual boost::any getValueForKey(const String& key);
  // Splits the path at its first '.', looks the head up and hands the tail to
  // the nested publisher found there; empty when the walk cannot go on.
  virtual boost::any getValueForKeyPath(const String& keyPath);
  // The keys under which this object publishes values.
  virtual std::set<String> getAllKeys();

 protected:
  KeyValueCoding() = default;
  KeyValueCoding(const KeyValueCoding&) = default;
  KeyValueCoding& operator=(const KeyValueCoding&) = default;
  ~KeyValueCoding() = default;
};

// A publisher backed by an ordered map; fill it with the map's own inserts.
class KeyValueCodingMap : public KeyValueCoding, public std::map<String, boost::any> {
 public:
  KeyValueCodingMap() = default;
  ~KeyValueCodingMap() = default;

  boost::any getValueForKey(const String& key) override;
  std::set<String> getAllKeys() override;
};

}  // namespace Controller
