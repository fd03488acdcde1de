#include <gtest/gtest.h>

#include <boost/function/function_base.hpp>

#include <vector>

#include "TsBase/Util/DemangledTypeName.h"
#include "TsBase/Util/GeometryBound.h"
#include "TsBase/Util/PropertyDiagnostic.h"
#include "TsBase/Util/PropertySerializer.h"
#include "TsBase/Util/PropertyTypes.h"

namespace {

class PropertySerializerTest : public ::testing::Test {
 protected:
  void SetUp() override { Util::registerBuiltInPropertyTypes(serializer); }
  void TearDown() override {
    Util::setPropertyDiagnosticSink(nullptr);
    String::SetDecimalSeparatorForTesting(saved);
  }

  // Reads the text and writes the value back; "FAIL" when it does not read.
  std::string roundTrip(const char* type, const char* text) {
    boost::any value = serializer.deserialize(String(type), String(text));
    if (value.empty()) return "FAIL";
    checked_value<String> back = serializer.serialize(String(type), value);
    return back.valid() ? back.get().StdString() : "UNWRITABLE";
  }

  template <typename T>
  T read(const char* type, const char* text) {
    boost::any value = serializer.deserialize(String(type), String(text));
    EXPECT_TRUE(Util::anyHoldsType<T>(value)) << type << " " << text;
    return Util::anyHoldsType<T>(value) ? Util::anyValue<T>(value) : T();
  }

