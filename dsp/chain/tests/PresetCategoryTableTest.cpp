#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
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

// A walk over one element's parameters in their order finds what a lookup
// finds, whatever names the neighbouring elements have and whichever
// parameters the walk passes over.
TEST(PresetCategoryTable, WalkOverAnElementFindsWhatLookupsFind) {
  PresetMetadataBase table;
  const char* const elements[] = {"Equalize", "Equalizer", "Equalizer 2", "Maximizer", ""};
  const char* const params[] = {"", "A", "Band 1 Gain", "Band 1 Gain Locked", "Band 10 Gain", "Band 2 Gain", "Z"};
  // Every other parameter, shifted per element, has a category; one has an
  // entry without a category.
  int n = 0;
  for (const char* e : elements)
    for (const char* p : params)
      if (++n % 2) table.setParamCategory(String(e), String(p), String(std::to_string(n).c_str()));
  table.setParamCategory(String("Maximizer"), String("Band 2 Gain"), PresetMetadataBase::OptionalCategory());
  table.setParamCategory(String(), String("A"), String("null element"));

  std::vector<String> names;  // in parameter-map order
  {
    std::map<String, int> sorted;
    for (const char* p : params) sorted[String(p)] = 0;
    for (const auto& entry : sorted) names.push_back(entry.first);
  }
  std::vector<String> elementNames;
  for (const char* e : elements) elementNames.push_back(String(e));
  elementNames.push_back(String());
  elementNames.push_back(String("Absent"));
  for (const String& element : elementNames)
    for (size_t stride = 1; stride <= 3; ++stride) {
      PresetMetadataBase::ParamCategoryWalk walk(table, element);
      for (size_t i = stride - 1; i < names.size(); i += stride) {
        const PresetMetadataBase::OptionalCategory* found = walk.find(names[i]);
        const std::string where = "(" + element.StdString() + (element.IsNull() ? "<null>" : "") + ", " +
                                  names[i].StdString() + ") stride " + std::to_string(stride);
        ASSERT_EQ(found != nullptr, table.hasParamCategory(element, names[i])) << where;
        EXPECT_EQ(text(found ? *found : PresetMetadataBase::OptionalCategory()),
                  text(table.getParamCategory(element, names[i])))
            << where;
      }
    }
}

}  // namespace
}  // namespace Preset
