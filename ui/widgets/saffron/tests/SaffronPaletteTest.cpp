/*
 * Checks the values a look stores by name, and that colours, alphas, integers and booleans live in
 * separate maps. The first tests query a palette on its own, for counts, name suffixes and sample
 * values. A derived look then overrides one colour, and the last test installs a palette on a
 * canvas and reads it through a window. Lookups return checked values, so an absent name can be
 * told from a stored zero or false.
 */
#include <string>
#include <vector>

#include "ui/widgets/saffron/SaffronPalette.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace {

bool endsWith(const String& name, const char* suffix) {
  const std::string n = name.StdString(), s = suffix;
  // The length test must come first: for a name shorter than the suffix the unsigned subtraction
  // would wrap and compare() would throw. For "TextColor" and "Color" it compares from position 9
  // - 5 = 4.
  return n.size() >= s.size() && n.compare(n.size() - s.size(), s.size(), s) == 0;
}

TEST(SaffronPalette, HoldsOneHundredThirtyEntriesEachInTheMapItsSuffixNames) {
  UI::SaffronPalette palette;
  struct Kind {
    const char* suffix;
    std::vector<String> names;
    size_t expected;
  } kinds[] = {{"Color", {}, 100}, {"Alpha", {}, 21}, {"Int", {}, 7}, {"Bool", {}, 2}};
  // The indexes follow the order of the table above, so a new kind must keep both in step. The
  // expected counts add up to 100 + 21 + 7 + 2 = 130.
  palette.getColorNames(kinds[0].names);
  palette.getAlphaNames(kinds[1].names);
  palette.getIntNames(kinds[2].names);
  palette.getBoolNames(kinds[3].names);
  for (const Kind& kind : kinds) {
    SCOPED_TRACE(kind.suffix);
    EXPECT_EQ(kind.names.size(), kind.expected);
    for (const String& name : kind.names) EXPECT_TRUE(endsWith(name, kind.suffix)) << name.StdString();
  }
}

TEST(SaffronPalette, StoresTheLooksValuesUnderTheirExactNames) {
  UI::SaffronPalette palette;
  struct ColorCase {
    const char* name;
    unsigned int value;
  };
  // The top byte is the alpha. "ComboBoxFillColor" and "ButtonFillColor" share the same red, green
  // and blue and differ only there, 0x00 against 0xFF.
  const ColorCase colors[] = {
      {"TouchscreenPrimaryColor", 0x407FD4FFu},
      {"TextColor", 0xFFBFEAFFu},
      {"SrubTextDisabledTextColor", 0xFF646B72u},
      {"SliderGroovesPassiveColor", 0x597FD4FFu},
      {"SliderGrooveActiveColor", 0xE67FD4FFu},
      // Transparent entries are present, not absent.
      {"ComboBoxFillColor", 0x00607580u},
      {"HistogramBackgroundColor", 0x00000000u},
      {"ControlCurveConnectionLineColor", 0x9BFFFF00u},
      {"MenuTextUnselectedColor", 0xD9BFEAFFu},
      {"ButtonFillColor", 0xFF607580u},
      {"PanelDividerColor", 0xFFFFFFFFu},
  };
  for (const ColorCase& c : colors) {
    SCOPED_TRACE(c.name);
    // Presence is asserted before the value is read, because get() is meaningful only on a valid
    // result.
    ASSERT_TRUE(palette.getColor(c.name).valid());
    EXPECT_EQ(palette.getColor(c.name).get(), c.value);
  }
  // Only the spellings the widgets read exist.
  EXPECT_FALSE(palette.getColor("ScrubTextDisabledTextColor").valid());
  // The stored name has "Grooves" for the passive colour but "Groove" for the active one. Widgets
  // look entries up by exact text, so a respelled key would leave them without a colour.
  EXPECT_FALSE(palette.getColor("SliderGroovePassiveColor").valid());

  const std::pair<const char*, int> ints[] = {{"SliderHHandleWidthInt", 6},     {"SliderVHandleHeightInt", 6},
                                              {"SliderHReadoutHeightInt", 12},  {"SliderVReadoutHeightInt", 12},
                                              {"SliderHReadoutTextOffsetInt", -1}, {"CheckBoxLabelXOffsetInt", 0},
                                              {"CheckBoxLabelYOffsetInt", 0}};
  for (const auto& c : ints) {
    SCOPED_TRACE(c.first);
    ASSERT_TRUE(palette.getInt(c.first).valid());
    EXPECT_EQ(palette.getInt(c.first).get(), c.second);
  }
  const std::pair<const char*, int> alphas[] = {{"LabelTextEnabledAlpha", 217}, {"LabelTextDisabledAlpha", 89},
                                                {"DialogButtonUnpressedAlpha", 38}, {"DialogButtonPressedAlpha", 102},
                                                {"DialogTextAlpha", 191},        {"DialogBorderAlpha", 128},
                                                {"PanelDividerAlpha", 45}};
  for (const auto& c : alphas) {
    SCOPED_TRACE(c.first);
    ASSERT_TRUE(palette.getAlpha(c.first).valid());
    EXPECT_EQ(palette.getAlpha(c.first).get(), c.second);
  }
  // False is a stored value here, so validity is checked separately to tell it from a missing
  // entry.
  ASSERT_TRUE(palette.getBool("CheckBoxFillWhenCheckedBool").valid());
  EXPECT_FALSE(palette.getBool("CheckBoxFillWhenCheckedBool").get());
  ASSERT_TRUE(palette.getBool("SliderAutoLabelColorBool").valid());
  EXPECT_TRUE(palette.getBool("SliderAutoLabelColorBool").get());
}