  Util::PropertySerializer serializer;
  char saved = String::DecimalSeparator();
};

TEST_F(PropertySerializerTest, BuiltInTypesReadAndWriteBack) {
  struct Case {
    const char* type;
    const char* text;
    const char* written;  // "FAIL" when the text does not read
  };
  const Case cases[] = {
      {"Int", "42", "42"},
      {"Int", " -7 ", "-7"},
      {"Int", "", "0"},
      {"Int", "-2147483648", "-32767"},
      {"Int", "2147483648", "FAIL"},
      {"Int", "1.5", "FAIL"},
      {"Int", "4 2", "FAIL"},
      {"Int", "\xC3", "FAIL"},
      {"Int", "\xFF\xFE" "1", "FAIL"},
      {"Int", "\xEF\xBC\x91\xEF\xBC\x92", "12"},
      {"UInt", "+7", "7"},
      {"UInt", "4294967295", "32767"},
      {"UInt", "", "FAIL"},
      {"UInt", "-1", "FAIL"},
      {"Checked UInt", "12", "12"},
      {"Checked UInt", "invalid", "invalid"},
      {"Checked UInt", "abc", "invalid"},
      {"Checked UInt", "Invalid", "invalid"},
      {"Point", "7 , -2", "7, -2"},
      {"Point", "3", "FAIL"},
      {"Point", "1, 2, 3", "FAIL"},
      {"Point", "", "FAIL"},
      {"Point", "1, x", "FAIL"},
      {"Size", "640,480", "640, 480"},
      {"Rect", "10, 20, 30, 40", "10, 20, 30, 40"},
      {"Rect", "0, 0, 0, 0", "0, 0, 0, 0"},
      {"Rect", "-5, -5, 10, 10", "-5, -5, 10, 10"},
      {"Rect", "1, 2, 3", "FAIL"},
      // Numbers beyond the geometry bound are held to it.
      {"Rect", "2147483647, 0, 10, 10", "32767, 0, 10, 10"},
      {"Rect", "0, -2147483648, 1, -5", "0, -32767, 1, -5"},
      {"String", " a, b ", " a, b "},
      {"String", "", ""},
      {"KeyPath", "EQ.Band 1.Gain", "EQ.Band 1.Gain"},
      {"Image", "UI/Knob.png", "UI/Knob.png"},
      {"CommandID", "File.ExportAudio", "File.ExportAudio"},
      {"Float", "0.5", "0.500000"},
      {"Float", "0,5", "0.500000"},
      {"Float", " -1e3 ", "-1000.000000"},
      {"Float", "", "FAIL"},
      {"Float", "1\xE2\x80", "FAIL"},
      {"Float", "1.5x", "FAIL"},
      // This system's own rule: NaN and the infinities do not read.
      {"Float", "nan", "FAIL"},
      {"Float", "inf", "FAIL"},
      {"Float", "1e39", "FAIL"},
      {"Checked Float", "0.25", "0.250000"},
      {"Checked Float", "invalid", "invalid"},
      {"Checked Float", "x", "invalid"},
      {"Bool", "TRUE", "true"},
      {"Bool", "False", "false"},
      {"Bool", " true", "FAIL"},
      {"Bool", "yes", "FAIL"},
      {"Bool", "", "FAIL"},
      {"Float Range", "5, 1", "1.000000, 5.000000"},
      {"Float Range", "-0.5,2.25", "-0.500000, 2.250000"},
      {"Float Range", "1", "FAIL"},
      {"Float Range", "1, 2, 3", "FAIL"},
      {"Color", "#FF8000", "FF8000"},
      {"Color", "ff8000", "FF8000"},
      {"Color", " #ff8000 ", "FF8000"},
      {"Color", "FF8000.80", "FF8000.80"},
      {"Color", "FF8000:80", "FF8000.80"},
      {"Color", "FF8000.FF", "FF8000"},
      {"Color", "#000000.00", "000000.00"},
      {"Color", "FF80", "FAIL"},
      {"Color", "##FF8000", "FAIL"},
      {"Color", "GG8000", "FAIL"},
      {"Color", "+F8000", "FAIL"},
      {"Color", "FF8000.8", "FAIL"},
      {"Color", "\xEF\xBC\xA6\xEF\xBC\xA6", "FAIL"},
      {"Color", "", "FAIL"},
      {"Checked Color", "#00ff00", "00FF00"},
      {"Checked Color", "invalid", "invalid"},
      {"Checked Color", "zz", "invalid"},
      {"FilePaths", "/tmp/a", "FAIL"},
      {"Colour", "FF8000", "FAIL"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.written, roundTrip(c.type, c.text)) << c.type << " '" << c.text << "'";
  }
}

TEST_F(PropertySerializerTest, ReadValuesAreTheDocumentedOnes) {
  const UI::Rect r = read<UI::Rect>("Rect", "10, 20, 30, 40");
  EXPECT_EQ(UI::Rect(10, 39, 20, 59), r);
  EXPECT_EQ(UI::Point(7, -2), read<UI::Point>("Point", "7 , -2"));
  EXPECT_EQ(UI::Size(640, 480), read<UI::Size>("Size", "640, 480"));
  EXPECT_EQ(0xFFFF8000u, read<unsigned>("Color", "#FF8000"));
  EXPECT_EQ(0x80FF8000u, read<unsigned>("Color", "ff8000.80"));
  EXPECT_EQ((value_range<float>(1.0f, 5.0f)), read<value_range<float>>("Float Range", "5, 1"));
  EXPECT_EQ(0.5f, read<float>("Float", "0,5"));
  EXPECT_TRUE(read<bool>("Bool", "TRUE"));
  // A checked type that does not read still holds a value: an unset one.
  EXPECT_FALSE(read<checked_value<unsigned>>("Checked UInt", "abc").valid());
  EXPECT_EQ(checked_value<unsigned>(12u), read<checked_value<unsigned>>("Checked UInt", "12"));
  EXPECT_FALSE(read<checked_value<float>>("Checked Float", "invalid").valid());
  EXPECT_EQ(checked_value<unsigned>(0xFF00FF00u), read<checked_value<unsigned>>("Checked Color", "00FF00"));
}

// This system's own rule: layouts and style sheets hold positions, sizes,
// offsets and gaps; whatever their text says, the value read stays within the
// geometry bound (+-32767), so that a widget adding or multiplying a few of
// them cannot overflow.
TEST_F(PropertySerializerTest, GeometryNumbersAreHeldToTheBoundWhenRead) {
  EXPECT_EQ(32767, read<int>("Int", "2147483647"));
  EXPECT_EQ(-32767, read<int>("Int", "-2147483648"));
  EXPECT_EQ(32767, read<int>("Int", "32768"));
  EXPECT_EQ(-32767, read<int>("Int", "-32767"));
  EXPECT_EQ(1234, read<int>("Int", "1234"));
  EXPECT_EQ(32767u, read<unsigned>("UInt", "4294967295"));
  EXPECT_EQ(32767u, read<unsigned>("UInt", "268435456"));
  EXPECT_EQ(32767u, read<unsigned>("UInt", "2147483648"));
  EXPECT_EQ(9u, read<unsigned>("UInt", "9"));
  EXPECT_EQ(checked_value<unsigned>(32767u), read<checked_value<unsigned>>("Checked UInt", "4294967295"));
  EXPECT_EQ(UI::Point(32767, -32767), read<UI::Point>("Point", "2147483647, -2147483648"));
  EXPECT_EQ(UI::Size(32767, 32767), read<UI::Size>("Size", "60000, 40000"));
  EXPECT_EQ(UI::Size(-1, -1), read<UI::Size>("Size", "-1, -1"));
  EXPECT_EQ(UI::Rect(-32767, -1, 32767, 65533), read<UI::Rect>("Rect", "-2147483648, 2147483647, 32768, 4294967"));
  // Stroke and border widths: one of 1e15 took a curve's paint 79 s, one of
  // 1e19 overflowed a row's width.
  EXPECT_EQ(32767.0f, read<float>("Float", "1e15"));
  EXPECT_EQ(-32767.0f, read<float>("Float", "-1e19"));
  EXPECT_EQ(32767.0f, read<float>("Float", "32767.5"));
  EXPECT_EQ(2.5f, read<float>("Float", "2.5"));
  EXPECT_EQ(checked_value<float>(32767.0f), read<checked_value<float>>("Checked Float", "3e38"));
  // Colours are words, not geometry: all 32 bits stay.
  EXPECT_EQ(0xFFFFFFFFu, read<unsigned>("Color", "FFFFFF"));
  // The text forms themselves still read the whole int range.
  EXPECT_EQ(checked_value<int>(2147483647), Util::PropertyText::readInt(String("2147483647")));
  EXPECT_EQ(checked_value<unsigned>(4294967295u), Util::PropertyText::readUInt(String("4294967295")));
}

// Every number the bound changes is counted, and only those: a layout whose
// numbers are all in range leaves the count where it was.
TEST_F(PropertySerializerTest, TheBoundCountsEveryNumberItChanges) {
  struct Case {
    const char* type;
    const char* text;
    uint64_t changed;
  };
  const Case cases[] = {
      {"Int", "32767", 0},
      {"Int", "-32767", 0},
      {"Int", "32768", 1},
      {"Int", "-32768", 1},
      {"Int", "2147483647", 1},
      {"Int", "2147483648", 0},  // does not read
      {"UInt", "32767", 0},
      {"UInt", "32768", 1},
      {"UInt", "4294967295", 1},
      {"Checked UInt", "4294967295", 1},
      {"Checked UInt", "invalid", 0},
      {"Point", "2147483647, -2147483648", 2},
      {"Point", "-5, 7", 0},
      {"Size", "60000, 40000", 2},
      {"Size", "-1, -1", 0},
      {"Rect", "-2147483648, 2147483647, 32768, 4294967", 4},
      {"Rect", "10, 20, 30, 40", 0},
      {"Color", "FFFFFF", 0},
      {"Float", "32767", 0},
      {"Float", "-0.25", 0},
      {"Float", "32767.5", 1},
      {"Float", "1e15", 1},
      {"Float", "-1e19", 1},
      {"Float", "nan", 0},  // does not read
      {"Checked Float", "1e30", 1},
  };
  for (const Case& c : cases) {
    const uint64_t before = Util::geometryBoundActions();
    serializer.deserialize(String(c.type), String(c.text));
    EXPECT_EQ(c.changed, Util::geometryBoundActions() - before) << c.type << " '" << c.text << "'";
  }
}

// This system's own rule: "Float" is written with a full stop under every
// locale, as "Float Range" is, so that no file depends on the locale it was
// written under; both separators still read.
TEST_F(PropertySerializerTest, CommaLocaleKeepsMachineTextReadable) {
  String::SetDecimalSeparatorForTesting(',');
  const value_range<float> range(0.5f, 2.25f);
  checked_value<String> text = serializer.serialize(String("Float Range"), boost::any(range));
  ASSERT_TRUE(text.valid());
  EXPECT_STREQ("0.500000, 2.250000", text.get().CStr());
  EXPECT_EQ(range, read<value_range<float>>("Float Range", text.get().CStr()));
  EXPECT_STREQ("0.500000", serializer.serialize(String("Float"), boost::any(0.5f)).get().CStr());
  EXPECT_EQ(0.5f, read<float>("Float", "0,5"));
  EXPECT_EQ(0.5f, read<float>("Float", "0.5"));
}

TEST_F(PropertySerializerTest, SerializeNeedsTheRegisteredValueType) {
  struct Case {
    const char* type;
    boost::any value;
    const char* expected;  // nullptr: unset
  };
  const Case cases[] = {
      {"Int", boost::any(-3), "-3"},
      {"UInt", boost::any(-3), nullptr},
      {"UInt", boost::any(3u), "3"},
      {"Color", boost::any(0x7F010203u), "010203.7F"},
      {"Float", boost::any(0.5), nullptr},
      {"String", boost::any("literal"), nullptr},
      {"String", boost::any(String("text")), "text"},
      {"Checked UInt", boost::any(7u), nullptr},
      {"Checked UInt", boost::any(checked_value<unsigned>()), "invalid"},
      {"Checked Color", boost::any(checked_value<unsigned>(0xFF123456u)), "123456"},
      {"Rect", boost::any(UI::Rect(0, -1, 0, -1)), "0, 0, 0, 0"},
      {"Rect", boost::any(UI::Rect(-2147483647 - 1, 2147483647, 0, 0)), "-2147483648, 0, 4294967296, 1"},
      {"FilePaths", boost::any(String("/a")), nullptr},
      {"Int", boost::any(), nullptr},
  };
  for (const auto& c : cases) {
    checked_value<String> text = serializer.serialize(String(c.type), c.value);
    if (c.expected) {
      ASSERT_TRUE(text.valid()) << c.type << " " << c.expected;
      EXPECT_STREQ(c.expected, text.get().CStr());
    } else {
      EXPECT_FALSE(text.valid()) << c.type;
    }
  }
}

TEST_F(PropertySerializerTest, RegistrationKeepsTheFirstFunctions) {
  EXPECT_FALSE(serializer.RegisterType<int>(
      String("Int"), [](const int&) { return String("other"); },
      [](const String&) { return checked_value<int>(99); }));
  EXPECT_STREQ("5", serializer.serialize(String("Int"), boost::any(5)).get().CStr());
  EXPECT_EQ(5, read<int>("Int", "5"));
  // A name taken by a built-in type is refused whatever the value type.
  EXPECT_FALSE(serializer.RegisterType<double>(
      String("Float"), [](const double&) { return String("d"); },
      [](const String&) { return checked_value<double>(1.0); }));
  EXPECT_FALSE(serializer.serialize(String("Float"), boost::any(1.0)).valid());

  EXPECT_TRUE(serializer.RegisterType<double>(
      String("Double"), [](const double& d) { return String::NumberC(d, 1); },
      [](const String& t) { return t.ToDouble(); }));
  EXPECT_STREQ("2.5", serializer.serialize(String("Double"), boost::any(2.5)).get().CStr());
  EXPECT_TRUE(serializer.hasSerializer(String("Double")));
  EXPECT_TRUE(serializer.hasDeserializer(String("Double")));
  EXPECT_FALSE(serializer.hasDeserializer(String("FilePaths")));
  EXPECT_EQ(nullptr, serializer.getEnumValueNames(String("Double")));
}

TEST_F(PropertySerializerTest, EmptyFunctionsThrowWhenCalled) {
  EXPECT_TRUE(serializer.RegisterType<int>(String("Hollow"), boost::function<String(const int&)>(),
                                           boost::function<checked_value<int>(const String&)>()));
  EXPECT_THROW(serializer.serialize(String("Hollow"), boost::any(1)), boost::bad_function_call);
  EXPECT_THROW(serializer.deserialize(String("Hollow"), String("1")), boost::bad_function_call);
}

TEST_F(PropertySerializerTest, UnknownTypeNameIsDiagnosed) {
  std::vector<String> texts;
  Util::setPropertyDiagnosticSink([&](const String& t) { texts.push_back(t); });
  EXPECT_TRUE(serializer.deserialize(String("FilePaths"), String("/x")).empty());
  ASSERT_EQ(1u, texts.size());
  EXPECT_STREQ("Could not find deserialization function for property of type \"FilePaths\"",
               texts[0].CStr());
}

TEST(DemangledTypeName, ReadableNames) {
  EXPECT_STREQ("int", Util::demangledTypeName(typeid(int)).CStr());
  EXPECT_STREQ("String", Util::demangledTypeName(typeid(String)).CStr());
  EXPECT_STREQ("UI::Point", Util::demangledTypeName(typeid(UI::Point)).CStr());
  EXPECT_STREQ("checked_value<float>", Util::demangledTypeName(typeid(checked_value<float>)).CStr());
}

TEST(PropertyTypeName, NamesAndCheckedAdapters) {
  namespace N = Util::PropertyTypeName;
  const std::vector<String> names = {
      N::StringType(), N::FilePaths(),    N::Int(),   N::UInt(),       N::CheckedUInt(), N::Point(),
      N::Size(),       N::Rect(),         N::Text(),  N::KeyPath(),    N::Float(),       N::CheckedFloat(),
      N::Image(),      N::Bool(),         N::FloatRange(), N::Color(), N::CommandID(),   N::CheckedColor()};
  const std::vector<String> expected = {"String", "FilePaths", "Int",   "UInt",          "Checked UInt",
                                        "Point",  "Size",      "Rect",  "String",        "KeyPath",
                                        "Float",  "Checked Float", "Image", "Bool",      "Float Range",
                                        "Color",  "CommandID", "Checked Color"};
  EXPECT_EQ(expected, names);

  auto write = Util::serializeChecked<int>(&Util::PropertyText::writeInt);
  auto readBack = Util::deserializeChecked<int>(&Util::PropertyText::readInt);
  EXPECT_STREQ("invalid", write(checked_value<int>()).CStr());
  EXPECT_STREQ("-4", write(checked_value<int>(-4)).CStr());
  EXPECT_TRUE(readBack(String("invalid")).valid());
  EXPECT_FALSE(readBack(String("invalid")).get().valid());
  EXPECT_EQ(checked_value<int>(8), readBack(String("8")).get());
  EXPECT_FALSE(readBack(String("eight")).get().valid());
}

}  // namespace
