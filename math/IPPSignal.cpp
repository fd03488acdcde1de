/*
 * Shapes, generates and convolves sample arrays in float and double. Each window overload supplies
 * a weight formula as a function of the sample index, and ApplyWindow multiplies the caller's
 * array by it in place. The ramp, sine and random generators write a destination array instead.
 * The random generator alone carries state between calls: it is created on the heap, advanced by
 * each fill and then freed by its owner. Both convolution overloads run one template that splits
 * the output into a head, a middle and a tail.
 */
#include "math/IPPSignal.h"

#include <cmath>

#include "math/IPPVector.h"

namespace IPP {

namespace {

constexpr float kTwoPi = 6.2831855f;
constexpr float kFourPi = 12.566371f;

// I0 by its power series in double precision.
double BesselI0(double x) {
  // t holds (x/2)^k / k!, built from the previous term, so its square is the k-th term of the
  // series and no factorial is formed. For x = 2 the terms are 1, 1, 0.25, 0.0278 and so on.
  const double half = x * 0.5;
  double sum = 1.0;
  double t = 1.0;
  for (int k = 1; k <= 49; ++k) {
    t = t * half / k;
    const double sq = t * t;
    const double before = sum;
    sum += sq;
    // Stops once a term no longer matters to the sum. For x = 0 the first term is 0, so the result
    // is exactly 1.
    if (sq < 1e-10 * before) break;
  }
  return sum;
}

template <typename T, typename F>
void ApplyWindow(uint32_t n, T* v, F w) {
  if (n < 2) return;
  for (uint32_t i = 0; i < n; ++i) v[i] *= w(i);
}

}  // namespace

void WinBartlett(uint32_t n, float* v) {
  if (n < 2) return;
  // The weights rise by d up to index half and then fall from 2. For n = 5, d is 0.5 and half is
  // 2, giving 0, 0.5, 1, 0.5, 0.
  const float d = 2.0f / float(n - 1);
  const uint32_t half = (n - 1) / 2;
  ApplyWindow(n, v, [&](uint32_t i) { return i <= half ? float(i) * d : 2.0f - float(i) * d; });
}
void WinBartlett(uint32_t n, double* v) {
  if (n < 2) return;
  // The quotient is formed in float and then widened, so the slope is the same as in the float
  // overload.
  const double d = double(2.0f / float(n - 1));
  const uint32_t half = (n - 1) / 2;
  ApplyWindow(n, v, [&](uint32_t i) { return i <= half ? double(i) * d : 2.0 - double(i) * d; });
}
void WinHann(uint32_t n, float* v) {
  if (n < 2) return;
  const float step = kTwoPi / float(n - 1);
  ApplyWindow(n, v, [&](uint32_t i) { return 0.5f - 0.5f * std::cos(float(i) * step); });
}
void WinHann(uint32_t n, double* v) {
  if (n < 2) return;
  const double step = double(kTwoPi / float(n - 1));
  ApplyWindow(n, v, [&](uint32_t i) { return 0.5 - 0.5 * std::cos(double(i) * step); });
}
void WinHamming(uint32_t n, float* v) {
  if (n < 2) return;
  const float step = kTwoPi / float(n - 1);
  ApplyWindow(n, v, [&](uint32_t i) { return 0.54f - 0.46f * std::cos(float(i) * step); });
}
void WinHamming(uint32_t n, double* v) {
  if (n < 2) return;
  const double step = double(kTwoPi / float(n - 1));
  // The two constants sum to 1, so an odd length has a centre weight of 1, while both ends get a -
  // b, about 0.08.
  const double a = 0.5399999991059303, b = 0.46000000089406967;
  ApplyWindow(n, v, [&](uint32_t i) { return a - b * std::cos(double(i) * step); });
}
void WinBlackman(uint32_t n, float* v, float alpha) {
  if (n < 2) return;
  const float step = kTwoPi / float(n - 1);
  const float step2 = kFourPi / float(n - 1);
  // alpha enters with its sign as given: -0.16 yields 0.42 - 0.5 cos + 0.08 cos. For any alpha the
  // ends come to 0 and the centre of an odd length to 1, apart from rounding.
  const float a0 = (alpha + 1.0f) * 0.5f, a2 = alpha * 0.5f;
  ApplyWindow(n, v, [&](uint32_t i) {
    return a0 - 0.5f * std::cos(float(i) * step) - a2 * std::cos(float(i) * step2);
  });
}
void WinBlackman(uint32_t n, double* v, float alpha) {
  if (n < 2) return;
  const double step = double(kTwoPi / float(n - 1));
  const double step2 = double(kFourPi / float(n - 1));
  const double a0 = (double(alpha) + 1.0) * 0.5, a2 = double(alpha) * 0.5;
  ApplyWindow(n, v, [&](uint32_t i) {
    return a0 - 0.5 * std::cos(double(i) * step) - a2 * std::cos(double(i) * step2);
  });
}
void WinKaiser(uint32_t n, float* v, float alpha) {
  if (n < 2) return;
  // m is the centre index and also scales alpha, so the peak Bessel argument is alpha * m.
  // Dividing by I0 of that peak makes the centre weight 1.
  const float m = float(n - 1) * 0.5f;
  const float norm = static_cast<float>(1.0 / BesselI0(double(alpha * m)));
  ApplyWindow(n, v, [&](uint32_t i) {
    const float d = float(i) - m;
    const float r = m * m - d * d;
    // The clamp keeps a negative r, which rounding could produce near the ends, from turning the
    // weight into NaN.
    const float arg = alpha * std::sqrt(r > 0.0f ? r : 0.0f);
    return static_cast<float>(BesselI0(double(arg)) * double(norm));
  });
}
void WinKaiser(uint32_t n, double* v, float alpha) {
  if (n < 2) return;
  const double m = double(float(n - 1) * 0.5f);
  const double a = double(alpha);
  const double norm = 1.0 / BesselI0(a * m);
  ApplyWindow(n, v, [&](uint32_t i) {
    const double d = double(i) - m;
    const double r = m * m - d * d;
    return BesselI0(a * std::sqrt(r > 0.0 ? r : 0.0)) * norm;
  });
}

void Ramp(uint32_t n, float* dst, float start, float end) {
  if (!n) return;
  // A single value needs its own branch, because the division below would be 0 / 0.
  if (n == 1) {
    dst[0] = start;
    return;
  }
  const float span = end - start;
  const float denom = float(n - 1);
  for (uint32_t i = 0; i < n; ++i) dst[i] = (float(i) / denom) * span + start;
}

void Sine(uint32_t n, float* dst, uint32_t period, float amplitude) {
  if (!n || !period) return;
  const double k = 2.0 * M_PI / double(period);
  // Reducing i first repeats each period exactly and keeps the argument small in long runs.
  for (uint32_t i = 0; i < n; ++i) dst[i] = static_cast<float>(std::sin(k * double(i % period))) * amplitude;
}

// The caller owns the new state and releases it with RandUniformFree.
void RandUniformInitAlloc(RandUniState** out, float low, float high, uint32_t seed) {
  if (!out) return;
  *out = new RandUniState{low, high, seed, (high - low) / 32767.0f};
}

void RandUniform(RandUniState* state, uint32_t n, float* dst) {
  if (!state) return;
  uint32_t seed = state->seed;
  const float step = state->step, low = state->low;
  for (uint32_t i = 0; i < n; ++i) {
    // The product wraps modulo 2^32, and bits 16 to 30 become the sample. From seed 0 the next
    // value is 2531011, whose sample bits are 38, so dst[0] is low + 38 * step.
    seed = seed * 214013u + 2531011u;
    dst[i] = float((seed >> 16) & 0x7FFF) * step + low;
  }
  state->seed = seed;
}

void RandUniformFree(RandUniState* state) { delete state; }

namespace {

// Head and tail products are formed in T and summed in double.
template <typename T>
void ConvImpl(uint32_t lengthA, const T* srcA, uint32_t lengthB, const T* srcB, T* dst) {
  if (!lengthA || !lengthB) return;
  // Convolution is symmetric, so the longer input can always be L. dst must not overlap either
  // input, since later outputs still read them.
  const bool aLonger = lengthA >= lengthB;
  const T* L = aLonger ? srcA : srcB;
  const T* S = aLonger ? srcB : srcA;
  const uint32_t nL = aLonger ? lengthA : lengthB;
  const uint32_t nS = aLonger ? lengthB : lengthA;
  for (uint32_t i = 0; i + 1 < nS; ++i) {
    double acc = 0.0;
    for (uint32_t k = 0; k <= i; ++k) acc += double(T(L[k] * S[i - k]));
    dst[i] = static_cast<T>(acc);
  }
  // Here all of S overlaps L. For {1, 2} and {3, 4} the head gives 3, this loop 2 * 3 + 1 * 4 =
  // 10, and the tail 8.
  for (uint32_t i = nS - 1; i < nL; ++i) {
    const T* l = L + (i - (nS - 1));
    T acc = T(0);
    for (uint32_t k = 0; k < nS; ++k) acc += l[k] * S[nS - 1 - k];
    dst[i] = acc;
  }
  for (uint32_t i = nL; i + 1 < nL + nS; ++i) {
    double acc = 0.0;
    for (uint32_t j = i - (nS - 1); j < nL; ++j) acc += double(T(L[j] * S[i - j]));
    dst[i] = static_cast<T>(acc);
  }
}

}  // namespace

void Conv(uint32_t lengthA, const float* srcA, uint32_t lengthB, const float* srcB, float* dst) {
  ConvImpl(lengthA, srcA, lengthB, srcB, dst);
}
void Conv(uint32_t lengthA, const double* srcA, uint32_t lengthB, const double* srcB, double* dst) {
  ConvImpl(lengthA, srcA, lengthB, srcB, dst);
}

}  // namespace IPP
