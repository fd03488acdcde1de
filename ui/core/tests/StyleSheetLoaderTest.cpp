/*
 * Loads the style sheet from a scratch resource and checks the values that come out. The
 * serializer turns the text values into typed ones, so the built-in property types must be
 * registered before a sheet is loaded.
 */
#include "ui/core/StyleSheetLoader.h"

#include <gtest/gtest.h>

#include "TsBase/Util/PropertyTypes.h"
#include "ui/core/tests/ScratchResources.h"

namespace {

class StyleSheetLoaderTest : public ::testing::Test {
 protected:
  // The loader converts each value by its PropertyType name, so the names used in the JSON must be
  // known first.
  void SetUp() override { Util::registerBuiltInPropertyTypes(serializer); }
  Util::PropertySerializer serializer;
  UITest::ScratchResources resources;
};

TEST_F(StyleSheetLoaderTest, ReadsTheResourceWithTheSerializersTypes) {
  resources.write("UI/StyleSheet.json",
                  R"({"Classes": [
                      {"ClassName": "Window", "Properties": [
                        {"PropertyName": "Color", "PropertyType": "Color", "Value": "FF8000"},
                        {"PropertyName": "Color", "PropertyType": "Color", "Value": "00FF00.80"}]},
                      {"ClassName": "Button", "Properties": [
                        {"PropertyName": "Inset", "PropertyType": "Int", "Value": "4"},
                        {"PropertyName": "Tint", "PropertyType": "Color", "Value": "orange"},
                        {"PropertyName": "Later", "PropertyType": "Int", "Value": "1"}]}]})");
  auto sheet = UI::loadStyleSheetResource(serializer);
  ASSERT_TRUE(sheet);
  // When a property is listed twice, the later value wins. In "00FF00.80" the digits after the dot
  // become the alpha byte, giving 0x8000FF00.
  EXPECT_EQ(sheet->getProperty<unsigned>("Window", "Color"), checked_value<unsigned>(0x8000FF00u));
  // "orange" is not a readable colour, but the Inset before it is kept; only what follows is lost.
  EXPECT_EQ(sheet->getProperty<int>("Button", "Inset"), checked_value<int>(4));
  // The reading stopped at the bad colour.
  EXPECT_FALSE(sheet->findProperty("Button", "Later").valid());
  EXPECT_EQ(sheet->size(), 2u);
}

TEST_F(StyleSheetLoaderTest, MissingOrEmptyResourceGivesAnEmptySheet) {
  auto missing = UI::loadStyleSheetResource(serializer);
  // A resource that does not exist still gives a sheet, so callers get no null for it.
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->size(), 0u);

  resources.write("UI/StyleSheet.json", "");
  auto empty = UI::loadStyleSheetResource(serializer);
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->size(), 0u);

  // Each call makes a sheet of its own.
  EXPECT_NE(missing, empty);
}

}  // namespace
