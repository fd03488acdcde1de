// The true-peak interpolator and the look-ahead limiter that detects with it,
// 48 kHz stereo in blocks of 512.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/Signals.h"
#include "dsp/blocks/TruePeakInterpolator.h"
#include "dsp/blocks/ZAVLimiter.h"

namespace {

const unsigned kFrames = 512;
const float kRate = 48000.0f;

void SetRealTime(benchmark::State& state) {
  state.SetItemsProcessed(state.iterations() * kFrames);
  state.counters["xRealTime"] =
      benchmark::Counter(double(kFrames) / kRate, benchmark::Counter::kIsIterationInvariantRate);
}

// The interpolator alone, 8 points per sample over 256 taps (arg 0: 0), or
// 4 over 16 (arg 0: 1), two channels.
void BM_TruePeakInterpolator(benchmark::State& state) {
  const bool reduced = state.range(0) != 0;
  DSP::TruePeakInterpolator p;
  const unsigned F = reduced ? 4 : 8;
  p.Init(2, F, reduced ? 16 : 256, reduced ? 6.0f : 5.0f, 256);
  const std::vector<float> x = bench_signal::uniform(kFrames, 1, -0.9f, 0.9f);
  std::vector<float> out(kFrames * F);
  for (auto _ : state) {
    for (unsigned c = 0; c < 2; ++c) {
      p.Process(c, x.data(), 256, out.data());
      p.Process(c, x.data() + 256, 256, out.data() + 256 * F);
      benchmark::DoNotOptimize(out.data());
    }
  }
  SetRealTime(state);
}
BENCHMARK(BM_TruePeakInterpolator)->ArgName("reduced")->Arg(0)->Arg(1);

// The same by phase (ProcessRows), as the limiter detects with it: 8 points
// over 256 taps or over the full-band window's 1152 (arg 0), two channels.
void BM_TruePeakInterpolatorRows(benchmark::State& state) {
  DSP::TruePeakInterpolator p;
  const bool fullBand = state.range(0) == 1152;
  p.Init(2, 8, fullBand ? 1152 : 256, fullBand ? 4.0f : 5.0f, 256);
  const std::vector<float> x = bench_signal::uniform(kFrames, 1, -0.9f, 0.9f);
  const unsigned stride = kFrames + 8;
  std::vector<float> rows(8 * stride);
  for (auto _ : state) {
    for (unsigned c = 0; c < 2; ++c) {
      p.ProcessRows(c, x.data(), 256, rows.data(), stride);
      p.ProcessRows(c, x.data() + 256, 256, rows.data() + 256, stride);
      benchmark::DoNotOptimize(rows.data());
    }
  }
  SetRealTime(state);
}
BENCHMARK(BM_TruePeakInterpolatorRows)->ArgName("taps")->Arg(256)->Arg(1152);

// The limiter as the intersample stage runs it (simple form, true peaks),
// 12 dB into the ceiling; arg 0: true peaks off or on, arg 1: through the
// full-band window beside the shorter one, as the maximizer's last stage.
void BM_SafetyLimiter(benchmark::State& state) {
  DSP::Shared::ZAV::ZAVLimiter l(1, false, state.range(1) != 0);
  l.init(2, kFrames, kRate);
  l.setCeiling(-12.0f);
  l.setTruePeak(state.range(0) != 0);
  const std::vector<float> a = bench_signal::uniform(kFrames, 1, -0.9f, 0.9f);
  const std::vector<float> b = bench_signal::uniform(kFrames, 2, -0.9f, 0.9f);
  std::vector<float> l0(kFrames), l1(kFrames);
  float* ch[2] = {l0.data(), l1.data()};
  for (auto _ : state) {
    std::copy(a.begin(), a.end(), l0.begin());
    std::copy(b.begin(), b.end(), l1.begin());
    l.process(ch, kFrames, ch);
    benchmark::DoNotOptimize(l0.data());
  }
  SetRealTime(state);
}
BENCHMARK(BM_SafetyLimiter)->ArgNames({"truePeak", "fullBand"})->Args({0, 0})->Args({1, 0})->Args({1, 1});

}  // namespace
