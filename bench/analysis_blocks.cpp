/*
 * Times four DSP kernels on noise: the excitation pass, the masking thresholds at two FFT sizes, a
 * bell filter run sample by sample and a pair of shelves run by block. Each benchmark sets up its
 * object and buffers ahead of the loop, so the loop holds only the kernel calls. The objects live
 * across iterations and keep whatever state they carry. DoNotOptimize keeps the results from being
 * discarded.
 */
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "bench/Signals.h"
#include "dsp/blocks/ExcitationAnalysis.h"
#include "dsp/blocks/PsychoacousticModel.h"
#include "dsp/blocks/ZDFFilters.h"

namespace {

std::vector<float> Noise(size_t n, unsigned seed) { return bench_signal::uniform(n, seed, -0.5f, 0.5f); }

// The limiter's set-up: order 15, 50 ms window, 20 ms hop, stereo blocks of 512.
void BM_ExcitationProcess(benchmark::State& state) {
  const unsigned frames = 512;
  DSP::Excitation ex;
  ex.Init(2, frames, 44100);
  ex.Setup(15, 0.05f, 0.02f);
  std::vector<float> a = Noise(frames, 1), b = Noise(frames, 2), oa(frames), ob(frames);
  float* in[2] = {a.data(), b.data()};
  float* out[2] = {oa.data(), ob.data()};
  for (auto _ : state) {
    // A 20 ms hop is 882 frames, longer than one call, so work due once per hop falls in only some
    // iterations and the time is an average.
    ex.Process(in, frames, out, nullptr, nullptr, nullptr);
    benchmark::DoNotOptimize(oa.data());
  }
  state.SetItemsProcessed(state.iterations() * frames);
}
BENCHMARK(BM_ExcitationProcess);

void BM_PsychoacousticThresholds(benchmark::State& state) {
  const unsigned fft = static_cast<unsigned>(state.range(0));
  DSP::Psychoacoust model;
  model.Init(2, fft / 4, fft, 44100, float(fft) * fft);
  model.temporalFactor = 4;
  model.outputSmoothing = true;
  std::vector<float> p0 = Noise(fft / 2 + 1, 3), p1 = Noise(fft / 2 + 1, 4);
  // Squaring makes the noise non-negative, as power must be: 0.5 becomes 250000.
  for (auto* p : {&p0, &p1})
    for (auto& v : *p) v = v * v * 1e6f;
  // Sized by band rather than by bin, so the count is read after Init.
  std::vector<float> t0(model.GetNumBands()), t1(model.GetNumBands());
  float* power[2] = {p0.data(), p1.data()};
  float* out[2] = {t0.data(), t1.data()};
  for (auto _ : state) {
    model.ComputeMaskingThresholds(power, out);
    benchmark::DoNotOptimize(t0.data());
  }
}
BENCHMARK(BM_PsychoacousticThresholds)->Arg(1024)->Arg(4096);

// Per-sample modulated kernels, one channel.
void BM_ZdfBell(benchmark::State& state) {
  DSP::ZdfFilter4 bell(1, 48000);
  const std::vector<float> x = Noise(1024, 5);
  for (auto _ : state) {
    double acc = 0;
    // One argument climbs from 1.0 to about 1.1 over the block, so no two samples share the same
    // settings.
    for (size_t n = 0; n < x.size(); ++n) acc += bell.ProcessSample(0, x[n], 1000, 0.7, 1.0 + n * 1e-4, 1.0);
    benchmark::DoNotOptimize(acc);
  }
  state.SetItemsProcessed(state.iterations() * 1024);
}
BENCHMARK(BM_ZdfBell);

void BM_ZdfCircuitShelves(benchmark::State& state) {
  DSP::ZdfFilter2 low(1, 48000);
  DSP::ZdfFilter1 high(1, 48000);
  const std::vector<float> x = Noise(1024, 6);
  std::vector<float> gains(1024), y(1024);
  for (size_t n = 0; n < gains.size(); ++n) gains[n] = 0.5f + n * 1e-3f;
  for (auto _ : state) {
    low.ProcessCircuitLowShelfBlock(1024, x.data(), y.data(), gains.data(), 200, 0.25, 4);
    // Runs in place on the low shelf's output; x stays untouched, so each iteration starts from
    // the same input.
    high.ProcessCircuitHighShelfBlock(1024, y.data(), y.data(), gains.data(), 5000);
    benchmark::DoNotOptimize(y.data());
  }
  state.SetItemsProcessed(state.iterations() * 1024);
}
BENCHMARK(BM_ZdfCircuitShelves);

}  // namespace

BENCHMARK_MAIN();
