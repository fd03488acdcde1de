#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "TsBase/Util/PropertyHolder.h"
#include "TsBase/Util/PropertyTypes.h"

namespace {

using Util::PropertyHolder;

class PropertyHolderTest : public ::testing::Test {
 protected:
  void SetUp() override { Util::registerBuiltInPropertyTypes(serializer); }
  void TearDown() override { Util::setPropertyDiagnosticSink(nullptr); }

  // Counts the emissions of a property's change signal.
  int& watch(const char* name) {
    int& n = counts[name];
    holder.getPropertyChangedSignal(String(name)).connect([&n] { ++n; });
    return n;
  }

  std::shared_ptr<Util::StyleSheet> makeSheet() {
    auto sheet = std::make_shared<Util::StyleSheet>();
    sheet->setProperty(String("Window"), String("Width"), String("Int"), boost::any(10));
    sheet->setProperty(String("Window"), String("Label"), String("String"), boost::any(String("base")));
    sheet->setProperty(String("Knob"), String("Width"), String("Int"), boost::any(20));
    sheet->setProperty(String("Knob"), String("Label"), String("UInt"), boost::any(5u));
    return sheet;
  }

  Util::PropertySerializer serializer;
  PropertyHolder holder;
  std::map<std::string, int> counts;
};

TEST_F(PropertyHolderTest, AddReadAndSet) {
  auto first = holder.addProperty<int>(String("A"), String("Int"), 1);
  ASSERT_TRUE(first);
  EXPECT_EQ(1, first.property()->order);
  EXPECT_FALSE(holder.addProperty<float>(String("A"), String("Float"), 2.0f));
  EXPECT_EQ(checked_value<int>(1), holder.getProperty<int>(String("A")));
  EXPECT_EQ(String("Int"), holder.findProperty(String("A"))->typeName.get());
  holder.addProperty<unsigned>(String("B"), String("UInt"), 2u);
  holder.addProperty<String>(String("C"), String("String"), String("c"));
  holder.addProperty<bool>(String("D"), String("Bool"), false);
  auto fifth = holder.addProperty<UI::Point>(String("E"), String("Point"), UI::Point(1, 2));
  EXPECT_EQ(5, fifth.property()->order);
  EXPECT_EQ(1, holder.findProperty(String("A"))->order);

  EXPECT_FALSE(holder.getProperty<int>(String("B")).valid());
  EXPECT_FALSE(holder.getProperty<int>(String("Missing")).valid());
  EXPECT_EQ(checked_value<UI::Point>(UI::Point(1, 2)), holder.getProperty<UI::Point>(String("E")));

  int& changes = watch("A");
  EXPECT_TRUE(holder.setProperty<int>(String("A"), 1));  // same value still notifies
  EXPECT_TRUE(holder.setProperty<int>(String("A"), 7));
  EXPECT_FALSE(holder.setProperty<float>(String("A"), 1.0f));
  EXPECT_FALSE(holder.setProperty<int>(String("Missing"), 1));
  EXPECT_EQ(2, changes);
  EXPECT_EQ(checked_value<int>(7), holder.getProperty<int>(String("A")));
}

TEST_F(PropertyHolderTest, ValueFollowsDefaultsUntilCodeSetsIt) {
  auto handle = holder.addProperty<int>(String("Follow"), String("Int"), 1);
  holder.addProperty<int>(String("Fixed"), String("Int"), 1);
  holder.addProperty<int>(String("Detached"), String("Int"), 1);
  int& follow = watch("Follow");
  int& fixed = watch("Fixed");
  int& detached = watch("Detached");

  // A handle's value still follows the next default.
  EXPECT_TRUE(handle.setValue<int>(5));
  EXPECT_FALSE(handle.setValue<float>(5.0f));
  EXPECT_TRUE(handle.setDefault(boost::any(9)));
  EXPECT_EQ(checked_value<int>(9), holder.getProperty<int>(String("Follow")));
  EXPECT_EQ(2, follow);

  // setProperty detaches the value; a default of another type is refused.
  EXPECT_TRUE(holder.setProperty<int>(String("Fixed"), 3));
  EXPECT_FALSE(holder.setPropertyDefault(String("Fixed"), boost::any(4)));
  EXPECT_FALSE(holder.setPropertyDefault(String("Fixed"), boost::any(4u)));
  EXPECT_EQ(checked_value<int>(3), holder.getProperty<int>(String("Fixed")));
  EXPECT_TRUE(Util::anyHoldsType<int>(holder.findProperty(String("Fixed"))->defaultValue));
  EXPECT_EQ(4, Util::anyValue<int>(holder.findProperty(String("Fixed"))->defaultValue));
  EXPECT_EQ(1, fixed);

  // Even a setProperty of the wrong type detaches.
  EXPECT_FALSE(holder.setProperty<float>(String("Detached"), 2.0f));
  EXPECT_FALSE(holder.setPropertyDefault(String("Detached"), boost::any(8)));
  EXPECT_EQ(checked_value<int>(1), holder.getProperty<int>(String("Detached")));
  EXPECT_EQ(0, detached);
  EXPECT_FALSE(holder.setPropertyDefault(String("Missing"), boost::any(8)));

  Util::PropertyRecord raw;
  raw.value = 1;
  EXPECT_EQ(Util::PropertyRecord::NotStored, raw.setDefault(boost::any(2)));  // no default of that type yet
  raw.defaultValue = 1;
  EXPECT_EQ(Util::PropertyRecord::ValueReplaced, raw.setDefault(boost::any(2)));
  raw.followsDefault = false;
  EXPECT_EQ(Util::PropertyRecord::DefaultStored, raw.setDefault(boost::any(3)));
  EXPECT_FALSE(raw.storeRawValue(boost::any(1.0)));
  EXPECT_TRUE(raw.storeRawValue(boost::any(6)));
  EXPECT_EQ(6, Util::anyValue<int>(raw.value));
  EXPECT_FALSE(raw.followsDefault);
}

TEST_F(PropertyHolderTest, SpareSignalAndSmallAccessors) {
  Signal<void>& spare = holder.getPropertyChangedSignal(String("Nope"));
  EXPECT_EQ(&spare, &holder.getPropertyChangedSignal(String("Other")));
  int calls = 0;
  spare.connect([&] { ++calls; });
  holder.addProperty<int>(String("Nope"), String("Int"), 0);
  EXPECT_NE(&spare, &holder.getPropertyChangedSignal(String("Nope")));
  holder.setProperty<int>(String("Nope"), 1);
  holder.setPropertyDefault(String("Missing"), boost::any(1));
  EXPECT_EQ(0, calls);

  checked_value<String> missing = holder.getPropertyBindingType(String("Missing"));
  EXPECT_TRUE(missing.valid());
  EXPECT_TRUE(missing.get().IsEmpty());
  EXPECT_FALSE(holder.getPropertyBindingType(String("Nope")).valid());
  EXPECT_TRUE(holder.setPropertyBindingType(String("Nope"), String("FloatParam")));
  EXPECT_FALSE(holder.setPropertyBindingType(String("Nope"), String("BoolParam")));
  EXPECT_EQ(String("FloatParam"), holder.getPropertyBindingType(String("Nope")).get());

  EXPECT_FALSE(holder.setPropertyPersistent(String("Missing"), true));
  EXPECT_TRUE(holder.setPropertyPersistent(String("Nope"), true));
  EXPECT_TRUE(holder.findProperty(String("Nope"))->persistent);
  EXPECT_TRUE(holder.setPropertyOption(String("Missing"), true));
  ASSERT_NE(nullptr, holder.findPropertyEntry(String("Nope")));
  EXPECT_EQ(String("Nope"), holder.findPropertyEntry(String("Nope"))->first);
  EXPECT_EQ(nullptr, holder.findPropertyEntry(String("Missing")));
}

TEST_F(PropertyHolderTest, StyledDefaultsComeFromTheMostDerivedMatchingClass) {
  // Without a style sheet the constructor's default stands.
  EXPECT_EQ(checked_value<int>(1),
            holder.addStyledProperty<int>(String("Width"), String("Int"), 1).holder()->getProperty<int>(String("Width")));

  PropertyHolder window;
  auto sheet = makeSheet();
  window.setStyleSheet(sheet);
  window.setStyleSheet(std::make_shared<Util::StyleSheet>());  // ignored
  EXPECT_EQ(sheet, window.getStyleSheet());
  window.addStyleClass(String("Window"));
  window.addStyleClass(String("Knob"));
  window.addStyledProperty<int>(String("Width"), String("Int"), 1);
  // "Knob" holds Label as UInt: skipped, the next class gives it.
  window.addStyledProperty<String>(String("Label"), String("String"), String("ctor"));
  window.addStyledProperty<float>(String("Other"), String("Float"), 0.5f);
  EXPECT_EQ(checked_value<int>(20), window.getProperty<int>(String("Width")));
  EXPECT_EQ(checked_value<String>(String("base")), window.getProperty<String>(String("Label")));
  EXPECT_EQ(checked_value<float>(0.5f), window.getProperty<float>(String("Other")));
}

TEST_F(PropertyHolderTest, StyleClassesOverrideDefaultsOfExistingProperties) {
  auto sheet = makeSheet();
  holder.setStyleSheet(sheet);
  holder.addStyleClass(String("Window"));
  holder.addStyledProperty<int>(String("Width"), String("Int"), 1);
  holder.addStyledProperty<String>(String("Title"), String("String"), String("t"));
  int& width = watch("Width");
  EXPECT_EQ(checked_value<int>(10), holder.getProperty<int>(String("Width")));

  holder.addStyleClass(String("Knob"));
  EXPECT_EQ(checked_value<int>(20), holder.getProperty<int>(String("Width")));
  EXPECT_EQ(1, width);

  // A class already added does nothing, even after the sheet changed.
  sheet->setProperty(String("Knob"), String("Width"), String("Int"), boost::any(30));
  holder.addStyleClass(String("Knob"));
  EXPECT_EQ(checked_value<int>(20), holder.getProperty<int>(String("Width")));
  EXPECT_EQ((std::vector<String>{"Window", "Knob"}), holder.getStyleClasses());

  // After code set the value, a class changes only the default, silently.
  holder.setProperty<int>(String("Width"), 99);
  sheet->setProperty(String("Slider"), String("Width"), String("Int"), boost::any(40));
  holder.addStyleClass(String("Slider"));
  EXPECT_EQ(checked_value<int>(99), holder.getProperty<int>(String("Width")));
  EXPECT_EQ(40, Util::anyValue<int>(holder.findProperty(String("Width"))->defaultValue));
  EXPECT_EQ(2, width);
}

TEST_F(PropertyHolderTest, StyleClassStopsAtTheFirstEntryOfAnotherType) {
  holder.addProperty<int>(String("P1"), String("Int"), 1);
  holder.addProperty<int>(String("P2"), String("Int"), 1);
  // The walk follows the map's order: the first visited has the wrong type.
  const String first = holder.getProperties().begin()->first;
  const String second = std::next(holder.getProperties().begin())->first;
  auto sheet = std::make_shared<Util::StyleSheet>();
  sheet->setProperty(String("Bad"), first, String("Float"), boost::any(2.0f));
  sheet->setProperty(String("Bad"), second, String("Int"), boost::any(2));
  std::vector<String> texts;
  Util::setPropertyDiagnosticSink([&](const String& t) { texts.push_back(t); });
  holder.setStyleSheet(sheet);
  holder.addStyleClass(String("Bad"));
  EXPECT_EQ(checked_value<int>(1), holder.getProperty<int>(first));
  EXPECT_EQ(checked_value<int>(1), holder.getProperty<int>(second));
  ASSERT_EQ(1u, texts.size());
  EXPECT_EQ(String("For property %1 style sheet has type float but your type is int").Arg(first), texts[0]);
}

TEST_F(PropertyHolderTest, LayoutValuesBecomeDefaultsAndNotifyInOrder) {
  holder.addProperty<unsigned>(String("Color"), String("Color"), 0xFF000000u);
  holder.addProperty<int>(String("Width"), String("Int"), 1);
  holder.addProperty<int>(String("Height"), String("Int"), 1);
  holder.addProperty<unsigned>(String("Wrong"), String("Int"), 1u);
  std::vector<std::string> fired;
  for (const char* name : {"Color", "Width", "Height"})
    holder.getPropertyChangedSignal(String(name)).connect([&fired, name] { fired.push_back(name); });
  std::vector<String> texts;
  Util::setPropertyDiagnosticSink([&](const String& t) { texts.push_back(t); });

  struct Failure {
    const char* name;
    const char* type;
    const char* text;
    const char* diagnostic;
  };
  const Failure failures[] = {
      {"Color", "UInt", "5", "Deserializing property \"Color\" failed because type \"Color\" does not match "
                             "specified type \"UInt\" ."},
      {"Width", "Int", "wide", "Deserializing property \"Width\" of type \"Int\" and value \"wide\" failed."},
      {"Depth", "Int", "3", "Could not find property \"Depth\" to serialize"},
      {"Wrong", "Int", "3", nullptr},  // the default holds another value type
  };
  for (const auto& f : failures) {
    texts.clear();
    Util::PendingPropertyNotification n =
        serializer.deserializeProperty(holder, String(f.name), String(f.type), String(f.text));
    EXPECT_FALSE(n.isValid()) << f.name;
    EXPECT_FALSE(n.isArmed());
    if (f.diagnostic) {
      ASSERT_FALSE(texts.empty()) << f.name;
      EXPECT_STREQ(f.diagnostic, texts.back().CStr());
    } else {
      EXPECT_TRUE(texts.empty()) << f.name;
    }
  }
  EXPECT_FALSE(holder.findProperty(String("Wrong"))->persistent);

  holder.setProperty<int>(String("Width"), 50);  // set by code
  fired.clear();
  std::vector<Util::PendingPropertyNotification> pending;
  pending.push_back(serializer.deserializeProperty(holder, String("Height"), String("Int"), String("30")));
  pending.push_back(serializer.deserializeProperty(holder, String("Width"), String("Int"), String("40")));
  pending.push_back(serializer.deserializeProperty(holder, String("Color"), String("Color"), String("#00FF00")));
  EXPECT_TRUE(fired.empty());
  for (const auto& n : pending) EXPECT_TRUE(n.isValid());
  std::sort(pending.begin(), pending.end());
  for (auto& n : pending) n.fire();
  pending.clear();  // fired ones do not fire again
  EXPECT_EQ((std::vector<std::string>{"Color", "Width", "Height"}), fired);

  EXPECT_EQ(checked_value<int>(30), holder.getProperty<int>(String("Height")));
  EXPECT_EQ(checked_value<int>(50), holder.getProperty<int>(String("Width")));
  EXPECT_EQ(40, Util::anyValue<int>(holder.findProperty(String("Width"))->defaultValue));
  EXPECT_EQ(checked_value<unsigned>(0xFF00FF00u), holder.getProperty<unsigned>(String("Color")));
  EXPECT_TRUE(holder.findProperty(String("Height"))->persistent);

  // An unfired notification fires when destroyed, once; moving disarms.
  fired.clear();
  {
    Util::PendingPropertyNotification a =
        serializer.deserializeProperty(holder, String("Height"), String("Int"), String("31"));
    Util::PendingPropertyNotification b(std::move(a));
    EXPECT_FALSE(a.isArmed());
    Util::PendingPropertyNotification c;
    c = std::move(b);
    EXPECT_EQ(3, c.order());
  }
  EXPECT_EQ((std::vector<std::string>{"Height"}), fired);
}

TEST_F(PropertyHolderTest, LayoutWritingUsesDefaultsOfPersistentProperties) {
  std::vector<Util::SerializedProperty> out;
  holder.addProperty<int>(String("Width"), String("Int"), 1);
  EXPECT_TRUE(serializer.serializeProperties(holder, out));
  EXPECT_TRUE(out.empty());

  holder.setProperty<int>(String("Width"), 50);
  String name("untouched"), type("untouched"), text("untouched");
  EXPECT_FALSE(serializer.serializeProperty(*holder.findPropertyEntry(String("Width")), name, type, text));
  EXPECT_EQ(String("Width"), name);  // filled although not persistent
  EXPECT_EQ(String("1"), text);      // the default, not the value

  holder.addProperty<double>(String("Odd"), String("Float"), 1.0);
  holder.addProperty<String>(String("Files"), String("FilePaths"), String("/a"));
  holder.addProperty<UI::Rect>(String("Frame"), String("Rect"), UI::Rect(10, 39, 20, 59));
  for (const char* n : {"Width", "Odd", "Files", "Frame"}) holder.setPropertyPersistent(String(n), true);
  name = type = text = String("untouched");
  EXPECT_FALSE(serializer.serializeProperty(*holder.findPropertyEntry(String("Odd")), name, type, text));
  EXPECT_EQ(String("untouched"), name);
  EXPECT_EQ(String("untouched"), text);

  EXPECT_TRUE(serializer.serializeProperties(holder, out));
  std::sort(out.begin(), out.end());
  const std::vector<Util::SerializedProperty> expected = {
      {String("Frame"), String("Rect"), String("10, 20, 30, 40")},
      {String("Width"), String("Int"), String("1")},
  };
  EXPECT_EQ(expected, out);
}

}  // namespace
