/*
 * Checks that a palette keeps colours, alphas, flags and integers under names in separate tables,
 * that a lookup of an absent name gives an unset value, and that a derived look overrides its
 * base.
 */
#include "ui/core/Palette.h"

#include <gtest/gtest.h>

namespace {

class BaseLook : public UI::Palette {
 public:
  BaseLook() { BaseLook::initNamedValues(); }
  void initNamedValues() override {
    setColor("FillColor", 0xFF102030u);
    setInt("HandleWidthInt", 5);
  }
};

class DerivedLook : public BaseLook {
 public:
  // BaseLook's constructor has already stored its values, so this only overwrites FillColor, and
  // HandleWidthInt stays 5. The override can therefore leave out a call to the base version.
  DerivedLook() { DerivedLook::initNamedValues(); }
  void initNamedValues() override { setColor("FillColor", 0xFFABCDEFu); }
};

TEST(Palette, TablesAreSeparateAndUnsetWhenAbsent) {
  UI::Palette p;
  p.setAlpha("Only", 128);
  EXPECT_FALSE(p.getColor("Only").valid());
  EXPECT_FALSE(p.hasColor("Only"));
  ASSERT_TRUE(p.getAlpha("Only").valid());
  EXPECT_EQ(p.getAlpha("Only").get(), 128);
  EXPECT_FALSE(p.getBool("Missing").valid());
  EXPECT_FALSE(p.getInt("Missing").valid());
}

TEST(Palette, UnsetFlagOrIntegerRemovesTheName) {
  UI::Palette p;
  p.setBool("Flag", true);
  p.setInt("Size", 0);
  ASSERT_TRUE(p.hasBool("Flag"));
  // Zero is a value like any other; only an unset value removes the name.
  ASSERT_TRUE(p.getInt("Size").valid());
  p.setBool("Flag", checked_value<bool>());
  p.setInt("Size", checked_value<int>());
  EXPECT_FALSE(p.hasBool("Flag"));
  EXPECT_FALSE(p.getBool("Flag").valid());
  EXPECT_FALSE(p.hasInt("Size"));
}

TEST(Palette, OverwritesAndListsNamesBytewise) {
  UI::Palette p;
  p.setColor("a", 1);
  p.setColor("B", 2);
  p.setColor("a", 3);
  EXPECT_EQ(p.getColor("a").get(), 3u);
  std::vector<String> names{String("existing")};
  p.getColorNames(names);
  ASSERT_EQ(names.size(), 3u);
  EXPECT_STREQ(names[0].CStr(), "existing");  // appended, not replaced
  // Bytewise order puts "B" (0x42) before "a" (0x61).
  EXPECT_STREQ(names[1].CStr(), "B");
  EXPECT_STREQ(names[2].CStr(), "a");
}

TEST(Palette, DerivedLookWinsOverItsBase) {
  DerivedLook look;
  EXPECT_EQ(look.getColor("FillColor").get(), 0xFFABCDEFu);
  EXPECT_EQ(look.getInt("HandleWidthInt").get(), 5);
}

}  // namespace
