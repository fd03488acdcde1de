#include "TsBase/Util/Base64.h"

#include <algorithm>
#include <array>
#include <string>

namespace Util {

namespace {

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Value of each byte in the alphabet, -1 for every other byte.
struct DecodeTable {
  std::array<int8_t, 256> value{};
  DecodeTable() {
    value.fill(-1);
    for (int i = 0; i < 64; ++i) value[static_cast<uint8_t>(kAlphabet[i])] = static_cast<int8_t>(i);
  }
};

struct CrcTable {
  std::array<uint16_t, 256> entry{};
  CrcTable() {
    for (unsigned i = 0; i < 256; ++i) {
      uint16_t c = static_cast<uint16_t>(i);
      for (int k = 0; k < 8; ++k) c = (c & 1) ? static_cast<uint16_t>((c >> 1) ^ 0xA001) : static_cast<uint16_t>(c >> 1);
      entry[i] = c;
    }
  }
};

const DecodeTable& Decoding() {
  static const DecodeTable table;
  return table;
}

const CrcTable& Crc() {
  static const CrcTable table;
  return table;
}

void AppendGroup(const unsigned v[4], unsigned take, std::vector<uint8_t>& out, size_t& n) {
  const uint8_t b[3] = {static_cast<uint8_t>(v[0] << 2 | v[1] >> 4), static_cast<uint8_t>((v[1] & 15) << 4 | v[2] >> 2),
                        static_cast<uint8_t>((v[2] & 3) << 6 | v[3])};
  for (unsigned i = 0; i < take; ++i) out[n++] = b[i];
}

}  // namespace

String Base64Encode(unsigned count, const void* bytes) {
  std::string text;
  const auto* p = static_cast<const uint8_t*>(bytes);
  text.reserve((static_cast<size_t>(count) + 2) / 3 * 4);
  unsigned i = 0;
  for (; i + 3 <= count; i += 3) {
    const unsigned a = p[i], b = p[i + 1], c = p[i + 2];
    text += kAlphabet[a >> 2];
    text += kAlphabet[(a & 3) << 4 | b >> 4];
    text += kAlphabet[(b & 15) << 2 | c >> 6];
    text += kAlphabet[c & 63];
  }
  const unsigned rest = count - i;
  if (rest > 0) {
    const unsigned a = p[i], b = rest > 1 ? p[i + 1] : 0;
    text += kAlphabet[a >> 2];
    text += kAlphabet[(a & 3) << 4 | b >> 4];
    text += rest > 1 ? kAlphabet[(b & 15) << 2] : '=';
    text += '=';
  }
  return String(text);
}

String Base64Encode(const std::vector<uint8_t>& bytes) {
  if (bytes.empty()) return String();
  return Base64Encode(static_cast<unsigned>(bytes.size()), bytes.data());
}

void Base64Decode(const String& text, std::vector<uint8_t>& out) {
  const DecodeTable& table = Decoding();
  const unsigned length = text.Length();
  const auto* s = reinterpret_cast<const uint8_t*>(text.CStr());
  // A short last group may yield up to two bytes beyond floor(L / 4) * 3.
  out.assign(static_cast<size_t>(length) / 4 * 3 + 2, 0);
  size_t n = 0;
  unsigned group[4] = {0, 0, 0, 0};
  unsigned j = 0;
  unsigned pads = 0;
  for (unsigned i = 0; i < length; ++i) {
    const int v = table.value[s[i]];
    if (v >= 0) {
      group[j++] = static_cast<unsigned>(v);
      pads = 0;
      if (j == 4) {
        AppendGroup(group, 3, out, n);
        j = 0;
      }
    } else if (s[i] == '=') {
      ++pads;
    }
  }
  if (pads > 0) {
    // Pad characters complete the group; surplus ones shorten it.
    const unsigned have = j;
    const unsigned fill = std::min(4 - j, pads);
    for (unsigned k = 0; k < fill; ++k) group[j++] = 0;
    if (j == 4) {
      if (pads < 3) AppendGroup(group, 3 - pads, out, n);
      j = 0;
    } else {
      j = have;  // too few pads: decode what the characters carry
    }
  }
  if (j >= 2) {
    // A group without (enough) padding: two characters carry one byte, three carry two.
    for (unsigned k = j; k < 4; ++k) group[k] = 0;
    AppendGroup(group, j - 1, out, n);
  }
  out.resize(n);
}

void Crc16Update(uint16_t& crc, uint8_t byte) {
  crc = static_cast<uint16_t>((crc >> 8) ^ Crc().entry[(crc ^ byte) & 0xFF]);
}

void Crc16Update(uint16_t& crc, const void* bytes, int count) {
  const auto* p = static_cast<const uint8_t*>(bytes);
  for (int i = 0; i < count; ++i) Crc16Update(crc, p[i]);
}

}  // namespace Util
