// Biquad cascades: the multichannel IIR filter against a plain loop over the
// same sections, in nanoseconds per sample per channel.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "dsp/kernels/BiquadCoeffs.h"
#include "dsp/blocks/IIRFilter.h"

namespace {

std::vector<double> Sections(unsigned count) {
  std::vector<double> c;
  for (unsigned s = 0; s < count; ++s) {
    DSP::BiquadCoeffs b;
    DSP::ComputePeakingBiquad(b, 48000, 100.0 * (s + 1) * (s + 1), 3, 1.2);
    c.insert(c.end(), {b.b0, b.b1, b.b2, b.a0, b.a1, b.a2});
  }
  return c;
}

void FillNoise(std::vector<float>& v) {
  unsigned seed = 12345;
  for (float& x : v) {
    seed = seed * 1664525u + 1013904223u;
    x = static_cast<float>(seed >> 8) / 16777216.0f - 0.5f;
  }
}

void BM_IIRFilterCascade(benchmark::State& state) {
  const unsigned sections = static_cast<unsigned>(state.range(0)), frames = 512, channels = 2;
  std::vector<double> c = Sections(sections);
  DSP::IIRFilter filter(2, c.data(), sections, channels);
  std::vector<float> left(frames), right(frames);
  FillNoise(left);
  FillNoise(right);
  float* data[2] = {left.data(), right.data()};
  for (auto _ : state) {
    filter.ProcessChannelsInPlace(frames, data);
    benchmark::DoNotOptimize(left.data());
  }
  state.counters["ns/sample/channel"] =
      benchmark::Counter(static_cast<double>(frames * channels) * state.iterations(),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_PlainCascade(benchmark::State& state) {
  const unsigned sections = static_cast<unsigned>(state.range(0)), frames = 512, channels = 2;
  std::vector<double> c = Sections(sections);
  std::vector<double> s(channels * sections * 2, 0.0);
  std::vector<float> left(frames), right(frames);
  FillNoise(left);
  FillNoise(right);
  float* data[2] = {left.data(), right.data()};
  for (auto _ : state) {
    for (unsigned ch = 0; ch < channels; ++ch) {
      float* x = data[ch];
      double* st = &s[ch * sections * 2];
      for (unsigned i = 0; i < frames; ++i) {
        double v = x[i];
        for (unsigned k = 0; k < sections; ++k) {
          const double* q = &c[6 * k];
          const double y = q[0] * v + st[2 * k];
          st[2 * k] = q[1] * v + st[2 * k + 1] - q[4] * y;
          st[2 * k + 1] = q[2] * v - q[5] * y;
          v = y;
        }
        x[i] = static_cast<float>(v);
      }
    }
    benchmark::DoNotOptimize(left.data());
  }
  state.counters["ns/sample/channel"] =
      benchmark::Counter(static_cast<double>(frames * channels) * state.iterations(),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

}  // namespace

BENCHMARK(BM_IIRFilterCascade)->Arg(1)->Arg(4)->Arg(8);
BENCHMARK(BM_PlainCascade)->Arg(1)->Arg(4)->Arg(8);
