#pragma once

// Helpers shared by the axis models: guarded logarithm, range comparison,
// lane geometry and rounding.
#include <cmath>
#include <cstdint>

#include "TsBase/Util/CheckedValue.h"

namespace UI {
namespace scale_math {

// ln(x), or -1e35 for |x| < 1e-36.
inline double GuardedLog(double x) { return (x > -1e-36 && x < 1e-36) ? -1e35 : std::log(x); }

// Width of a range, 0 when inverted.
inline float Width(const value_range<float>& r) { return r.max < r.min ? 0.0f : r.max - r.min; }
inline float SmallerEnd(const value_range<float>& r) { return r.max < r.min ? r.max : r.min; }

// Two ranges are equal when their widths and their smaller ends are.
inline bool SameRange(const value_range<float>& a, const value_range<float>& b) {
  return Width(a) == Width(b) && SmallerEnd(a) == SmallerEnd(b);
}

// Lanes of (length - n + 1) / n pixels separated by one-pixel gaps; (1, 0)
// for a lane at or beyond the count.
inline value_range<int> LaneBounds(int64_t laneCount, int length, int64_t lane) {
  if (laneCount < 1 || lane < 0 || lane >= laneCount) return value_range<int>(1, 0);
  const int n = static_cast<int>(laneCount);
  const int h = (length - n + 1) / n;
  const int a = static_cast<int>(lane) * (h + 1);
  return value_range<int>(a, a + h - 1);
}

// Below lo gives lo, otherwise above hi gives hi.
inline double Clamp(double x, double lo, double hi) { return x < lo ? lo : (x > hi ? hi : x); }

// Half away from zero, to a 32-bit integer (the argument lies within +-1e9).
// Exact: x + 0.5 truncated would take the double below 0.5 to 1.
inline int RoundHalfAway(double x) { return static_cast<int>(std::round(x)); }

// Keeps a double convertible to int: NaN becomes 0, the rest is held within
// +-1e9.
inline double ConvertibleToInt(double x) {
  if (std::isnan(x)) return 0.0;
  return x < -1e9 ? -1e9 : (x > 1e9 ? 1e9 : x);
}

}  // namespace scale_math
}  // namespace UI
