#pragma once

#include <cstdint>
#include <vector>

#include "TsBase/Util/String.h"

namespace Util {

// Standard-alphabet Base64 with '=' padding and no line breaks. An empty
// block gives an empty (not null) text.
String Base64Encode(unsigned count, const void* bytes);
// The null String for an empty vector.
String Base64Encode(const std::vector<uint8_t>& bytes);
// Replaces `out` with the bytes of `text`. Characters outside the alphabet
// are skipped; a last group short of pad characters is decoded as far as it
// goes. Never fails.
void Base64Decode(const String& text, std::vector<uint8_t>& out);

// CRC-16/ARC (reflected polynomial 0xA001, no final XOR); the caller holds
// the running value and chooses its start.
void Crc16Update(uint16_t& crc, uint8_t byte);
void Crc16Update(uint16_t& crc, const void* bytes, int count);

}  // namespace Util
