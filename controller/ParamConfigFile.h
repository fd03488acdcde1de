#pragma once

#include "TsBase/Util/ConfigFile.h"
#include "TsBase/Util/Signal.h"
#include "controller/ParamMemory.h"

namespace Controller {

// Memory parameters tied to one key of a preferences store: the stored value
// is loaded (clamped by set, as one gesture) when the parameter is made and
// written back when it is destroyed. A null store makes a plain memory
// parameter. The store is not owned and must outlive the parameter.

class BoolParamConfigFile : public BoolParamMemory {
 public:
  // With writeOnChange every change is also stored at once.
  BoolParamConfigFile(bool initial, Util::ConfigFile* store, String key, bool writeOnChange);
  ~BoolParamConfigFile() override;

  // Reads the stored value again (the default as fallback).
  void reload();
  // Stores the current value.
  void save();

 private:
  void onValueChanged();

  Util::ConfigFile* store_;
  String key_;
  bool writeOnChange_;
  ScopedConnection connection_;
};

class EnumParamConfigFile : public EnumParamMemory {
 public:
  EnumParamConfigFile(unsigned int initial, value_range<unsigned int> range, const std::vector<String>& names,
                      Util::ConfigFile* store, String key);
  ~EnumParamConfigFile() override;

  void reload();
  void save();

 private:
  Util::ConfigFile* store_;
  String key_;
};

class FloatParamConfigFile : public FloatParamMemory {
 public:
  FloatParamConfigFile(Util::ConfigFile* store, String key, float initial, value_range<float> range);
  ~FloatParamConfigFile() override;

  void reload();
  void save();

 private:
  Util::ConfigFile* store_;
  String key_;
};

}  // namespace Controller
