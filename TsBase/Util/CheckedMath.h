#pragma once

// Checked conversions for numbers that come from outside the program (layout
// and style files, preferences, project and preset files, hosts, other
// processes, audio samples): a float becomes an integer without undefined
// behaviour, integer sums and products saturate or refuse, geometry keeps to a
// range that pixel arithmetic cannot overflow, and rates and samples are
// judged by one rule.

#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>

namespace Util {

// A float or double converted to the integer type I: NaN gives nanValue,
// values beyond I's range give its nearest end, everything else truncates
// toward zero as a plain cast does.
template <typename I = int, typename F>
constexpr I saturatingCast(F value, I nanValue = I(0)) {
  static_assert(std::is_integral<I>::value && std::is_floating_point<F>::value, "float to integer only");
  if (value != value) return nanValue;
  // The ends of I as F: the maximum is rounded up in F for wide I, so compare
  // with >= against 2^digits rather than with > against max().
  constexpr long double top = static_cast<long double>(std::numeric_limits<I>::max()) + 1.0L;
  constexpr long double bottom = static_cast<long double>(std::numeric_limits<I>::min());
  const long double v = static_cast<long double>(value);
  if (v >= top) return std::numeric_limits<I>::max();
  if (v <= bottom - 1.0L) return std::numeric_limits<I>::min();
  return static_cast<I>(value);
}

// As saturatingCast, rounded to nearest (halves away from zero).
template <typename I = int, typename F>
I saturatingRound(F value, I nanValue = I(0)) {
  if (value != value) return nanValue;
  return saturatingCast<I>(std::round(value), nanValue);
}

// Integer arithmetic that saturates at the type's ends.
template <typename I>
constexpr I saturatingAdd(I a, I b) {
  I out{};
  if (!__builtin_add_overflow(a, b, &out)) return out;
  if (std::is_signed<I>::value && b < 0) return std::numeric_limits<I>::min();
  return std::numeric_limits<I>::max();
}

template <typename I>
constexpr I saturatingSub(I a, I b) {
  I out{};
  if (!__builtin_sub_overflow(a, b, &out)) return out;
  if (std::is_signed<I>::value && b > 0) return std::numeric_limits<I>::min();
  if (!std::is_signed<I>::value) return I(0);
  return std::numeric_limits<I>::max();
}

template <typename I>
constexpr I saturatingMul(I a, I b) {
  I out{};
  if (!__builtin_mul_overflow(a, b, &out)) return out;
  const bool negative = std::is_signed<I>::value && ((a < 0) != (b < 0));
  return negative ? std::numeric_limits<I>::min() : std::numeric_limits<I>::max();
}

// Integer arithmetic that refuses: false (and out untouched) on overflow.
template <typename I>
constexpr bool checkedAdd(I a, I b, I& out) {
  I r{};
  if (__builtin_add_overflow(a, b, &r)) return false;
  out = r;
  return true;
}

template <typename I>
constexpr bool checkedMul(I a, I b, I& out) {
  I r{};
  if (__builtin_mul_overflow(a, b, &r)) return false;
  out = r;
  return true;
}

// Layout and style geometry (positions, sizes, offsets, gaps) is held to
// +-kMaxGeometry when read, so that sums and products of a few such numbers
// stay far inside int.
constexpr int kMaxGeometry = 32767;

template <typename T>
constexpr int boundGeometry(T value) {
  if constexpr (std::is_floating_point<T>::value) {
    if (value != value) return 0;
  }
  if (value > static_cast<T>(kMaxGeometry)) return kMaxGeometry;
  // An unsigned value is never below the lower end (-kMaxGeometry converted
  // to it would be a huge number).
  if constexpr (std::is_signed<T>::value) {
    if (value < static_cast<T>(-kMaxGeometry)) return -kMaxGeometry;
  }
  return static_cast<int>(value);
}

// A length (width, height, count of pixels) from outside: 0..kMaxGeometry.
template <typename T>
constexpr int boundLength(T value) {
  const int v = boundGeometry(value);
  return v < 0 ? 0 : v;
}

// Sample rates accepted at every entry (plug-in, engine, views).
constexpr double kMinSampleRate = 1.0;
constexpr double kMaxSampleRate = 768000.0;

inline bool isValidSampleRate(double rate) { return rate >= kMinSampleRate && rate <= kMaxSampleRate; }

// A sample beyond this magnitude (or NaN or Inf) is treated as a fault of the
// source: meters and views read it as silence so that running sums recover.
constexpr double kMaxSaneSample = 1e10;

inline bool isSaneSample(double x) { return std::fabs(x) <= kMaxSaneSample; }
inline bool isSaneSample(float x) { return std::fabs(x) <= static_cast<float>(kMaxSaneSample); }

}  // namespace Util
