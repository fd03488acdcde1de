#pragma once

#include <cstdint>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/String.h"

namespace UI {

// Platform-independent key codes: digits and letters by their upper-case
// ASCII codes, the other keys by the fixed numbers below.
enum KeyCode : unsigned {
  KEY_BACKSPACE = 8,
  KEY_TAB = 9,
  KEY_RETURN = 13,
  KEY_SHIFT = 16,
  KEY_CONTROL = 17,
  KEY_ALT = 18,
  KEY_CAPSLOCK = 20,
  KEY_ESCAPE = 27,
  KEY_SPACE = 32,
  KEY_PAGEUP = 33,
  KEY_PAGEDOWN = 34,
  KEY_END = 35,
  KEY_HOME = 36,
  KEY_LEFT = 37,
  KEY_UP = 38,
  KEY_RIGHT = 39,
  KEY_DOWN = 40,
  KEY_INSERT = 45,
  KEY_DELETE = 46,
  KEY_0 = 48,
  KEY_9 = 57,
  KEY_A = 65,
  KEY_Z = 90,
  KEY_F1 = 112,
  KEY_F24 = 135,
  KEY_SEMICOLON = 186,
  KEY_EQUALS = 187,
  KEY_COMMA = 188,
  KEY_MINUS = 189,
  KEY_PERIOD = 190,
  KEY_SLASH = 191,
  KEY_GRAVE = 192,
  KEY_LEFTBRACKET = 219,
  KEY_BACKSLASH = 220,
  KEY_RIGHTBRACKET = 221,
  KEY_QUOTE = 222,
  KEY_NUMPAD_ENTER = 4096,
};

// Key characters of the native key events (function keys in the private
// use area, as the native layer delivers them).
namespace KeyChar {
constexpr uint16_t kEnter = 3;
constexpr uint16_t kBackTab = 25;
constexpr uint16_t kBackspace = 127;
constexpr uint16_t kUp = 0xF700;
constexpr uint16_t kDown = 0xF701;
constexpr uint16_t kLeft = 0xF702;
constexpr uint16_t kRight = 0xF703;
constexpr uint16_t kF1 = 0xF704;
constexpr uint16_t kF24 = 0xF71B;
constexpr uint16_t kDelete = 0xF728;
constexpr uint16_t kHome = 0xF729;
constexpr uint16_t kEnd = 0xF72B;
constexpr uint16_t kPageUp = 0xF72C;
constexpr uint16_t kPageDown = 0xF72D;
constexpr uint16_t kHelp = 0xF746;
}  // namespace KeyChar

// The display name of a key code; empty for a code without one.
String getKeyName(unsigned keyCode);
// The key code of a key character (unmodified); 0 when it has none.
unsigned characterToKeyCode(uint16_t character);
// The key-equivalent character of a key code; 0 when it has none.
uint16_t keyCodeToCharacter(unsigned keyCode);

// The modifier keys as the platform layer sees them now, not as an event
// saw them.
bool isControlKeyDown();
bool isShiftKeyDown();
bool isAltKeyDown();
bool isCommandKeyDown();
bool isCommandDown();
bool isCapsLockDown();
// The Caps Lock bit of the current modifier flags; unset when the platform
// cannot tell.
checked_value<bool> getCapsLockState();

}  // namespace UI
