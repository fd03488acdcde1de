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

// The steps of the exponential and the logarithm below, written once for a
// double and for four lanes, so that both round alike wherever they are
// compiled alike.
namespace Form {
// x = k ln(2) / 64 + r, |r| <= ln(2) / 128; the high part of ln(2) / 64
// has 36 bits, so that k times it is exact. kd is k as a double.
template <typename T>
TAVRO_SIMD_INLINE void ExpIndex(const T& x, T& kd) {
  const double kScale = 0x1.71547652b82fep+6, kShift = 0x1.8p52;
  kd = (x * kScale + kShift) - kShift;
}
// e^r - 1 for the remainder r of x at kd.
template <typename T>
TAVRO_SIMD_INLINE void ExpPolynomial(const T& x, const T& kd, T& p) {
  const double kLn2Hi = 0x1.62e42fefa0000p-7, kLn2Lo = 0x1.cf79abc9e3b3ap-46;
  const T r = (x - kd * kLn2Hi) - kd * kLn2Lo;
  const T r2 = r * r;
  p = r + r2 * ((0.5 + r * (1.0 / 6.0)) + r2 * (1.0 / 24.0 + r * (1.0 / 120.0)));
}
template <typename T>
TAVRO_SIMD_INLINE void ExpScaled(const T& scale, const T& p, T& out) {
  out = scale + scale * p;
}
// log1p(r) for r = z / c - 1.
template <typename T>
TAVRO_SIMD_INLINE void LogPolynomial(const T& z, const T& invc, T& p) {
  const T r = z * invc - 1.0;
  const T r2 = r * r;
  p = r + r2 * ((-0.5 + r * (1.0 / 3.0)) + r2 * ((-0.25 + r * 0.2) + r2 * (-1.0 / 6.0)));
}
// e log(2) + log(c) + p.
template <typename T>
TAVRO_SIMD_INLINE void LogSum(const T& ed, const T& logc, const T& p, T& out) {
  const double kLn2Hi = 0x1.62e42fefa3800p-1, kLn2Lo = 0x1.ef35793c76730p-45;
  out = (ed * kLn2Hi + logc) + (ed * kLn2Lo + p);
}
// Softplus's tail (13 coefficients) or its slope (12) at the offset s from
// a piece's centre.
template <typename T>
TAVRO_SIMD_INLINE void TailPolynomial(const double* c, const T& s, T& out) {
  const T s2 = s * s, s4 = s2 * s2, s8 = s4 * s4;
  const T q0 = (c[0] + c[1] * s) + (c[2] + c[3] * s) * s2;
  const T q1 = (c[4] + c[5] * s) + (c[6] + c[7] * s) * s2;
  const T q2 = (c[8] + c[9] * s) + (c[10] + c[11] * s) * s2;
  out = (q0 + q1 * s4) + (q2 + c[12] * s4) * s8;
}
template <typename T>
TAVRO_SIMD_INLINE void SlopePolynomial(const double* c, const T& s, T& out) {
  const T s2 = s * s, s4 = s2 * s2, s8 = s4 * s4;
  const T q0 = (c[0] + c[1] * s) + (c[2] + c[3] * s) * s2;
  const T q1 = (c[4] + c[5] * s) + (c[6] + c[7] * s) * s2;
  const T q2 = (c[8] + c[9] * s) + (c[10] + c[11] * s) * s2;
  out = -((q0 + q1 * s4) + q2 * s8);
}
}  // namespace Form

// exp(x); the table's form for -708 <= x <= 0.
TAVRO_SIMD_INLINE double ExpNonPositive(double x) {
  if (!(x >= -708.0 && x <= 0.0)) return std::exp(x);
  double kd, p, out;
  Form::ExpIndex(x, kd);
  const int64_t k = int64_t(kd);
  Form::ExpPolynomial(x, kd, p);
  // 2^(k / 64): the table's entry with k >> 6 added to its exponent (at
  // least -1022 here, so the scale stays a normal number).
  const double scale = FromBits(Bits(kExp2Table[k & 63]) + (uint64_t(k >> 6) << 52));
  Form::ExpScaled(scale, p, out);
  return out;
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
  double p, out;
  Form::LogPolynomial(z, entry.invc, p);
  Form::LogSum(double(e), entry.logc, p, out);
  return out;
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
  double out;
  Form::TailPolynomial(kSoftplusTail[at.piece], at.s, out);
  return out;
}
TAVRO_SIMD_INLINE double SoftplusTailSlope(const TailPiece& at) {
  if (at.piece < 0) return 0.0;
  double out;
  Form::SlopePolynomial(kSoftplusTailSlope[at.piece], at.s, out);
  return out;
}

// The exponential and the logarithm in four lanes, lane for lane the values
// of ExpNonPositive and LogPositive where both compile alike (libm's value
// in a lane outside the table's range, as there).
typedef uint64_t Bits4 __attribute__((vector_size(32)));
typedef int64_t Int64x4 __attribute__((vector_size(32)));
typedef int Int32x4 __attribute__((vector_size(16)));
typedef int Int32x8 __attribute__((vector_size(32)));

