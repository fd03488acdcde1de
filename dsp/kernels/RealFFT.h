#pragma once

#include <cstdint>
#include <vector>

#include "TsBase/Util/CheckedValue.h"
#include "math/IPPFFT.h"

namespace DSP {

// Owner of one single-precision real FFT set-up for the smallest power of two
// (at least 2) not below its length. Spectra use the N + 2 layout.
class RealFFT : noncopyable {
 public:
  RealFFT() = default;
  explicit RealFFT(unsigned n);
  ~RealFFT();

  void Resize(unsigned n);
  void Forward(const float* src, float* dst);
  void Inverse(const float* src, float* dst);
  unsigned GetSize() const { return size_; }
  // log2 of the transform length; 0 without a set-up.
  unsigned GetOrder() const { return IPP::FFTGetOrder(state_); }

 private:
  void Create(unsigned n);
  void Release();

  unsigned size_ = 0;
  IPP::FFTState_Float* state_ = nullptr;
  uint8_t* workBuffer_ = nullptr;
};

// Magnitudes of the n/2 + 1 bins of a frame under a periodic Hann window of
// peak 2 sampled at half-sample offsets.
class WindowedMagnitudeSpectrum {
 public:
  void Init(unsigned n);
  void Compute(const float* frame, float* magnitudes);
  const std::vector<float>& Window() const { return window_; }

 private:
  unsigned size_ = 0;
  unsigned bins_ = 0;
  std::vector<float> scratch_, output_, window_;
  RealFFT fft_;
};

// Type-I discrete cosine transform of n + 1 points (n a power of two, at
// least 4) through one real FFT of n points.
class CosineTransform {
 public:
  void Init(unsigned count);
  void Compute(const float* y, float* out);

 private:
  unsigned count_ = 0;
  unsigned n_ = 0;
  RealFFT fft_;
  std::vector<float> work_, sine_, cosine_;
};

// The owning transform wrappers of the system, by sample type.
template <typename T>
class FFTImpl;
template <>
class FFTImpl<float> : public IPP::FFTImpl<IPP::FFTState_Float, float> {
 public:
  explicit FFTImpl(uint32_t length) : IPP::FFTImpl<IPP::FFTState_Float, float>(length) {}
};
template <>
class FFTImpl<double> : public IPP::FFTImpl<IPP::FFTState_Double, double> {
 public:
  explicit FFTImpl(uint32_t length) : IPP::FFTImpl<IPP::FFTState_Double, double>(length) {}
};

}  // namespace DSP
