#pragma once

#include <cstdint>
#include <vector>

// Stateful filter kernels: IIR filters (one order-N section or a cascade of
// second-order sections), a single-rate FIR filter and the multirate
// polyphase FIR filter. Each state is created once through an out-pointer
// (nothing is created, and the out-pointer is left alone, on bad arguments),
// run block by block, and released by its Free operation, which accepts null.
namespace IPP {

// IIR: taps per section are b0..bN then a0..aN, stored divided by a0.
// Each section runs in transposed direct form II; a section's output feeds
// the next.
template <typename T>
struct IIRStateT {
  uint32_t order = 0;     // per section: N, or 2 for a biquad cascade
  uint32_t sections = 0;  // 1 for an order-N filter
  std::vector<T> taps;    // sections * 2(N + 1)
  std::vector<T> delay;   // sections * N
};
struct IIRState_Double : IIRStateT<double> {};
struct IIRState_Float : IIRStateT<float> {};

void IIRInitAlloc_64f(IIRState_Double** out, const double* taps, uint32_t order, const double* delay);
void IIRInitAlloc_32f(IIRState_Float** out, const float* taps, uint32_t order, const float* delay);
void IIRInitAlloc_BiQuad_64f(IIRState_Double** out, const double* taps, uint32_t sections, const double* delay);
void IIRInitAlloc_BiQuad_32f(IIRState_Float** out, const float* taps, uint32_t sections, const float* delay);
// Overwrites every stored tap as given (no normalisation).
void IIRSetTaps_64f(IIRState_Double* state, const double* taps);
void IIRSetTaps_32f(IIRState_Float* state, const float* taps);
void IIRGetDlyLine_64f(const IIRState_Double* state, double* dst);
void IIRGetDlyLine_32f(const IIRState_Float* state, float* dst);
// Copies the history in, or clears it when src is null.
void IIRSetDlyLine_64f(IIRState_Double* state, const double* src);
void IIRSetDlyLine_32f(IIRState_Float* state, const float* src);
double IIROne_64f(IIRState_Double* state, double x);
float IIROne_32f(IIRState_Float* state, float x);
void IIR_64f(uint32_t n, const double* src, double* dst, IIRState_Double* state);
void IIR_32f(uint32_t n, const float* src, float* dst, IIRState_Float* state);
void IIR_64f_I(uint32_t n, double* srcDst, IIRState_Double* state);
void IIR_32f_I(uint32_t n, float* srcDst, IIRState_Float* state);
void IIRFree_64f(IIRState_Double* state);
void IIRFree_32f(IIRState_Float* state);

// FIR: y[t] = sum_k taps[k] x[t - k] over a circular history.
struct FIRState_Float {
  std::vector<float> taps;
  std::vector<float> delay;  // circular; the newest input at index
  uint32_t index = 0;
};

// Delay lines (at creation, get and set) hold the T latest inputs, newest
// first, whatever the position of the circular buffer; a null delay line
// clears the history.
void FIRInitAlloc_32f(FIRState_Float** out, const float* taps, uint32_t tapCount, const float* delay);
void FIRSetTaps_32f(FIRState_Float* state, const float* taps);
void FIRGetDlyLine_32f(const FIRState_Float* state, float* dst);
void FIRSetDlyLine_32f(FIRState_Float* state, const float* src);
float FIROne_32f(FIRState_Float* state, float x);
void FIR_32f(uint32_t n, const float* src, float* dst, FIRState_Float* state);
void FIR_32f_I(uint32_t n, float* srcDst, FIRState_Float* state);
void FIRFree_32f(FIRState_Float* state);

// Multirate FIR: upsample by U (zeros between inputs), filter with h, keep
// every D-th value. Output m of the state's life is y[s + m D] with
// s = downPhase - upPhase. Requires U, D >= 1, 0 <= upPhase < U,
// 0 <= downPhase < D and at least one tap.
struct MRFState_Float {
  int32_t up = 1;
  int32_t down = 1;
  int32_t phaseLength = 0;              // L = ceil(T / U)
  std::vector<float> polyTaps;          // U vectors of L taps, highest index first
  std::vector<float> flatTaps;          // element p + U j: j-th tap of vector p
  std::vector<float> scratch;           // outputs of in-place calls
  std::vector<float> history;           // ceil(T / U) inputs, newest first
  int32_t phase = 0;                    // 0..U - 1
  int32_t inputPos = 0;
  // The blocked kernels' working memory: the history oldest first followed
  // by one chunk of inputs, and the decimator's residue lanes.
  std::vector<float> line;
  std::vector<float> lanes;
};

void FIRMRInitAlloc_32f(MRFState_Float** out, int32_t up, int32_t down, const float* taps, int32_t tapCount,
                        const float* delayLine, int32_t upPhase, int32_t downPhase);
// Creates the state when there is none; otherwise clears the history and
// sets the phase again, keeping the taps.
void FIRMRReset_32f(MRFState_Float** state, int32_t up, int32_t down, const float* taps, int32_t tapCount,
                    int32_t upPhase, int32_t downPhase);
int32_t FIRMRGetBufSize_32f(int32_t tapCount, int32_t up, int32_t down);
void FIRMRGetDlyLine_32f(const MRFState_Float* state, float* dst);
void FIRMRSetDlyLine_32f(MRFState_Float* state, const float* src);
// Consumes D * iterations inputs and writes U * iterations outputs; src and
// dst may be the same array (an in-place call longer than any before grows
// the state's scratch array).
void FIRMR_32f(const float* src, float* dst, int32_t iterations, MRFState_Float* state);
// The same filter one dot product per output, the history read sample by
// sample: the plain form that the blocked kernels are checked against, and
// the path of ratios with both factors above 1.
void FIRMRScalar_32f(const float* src, float* dst, int32_t iterations, MRFState_Float* state);
void FIRMRFree_32f(MRFState_Float* state);

}  // namespace IPP
