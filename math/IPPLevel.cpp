/*
 * Converts vectors between decibels and linear amplitude by polynomial forms of exp and ln on
 * groups of four samples, with the last n mod 4 going through the standard library. The build
 * picks SSE2 registers or plain loops behind one pair of wrapper functions. Both directions
 * compute a value for each lane first and then replace it where the input lies below the floor. No
 * state is kept between calls.
 */
#include "math/IPPLevel.h"

#include <cmath>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace IPP {

namespace {

inline float BitsToFloat(uint32_t b) {
  float f;
  std::memcpy(&f, &b, 4);
  return f;
}
inline uint32_t FloatToBits(float f) {
  uint32_t b;
  std::memcpy(&b, &f, 4);
  return b;
}

// Four lanes at a time, branch-free so that the compiler keeps them in
// vector registers. Single-precision exponential: range reduction by
// k = floor(t log2 e + 0.5), a degree-5 polynomial, scaling by 2^k. This
// and the logarithm below serve where the SSE2 forms do not.
[[maybe_unused]] inline void PolyExp4(const float* t, float* out) {
  float x[4], fx[4], y[4];
  int32_t e[4];
  for (int k = 0; k < 4; ++k) {
    float v = t[k];
    v = v >= -88.37626f ? v : -88.37626f;  // NaN goes to the bound here ...
    v = v <= 88.37626f ? v : 88.37626f;
    const float f = v * 1.442695f + 0.5f;
    // Conversion to int truncates towards zero, so a negative f needs the step down on the next
    // line: -1.25 gives -1, then -2.
    float fl = float(int32_t(f));
    fl = fl > f ? fl - 1.0f : fl;
    fx[k] = fl;
    // The two constants add up to ln 2. 0.693359375 is 355/512, so its product with a small whole
    // number is exact and the remainder keeps its precision.
    x[k] = v - fl * 0.693359375f - fl * -2.12194440e-4f;
  }
  for (int k = 0; k < 4; ++k) {
    const float z = x[k] * x[k];
    float p = 1.9875691e-4f;
    p = p * x[k] + 1.3981999e-3f;
    p = p * x[k] + 8.3334519e-3f;
    p = p * x[k] + 4.1665796e-2f;
    p = p * x[k] + 0.16666665f;
    p = p * x[k] + 0.5f;
    y[k] = p * z + x[k] + 1.0f;
    e[k] = int32_t(fx[k]) + 126;  // 2^k as 2^(k - 1) * 2, so that k = 128 fits
  }
  for (int k = 0; k < 4; ++k) {
    const int32_t ek = e[k] > 0 ? e[k] : 0;  // k = -127 gives 0
    const float pow2 = BitsToFloat(uint32_t(ek) << 23);
    // For t = 1 the steps give k = 1, x = 0.306853, y = 1.359141 and pow2 = 1, so r = 2.71828.
    const float r = (y[k] * 2.0f) * pow2;
    out[k] = t[k] != t[k] ? t[k] : r;  // ... and is restored here
  }
}

// Single-precision natural logarithm: mantissa and exponent split and a
// degree-8 polynomial; x <= 0 gives NaN.
[[maybe_unused]] inline void PolyLog4(const float* in, float* out) {
  const float minNorm = std::numeric_limits<float>::min();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (int k = 0; k < 4; ++k) {
    const float x0 = in[k];
    // The split below needs normal numbers, so smaller positive inputs are raised to the least
    // normal one and give about -87.34. NaN lands there too and is put back at the end.
    const float x = x0 >= minNorm ? x0 : minNorm;
    uint32_t bits = FloatToBits(x);
    float e = float(int32_t(bits >> 23) - 0x7f) + 1.0f;
    bits = (bits & ~0x7f800000u) | 0x3f000000u;  // mantissa in [0.5, 1)
    float m = BitsToFloat(bits);
    const bool low = m < 0.70710677f;
    // Moves the mantissa range to about 0.707..1.414, which keeps m small for the polynomial. x =
    // 8 starts as 0.5 with e = 4 and becomes m = 0 with e = 3, so r = 3 ln 2.
    e = low ? e - 1.0f : e;
    m = low ? m + m - 1.0f : m - 1.0f;
    const float z = m * m;
    float y = 7.0376836e-2f;
    y = y * m + -0.1151461f;
    y = y * m + 0.11676998f;
    y = y * m + -0.12420141f;
    y = y * m + 0.14249323f;
    y = y * m + -0.16668057f;
    y = y * m + 0.20000714f;
    y = y * m + -0.24999994f;
    y = y * m + 0.3333333f;
    y = y * m;
    y = y * z;
    y += e * -2.12194440e-4f;
    y -= z * 0.5f;
    float r = m + y;
    r += e * 0.693359375f;
    r = x0 > 0.0f ? r : nan;
    out[k] = x0 != x0 ? x0 : r;
  }
}

#if defined(__SSE2__)
// The same two approximations on SSE2 registers.
inline __m128 Select(__m128 mask, __m128 a, __m128 b) { return _mm_or_ps(_mm_and_ps(mask, a), _mm_andnot_ps(mask, b)); }

inline __m128 PolyExpSse(__m128 t) {
  const __m128 one = _mm_set1_ps(1.0f);
  // _mm_max_ps returns its second operand when either is NaN, so the bound has to stay second to
  // keep NaN out of the integer conversion.
  __m128 v = _mm_min_ps(_mm_max_ps(t, _mm_set1_ps(-88.37626f)), _mm_set1_ps(88.37626f));
  __m128 f = _mm_add_ps(_mm_mul_ps(v, _mm_set1_ps(1.442695f)), _mm_set1_ps(0.5f));
  __m128 fl = _mm_cvtepi32_ps(_mm_cvttps_epi32(f));
  fl = _mm_sub_ps(fl, _mm_and_ps(_mm_cmpgt_ps(fl, f), one));
  __m128 x = _mm_sub_ps(v, _mm_mul_ps(fl, _mm_set1_ps(0.693359375f)));
  x = _mm_sub_ps(x, _mm_mul_ps(fl, _mm_set1_ps(-2.12194440e-4f)));
  const __m128 z = _mm_mul_ps(x, x);
  __m128 p = _mm_set1_ps(1.9875691e-4f);
  p = _mm_add_ps(_mm_mul_ps(p, x), _mm_set1_ps(1.3981999e-3f));
  p = _mm_add_ps(_mm_mul_ps(p, x), _mm_set1_ps(8.3334519e-3f));
  p = _mm_add_ps(_mm_mul_ps(p, x), _mm_set1_ps(4.1665796e-2f));
  p = _mm_add_ps(_mm_mul_ps(p, x), _mm_set1_ps(0.16666665f));
  p = _mm_add_ps(_mm_mul_ps(p, x), _mm_set1_ps(0.5f));
  const __m128 y = _mm_add_ps(_mm_add_ps(_mm_mul_ps(p, z), x), one);
  __m128i e = _mm_add_epi32(_mm_cvttps_epi32(fl), _mm_set1_epi32(126));
  // The mask zeroes negative exponents; SSE2 has no signed 32-bit maximum.
  e = _mm_and_si128(e, _mm_cmpgt_epi32(e, _mm_setzero_si128()));
  const __m128 pow2 = _mm_castsi128_ps(_mm_slli_epi32(e, 23));
  const __m128 r = _mm_mul_ps(_mm_mul_ps(y, _mm_set1_ps(2.0f)), pow2);
  return Select(_mm_cmpunord_ps(t, t), t, r);
}

inline __m128 PolyLogSse(__m128 x0) {
  const __m128 one = _mm_set1_ps(1.0f);
  const __m128 x = _mm_max_ps(x0, _mm_set1_ps(std::numeric_limits<float>::min()));
  const __m128i bits = _mm_castps_si128(x);
  __m128 e = _mm_cvtepi32_ps(_mm_sub_epi32(_mm_srli_epi32(bits, 23), _mm_set1_epi32(0x7f)));
  e = _mm_add_ps(e, one);
  __m128 m = _mm_castsi128_ps(
      _mm_or_si128(_mm_and_si128(bits, _mm_set1_epi32(~0x7f800000)), _mm_set1_epi32(0x3f000000)));
  const __m128 low = _mm_cmplt_ps(m, _mm_set1_ps(0.70710677f));
  // Saved before 1 is subtracted, so that the low lanes end up as m - 1 + m = 2m - 1.
  const __m128 tmp = _mm_and_ps(m, low);
  m = _mm_sub_ps(m, one);
  e = _mm_sub_ps(e, _mm_and_ps(one, low));
  m = _mm_add_ps(m, tmp);
  const __m128 z = _mm_mul_ps(m, m);
  __m128 y = _mm_set1_ps(7.0376836e-2f);
  y = _mm_add_ps(_mm_mul_ps(y, m), _mm_set1_ps(-0.1151461f));
  y = _mm_add_ps(_mm_mul_ps(y, m), _mm_set1_ps(0.11676998f));
  y = _mm_add_ps(_mm_mul_ps(y, m), _mm_set1_ps(-0.12420141f));
  y = _mm_add_ps(_mm_mul_ps(y, m), _mm_set1_ps(0.14249323f));
  y = _mm_add_ps(_mm_mul_ps(y, m), _mm_set1_ps(-0.16668057f));
  y = _mm_add_ps(_mm_mul_ps(y, m), _mm_set1_ps(0.20000714f));
  y = _mm_add_ps(_mm_mul_ps(y, m), _mm_set1_ps(-0.24999994f));
  y = _mm_add_ps(_mm_mul_ps(y, m), _mm_set1_ps(0.3333333f));
  y = _mm_mul_ps(_mm_mul_ps(y, m), z);
  y = _mm_add_ps(y, _mm_mul_ps(e, _mm_set1_ps(-2.12194440e-4f)));
  y = _mm_sub_ps(y, _mm_mul_ps(z, _mm_set1_ps(0.5f)));
  __m128 r = _mm_add_ps(m, y);
  r = _mm_add_ps(r, _mm_mul_ps(e, _mm_set1_ps(0.693359375f)));
  r = _mm_or_ps(r, _mm_cmple_ps(x0, _mm_setzero_ps()));  // all ones: NaN
  return Select(_mm_cmpunord_ps(x0, x0), x0, r);
}

// Unaligned load and store, since the callers' float arrays carry no 16-byte alignment guarantee.
inline void PolyExp4Fast(const float* t, float* out) { _mm_storeu_ps(out, PolyExpSse(_mm_loadu_ps(t))); }
inline void PolyLog4Fast(const float* x, float* out) { _mm_storeu_ps(out, PolyLogSse(_mm_loadu_ps(x))); }
#else
inline void PolyExp4Fast(const float* t, float* out) { PolyExp4(t, out); }
inline void PolyLog4Fast(const float* x, float* out) { PolyLog4(x, out); }
#endif

}  // namespace

