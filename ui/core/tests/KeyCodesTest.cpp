/*
 * Checks the key tables in both directions, between codes, names and characters, and the modifier
 * queries that read their state from the headless platform. Code 0, character 0 and an empty name
 * all stand for no match.
 */
#include "ui/core/KeyCodes.h"

#include <gtest/gtest.h>

#include "ui/cocoa/headless/HeadlessPlatform.h"

namespace {

// The last cases have no name and give an empty string; 111 and 136 lie just outside the function
// keys, 112 to 135.
TEST(KeyCodes, NamesFromTheTable) {
  const struct {
    unsigned code;
    const char* name;
  } cases[] = {
      {8, "Bkspce"}, {16, "Shift"}, {37, "Left Arrow"}, {46, "Del"},  {48, "0"},      {57, "9"},
      {65, "A"},     {90, "Z"},     {112, "F1"},        {135, "F24"}, {192, "`"},     {220, "\\"},
      {222, "'"},    {4096, "Enter"}, {300, ""},        {0, ""},      {111, ""},      {136, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(UI::getKeyName(c.code), c.name) << c.code;
}

// Several characters share one key: both cases of a letter, and the shifted and plain signs, as
// with '?' and '/' on 191. Function keys run in step, so 0xF704 + 23 = 0xF71B gives 112 + 23 =
// 135, and the next character, 0xF71C, gives 0.
TEST(KeyCodes, CharacterToKeyCode) {
  const struct {
    uint16_t character;
    unsigned code;
  } cases[] = {
      {'a', 65},    {'A', 65},    {'z', 90},     {'5', 53},    {'?', 191},   {'/', 191},    {0xF704, 112},
      {0xF71B, 135}, {25, 9},     {9, 9},        {3, 4096},    {127, 8},     {0xF700, 38},  {0xF746, 45},
      {'"', 222},   {'|', 220},   {')', 48},     {'!', 49},    {'(', 57},    {':', 186},    {0xF71C, 0},
      {0, 0},       {0x00E9, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(UI::characterToKeyCode(c.character), c.code) << c.character;
}

// Modifier keys such as 16 and 17 produce no character and give 0.
TEST(KeyCodes, KeyCodeToCharacter) {
  EXPECT_EQ(UI::keyCodeToCharacter(16), 0);
  EXPECT_EQ(UI::keyCodeToCharacter(17), 0);
  EXPECT_EQ(UI::keyCodeToCharacter(20), 0);
  EXPECT_EQ(UI::keyCodeToCharacter(4096), 3);
  EXPECT_EQ(UI::keyCodeToCharacter(38), 0xF700);
  EXPECT_EQ(UI::keyCodeToCharacter(8), 127);
  EXPECT_EQ(UI::keyCodeToCharacter(135), 0xF71B);
}

TEST(KeyCodes, EveryCodeWithACharacterRoundTrips) {
  int withCharacter = 0;
  // The range goes past 4096, the highest code with a name in these tests.
  for (unsigned code = 0; code <= 5000; ++code) {
    const uint16_t c = UI::keyCodeToCharacter(code);
    if (!c) continue;
    ++withCharacter;
    // This holds only from code to character and back. The other way, 'a' gives 65, which stands
    // for 'A' as well, so a character need not return unchanged.
    EXPECT_EQ(UI::characterToKeyCode(c), code) << code;
    EXPECT_FALSE(UI::getKeyName(code).IsEmpty()) << code;
  }
  // digits, letters, F-keys, 16 fixed keys and 11 punctuation keys
  EXPECT_EQ(withCharacter, 10 + 26 + 24 + 16 + 11);
}

TEST(KeyCodes, ModifierQueriesAskThePlatformLayer) {
  UI::Native::HeadlessPlatformSupport& platform = UI::Native::getHeadlessPlatform();
  // Each modifier has its own bit, and 0x78 is all four together: 0x08 + 0x10 + 0x20 + 0x40.
  const struct {
    unsigned bits;
    bool control, shift, alt, command;
  } cases[] = {
      {0x00, false, false, false, false}, {0x08, true, false, false, false}, {0x10, false, true, false, false},
      {0x40, false, false, true, false},  {0x20, false, false, false, true},  {0x78, true, true, true, true},
  };
  for (const auto& c : cases) {
    platform.setModifiers(c.bits);
    EXPECT_EQ(UI::isControlKeyDown(), c.control) << c.bits;
    EXPECT_EQ(UI::isShiftKeyDown(), c.shift) << c.bits;
    EXPECT_EQ(UI::isAltKeyDown(), c.alt) << c.bits;
    EXPECT_EQ(UI::isCommandKeyDown(), c.command) << c.bits;
    EXPECT_EQ(UI::isCommandDown(), c.command) << c.bits;
  }
  // The platform object is shared by the tests in this process, so modifiers and Caps Lock are put
  // back to off.
  platform.setModifiers(0);
  platform.setCapsLock(true);
  EXPECT_TRUE(UI::isCapsLockDown());
  EXPECT_EQ(UI::getCapsLockState(), checked_value<bool>(true));
  platform.setCapsLock(false);
  EXPECT_EQ(UI::getCapsLockState(), checked_value<bool>(false));
}

}  // namespace
