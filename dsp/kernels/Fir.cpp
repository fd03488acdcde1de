/*
 * Designs FIR filters from a magnitude response by inverse FFT and windowing, and can turn them
 * into minimum-phase ones. Transforms must be prepared by length beforehand; a step that finds
 * none returns without touching its data. With a host, real transforms and scratch memory come
 * from its pools, while complex transforms stay owned here. The work buffers are shared by all
 * lengths, so one object can serve only one thread at a time.
 */
#include "dsp/kernels/Fir.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "dsp/kernels/ProcessingPools.h"
#include "dsp/kernels/Windows.h"
#include "math/FFTPool.h"

Fir::Fir(DSP::ProcessingPools* h) : host(h) {}

Fir::Fir(const std::vector<unsigned>& realLengths, const std::vector<unsigned>& complexLengths, DSP::ProcessingPools* h)
    : host(h) {
  for (unsigned L : realLengths) PrepareRealPair(L);
  for (unsigned C : complexLengths) PrepareComplex(C);
}

Fir::Fir(unsigned realLength, unsigned complexLength, DSP::ProcessingPools* h) : host(h) {
  PrepareRealPair(realLength);
  PrepareComplex(complexLength);
}

Fir::Fir(const Fir& other) : host(other.host) { *this = other; }

// Builds its own states for the other object's lengths instead of sharing them, then drops lengths
// the other lacks. The host is not replaced, which is why the copy constructor sets it before
// assigning.
Fir& Fir::operator=(const Fir& other) {
  if (this == &other) return *this;
  realWork.reserve(other.realWork.capacity());
  complexWork.reserve(other.complexWork.capacity());
  for (const auto& e : other.realStates) PrepareReal(e.first);
  for (const auto& e : other.complexStates) PrepareComplex(e.first);
  for (auto it = realStates.begin(); it != realStates.end();)
    it = other.realStates.count(it->first) ? std::next(it) : realStates.erase(it);
  for (auto it = complexStates.begin(); it != complexStates.end();)
    it = other.complexStates.count(it->first) ? std::next(it) : complexStates.erase(it);
  return *this;
}

Fir::~Fir() = default;

void Fir::ReserveScratch() {
  // MinimumPhase takes five double arrays, 5 * 8 = 40 bytes per complex point. DesignFromMagnitude
  // takes N and N + 2 floats, 8N + 8 bytes, which fits the real share.
  if (host) host->Reserve(40 * maxComplex + 32 * maxReal + 24);
}

void Fir::PrepareReal(unsigned L) {
  maxReal = std::max(maxReal, L);
  const int order = IPP::FFTOrderForLength(L);
  if (host) {
    host->PrepareFFT(unsigned(order));
    ReserveScratch();
    return;
  }
  if (realStates.count(L)) return;
  IPP::FFTState_Float* state = nullptr;
  IPP::FFTInitAlloc_R_32f(&state, uint32_t(order));
  int32_t size = 0;
  IPP::FFTGetBufSize_R_32f(state, &size);
  if (size > 0 && size_t(size) > realWork.size()) realWork.resize(size_t(size));
  realStates[L] = std::shared_ptr<IPP::FFTState_Float>(state, RealDeleter());
}

void Fir::PrepareComplex(unsigned C) {
  if (complexStates.count(C)) return;
  maxComplex = std::max(maxComplex, C);
  ReserveScratch();
  IPP::FFTState_Complex_Double_Deinterleaved* state = nullptr;
  IPP::FFTInitAlloc_C_64f(&state, uint32_t(IPP::FFTOrderForLength(C)));
  int32_t size = 0;
  IPP::FFTGetBufSize_C_64f(state, &size);
  if (size > 0 && size_t(size) > complexWork.size()) complexWork.resize(size_t(size));
  complexStates[C] = std::shared_ptr<IPP::FFTState_Complex_Double_Deinterleaved>(state, ComplexDeleter());
}

void Fir::PrepareRealPair(unsigned L) {
  PrepareReal(L);
  PrepareReal(2 * L);
}

void Fir::PrepareRealPairs(const std::vector<unsigned>& lengths) {
  for (unsigned L : lengths) PrepareRealPair(L);
}

void Fir::PrepareComplexLengths(const std::vector<unsigned>& lengths) {
  for (unsigned C : lengths) PrepareComplex(C);
}

