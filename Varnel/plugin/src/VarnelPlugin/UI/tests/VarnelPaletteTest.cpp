/*
 * Checks the default colours, alphas, integers and flags of the palette by count and by sample,
 * and then that loading the defaults again restores changed entries without dropping added ones.
 */
#include <vector>

#include <gtest/gtest.h>

#include "Varnel/plugin/src/VarnelPlugin/UI/VarnelPalette.h"

namespace {

// Takes the name getter as a member pointer, so one helper counts entries of every kind. The list
// starts empty on each call, which keeps the counts independent of each other.
size_t countOf(void (UI::Palette::*names)(std::vector<String>&) const, const UI::Palette& palette) {
  std::vector<String> found;
  (palette.*names)(found);
  return found.size();
}

// The counts catch an entry added or lost anywhere, and the samples catch wrong values. The top
// byte of a colour is its alpha: TextColor is SliderColor's 0xBFFF80 with alpha 0xD9, which is 217
// of 255.
TEST(VarnelPalette, HoldsTheDefaultEntriesOfEveryKind) {
  UI::VarnelPalette palette;
  EXPECT_EQ(countOf(&UI::Palette::getColorNames, palette), 163u);
  EXPECT_EQ(countOf(&UI::Palette::getAlphaNames, palette), 19u);
  EXPECT_EQ(countOf(&UI::Palette::getIntNames, palette), 6u);
  EXPECT_EQ(countOf(&UI::Palette::getBoolNames, palette), 2u);

  // First, last and a few of every family, the fully transparent ones among them.
  const struct {
    const char* name;
    unsigned int value;
  } colors[] = {
      {"SliderColor", 0xFFBFFF80u},          {"TextColor", 0xD9BFFF80u},
      {"ListSeparatorColor", 0x1ABFFF80u},   {"MiniSpectrumCurveColor", 0xD9BFFF80u},
      {"DialogActiveTextColor", 0xE1FFFFFFu}, {"HistogramBackgroundColor", 0x0000FF00u},
      {"ComboBoxFillColor", 0x00BFFF80u},    {"ImpulseResponseIconBackgroundColor", 0x00000000u},
      {"RulerBackgroundColor", 0x6EC0FF80u}, {"FrameBackgroundColor", 0x26DFFFBFu},
      {"DialogBackgroundColor", 0xE60F1706u}, {"SliderGroovesPassiveColor", 0xE642592Du},
      {"LevelMeterRedColor", 0xFFE60000u},   {"LevelMeterYellowColor", 0xFFC8C800u},
      {"LevelMeterGreenColor", 0xFF7EB400u},
  };
  for (const auto& c : colors) {
    // Asserted before the value is read, so a missing name stops the test with that name in the
    // message.
    ASSERT_TRUE(palette.getColor(c.name).valid()) << c.name;
    EXPECT_EQ(palette.getColor(c.name).get(), c.value) << c.name;
  }
  const struct {
    const char* name;
    unsigned char value;
  } alphas[] = {{"LabelTextEnabledAlpha", 217},
                {"SliderHHandleAlpha", 240},
                {"ComboBoxButtonUnpressedAlpha", 38},
                {"MiniSpectrumBandUnselectedFillBelowAlpha", 0}};
  for (const auto& a : alphas) {
    ASSERT_TRUE(palette.getAlpha(a.name).valid()) << a.name;
    EXPECT_EQ(palette.getAlpha(a.name).get(), a.value) << a.name;
  }
  EXPECT_EQ(palette.getInt("SliderHReadoutTextOffsetInt").get(), -1);
  EXPECT_EQ(palette.getInt("SliderHReadoutHeightInt").get(), 12);
  // Zero is a stored value here and not the same as an unset entry. The flag below is checked for
  // validity first for the same reason, since its expected value is false.
  EXPECT_EQ(palette.getInt("CheckBoxLabelYOffsetInt").get(), 0);
  ASSERT_TRUE(palette.getBool("CheckBoxFillWhenCheckedBool").valid());
  EXPECT_FALSE(palette.getBool("CheckBoxFillWhenCheckedBool").get());
  EXPECT_TRUE(palette.getBool("SliderAutoLabelColorBool").get());
  // A name of the wrong kind or outside the defaults is unset.
  EXPECT_FALSE(palette.getAlpha("TextColor").valid());
  EXPECT_FALSE(palette.getColor("BaseColor").valid());
}

// One entry of each kind is overwritten and one unknown colour added, so the reload has to replace
// by name and must not clear the tables first.
TEST(VarnelPalette, LoadingTheDefaultsAgainRestoresThemAndKeepsOtherEntries) {
  UI::VarnelPalette palette;
  palette.setColor("TextColor", 0xFF123456u);
  palette.setAlpha("SpectrumActiveAlpha", 7);
  palette.setInt("SliderHHandleWidthInt", 40);
  palette.setBool("SliderAutoLabelColorBool", false);
  palette.setColor("OverrideOnlyColor", 0xFF010203u);
  palette.initNamedValues();
  EXPECT_EQ(palette.getColor("TextColor").get(), 0xD9BFFF80u);
  EXPECT_EQ(palette.getAlpha("SpectrumActiveAlpha").get(), 255);
  EXPECT_EQ(palette.getInt("SliderHHandleWidthInt").get(), 6);
  EXPECT_TRUE(palette.getBool("SliderAutoLabelColorBool").get());
  EXPECT_EQ(palette.getColor("OverrideOnlyColor").get(), 0xFF010203u);
  // The 163 default colours plus the added one. Restoring TextColor reuses its entry and adds
  // nothing to the count.
  EXPECT_EQ(countOf(&UI::Palette::getColorNames, palette), 164u);
}

}  // namespace
