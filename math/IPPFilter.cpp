/*
 * Runs recursive, single-rate and multirate filters whose state objects carry history between
 * calls, so a signal may be fed in blocks of varying length. The double and float IIR entry points
 * forward to shared templates that pass a block through the sections in turn. The FIR filter steps
 * a circular buffer one sample at a time. The multirate filter picks blocked kernels or a scalar
 * loop by its ratio, and both leave history, phase and input position in the same form.
 */
#include "math/IPPFilter.h"

#include <algorithm>
#include <cstring>

#include "math/IPPVector.h"
#include "math/SimdFir.h"

namespace IPP {

namespace {

// Taps normalised in double precision, then stored in T.
template <typename T>
void NormaliseSection(const T* src, uint32_t order, T* dst) {
  // Dividing by a0 makes the stored a0 equal to 1, which is why the section kernels never read it.
  const double a0 = double(src[order + 1]);
  for (uint32_t i = 0; i < 2 * (order + 1); ++i) dst[i] = static_cast<T>(double(src[i]) / a0);
}

// The sizes fixed here drive the later tap and delay copies: order 2 with 3 sections takes 18 taps
// and 6 delay values. A null delay starts from zeros.
template <typename State, typename T>
void InitIIR(State** out, const T* taps, uint32_t order, uint32_t sections, const T* delay) {
  if (!out || !taps || order == 0 || sections == 0) return;
  auto* s = new State();
  s->order = order;
  s->sections = sections;
  const uint32_t stride = 2 * (order + 1);
  s->taps.resize(size_t(sections) * stride);
  for (uint32_t k = 0; k < sections; ++k) NormaliseSection(taps + size_t(k) * stride, order, &s->taps[size_t(k) * stride]);
  s->delay.assign(size_t(sections) * order, T(0));
  if (delay) std::copy(delay, delay + s->delay.size(), s->delay.begin());
  *out = s;
}

// One sample through one section of order N with taps b0..bN a0..aN.
template <typename T>
inline T SectionStep(const T* t, T* z, uint32_t N, T x) {
  const T* b = t;
  const T* a = t + N + 1;
  const T y = b[0] * x + z[0];
  // Ascending order matters: z[i] takes the old z[i + 1] before the next pass overwrites it.
  for (uint32_t i = 0; i + 1 < N; ++i) z[i] = b[i + 1] * x + z[i + 1] - a[i + 1] * y;
  z[N - 1] = b[N] * x - a[N] * y;
  return y;
}

// A block through one section; src may equal dst.
template <typename T>
void SectionBlock(const T* t, T* z, uint32_t N, uint32_t n, const T* src, T* dst) {
  // Orders 1 and 2 are SectionStep written out, with the state in locals so that stores through
  // dst cannot alias it. The skipped tap between the b and a values is a0.
  if (N == 1) {
    const T b0 = t[0], b1 = t[1], a1 = t[3];
    T z0 = z[0];
    for (uint32_t i = 0; i < n; ++i) {
      const T x = src[i];
      const T y = b0 * x + z0;
      z0 = b1 * x - a1 * y;
      dst[i] = y;
    }
    z[0] = z0;
    return;
  }
  if (N == 2) {
    const T b0 = t[0], b1 = t[1], b2 = t[2], a1 = t[4], a2 = t[5];
    T z0 = z[0], z1 = z[1];
    for (uint32_t i = 0; i < n; ++i) {
      const T x = src[i];
      const T y = b0 * x + z0;
      z0 = b1 * x + z1 - a1 * y;
      z1 = b2 * x - a2 * y;
      dst[i] = y;
    }
    z[0] = z0;
    z[1] = z1;
    return;
  }
  for (uint32_t i = 0; i < n; ++i) dst[i] = SectionStep(t, z, N, src[i]);
}

// The first section reads src and the later ones rework dst in place. A null state leaves dst
// untouched, whereas the one-sample form hands its input back.
template <typename T>
void RunIIR(IIRStateT<T>* s, uint32_t n, const T* src, T* dst) {
  if (!s || !n) return;
  const uint32_t N = s->order, stride = 2 * (N + 1);
  const T* in = src;
  for (uint32_t k = 0; k < s->sections; ++k) {
    SectionBlock(&s->taps[size_t(k) * stride], &s->delay[size_t(k) * N], N, n, in, dst);
    in = dst;
  }
}

template <typename T>
T RunIIROne(IIRStateT<T>* s, T x) {
  if (!s) return x;
  const uint32_t N = s->order, stride = 2 * (N + 1);
  for (uint32_t k = 0; k < s->sections; ++k) x = SectionStep(&s->taps[size_t(k) * stride], &s->delay[size_t(k) * N], N, x);
  return x;
}

// Expects sections * 2(N + 1) values whose a0 is already 1, since the kernels ignore the stored
// a0. The delay values stay, so a running filter carries on with the new taps.
template <typename T>
void SetTaps(IIRStateT<T>* s, const T* taps) {
  if (s && taps) std::copy(taps, taps + s->taps.size(), s->taps.begin());
}
template <typename T>
void GetDelay(const IIRStateT<T>* s, T* dst) {
  if (s && dst) std::copy(s->delay.begin(), s->delay.end(), dst);
}
template <typename T>
void SetDelay(IIRStateT<T>* s, const T* src) {
  if (!s) return;
  if (src)
    std::copy(src, src + s->delay.size(), s->delay.begin());
  else
    std::fill(s->delay.begin(), s->delay.end(), T(0));
}

}  // namespace

void IIRInitAlloc_64f(IIRState_Double** out, const double* taps, uint32_t order, const double* delay) {
  InitIIR(out, taps, order, 1, delay);
}
void IIRInitAlloc_32f(IIRState_Float** out, const float* taps, uint32_t order, const float* delay) {
  InitIIR(out, taps, order, 1, delay);
}
void IIRInitAlloc_BiQuad_64f(IIRState_Double** out, const double* taps, uint32_t sections, const double* delay) {
  InitIIR(out, taps, 2, sections, delay);
}
void IIRInitAlloc_BiQuad_32f(IIRState_Float** out, const float* taps, uint32_t sections, const float* delay) {
  InitIIR(out, taps, 2, sections, delay);
}
void IIRSetTaps_64f(IIRState_Double* s, const double* taps) { SetTaps(s, taps); }
void IIRSetTaps_32f(IIRState_Float* s, const float* taps) { SetTaps(s, taps); }
void IIRGetDlyLine_64f(const IIRState_Double* s, double* dst) { GetDelay(s, dst); }
void IIRGetDlyLine_32f(const IIRState_Float* s, float* dst) { GetDelay(s, dst); }
void IIRSetDlyLine_64f(IIRState_Double* s, const double* src) { SetDelay(s, src); }
void IIRSetDlyLine_32f(IIRState_Float* s, const float* src) { SetDelay(s, src); }
double IIROne_64f(IIRState_Double* s, double x) { return RunIIROne(s, x); }
float IIROne_32f(IIRState_Float* s, float x) { return RunIIROne(s, x); }
void IIR_64f(uint32_t n, const double* src, double* dst, IIRState_Double* s) { RunIIR(s, n, src, dst); }
void IIR_32f(uint32_t n, const float* src, float* dst, IIRState_Float* s) { RunIIR(s, n, src, dst); }
void IIR_64f_I(uint32_t n, double* v, IIRState_Double* s) { RunIIR(s, n, v, v); }
void IIR_32f_I(uint32_t n, float* v, IIRState_Float* s) { RunIIR(s, n, v, v); }
void IIRFree_64f(IIRState_Double* s) { delete s; }
void IIRFree_32f(IIRState_Float* s) { delete s; }

// Between calls index is the slot the next input will take, so the newest stored input lies at
// index + 1 and age grows upwards. With T = 4 and index = 1 the slots are read in the order 2, 3,
// 0, 1.
void FIRGetDlyLine_32f(const FIRState_Float* s, float* dst) {
  if (!s || !dst) return;
  const size_t T = s->delay.size();
  for (size_t k = 0; k < T; ++k) dst[k] = s->delay[(s->index + 1 + k) % T];
}
// Uses the getter's slot mapping, so a saved line can be restored whatever index is. The oldest
// value lands at index, where the next input replaces it.
void FIRSetDlyLine_32f(FIRState_Float* s, const float* src) {
  if (!s) return;
  const size_t T = s->delay.size();
  if (src)
    for (size_t k = 0; k < T; ++k) s->delay[(s->index + 1 + k) % T] = src[k];
  else
    std::fill(s->delay.begin(), s->delay.end(), 0.0f);
}
void FIRInitAlloc_32f(FIRState_Float** out, const float* taps, uint32_t tapCount, const float* delay) {
  if (!out || !taps || tapCount == 0) return;
  auto* s = new FIRState_Float();
  s->taps.assign(taps, taps + tapCount);
  s->delay.assign(tapCount, 0.0f);
  s->index = 0;
  FIRSetDlyLine_32f(s, delay);
  *out = s;
}
void FIRSetTaps_32f(FIRState_Float* s, const float* taps) {
  if (s && taps) std::copy(taps, taps + s->taps.size(), s->taps.begin());
}
// The history is contiguous in two runs. With T = 4 and w = 1, delay[1..3] meets taps[0..2] and
// delay[0] meets taps[3]; with w = 0 the second run is empty.
float FIROne_32f(FIRState_Float* s, float x) {
  if (!s) return x;
  const uint32_t T = uint32_t(s->taps.size());
  const uint32_t w = s->index;
  s->delay[w] = x;
  // delay[w + k] holds x[t - k]; the part before w continues the history.
  const float y = DotProd(T - w, s->delay.data() + w, s->taps.data()) + DotProd(w, s->delay.data(), s->taps.data() + (T - w));
  // Stepping down keeps older inputs at rising addresses, in tap order, and reaches the slot of
  // the oldest input, which is no longer needed.
  s->index = w == 0 ? T - 1 : w - 1;
  return y;
}
void FIR_32f(uint32_t n, const float* src, float* dst, FIRState_Float* s) {
  if (!s) return;
  for (uint32_t i = 0; i < n; ++i) dst[i] = FIROne_32f(s, src[i]);
}
void FIR_32f_I(uint32_t n, float* v, FIRState_Float* s) { FIR_32f(n, v, v, s); }
void FIRFree_32f(FIRState_Float* s) { delete s; }

namespace {

// The phase bounds keep downPhase - upPhase above -up, so the first output's input position is -1
// at the lowest, which a history of L inputs can serve.
bool ValidMR(int32_t up, int32_t down, const float* taps, int32_t tapCount, int32_t upPhase, int32_t downPhase) {
  return up >= 1 && down >= 1 && taps && tapCount >= 1 && upPhase >= 0 && upPhase < up && downPhase >= 0 &&
         downPhase < down;
}

// Splits downPhase - upPhase into U * g + p with 0 <= p < U. C++ division truncates towards zero,
// so a negative remainder is shifted: U = 3 and d = -1 give p = -1, g = 0, corrected to p = 2, g =
// -1.
void SetMRPhase(MRFState_Float* s, int32_t upPhase, int32_t downPhase) {
  const int32_t d = downPhase - upPhase;
  const int32_t U = s->up;
  int32_t p = d % U;
  int32_t g = d / U;
  if (p < 0) {
    p += U;
    g -= 1;
  }
  s->phase = p;
  s->inputPos = g;
}

constexpr size_t kInitialScratch = 4096;
// Inputs per pass of the blocked kernels through the state's line.
constexpr int32_t kLineChunk = 1024;

bool Blocked(const MRFState_Float* s) {
  return (s->down == 1 && s->up <= Simd::kMaxPhases) || s->up == 1;
}

// The line holds L old inputs, one chunk and Simd::kReadAhead spare floats. The lanes are sized
// for the most outputs a chunk can yield: D = 3 allows 1024 / 3 + 1 = 342.
void SizeBlocked(MRFState_Float* s) {
  if (!Blocked(s)) return;
  const int32_t L = s->phaseLength;
  s->line.assign(size_t(L + kLineChunk + Simd::kReadAhead), 0.0f);
  if (s->up == 1) s->lanes.assign(size_t(Simd::DecimateScratch(L, s->down, kLineChunk / s->down + 1)), 0.0f);
}

}  // namespace

void FIRMRInitAlloc_32f(MRFState_Float** out, int32_t up, int32_t down, const float* taps, int32_t tapCount,
                        const float*, int32_t upPhase, int32_t downPhase) {
  if (!out || !ValidMR(up, down, taps, tapCount, upPhase, downPhase)) return;
  auto* s = new MRFState_Float();
  s->up = up;
  s->down = down;
  // Rounds up so that each phase has L taps, the missing ones zero: 7 taps at up = 3 give L = 3,
  // and k = 7 and 8 are padding.
  const int32_t L = (tapCount + up - 1) / up;
  s->phaseLength = L;
  s->polyTaps.assign(size_t(up) * size_t(L), 0.0f);
  s->flatTaps.assign(size_t(up) * size_t(L), 0.0f);
  for (int32_t p = 0; p < up; ++p) {
    for (int32_t j = 0; j < L; ++j) {
      const int32_t k = p + up * j;
      const float h = k < tapCount ? taps[k] : 0.0f;
      // Stored back to front so that a forward dot product over ascending inputs pairs the newest
      // input with j = 0. Phase 0 of 7 taps at up = 3 holds taps 6, 3, 0.
      s->polyTaps[size_t(p) * size_t(L) + size_t(L - 1 - j)] = h;
      s->flatTaps[size_t(p) + size_t(up) * size_t(j)] = h;
    }
  }
  s->history.assign(size_t(L), 0.0f);
  s->scratch.reserve(kInitialScratch);
  SizeBlocked(s);
  SetMRPhase(s, upPhase, downPhase);
  *out = s;
}

void FIRMRReset_32f(MRFState_Float** state, int32_t up, int32_t down, const float* taps, int32_t tapCount,
                    int32_t upPhase, int32_t downPhase) {
  if (!state) return;
  if (!*state) {
    FIRMRInitAlloc_32f(state, up, down, taps, tapCount, nullptr, upPhase, downPhase);
    return;
  }
  MRFState_Float* s = *state;
  std::fill(s->history.begin(), s->history.end(), 0.0f);
  // An existing state is checked against its own factors, not the arguments. A phase out of range
  // keeps the old position, though the history is cleared either way.
  if (upPhase >= 0 && upPhase < s->up && downPhase >= 0 && downPhase < s->down) SetMRPhase(s, upPhase, downPhase);
}

int32_t FIRMRGetBufSize_32f(int32_t, int32_t, int32_t) { return 1; }

void FIRMRGetDlyLine_32f(const MRFState_Float* s, float* dst) {
  if (s && dst) std::copy(s->history.begin(), s->history.end(), dst);
}
void FIRMRSetDlyLine_32f(MRFState_Float* s, const float* src) {
  if (!s) return;
  if (src)
    std::copy(src, src + s->history.size(), s->history.begin());
  else
    std::fill(s->history.begin(), s->history.end(), 0.0f);
}

void FIRMR_32f(const float* src, float* dst, int32_t iterations, MRFState_Float* s) {
  if (!s || iterations <= 0) return;
  if (!Blocked(s) || s->line.empty()) {
    FIRMRScalar_32f(src, dst, iterations, s);
    return;
  }
  const int32_t U = s->up, D = s->down, L = s->phaseLength;
  const int64_t outCount = int64_t(U) * iterations;
  const int64_t inCount = int64_t(D) * iterations;
  const bool inPlace = src == dst;
  // Interpolation writes more values than it reads, so in-place output waits in scratch until the
  // inputs are used up. Only src == dst is detected; otherwise the arrays must not overlap.
  if (inPlace && s->scratch.size() < size_t(outCount)) s->scratch.resize(size_t(outCount));
  float* out = inPlace ? s->scratch.data() : dst;

  // line[j] holds input j - L of the chunk: the history oldest first, then
  // the chunk's inputs. An output at input position g reads line[g + 1 - cs]
  // onwards (cs: inputs before the chunk).
  float* line = s->line.data();
  for (int32_t k = 0; k < L; ++k) line[L - 1 - k] = s->history[size_t(k)];
  int32_t p = s->phase;
  int64_t g = s->inputPos;
  int64_t produced = 0;
  for (int64_t cs = 0; cs < inCount; cs += kLineChunk) {
    const int32_t c = int32_t(std::min<int64_t>(kLineChunk, inCount - cs));
    std::memcpy(line + L, src + cs, size_t(c) * sizeof(float));
    const int64_t end = cs + c;  // outputs at positions below end are complete
    if (g < end && produced < outCount) {
      const float* x = line + (g + 1 - cs);
      if (U > 1) {
        // Counts the outputs left before end: U = 4, p = 1 and 1024 inputs from g give 4095. Then
        // t = 4096 moves g on by 1024 and p back to 0.
        const int32_t n = int32_t(std::min<int64_t>(outCount - produced, (end - g) * U - p));
        Simd::InterpolatePhases(s->polyTaps.data(), U, L, x, p, n, out + produced);
        produced += n;
        const int64_t t = int64_t(p) + n;
        g += t / U;
        p = int32_t(t % U);
      } else {
        // Rounds up to count the positions g, g + D and so on below end: D = 3 over 1024 inputs
        // from 0 gives 342, the last at 1023. Then g becomes 1026, past end, and the next chunk
        // starts from there.
        const int32_t n = int32_t(std::min<int64_t>(outCount - produced, (end - g + D - 1) / D));
        Simd::Decimate(s->polyTaps.data(), L, D, x, n, out + produced, s->lanes.data());
        produced += n;
        g += int64_t(n) * D;
      }
    }
    // A chunk shorter than L makes the ranges overlap, hence memmove. The last L inputs, older
    // ones included, end up at the front.
    std::memmove(line, line + c, size_t(L) * sizeof(float));
  }
  s->phase = p;
  s->inputPos = int32_t(g - inCount);
  for (int32_t k = 0; k < L; ++k) s->history[size_t(k)] = line[L - 1 - k];
  if (inPlace) std::copy(out, out + outCount, dst);
}

void FIRMRScalar_32f(const float* src, float* dst, int32_t iterations, MRFState_Float* s) {
  if (!s || iterations <= 0) return;
  const int32_t U = s->up, D = s->down, L = s->phaseLength;
  const size_t outCount = size_t(U) * size_t(iterations);
  const size_t inCount = size_t(D) * size_t(iterations);
  const int32_t H = int32_t(s->history.size());
  const float* hist = s->history.data();
  const bool inPlace = src == dst;
  if (inPlace && s->scratch.size() < outCount) s->scratch.resize(outCount);
  float* out = inPlace ? s->scratch.data() : dst;

  int32_t p = s->phase;
  int64_t g = s->inputPos;
  for (size_t m = 0; m < outCount; ++m) {
    const float* taps = s->polyTaps.data() + size_t(p) * size_t(L);
    const int64_t first = g - (L - 1);  // input index met by taps[0]
    float y;
    if (first >= 0) {
      y = DotProd(uint32_t(L), taps, src + first);
    } else {
      // Reaches into the history: x[-1] is history[0].
      y = 0.0f;
      for (int32_t i = 0; i < L; ++i) {
        const int64_t idx = first + i;
        float x;
        if (idx >= 0)
          x = src[idx];
        else
          x = (-idx - 1) < H ? hist[-idx - 1] : 0.0f;
        y += taps[i] * x;
      }
    }
    out[m] = y;
    p += D;
    // Carries whole inputs out of the phase: U = 3, D = 2 runs p through 0, 2, 1 and back to 0
    // while g advances by 2.
    while (p >= U) {
      p -= U;
      ++g;
    }
  }
  s->phase = p;
  s->inputPos = int32_t(g - int64_t(inCount));

  // Newest inputs first at the start of the history, older ones moved back.
  const size_t keep = inCount < size_t(H) ? size_t(H) - inCount : 0;
  // Older inputs must move before fresh ones overwrite the front. With H = 5 and 2 new inputs,
  // entries 0..2 go to 2..4, then src[1] and src[0] fill 0 and 1.
  if (keep) std::memmove(s->history.data() + inCount, s->history.data(), keep * sizeof(float));
  const size_t fresh = std::min(inCount, size_t(H));
  for (size_t i = 0; i < fresh; ++i) s->history[i] = src[inCount - 1 - i];

  // Must stay last: the history update above still reads src, which is dst here.
  if (inPlace) std::copy(out, out + outCount, dst);
}

void FIRMRFree_32f(MRFState_Float* s) { delete s; }

}  // namespace IPP
