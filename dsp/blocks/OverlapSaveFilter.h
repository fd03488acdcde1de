#pragma once

#include <cstdint>
#include <vector>

#include "math/IPPFFT.h"

namespace DSP {

// An FIR filter run by overlap-save FFT convolution in hops counted from the
// start of the stream, its output delayed by a fixed number of samples so that
// every call returns as many samples as it takes:
//   out[c][n] = sum over k of taps[k] * in[c][n - delay - k]
// over the stream since the last reset. Channels go through the complex
// transform in pairs, one as the real part, one as the imaginary part. Any
// call sizes give the same bits. Init allocates; Reset and Process do not.
class OverlapSaveFilter {
 public:
  OverlapSaveFilter() = default;
  ~OverlapSaveFilter();
  OverlapSaveFilter(const OverlapSaveFilter&) = delete;
  OverlapSaveFilter& operator=(const OverlapSaveFilter&) = delete;

  // fftSize: a power of two above the taps' count; delay: at least the hop
  // (fftSize - taps + 1).
  void Init(const std::vector<double>& taps, unsigned channels, unsigned fftSize, unsigned delay);
  void Reset();
  void Process(const double* const* in, unsigned n, double* const* out);
  void Process(const float* const* in, unsigned n, double* const* out);

  unsigned GetHop() const { return hop; }
  unsigned GetDelay() const { return delay; }
  unsigned GetFFTSize() const { return size; }

 private:
  template <typename T>
  void Run(const T* const* in, unsigned n, double* const* out);
  // Filters every pair's hop into its ring.
  void Transform();
  void Release();

  unsigned numChannels = 0;
  unsigned pairs = 0;
  unsigned size = 0;
  unsigned length = 0;  // taps
  unsigned hop = 0;
  unsigned delay = 0;
  unsigned pending = 0;  // input samples of the current hop taken so far
  // Per pair of channels, as complex values: the frame of `size` inputs (the
  // last length - 1 of the previous hop, then this hop's) and a ring of
  // ringSize outputs.
  std::vector<double> storage;
  std::vector<double*> frames, rings;
  unsigned ringSize = 0, ringRead = 0, ringWrite = 0;
  // The transform's spectrum and output, and the filter's spectrum over
  // `size` (the inverse's scale in it).
  double* spectrum = nullptr;
  double* result = nullptr;
  double* response = nullptr;
  void* forward = nullptr;
  void* inverse = nullptr;
};

}  // namespace DSP
