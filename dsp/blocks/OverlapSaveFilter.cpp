#include "dsp/blocks/OverlapSaveFilter.h"

#include <fftw3.h>

#include <algorithm>
#include <cstring>

#include "math/IPPFFT.h"
#include "math/Simd.h"

namespace DSP {

namespace overlap_save_detail {

TAVRO_SIMD_KERNEL_WIDE
void MultiplySpectrum(double* __restrict re, double* __restrict im, const double* __restrict hr,
                      const double* __restrict hi, unsigned n) {
  for (unsigned i = 0; i < n; ++i) {
    const double a = re[i], b = im[i];
    re[i] = a * hr[i] - b * hi[i];
    im[i] = a * hi[i] + b * hr[i];
  }
}

TAVRO_SIMD_KERNEL_WIDE
void Widen(const float* __restrict in, unsigned n, double* __restrict out) {
  for (unsigned i = 0; i < n; ++i) out[i] = static_cast<double>(in[i]);
}

inline void Widen(const double* in, unsigned n, double* out) { std::memcpy(out, in, n * sizeof(double)); }

}  // namespace overlap_save_detail

namespace {

template <typename T>
T* AlignTo64(T* p) {
  while (reinterpret_cast<uintptr_t>(p) % 64 != 0) ++p;
  return p;
}

unsigned Order(unsigned n) {
  unsigned order = 0;
  while ((1u << order) < n) ++order;
  return order;
}

}  // namespace

OverlapSaveFilter::~OverlapSaveFilter() { Release(); }

void OverlapSaveFilter::Release() {
  if (forward) fftw_destroy_plan(static_cast<fftw_plan>(forward));
  if (inverse) fftw_destroy_plan(static_cast<fftw_plan>(inverse));
  forward = inverse = nullptr;
}

void OverlapSaveFilter::Init(const std::vector<double>& taps, unsigned channels, unsigned fftSize) {
  Release();
  numChannels = channels;
  length = static_cast<unsigned>(std::max<size_t>(taps.size(), 1));
  size = 1u << Order(std::max(fftSize, length + 1));
  hop = size - length + 1;
  // Every array on a cache line.
  stride = (size_t(size) + 7) / 8 * 8 + 8;
  const size_t pairs = (channels + 1) / 2, block = 2 * stride;
  storage.assign(block * (2 * pairs + 3) + 8, 0.0);
  double* base = AlignTo64(storage.data());
  frames.assign(channels, nullptr);
  results.assign(channels, nullptr);
  for (unsigned c = 0; c < channels; ++c) {
    frames[c] = base + (2 * (c / 2)) * block + (c % 2) * stride;
    results[c] = base + (2 * (c / 2) + 1) * block + (c % 2) * stride;
  }
  spectrum = base + 2 * pairs * block;
  response = spectrum + block;
  scratch = response + block;
  // The transform wrapper makes the planner safe to call from any thread
  // before the first plan; plans on these arrays run on them without the
  // wrapper's copies and scaling pass.
  IPP::FFTState_Complex_Double_Interleaved* setUp = nullptr;
  IPP::FFTInitAlloc_C_64fc(&setUp, Order(size));
  fftw_iodim dim{int(size), 1, 1};
  forward =
      fftw_plan_guru_split_dft(1, &dim, 0, nullptr, scratch, scratch + stride, spectrum, spectrum + stride, FFTW_ESTIMATE);
  inverse =
      fftw_plan_guru_split_dft(1, &dim, 0, nullptr, spectrum + stride, spectrum, scratch + stride, scratch, FFTW_ESTIMATE);
  IPP::FFTFree_C_64fc(setUp);
  // The filter's spectrum, with the inverse transform's 1 / size in it.
  for (unsigned i = 0; i < size; ++i) scratch[i] = i < taps.size() ? taps[i] / size : 0.0;
  fftw_execute_split_dft(static_cast<fftw_plan>(forward), scratch, scratch + stride, response, response + stride);
  Reset();
}

void OverlapSaveFilter::Reset() {
  // The pairs' frames and results.
  if (spectrum) std::fill(storage.data(), spectrum, 0.0);
  pending = 0;
}

void OverlapSaveFilter::Transform() {
  const unsigned first = length - 1;
  const fftw_plan fwd = static_cast<fftw_plan>(forward), inv = static_cast<fftw_plan>(inverse);
  for (unsigned c = 0; c < numChannels; c += 2) {
    double* a = frames[c];
    double* r = results[c];
    fftw_execute_split_dft(fwd, a, a + stride, spectrum, spectrum + stride);
    overlap_save_detail::MultiplySpectrum(spectrum, spectrum + stride, response, response + stride, size);
    // The real part of the inverse lands in the result's first array.
    fftw_execute_split_dft(inv, spectrum + stride, spectrum, r + stride, r);
    // The last length - 1 inputs begin the next frame (a lone channel's
    // partner stays zero).
    std::memmove(a, a + hop, first * sizeof(double));
    if (c + 1 < numChannels) std::memmove(a + stride, a + stride + hop, first * sizeof(double));
  }
}

template <typename T>
void OverlapSaveFilter::Run(const T* const* in, unsigned n, double* const* out) {
  for (unsigned done = 0; done < n;) {
    const unsigned take = std::min(n - done, hop - pending);
    // The outputs of these inputs, a hop before them, from the last hop's
    // result (read before this chunk may complete the next hop).
    for (unsigned c = 0; c < numChannels; ++c) {
      overlap_save_detail::Widen(in[c] + done, take, frames[c] + (length - 1 + pending));
      std::memcpy(out[c] + done, results[c] + (length - 1 + pending), take * sizeof(double));
    }
    pending += take;
    if (pending == hop) {
      Transform();
      pending = 0;
    }
    done += take;
  }
}

void OverlapSaveFilter::Process(const double* const* in, unsigned n, double* const* out) { Run(in, n, out); }
void OverlapSaveFilter::Process(const float* const* in, unsigned n, double* const* out) { Run(in, n, out); }

}  // namespace DSP
