/*
 * Applies arithmetic, thresholds, format changes and reductions to arrays of real and complex
 * samples. The public overloads either loop directly or forward to templates shared between
 * element types. Products of float spectra run four bins to a vector and hand the remaining bins
 * to separate scalar helpers that round the same way. SplitSpectrum prepares the padded layout
 * that AlternatingProductSum reads, so both must be given the same bins and stride. Nothing is
 * kept between calls, and the caller owns all the arrays.
 */
#include "math/IPPVector.h"

#include <cmath>
#include <limits>

#include "math/Simd.h"

namespace IPP {

namespace {

// Scans the whole array without an early exit. Both +0.0 and -0.0 count as zero, while NaN does
// not.
template <typename T>
bool AnyZero(uint32_t n, const T* v) {
  bool zero = false;
  for (uint32_t i = 0; i < n; ++i) zero |= (v[i] == T(0));
  return zero;
}

template <typename T>
void FlipInPlace(uint32_t n, T* v) {
  // The test on n keeps n - 1 from wrapping for an empty array. With an odd count the indices meet
  // at the middle element, which stays in place.
  for (uint32_t i = 0, j = n ? n - 1 : 0; i < j; ++i, --j) {
    const T t = v[i];
    v[i] = v[j];
    v[j] = t;
  }
}

template <typename T>
void FlipCopy(uint32_t n, const T* src, T* dst) {
  // Copying an array backwards onto itself would overwrite elements not yet read, so that case
  // swaps pairs instead. Otherwise the two arrays must not overlap.
  if (src == dst) {
    FlipInPlace(n, dst);
    return;
  }
  for (uint32_t i = 0; i < n; ++i) dst[n - 1 - i] = src[i];
}

// Raises magnitudes below level to level and then inverts, keeping the sign: |x| / (x * level) is
// plus or minus 1 / level. With level 0.5, -0.1 becomes -2, 4 becomes 0.25 and 0 becomes 2. Zero
// has its own branch because the signed formula would give 0 / 0.
template <typename T>
void ThresholdLTInvReal(uint32_t n, T* v, T level) {
  const T inv = T(1) / level;
  for (uint32_t i = 0; i < n; ++i) {
    const T x = v[i];
    if (x == T(0))
      v[i] = inv;
    else if (std::fabs(x) < level)
      v[i] = std::fabs(x) / (x * level);
    else
      v[i] = T(1) / x;
  }
}

template <typename C, typename T>
void ThresholdLTInvComplex(uint32_t n, C* v, T level) {
  // Written as a negated comparison so that a NaN level is refused too; the array then stays
  // unchanged.
  if (!n || !v || !(level > T(0))) return;
  const T inv = T(1) / level;
  const T level2 = level * level;
  for (uint32_t i = 0; i < n; ++i) {
    const T re = v[i].re, im = v[i].im;
    const T m2 = re * re + im * im;
    // Comparing squared magnitudes avoids a square root. A bin under the level becomes the real
    // value 1 / level and loses its phase. Others become conj(v) / |v|^2: 3 + 4i has m2 = 25 and
    // gives 0.12 - 0.16i.
    if (level2 > m2) {
      v[i].re = inv;
      v[i].im = T(0);
    } else {
      v[i].re = re / m2;
      v[i].im = -im / m2;
    }
  }
}

template <typename C>
void ComplexMul(uint32_t n, const C* a, const C* b, C* dst) {
  for (uint32_t i = 0; i < n; ++i) {
    // All four parts are read before either result is written, so dst may be the same array as a
    // or b. The in-place Mul overloads depend on this.
    const auto ar = a[i].re, ai = a[i].im, br = b[i].re, bi = b[i].im;
    dst[i].re = ar * br - ai * bi;
    dst[i].im = ar * bi + ai * br;
  }
}

// Sum in eight interleaved partial sums (order left to the implementation).
template <typename T>
T SumLanes(uint32_t n, const T* v) {
  // Element i of the full blocks goes to lane i mod 8. For n = 10 the lanes take the first eight
  // values and the last loop adds the other two.
  T lanes[8] = {};
  uint32_t i = 0;
  for (; i + 8 <= n; i += 8)
    for (int k = 0; k < 8; ++k) lanes[k] += v[i + k];
  // The order in which the lanes are joined decides the rounding, so regrouping these additions
  // can change the last bits of the result.
  T s = ((lanes[0] + lanes[4]) + (lanes[1] + lanes[5])) + ((lanes[2] + lanes[6]) + (lanes[3] + lanes[7]));
  for (; i < n; ++i) s += v[i];
  return s;
}

template <typename T>
T DotLanes(uint32_t n, const T* a, const T* b) {
  // Same lanes and joining order as SumLanes, applied to the products; an empty input gives 0.
  T lanes[8] = {};
  uint32_t i = 0;
  for (; i + 8 <= n; i += 8)
    for (int k = 0; k < 8; ++k) lanes[k] += a[i + k] * b[i + k];
  T s = ((lanes[0] + lanes[4]) + (lanes[1] + lanes[5])) + ((lanes[2] + lanes[6]) + (lanes[3] + lanes[7]));
  for (; i < n; ++i) s += a[i] * b[i];
  return s;
}

template <typename T>
T MaxOf(uint32_t n, const T* v) {
  if (!n) return T(0);
  T m = v[0];
  // A NaN after the first element fails the comparison and is skipped, but a NaN in v[0] stays to
  // the end. MinOf behaves the same way.
  for (uint32_t i = 1; i < n; ++i) m = v[i] > m ? v[i] : m;
  return m;
}

template <typename T>
T MinOf(uint32_t n, const T* v) {
  if (!n) return T(0);
  T m = v[0];
  for (uint32_t i = 1; i < n; ++i) m = v[i] < m ? v[i] : m;
  return m;
}

}  // namespace

void AddC(uint32_t n, float* v, float c) {
  for (uint32_t i = 0; i < n; ++i) v[i] += c;
}
void AddC(uint32_t n, double* v, double c) {
  for (uint32_t i = 0; i < n; ++i) v[i] += c;
}
void AddC(uint32_t n, int32_t* v, int32_t c) {
  // Wrapping addition, as the integer vector routine does.
  for (uint32_t i = 0; i < n; ++i) v[i] = int32_t(uint32_t(v[i]) + uint32_t(c));
}
void AddC(uint32_t n, const float* src, float c, float* dst) {
  for (uint32_t i = 0; i < n; ++i) dst[i] = src[i] + c;
}
void AddC(uint32_t n, const int32_t* src, int32_t c, int32_t* dst) {
  // Unsigned arithmetic is used because signed overflow is undefined; 2147483647 + 1 becomes
  // -2147483648.
  for (uint32_t i = 0; i < n; ++i) dst[i] = int32_t(uint32_t(src[i]) + uint32_t(c));
}
void SubC(uint32_t n, float* v, float c) {
  for (uint32_t i = 0; i < n; ++i) v[i] += -c;
}
void SubC(uint32_t n, double* v, double c) {
  for (uint32_t i = 0; i < n; ++i) v[i] -= c;
}
// The operands are reversed: the constant minus the element, so c = 1 turns 0.25 into 0.75.
void SubCRev(uint32_t n, float* v, float c) {
  for (uint32_t i = 0; i < n; ++i) v[i] = c - v[i];
}
void SubCRev(uint32_t n, double* v, double c) {
  for (uint32_t i = 0; i < n; ++i) v[i] = c - v[i];
}
void MulC(uint32_t n, float* v, float c) {
  for (uint32_t i = 0; i < n; ++i) v[i] *= c;
}
void MulC(uint32_t n, double* v, double c) {
  for (uint32_t i = 0; i < n; ++i) v[i] *= c;
}
void MulC(uint32_t n, const float* src, float c, float* dst) {
  for (uint32_t i = 0; i < n; ++i) dst[i] = src[i] * c;
}
void MulC(uint32_t n, const double* src, double c, double* dst) {
  for (uint32_t i = 0; i < n; ++i) dst[i] = src[i] * c;
}
// Divides each element, so every quotient is rounded once. c is not tested: zero gives infinities,
// or NaN for zero elements.
void DivC(uint32_t n, float* v, float c) {
  for (uint32_t i = 0; i < n; ++i) v[i] /= c;
}
void DivC(uint32_t n, double* v, double c) {
  for (uint32_t i = 0; i < n; ++i) v[i] /= c;
}
void Normalize(uint32_t n, const float* src, float sub, float div, float* dst) {
  // One reciprocal replaces n divisions, so a result can differ in its last bit from a true
  // quotient. With sub = 1 and div = 4, the value 5 becomes 1.
  const float r = 1.0f / div;
  for (uint32_t i = 0; i < n; ++i) dst[i] = (src[i] - sub) * r;
}
void Normalize(uint32_t n, const double* src, double sub, double div, double* dst) {
  const double r = 1.0 / div;
  for (uint32_t i = 0; i < n; ++i) dst[i] = (src[i] - sub) * r;
}
void AddProductC(uint32_t n, const float* src, float* srcDst, float c) {
  for (uint32_t i = 0; i < n; ++i) srcDst[i] += src[i] * c;
}

void Add(uint32_t n, const float* src, float* v) {
  for (uint32_t i = 0; i < n; ++i) v[i] += src[i];
}
void Add(uint32_t n, const double* src, double* v) {
  for (uint32_t i = 0; i < n; ++i) v[i] += src[i];
}
void Add(uint32_t n, const float* a, const float* b, float* dst) {
  for (uint32_t i = 0; i < n; ++i) dst[i] = a[i] + b[i];
}
void Add(uint32_t n, const double* a, const double* b, double* dst) {
  for (uint32_t i = 0; i < n; ++i) dst[i] = a[i] + b[i];
}
// The first array is the one subtracted: v becomes v - src.
void Sub(uint32_t n, const float* src, float* v) {
  for (uint32_t i = 0; i < n; ++i) v[i] -= src[i];
}
void Sub(uint32_t n, const double* src, double* v) {
  for (uint32_t i = 0; i < n; ++i) v[i] -= src[i];
}
void Mul(uint32_t n, const float* src, float* v) {
  for (uint32_t i = 0; i < n; ++i) v[i] *= src[i];
}
void Mul(uint32_t n, const double* src, double* v) {
  for (uint32_t i = 0; i < n; ++i) v[i] *= src[i];
}
void Mul(uint32_t n, const float* a, const float* b, float* dst) {
  for (uint32_t i = 0; i < n; ++i) dst[i] = a[i] * b[i];
}
void Mul(uint32_t n, const double* a, const double* b, double* dst) {
  for (uint32_t i = 0; i < n; ++i) dst[i] = a[i] * b[i];
}
// v is passed both as the first factor and as the destination.
void Mul(uint32_t n, const Complex_Float* src, Complex_Float* v) { ComplexMul(n, v, src, v); }
void Mul(uint32_t n, const Complex_Double* src, Complex_Double* v) { ComplexMul(n, v, src, v); }
namespace {

// Four products a b of interleaved complex floats into out: re = ar br -
// ai bi and im = ar bi + ai br, each product rounded and then summed, as the
// plain loop does (written out so that no fused form replaces them).
TAVRO_SIMD_INLINE void FourProducts(const Simd::Float8& a, const Simd::Float8& b, Simd::Float8& out) {
  // Each bin of a is spread into (ar, ar) and (ai, ai), and b is swapped to (bi, br). For 1 + 2i
  // times 3 + 4i, p is (3, 4) and q is (8, 6), so the bin comes out as 3 - 8 = -5 and 4 + 6 = 10.
  const Simd::Float8 re = __builtin_shufflevector(a, a, 0, 0, 2, 2, 4, 4, 6, 6);
  const Simd::Float8 im = __builtin_shufflevector(a, a, 1, 1, 3, 3, 5, 5, 7, 7);
  const Simd::Float8 swapped = __builtin_shufflevector(b, b, 1, 0, 3, 2, 5, 4, 7, 6);
  const Simd::Float8 p = re * b, q = im * swapped;  // (ar br, ar bi), (ai bi, ai br)
  const Simd::Float8 difference = p - q, sum = p + q;
  // Indices 0 to 7 select from difference and 8 to 15 from sum, so even slots receive real parts
  // and odd slots imaginary parts.
  out = __builtin_shufflevector(difference, sum, 0, 9, 2, 11, 4, 13, 6, 15);
}

// The last bins, out of line in the baseline instruction set: inlined into
// a vector variant, the compiler would form fused multiply-adds from the
// plain loop.
__attribute__((noinline)) void MulTail(uint32_t n, const Complex_Float* a, const Complex_Float* b,
                                       Complex_Float* dst) {
  ComplexMul(n, a, b, dst);
}
__attribute__((noinline)) void AddProductTail(uint32_t n, const Complex_Float* a, const Complex_Float* b,
                                              Complex_Float* v) {
  // The product of a bin is completed before it is added to v, matching the sum + product step of
  // the vector loop in AddProduct.
  for (uint32_t i = 0; i < n; ++i) {
    const float ar = a[i].re, ai = a[i].im, br = b[i].re, bi = b[i].im;
    v[i].re += ar * br - ai * bi;
    v[i].im += ai * br + ar * bi;
  }
}

}  // namespace

// The float spectra's products four bins to a vector, with each bin's bits
// of the plain loop.
TAVRO_SIMD_KERNEL void Mul(uint32_t n, const Complex_Float* a, const Complex_Float* b, Complex_Float* dst) {
  uint32_t i = 0;
  // One load takes eight consecutive floats, which are four bins because the pairs are packed.
  // Both inputs are loaded before the store, so dst may equal a or b. With n = 10, two vectors run
  // and two bins are left.
  for (; i + 4 <= n; i += 4) {
    const Simd::Float8 x = Simd::Load(&a[i].re), y = Simd::Load(&b[i].re);
    Simd::Float8 product;
    FourProducts(x, y, product);
    Simd::Store(&dst[i].re, product);
  }
  if (i < n) MulTail(n - i, a + i, b + i, dst + i);
}
void Mul(uint32_t n, const Complex_Double* a, const Complex_Double* b, Complex_Double* dst) {
  ComplexMul(n, a, b, dst);
}
void Div(uint32_t n, const float* a, const float* b, float* dst) {
  // One zero divisor cancels the whole call. The scan comes before the first write, so dst is
  // either completely written or untouched, and the caller gets no signal which happened.
  if (AnyZero(n, b)) return;
  for (uint32_t i = 0; i < n; ++i) dst[i] = a[i] / b[i];
}
// The divisor is the first array: v becomes v / src, and v keeps its values if src holds a zero.
void Div(uint32_t n, const float* src, float* v) {
  if (AnyZero(n, src)) return;
  for (uint32_t i = 0; i < n; ++i) v[i] /= src[i];
}
void Div(uint32_t n, const double* src, double* v) {
  if (AnyZero(n, src)) return;
  for (uint32_t i = 0; i < n; ++i) v[i] /= src[i];
}
void AddProduct(uint32_t n, const float* a, const float* b, float* v) {
  for (uint32_t i = 0; i < n; ++i) v[i] += a[i] * b[i];
}
// Adds each product to what v already holds, so the caller must initialise v before the first of a
// series of calls.
TAVRO_SIMD_KERNEL void AddProduct(uint32_t n, const Complex_Float* a, const Complex_Float* b, Complex_Float* v) {
  uint32_t i = 0;
  for (; i + 4 <= n; i += 4) {
    const Simd::Float8 x = Simd::Load(&a[i].re), y = Simd::Load(&b[i].re), sum = Simd::Load(&v[i].re);
    Simd::Float8 product;
    FourProducts(x, y, product);
    Simd::Store(&v[i].re, sum + product);
  }
  if (i < n) AddProductTail(n - i, a + i, b + i, v + i);
}
namespace {

// Eight products of split spectra, rounded as ComplexMul rounds them.
TAVRO_SIMD_INLINE void SplitProduct(const float* a, const float* b, uint32_t stride, Simd::Float8& re,
                                    Simd::Float8& im) {
  // The imaginary parts lie stride floats after the real ones, in both a and b. Each load reads
  // eight floats, whether or not all of them are real bins.
  const Simd::Float8 ar = Simd::Load(a), ai = Simd::Load(a + stride);
  const Simd::Float8 br = Simd::Load(b), bi = Simd::Load(b + stride);
  re = ar * br - ai * bi;
  im = ar * bi + ai * br;
}

}  // namespace

// Writes 2 * stride floats: real parts from 0 and imaginary parts from stride. With 5 bins and a
// stride of 8, the real parts fill 0 to 4, the imaginary parts 8 to 12, and the rest is zero.
TAVRO_SIMD_KERNEL void SplitSpectrum(uint32_t bins, uint32_t stride, const Complex_Float* src, float* split) {
  uint32_t i = 0;
  for (; i + 8 <= bins; i += 8) {
    const Simd::Float8 a = Simd::Load(&src[i].re), b = Simd::Load(&src[i + 4].re);
    // The two loads hold eight interleaved bins. Even positions are the real parts and odd
    // positions the imaginary parts.
    Simd::Store(split + i, __builtin_shufflevector(a, b, 0, 2, 4, 6, 8, 10, 12, 14));
    Simd::Store(split + stride + i, __builtin_shufflevector(a, b, 1, 3, 5, 7, 9, 11, 13, 15));
  }
  for (; i < bins; ++i) {
    split[i] = src[i].re;
    split[stride + i] = src[i].im;
  }
  // Clears the padding of both halves, so that whole-vector reads past the last bin find zeros.
  for (uint32_t i = bins; i < stride; ++i) split[i] = split[stride + i] = 0.0f;
}

// Computes out[k] = a0 b0 + (-1)^k * (a1 b1 + a2 b2 + ...) for each bin k. With count = 3, bin 1
// is a0 b0 - (a1 b1 + a2 b2). count must be at least 1, because the first pair is read without a
// test, and stride must be at least bins rounded up to a multiple of 8.
TAVRO_SIMD_KERNEL void AlternatingProductSum(uint32_t bins, uint32_t stride, const float* const* a,
                                             const float* const* b, uint32_t count, Complex_Float* out) {
  using Simd::Float8;
  // Minus at the odd bins of a vector starting at an even one.
  const Float8 sign = {1.0f, -1.0f, 1.0f, -1.0f, 1.0f, -1.0f, 1.0f, -1.0f};
  // Stepping by 8 keeps k even, so the one sign pattern fits each vector.
  for (uint32_t k = 0; k < bins; k += 8) {
    Float8 re, im;
    SplitProduct(a[0] + k, b[0] + k, stride, re, im);
    if (count > 1) {
      Float8 sr, si;
      SplitProduct(a[1] + k, b[1] + k, stride, sr, si);
      // The products from index 1 on are summed first, so the sign is applied once per vector and
      // not once per product.
      for (uint32_t j = 2; j < count; ++j) {
        Float8 pr, pi;
        SplitProduct(a[j] + k, b[j] + k, stride, pr, pi);
        sr = sr + pr;
        si = si + pi;
      }
      re = re + sr * sign;
      im = im + si * sign;
    }
    // Interleaves the parts again: low holds bins k to k + 3 and high holds bins k + 4 to k + 7.
    const Float8 low = __builtin_shufflevector(re, im, 0, 8, 1, 9, 2, 10, 3, 11);
    const Float8 high = __builtin_shufflevector(re, im, 4, 12, 5, 13, 6, 14, 7, 15);
    if (k + 8 <= bins) {
      Simd::Store(&out[k].re, low);
      Simd::Store(&out[k + 4].re, high);
    } else {
      // A partial last vector passes through a local buffer, so nothing is written beyond out[bins
      // - 1]. With bins = 129, the vector at k = 128 contributes one bin.
      float rest[16];
      Simd::Store(rest, low);
      Simd::Store(rest + 8, high);
      for (uint32_t i = 0; i < bins - k; ++i) out[k + i] = Complex_Float{rest[2 * i], rest[2 * i + 1]};
    }
  }
}

void MaxEvery(uint32_t n, const float* src, float* v) {
  // v keeps its value whenever the comparison is false, which includes ties and a NaN on either
  // side.
  for (uint32_t i = 0; i < n; ++i) v[i] = src[i] > v[i] ? src[i] : v[i];
}
void MinEvery(uint32_t n, const float* src, float* v) {
  for (uint32_t i = 0; i < n; ++i) v[i] = src[i] < v[i] ? src[i] : v[i];
}

void Abs(uint32_t n, const float* src, float* dst) {
  for (uint32_t i = 0; i < n; ++i) dst[i] = std::fabs(src[i]);
}
void Abs(uint32_t n, const double* src, double* dst) {
  for (uint32_t i = 0; i < n; ++i) dst[i] = std::fabs(src[i]);
}
// Source and destination may be the same array, because element i depends on nothing but element
// i. The other in-place forms below rely on the same property.
void Abs(uint32_t n, float* v) { Abs(n, v, v); }
void Abs(uint32_t n, double* v) { Abs(n, v, v); }
void Sqrt(uint32_t n, const float* src, float* dst) {
  for (uint32_t i = 0; i < n; ++i) dst[i] = std::sqrt(src[i]);
}
void Sqrt(uint32_t n, const double* src, double* dst) {
  for (uint32_t i = 0; i < n; ++i) dst[i] = std::sqrt(src[i]);
}
void Sqrt(uint32_t n, float* v) { Sqrt(n, v, v); }
void Sqrt(uint32_t n, double* v) { Sqrt(n, v, v); }
void Exp(uint32_t n, const float* src, float* dst) {
  for (uint32_t i = 0; i < n; ++i) dst[i] = std::exp(src[i]);
}
void Exp(uint32_t n, const double* src, double* dst) {
  for (uint32_t i = 0; i < n; ++i) dst[i] = std::exp(src[i]);
}
void Exp(uint32_t n, float* v) { Exp(n, v, v); }
void Exp(uint32_t n, double* v) { Exp(n, v, v); }
void Ln(uint32_t n, const float* src, float* dst) {
  // Zero gives minus infinity and a negative value gives NaN; neither stops the loop.
  for (uint32_t i = 0; i < n; ++i) dst[i] = std::log(src[i]);
}
void Ln(uint32_t n, const double* src, double* dst) {
  for (uint32_t i = 0; i < n; ++i) dst[i] = std::log(src[i]);
}
void Ln(uint32_t n, float* v) { Ln(n, v, v); }
void Cos(uint32_t n, const float* src, float* dst) {
  for (uint32_t i = 0; i < n; ++i) dst[i] = std::cos(src[i]);
}
void Cos(uint32_t n, const double* src, double* dst) {
  for (uint32_t i = 0; i < n; ++i) dst[i] = std::cos(src[i]);
}
void Clip(uint32_t n, float* v, value_range<float> range) {
  const float lo = range.min, hi = range.max;
  for (uint32_t i = 0; i < n; ++i) {
    float x = v[i];
    // The upper bound is applied last, so it wins if the range is reversed: lo = 5 and hi = 1 turn
    // 3 into 5 and then 1. NaN fails both comparisons and passes through.
    x = x < lo ? lo : x;
    x = x > hi ? hi : x;
    v[i] = x;
  }
}
void Threshold_LT(uint32_t n, float* v, float level) {
  // Values below level are raised to it. A NaN element fails the comparison and is kept, as it is
  // in Threshold_GT.
  for (uint32_t i = 0; i < n; ++i) v[i] = level > v[i] ? level : v[i];
}
void Threshold_LT(uint32_t n, double* v, double level) {
  for (uint32_t i = 0; i < n; ++i) v[i] = level > v[i] ? level : v[i];
}
void Threshold_GT(uint32_t n, float* v, float level) {
  for (uint32_t i = 0; i < n; ++i) v[i] = v[i] > level ? level : v[i];
}
void Threshold_GT(uint32_t n, double* v, double level) {
  for (uint32_t i = 0; i < n; ++i) v[i] = v[i] > level ? level : v[i];
}
void Threshold_LTInv(uint32_t n, float* v, float level) { ThresholdLTInvReal(n, v, level); }
void Threshold_LTInv(uint32_t n, double* v, double level) { ThresholdLTInvReal(n, v, level); }
void Threshold_LTInv(uint32_t n, Complex_Float* v, float level) { ThresholdLTInvComplex(n, v, level); }
void Threshold_LTInv(uint32_t n, Complex_Double* v, double level) { ThresholdLTInvComplex(n, v, level); }
void Flip(uint32_t n, float* v) { FlipInPlace(n, v); }
void Flip(uint32_t n, int32_t* v) { FlipInPlace(n, v); }
void Flip(uint32_t n, double* v) { FlipInPlace(n, v); }
void Flip(uint32_t n, int64_t* v) { FlipInPlace(n, v); }
void Flip(uint32_t n, const float* src, float* dst) { FlipCopy(n, src, dst); }
void Flip(uint32_t n, const int32_t* src, int32_t* dst) { FlipCopy(n, src, dst); }
void Flip(uint32_t n, const double* src, double* dst) { FlipCopy(n, src, dst); }
void Flip(uint32_t n, const int64_t* src, int64_t* dst) { FlipCopy(n, src, dst); }

// n counts bins, so src holds 2 * n floats. dst may start at src, because the write at i touches a
// slot that has already been read. The pair 3, 4 gives 5.
void Magnitude(uint32_t n, const float* src, float* dst) {
  for (uint32_t i = 0; i < n; ++i) {
    const float re = src[2 * i], im = src[2 * i + 1];
    dst[i] = std::sqrt(re * re + im * im);
  }
}
void Magnitude(uint32_t n, const Complex_Float* src, float* dst) {
  // The cast relies on the pairs being packed, which IPPTypes.h asserts at compile time; the other
  // Complex_Float overloads below do likewise.
  Magnitude(n, reinterpret_cast<const float*>(src), dst);
}
void Magnitude(uint32_t n, const double* re, const double* im, double* dst) {
  for (uint32_t i = 0; i < n; ++i) dst[i] = std::sqrt(re[i] * re[i] + im[i] * im[i]);
}
void PowerSpectrum(uint32_t n, const float* src, float* dst) {
  for (uint32_t i = 0; i < n; ++i) {
    const float re = src[2 * i], im = src[2 * i + 1];
    // Leaves out the square root that Magnitude takes: the pair 3, 4 gives 25.
    dst[i] = re * re + im * im;
  }
}
void PowerSpectrum(uint32_t n, const Complex_Float* src, float* dst) {
  PowerSpectrum(n, reinterpret_cast<const float*>(src), dst);
}
void CartToPolar(uint32_t n, const float* src, float* mag, float* phase) {
  for (uint32_t i = 0; i < n; ++i) {
    const float re = src[2 * i], im = src[2 * i + 1];
    mag[i] = std::sqrt(re * re + im * im);
    // The imaginary part comes first in atan2, which gives radians from -pi to pi. A bin of 0, 0
    // gets phase 0.
    phase[i] = std::atan2(im, re);
  }
}
void PolarToCart(uint32_t n, const float* mag, const float* phase, float* dst) {
  for (uint32_t i = 0; i < n; ++i) {
    // Both inputs are read before the pair is written. The phase is in radians, as CartToPolar
    // produces it.
    const float m = mag[i], p = phase[i];
    dst[2 * i] = m * std::cos(p);
    dst[2 * i + 1] = m * std::sin(p);
  }
}
void Real(uint32_t n, const float* src, float* dst) {
  for (uint32_t i = 0; i < n; ++i) dst[i] = src[2 * i];
}
void Real(uint32_t n, const Complex_Float* src, float* dst) { Real(n, reinterpret_cast<const float*>(src), dst); }
void Imag(uint32_t n, const float* src, float* dst) {
  for (uint32_t i = 0; i < n; ++i) dst[i] = src[2 * i + 1];
}
void Imag(uint32_t n, const Complex_Float* src, float* dst) { Imag(n, reinterpret_cast<const float*>(src), dst); }
void RealToCplx(uint32_t n, const float* re, const float* im, float* dst) {
  // Either part may be null and then counts as zeros. If both are null, dst is left as it was and
  // is not cleared.
  if (!re && !im) return;
  for (uint32_t i = 0; i < n; ++i) {
    dst[2 * i] = re ? re[i] : 0.0f;
    dst[2 * i + 1] = im ? im[i] : 0.0f;
  }
}
void RealToCplx(uint32_t n, const float* re, const float* im, Complex_Float* dst) {
  RealToCplx(n, re, im, reinterpret_cast<float*>(dst));
}
void CplxToReal(uint32_t n, const float* src, float* re, float* im) {
  for (uint32_t i = 0; i < n; ++i) {
    re[i] = src[2 * i];
    im[i] = src[2 * i + 1];
  }
}
void CplxToReal(uint32_t n, const Complex_Float* src, float* re, float* im) {
  CplxToReal(n, reinterpret_cast<const float*>(src), re, im);
}

float Sum(uint32_t n, const float* src) { return SumLanes(n, src); }
double Sum(uint32_t n, const double* src) { return SumLanes(n, src); }
float Max(uint32_t n, const float* src) { return MaxOf(n, src); }
double Max(uint32_t n, const double* src) { return MaxOf(n, src); }
float Min(uint32_t n, const float* src) { return MinOf(n, src); }
double Min(uint32_t n, const double* src) { return MinOf(n, src); }
uint32_t MaxIndex(uint32_t n, const float* src, float* outMax) {
  if (!n) return 0;
  uint32_t k = 0;
  for (uint32_t i = 1; i < n; ++i)
    if (src[i] > src[k]) k = i;
  if (outMax) *outMax = src[k];
  return k;
}
uint32_t MinIndex(uint32_t n, const float* src, float* outMin) {
  // An empty input also returns 0 and leaves outMin unwritten, so callers must check n to tell it
  // from a minimum at index 0.
  if (!n) return 0;
  uint32_t k = 0;
  for (uint32_t i = 1; i < n; ++i)
    if (src[i] < src[k]) k = i;
  if (outMin) *outMin = src[k];
  return k;
}
void MinMax(uint32_t n, const float* src, float* outMin, float* outMax) {
  // Without samples neither output is written. Otherwise each requested output costs its own pass,
  // and a null one is skipped.
  if (!n) return;
  if (outMin) *outMin = MinOf(n, src);
  if (outMax) *outMax = MaxOf(n, src);
}
float Mean(uint32_t n, const float* src) {
  if (!n) return std::numeric_limits<float>::quiet_NaN();
  // Adds in index order in one float, so the result can differ in its last bits from Sum divided
  // by n.
  float s = 0.0f;
  for (uint32_t i = 0; i < n; ++i) s += src[i];
  return s / float(n);
}
float StdDev(uint32_t n, const float* src) {
  if (!n) return std::numeric_limits<float>::quiet_NaN();
  const float m = Mean(n, src);
  float s = 0.0f;
  for (uint32_t i = 0; i < n; ++i) {
    const float d = src[i] - m;
    s += d * d;
  }
  // Divides by n and not n - 1. For {1, 3} the mean is 2, the squares sum to 2, and the result is
  // 1.
  return std::sqrt(s / float(n));
}
TAVRO_SIMD_KERNEL float Norm_L2(uint32_t n, const float* src) {
  // Eight running sums side by side, so that their additions overlap: lane
  // k adds the float squares of samples k, k + 8, ... in double.
  Simd::Double4 low = {0.0, 0.0, 0.0, 0.0}, high = {0.0, 0.0, 0.0, 0.0};
  uint32_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const Simd::Float4 a = Simd::LoadFour(src + i), b = Simd::LoadFour(src + i + 4);
    // The squares are rounded in float before being widened. Squaring in double would give
    // different bits.
    low += __builtin_convertvector(a * a, Simd::Double4);
    high += __builtin_convertvector(b * b, Simd::Double4);
  }
  const double lanes[8] = {low[0], low[1], low[2], low[3], high[0], high[1], high[2], high[3]};
  double s = ((lanes[0] + lanes[4]) + (lanes[1] + lanes[5])) + ((lanes[2] + lanes[6]) + (lanes[3] + lanes[7]));
  for (; i < n; ++i) {
    // The float variable rounds the square just as the vector loop does, before it joins the
    // double sum.
    const float sq = src[i] * src[i];
    s += sq;
  }
  return static_cast<float>(std::sqrt(s));
}
// Each norm must keep the same additions in the same order as Norm_L2, so a change to the rounding
// or joining order there has to be repeated here.
TAVRO_SIMD_KERNEL void Norm_L2Pair(uint32_t n, const float* a, const float* b, float* normA, float* normB) {
  // Norm_L2's eight running sums for each row, in one pass: the two rows'
  // chains of additions overlap.
  Simd::Double4 lowA = {0.0, 0.0, 0.0, 0.0}, highA = lowA, lowB = lowA, highB = lowA;
  uint32_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const Simd::Float4 a0 = Simd::LoadFour(a + i), a1 = Simd::LoadFour(a + i + 4);
    const Simd::Float4 b0 = Simd::LoadFour(b + i), b1 = Simd::LoadFour(b + i + 4);
    lowA += __builtin_convertvector(a0 * a0, Simd::Double4);
    highA += __builtin_convertvector(a1 * a1, Simd::Double4);
    lowB += __builtin_convertvector(b0 * b0, Simd::Double4);
    highB += __builtin_convertvector(b1 * b1, Simd::Double4);
  }
  const Simd::Double4* lows[2] = {&lowA, &lowB};
  const Simd::Double4* highs[2] = {&highA, &highB};
  const float* rows[2] = {a, b};
  float* norms[2] = {normA, normB};
  for (int r = 0; r < 2; ++r) {
    const Simd::Double4& low = *lows[r];
    const Simd::Double4& high = *highs[r];
    double s = ((low[0] + high[0]) + (low[1] + high[1])) + ((low[2] + high[2]) + (low[3] + high[3]));
    // Starts at the i left by the vector loop and uses its own counter, since the second row needs
    // the same starting point.
    for (uint32_t k = i; k < n; ++k) {
      const float sq = rows[r][k] * rows[r][k];
      s += sq;
    }
    *norms[r] = static_cast<float>(std::sqrt(s));
  }
}

float DotProd(uint32_t n, const float* a, const float* b) { return DotLanes(n, a, b); }
double DotProd(uint32_t n, const double* a, const double* b) { return DotLanes(n, a, b); }

}  // namespace IPP
