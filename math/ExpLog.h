#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

#include "math/Simd.h"

// The exponential, the natural logarithm and softplus's tail in double
// precision, inlined into the serial solves that call them per sample (where
// a library call and its special cases cost more than the arithmetic). A
// table of 2^(j/64) with a degree-5 polynomial for the exponential, a table
// of 128 reciprocals and their logarithms with a degree-6 polynomial for the
// logarithm. Inside their ranges both are within a few units in the last
// place of libm; outside they are libm. They round as written where the
// including file compiles without contraction (as the tests' rows do).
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

// log1p(exp(-z)) for z >= 0, the part of softplus(u) = max(u, 0) +
// log1p(exp(-|u|)) beyond its corner, and its slope's magnitude
// exp(-z) / (1 + exp(-z)), without an exponential or a logarithm: on 80
// pieces of [0, 40) of width 1/2, polynomials of degree 12 (and 11 for the
// slope) about each piece's centre; from 40 on (where the tail is below
// 5e-18) and for NaN, 0.
extern const double kSoftplusTail[80][13];
extern const double kSoftplusTailSlope[80][12];

// Where SoftplusTail and SoftplusTailSlope read their polynomial: the piece
// and the offset from its centre.
struct TailPiece {
  int piece;  // -1 from 40 on and for NaN
  double s;
};
TAVRO_SIMD_INLINE TailPiece FindTailPiece(double z) {
  if (!(z < 40.0)) return TailPiece{-1, 0.0};
  const int k = int(z * 2.0);
  return TailPiece{k, z - (double(k) * 0.5 + 0.25)};
}
TAVRO_SIMD_INLINE double SoftplusTail(const TailPiece& at) {
  if (at.piece < 0) return 0.0;
  const double* c = kSoftplusTail[at.piece];
  const double s = at.s, s2 = s * s, s4 = s2 * s2, s8 = s4 * s4;
  const double q0 = (c[0] + c[1] * s) + (c[2] + c[3] * s) * s2;
  const double q1 = (c[4] + c[5] * s) + (c[6] + c[7] * s) * s2;
  const double q2 = (c[8] + c[9] * s) + (c[10] + c[11] * s) * s2;
  return (q0 + q1 * s4) + (q2 + c[12] * s4) * s8;
}
TAVRO_SIMD_INLINE double SoftplusTailSlope(const TailPiece& at) {
  if (at.piece < 0) return 0.0;
  const double* c = kSoftplusTailSlope[at.piece];
  const double s = at.s, s2 = s * s, s4 = s2 * s2, s8 = s4 * s4;
  const double q0 = (c[0] + c[1] * s) + (c[2] + c[3] * s) * s2;
  const double q1 = (c[4] + c[5] * s) + (c[6] + c[7] * s) * s2;
  const double q2 = (c[8] + c[9] * s) + (c[10] + c[11] * s) * s2;
  return -((q0 + q1 * s4) + q2 * s8);
}

// Each over a row, as a vector kernel compiles them (for the tests).
void ExpNonPositiveRow(const double* x, double* out, unsigned n);
void LogPositiveRow(const double* x, double* out, unsigned n);
void SoftplusTailRow(const double* z, double* tail, double* slope, unsigned n);

}  // namespace ExpLog
