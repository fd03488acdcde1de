#pragma once

#include <cstddef>
#include <cstdint>

#include "TsBase/Util/CheckedValue.h"
#include "math/IPPTypes.h"

// Power-of-two FFTs in single and double precision, and an MDCT.
//
// Conventions, fixed for the whole system:
// - Forward transforms are unscaled: X[k] = sum x[n] e^(-2 pi i k n / N).
// - Inverse transforms scale by 1/N, so forward then inverse is the identity.
// - A real transform of N points writes N + 2 values: Re0, Im0 = 0, Re1, Im1,
//   ..., Re(N/2), Im(N/2) = 0. The inverse ignores Im0 and Im(N/2).
// - Source and destination may be the same array (for the real forward
//   transform the array then holds N + 2 values).
//
// A state serves one transform at a time; creating and releasing states may
// happen on any thread but never on the audio thread. Transforms allocate
// nothing. Creation with a null out-pointer, order 0 or an order above 31
// creates nothing and leaves the out-pointer unchanged. The work buffer
// arguments are accepted and unused: every state reports a work size of 0.
namespace IPP {

struct FFTState_Float;
struct FFTState_Double;
struct FFTState_Complex_Float_Interleaved;
struct FFTState_Complex_Float_Deinterleaved;
struct FFTState_Complex_Double_Interleaved;
struct FFTState_Complex_Double_Deinterleaved;

// Real, single precision.
void FFTInitAlloc_R_32f(FFTState_Float** out, uint32_t order);
void FFTGetBufSize_R_32f(const FFTState_Float* state, int32_t* size);
void FFTFwd_RToCCS_32f(const float* src, float* dst, FFTState_Float* state, uint8_t* work = nullptr);
void FFTInv_CCSToR_32f(const float* src, float* dst, FFTState_Float* state, uint8_t* work = nullptr);
void FFTFree_R_32f(FFTState_Float* state);

// Real, double precision.
void FFTInitAlloc_R_64f(FFTState_Double** out, uint32_t order);
void FFTGetBufSize_R_64f(const FFTState_Double* state, int32_t* size);
void FFTFwd_RToCCS_64f(const double* src, double* dst, FFTState_Double* state, uint8_t* work = nullptr);
void FFTInv_CCSToR_64f(const double* src, double* dst, FFTState_Double* state, uint8_t* work = nullptr);
void FFTFree_R_64f(FFTState_Double* state);

// Complex, single precision, interleaved pairs.
void FFTInitAlloc_C_32fc(FFTState_Complex_Float_Interleaved** out, uint32_t order);
void FFTGetBufSize_C_32fc(const FFTState_Complex_Float_Interleaved* state, int32_t* size);
void FFTFwd_CToC_32fc(const Complex_Float* src, Complex_Float* dst, FFTState_Complex_Float_Interleaved* state,
                      uint8_t* work = nullptr);
void FFTInv_CToC_32fc(const Complex_Float* src, Complex_Float* dst, FFTState_Complex_Float_Interleaved* state,
                      uint8_t* work = nullptr);
void FFTFree_C_32fc(FFTState_Complex_Float_Interleaved* state);

// Complex, single precision, split real and imaginary arrays.
void FFTInitAlloc_C_32f(FFTState_Complex_Float_Deinterleaved** out, uint32_t order);
void FFTGetBufSize_C_32f(const FFTState_Complex_Float_Deinterleaved* state, int32_t* size);
void FFTFwd_CToC_32f(const float* srcRe, const float* srcIm, float* dstRe, float* dstIm,
                     FFTState_Complex_Float_Deinterleaved* state, uint8_t* work = nullptr);
void FFTInv_CToC_32f(const float* srcRe, const float* srcIm, float* dstRe, float* dstIm,
                     FFTState_Complex_Float_Deinterleaved* state, uint8_t* work = nullptr);
void FFTFree_C_32f(FFTState_Complex_Float_Deinterleaved* state);

// Complex, double precision, interleaved pairs.
void FFTInitAlloc_C_64fc(FFTState_Complex_Double_Interleaved** out, uint32_t order);
void FFTGetBufSize_C_64fc(const FFTState_Complex_Double_Interleaved* state, int32_t* size);
void FFTFwd_CToC_64fc(const Complex_Double* src, Complex_Double* dst, FFTState_Complex_Double_Interleaved* state,
                      uint8_t* work = nullptr);
void FFTInv_CToC_64fc(const Complex_Double* src, Complex_Double* dst, FFTState_Complex_Double_Interleaved* state,
                      uint8_t* work = nullptr);
void FFTFree_C_64fc(FFTState_Complex_Double_Interleaved* state);

// Complex, double precision, split real and imaginary arrays.
void FFTInitAlloc_C_64f(FFTState_Complex_Double_Deinterleaved** out, uint32_t order);
void FFTGetBufSize_C_64f(const FFTState_Complex_Double_Deinterleaved* state, int32_t* size);
void FFTFwd_CToC_64f(const double* srcRe, const double* srcIm, double* dstRe, double* dstIm,
                     FFTState_Complex_Double_Deinterleaved* state, uint8_t* work = nullptr);
void FFTInv_CToC_64f(const double* srcRe, const double* srcIm, double* dstRe, double* dstIm,
                     FFTState_Complex_Double_Deinterleaved* state, uint8_t* work = nullptr);
void FFTFree_C_64f(FFTState_Complex_Double_Deinterleaved* state);

// The order and length of a state (0 for a null state).
uint32_t FFTGetOrder(const FFTState_Float* state);
uint32_t FFTGetOrder(const FFTState_Double* state);
uint32_t FFTGetOrder(const FFTState_Complex_Float_Interleaved* state);
uint32_t FFTGetOrder(const FFTState_Complex_Float_Deinterleaved* state);
uint32_t FFTGetOrder(const FFTState_Complex_Double_Interleaved* state);
uint32_t FFTGetOrder(const FFTState_Complex_Double_Deinterleaved* state);

// Create, size and free operations of each state type, for FFTImpl.
template <typename State>
struct FFTStateOps;

#define TS_IPP_FFT_STATE_OPS(State, Suffix)                                        \
  template <>                                                                      \
  struct FFTStateOps<State> {                                                      \
    static void Init(State** out, uint32_t order) { FFTInitAlloc_##Suffix(out, order); } \
    static void BufSize(const State* s, int32_t* size) { FFTGetBufSize_##Suffix(s, size); } \
    static void Free(State* s) { FFTFree_##Suffix(s); }                            \
  };
TS_IPP_FFT_STATE_OPS(FFTState_Float, R_32f)
TS_IPP_FFT_STATE_OPS(FFTState_Double, R_64f)
TS_IPP_FFT_STATE_OPS(FFTState_Complex_Float_Interleaved, C_32fc)
TS_IPP_FFT_STATE_OPS(FFTState_Complex_Float_Deinterleaved, C_32f)
TS_IPP_FFT_STATE_OPS(FFTState_Complex_Double_Interleaved, C_64fc)
TS_IPP_FFT_STATE_OPS(FFTState_Complex_Double_Deinterleaved, C_64f)
#undef TS_IPP_FFT_STATE_OPS

// Forward and inverse transforms by argument types, for FFTImpl.
inline void FFTForward(const float* s, float* d, FFTState_Float* st, uint8_t* w) { FFTFwd_RToCCS_32f(s, d, st, w); }
inline void FFTInverse(const float* s, float* d, FFTState_Float* st, uint8_t* w) { FFTInv_CCSToR_32f(s, d, st, w); }
inline void FFTForward(const double* s, double* d, FFTState_Double* st, uint8_t* w) { FFTFwd_RToCCS_64f(s, d, st, w); }
inline void FFTInverse(const double* s, double* d, FFTState_Double* st, uint8_t* w) { FFTInv_CCSToR_64f(s, d, st, w); }
inline void FFTForward(const Complex_Float* s, Complex_Float* d, FFTState_Complex_Float_Interleaved* st, uint8_t* w) {
  FFTFwd_CToC_32fc(s, d, st, w);
}
inline void FFTInverse(const Complex_Float* s, Complex_Float* d, FFTState_Complex_Float_Interleaved* st, uint8_t* w) {
  FFTInv_CToC_32fc(s, d, st, w);
}
inline void FFTForward(const Complex_Double* s, Complex_Double* d, FFTState_Complex_Double_Interleaved* st,
                       uint8_t* w) {
  FFTFwd_CToC_64fc(s, d, st, w);
}
inline void FFTInverse(const Complex_Double* s, Complex_Double* d, FFTState_Complex_Double_Interleaved* st,
                       uint8_t* w) {
  FFTInv_CToC_64fc(s, d, st, w);
}
inline void FFTForward(const float* sr, const float* si, float* dr, float* di, FFTState_Complex_Float_Deinterleaved* st,
                       uint8_t* w) {
  FFTFwd_CToC_32f(sr, si, dr, di, st, w);
}
inline void FFTInverse(const float* sr, const float* si, float* dr, float* di, FFTState_Complex_Float_Deinterleaved* st,
                       uint8_t* w) {
  FFTInv_CToC_32f(sr, si, dr, di, st, w);
}
inline void FFTForward(const double* sr, const double* si, double* dr, double* di,
                       FFTState_Complex_Double_Deinterleaved* st, uint8_t* w) {
  FFTFwd_CToC_64f(sr, si, dr, di, st, w);
}
inline void FFTInverse(const double* sr, const double* si, double* dr, double* di,
                       FFTState_Complex_Double_Deinterleaved* st, uint8_t* w) {
  FFTInv_CToC_64f(sr, si, dr, di, st, w);
}

// The smallest order k with 2^k >= length (0 for lengths 0 and 1).
inline int FFTOrderForLength(uint32_t length) {
  int k = 0;
  while (k < 32 && (uint64_t(1) << k) < length) ++k;
  return k;
}

// Owns one transform state (and a work buffer when the state asks for one).
// Built for a length; a length that is not a power of two gets the next
// power of two, and lengths 0 and 1 get order 0 and no state.
template <typename State, typename Sample>
class FFTImpl : noncopyable {
 public:
  explicit FFTImpl(uint32_t length) : order(FFTOrderForLength(length)) {
    FFTStateOps<State>::Init(&state, uint32_t(order));
    if (state) {
      int32_t size = 0;
      FFTStateOps<State>::BufSize(state, &size);
      // Written here, so the audio thread never takes its first page faults.
      if (size > 0) workBuffer = new uint8_t[size_t(size)]();
    }
  }
  virtual ~FFTImpl() {
    FFTStateOps<State>::Free(state);
    delete[] workBuffer;
  }

  uint32_t Length() const { return state ? (1u << order) : 0u; }

  // Transforms with this object's state; the arguments are those of the
  // matching free functions without state and work buffer.
  template <typename... Arrays>
  void Forward(Arrays... arrays) {
    FFTForward(arrays..., state, workBuffer);
  }
  template <typename... Arrays>
  void Inverse(Arrays... arrays) {
    FFTInverse(arrays..., state, workBuffer);
  }

  int order = 0;
  State* state = nullptr;
  uint8_t* workBuffer = nullptr;
};

// MDCT of N points (N a power of two, at least 8).
// Forward: X[k] = (1/sqrt N) sum_n x[n] cos(2 pi/N (n + 1/2 + N/4)(k + 1/2)),
// k < N/2, in place over the first N/2 values (the rest stay as they were).
// Inverse: y[n] = (4/sqrt N) sum_k X[k] cos(...), n < N, in place.
struct MDCTState_Float;

void MDCTFwdInitAlloc_32f(MDCTState_Float** out, int32_t length);
void MDCTInvInitAlloc_32f(MDCTState_Float** out, int32_t length);
void MDCTFwdGetBufSize_32f(const MDCTState_Float* state, int32_t* size);
void MDCTInvGetBufSize_32f(const MDCTState_Float* state, int32_t* size);
void MDCTFwd_32f(float* buffer, MDCTState_Float* state);
void MDCTInv_32f(float* buffer, MDCTState_Float* state);
void MDCTFwdFree_32f(MDCTState_Float* state);
void MDCTInvFree_32f(MDCTState_Float* state);

}  // namespace IPP
