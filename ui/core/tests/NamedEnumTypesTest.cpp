/*
 * Checks that the value-name tables for enum properties agree with the enumerations and with what
 * a property serializer reads and writes. The first test covers the tables through plain unsigned
 * values on a serializer of its own. The second indexes tables by real enumerators and sends one
 * value through a property holder. The last uses the serializer that belongs to the fixture's
 * canvas, where building a ScrollView brings about the registration. In each case a type name has
 * to be registered before values are read or written under it.
 */
#include "ui/core/NamedEnumTypes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TsBase/Util/PropertyHolder.h"
#include "TsBase/Util/PropertyTypes.h"
#include "ui/core/Borders.h"
#include "ui/core/Canvas.h"
#include "ui/core/Orientation.h"
#include "ui/core/ScrollView.h"
#include "ui/core/tests/WindowTestSupport.h"
#include "ui/graphics/Font.h"

namespace {

using UI::NamedEnums::ValueNames;

// Copies the names into std::string so that EXPECT_EQ compares text; on the raw const char*
// entries it would compare addresses.
std::vector<std::string> Strings(UI::NamedEnums::Names names) {
  std::vector<std::string> v;
  for (const char* n : names) v.push_back(n);
  return v;
}

// Every type name's table: its length, its first and last names, and that
// each name reads back as its position in any case and writes as listed.
TEST(NamedEnumTypes, EveryTypeNameHasItsTable) {
  // Rows must stand in the same order as TypeNames(), because the loop below compares the two
  // lists index by index.
  struct Case {
    const char* type;
    size_t count;
    const char* first;
    const char* last;
  } cases[] = {
      {"Border Style", 6, "None", "Rounded Rect Shadow Bottom Right"},
      {"MultiTextJustification", 3, "Left", "Right"},
      {"TextHAlignment", 3, "Left", "Right"},
      {"Orientation", 2, "Horizontal", "Vertical"},
      {"Scale Type", 8, "Linear", "Mirrored Log"},
      {"Meter Scale", 8, "Linear", "Mirrored Log"},
      {"Font", 17, "DEFAULTFONT_NORMAL", "DEFAULTFONT_MONOSPACE"},
      {"Text Font", 17, "DEFAULTFONT_NORMAL", "DEFAULTFONT_MONOSPACE"},
      {"Readout Font", 17, "DEFAULTFONT_NORMAL", "DEFAULTFONT_MONOSPACE"},
      {"Readout Unit Label Font", 17, "DEFAULTFONT_NORMAL", "DEFAULTFONT_MONOSPACE"},
      {"Label Font", 17, "DEFAULTFONT_NORMAL", "DEFAULTFONT_MONOSPACE"},
      {"Default Font", 17, "DEFAULTFONT_NORMAL", "DEFAULTFONT_MONOSPACE"},
      {"Button Mode", 5, "MODE_DEFAULT", "MODE_TOGGLEONMOUSERELEASE"},
      {"Button Style", 2, "From Image", "Programmatic Circle"},
      {"IO Panel Font", 4, "Small", "Normal Bold"},
      {"Spectrum Fill Behavior", 3, "Always fill spectrum", "Use spectrum fill controller"},
  };
  // Stops the test on a mismatch, since the loop indexes TypeNames() by row number and a shorter
  // list would be read past its end. A new type name therefore needs a row here too.
  ASSERT_EQ(UI::NamedEnums::TypeNames().size(), sizeof(cases) / sizeof(cases[0]));
  Util::PropertySerializer serializer;
  Util::registerBuiltInPropertyTypes(serializer);
  for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i) {
    const Case& c = cases[i];
    const String type(c.type);
    EXPECT_EQ(std::string(UI::NamedEnums::TypeNames()[i]), c.type);
    const UI::NamedEnums::Names names = ValueNames(type);
    // Also fatal, as names[0] and names[c.count - 1] are only in range when the count is right.
    ASSERT_EQ(names.size(), c.count) << c.type;
    EXPECT_STREQ(names[0], c.first) << c.type;
    EXPECT_STREQ(names[c.count - 1], c.last) << c.type;
    ASSERT_TRUE(UI::EnsureNamedEnumType<unsigned>(serializer, type)) << c.type;
    for (size_t k = 0; k < names.size(); ++k) {
      // Lower-casing the input shows that case is ignored: for TextHAlignment, "right" reads back
      // as 2, and 2 is written as "Right".
      const boost::any read = serializer.deserialize(type, String(names[k]).ToLower());
      ASSERT_TRUE(Util::anyHoldsType<unsigned>(read)) << c.type << " " << names[k];
      EXPECT_EQ(Util::anyValue<unsigned>(read), k) << c.type << " " << names[k];
      // The cast matters because boost::any keeps the exact type: k is a size_t, while the type
      // name was registered for unsigned.
      EXPECT_EQ(serializer.serialize(type, boost::any(unsigned(k))).get(), String(names[k])) << c.type;
    }
    EXPECT_EQ(*serializer.getEnumValueNames(type), std::vector<String>(names.begin(), names.end())) << c.type;
    // A second registration of the type name is refused.
    EXPECT_FALSE(UI::EnsureNamedEnumType<unsigned>(serializer, type)) << c.type;
  }
  // A name without a table gives an empty list, and registering it returns false.
  EXPECT_EQ(ValueNames(String("Int")).size(), 0u);
  EXPECT_FALSE(UI::EnsureNamedEnumType<unsigned>(serializer, String("Int")));
  EXPECT_FALSE(UI::EnsureNamedEnumType<unsigned>(serializer, String("No Such Type")));
}