void Fir::ReserveMemory() { ReserveScratch(); }

void Fir::PrepareWindow(unsigned length, float shape) {
  if (length < 3) return;
  const unsigned M = length - 1;
  // The key is one less than the length because DesignFromMagnitude windows only N - 1 taps when L
  // is 0: preparing 1024 serves its lookup of 1023. The shape must match exactly too, or
  // ApplyWindow computes the window anew.
  auto key = std::make_pair(M, shape);
  if (windows.count(key)) return;
  std::vector<float> w(M, 1.0f);
  DSP::ApplyKaiserWindow(w.data(), int(M), 2, double(shape));
  windows.emplace(key, std::move(w));
}

std::vector<unsigned> Fir::GetRealLengths() const {
  std::vector<unsigned> v;
  for (const auto& e : realStates) v.push_back(e.first);
  return v;
}

std::vector<unsigned> Fir::GetComplexLengths() const {
  std::vector<unsigned> v;
  for (const auto& e : complexStates) v.push_back(e.first);
  return v;
}

IPP::FFTState_Float* Fir::GetRealState(unsigned L) {
  // The host finds a transform by order, whereas the own map needs the exact length that was
  // prepared.
  if (host) return host->GetFFT(unsigned(IPP::FFTOrderForLength(L)));
  auto it = realStates.find(L);
  return it == realStates.end() ? nullptr : it->second.get();
}

IPP::FFTState_Complex_Double_Deinterleaved* Fir::GetComplexState(unsigned C) {
  auto it = complexStates.find(C);
  return it == complexStates.end() ? nullptr : it->second.get();
}

uint8_t* Fir::GetWorkBuffer(IPP::FFTState_Float* state) {
  if (host) return host->GetFFTPool() ? host->GetFFTPool()->GetWorkBuffer() : nullptr;
  int32_t size = 0;
  IPP::FFTGetBufSize_R_32f(state, &size);
  if (size > 0 && size_t(size) > realWork.size()) realWork.resize(size_t(size));
  return realWork.empty() ? nullptr : realWork.data();
}

void Fir::ApplyWindow(float* data, unsigned length, float shape) {
  auto it = windows.find({length, shape});
  if (it != windows.end()) {
    const float* w = it->second.data();
    for (unsigned i = 0; i < length; ++i) data[i] *= w[i];
  } else if (length >= 2) {
    DSP::ApplyKaiserWindow(data, int(length), 2, double(shape));
  }
}

void* Fir::Take(unsigned bytes) {
  if (host) return host->Allocate(bytes);
  return ::operator new(std::max(bytes, 1u));
}

void Fir::Give(void* p, unsigned bytes) {
  if (!p) return;
  if (host)
    host->Free(p, bytes);
  else
    ::operator delete(p);
}

bool Fir::RealForward(unsigned N, const float* src, float* dst) {
  IPP::FFTState_Float* state = GetRealState(N);
  if (!state) return false;
  IPP::FFTFwd_RToCCS_32f(src, dst, state, GetWorkBuffer(state));
  return true;
}

bool Fir::RealInverse(unsigned N, const float* src, float* dst) {
  IPP::FFTState_Float* state = GetRealState(N);
  if (!state) return false;
  IPP::FFTInv_CCSToR_32f(src, dst, state, GetWorkBuffer(state));
  return true;
}