// A derived look whose table the base constructor must not run.
class CountingLook : public UI::SaffronPalette {
 public:
  // While the base constructor runs, a virtual call reaches the base version, not this class's.
  // The derived table therefore has to be run from here, after the base entries exist, so that its
  // colour replaces theirs. The qualified name fixes which version runs even if a further class
  // derives from this one.
  CountingLook() { CountingLook::initNamedValues(); }
  void initNamedValues() override {
    ++calls;
    setColor(UI::SaffronColorName::TextColor, 0xFF010203u);
  }
  int calls = 0;  // set before the body runs, so a call from the base would be lost
};

TEST(SaffronPalette, ADerivedLookOverridesByNameAndKeepsTheRest) {
  CountingLook look;
  EXPECT_EQ(look.calls, 1);
  EXPECT_EQ(look.getColor("TextColor").get(), 0xFF010203u);
  EXPECT_EQ(look.getColor("HeadingColor").get(), 0x407FD4FFu);
  std::vector<String> names;
  look.getColorNames(names);
  // Setting an existing name replaces its value in place, so the count stays at 100.
  EXPECT_EQ(names.size(), 100u) << "an override adds no name";
}

class SaffronPaletteInCanvas : public widget_test::WidgetFixture {};

TEST_F(SaffronPaletteInCanvas, WindowsReadEachKindOnlyFromItsOwnMap) {
  UI::Window* w = new UI::Window(frame, root, "Reader");
  EXPECT_FALSE(w->getPaletteColor("TextColor").valid()) << "no palette installed yet";
  EXPECT_FALSE(w->getPaletteAlpha("LabelTextEnabledAlpha").valid());

  canvas->setPalette(new UI::SaffronPalette);
  // The name exists, but as an alpha, so asking for it as a colour finds nothing. The next line
  // shows that the entry itself is there.
  EXPECT_FALSE(w->getPaletteColor("LabelTextEnabledAlpha").valid());
  ASSERT_TRUE(w->getPaletteAlpha("LabelTextEnabledAlpha").valid());
  EXPECT_EQ(w->getPaletteAlpha("LabelTextEnabledAlpha").get(), 217);
  EXPECT_FALSE(w->getPaletteInt("TextColor").valid());
  EXPECT_FALSE(w->getPaletteBool("SliderHReadoutTextOffsetInt").valid());
  EXPECT_EQ(w->getPaletteInt("SliderHReadoutTextOffsetInt").get(), -1);
  // The constant gives the same kind of lookup as a literal name, without the risk of a misspelled
  // string.
  EXPECT_EQ(w->getPaletteColor(UI::SaffronColorName::EditBoxBackgroundColor).get(), 0x5F7FD4FFu);
}

}  // namespace
