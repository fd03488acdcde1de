/*
 * Thin inline forwarders give the vector, transform, random and filter operations a second set of
 * names and argument orders. They reorder, cast or pass on their arguments, so what an operation
 * does with lengths, overlapping buffers or null is decided by the function called. A few pieces
 * do work of their own: MinC has its own loop, RandUniform_32f screens its count,
 * UniformRandomInit fills a state by value, and AlignedAllocator obtains the storage behind
 * aligned_vector.
 */
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <vector>

#include "math/IPPFFT.h"
#include "math/IPPFilter.h"
#include "math/IPPMemory.h"
#include "math/IPPSignal.h"
#include "math/IPPVector.h"

// Further names of the vector interface in use across the code base: typed
// suffixes, argument orders with the destination before the constant, and
// interleaved complex data passed as plain float or double arrays. Each one
// forwards to the operation it names.
namespace IPP {

// Real transforms: the packed layout is the half-spectrum layout.
inline void FFTFwd_RToPerm_32f(const float* src, float* dst, FFTState_Float* s, uint8_t* work = nullptr) {
  // The spectrum is written by the CCS transform itself, so FFTInv_CCSToR_32f can read it as well
  // as FFTInv_PermToR_32f, given the same state.
  FFTFwd_RToCCS_32f(src, dst, s, work);
}
inline void FFTInv_PermToR_32f(const float* src, float* dst, FFTState_Float* s, uint8_t* work = nullptr) {
  FFTInv_CCSToR_32f(src, dst, s, work);
}
inline void FFTFwd_RToPerm_64f(const double* src, double* dst, FFTState_Double* s, uint8_t* work = nullptr) {
  FFTFwd_RToCCS_64f(src, dst, s, work);
}
inline void FFTInv_PermToR_64f(const double* src, double* dst, FFTState_Double* s, uint8_t* work = nullptr) {
  FFTInv_CCSToR_64f(src, dst, s, work);
}

// Arithmetic.
inline void Add3(uint32_t n, const float* a, const float* b, float* dst) { Add(n, a, b, dst); }
// Here dst comes before c. The third argument, a pointer here and a plain number in the call
// below, selects the overload, so the forwarder does not call itself.
inline void MulC(uint32_t n, const float* src, float* dst, float c) { MulC(n, src, c, dst); }
inline void MulC(uint32_t n, const double* src, double* dst, double c) { MulC(n, src, c, dst); }
// Works in place although the name has no _I, whereas Mul_64f below takes a separate dst.
inline void MulC_64f(uint32_t n, double* srcDst, double c) { MulC(n, srcDst, c); }
inline void Mul_64f(uint32_t n, const double* a, const double* b, double* dst) { Mul(n, a, b, dst); }
// Adds a[i] * b[i] to what srcDst already holds, so the caller must set srcDst before the first
// call.
inline void AddProduct_32f(uint32_t n, const float* a, const float* b, float* srcDst) { AddProduct(n, a, b, srcDst); }
inline void MinC(uint32_t n, float* srcDst, float c) {
  // A NaN fails the comparison and is therefore replaced by c. Swapping the operands of the test
  // would let it through.
  for (uint32_t i = 0; i < n; ++i) srcDst[i] = srcDst[i] < c ? srcDst[i] : c;
}
inline void Sqrt_32f(uint32_t n, const float* src, float* dst) { Sqrt(n, src, dst); }
inline void Sqrt_32f_I(uint32_t n, float* srcDst) { Sqrt(n, srcDst); }
inline void Ln_64f(uint32_t n, const double* src, double* dst) { Ln(n, src, dst); }
inline void Threshold_LT_64f(uint32_t n, double* srcDst, double level) { Threshold_LT(n, srcDst, level); }
inline double Max_64f(uint32_t n, const double* src) { return Max(n, src); }
inline float Norm_L2_32f(uint32_t n, const float* src) { return Norm_L2(n, src); }
inline void Flip_32f(uint32_t n, const float* src, float* dst) { Flip(n, src, dst); }
inline void Flip_32f_I(uint32_t n, float* srcDst) { Flip(n, srcDst); }
inline bool Equal_8u(uint32_t n, const void* a, const void* b) { return Compare_8u(n, a, b); }

// Complex vectors as interleaved (re, im) arrays.
inline void Mul_32fc(uint32_t n, const float* a, const float* b, float* dst) {
  // n counts complex values, so each array holds 2n floats. The casts rely on Complex_Float being
  // exactly two floats, real part first, with no padding.
  Mul(n, reinterpret_cast<const Complex_Float*>(a), reinterpret_cast<const Complex_Float*>(b),
      reinterpret_cast<Complex_Float*>(dst));
}
inline void Mul_32fc_I(uint32_t n, const float* a, float* srcDst) {
  Mul(n, reinterpret_cast<const Complex_Float*>(a), reinterpret_cast<Complex_Float*>(srcDst));
}
// The product overwrites srcDst, as in Mul_32fc_I. The single-precision name without _I is the one
// with a separate destination.
inline void Mul_64fc(uint32_t n, const double* a, double* srcDst) {
  Mul(n, reinterpret_cast<const Complex_Double*>(a), reinterpret_cast<Complex_Double*>(srcDst));
}
inline void AddProduct_32fc(uint32_t n, const float* a, const float* b, float* acc) {
  AddProduct(n, reinterpret_cast<const Complex_Float*>(a), reinterpret_cast<const Complex_Float*>(b),
             reinterpret_cast<Complex_Float*>(acc));
}
inline void Magnitude_32fc(uint32_t n, const float* src, float* dst) { Magnitude(n, src, dst); }
// Takes the real and imaginary parts as two separate arrays, unlike the _32fc form above, which
// has a single source.
inline void Magnitude_64f(uint32_t n, const double* re, const double* im, double* dst) { Magnitude(n, re, im, dst); }
// Each z becomes 1/z, or (1/floor, 0) where |z| < floor.
inline void Reciprocal_64fc(uint32_t n, double* z, double floor) {
  // The floor bounds the result's magnitude by 1/floor: with a floor of 0.001, z = (0, 0) becomes
  // (1000, 0), while (3, 4) becomes (0.12, -0.16).
  Threshold_LTInv(n, reinterpret_cast<Complex_Double*>(z), floor);
}

// Conversions with their scale factor.
inline void Convert_16s32f(uint32_t n, const int16_t* src, float* dst, int s) { Convert_16s32f_Sfs(n, src, dst, s); }
inline void Convert_16s64f(uint32_t n, const int16_t* src, double* dst, int s) { Convert_16s64f_Sfs(n, src, dst, s); }
inline void Convert_32s32f(uint32_t n, const int32_t* src, float* dst, int s) { Convert_32s32f_Sfs(n, src, dst, s); }
inline void Convert_32s64f(uint32_t n, const int32_t* src, double* dst, int s) { Convert_32s64f_Sfs(n, src, dst, s); }
inline void Convert_32f16s(uint32_t n, const float* src, int16_t* dst, int s, bool round) {
  Convert_32f16s_Sfs(n, src, dst, s, round);
}

// Pixel rectangles: (value, pixels, stride in pixels, width, height).
inline void MulC_8u_C4(uint32_t factor, uint32_t* pixels, uint32_t stride, uint32_t width, uint32_t height) {
  PixelMulC(factor, pixels, stride, width, height);
}
inline void AddC_8u_C4(uint32_t colour, uint32_t* pixels, uint32_t stride, uint32_t width, uint32_t height) {
  PixelAddC(colour, pixels, stride, width, height);
}

// Windows by element type.
inline void WinBartlett_32f(uint32_t n, float* v) { WinBartlett(n, v); }
inline void WinHann_32f(uint32_t n, float* v) { WinHann(n, v); }
inline void WinHamming_32f(uint32_t n, float* v) { WinHamming(n, v); }
inline void WinBlackman_32f(uint32_t n, float* v, float alpha) { WinBlackman(n, v, alpha); }
inline void WinKaiser_32f(uint32_t n, float* v, float alpha) { WinKaiser(n, v, alpha); }
inline void WinBartlett_64f(uint32_t n, double* v) { WinBartlett(n, v); }
inline void WinHann_64f(uint32_t n, double* v) { WinHann(n, v); }
inline void WinHamming_64f(uint32_t n, double* v) { WinHamming(n, v); }
// alpha is a float for double windows too, so a double argument is rounded to single precision
// before it gets here.
inline void WinBlackman_64f(uint32_t n, double* v, float alpha) { WinBlackman(n, v, alpha); }
inline void WinKaiser_64f(uint32_t n, double* v, float alpha) { WinKaiser(n, v, alpha); }
inline void Conv_32f(uint32_t lengthA, const float* a, uint32_t lengthB, const float* b, float* dst) {
  Conv(lengthA, a, lengthB, b, dst);
}

// Uniform random generator: the state is released with delete (or
// RandUniformFree).
inline void RandUniformInit_32f(RandUniState** out, uint32_t seed, float low, float high) {
  // The seed comes first in this form but last in the call it makes. Both are plain numbers that
  // convert silently, so a mix-up would compile.
  RandUniformInitAlloc(out, low, high, seed);
}
inline void RandUniform_32f(RandUniState* state, int count, float* dst) {
  // The count is signed here and unsigned below: without the test, -1 would turn into a request
  // for 4294967295 samples.
  if (count > 0) RandUniform(state, uint32_t(count), dst);
}
inline RandUniState UniformRandomInit(uint32_t seed, float low, float high) {
  // Returned by value, so there is no allocation to release. The last field is the step that
  // splits the range into 32767 parts: for -1 to 1 it is 2 / 32767, about 0.000061.
  return RandUniState{low, high, seed, (high - low) / 32767.0f};
}
inline void UniformRandomDraw(RandUniState& state, uint32_t count, float* dst) { RandUniform(&state, count, dst); }

// IIR states by suffix.
using IIRState_64f = IIRState_Double;
using IIRState_32f = IIRState_Float;
inline void IIRInit_64f(IIRState_64f** out, const double* taps, uint32_t order, const double* delay) {
  IIRInitAlloc_64f(out, taps, order, delay);
}
inline void IIRInit_32f(IIRState_32f** out, const float* taps, uint32_t order, const float* delay) {
  IIRInitAlloc_32f(out, taps, order, delay);
}
// The length is a number of second-order sections, not the filter order that IIRInit_64f takes: a
// fourth-order filter has 2 sections.
inline void IIRInitBiQuad_64f(IIRState_64f** out, const double* taps, uint32_t sections, const double* delay) {
  IIRInitAlloc_BiQuad_64f(out, taps, sections, delay);
}
inline void IIRInitBiQuad_32f(IIRState_32f** out, const float* taps, uint32_t sections, const float* delay) {
  IIRInitAlloc_BiQuad_32f(out, taps, sections, delay);
}
inline int32_t FIRMRGetStateSize(int32_t tapCount, int32_t up, int32_t down) {
  return FIRMRGetBufSize_32f(tapCount, up, down);
}

// std::allocator with 32-byte aligned storage, for vectors that vector
// loops and transforms read.
template <typename T>
struct AlignedAllocator {
  using value_type = T;
  // 32 bytes is one 256-bit vector: eight floats or four doubles.
  static constexpr size_t kAlignment = 32;
  AlignedAllocator() = default;
  // Containers rebind their allocator to other element types through this conversion. There is no
  // state to carry over.
  template <typename U>
  AlignedAllocator(const AlignedAllocator<U>&) {}
  T* allocate(size_t n) {
    // std::aligned_alloc expects a size that is a multiple of the alignment, so the bytes are
    // rounded up: 10 floats take 40 bytes and get 64.
    const size_t bytes = ((n * sizeof(T) + kAlignment - 1) / kAlignment) * kAlignment;
    // A request for no elements still takes 32 bytes, so a null result can only mean failure.
    void* p = std::aligned_alloc(kAlignment, bytes ? bytes : kAlignment);
    if (!p) throw std::bad_alloc();
    return static_cast<T*>(p);
  }
  // Storage from std::aligned_alloc has to go back through std::free, not delete.
  void deallocate(T* p, size_t) { std::free(p); }
  template <typename U>
  bool operator==(const AlignedAllocator<U>&) const {
    // Any instance can free what another allocated, which lets a vector take over another's buffer
    // on move or swap instead of moving the elements singly.
    return true;
  }
  template <typename U>
  bool operator!=(const AlignedAllocator<U>&) const {
    return false;
  }
};

}  // namespace IPP

// Declared outside namespace IPP, so it is used unqualified. It is a different type from
// std::vector<T> with the default allocator, and the two cannot be assigned to each other. Only
// the start of the data is sure to be aligned: in a vector of floats, every eighth element is on a
// 32-byte boundary.
template <typename T>
using aligned_vector = std::vector<T, IPP::AlignedAllocator<T>>;
