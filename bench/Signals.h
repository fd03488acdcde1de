#pragma once

// The benchmarks' test signals.
#include <cmath>
#include <cstdint>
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

// A stereo programme that moves like a mix, `seconds` long at `rate`: a kick
// and a snare on a beat, a bass line, chords and a hiss, each channel a
// little different.
inline std::vector<std::vector<float>> mix(double seconds, double rate) {
  const size_t n = size_t(seconds * rate);
  std::vector<std::vector<float>> a(2, std::vector<float>(n));
  uint32_t seed = 12345;
  double lp[2] = {0, 0};
  for (size_t i = 0; i < n; ++i) {
    const double t = double(i) / rate;
    const double beat = std::fmod(t, 0.5), bar = std::fmod(t, 2.0);
    const double kick = std::exp(-beat * 18.0) * std::sin(2 * M_PI * (50.0 + 90.0 * std::exp(-beat * 30.0)) * beat);
    const double bassNote = 55.0 * std::pow(2.0, double(int(t / 0.5) % 4) * 3.0 / 12.0);
    const double bass = 0.3 * std::sin(2 * M_PI * bassNote * t) * (0.6 + 0.4 * std::exp(-beat * 4.0));
    double chord = 0;
    for (double f : {261.6, 329.6, 392.0, 523.3}) chord += std::sin(2 * M_PI * f * (1.0 + 0.002 * (bar > 1.0)) * t);
    for (unsigned c = 0; c < 2; ++c) {
      seed = seed * 1664525u + 1013904223u;
      const double white = double(int32_t(seed)) / 2147483648.0;
      lp[c] += (white - lp[c]) * 0.2;
      const double snareEnv = std::fmod(t + 0.25, 0.5) < 0.25 ? std::exp(-std::fmod(t + 0.25, 0.5) * 25.0) : 0.0;
      const double x = 0.45 * kick + bass + 0.05 * chord * (c ? 0.8 : 1.0) + 0.3 * snareEnv * white + 0.03 * lp[c];
      a[c][i] = float(0.7 * x);
    }
  }
  return a;
}

}  // namespace bench_signal
