#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace DSP {

// The filter's vector kernels.
namespace overlap_save_detail {
// (re + i im) *= (hr + i hi) for n values of split arrays; each part a
// difference or sum of two products, which a fused multiply-add may round
// once instead of twice.
void MultiplySpectrum(double* __restrict re, double* __restrict im, const double* __restrict hr,
                      const double* __restrict hi, unsigned n);
// out[i] = in[i] for i < n, widened.
void Widen(const float* __restrict in, unsigned n, double* __restrict out);
}  // namespace overlap_save_detail

// An FIR filter run by overlap-save FFT convolution in hops counted from the
// start of the stream, its output a hop late so that every call returns as
// many samples as it takes:
//   out[c][n] = sum over k of taps[k] * in[c][n - hop - k]
// over the stream since the last reset. Channels go through the complex
// transform in pairs, one as the real part, one as the imaginary part (split
// arrays, so that no pass interleaves them). Any
// call sizes give the same bits. Init allocates; Reset and Process do not.
class OverlapSaveFilter {
 public:
  OverlapSaveFilter() = default;
  ~OverlapSaveFilter();
  OverlapSaveFilter(const OverlapSaveFilter&) = delete;
  OverlapSaveFilter& operator=(const OverlapSaveFilter&) = delete;

  // fftSize: raised to a power of two above the taps' count; the hop is
  // fftSize - taps + 1.
  void Init(const std::vector<double>& taps, unsigned channels, unsigned fftSize);
  void Reset();
  void Process(const double* const* in, unsigned n, double* const* out);
  void Process(const float* const* in, unsigned n, double* const* out);

  unsigned GetHop() const { return hop; }
  unsigned GetFFTSize() const { return size; }

 private:
  template <typename T>
  void Run(const T* const* in, unsigned n, double* const* out);
  // Filters every pair's frame into its result.
  void Transform();
  void Release();

  unsigned numChannels = 0;
  unsigned size = 0;
  unsigned length = 0;  // taps
  unsigned hop = 0;
  unsigned pending = 0;  // input samples of the current hop taken so far
  // Per channel: the frame of `size` inputs (the last length - 1 of the
  // previous hop, then this hop's), and the transform's output of the last
  // hop (its hop's outputs from length - 1). Arrays go in blocks of two,
  // `stride` apart, as the transform's real and imaginary parts: a pair's
  // frames, a pair's results (a lone last channel's partners are zeros and a
  // spare), the spectrum, the filter's spectrum (the inverse's scale in it)
  // and a scratch pair.
  std::vector<double> storage;
  std::vector<double*> frames, results;
  size_t stride = 0;
  double* spectrum = nullptr;
  double* response = nullptr;
  double* scratch = nullptr;
  // Forward transforms from parts `stride` apart to parts `stride` apart;
  // the inverse is the forward transform with both parts exchanged (parts
  // -stride apart), as its new-array runs need the distances it was made with.
  void* forward = nullptr;
  void* inverse = nullptr;
};

}  // namespace DSP
