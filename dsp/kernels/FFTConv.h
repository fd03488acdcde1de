#pragma once

#include <memory>
#include <vector>

#include "dsp/kernels/RealFFT.h"

namespace DSP {

// A bank of FIR filters of one length applied to every channel by
// zero-latency overlap-save FFT convolution. One forward transform of the
// input per hop serves all filters.
template <typename T>
class Conv {
 public:
  Conv() = default;
  virtual ~Conv();
  Conv(const Conv&) = delete;
  Conv& operator=(const Conv&) = delete;

  // Sets the channel count and clears every history (also the reset).
  void SetChannels(unsigned channels);
  // Sets filter `index` of a bank of `count` filters of `length` taps.
  void SetFilter(unsigned index, const T* taps, unsigned count, unsigned length, bool clearHistory);
  // Filter j's output of channel c goes to out[j][c] + outOffset; an output
  // array may be the input array when the bank holds one filter.
  void Process(T** in, unsigned frames, T*** out, unsigned inOffset, unsigned outOffset);

  unsigned GetNumChannels() const { return numChannels; }
  int GetFFTSize() const { return fftSize; }
  int GetHop() const { return hop; }
  unsigned GetNumFilters() const { return unsigned(filters.size()); }
  unsigned GetFilterLength() const { return filters.empty() ? 0u : unsigned(filters[0].size()); }

 private:
  unsigned numChannels = 0;
  int fftSize = 0;
  int hop = 0;
  std::vector<std::vector<T>> filters;
  std::vector<std::vector<T>> filterSpectra;
  std::vector<T> timeBuffer;
  std::vector<T> spectrum;
  std::vector<T> inputSpectrum;
  std::vector<std::vector<T>> histories;
  std::unique_ptr<FFTImpl<T>> fft;
};

extern template class Conv<float>;
extern template class Conv<double>;

}  // namespace DSP
