#pragma once

#include <cmath>
#include <cstdint>

namespace Audio {

// The integer sample of `bytes` bytes (2, 3 or 4) for a full-scale value x,
// as every writer of integer samples stores it: the nearest integer to
// x * 2^(8 * bytes - 1), halves away from zero, so the error stays within half
// a step and is symmetric about zero. Values past full scale, and infinities,
// give the word's extremes; NaN gives 0.
inline int32_t ToIntegerSample(double x, uint32_t bytes) {
  if (std::isnan(x)) return 0;
  const double scale = double(uint32_t(1) << (8 * bytes - 1));
  const double scaled = x * scale;
  if (scaled <= -scale) return int32_t(-scale);
  if (scaled >= scale - 1.0) return int32_t(scale - 1.0);
  return int32_t(std::lround(scaled));
}

}  // namespace Audio
