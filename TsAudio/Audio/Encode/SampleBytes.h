#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace Audio {
namespace Encode {

enum class ByteOrder { kLittleEndian, kBigEndian };

// Stores the low `bytes` bytes of v in the given order.
template <ByteOrder kOrder>
inline void StoreWord(uint8_t* out, uint32_t v, uint32_t bytes) {
  for (uint32_t i = 0; i < bytes; ++i)
    out[i] = uint8_t(v >> (8 * (kOrder == ByteOrder::kLittleEndian ? i : bytes - 1 - i)));
}

// True for the sample types ConvertFloatSamples writes: 16-, 24- and 32-bit
// integers and 32-bit float.
inline bool CanConvertFloatSamples(uint32_t bytesPerSample, bool isFloat) {
  return bytesPerSample == 4 || (!isFloat && (bytesPerSample == 2 || bytesPerSample == 3));
}

// Writes `count` float samples as words of `bytesPerSample` bytes in the
// file's byte order: the float's own bits for 32-bit float, otherwise integers
// by the format's rounding, which supplies static ToInt16, ToInt24 and ToInt32.
template <ByteOrder kOrder, class Rounding>
void ConvertFloatSamples(const float* samples, size_t count, uint32_t bytesPerSample, bool isFloat, uint8_t* out) {
  for (size_t i = 0; i < count; ++i, out += bytesPerSample) {
    if (bytesPerSample == 4 && isFloat) {
      uint32_t bits;
      std::memcpy(&bits, &samples[i], 4);
      StoreWord<kOrder>(out, bits, 4);
    } else if (bytesPerSample == 4) {
      StoreWord<kOrder>(out, static_cast<uint32_t>(Rounding::ToInt32(samples[i])), 4);
    } else if (bytesPerSample == 3) {
      StoreWord<kOrder>(out, static_cast<uint32_t>(Rounding::ToInt24(samples[i])), 3);
    } else {
      StoreWord<kOrder>(out, static_cast<uint32_t>(Rounding::ToInt16(samples[i])), 2);
    }
  }
}

}  // namespace Encode
}  // namespace Audio
