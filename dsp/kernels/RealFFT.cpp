/*
 * Wraps the IPP real transform for repeated use and builds a windowed magnitude spectrum and a
 * cosine transform on it. Both size their buffers and their RealFFT in Init, which must come
 * before Compute. Forward and Inverse share one work buffer, so calls on the same object must not
 * overlap.
 */
#include "dsp/kernels/RealFFT.h"

#include <cmath>

namespace DSP {

namespace {
uint32_t OrderAtLeastOne(unsigned n) {
  // The limit of 31 keeps the shift in range; n = 100 gives 7 and n = 1 gives 1.
  uint32_t k = 1;
  while (k < 31 && (1u << k) < n) ++k;
  return k;
}
}  // namespace

RealFFT::RealFFT(unsigned n) {
  if (n > 0) Create(n);
}

RealFFT::~RealFFT() { Release(); }

// Overwrites both pointers without freeing them, so the object must be empty or released first.
void RealFFT::Create(unsigned n) {
  size_ = n;
  IPP::FFTInitAlloc_R_32f(&state_, OrderAtLeastOne(n));
  int32_t bytes = 0;
  IPP::FFTGetBufSize_R_32f(state_, &bytes);
  // Written here, so the audio thread never takes its first page faults.
  workBuffer_ = new uint8_t[bytes > 0 ? bytes : 1]();
}

void RealFFT::Release() {
  if (!state_) return;
  delete[] workBuffer_;
  IPP::FFTFree_R_32f(state_);
  workBuffer_ = nullptr;
  state_ = nullptr;
}

void RealFFT::Resize(unsigned n) {
  if (n == size_ && state_) return;
  Release();
  Create(n);
}

void RealFFT::Forward(const float* src, float* dst) { IPP::FFTFwd_RToCCS_32f(src, dst, state_, workBuffer_); }
void RealFFT::Inverse(const float* src, float* dst) { IPP::FFTInv_CCSToR_32f(src, dst, state_, workBuffer_); }

void WindowedMagnitudeSpectrum::Init(unsigned n) {
  size_ = n;
  bins_ = n / 2 + 1;
  scratch_.assign(n + 2, 0.0f);
  output_.assign(2 * bins_, 0.0f);
  window_.resize(n);
  const float pi = 3.1415927f;
  // The weights average 1, so the window keeps a constant signal's sum: n = 4 gives about 0.29,
  // 1.71, 1.71, 0.29.
  for (unsigned i = 0; i < n; ++i)
    window_[i] = 1.0f - std::cos((static_cast<float>(i) + 0.5f) * 2.0f * pi / static_cast<float>(n));
  if (fft_.GetSize() != n) fft_.Resize(n);
}

void WindowedMagnitudeSpectrum::Compute(const float* frame, float* magnitudes) {
  for (unsigned i = 0; i < size_; ++i) scratch_[i] = frame[i] * window_[i];
  fft_.Forward(scratch_.data(), output_.data());
  for (unsigned j = 0; j < bins_; ++j)
    magnitudes[j] = std::sqrt(output_[2 * j] * output_[2 * j] + output_[2 * j + 1] * output_[2 * j + 1]);
}

void CosineTransform::Init(unsigned count) {
  count_ = count;
  n_ = count - 1;
  fft_.Resize(n_);
  work_.assign(n_ + 2, 0.0f);
  sine_.resize(n_);
  cosine_.resize(n_);
  const double pi = 3.14159265358979323846;
  for (unsigned i = 0; i < n_; ++i) {
    sine_[i] = static_cast<float>(std::sin(pi * i / n_));
    cosine_[i] = static_cast<float>(std::cos(pi * i / n_));
  }
}

// y and out must not overlap, since y[0] is read again after out[0] is written.
void CosineTransform::Compute(const float* y, float* out) {
  const unsigned n = n_;
  out[0] = (y[0] + y[n]) / 2;
  float sum = (y[0] - y[n]) / 2;
  for (unsigned j = 1; j < n / 2; ++j) {
    const unsigned m = n - j;
    const float a = (y[j] + y[m]) / 2, b = y[j] - y[m];
    out[j] = a - sine_[j] * b;
    out[m] = a + sine_[j] * b;
    sum += b * cosine_[j];
  }
  out[n / 2] = y[n / 2];
  fft_.Forward(out, work_.data());
  // Even outputs are the real parts. Each odd output continues the running sum from the one before
  // it, so the order matters.
  for (unsigned i = 0; i < n; i += 2) {
    out[i] = work_[i];
    sum -= work_[i + 1];
    out[i + 1] = sum;
  }
  out[n] = work_[n];
}

}  // namespace DSP
