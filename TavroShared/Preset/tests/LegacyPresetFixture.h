#pragma once

// The product's preset file over a small chain of named elements with the
// application's categories and a plug-in hosting layer, so that current
// files and every older form (with its conversions) are read as the
// application reads them.

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "PluginCore/Preset/PresetFile.h"
#include "dsp/chain/PresetMetadata.h"
#include "dsp/element/tests/ElementTestSupport.h"

namespace PresetTest {

// An element with the named float, bool and enum parameters (enums 0..3,
// default 0).
class NamedElement : public DSP::ElementDispatcher {
 public:
  NamedElement(DSP::ElementHost* host, const char* name, const std::vector<std::string>& floats,
               const std::vector<std::string>& bools, const std::vector<std::string>& enums)
      : ElementDispatcher(host, String(name), DSP::kChannelConfigStereo, 0, 0, 48000.0f, 1),
        floats_(floats.size()), bools_(bools.size()), enums_(enums.size()) {
    unsigned index = 0;
    for (size_t i = 0; i < floats.size(); ++i)
      registerFloatParam(index++, String(floats[i]), value_range<float>(-100000.0f, 100000.0f), 0.0f, &floats_[i]);
    for (size_t i = 0; i < bools.size(); ++i) registerBoolParam(index++, String(bools[i]), false, &bools_[i]);
    for (size_t i = 0; i < enums.size(); ++i)
      registerEnumParam(index++, String(enums[i]), value_range<unsigned>(0, 3), 0, nullptr, &enums_[i]);
    finishParamRegistration();
  }

 private:
  std::deque<float> floats_;
  std::deque<bool> bools_;
  std::deque<unsigned> enums_;
};

class TableInterface : public Preset::PresetDSPInterfaceBase {
 public:
  explicit TableInterface(Preset::PresetMetadataBase* table) : PresetDSPInterfaceBase(table, false) {}
  Preset::PresetElementTable GetElementTable() override { return elements; }
  Preset::PresetElementTable elements;
};

// The one known plug-in, "My Reverb".
inline String KnownPlugins(const String& name) { return name == "My Reverb" ? String("AU:rvb1") : String(); }

// "Band 1 <what>" .. "Band 6 <what>", then the same with "Aux: ".
inline std::vector<std::string> BandNames(const char* what) {
  std::vector<std::string> out;
  for (const char* prefix : {"", "Aux: "})
    for (int band = 1; band <= 6; ++band) out.push_back(std::string(prefix) + "Band " + std::to_string(band) + " " + what);
  return out;
}

// The application's categories over a few module elements.
struct LegacyChain {
  LegacyChain() : dsp(&table) {
    for (const char* c : {"Global", "Meters", "EQ", "EQ2", "Maximizer", "Exciter", "Dynamics", "Imager", "DynamicEQ",
                          "Plugin", "VintageLimiter", "VintageTape", "VintageEQ", "VintageCompressor"})
      table.addCategory(String(c));
    std::vector<std::string> dyn = BandNames("Frequency"), gains = BandNames("Gain");
    dyn.insert(dyn.end(), gains.begin(), gains.end());
    Add("Dynamic EQ", "DynamicEQ", dyn, BandNames("Enable"), {});
    Add("Maximizer", "Maximizer", {"Character", "Threshold", "Margin"}, {"Bypass", "Prevent Intersample Clipping"},
        {"Mode"});
    Add("Vintage Limiter", "VintageLimiter", {"Character", "Threshold", "Margin"}, {"Bypass", "True Peak"}, {});
    // Older documents name the crossover's Q by the alias the element keeps for it.
    Add("Dynamics", "Dynamics", {"Crossover Crossover Q"}, {}, {"Mode", "Aux: Mode"})
        ->AddParamAlias(String("Crossover Q"), String("Crossover Crossover Q"));
    Add("Equalizer", "EQ", {"Band 1 Gain", "Band 2 Gain"}, {}, {});
    Add("ElementChain", "Global", {}, {}, {});
  }
  NamedElement* Add(const char* name, const char* category, const std::vector<std::string>& floats,
                    const std::vector<std::string>& bools, const std::vector<std::string>& enums) {
    auto e = std::make_shared<NamedElement>(&host, name, floats, bools, enums);
    table.assignElementCategory(e.get(), String(name), String(category));
    dsp.elements[String(name)] = e;
    return e.get();
  }

  ElementTest::TestHost host;
  Preset::PresetMetadataBase table;
  TableInterface dsp;
  Preset::PluginIdentityLookup plugins = KnownPlugins;
};

}  // namespace PresetTest
