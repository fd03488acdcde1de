// The Hann moving average: the recursive smoother, whose cost per output does
// not depend on the window, against the windowed sum written out, for a bar
// image's column (261 values) and a long array (4096), L = 3 to 201.
// Reported: nanoseconds per output ("ns/out").
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "bench/Signals.h"
#include "math/HannSmooth.h"

namespace {

std::vector<float> Input(size_t n) { return bench_signal::uniform(n, 17, 0.0f, 255.0f); }

void Direct(const float* x, float* y, int n, int h) {
  const int L = 2 * h + 1;
  std::vector<float> w(static_cast<size_t>(L));
  for (int k = 0; k < L; ++k) w[size_t(k)] = float((1.0 - std::cos(M_PI * (2 * k + 1) / L)) / L);
  for (int i = 0; i < n; ++i) {
    float sum = 0.0f;
    for (int k = 0; k < L; ++k) {
      const int m = i - h + k;
      sum += w[size_t(k)] * (m < 0 ? x[-m] : m >= n ? x[2 * n - 1 - m] : x[m]);
    }
    y[i] = sum;
  }
}

void Report(benchmark::State& state, int n) {
  // Inverted rate of outputs per nanosecond: nanoseconds per output.
  state.counters["ns/out"] = benchmark::Counter(double(state.iterations()) * n * 1e-9,
                                                benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.SetLabel("L=" + std::to_string(2 * state.range(1) + 1));
}

void BM_HannSmooth(benchmark::State& state) {
  const int n = int(state.range(0)), h = int(state.range(1));
  const std::vector<float> x = Input(size_t(n));
  std::vector<float> y(x.size());
  for (auto _ : state) {
    Math::hannSmooth(x.data(), y.data(), unsigned(n), unsigned(h));
    benchmark::DoNotOptimize(y.data());
    benchmark::ClobberMemory();
  }
  Report(state, n);
}

void BM_DirectSum(benchmark::State& state) {
  const int n = int(state.range(0)), h = int(state.range(1));
  const std::vector<float> x = Input(size_t(n));
  std::vector<float> y(x.size());
  for (auto _ : state) {
    Direct(x.data(), y.data(), n, h);
    benchmark::DoNotOptimize(y.data());
    benchmark::ClobberMemory();
  }
  Report(state, n);
}

// Half-widths 1, 5, 25 and 100: L = 3, 11, 51, 201.
void Sizes(benchmark::internal::Benchmark* b) {
  for (int n : {261, 4096})
    for (int h : {1, 5, 25, 100}) b->Args({n, h});
}

}  // namespace

BENCHMARK(BM_HannSmooth)->Apply(Sizes);
BENCHMARK(BM_DirectSum)->Apply(Sizes);
