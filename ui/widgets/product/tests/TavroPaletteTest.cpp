/*
 * Pins the contents of the styled, module and product palettes, which build on one another, and
 * how a window reads them through its canvas. The first tests compare sizes and count the values
 * that carry through to the top layer, and the next two list chosen entries with their exact
 * values. The last test installs the product palette in a canvas, overrides one colour there, and
 * checks that the tables read by index give zero.
 */
#include <climits>
#include <vector>

#include "ui/widgets/product/TavroPalette.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace {

// Sizes count names and not writes, so a layer that rewrites a name from below leaves the number
// as it was.
struct Sizes {
  size_t colors, alphas, ints, bools;
};
Sizes sizesOf(const UI::Palette& p) {
  std::vector<String> c, a, i, b;
  p.getColorNames(c);
  p.getAlphaNames(a);
  p.getIntNames(i);
  p.getBoolNames(b);
  return {c.size(), a.size(), i.size(), b.size()};
}

TEST(ProductPalette, EachLayerAddsItsNewNamesToTheOneBelow) {
  struct Case {
    const char* layer;
    Sizes sizes, expected;
  };
  // The module layer adds 65 colours, 11 alphas and 2 integers to the styled one; the product
  // layer adds another 55 colours and 3 alphas. The two booleans stay the whole set throughout.
  const Case cases[] = {{"styled", sizesOf(UI::SaffronPalette()), {100, 21, 7, 2}},
                        {"module", sizesOf(UI::OstrelPalette()), {165, 32, 9, 2}},
                        {"product", sizesOf(UI::TavroPalette()), {220, 35, 9, 2}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.layer);
    EXPECT_EQ(c.sizes.colors, c.expected.colors);
    EXPECT_EQ(c.sizes.alphas, c.expected.alphas);
    EXPECT_EQ(c.sizes.ints, c.expected.ints);
    EXPECT_EQ(c.sizes.bools, c.expected.bools);
  }
}

// The upper layers rewrite most of the styled table: 36 of its 130 entries
// keep their value in the installed product palette.
TEST(ProductPalette, ThirtySixStyledValuesSurviveTheUpperLayers) {
  const UI::SaffronPalette base;
  const UI::TavroPalette product;
  int same = 0;
  // The names come from the lowest layer, and upper layers keep those names, so get() has a value
  // on both sides. A true comparison adds 1 to the count.
  std::vector<String> names;
  base.getColorNames(names);
  for (const String& n : names) same += product.getColor(n).get() == base.getColor(n).get();
  // Emptied between kinds so that colour names are not looked up again as alphas, where they need
  // not exist.
  names.clear();
  base.getAlphaNames(names);
  for (const String& n : names) same += product.getAlpha(n).get() == base.getAlpha(n).get();
  names.clear();
  base.getIntNames(names);
  for (const String& n : names) same += product.getInt(n).get() == base.getInt(n).get();
  names.clear();
  base.getBoolNames(names);
  for (const String& n : names) same += product.getBool(n).get() == base.getBool(n).get();
  EXPECT_EQ(same, 36);
}

TEST(ProductPalette, ModuleLayerOverridesTheStyledTable) {
  const UI::OstrelPalette p;
  // Some of these entries have a zero alpha byte or are zero throughout. They are still present,
  // which is why valid() is asserted before the value is read.
  const std::pair<const char*, unsigned int> colors[] = {
      {"TouchscreenPrimaryColor", 0xFF808080u}, {"DialogBackgroundColor", 0xE60F1706u},
      {"DialogForegroundColor", 0xD9BFFF80u},   {"ScrubTextTextColor", 0xFFFFFFFFu},
      {"ComboBoxOutlineColor", 0x00000000u},    {"ComboBoxFillColor", 0x00000000u},
      {"RulerBackgroundColor", 0x00000000u},    {"CheckBoxFillColor", 0x007F7F7Fu},
      {"TextColor", 0xFF000000u},               {"HeadingColor", 0x407FD4FFu}};
  for (const auto& c : colors) {
    SCOPED_TRACE(c.first);
    ASSERT_TRUE(p.getColor(c.first).valid());
    EXPECT_EQ(p.getColor(c.first).get(), c.second);
  }
  EXPECT_EQ(p.getInt("CheckBoxLabelYOffsetInt").get(), -1);
  EXPECT_EQ(p.getInt("SliderHReadoutTextOffsetInt").get(), 0);
  EXPECT_EQ(p.getInt("PianoRollLabelMaxSize").get(), 12);
  EXPECT_EQ(p.getInt("PianoRollLabelMinSize").get(), 9);
  EXPECT_FALSE(p.getBool("CheckBoxFillWhenCheckedBool").get());
  EXPECT_EQ(p.getAlpha("LabelTextEnabledAlpha").get(), 255);
}

