/*
 * Pins down how the parameters and element states of a metering set are filed under the preset
 * categories Global and Meters. The first test looks up chosen names, the second walks the whole
 * set and counts what is covered and what is left out, and the third captures preset data through
 * PresetDSPSetInterface and checks that it holds the same selection. Each test builds its own Rig,
 * so a value changed in one does not reach the next. PresetMetadata is given a pointer to the
 * rig's set, so the rig is declared first and destroyed last.
 */
#include <gtest/gtest.h>

#include <set>

#include "PluginCore/Preset/PresetDSPOperations.h"
#include "PresetRig.h"
#include "Varnel/plugin/src/VarnelPlugin/DSP/PresetMetadata.h"

using PresetRig::Rig;
namespace VP = Preset::VarnelPlugin;

// Parameters are filed by element and name; the dirty flag, the plane
// parameters and those kept in the preferences stay out; lookups are exact.
TEST(VarnelPresetMetadata, FilesParametersUnderTheirCategory) {
  Rig rig;
  VP::PresetMetadata metadata(&rig.set());
  EXPECT_EQ(metadata.getCategories(), (std::set<String>{String("Global"), String("Meters")}));

  // One table drives both lookups: a null category means that isParamCovered must say false and
  // that getParamCategory must come back empty.
  struct Case {
    const char* element;
    const char* param;
    const char* category;  // null: not covered
  };
  const Case cases[] = {
      {"Global", "Level Type", "Global"},
      {"Global", "Vectorscope Mode", "Global"},
      {"Global", "Global Dirty Flag", nullptr},
      {"Global", "Global Opacity", nullptr},                // kept in the preferences
      {"Global", "Spectrogram Mouse Mode", nullptr},        // kept in the preferences
      {"State", "Orientation", "Meters"},
      {"State", "Spectrogram Showing Sondrels", "Meters"},
      {"State", "Plane 0 Source Type", nullptr},
      {"State", "Plane 3 Is Visible", nullptr},
      {"State", "Plane 7 Is Focus", nullptr},
      {"global", "Level Type", nullptr},
      {"Global", "level type", nullptr},
      {"No Such Element", "Level Type", nullptr},
  };
  for (const Case& c : cases) {
    const auto category = metadata.getParamCategory(String(c.element), String(c.param));
    EXPECT_EQ(metadata.isParamCovered(String(c.element), String(c.param)), c.category != nullptr)
        << c.element << " / " << c.param;
    if (c.category) {
      ASSERT_TRUE(category) << c.element << " / " << c.param;
      EXPECT_EQ(*category, String(c.category)) << c.element << " / " << c.param;
    } else {
      EXPECT_FALSE(category) << c.element << " / " << c.param;
    }
  }

  // Elements are filed apart from their parameters. "State" has no category as an element,
  // although its "Orientation" parameter belongs to Meters in the table above.
  const std::pair<const char*, const char*> states[] = {
      {"Global", "Global"}, {"Phase", "Meters"},          {"Spectrum", "Meters"}, {"Streaming Spectrogram", "Meters"},
      {"Spectrum State", "Meters"}, {"Audio Streamer", "Meters"}, {"Input/Output Level", "Meters"},
      {"State", nullptr},   {"Preset State", nullptr},    {"global", nullptr},    {"Nothing", nullptr}};
  for (const auto& s : states) {
    const auto category = metadata.getElementCategory(String(s.first));
    EXPECT_EQ(metadata.isElementCovered(String(s.first)), s.second != nullptr) << s.first;
    // Both sides turn "nothing" into "-", so one comparison covers a missing category and a wrong
    // one.
    EXPECT_EQ(category ? *category : String("-"), String(s.second ? s.second : "-")) << s.first;
  }
}

