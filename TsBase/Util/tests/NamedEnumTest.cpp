/*
 * Checks enumerations registered with a property serializer under a type name and a list of value
 * names. The fixture registers several such types, and its read and write helpers turn text into
 * an index and a value into text. The first two tests cover the name matching and the refusal of a
 * type name already taken. The last one carries an enumeration through a style sheet, a property
 * holder and a single property's text. There the order matters: a sheet can read a type's values
 * only if the serializer passed to load already knows that type.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "TsBase/Util/PropertyHolder.h"
#include "TsBase/Util/PropertyTypes.h"
#include "TsBase/Util/StyleSheet.h"

namespace {

enum class Justification { Left, Center, Right };
enum ScaleType { Linear, Log, RatioLinear, RatioLog, SquareRoot, CubeRoot, QuarticRoot, MirroredLog };
enum class ButtonMode { Default, Sticky, EmitOnPress, ToggleOnPress, ToggleOnRelease };
enum class Orientation { Horizontal, Vertical };

// A name belongs to the enumerator whose value is its index, so the order here must follow the
// enumeration: "Center" at index 1 stands for Justification::Center.
const char* const kJustificationNames[] = {"Left", "Center", "Right"};
const char* const kScaleNames[] = {"Linear",      "Log",       "Ratio - Linear", "Ratio - Log",
                                   "Square Root", "Cube Root", "Quartic Root",   "Mirrored Log"};
const char* const kButtonModeNames[] = {"MODE_DEFAULT", "MODE_STICKY", "MODE_EMITONMOUSEPRESS",
                                        "MODE_TOGGLEONMOUSEPRESS", "MODE_TOGGLEONMOUSERELEASE"};
const char* const kOrientationNames[] = {"Horizontal", "Vertical"};
const char* const kOtherNames[] = {"Up", "Down"};

// Every test gets a fresh serializer holding the built-in types and four named enumeration types,
// so a type registered by one test is not seen by another.
class NamedEnumTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Util::registerBuiltInPropertyTypes(serializer);
    ASSERT_TRUE(serializer.RegisterNamedEnumType<Justification>(String("MultiTextJustification"),
                                                                kJustificationNames));
    ASSERT_TRUE(serializer.RegisterNamedEnumType<ScaleType>(String("Scale Type"), kScaleNames));
    // One enumeration may serve several type names; each name is registered separately.
    ASSERT_TRUE(serializer.RegisterNamedEnumType<ScaleType>(String("Meter Scale"), kScaleNames));
    ASSERT_TRUE(serializer.RegisterNamedEnumType<ButtonMode>(String("Button Mode"), kButtonModeNames));
  }

  // The value read, as its index; -1 for no value.
  template <typename T>
  int read(const char* type, const char* text) {
    // An empty any means that the text was not accepted. It is tested first because there is then
    // no value to extract, and -1 cannot be mistaken for an index.
    boost::any v = serializer.deserialize(String(type), String(text));
    if (v.empty()) return -1;
    EXPECT_TRUE(Util::anyHoldsType<T>(v));
    return static_cast<int>(Util::anyValue<T>(v));
  }
  template <typename T>
  std::string write(const char* type, T value) {
    // An unset result becomes "UNSET", which keeps a failed write apart from a value whose
    // registered name is empty.
    checked_value<String> text = serializer.serialize(String(type), boost::any(value));
    return text.valid() ? text.get().StdString() : "UNSET";
  }

  Util::PropertySerializer serializer;
};

TEST_F(NamedEnumTest, NamesReadIgnoringCaseAndWriteAsRegistered) {
  struct Case {
    const char* text;
    int value;
  };
  // Only case is forgiven. Surrounding spaces, a prefix such as "Cent", the empty text and a
  // number such as "1" all give no value.
  const Case cases[] = {{"Center", 1}, {"center", 1}, {"CENTER", 1}, {"cEnTeR", 1}, {"Left", 0},
                        {"right", 2},  {" Center", -1}, {"Center ", -1}, {"Centre", -1}, {"Cent", -1},
                        {"", -1},      {"1", -1}};
  for (const auto& c : cases)
    EXPECT_EQ(c.value, read<Justification>("MultiTextJustification", c.text)) << "'" << c.text << "'";
  EXPECT_EQ("Center", write("MultiTextJustification", Justification::Center));

  for (const char* type : {"Scale Type", "Meter Scale"}) {
    EXPECT_EQ("Mirrored Log", write(type, MirroredLog)) << type;
    EXPECT_EQ(7, read<ScaleType>(type, "mirrored log")) << type;
    EXPECT_EQ(2, read<ScaleType>(type, "RATIO - LINEAR")) << type;
  }
  EXPECT_EQ("MODE_TOGGLEONMOUSERELEASE", write("Button Mode", ButtonMode::ToggleOnRelease));
  EXPECT_EQ(4, read<ButtonMode>("Button Mode", "MODE_TOGGLEONMOUSERELEASE"));

  // The any must hold the enumeration itself; a value past the list has no text.
  EXPECT_EQ("UNSET", write("MultiTextJustification", 1));
  // The last valid value is Right, 2, so 3 is the first one past the list.
  EXPECT_EQ("UNSET", write("MultiTextJustification", static_cast<Justification>(3)));
  EXPECT_EQ("UNSET", write("Button Mode", Justification::Left));

  const std::vector<String>* names = serializer.getEnumValueNames(String("Button Mode"));
  ASSERT_NE(nullptr, names);
  EXPECT_EQ(std::vector<String>(std::begin(kButtonModeNames), std::end(kButtonModeNames)), *names);
  // The count goes by type name, not by enumeration: ScaleType appears twice among the four.
  EXPECT_EQ(4u, serializer.getAllEnumValueNames().size());
}

TEST_F(NamedEnumTest, SecondRegistrationOfATypeNameIsRefused) {
  EXPECT_TRUE(serializer.RegisterNamedEnumType<Orientation>(String("Font"), kOrientationNames));
  // The refused call must leave the first list in force: Vertical still writes "Vertical", and
  // "Down" from the second list is not readable.
  EXPECT_FALSE(serializer.RegisterNamedEnumType<Orientation>(String("Font"), kOtherNames));
  EXPECT_EQ("Vertical", write("Font", Orientation::Vertical));
  EXPECT_EQ(1, read<Orientation>("Font", "vertical"));
  EXPECT_EQ(-1, read<Orientation>("Font", "Down"));
  EXPECT_EQ((std::vector<String>{"Horizontal", "Vertical"}), *serializer.getEnumValueNames(String("Font")));

  // Built-in type names are taken as well. The refusal leaves "Int" without value names and still
  // handling plain integers.
  EXPECT_FALSE(serializer.RegisterNamedEnumType<Orientation>(String("Int"), kOrientationNames));
  EXPECT_EQ(nullptr, serializer.getEnumValueNames(String("Int")));
  EXPECT_EQ("5", write("Int", 5));
  EXPECT_EQ(-1, read<int>("Int", "Vertical"));

  // Null entries read as empty names rather than crashing.
  const char* const withNull[] = {"A", nullptr};
  EXPECT_TRUE(serializer.RegisterNamedEnumType<Orientation>(String("Sparse"), withNull));
  EXPECT_EQ("", write("Sparse", Orientation::Vertical));
}

TEST_F(NamedEnumTest, EnumPropertiesInHoldersLayoutsAndStyleSheets) {
  // A style sheet loaded before the widgets registered their types stops at
  // the first such entry.
  auto sheet = std::make_shared<Util::StyleSheet>();
  // This serializer knows the built-in types only, so "Checked Float" can be read from the sheet
  // while "MultiTextJustification" cannot.
  Util::PropertySerializer canvasAtStart;
  Util::registerBuiltInPropertyTypes(canvasAtStart);
  const char* json =
      "{\"Classes\":[{\"ClassName\":\"Window\",\"Properties\":["
      "{\"PropertyName\":\"Step\",\"PropertyType\":\"Checked Float\",\"Value\":\"0.5\"}]},"
      "{\"ClassName\":\"Slider\",\"Properties\":["
      "{\"PropertyName\":\"Step\",\"PropertyType\":\"Checked Float\",\"Value\":\"invalid\"},"
      "{\"PropertyName\":\"Justification\",\"PropertyType\":\"MultiTextJustification\",\"Value\":\"Right\"}]}]}";
  // Loading reports failure at the Justification entry but keeps what it read before it, which the
  // rest of the test relies on for Step.
  EXPECT_FALSE(sheet->load(String(json), canvasAtStart));
  EXPECT_EQ(2u, sheet->size());
  EXPECT_FALSE(sheet->getProperty<Justification>(String("Slider"), String("Justification")).valid());

  Util::PropertyHolder widget;
  widget.setStyleSheet(sheet);
  widget.addStyleClass(String("Window"));
  widget.addStyleClass(String("Slider"));
  // The most derived class holds "no value" for Step: that is found and used.
  widget.addStyledProperty<checked_value<float>>(String("Step"), String("Checked Float"), checked_value<float>(1.0f));
  // The outer checked_value tells whether the property was found, the inner one is the property's
  // own value. Slider was added after Window, so its "invalid" wins over Window's 0.5 and over the
  // default of 1.0.
  checked_value<checked_value<float>> step = widget.getProperty<checked_value<float>>(String("Step"));
  ASSERT_TRUE(step.valid());
  EXPECT_FALSE(step.get().valid());

  widget.addStyledProperty<Justification>(String("Justification"), String("MultiTextJustification"),
                                          Justification::Left);
  // The sheet stopped before this entry, so the default given to addStyledProperty applies and not
  // the sheet's "Right".
  EXPECT_EQ(checked_value<Justification>(Justification::Left),
            widget.getProperty<Justification>(String("Justification")));
  int changes = 0;
  widget.getPropertyChangedSignal(String("Justification")).connect([&] { ++changes; });

  // Layouts read the names once the type is registered.
  serializer.deserializeProperty(widget, String("Justification"), String("MultiTextJustification"), String("right"))
      .fire();
  // The text "right" matches the registered "Right" regardless of case, and firing the returned
  // notification raises the changed signal once.
  EXPECT_EQ(checked_value<Justification>(Justification::Right),
            widget.getProperty<Justification>(String("Justification")));
  EXPECT_EQ(1, changes);
  Util::PendingPropertyNotification none =
      serializer.deserializeProperty(widget, String("Justification"), String("MultiTextJustification"), String("Up"));
  // "Up" is not among the names: the notification is invalid, so there is nothing to fire, and the
  // property keeps Right.
  EXPECT_FALSE(none.isValid());
  EXPECT_EQ(checked_value<Justification>(Justification::Right),
            widget.getProperty<Justification>(String("Justification")));

  String name, type, text;
  EXPECT_TRUE(serializer.serializeProperty(*widget.findPropertyEntry(String("Justification")), name, type, text));
  EXPECT_EQ(String("Right"), text);

  // With the type known, the style sheet reads and writes the names too.
  Util::StyleSheet later;
  // The same JSON now loads completely, since this serializer has the type registered.
  EXPECT_TRUE(later.load(String(json), serializer));
  EXPECT_EQ(checked_value<Justification>(Justification::Right),
            later.getProperty<Justification>(String("Slider"), String("Justification")));
  EXPECT_NE(std::string::npos, later.toJSON(serializer).get().StdString().find("\"Value\":\"Right\""));
}

}  // namespace
