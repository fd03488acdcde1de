#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

#include "math/Simd.h"

// The exponential and the natural logarithm in double precision, inlined
// into the serial solves that call them per sample (where a library call
// and its special cases cost more than the arithmetic). A table of 2^(j/64)
// with a degree-5 polynomial for the exponential, a table of 128 reciprocals
// and their logarithms with a degree-6 polynomial for the logarithm. Inside
// their ranges both are within a few units in the last place of libm; outside
// they are libm. Inlined into a vector kernel, they use its fused
// multiply-adds.
namespace ExpLog {

struct LogEntry {
  double invc, logc;  // 1 / c and log(c) for the centre c of a subinterval
};
extern const double kExp2Table[64];
extern const LogEntry kLogTable[128];

TAVRO_SIMD_INLINE uint64_t Bits(double x) {
  uint64_t i;
  std::memcpy(&i, &x, sizeof i);
  return i;
}
TAVRO_SIMD_INLINE double FromBits(uint64_t i) {
  double x;
  std::memcpy(&x, &i, sizeof x);
  return x;
}

// exp(x); the table's form for -708 <= x <= 0.
TAVRO_SIMD_INLINE double ExpNonPositive(double x) {
  if (!(x >= -708.0 && x <= 0.0)) return std::exp(x);
  // x = k ln(2) / 64 + r, |r| <= ln(2) / 128; the high part of ln(2) / 64
  // has 36 bits, so that k times it is exact.
  const double kScale = 0x1.71547652b82fep+6, kShift = 0x1.8p52;
  const double kLn2Hi = 0x1.62e42fefa0000p-7, kLn2Lo = 0x1.cf79abc9e3b3ap-46;
  const double kd = (x * kScale + kShift) - kShift;
  const int64_t k = int64_t(kd);
  const double r = (x - kd * kLn2Hi) - kd * kLn2Lo;
  const double r2 = r * r;
  const double p = r + r2 * ((0.5 + r * (1.0 / 6.0)) + r2 * (1.0 / 24.0 + r * (1.0 / 120.0)));
  // 2^(k / 64): the table's entry with k >> 6 added to its exponent (at
  // least -1022 here, so the scale stays a normal number).
  const double scale = FromBits(Bits(kExp2Table[k & 63]) + (uint64_t(k >> 6) << 52));
  return scale + scale * p;
}

// log(v); the table's form for normal positive finite v.
TAVRO_SIMD_INLINE double LogPositive(double v) {
  if (!(v >= 0x1p-1022 && v <= 0x1.fffffffffffffp+1023)) return std::log(v);
  // v = 2^e z with sqrt(1/2) <= z < sqrt(2); the top seven bits of z's
  // offset from sqrt(1/2) pick c, and log(z) = log(c) + log1p(z / c - 1).
  const uint64_t kOffset = 0x3fe6a09e667f3bcdULL;
  const uint64_t i = Bits(v), t = i - kOffset;
  const LogEntry& entry = kLogTable[(t >> 45) & 127];
  const int64_t e = int64_t(t) >> 52;
  const double z = FromBits(i - (t & (uint64_t(0xfff) << 52)));
  const double r = z * entry.invc - 1.0;
  const double r2 = r * r;
  const double p = r + r2 * ((-0.5 + r * (1.0 / 3.0)) + r2 * ((-0.25 + r * 0.2) + r2 * (-1.0 / 6.0)));
  const double kLn2Hi = 0x1.62e42fefa3800p-1, kLn2Lo = 0x1.ef35793c76730p-45;
  const double ed = double(e);
  return (ed * kLn2Hi + entry.logc) + (ed * kLn2Lo + p);
}

// Both over a row, as a vector kernel compiles them (for the tests).
void ExpNonPositiveRow(const double* x, double* out, unsigned n);
void LogPositiveRow(const double* x, double* out, unsigned n);

}  // namespace ExpLog
