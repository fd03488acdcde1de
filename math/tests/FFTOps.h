/*
 * Lets templated FFT tests make, run and release any of six kinds of transform state without
 * naming the library call for each. A test picks a state type from Ops for its precision,
 * StateHolder makes the state through the matching Init, and the test hands the held pointer to
 * Fwd or Inv, where its type selects the transform. Input comes from a seeded generator, so a
 * failing case can be run again on the same numbers.
 */
#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include "math/IPPFFT.h"

namespace FFTTest {

// n values uniform in [-1, 1) from a seeded generator.
template <typename T>
std::vector<T> RandomValues(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  // Values are drawn as double and then converted, so float and double checks with the same seed
  // get the same data up to rounding.
  std::uniform_real_distribution<double> d(-1.0, 1.0);
  std::vector<T> v(n);
  for (T& x : v) x = T(d(rng));
  return v;
}

// The six state kinds behind one set of names per precision.
template <typename T>
struct Ops;

// Real and interleaved calls take the same array arguments, so only the type of the state pointer
// tells them apart. Array arguments are flat scalars throughout, which lets one test template
// handle offsets in single values.
template <>
struct Ops<float> {
  using Real = IPP::FFTState_Float;
  using CI = IPP::FFTState_Complex_Float_Interleaved;
  using CS = IPP::FFTState_Complex_Float_Deinterleaved;
  using C = IPP::Complex_Float;
  static void Init(Real** s, uint32_t o) { IPP::FFTInitAlloc_R_32f(s, o); }
  static void Init(CI** s, uint32_t o) { IPP::FFTInitAlloc_C_32fc(s, o); }
  static void Init(CS** s, uint32_t o) { IPP::FFTInitAlloc_C_32f(s, o); }
  static void Free(Real* s) { IPP::FFTFree_R_32f(s); }
  static void Free(CI* s) { IPP::FFTFree_C_32fc(s); }
  static void Free(CS* s) { IPP::FFTFree_C_32f(s); }
  static void Fwd(const float* a, float* b, Real* s) { IPP::FFTFwd_RToCCS_32f(a, b, s, nullptr); }
  static void Inv(const float* a, float* b, Real* s) { IPP::FFTInv_CCSToR_32f(a, b, s, nullptr); }
  // Reads 2 * n floats as n complex numbers, which relies on Complex_Float being a real part
  // followed by an imaginary part with no padding.
  static void Fwd(const float* a, float* b, CI* s) {
    IPP::FFTFwd_CToC_32fc(reinterpret_cast<const C*>(a), reinterpret_cast<C*>(b), s);
  }
  static void Inv(const float* a, float* b, CI* s) {
    IPP::FFTInv_CToC_32fc(reinterpret_cast<const C*>(a), reinterpret_cast<C*>(b), s);
  }
  static void Fwd(const float* ar, const float* ai, float* br, float* bi, CS* s) {
    IPP::FFTFwd_CToC_32f(ar, ai, br, bi, s);
  }
  static void Inv(const float* ar, const float* ai, float* br, float* bi, CS* s) {
    IPP::FFTInv_CToC_32f(ar, ai, br, bi, s);
  }
};

// Must keep the same names and overloads as the float version, since the test templates are
// compiled against both.
template <>
struct Ops<double> {
  using Real = IPP::FFTState_Double;
  using CI = IPP::FFTState_Complex_Double_Interleaved;
  using CS = IPP::FFTState_Complex_Double_Deinterleaved;
  using C = IPP::Complex_Double;
  static void Init(Real** s, uint32_t o) { IPP::FFTInitAlloc_R_64f(s, o); }
  static void Init(CI** s, uint32_t o) { IPP::FFTInitAlloc_C_64fc(s, o); }
  static void Init(CS** s, uint32_t o) { IPP::FFTInitAlloc_C_64f(s, o); }
  static void Free(Real* s) { IPP::FFTFree_R_64f(s); }
  static void Free(CI* s) { IPP::FFTFree_C_64fc(s); }
  static void Free(CS* s) { IPP::FFTFree_C_64f(s); }
  static void Fwd(const double* a, double* b, Real* s) { IPP::FFTFwd_RToCCS_64f(a, b, s, nullptr); }
  static void Inv(const double* a, double* b, Real* s) { IPP::FFTInv_CCSToR_64f(a, b, s, nullptr); }
  static void Fwd(const double* a, double* b, CI* s) {
    IPP::FFTFwd_CToC_64fc(reinterpret_cast<const C*>(a), reinterpret_cast<C*>(b), s);
  }
  static void Inv(const double* a, double* b, CI* s) {
    IPP::FFTInv_CToC_64fc(reinterpret_cast<const C*>(a), reinterpret_cast<C*>(b), s);
  }
  static void Fwd(const double* ar, const double* ai, double* br, double* bi, CS* s) {
    IPP::FFTFwd_CToC_64f(ar, ai, br, bi, s);
  }
  static void Inv(const double* ar, const double* ai, double* br, double* bi, CS* s) {
    IPP::FFTInv_CToC_64f(ar, ai, br, bi, s);
  }
};

// S has to be one of the state types of Ops<T>. Being a local object, it also releases the state
// when an ASSERT leaves the test function early.
template <typename S, typename T>
struct StateHolder {
  // Starts as null so that a test can tell from it that no state was made.
  S* s = nullptr;
  explicit StateHolder(uint32_t order) { Ops<T>::Init(&s, order); }
  ~StateHolder() { Ops<T>::Free(s); }
};

}  // namespace FFTTest
