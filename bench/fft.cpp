// FFTs through the vector layer against FFTW executing the same plan
// (FFTW_ESTIMATE gives the layer and this program the same plan for the same
// problem and array alignment).
#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <cstring>
#include <random>
#include <vector>

#include "math/IPPFFT.h"

namespace {

constexpr unsigned kFlags = FFTW_ESTIMATE;

// The fixed seed gives every call the same leading values, so both sides of a comparison transform
// the same data. The caller owns the block and must release it with fftwf_free, not free.
float* AlignedFloats(size_t n) {
  auto* p = static_cast<float*>(fftwf_malloc(n * sizeof(float)));
  std::mt19937 rng(1);
  std::uniform_real_distribution<float> d(-1, 1);
  for (size_t i = 0; i < n; ++i) p[i] = d(rng);
  return p;
}

// Smallest exponent whose power of two reaches n: 256 gives 8, 257 would give 9, and 1 or less
// gives 0. The layer is set up by this order while the FFTW side takes n itself, so the two match
// only for powers of two.
uint32_t OrderOf(int64_t n) {
  uint32_t o = 0;
  while ((int64_t(1) << o) < n) ++o;
  return o;
}

void LayerRealForward(benchmark::State& st) {
  const size_t n = size_t(st.range(0));
  IPP::FFTState_Float* s = nullptr;
  IPP::FFTInitAlloc_R_32f(&s, OrderOf(st.range(0)));
  float* in = AlignedFloats(n);
  // A real transform of n values yields n/2 + 1 complex bins, which is n + 2 floats: 258 for n =
  // 256.
  float* out = AlignedFloats(n + 2);
  for (auto _ : st) {
    IPP::FFTFwd_RToCCS_32f(in, out, s);
    // Makes the compiler treat the output as read, so the transform cannot be dropped as unused
    // work.
    benchmark::ClobberMemory();
  }
  fftwf_free(in);
  fftwf_free(out);
  IPP::FFTFree_R_32f(s);
}

void FftwRealForward(benchmark::State& st) {
  const size_t n = size_t(st.range(0));
  float* in = AlignedFloats(n);
  float* out = AlignedFloats(n + 2);
  // Planning with FFTW_ESTIMATE leaves the arrays untouched, so the random input survives until
  // the first execute.
  fftwf_plan p = fftwf_plan_dft_r2c_1d(int(n), in, reinterpret_cast<fftwf_complex*>(out), kFlags);
  for (auto _ : st) {
    fftwf_execute_dft_r2c(p, in, reinterpret_cast<fftwf_complex*>(out));
    benchmark::ClobberMemory();
  }
  fftwf_destroy_plan(p);
  fftwf_free(in);
  fftwf_free(out);
}

void LayerRealInverse(benchmark::State& st) {
  const size_t n = size_t(st.range(0));
  IPP::FFTState_Float* s = nullptr;
  IPP::FFTInitAlloc_R_32f(&s, OrderOf(st.range(0)));
  // Random floats serve as the spectrum, since only the time matters and not the signal that comes
  // out.
  float* in = AlignedFloats(n + 2);
  float* out = AlignedFloats(n);
  for (auto _ : st) {
    IPP::FFTInv_CCSToR_32f(in, out, s);
    benchmark::ClobberMemory();
  }
  fftwf_free(in);
  fftwf_free(out);
  IPP::FFTFree_R_32f(s);
}

// c2r destroys its input, so the least a caller with a kept spectrum does is
// copy it before each execute.
void FftwRealInverse(benchmark::State& st) {
  const size_t n = size_t(st.range(0));
  float* in = AlignedFloats(n + 2);
  float* work = AlignedFloats(n + 2);
  // An in-place plan: work holds the spectrum and then the result, so it needs the full n + 2
  // floats although only n come out. The kept spectrum in is never passed to FFTW.
  fftwf_plan p = fftwf_plan_dft_c2r_1d(int(n), reinterpret_cast<fftwf_complex*>(work), work, kFlags);
  for (auto _ : st) {
    std::memcpy(work, in, (n + 2) * sizeof(float));
    fftwf_execute_dft_c2r(p, reinterpret_cast<fftwf_complex*>(work), work);
    benchmark::ClobberMemory();
  }
  fftwf_destroy_plan(p);
  fftwf_free(in);
  fftwf_free(work);
}

void LayerComplexForward(benchmark::State& st) {
  const size_t n = size_t(st.range(0));
  IPP::FFTState_Complex_Float_Interleaved* s = nullptr;
  IPP::FFTInitAlloc_C_32fc(&s, OrderOf(st.range(0)));
  // Interleaved real and imaginary parts, so n complex values take 2 * n floats.
  float* in = AlignedFloats(2 * n);
  float* out = AlignedFloats(2 * n);
  for (auto _ : st) {
    IPP::FFTFwd_CToC_32fc(reinterpret_cast<IPP::Complex_Float*>(in), reinterpret_cast<IPP::Complex_Float*>(out), s);
    benchmark::ClobberMemory();
  }
  fftwf_free(in);
  fftwf_free(out);
  IPP::FFTFree_C_32fc(s);
}

void FftwComplexForward(benchmark::State& st) {
  const size_t n = size_t(st.range(0));
  float* in = AlignedFloats(2 * n);
  float* out = AlignedFloats(2 * n);
  auto* ci = reinterpret_cast<fftwf_complex*>(in);
  auto* co = reinterpret_cast<fftwf_complex*>(out);
  // Input and output are separate arrays, so the input is preserved and each iteration transforms
  // the same values without a copy.
  fftwf_plan p = fftwf_plan_dft_1d(int(n), ci, co, FFTW_FORWARD, kFlags);
  for (auto _ : st) {
    fftwf_execute_dft(p, ci, co);
    benchmark::ClobberMemory();
  }
  fftwf_destroy_plan(p);
  fftwf_free(in);
  fftwf_free(out);
}

void LayerComplexInverse(benchmark::State& st) {
  const size_t n = size_t(st.range(0));
  IPP::FFTState_Complex_Float_Interleaved* s = nullptr;
  IPP::FFTInitAlloc_C_32fc(&s, OrderOf(st.range(0)));
  float* in = AlignedFloats(2 * n);
  float* out = AlignedFloats(2 * n);
  for (auto _ : st) {
    IPP::FFTInv_CToC_32fc(reinterpret_cast<IPP::Complex_Float*>(in), reinterpret_cast<IPP::Complex_Float*>(out), s);
    benchmark::ClobberMemory();
  }
  fftwf_free(in);
  fftwf_free(out);
  IPP::FFTFree_C_32fc(s);
}

void FftwComplexInverse(benchmark::State& st) {
  const size_t n = size_t(st.range(0));
  float* in = AlignedFloats(2 * n);
  float* out = AlignedFloats(2 * n);
  auto* ci = reinterpret_cast<fftwf_complex*>(in);
  auto* co = reinterpret_cast<fftwf_complex*>(out);
  // FFTW's backward transform is unscaled: forward followed by backward returns the input times n.
  fftwf_plan p = fftwf_plan_dft_1d(int(n), ci, co, FFTW_BACKWARD, kFlags);
  for (auto _ : st) {
    fftwf_execute_dft(p, ci, co);
    benchmark::ClobberMemory();
  }
  fftwf_destroy_plan(p);
  fftwf_free(in);
  fftwf_free(out);
}

// The same with the 1/N scaling that the layer's inverse convention adds, to
// tell the layer's own overhead from the cost of the convention.
void FftwComplexInverseScaled(benchmark::State& st) {
  const size_t n = size_t(st.range(0));
  float* in = AlignedFloats(2 * n);
  float* out = AlignedFloats(2 * n);
  auto* ci = reinterpret_cast<fftwf_complex*>(in);
  auto* co = reinterpret_cast<fftwf_complex*>(out);
  fftwf_plan p = fftwf_plan_dft_1d(int(n), ci, co, FFTW_BACKWARD, kFlags);
  const float scale = 1.0f / float(n);
  for (auto _ : st) {
    fftwf_execute_dft(p, ci, co);
    // Covers both floats of each complex value. The factor does not build up over iterations
    // because every execute rewrites out first.
    for (size_t i = 0; i < 2 * n; ++i) out[i] *= scale;
    benchmark::ClobberMemory();
  }
  fftwf_destroy_plan(p);
  fftwf_free(in);
  fftwf_free(out);
}

// Split arrays laid out as one block [re | im] per side.
void LayerSplitForward64(benchmark::State& st) {
  const size_t n = size_t(st.range(0));
  IPP::FFTState_Complex_Double_Deinterleaved* s = nullptr;
  IPP::FFTInitAlloc_C_64f(&s, OrderOf(st.range(0)));
  // This pair works in double precision, so memory comes from fftw_malloc and goes back through
  // fftw_free, not the fftwf_ variants used above.
  auto* in = static_cast<double*>(fftw_malloc(2 * n * sizeof(double)));
  auto* out = static_cast<double*>(fftw_malloc(2 * n * sizeof(double)));
  std::fill(in, in + n, 0.5);
  std::fill(in + n, in + 2 * n, -0.25);
  for (auto _ : st) {
    IPP::FFTFwd_CToC_64f(in, in + n, out, out + n, s);
    benchmark::ClobberMemory();
  }
  fftw_free(in);
  fftw_free(out);
  IPP::FFTFree_C_64f(s);
}

void FftwSplitForward64(benchmark::State& st) {
  const size_t n = size_t(st.range(0));
  auto* in = static_cast<double*>(fftw_malloc(2 * n * sizeof(double)));
  auto* out = static_cast<double*>(fftw_malloc(2 * n * sizeof(double)));
  std::fill(in, in + n, 0.5);
  std::fill(in + n, in + 2 * n, -0.25);
  // Length n with stride 1 on both sides, because the real and imaginary parts each lie
  // contiguously in their own half.
  fftw_iodim dim{int(n), 1, 1};
  // One dimension and no batch loop, hence rank 1 and rank 0. The split interface has no direction
  // argument: it computes the forward transform, and an inverse would be had by swapping real and
  // imaginary pointers.
  fftw_plan p = fftw_plan_guru_split_dft(1, &dim, 0, nullptr, in, in + n, out, out + n, kFlags);
  for (auto _ : st) {
    // Executing a split plan on given arrays requires the same distance between real and imaginary
    // parts as at planning, here n doubles on each side.
    fftw_execute_split_dft(p, in, in + n, out, out + n);
    benchmark::ClobberMemory();
  }
  fftw_destroy_plan(p);
  fftw_free(in);
  fftw_free(out);
}

}  // namespace

