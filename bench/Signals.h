#pragma once

// The benchmarks' test signals.
#include <random>
#include <vector>

namespace bench_signal {

// n values uniform in [lo, hi), the same for the same seed.
inline std::vector<float> uniform(size_t n, unsigned seed, float lo, float hi) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<float> d(lo, hi);
  std::vector<float> x(n);
  for (auto& v : x) v = d(gen);
  return x;
}

}  // namespace bench_signal
