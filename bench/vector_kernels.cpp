// Vector kernels of the layer against plain scalar loops.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "bench/Signals.h"
#include "math/IPPLevel.h"
#include "math/IPPVector.h"

namespace {

// Each call passes the same seed, 7, so a layer benchmark and its scalar twin ask for the same
// input, and two calls with equal size and range, as for a and b below, ask for equal buffers.
std::vector<float> Values(size_t n, float lo, float hi) { return bench_signal::uniform(n, 7, lo, hi); }


void LayerAdd(benchmark::State& st) {
  const size_t n = size_t(st.range(0));
  auto a = Values(n, -1, 1), b = Values(n, -1, 1);
  for (auto _ : st) {
    IPP::Add(uint32_t(n), a.data(), b.data());
    benchmark::DoNotOptimize(b.data());
    benchmark::ClobberMemory();
  }
  // Counting elements rather than passes gives a rate that can be compared across the three buffer
  // sizes.
  st.SetItemsProcessed(int64_t(st.iterations()) * int64_t(n));
}

void ScalarAdd(benchmark::State& st) {
  const size_t n = size_t(st.range(0));
  auto a = Values(n, -1, 1), b = Values(n, -1, 1);
  for (auto _ : st) {
    for (size_t i = 0; i < n; ++i) {
      // The sum builds up in b, which is not reset between passes: an element that starts at 0.5
      // with an addend of 0.5 reads 1.0 after one pass and 1.5 after two.
      b[i] += a[i];
      // Forcing out each element inside the loop keeps the compiler from vectorizing it, so this
      // stays a truly scalar baseline. The dB loops below do this only once per pass.
      benchmark::DoNotOptimize(b[i]);
    }
    benchmark::ClobberMemory();
  }
  st.SetItemsProcessed(int64_t(st.iterations()) * int64_t(n));
}

void LayerMul(benchmark::State& st) {
  const size_t n = size_t(st.range(0));
  auto a = Values(n, 0.5f, 1.5f), b = Values(n, 0.5f, 1.5f);
  // The separate output leaves both inputs unchanged, so each pass multiplies the same numbers.
  std::vector<float> c(n, 0.0f);
  for (auto _ : st) {
    IPP::Mul(uint32_t(n), a.data(), b.data(), c.data());
    benchmark::DoNotOptimize(c.data());
    benchmark::ClobberMemory();
  }
  st.SetItemsProcessed(int64_t(st.iterations()) * int64_t(n));
}

void ScalarMul(benchmark::State& st) {
  const size_t n = size_t(st.range(0));
  auto a = Values(n, 0.5f, 1.5f), b = Values(n, 0.5f, 1.5f);
  std::vector<float> c(n, 0.0f);
  for (auto _ : st) {
    for (size_t i = 0; i < n; ++i) {
      c[i] = a[i] * b[i];
      benchmark::DoNotOptimize(c[i]);
    }
    benchmark::ClobberMemory();
  }
  st.SetItemsProcessed(int64_t(st.iterations()) * int64_t(n));
}

void LayerDbToAmp(benchmark::State& st) {
  const size_t n = size_t(st.range(0));
  auto a = Values(n, -120, 20);
  std::vector<float> b(n, 0.0f);
  for (auto _ : st) {
    IPP::DbToAmp(uint32_t(n), a.data(), b.data());
    benchmark::DoNotOptimize(b.data());
    benchmark::ClobberMemory();
  }
  st.SetItemsProcessed(int64_t(st.iterations()) * int64_t(n));
}

void ScalarDbToAmp(benchmark::State& st) {
  const size_t n = size_t(st.range(0));
  auto a = Values(n, -120, 20);
  std::vector<float> b(n, 0.0f);
  for (auto _ : st) {
    // -20 dB gives 10^-1 = 0.1. The inputs start at -120 dB, so the -400 dB cut to zero costs a
    // comparison here but is not taken.
    for (size_t i = 0; i < n; ++i) b[i] = a[i] < -400.0f ? 0.0f : std::pow(10.0f, a[i] / 20.0f);
    benchmark::DoNotOptimize(b.data());
    benchmark::ClobberMemory();
  }
  st.SetItemsProcessed(int64_t(st.iterations()) * int64_t(n));
}

void LayerAmpToDb(benchmark::State& st) {
  const size_t n = size_t(st.range(0));
  auto a = Values(n, 1e-6f, 2);
  std::vector<float> b(n, 0.0f);
  for (auto _ : st) {
    IPP::AmpToDb(uint32_t(n), a.data(), b.data());
    benchmark::DoNotOptimize(b.data());
    benchmark::ClobberMemory();
  }
  st.SetItemsProcessed(int64_t(st.iterations()) * int64_t(n));
}

void ScalarAmpToDb(benchmark::State& st) {
  const size_t n = size_t(st.range(0));
  auto a = Values(n, 1e-6f, 2);
  std::vector<float> b(n, 0.0f);
  for (auto _ : st) {
    // The two branches meet at the floor, since 20 * log10(1e-20) is -400. The test also keeps a
    // zero amplitude from giving minus infinity, though inputs here start at 1e-6, or -120 dB.
    for (size_t i = 0; i < n; ++i) b[i] = a[i] < 1e-20f ? -400.0f : 20.0f * std::log10(a[i]);
    benchmark::DoNotOptimize(b.data());
    benchmark::ClobberMemory();
  }
  st.SetItemsProcessed(int64_t(st.iterations()) * int64_t(n));
}

}  // namespace

// Keep the sizes of a Layer and Scalar pair equal, or their rates no longer compare.
BENCHMARK(LayerAdd)->Arg(64)->Arg(1024)->Arg(16384);
BENCHMARK(ScalarAdd)->Arg(64)->Arg(1024)->Arg(16384);
BENCHMARK(LayerMul)->Arg(64)->Arg(1024)->Arg(16384);
BENCHMARK(ScalarMul)->Arg(64)->Arg(1024)->Arg(16384);
BENCHMARK(LayerDbToAmp)->Arg(64)->Arg(1024)->Arg(16384);
BENCHMARK(ScalarDbToAmp)->Arg(64)->Arg(1024)->Arg(16384);
BENCHMARK(LayerAmpToDb)->Arg(64)->Arg(1024)->Arg(16384);
BENCHMARK(ScalarAmpToDb)->Arg(64)->Arg(1024)->Arg(16384);