// Whether every lane of a four-double comparison holds, or any.
TAVRO_SIMD_INLINE bool AllOf(const Int64x4& m) {
  const Int64x4 h = m & __builtin_shufflevector(m, m, 2, 3, 0, 1);
  return (h[0] & h[1]) != 0;
}
TAVRO_SIMD_INLINE bool AnyOf(const Int64x4& m) {
  const Int64x4 h = m | __builtin_shufflevector(m, m, 2, 3, 0, 1);
  return (h[0] | h[1]) != 0;
}

TAVRO_SIMD_INLINE void ExpNonPositive4(const Simd::Double4& x, Simd::Double4& out) {
  const Simd::Double4 zero = {0.0, 0.0, 0.0, 0.0};
  const Int64x4 inRange = (x >= -708.0) & (x <= 0.0);
  // Form::ExpIndex with its sum kept: x kScale + kShift holds k in its low
  // bits. Out of the range the lanes take k = 0 and libm.
  const double kScale = 0x1.71547652b82fep+6, kShift = 0x1.8p52;
  const Simd::Double4 shifted = inRange ? x * kScale + kShift : zero + kShift;
  const Simd::Double4 kd = shifted - kShift;
  Simd::Double4 p;
  Form::ExpPolynomial(x, kd, p);
  const Bits4 k = (Bits4)shifted - Bits(kShift);
  const Bits4 j = k & 63;
  const Bits4 entries = {Bits(kExp2Table[j[0]]), Bits(kExp2Table[j[1]]), Bits(kExp2Table[j[2]]),
                         Bits(kExp2Table[j[3]])};
  // (k >> 6) << 52 as (k & ~63) << 46, without a 64-bit arithmetic shift.
  const Bits4 scaleBits = entries + ((k & ~uint64_t(63)) << 46);
  Form::ExpScaled((Simd::Double4)scaleBits, p, out);
  if (!AllOf(inRange))
    for (int l = 0; l < 4; ++l)
      if (!inRange[l]) out[l] = std::exp(x[l]);
}

TAVRO_SIMD_INLINE void LogPositive4(const Simd::Double4& v, Simd::Double4& out) {
  typedef double Double2 __attribute__((vector_size(16)));
  typedef double Double2U __attribute__((vector_size(16), aligned(8), may_alias));
  const Int64x4 inRange = (v >= 0x1p-1022) & (v <= 0x1.fffffffffffffp+1023);
  const Bits4 i = (Bits4)v;
  const Bits4 t = i - 0x3fe6a09e667f3bcdULL;
  const Bits4 index = (t >> 45) & 127;
  // Each lane's entry in one load, then the four 1 / c and log(c) apart.
  const Double2 e0 = *reinterpret_cast<const Double2U*>(&kLogTable[index[0]]);
  const Double2 e1 = *reinterpret_cast<const Double2U*>(&kLogTable[index[1]]);
  const Double2 e2 = *reinterpret_cast<const Double2U*>(&kLogTable[index[2]]);
  const Double2 e3 = *reinterpret_cast<const Double2U*>(&kLogTable[index[3]]);
  const Simd::Double4 even = __builtin_shufflevector(e0, e2, 0, 1, 2, 3);
  const Simd::Double4 odd = __builtin_shufflevector(e1, e3, 0, 1, 2, 3);
  const Simd::Double4 invc = __builtin_shufflevector(even, odd, 0, 4, 2, 6);
  const Simd::Double4 logc = __builtin_shufflevector(even, odd, 1, 5, 3, 7);
  // The exponent: the high words of t shifted down with their sign.
  const Int32x8 words = (Int32x8)t;
  const Int32x4 exponent = __builtin_shufflevector(words, words, 1, 3, 5, 7) >> 20;
  const Simd::Double4 z = (Simd::Double4)(i - (t & (uint64_t(0xfff) << 52)));
  Simd::Double4 p;
  Form::LogPolynomial(z, invc, p);
  Form::LogSum(__builtin_convertvector(exponent, Simd::Double4), logc, p, out);
  if (!AllOf(inRange))
    for (int l = 0; l < 4; ++l)
      if (!inRange[l]) out[l] = std::log(v[l]);
}

// Each over a row, as a vector kernel compiles them (for the tests).
void ExpNonPositiveRow(const double* x, double* out, unsigned n);
void LogPositiveRow(const double* x, double* out, unsigned n);
void SoftplusTailRow(const double* z, double* tail, double* slope, unsigned n);
// The four-lane forms over a row (n a multiple of 4).
void ExpNonPositive4Row(const double* x, double* out, unsigned n);
void LogPositive4Row(const double* x, double* out, unsigned n);

}  // namespace ExpLog
