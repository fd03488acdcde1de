/*
 * Converts between a key's platform-independent code, the character that native events deliver and
 * a display name. Shifted and plain characters of one key fold onto one code, while the way back
 * gives only one character, so a round trip normalises: ':' becomes ';' and 'a' becomes 'A'. Input
 * that is not known gives 0 or an empty string. The modifier queries at the end forward to the
 * native layer.
 */
#include "ui/core/KeyCodes.h"

#include "ui/cocoa/HostWindow.h"
#include "ui/cocoa/PlatformSupport.h"

namespace UI {

String getKeyName(unsigned keyCode) {
  // Digit and letter codes are their own ASCII characters, so 65 is named "A".
  if ((keyCode >= KEY_0 && keyCode <= KEY_9) || (keyCode >= KEY_A && keyCode <= KEY_Z))
    return String("%1").Arg(static_cast<char>(keyCode));
  // KEY_F1 is 112, and 112 - 111 gives "F1"; KEY_F24, 135, gives "F24".
  if (keyCode >= KEY_F1 && keyCode <= KEY_F24) return String("F%1").Arg(keyCode - 111u);
  switch (keyCode) {
    case KEY_BACKSPACE: return "Bkspce";
    case KEY_TAB: return "Tab";
    case KEY_RETURN: return "Return";
    case KEY_SHIFT: return "Shift";
    case KEY_CONTROL: return "Ctrl";
    case KEY_ALT: return "Alt";
    case KEY_CAPSLOCK: return "CapsLock";
    case KEY_ESCAPE: return "Esc";
    case KEY_SPACE: return "Space";
    case KEY_PAGEUP: return "PageUp";
    case KEY_PAGEDOWN: return "PageDown";
    case KEY_END: return "End";
    case KEY_HOME: return "Home";
    case KEY_LEFT: return "Left Arrow";
    case KEY_UP: return "Up Arrow";
    case KEY_RIGHT: return "Right Arrow";
    case KEY_DOWN: return "Down Arrow";
    case KEY_INSERT: return "Ins";
    case KEY_DELETE: return "Del";
    case KEY_SEMICOLON: return ";";
    case KEY_EQUALS: return "=";
    case KEY_COMMA: return ",";
    case KEY_MINUS: return "-";
    case KEY_PERIOD: return ".";
    case KEY_SLASH: return "/";
    case KEY_GRAVE: return "`";
    case KEY_LEFTBRACKET: return "[";
    case KEY_BACKSLASH: return "\\";
    case KEY_RIGHTBRACKET: return "]";
    case KEY_QUOTE: return "'";
    // Differs from "Return", so the two keys stay distinguishable when shown.
    case KEY_NUMPAD_ENTER: return "Enter";
    default: return String("");
  }
}

unsigned characterToKeyCode(uint16_t c) {
  if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return c;
  // 'a' is 97, and 97 - 32 is 65, KEY_A.
  if (c >= 'a' && c <= 'z') return c - 32u;
  // 0xF704 is 63236, and 63236 - 63124 is 112, KEY_F1. Both ranges run over 24 keys without a gap,
  // so one offset serves them all.
  if (c >= KeyChar::kF1 && c <= KeyChar::kF24) return c - 63124u;
  switch (c) {
    // Character 3 is the keypad's key; the main Return key sends '\r' and keeps a code of its own.
    case KeyChar::kEnter: return KEY_NUMPAD_ENTER;
    // Tab and back tab are one key, so the code alone does not tell whether shift was held.
    case '\t':
    case KeyChar::kBackTab: return KEY_TAB;
    case '\r': return KEY_RETURN;
    case 27: return KEY_ESCAPE;
    case ' ': return KEY_SPACE;
    case KeyChar::kBackspace: return KEY_BACKSPACE;
    case KeyChar::kUp: return KEY_UP;
    case KeyChar::kDown: return KEY_DOWN;
    case KeyChar::kLeft: return KEY_LEFT;
    case KeyChar::kRight: return KEY_RIGHT;
    case KeyChar::kDelete: return KEY_DELETE;
    case KeyChar::kHome: return KEY_HOME;
    case KeyChar::kEnd: return KEY_END;
    case KeyChar::kPageUp: return KEY_PAGEUP;
    case KeyChar::kPageDown: return KEY_PAGEDOWN;
    // Help and Insert are paired in both directions; keyCodeToCharacter must keep the same pair.
    case KeyChar::kHelp: return KEY_INSERT;
    // The colon shares the semicolon's key, like every other shifted
    // character of the US layout.
    case ';':
    case ':': return KEY_SEMICOLON;
    case '=':
    case '+': return KEY_EQUALS;
    case ',':
    case '<': return KEY_COMMA;
    case '-':
    case '_': return KEY_MINUS;
    case '.':
    case '>': return KEY_PERIOD;
    case '/':
    case '?': return KEY_SLASH;
    case '`':
    case '~': return KEY_GRAVE;
    case '[':
    case '{': return KEY_LEFTBRACKET;
    case '\\':
    case '|': return KEY_BACKSLASH;
    case ']':
    case '}': return KEY_RIGHTBRACKET;
    case '\'':
    case '"': return KEY_QUOTE;
    // A shifted digit gives the code of its digit key, which is the digit's ASCII value: '!' gives
    // 49.
    case '!': return '1';
    case '@': return '2';
    case '#': return '3';
    case '$': return '4';
    case '%': return '5';
    case '^': return '6';
    case '&': return '7';
    case '*': return '8';
    case '(': return '9';
    case ')': return '0';
    default: return 0;
  }
}

// Keys that have a name but no character, such as KEY_SHIFT, give 0 here.
uint16_t keyCodeToCharacter(unsigned code) {
  if ((code >= KEY_0 && code <= KEY_9) || (code >= KEY_A && code <= KEY_Z)) return static_cast<uint16_t>(code);
  // The reverse of the offset in characterToKeyCode: 112 + 63124 is 0xF704. The largest sum,
  // 63259, still fits in 16 bits.
  if (code >= KEY_F1 && code <= KEY_F24) return static_cast<uint16_t>(code + 63124u);
  switch (code) {
    case KEY_BACKSPACE: return KeyChar::kBackspace;
    // These four codes equal their ASCII characters 9, 13, 27 and 32, so only the type changes.
    case KEY_TAB:
    case KEY_RETURN:
    case KEY_ESCAPE:
    case KEY_SPACE: return static_cast<uint16_t>(code);
    case KEY_NUMPAD_ENTER: return KeyChar::kEnter;
    case KEY_PAGEUP: return KeyChar::kPageUp;
    case KEY_PAGEDOWN: return KeyChar::kPageDown;
    case KEY_END: return KeyChar::kEnd;
    case KEY_HOME: return KeyChar::kHome;
    case KEY_LEFT: return KeyChar::kLeft;
    case KEY_UP: return KeyChar::kUp;
    case KEY_RIGHT: return KeyChar::kRight;
    case KEY_DOWN: return KeyChar::kDown;
    case KEY_INSERT: return KeyChar::kHelp;
    case KEY_DELETE: return KeyChar::kDelete;
    case KEY_SEMICOLON: return ';';
    case KEY_EQUALS: return '=';
    case KEY_COMMA: return ',';
    case KEY_MINUS: return '-';
    case KEY_PERIOD: return '.';
    case KEY_SLASH: return '/';
    case KEY_GRAVE: return '`';
    case KEY_LEFTBRACKET: return '[';
    case KEY_BACKSLASH: return '\\';
    case KEY_RIGHTBRACKET: return ']';
    case KEY_QUOTE: return '\'';
    default: return 0;
  }
}

bool isControlKeyDown() { return Native::isControlKeyDown(); }
bool isShiftKeyDown() { return Native::isShiftKeyDown(); }
bool isAltKeyDown() { return Native::isAltKeyDown(); }
bool isCommandKeyDown() { return Native::isCommandKeyDown(); }
bool isCommandDown() { return isCommandKeyDown(); }
bool isCapsLockDown() { return Native::isCapsLockOn(); }
checked_value<bool> getCapsLockState() { return checked_value<bool>(Native::isCapsLockOn()); }

}  // namespace UI
