/*
 * Checks the text form of colours in both directions, and then which window's text and flag decide
 * whether a tool tip exists.
 */
#include "ui/core/PropertyTypes.h"

#include <gtest/gtest.h>

namespace {

TEST(PropertyTypes, FormatColor) {
  const struct {
    unsigned color;
    bool hash;
    const char* text;
  } cases[] = {
      {0xFFFF8000u, false, "FF8000"}, {0xFFFF8000u, true, "#FF8000"}, {0x80FF8000u, false, "FF8000.80"},
      {0x80FF8000u, true, "#FF8000.80"}, {0x00000000u, false, "000000.00"}, {0xFF0A0B0Cu, false, "0A0B0C"},
  };
  // Alpha leads the number but trails the text, and is left out when it is FF: 0x80FF8000 gives
  // "FF8000.80", 0xFFFF8000 just "FF8000".
  for (const auto& c : cases) EXPECT_EQ(UI::formatColor(c.color, c.hash), c.text) << std::hex << c.color;
}

TEST(PropertyTypes, ParseColorReadsWhatFormatWrites) {
  const struct {
    const char* text;
    checked_value<unsigned> color;
  } cases[] = {
      {"FF8000", 0xFFFF8000u},     {"#FF8000", 0xFFFF8000u},    {"#ff8000", 0xFFFF8000u},
      {"  #ff8000\t", 0xFFFF8000u}, {"FF8000.80", 0x80FF8000u},  {"FF8000x80", 0x80FF8000u},
      {"#FFF", {}},                {"FF800080", {}},            {"GG0000", {}},
      {"", {}},                    {"#", {}},                   {"FF8000.8G", {}},
  };
  // Text without an alpha part reads as opaque. Eight digits in a row are refused, since alpha
  // needs a separator, either "." or "x".
  for (const auto& c : cases) EXPECT_EQ(UI::parseColor(c.text), c.color) << c.text;

  // 0xFEFFFFFF is one step short of opaque, so its alpha must survive the trip as "FFFFFF.FE".
  for (unsigned color : {0u, 0x01020304u, 0xFEFFFFFFu, 0xFFFFFFFFu, 0x7F00FF00u})
    for (bool hash : {false, true}) EXPECT_EQ(UI::parseColor(UI::formatColor(color, hash)), color);
}

}  // namespace

#include "ui/core/Canvas.h"
#include "ui/core/Frame.h"
#include "ui/core/Window.h"

namespace {

TEST(PropertyTypes, HasToolTipAsksTheToolTipOwner) {
  UI::Canvas canvas("PropertyTypesTest", 1, 1, String(""), String("UI/Layout"));
  UI::Frame frame(&canvas, UI::Point(0, 0), UI::Rect(0, 99, 0, 99));
  auto* group = new UI::Window(&frame, nullptr, "Group");
  auto* part = new UI::Window(&frame, group, "Part");
  EXPECT_FALSE(UI::hasToolTip(nullptr));
  EXPECT_FALSE(UI::hasToolTip(part)) << "empty text, flag clear";

  part->setProperty<String>("ToolTip", "own text");
  EXPECT_TRUE(UI::hasToolTip(part));
  part->setToolTipOwner(group);
  EXPECT_FALSE(UI::hasToolTip(part)) << "the owner's empty text counts, not the part's";
  group->setProperty<String>("ToolTip", "group text");
  EXPECT_TRUE(UI::hasToolTip(part));
  group->setProperty<String>("ToolTip", "");
  group->setDynamicToolTip(true);
  // The flag on the owner is enough, even though its text is empty again.
  EXPECT_TRUE(UI::hasToolTip(part));
  delete group;
}

}  // namespace
