#include "dsp/blocks/OverlapSaveFilter.h"

#include <fftw3.h>

#include <algorithm>
#include <cstring>

#include "math/Simd.h"

namespace DSP {

namespace overlap_save_detail {

// s[i] *= h[i] for n complex values (interleaved), n even.
TAVRO_SIMD_KERNEL
void MultiplySpectrum(double* __restrict s, const double* __restrict h, unsigned n) {
  const Simd::Double4 sign = {-1.0, 1.0, -1.0, 1.0};
  for (unsigned i = 0; i < 2 * n; i += 4) {
    const Simd::Double4 x = Simd::Load(s + i), w = Simd::Load(h + i);
    const Simd::Double4 wr = __builtin_shufflevector(w, w, 0, 0, 2, 2);
    const Simd::Double4 wi = __builtin_shufflevector(w, w, 1, 1, 3, 3);
    const Simd::Double4 swapped = __builtin_shufflevector(x, x, 1, 0, 3, 2);
    Simd::Store(s + i, x * wr + sign * (swapped * wi));
  }
}

// The real and imaginary parts of n complex values to a and b (b null:
// dropped).
TAVRO_SIMD_KERNEL
void Split(const double* __restrict in, unsigned n, double* __restrict a, double* __restrict b) {
  if (b) {
    for (unsigned i = 0; i < n; ++i) {
      a[i] = in[2 * i];
      b[i] = in[2 * i + 1];
    }
  } else {
    for (unsigned i = 0; i < n; ++i) a[i] = in[2 * i];
  }
}

// a and b (b null: zeros) as the real and imaginary parts of n complex
// values.
template <typename T>
TAVRO_SIMD_INLINE void PairInto(const T* __restrict a, const T* __restrict b, unsigned n, double* __restrict out) {
  if (b) {
    for (unsigned i = 0; i < n; ++i) {
      out[2 * i] = static_cast<double>(a[i]);
      out[2 * i + 1] = static_cast<double>(b[i]);
    }
  } else {
    for (unsigned i = 0; i < n; ++i) {
      out[2 * i] = static_cast<double>(a[i]);
      out[2 * i + 1] = 0.0;
    }
  }
}

TAVRO_SIMD_KERNEL
void Pair(const double* a, const double* b, unsigned n, double* out) { PairInto(a, b, n, out); }
TAVRO_SIMD_KERNEL
void Pair(const float* a, const float* b, unsigned n, double* out) { PairInto(a, b, n, out); }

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

void OverlapSaveFilter::Init(const std::vector<double>& taps, unsigned channels, unsigned fftSize, unsigned d) {
  Release();
  numChannels = channels;
  pairs = (channels + 1) / 2;
  length = static_cast<unsigned>(std::max<size_t>(taps.size(), 1));
  size = 1u << Order(std::max(fftSize, length + 1));
  hop = size - length + 1;
  delay = std::max(d, hop);
  ringSize = 1u << Order(delay + hop + 1);
  // Every array on a cache line: the pairs' frames and rings, then the
  // spectrum, the result and the response.
  const size_t perPair = 2 * (size_t(size) + size_t(ringSize)) + 16;
  storage.assign(perPair * pairs + 3 * (2 * size_t(size) + 8) + 8, 0.0);
  frames.assign(pairs, nullptr);
  rings.assign(pairs, nullptr);
  double* p = storage.data();
  for (unsigned q = 0; q < pairs; ++q) {
    frames[q] = AlignTo64(p);
    rings[q] = AlignTo64(frames[q] + 2 * size_t(size));
    p = rings[q] + 2 * size_t(ringSize);
  }
  spectrum = AlignTo64(p);
  result = AlignTo64(spectrum + 2 * size_t(size));
  response = AlignTo64(result + 2 * size_t(size));
  // The transform wrapper makes the planner safe to call from any thread
  // before the first plan; plans on these arrays run on them in place of the
  // wrapper's copies, and without its scaling pass.
  IPP::FFTState_Complex_Double_Interleaved* setUp = nullptr;
  IPP::FFTInitAlloc_C_64fc(&setUp, Order(size));
  fftw_complex* frame0 = reinterpret_cast<fftw_complex*>(pairs > 0 ? frames[0] : result);
  fftw_complex* spec = reinterpret_cast<fftw_complex*>(spectrum);
  fftw_complex* out = reinterpret_cast<fftw_complex*>(result);
  forward = fftw_plan_dft_1d(int(size), frame0, spec, FFTW_FORWARD, FFTW_ESTIMATE);
  inverse = fftw_plan_dft_1d(int(size), spec, out, FFTW_BACKWARD, FFTW_ESTIMATE);
  // The filter's spectrum, with the inverse transform's 1 / size in it.
  for (unsigned i = 0; i < size; ++i) {
    result[2 * i] = i < taps.size() ? taps[i] / size : 0.0;
    result[2 * i + 1] = 0.0;
  }
  fftw_execute_dft(static_cast<fftw_plan>(forward), out, reinterpret_cast<fftw_complex*>(response));
  IPP::FFTFree_C_64fc(setUp);
  Reset();
}

void OverlapSaveFilter::Reset() {
  for (unsigned q = 0; q < pairs; ++q) {
    std::fill_n(frames[q], 2 * size_t(size), 0.0);
    std::fill_n(rings[q], 2 * size_t(ringSize), 0.0);
  }
  pending = 0;
  ringRead = 0;
  ringWrite = delay;
}

void OverlapSaveFilter::Transform() {
  const unsigned first = length - 1;
  const fftw_plan fwd = static_cast<fftw_plan>(forward), inv = static_cast<fftw_plan>(inverse);
  for (unsigned q = 0; q < pairs; ++q) {
    fftw_execute_dft(fwd, reinterpret_cast<fftw_complex*>(frames[q]), reinterpret_cast<fftw_complex*>(spectrum));
    overlap_save_detail::MultiplySpectrum(spectrum, response, size);
    fftw_execute_dft(inv, reinterpret_cast<fftw_complex*>(spectrum), reinterpret_cast<fftw_complex*>(result));
    // The hop's outputs behind the ring's, in at most two spans.
    const unsigned at = ringWrite, head = std::min(hop, ringSize - at);
    std::memcpy(rings[q] + 2 * size_t(at), result + 2 * size_t(first), 2 * size_t(head) * sizeof(double));
    std::memcpy(rings[q], result + 2 * size_t(first + head), 2 * size_t(hop - head) * sizeof(double));
    // The last length - 1 inputs begin the next frame.
    std::memmove(frames[q], frames[q] + 2 * size_t(hop), 2 * size_t(first) * sizeof(double));
  }
  ringWrite = (ringWrite + hop) & (ringSize - 1);
}

template <typename T>
void OverlapSaveFilter::Run(const T* const* in, unsigned n, double* const* out) {
  const unsigned mask = ringSize - 1;
  for (unsigned done = 0; done < n;) {
    const unsigned take = std::min(n - done, hop - pending);
    for (unsigned q = 0; q < pairs; ++q) {
      const unsigned c = 2 * q;
      overlap_save_detail::Pair(in[c] + done, c + 1 < numChannels ? in[c + 1] + done : nullptr, take,
                                frames[q] + 2 * size_t(length - 1 + pending));
    }
    pending += take;
    if (pending == hop) {
      Transform();
      pending = 0;
    }
    // At least `take` outputs wait in the rings: delay - pending before the
    // inputs, as the delay is at least a hop.
    const unsigned head = std::min(take, ringSize - ringRead);
    for (unsigned q = 0; q < pairs; ++q) {
      const unsigned c = 2 * q;
      double* a = out[c] + done;
      double* b = c + 1 < numChannels ? out[c + 1] + done : nullptr;
      overlap_save_detail::Split(rings[q] + 2 * size_t(ringRead), head, a, b);
      overlap_save_detail::Split(rings[q], take - head, a + head, b ? b + head : nullptr);
    }
    ringRead = (ringRead + take) & mask;
    done += take;
  }
}

void OverlapSaveFilter::Process(const double* const* in, unsigned n, double* const* out) { Run(in, n, out); }
void OverlapSaveFilter::Process(const float* const* in, unsigned n, double* const* out) { Run(in, n, out); }

}  // namespace DSP