// The sizes run 256, 1024, 4096, 16384 and 65536, all powers of two as OrderOf needs. Each layer
// benchmark and its FFTW counterpart must keep the same range to stay comparable.
BENCHMARK(LayerRealForward)->RangeMultiplier(4)->Range(256, 65536);
BENCHMARK(FftwRealForward)->RangeMultiplier(4)->Range(256, 65536);
BENCHMARK(LayerRealInverse)->RangeMultiplier(4)->Range(256, 65536);
BENCHMARK(FftwRealInverse)->RangeMultiplier(4)->Range(256, 65536);
BENCHMARK(LayerComplexForward)->RangeMultiplier(4)->Range(256, 65536);
BENCHMARK(FftwComplexForward)->RangeMultiplier(4)->Range(256, 65536);
BENCHMARK(LayerComplexInverse)->RangeMultiplier(4)->Range(256, 65536);
BENCHMARK(FftwComplexInverse)->RangeMultiplier(4)->Range(256, 65536);
BENCHMARK(FftwComplexInverseScaled)->RangeMultiplier(4)->Range(256, 65536);
BENCHMARK(LayerSplitForward64)->RangeMultiplier(4)->Range(256, 65536);
BENCHMARK(FftwSplitForward64)->RangeMultiplier(4)->Range(256, 65536);
