/*
 * Convolves each channel with a bank of equal-length filters through overlap-save FFTs. SetFilter
 * fixes the transform size and hop and stores the filter's spectrum; Process takes the input hop
 * by hop, transforms it together with the kept past samples and multiplies the result by each
 * spectrum in turn. SetChannels may come before or after SetFilter, because both size the
 * histories to the current transform.
 */
#include "dsp/kernels/FFTConv.h"

#include <algorithm>
#include <cstring>

namespace DSP {

namespace {

// dst = a * b over `bins` interleaved complex values (dst may alias a or b).
template <typename T>
void ComplexMul(unsigned bins, const T* a, const T* b, T* dst) {
  for (unsigned k = 0; k < bins; ++k) {
    // All four parts are read before either write, which is what lets dst alias an input.
    const T ar = a[2 * k], ai = a[2 * k + 1], br = b[2 * k], bi = b[2 * k + 1];
    dst[2 * k] = ar * br - ai * bi;
    dst[2 * k + 1] = ar * bi + ai * br;
  }
}

}  // namespace

template <typename T>
Conv<T>::~Conv() = default;

template <typename T>
void Conv<T>::SetChannels(unsigned channels) {
  numChannels = channels;
  histories.resize(channels);
  // Every history spans one transform once a filter is set.
  const size_t length = fft ? size_t(fftSize) : 0;
  for (auto& h : histories) h.assign(length, T(0));
}

template <typename T>
void Conv<T>::SetFilter(unsigned index, const T* taps, unsigned count, unsigned length, bool clearHistory) {
  if (index >= count || length == 0) return;
  const size_t oldLength = filters.empty() ? 0 : filters[0].size();
  filters.resize(count);
  for (auto& f : filters) f.resize(length, T(0));
  std::copy(taps, taps + length, filters[index].begin());

  if (oldLength != length || !fft) {
    // n is a power of two of at least 2 * length - 1: 5 taps need 9, so n = 16 and hop = 16 - 5 +
    // 1 = 12 new samples per transform.
    int n = 8;
    while (n < int(2 * length - 1)) n *= 2;
    fftSize = n;
    hop = n - int(length) + 1;
    fft.reset(new FFTImpl<T>(uint32_t(n)));
  }
  for (auto& h : histories) {
    if (clearHistory)
      h.assign(size_t(fftSize), T(0));
    else
      h.resize(size_t(fftSize), T(0));
  }
  timeBuffer.resize(size_t(fftSize));
  filterSpectra.resize(count);
  for (auto& s : filterSpectra) s.resize(size_t(fftSize) + 2, T(0));
  inputSpectrum.resize(size_t(fftSize) + 2);

  std::fill(timeBuffer.begin(), timeBuffer.end(), T(0));
  std::copy(taps, taps + length, timeBuffer.begin());
  fft->Forward(timeBuffer.data(), filterSpectra[index].data());
  spectrum.resize(size_t(fftSize) + 2);
}

template <typename T>
void Conv<T>::Process(T** in, unsigned frames, T*** out, unsigned inOffset, unsigned outOffset) {
  if (!fft || filters.empty()) return;
  const unsigned L = unsigned(filters[0].size());
  const unsigned N = unsigned(fftSize);
  const unsigned H = unsigned(hop);
  const unsigned bins = N / 2 + 1;
  const size_t M = filters.size();
  for (unsigned c = 0; c < numChannels && c < histories.size(); ++c) {
    T* history = histories[c].data();
    for (unsigned pos = 0; pos < frames; pos += H) {
      const unsigned n = std::min(frames - pos, H);
      std::memcpy(history + L - 1, in[c] + inOffset + pos, n * sizeof(T));
      if (n < H) std::fill(history + L - 1 + n, history + N, T(0));
      // A single filter can be multiplied in place; with several, the input spectrum must outlive
      // each product and needs its own buffer.
      T* source = M == 1 ? spectrum.data() : inputSpectrum.data();
      fft->Forward(history, source);
      for (size_t j = 0; j < M; ++j) {
        ComplexMul(bins, source, filterSpectra[j].data(), spectrum.data());
        fft->Inverse(spectrum.data(), timeBuffer.data());
        // Circular wrap-around spoils the first N - H = L - 1 outputs, so copying starts after
        // them.
        std::memcpy(out[j][c] + outOffset + pos, timeBuffer.data() + (N - H), n * sizeof(T));
      }
      // Moving by n rather than H keeps the latest L - 1 real samples after a short last hop and
      // leaves its zero padding out. The ranges can overlap, hence memmove.
      std::memmove(history, history + n, (L - 1) * sizeof(T));
    }
  }
}

template class Conv<float>;
template class Conv<double>;

}  // namespace DSP