TEST(ProductPalette, ProductValuesWinAndUnwrittenNamesKeepTheLowerLayers) {
  const UI::TavroPalette p;
  // The list mixes names the product layer writes with names it leaves alone, so it checks the
  // order of lookup as well as the numbers. "TextColor" is black in the module layer and white
  // here.
  const std::pair<const char*, unsigned int> colors[] = {
      {"TextColor", 0xFFFFFFFFu},
      {"HeadingColor", 0x407FD4FFu},  // only the styled table writes it
      {"DialogBackgroundColor", 0xFF858D94u},
      {"TouchscreenPrimaryColor", 0xFF808080u},  // only the module table rewrites it
      // Present entries with a zero alpha byte.
      {"ButtonFillColor", 0x00646B72u},
      {"SliderLabelColor", 0x00646B72u},
      {"DialogTextColor", 0x00818A92u},
      {"ComboBoxLabelTextColor", 0x00818A92u},
      {"MenuTextSelectedColor", 0x00000000u},
      {"MenuTextUnselectedColor", 0x00000000u},
      {"DividerFillColor", 0x00BFDFFFu},
      {"BandViewInactiveButtonColor", 0x0052585Du},
      {"PanelDivLineColor", 0xFFFFFFFFu},
      {"DivLineSelectedColor", 0xFF8095ABu},
      {"MenuItemSelectedColor", 0xBFBFDFFFu},
      {"ThresholdMeterBackgroundColor", 0x1EFFFFFFu},
      {"TavroDustTan", 0xFF9C9291u},
      {"DialogGreyButtons", 0xFF484C50u},
      // Band colours of the multiband, equalizer and dynamic-EQ views.
      {"Band1Color", 0xFFA779B2u},
      {"Band4Color", 0xFFED7777u},
      {"Band1EQColor", 0xFF9069F5u},
      {"Band2EQColor", 0xFFC28CD1u},
      {"Band3EQColor", 0xFF84AEE0u},
      {"Band4EQColor", 0xFF4EE0F1u},
      {"Band5EQColor", 0xFFE4E6A4u},
      {"Band6EQColor", 0xFFE6A16Eu},
      {"Band7EQColor", 0xFFEE7777u},
      {"Band8EQColor", 0xFFFFB4B4u},
      {"Band1DynEQColor", 0xFF6A50AEu},
      {"Band2DynEQColor", 0xFFAF7FBDu},
      {"Band3DynEQColor", 0xFF4EE0F1u},
      {"Band4DynEQColor", 0xFFE4E6A4u},
      {"Band5DynEQColor", 0xFFE6A16Eu},
      {"Band6DynEQColor", 0xFFEE7777u},
  };
  for (const auto& c : colors) {
    SCOPED_TRACE(c.first);
    // A zero colour such as "MenuTextSelectedColor" is a real entry. Asserting valid() separates
    // it from a missing name and stops before get() is called on an empty value.
    ASSERT_TRUE(p.getColor(c.first).valid());
    EXPECT_EQ(p.getColor(c.first).get(), c.second);
  }
  const std::pair<const char*, int> ints[] = {{"CheckBoxLabelXOffsetInt", 3}, {"CheckBoxLabelYOffsetInt", -1}};
  for (const auto& c : ints) {
    SCOPED_TRACE(c.first);
    ASSERT_TRUE(p.getInt(c.first).valid());
    EXPECT_EQ(p.getInt(c.first).get(), c.second);
  }
  const std::pair<const char*, int> alphas[] = {{"WaveformSelectionFillAlpha", 89},
                                                {"OptionsSectionHeadersAlpha", 150},
                                                {"OptionsHorizontalDividersAlpha", 100},
                                                {"PanelDivLineAlpha", 45},
                                                {"LabelTextEnabledAlpha", 255}};
  for (const auto& c : alphas) {
    SCOPED_TRACE(c.first);
    ASSERT_TRUE(p.getAlpha(c.first).valid());
    EXPECT_EQ(p.getAlpha(c.first).get(), c.second);
  }
}

class ProductPaletteInCanvas : public widget_test::WidgetFixture {};

TEST_F(ProductPaletteInCanvas, TheIndexedTableReadsZeroAtEveryIndexAfterPalettesChange) {
  canvas->setPalette(new UI::TavroPalette);
  // This override belongs to the canvas and hides the palette's 0xFFA779B2 for the window below,
  // while "TextColor", not overridden, still comes from the palette.
  canvas->setPaletteColor("Band1Color", 0xFF123456u);
  UI::Window* w = new UI::Window(frame, root, "Reader");
  EXPECT_EQ(w->getPaletteColor("Band1Color").get(), 0xFF123456u);
  EXPECT_EQ(w->getPaletteColor("TextColor").get(), 0xFFFFFFFFu);
  // The indices take in the first entries, the step from 7 to 9, and the largest unsigned value,
  // so an index far past a small table must also give 0.
  for (unsigned int i : {0u, 1u, 3u, 7u, 8u, 9u, 255u, UINT_MAX}) {
    SCOPED_TRACE(i);
    EXPECT_EQ(UI::getIndexedColor(i), 0u);
    EXPECT_EQ(UI::getProductColor(i), 0u);
  }
}

}  // namespace
