/*
 * Checks that the band colour names agree wherever they are spelled: the name tables, the
 * functions that build a name from an index, the %1 patterns and the palette that must hold a
 * colour for each table entry. Indexes start at 0 and names at 1, so index 0 gives "Band1EQColor".
 */
#include "ui/panels/equalizer/BandColorNames.h"

#include <set>
#include <string>

#include <gtest/gtest.h>

#include "ui/core/Canvas.h"
#include "ui/widgets/product/TavroPalette.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace {

using namespace UI::Panel;

class BandColorNamesTest : public widget_test::WidgetFixture {
 protected:
  // The palette lookups go through the root window, so the canvas needs its palette before a test
  // body runs.
  BandColorNamesTest() { canvas->setPalette(new UI::TavroPalette()); }
};

TEST_F(BandColorNamesTest, TablesPatternsAndThePaletteAgree) {
  for (unsigned i = 0; i < 8; ++i) {
    const std::string expected = "Band" + std::to_string(i + 1) + "EQColor";
    EXPECT_EQ(EqualizerBandColorNames[i].StdString(), expected);
    EXPECT_EQ(equalizerBandColorName(i).StdString(), expected);
    EXPECT_EQ(String(kEqualizerBandColorPattern).Arg(i + 1), EqualizerBandColorNames[i]);
    ASSERT_TRUE(root->getPaletteColor(EqualizerBandColorNames[i]).valid()) << expected;
  }
  for (unsigned i = 0; i < 6; ++i) {
    const std::string expected = "Band" + std::to_string(i + 1) + "DynEQColor";
    EXPECT_EQ(DynamicEQBandColorNames[i].StdString(), expected);
    EXPECT_EQ(dynamicEQBandColorName(i).StdString(), expected);
    EXPECT_EQ(String(kDynamicEQBandColorPattern).Arg(i + 1), DynamicEQBandColorNames[i]);
    ASSERT_TRUE(root->getPaletteColor(DynamicEQBandColorNames[i]).valid()) << expected;
  }
  // The two panels name their bands apart, even where colours coincide.
  std::set<std::string> names;
  for (const String& n : EqualizerBandColorNames) names.insert(n.StdString());
  for (const String& n : DynamicEQBandColorNames) names.insert(n.StdString());
  // 8 equalizer names and 6 dynamic EQ names; a name shared by both tables would make the set
  // smaller.
  EXPECT_EQ(names.size(), 14u);
  // Band numbers past the tables still follow the pattern.
  EXPECT_EQ(equalizerBandColorName(9).StdString(), "Band10EQColor");
  // Index 8 gives "Band9EQColor", a well-formed name with no palette colour behind it.
  EXPECT_FALSE(root->getPaletteColor(equalizerBandColorName(8)).valid());
}

}  // namespace
