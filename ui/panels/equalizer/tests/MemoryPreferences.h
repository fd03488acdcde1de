#pragma once

// A preferences store that keeps its integers (and so its bools) and its
// texts in memory, for the panel tests.
#include <map>
#include <string>

#include "TsBase/Util/ConfigFile.h"

namespace eq_panel_test {

class MemoryPreferences : public Util::ConfigFile {
 public:
  explicit MemoryPreferences(const char* domain = "com.tessaly.equalizer-panel-test") : ConfigFile(String(domain)) {}
  int GetInt(const String& key, int def) const override {
    auto it = ints.find(key.StdString());
    return it == ints.end() ? def : it->second;
  }
  bool SetInt(const String& key, int value) override {
    ints[key.StdString()] = value;
    return true;
  }
  // The base's SetBool stores through SetInt; read bools from there too.
  bool GetBool(const String& key, bool def) const override {
    auto it = ints.find(key.StdString());
    return it == ints.end() ? def : it->second != 0;
  }
  String GetString(const String& key, const String& def) const override {
    auto it = strings.find(key.StdString());
    return it == strings.end() ? def : it->second;
  }
  void SetString(const String& key, const String& value) override { strings[key.StdString()] = value; }
  std::map<std::string, int> ints;
  std::map<std::string, String> strings;
};

}  // namespace eq_panel_test
