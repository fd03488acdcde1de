/*
 * Checks the conversion that turns an equalizer preset into a post equalizer one, working in place
 * on a PresetData. The tests start from the settings built by equalizerPreset, change a detail,
 * convert, and compare either single entries or the text made by describe. They hold the
 * conversion to three rules: entries are updated rather than replaced, a refusal changes nothing,
 * and the explorer view's opposite conversion undoes it.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "ui/panels/presets/PostEqualizerConversion.h"
#include "ui/panels/presets/TavroPresetExplorerView.h"

namespace {

using Preset::ParamKey;
using Preset::PresetData;
using UI::PostEqualizerConversion;

String S(const char* t) { return String(t); }

// Sets just value and category. Other fields, such as the slider id, stay at their defaults until
// a test fills them in.
Preset::FloatParamRecord floatRecord(float v, const char* category) {
  Preset::FloatParamRecord r;
  r.value = v;
  r.category = S(category);
  return r;
}
Preset::BoolParamRecord boolRecord(bool v, const char* category) {
  Preset::BoolParamRecord r;
  r.value = v;
  r.category = S(category);
  return r;
}
Preset::UIntParamRecord uintRecord(uint32_t v, const char* category) {
  Preset::UIntParamRecord r;
  r.value = v;
  r.category = S(category);
  return r;
}

// An equalizer preset as a set with both equalizers captures it: values of
// all three kinds on "Equalizer", a partly different "Post Equalizer", both
// state blocks and the module flags.
PresetData equalizerPreset() {
  // The two sides differ so that a copy shows: gain 3.5 against -1, enable on against off, and
  // three state bytes against one. "Post Equalizer" has no "Band 1 Shape", so the conversion has
  // to create that entry.
  PresetData d;
  d.categories[S("Global")] = true;
  d.categories[S("EQ")] = true;
  d.categories[S("EQ2")] = false;
  d.params[ParamKey(S("Equalizer"), S("Band 1 Gain"))] = floatRecord(3.5f, "EQ");
  d.params[ParamKey(S("Equalizer"), S("Band 1 Enable"))] = boolRecord(true, "EQ");
  d.params[ParamKey(S("Equalizer"), S("Band 1 Shape"))] = uintRecord(4, "EQ");
  d.params[ParamKey(S("Post Equalizer"), S("Band 1 Gain"))] = floatRecord(-1.0f, "EQ2");
  d.params[ParamKey(S("Post Equalizer"), S("Band 1 Enable"))] = boolRecord(false, "EQ2");
  d.params[ParamKey(S("Global"), S("Mode"))] = uintRecord(2, "Global");
  d.extraBytes[S("Equalizer")].bytes = {1, 2, 3};
  d.extraBytes[S("Equalizer")].category = S("EQ");
  d.extraBytes[S("Post Equalizer")].bytes = {9};
  d.extraBytes[S("Post Equalizer")].category = S("EQ2");
  return d;
}

// The leading letter keeps the kinds apart, so a bool and a uint of the same value do not look
// equal: true gives "b1", the number 1 gives "u1" and the float 1 gives "f1.000000".
struct Describe : boost::static_visitor<std::string> {
  std::string operator()(const Preset::FloatParamRecord& r) const { return "f" + std::to_string(r.value); }
  std::string operator()(const Preset::BoolParamRecord& r) const { return r.value ? "b1" : "b0"; }
  std::string operator()(const Preset::UIntParamRecord& r) const { return "u" + std::to_string(r.value); }
};

// Everything the conversion may touch, as one comparable text.
std::string describe(const PresetData& d) {
  std::ostringstream out;
  for (const auto& c : d.categories) out << "flag " << c.first.StdString() << "=" << c.second << "\n";
  for (const auto& p : d.params)
    out << "param " << p.first.first.StdString() << "/" << p.first.second.StdString() << "="
        << boost::apply_visitor(Describe(), p.second) << " [" << Preset::GetRecordCategory(p.second).StdString()
        << "]\n";
  for (const auto& e : d.extraBytes) {
    out << "bytes " << e.first.StdString() << "=";
    // A uint8_t streams as a character, so without the cast the byte 9 would appear as a tab
    // instead of a digit.
    for (uint8_t b : e.second.bytes) out << int(b) << ",";
    out << "\n";
  }
  return out.str();
}

TEST(PostEqualizerConversionTest, AnEqualizerPresetBecomesAPostEqualizerOne) {
  PresetData d = equalizerPreset();
  // The post equalizer's own entry keeps its parameter handle.
  auto& kept = boost::get<Preset::FloatParamRecord>(d.params[ParamKey(S("Post Equalizer"), S("Band 1 Gain"))]);
  kept.sliderID = 17;

  ASSERT_EQ(PostEqualizerConversion::Converted, UI::convertToPostEqualizer(d));

  EXPECT_FALSE(d.categories.at(S("EQ")));
  EXPECT_TRUE(d.categories.at(S("EQ2")));
  EXPECT_TRUE(d.categories.at(S("Global")));
  const auto& gain = boost::get<Preset::FloatParamRecord>(d.params.at(ParamKey(S("Post Equalizer"), S("Band 1 Gain"))));
  EXPECT_EQ(3.5f, gain.value);
  EXPECT_EQ(S("EQ2"), gain.category);
  // A conversion that replaced the whole record by the equalizer's would lose the id, and
  // get_value_or would give 0 instead of 17.
  EXPECT_EQ(17, gain.sliderID.get_value_or(0));
  EXPECT_TRUE(boost::get<Preset::BoolParamRecord>(d.params.at(ParamKey(S("Post Equalizer"), S("Band 1 Enable")))).value);
  // A parameter the post equalizer's entry lacked is made, in its category.
  const auto& shape = boost::get<Preset::UIntParamRecord>(d.params.at(ParamKey(S("Post Equalizer"), S("Band 1 Shape"))));
  EXPECT_EQ(4u, shape.value);
  EXPECT_EQ(S("EQ2"), shape.category);
  // The newly made record has no handle, as there was no earlier post equalizer entry to take one
  // from.
  EXPECT_FALSE(static_cast<bool>(shape.handle));
  EXPECT_EQ((std::vector<uint8_t>{1, 2, 3}), d.extraBytes.at(S("Post Equalizer")).bytes);
  // The equalizer's own entries stay as they were.
  EXPECT_EQ(3.5f, boost::get<Preset::FloatParamRecord>(d.params.at(ParamKey(S("Equalizer"), S("Band 1 Gain")))).value);
  // The source block is copied, not moved: after the conversion both elements hold the bytes 1, 2,
  // 3.
  EXPECT_EQ((std::vector<uint8_t>{1, 2, 3}), d.extraBytes.at(S("Equalizer")).bytes);
  EXPECT_EQ(2u, boost::get<Preset::UIntParamRecord>(d.params.at(ParamKey(S("Global"), S("Mode")))).value);
}

// Each case spoils a fresh preset in one way and names the result expected. The preset must come
// out exactly as it went in, so a refusal may not leave half of the values converted.
TEST(PostEqualizerConversionTest, SettingsItCannotConvertAreLeftAlone) {
  struct Case {
    const char* label;
    void (*change)(PresetData&);
    PostEqualizerConversion expected;
  };
  const Case cases[] = {
      {"EQ off", [](PresetData& d) { d.categories[S("EQ")] = false; }, PostEqualizerConversion::NotAnEqualizerPreset},
      {"EQ flag missing", [](PresetData& d) { d.categories.erase(S("EQ")); },
       PostEqualizerConversion::NotAnEqualizerPreset},
      {"no equalizer state block", [](PresetData& d) { d.extraBytes.erase(S("Equalizer")); },
       PostEqualizerConversion::MissingEntry},
      {"no post equalizer state block", [](PresetData& d) { d.extraBytes.erase(S("Post Equalizer")); },
       PostEqualizerConversion::MissingEntry},
      {"post equalizer value of another kind",
       [](PresetData& d) { d.params[ParamKey(S("Post Equalizer"), S("Band 1 Gain"))] = boolRecord(true, "EQ2"); },
       PostEqualizerConversion::KindMismatch},
      {"kind mismatch on the last parameter",
       [](PresetData& d) { d.params[ParamKey(S("Post Equalizer"), S("Band 1 Shape"))] = floatRecord(1.0f, "EQ2"); },
       PostEqualizerConversion::KindMismatch},
  };
  for (const Case& c : cases) {
    PresetData d = equalizerPreset();
    c.change(d);
    // Taken after the case's change, so the comparison shows what the conversion did and not what
    // the test did.
    const std::string before = describe(d);
    EXPECT_EQ(c.expected, UI::convertToPostEqualizer(d)) << c.label;
    EXPECT_EQ(before, describe(d)) << c.label;
  }
}

// An empty source block still counts as present, so the conversion succeeds but leaves the post
// equalizer's block alone: {9} stays {9}, and an absent block is not created. With bytes to copy,
// an absent post block makes the conversion fail with MissingEntry, as the table above has it.
TEST(PostEqualizerConversionTest, AnEmptyEqualizerStateBlockCopiesNoBytes) {
  struct Case {
    const char* label;
    bool postBlock;
  };
  for (const Case& c : {Case{"post block present", true}, Case{"post block absent", false}}) {
    PresetData d = equalizerPreset();
    d.extraBytes[S("Equalizer")].bytes.clear();
    if (!c.postBlock) d.extraBytes.erase(S("Post Equalizer"));
    ASSERT_EQ(PostEqualizerConversion::Converted, UI::convertToPostEqualizer(d)) << c.label;
    if (c.postBlock)
      EXPECT_EQ((std::vector<uint8_t>{9}), d.extraBytes.at(S("Post Equalizer")).bytes) << c.label;
    else
      EXPECT_EQ(0u, d.extraBytes.count(S("Post Equalizer"))) << c.label;
    EXPECT_TRUE(d.categories.at(S("EQ2"))) << c.label;
  }
}

}  // namespace

namespace {

// A post-equalizer preset stored by the product browser as an equalizer
// preset comes back into the post equalizer unchanged.
TEST(PostEqualizerConversionTest, TheBrowsersConversionAndThisOneAreInverse) {
  // Swapping the two flags makes this a post equalizer preset, the only kind the browser's
  // conversion accepts. The added shape of 6 gives the post equalizer all three parameters, with a
  // value unlike the equalizer's 4.
  PresetData d = equalizerPreset();
  d.categories[S("EQ")] = false;
  d.categories[S("EQ2")] = true;
  d.params[ParamKey(S("Post Equalizer"), S("Band 1 Shape"))] = uintRecord(6, "EQ2");
  const PresetData original = d;

  ASSERT_TRUE(UI::TavroPresetExplorerView::convertPostEqualizer(d));
  ASSERT_TRUE(d.categories.at(S("EQ")));
  ASSERT_FALSE(d.categories.at(S("EQ2")));
  ASSERT_EQ(PostEqualizerConversion::Converted, UI::convertToPostEqualizer(d));

  // Just the post equalizer's entries are compared, since the first conversion overwrites the
  // equalizer's own: its gain goes from 3.5 to -1. Describe compares kind and value and leaves out
  // slider ids and handles.
  for (const char* p : {"Band 1 Gain", "Band 1 Enable", "Band 1 Shape"}) {
    const ParamKey key(S("Post Equalizer"), S(p));
    EXPECT_EQ(boost::apply_visitor(Describe(), original.params.at(key)), boost::apply_visitor(Describe(), d.params.at(key)))
        << p;
  }
  EXPECT_EQ(original.extraBytes.at(S("Post Equalizer")).bytes, d.extraBytes.at(S("Post Equalizer")).bytes);
  EXPECT_EQ(original.categories, d.categories);
}

}  // namespace
