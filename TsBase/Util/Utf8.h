#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace Util {

// Whether the bytes are well-formed UTF-8 (no overlong forms, surrogates or
// code points beyond U+10FFFF).
inline bool IsValidUtf8(const char* text, size_t length) {
  static const uint32_t kMin[4] = {0, 0x80, 0x800, 0x10000};
  size_t i = 0;
  while (i < length) {
    const auto c = static_cast<unsigned char>(text[i]);
    unsigned extra;
    uint32_t cp;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      extra = 1;
      cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      extra = 2;
      cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      extra = 3;
      cp = c & 0x07;
    } else {
      return false;
    }
    if (i + extra >= length) return false;
    for (unsigned k = 1; k <= extra; ++k) {
      const auto cc = static_cast<unsigned char>(text[i + k]);
      if ((cc & 0xC0) != 0x80) return false;
      cp = cp << 6 | (cc & 0x3F);
    }
    if (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += extra + 1;
  }
  return true;
}

// Whether the bytes can stand as XML 1.0 text: well-formed UTF-8 with no
// control character but tab, LF and CR, and neither U+FFFE nor U+FFFF.
inline bool FitsXmlText(const char* text, size_t length) {
  if (!IsValidUtf8(text, length)) return false;
  for (size_t i = 0; i < length; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') return false;
    // U+FFFE and U+FFFF are EF BF BE and EF BF BF.
    if (c == 0xEF && i + 2 < length && static_cast<unsigned char>(text[i + 1]) == 0xBF &&
        (static_cast<unsigned char>(text[i + 2]) & 0xFE) == 0xBE)
      return false;
  }
  return true;
}

// The text as it can be shown: well-formed UTF-8 as it is, but for control
// bytes below 0x20; each of those, and each byte outside a well-formed
// sequence, written as \xHH, so a name that is not text still reads, byte
// for byte.
inline std::string ShownAsUtf8(const std::string& text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string shown;
  size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    const size_t length = c < 0x20 ? 0 : c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
    if (length > 0 && i + length <= text.size() && IsValidUtf8(text.data() + i, length)) {
      shown.append(text, i, length);
      i += length;
      continue;
    }
    shown += "\\x";
    shown += kHex[c >> 4];
    shown += kHex[c & 15];
    ++i;
  }
  return shown;
}

}  // namespace Util
