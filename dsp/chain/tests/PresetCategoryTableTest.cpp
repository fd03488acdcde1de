#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "dsp/chain/PresetMetadata.h"

namespace Preset {
namespace {

std::string text(const PresetMetadataBase::OptionalCategory& category) {
  return category ? "\"" + category->StdString() + "\"" : std::string("none");
}

// The lookups answer what the ordered table holds, for every key asked,
// after each change and in copies.
void expectLookupsMatchTable(const PresetMetadataBase& table, const std::vector<ParamKey>& keys, const char* step) {
  const auto& entries = table.getParamCategories();
  for (const ParamKey& key : keys) {
    auto it = entries.find(key);
    const PresetMetadataBase::OptionalCategory expected =
        it == entries.end() ? PresetMetadataBase::OptionalCategory() : it->second;
    const std::string where = std::string(step) + ": (" + key.first.StdString() + ", " + key.second.StdString() +
                              (key.first.IsNull() ? ") null element" : ")");
    EXPECT_EQ(text(table.getParamCategory(key.first, key.second)), text(expected)) << where;
    EXPECT_EQ(table.hasParamCategory(key.first, key.second), it != entries.end()) << where;
  }
}

TEST(PresetCategoryTable, LookupsFollowEveryChange) {
  const std::vector<ParamKey> keys = {{String("Equalizer"), String("Band 1 Gain")},
                                      {String("Equalizer"), String("Band 1 Gai")},
                                      {String("Equalize"), String("rBand 1 Gain")},
                                      {String("Maximizer"), String("Ceiling")},
                                      {String(""), String("Ceiling")},
                                      {String(), String("Ceiling")},
                                      {String("Global"), String("Global Bypass")}};
  auto table = std::make_unique<PresetMetadataBase>();
  expectLookupsMatchTable(*table, keys, "empty");

  struct Step {
    const char* what;
    void (*apply)(PresetMetadataBase&);
  };
  const Step steps[] = {
      {"set", [](PresetMetadataBase& t) { t.setParamCategory(String("Equalizer"), String("Band 1 Gain"), String("EQ")); }},
      {"set empty element", [](PresetMetadataBase& t) { t.setParamCategory(String(""), String("Ceiling"), String("X")); }},
      {"set null element", [](PresetMetadataBase& t) { t.setParamCategory(String(), String("Ceiling"), String("Y")); }},
      {"set again", [](PresetMetadataBase& t) { t.setParamCategory(String("Equalizer"), String("Band 1 Gain"), String("EQ2")); }},
      {"set to none",
       [](PresetMetadataBase& t) {
         t.setParamCategory(String("Maximizer"), String("Ceiling"), PresetMetadataBase::OptionalCategory());
       }},
      {"exclude", [](PresetMetadataBase& t) { t.excludeParam(String("Equalizer"), String("Band 1 Gain")); }},
      {"exclude empty element", [](PresetMetadataBase& t) { t.excludeParam(String(""), String("Ceiling")); }},
      {"set after exclude", [](PresetMetadataBase& t) { t.setParamCategory(String("Equalizer"), String("Band 1 Gain"), String("Z")); }},
  };
  for (const Step& step : steps) {
    step.apply(*table);
    expectLookupsMatchTable(*table, keys, step.what);
  }
  ASSERT_EQ(table->getParamCategories().size(), 3u);

  // A copy answers on its own once the table it came from changes or is gone.
  PresetMetadataBase copy(*table);
  PresetMetadataBase assigned;
  assigned = *table;
  table->excludeParam(String("Equalizer"), String("Band 1 Gain"));
  table->setParamCategory(String(), String("Ceiling"), String("W"));
  expectLookupsMatchTable(*table, keys, "original after copying");
  table.reset();
  for (const PresetMetadataBase* each : {&copy, &assigned}) {
    expectLookupsMatchTable(*each, keys, "copy");
    EXPECT_EQ(text(each->getParamCategory(String("Equalizer"), String("Band 1 Gain"))), "\"Z\"");
    EXPECT_EQ(text(each->getParamCategory(String(), String("Ceiling"))), "\"Y\"");
  }
}

}  // namespace
}  // namespace Preset