void Fir::DesignFromMagnitude(const float* m, unsigned N, float* out, const float* phase, unsigned L, float shape) {
  if (N < 2 || !GetRealState(N)) return;
  float* t = TakeArray<float>(N);
  float* s = TakeArray<float>(N + 2);
  for (unsigned k = 0; k <= N / 2; ++k) {
    if (phase) {
      s[2 * k] = m[k] * std::cos(phase[k]);
      s[2 * k + 1] = m[k] * std::sin(phase[k]);
    } else {
      s[2 * k] = m[k];
      s[2 * k + 1] = 0.0f;
    }
  }
  RealInverse(N, s, t);
  unsigned W;
  // The inverse transform puts the centre at t[0] and wraps the left half to the end. For N = 8, c
  // = 3: out[3] = t[0], out[4] and out[2] are the mean of t[1] and t[7], and out[7] is the zero
  // that pads the 7 symmetric taps.
  if (L == 0) {
    W = N - 1;
    const unsigned c = (N - 1) / 2;
    out[c] = t[0];
    for (unsigned j = 0; j < c; ++j) {
      const float v = 0.5f * (t[N - 1 - j] + t[1 + j]);
      out[c + 1 + j] = v;
      out[c - 1 - j] = v;
    }
    out[N - 1] = 0.0f;
  } else if (L % 2 == 1) {
    W = L;
    const unsigned c = L / 2;
    out[c] = t[0];
    for (unsigned j = 0; j < c; ++j) {
      // Averaging the mirrored pair forces exact symmetry, so asymmetry from a given phase
      // survives only in the even-length branch.
      const float v = 0.5f * (t[N - 1 - j] + t[1 + j]);
      out[c + 1 + j] = v;
      out[c - 1 - j] = v;
    }
  } else {
    W = L;
    const unsigned c = L / 2;
    for (unsigned i = 0; i < c; ++i) {
      // Plain rotation without averaging: N = 8 and L = 4 give t[6], t[7], t[0], t[1], with the
      // centre at L / 2. L must not exceed N.
      out[i] = t[N - c + i];
      out[c + i] = t[i];
    }
  }
  ApplyWindow(out, W, shape);
  GiveArray(s, N + 2);
  GiveArray(t, N);
}

// Derives the phase from the log magnitude through the cepstrum and keeps the first len samples of
// the result. A larger n reduces aliasing in the cepstrum. x stays as it was if n is not prepared
// or is shorter than len.
void Fir::MinimumPhase(double* x, unsigned len, unsigned n) {
  IPP::FFTState_Complex_Double_Deinterleaved* state = GetComplexState(n);
  if (!state || len > n) return;
  uint8_t* work = complexWork.empty() ? nullptr : complexWork.data();
  double* re = TakeArray<double>(n);
  double* im = TakeArray<double>(n);
  double* R = TakeArray<double>(n);
  double* I = TakeArray<double>(n);
  double* mag = TakeArray<double>(n);
  std::memcpy(re, x, len * sizeof(double));
  std::fill(re + len, re + n, 0.0);
  std::fill(im, im + n, 0.0);
  IPP::FFTFwd_CToC_64f(re, im, R, I, state, work);
  for (unsigned k = 0; k < n; ++k) {
    // The floor keeps the log finite at spectral zeros. The magnitude is stored because R is
    // reused, and it is applied again once the phase is known.
    mag[k] = std::max(std::sqrt(R[k] * R[k] + I[k] * I[k]), 1e-20);
    R[k] = std::log(mag[k]);
  }
  std::fill(I, I + n, 0.0);
  IPP::FFTInv_CToC_64f(R, I, re, im, state, work);
  // Negating the upper half makes the even cepstrum odd, so the imaginary part of its transform is
  // the minimum phase. Entries 0 and n / 2 reach only the real part, which is not read.
  for (unsigned k = n / 2; k < n; ++k) re[k] = -re[k];
  std::fill(im, im + n, 0.0);
  IPP::FFTFwd_CToC_64f(re, im, R, I, state, work);
  for (unsigned k = 0; k < n; ++k) {
    const double ph = I[k];
    R[k] = mag[k] * std::cos(ph);
    I[k] = mag[k] * std::sin(ph);
  }
  IPP::FFTInv_CToC_64f(R, I, re, im, state, work);
  std::memcpy(x, re, len * sizeof(double));
  GiveArray(mag, n);
  GiveArray(I, n);
  GiveArray(R, n);
  GiveArray(im, n);
  GiveArray(re, n);
}

void Fir::MinimumPhase(float* x, unsigned len, unsigned n) {
  // Checked here as well, so that no scratch is taken for a call that would change nothing.
  if (!GetComplexState(n) || len > n) return;
  double* d = TakeArray<double>(len);
  for (unsigned i = 0; i < len; ++i) d[i] = x[i];
  MinimumPhase(d, len, n);
  for (unsigned i = 0; i < len; ++i) x[i] = float(d[i]);
  GiveArray(d, len);
}

void Fir::DesignMinimumPhase(const float* magnitude, unsigned N, float* out, unsigned complexLength, float shape) {
  if (N < 2) return;
  DesignFromMagnitude(magnitude, N, out, nullptr, 0, shape);
  // The last of the N taps is the padding zero and stays out of the conversion. If complexLength
  // is not prepared or is below N - 1, out remains the linear-phase design.
  MinimumPhase(out, N - 1, complexLength);
}