TEST(NamedEnumTypes, TablesFollowTheEnumerations) {
  // Indexing by enumerator ties each table's order to its enum, so reordering just one of them
  // fails here.
  EXPECT_EQ(Strings(UI::NamedEnums::kSliderScaleType)[UI::ScaleRatioLinear], "Ratio - Linear");
  EXPECT_EQ(Strings(UI::NamedEnums::kSliderScaleType)[UI::ScaleCubeRoot], "Cube Root");
  EXPECT_EQ(Strings(UI::NamedEnums::kJustification)[UI::JustificationCenter], "Center");
  EXPECT_EQ(Strings(UI::NamedEnums::kHAlignment)[UI::HAlignmentRight], "Right");
  EXPECT_EQ(Strings(UI::NamedEnums::kOrientation)[UI::OrientationVertical], "Vertical");
  EXPECT_EQ(Strings(UI::NamedEnums::kBorderStyle)[UI::Borders::ShadowFromTopLeft], "Shadow From Top Left");
  EXPECT_EQ(Strings(UI::NamedEnums::kDefaultFont)[UI::DEFAULTFONT_NORMAL_UNDERLINE], "DEFAULTFONT_NORMAL_UNDERLINE");
  // These last three tables are pinned by plain position instead of by enumerator.
  EXPECT_EQ(Strings(UI::NamedEnums::kButtonMode)[3], "MODE_TOGGLEONMOUSEPRESS");
  EXPECT_EQ(Strings(UI::NamedEnums::kIOPanelFontSize)[1], "Smaller");
  EXPECT_EQ(Strings(UI::NamedEnums::kSpectrumFillBehavior)[1], "Never fill spectrum");

  // Properties of such a type hold the enumeration itself.
  Util::PropertySerializer serializer;
  // Registered with the enum itself, so the values read have the same type as the holder's
  // property below.
  ASSERT_TRUE(UI::EnsureNamedEnumType<UI::SliderScaleType>(serializer, String("Meter Scale")));
  Util::PropertyHolder holder;
  // Starts at ScaleLog, which differs from the value read next, so the final check can't pass on
  // the initial value.
  holder.addProperty<UI::SliderScaleType>(String("Meter Scale"), String("Meter Scale"), UI::ScaleLog);
  serializer.deserializeProperty(holder, String("Meter Scale"), String("Meter Scale"), String("square root")).fire();
  EXPECT_EQ(holder.getProperty<UI::SliderScaleType>(String("Meter Scale")),
            checked_value<UI::SliderScaleType>(UI::ScaleSquareRoot));
  EXPECT_EQ(serializer.serialize(String("Meter Scale"), boost::any(UI::ScaleMirroredLog)).get(),
            String("Mirrored Log"));
}

// The border drawer registers its style names on its canvas when built.
class NamedEnumWindows : public window_test::WindowFixture {};

TEST_F(NamedEnumWindows, BordersRegisterTheBorderStyleOnTheirCanvas) {
  Util::PropertySerializer& serializer = canvas->getPropertySerializer();
  // Has to come before the ScrollView is built; it proves that the registration found afterwards
  // came from that construction.
  EXPECT_FALSE(serializer.hasDeserializer(String("Border Style")));
  new UI::ScrollView(frame, nullptr, "View", UI::ScrollView::Free, UI::ScrollView::Never, UI::ScrollView::Never);
  ASSERT_TRUE(serializer.hasDeserializer(String("Border Style")));
  const boost::any read = serializer.deserialize(String("Border Style"), String("rounded rect"));
  // Here the value is held as BorderStyle, not as unsigned like in the first test.
  ASSERT_TRUE(Util::anyHoldsType<UI::Borders::BorderStyle>(read));
  EXPECT_EQ(Util::anyValue<UI::Borders::BorderStyle>(read), UI::Borders::RoundedRect);
  EXPECT_EQ(serializer.serialize(String("Border Style"), boost::any(UI::Borders::ShadowFromTop)).get(),
            String("Shadow From Top"));
  // A second border on the same canvas leaves the registration alone.
  UI::Borders again(frame->getRootWindow(), UI::Borders::None);
  // Six is the count listed for this type in the first test, so the second border neither added
  // names nor dropped them.
  EXPECT_EQ(serializer.getEnumValueNames(String("Border Style"))->size(), 6u);
  // Without a canvas nothing is registered and nothing fails.
  UI::Borders alone(nullptr, UI::Borders::Outline);
  // The style given to the constructor is kept even when the window is null.
  EXPECT_EQ(alone.getStyle(), UI::Borders::Outline);
}

}  // namespace