// Over the whole set: every state-kept parameter of the nine elements is
// covered under its element's category, except the 25 left out.
TEST(VarnelPresetMetadata, CoversEveryStateKeptParameterOfTheNineElements) {
  Rig rig;
  VP::PresetMetadata metadata(&rig.set());
  const auto& elements = rig.set().GetElements();
  ASSERT_EQ(elements.size(), 9u);
  unsigned left = 0, covered = 0;
  for (const auto& e : elements) {
    // Parameters of "Preset State" count as Global here, even though the element itself has no
    // category in the test above.
    const String expected = (e.first == "Global" || e.first == "Preset State") ? String("Global") : String("Meters");
    for (const auto& p : e.second->GetParamMapConst()) {
      const auto mode = DSP::GetHandleAttributes(p.second).GetSerializeMode();
      const auto category = metadata.getParamCategory(e.first, p.first);
      // A parameter that is not saved with the state must have no category. It is skipped before
      // the counters, so the 25 are state-kept parameters alone.
      if (mode != DSP::ParamAttributes::kSaveWithState) {
        EXPECT_FALSE(category) << e.first.CStr() << " / " << p.first.CStr();
        continue;
      }
      if (!category) {
        ++left;
        continue;
      }
      ++covered;
      EXPECT_EQ(*category, expected) << e.first.CStr() << " / " << p.first.CStr();
    }
  }
  EXPECT_EQ(left, 25u);
  EXPECT_GT(covered, 30u);
  // Closes the check from the other side: the loop meets each covered parameter once, so an equal
  // size means the map has no entry for a parameter that the set lacks.
  EXPECT_EQ(metadata.getParamCategories().size(), covered);
}

// Captured defaults and current values hold every covered parameter and the
// states of the covered elements only, both categories switched on.
TEST(VarnelPresetMetadata, CapturesDefaultsAndCurrentValues) {
  Rig rig;
  VP::PresetMetadata metadata(&rig.set());
  VP::PresetDSPSetInterface dsp(&rig.set(), &metadata);
  // Both values are changed before either capture. The defaults must still show 0 for "Level Type"
  // while the current data shows 1, which proves that defaults are not read from the live values.
  PresetRig::Set(rig.set(), "Global", "Level Type", 1);
  PresetRig::Set(rig.set(), "State", "Orientation", 1);

  const Preset::PresetData defaults = Preset::getDefaultPresetData(dsp);
  const Preset::PresetData current = Preset::capturePresetData(dsp);
  for (const Preset::PresetData* data : {&defaults, &current}) {
    EXPECT_EQ(data->params.size(), metadata.getParamCategories().size());
    EXPECT_EQ(data->categories.size(), 2u);
    EXPECT_EQ(data->params.count(Preset::ParamKey(String("Global"), String("Global Dirty Flag"))), 0u);
    EXPECT_EQ(data->params.count(Preset::ParamKey(String("State"), String("Plane 1 Is Visible"))), 0u);
    std::set<String> states;
    for (const auto& x : data->extraBytes)
      if (!x.second.category.IsEmpty()) states.insert(x.first);
    EXPECT_EQ(states.count(String("State")), 0u);
    EXPECT_EQ(states.count(String("Preset State")), 0u);
    EXPECT_EQ(states.count(String("Global")), 1u);
  }
  for (const auto& c : defaults.categories) EXPECT_TRUE(c.second) << c.first.CStr();
  const auto& levelType = defaults.params.at(Preset::ParamKey(String("Global"), String("Level Type")));
  EXPECT_EQ(boost::get<Preset::UIntParamRecord>(levelType).value, 0u);
  const auto& current1 = current.params.at(Preset::ParamKey(String("Global"), String("Level Type")));
  EXPECT_EQ(boost::get<Preset::UIntParamRecord>(current1).value, 1u);
  const auto& orientation = current.params.at(Preset::ParamKey(String("State"), String("Orientation")));
  EXPECT_EQ(boost::get<Preset::UIntParamRecord>(orientation).value, 1u);
  EXPECT_TRUE(Preset::isPresetDataComplete(dsp, current, 0));
}
