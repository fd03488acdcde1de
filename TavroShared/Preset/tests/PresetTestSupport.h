#pragma once

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "PluginCore/Preset/PresetFileBase.h"
#include "dsp/chain/PresetMetadata.h"

namespace PresetTest {

// A parameter object with a fixed range and default.
template <typename T, typename Base = DSP::ElementParamImplBase<T>>
class RangeParam : public Base {
 public:
  RangeParam(const String& name, T lo, T hi, T def) : name_(name), range_(lo, hi), default_(def), value_(def) {}
  T GetValue(DSP::ElementThreadID) const override { return value_; }
  bool SetValue(DSP::ElementThreadID, const T& v, DSP::ParamValueSource source) override {
    value_ = v;
    lastSource = source;
    return true;
  }
  value_range<T> GetRange() const override { return range_; }
  T GetDefault() const override { return default_; }
  // The source of the last value set.
  DSP::ParamValueSource lastSource;
  DSP::ParamAttributes& GetAttributes() override { return attributes_; }
  void BeginGesture() override {}
  void EndGesture() override {}
  DSP::ElementDispatcher* GetElement() const override { return nullptr; }
  String GetName() const override { return name_; }

 private:
  String name_;
  value_range<T> range_;
  T default_;
  T value_;
  DSP::ParamAttributes attributes_;
};

class RangeEnum : public RangeParam<unsigned, DSP::ElementParamEnumImplBase> {
 public:
  using RangeParam::RangeParam;
  String GetLabel(unsigned) const override { return String(); }
};

// A preset file of type "TestPreset", version 1, product version 7000, with
// categories "EQ" and "Global" and a small set of parameters.
class TestPresetFile : public Preset::PresetFileBase {
 public:
  TestPresetFile() { resetToDefaults(); }

  Preset::PresetDSPInterfaceBase* getDSPInterface() override { return nullptr; }
  Preset::PresetMetadataBase* getMetadata() override { return nullptr; }
  String getPresetType() override { return String("Tavro7App"); }
  int getPluginVersion() override { return 7000; }
  int getPluginBuild() override { return 1299; }
  int getPresetVersion() override { return 1; }
  bool isValidPresetVersion(checked_value<int> v) override { return v.valid() && unsigned(v.get()) <= 1u; }
  bool isValidPluginVersion(checked_value<int> v) override { return v.valid() && v.get() == 7000; }
  bool isValidPresetType(const String& n) override { return n == "Tavro7App"; }
  Util::ConfigFile* getPreferences() override { return nullptr; }

  Preset::PresetData getDefaultPresetData() override {
    Preset::PresetData d;
    d.categories[String("EQ")] = true;
    d.categories[String("Global")] = true;
    Preset::FloatParamRecord gain;
    gain.handle = DSP::ElementParam<float>(std::make_shared<RangeParam<float>>(String("Gain"), -24.0f, 24.0f, 0.5f));
    gain.value = 0.5f;
    gain.category = String("EQ");
    d.params[Preset::ParamKey(String("Equalizer"), String("Gain"))] = gain;
    Preset::BoolParamRecord on;
    on.handle = DSP::ElementParam<bool>(std::make_shared<RangeParam<bool>>(String("Enable"), false, true, false));
    on.category = String("EQ");
    d.params[Preset::ParamKey(String("Equalizer"), String("Enable"))] = on;
    Preset::UIntParamRecord mode;
    mode.handle = DSP::ElementParamEnum(std::make_shared<RangeEnum>(String("Mode"), 0u, 4u, 1u));
    mode.value = 1;
    mode.category = String("Global");
    d.params[Preset::ParamKey(String("Global"), String("Mode"))] = mode;
    Preset::ExtraBytesRecord chain;
    chain.category = String("Global");
    d.extraBytes[String("ElementChain")] = chain;
    return d;
  }
};

// A fresh folder under /tmp, removed with its files at the end.
class TempFolder {
 public:
  TempFolder() {
    char tmpl[] = "/tmp/tspreset-XXXXXX";
    path_ = mkdtemp(tmpl);
  }
  ~TempFolder() { std::system(("rm -rf '" + path_ + "'").c_str()); }
  std::string File(const std::string& name) const { return path_ + "/" + name; }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

inline std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

inline void WriteText(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

}  // namespace PresetTest