void DbToAmp(uint32_t n, const float* src, float* dst) {
  const uint32_t blocks = n & ~3u;
  for (uint32_t i = 0; i < blocks; i += 4) {
    float x[4], t[4], y[4];
    for (int k = 0; k < 4; ++k) {
      x[k] = src[i + k];
      // 0.115129255 is ln(10) / 20: 20 dB becomes 2.302585, whose exponential is 10.
      t[k] = x[k] * 0.115129255f;
    }
    PolyExp4Fast(t, y);
    // NaN fails the floor test and passes through. All four inputs were copied before this write,
    // so dst may be src.
    for (int k = 0; k < 4; ++k) dst[i + k] = x[k] < -400.0f ? 0.0f : y[k];
  }
  for (uint32_t i = blocks; i < n; ++i) {
    const float x = src[i];
    const float y = std::exp(x * 0.115129255f);
    dst[i] = x < -400.0f ? 0.0f : y;
  }
}

// Zero and negative inputs fall under any positive threshold and so get floorValue instead of the
// logarithm's NaN. The tail uses std::log, whose low bits may differ from the polynomial's.
void LogConvert(uint32_t n, const float* src, float* dst, float threshold, float floorValue, float factor) {
  const uint32_t blocks = n & ~3u;
  for (uint32_t i = 0; i < blocks; i += 4) {
    float x[4], y[4];
    for (int k = 0; k < 4; ++k) x[k] = src[i + k];
    PolyLog4Fast(x, y);
    for (int k = 0; k < 4; ++k) dst[i + k] = x[k] < threshold ? floorValue : y[k] * factor;
  }
  for (uint32_t i = blocks; i < n; ++i) {
    const float x = src[i];
    const float y = std::log(x) * factor;
    dst[i] = x < threshold ? floorValue : y;
  }
}

// 8.6858892 is 20 / ln(10), so 0.1 gives -2.302585 * 8.6858892 = -20. The threshold itself maps to
// about -400, so the floor joins the curve without a jump.
void AmpToDb(uint32_t n, const float* src, float* dst) { LogConvert(n, src, dst, 9.9999997e-21f, -400.0f, 8.6858892f); }

}  // namespace IPP
