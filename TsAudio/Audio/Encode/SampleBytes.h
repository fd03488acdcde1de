#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "TsAudio/Audio/Decode/IntegerSamples.h"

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

// Writes `count` samples as words of `bytesPerSample` bytes in the file's
// byte order: the float's own bits for 32-bit float, otherwise integers by
// ToIntegerSample. `Sample` is float or double; doubles stored as 32-bit
// float are narrowed first.
template <ByteOrder kOrder, typename Sample>
void ConvertSamples(const Sample* samples, size_t count, uint32_t bytesPerSample, bool isFloat, uint8_t* out) {
  for (size_t i = 0; i < count; ++i, out += bytesPerSample) {
    if (isFloat) {
      const float value = static_cast<float>(samples[i]);
      uint32_t bits;
      std::memcpy(&bits, &value, 4);
      StoreWord<kOrder>(out, bits, 4);
    } else {
      const int32_t word = ToIntegerSample(static_cast<double>(samples[i]), bytesPerSample);
      StoreWord<kOrder>(out, static_cast<uint32_t>(word), bytesPerSample);
    }
  }
}

}  // namespace Encode
}  // namespace Audio
