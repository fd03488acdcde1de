#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "bench/Signals.h"
#include "dsp/kernels/FFTCrossover.h"
#include "dsp/modules/Dynamics.h"
#include "dsp/modules/DynamicsMeteringDelegate.h"
#include "dsp/modules/tests/ModulesTestSupport.h"

namespace {

const unsigned kFrames = 512;
const float kRate = 48000.0f;

std::vector<float> Noise(size_t n, unsigned seed) { return bench_signal::uniform(n, seed, -0.5f, 0.5f); }

// Four compressing bands, stereo 48 kHz, blocks of 512, each band through its
// bus as the crossover wrapper hands them; arg 0 the mode, arg 1 the
// detection; arg 2 includes the four-band split.
void BM_Dynamics4Bands(benchmark::State& state) {
  ModulesTest::TestHost host(kFrames);
  DSP::Dynamics::Dynamics d(&host, DSP::kChannelConfigStereo, kRate);
  typedef DSP::Dynamics::Dynamics D;
  d.SetBoolParam(DSP::kDSPThread, D::kEnableMultiband, true);
  d.SetEnumParam(DSP::kDSPThread, D::kMode, unsigned(state.range(0)));
  d.SetEnumParam(DSP::kDSPThread, D::kDetectionMethod, unsigned(state.range(1)));
  for (unsigned b = 1; b <= 4; ++b) {
    d.SetFloatParam(DSP::kDSPThread, d.BandParamIndex(b, D::kCompThreshold), -30.0f);
    d.SetFloatParam(DSP::kDSPThread, d.BandParamIndex(b, D::kCompRatio), 3.0f);
  }
  Crossover x;
  x.Init(2, int(kRate), int(kFrames));
  const float cutoffs[3] = {120.0f, 2000.0f, 10000.0f};
  x.Configure(4, 512, cutoffs, true, kRate, 0.9f, 9.0f);
  std::vector<float> l = Noise(kFrames, 1), r = Noise(kFrames, 2);
  std::vector<float> bl(4 * kFrames), br(4 * kFrames), sl(kFrames), sr(kFrames);
  float* in[2] = {l.data(), r.data()};
  float* bands[2] = {bl.data(), br.data()};
  const bool split = state.range(2) != 0;
  for (auto _ : state) {
    if (split) {
      x.Process(in, kFrames, bands);
    } else {
      for (unsigned b = 0; b < 4; ++b) {
        std::copy(l.begin(), l.end(), bl.begin() + b * kFrames);
        std::copy(r.begin(), r.end(), br.begin() + b * kFrames);
      }
    }
    for (unsigned b = 0; b < 4; ++b) {
      float* ch[2] = {bl.data() + b * kFrames, br.data() + b * kFrames};
      d.ProcessBus(b, kFrames, ch);
    }
    benchmark::DoNotOptimize(bl.data());
  }
  state.SetItemsProcessed(state.iterations() * kFrames);
  state.counters["ns_per_sample"] =
      benchmark::Counter(double(kFrames) * 1e-9, benchmark::Counter::kIsIterationInvariantRate |
                                                     benchmark::Counter::kInvert);
}
BENCHMARK(BM_Dynamics4Bands)
    ->ArgNames({"mode", "detection", "split"})
    ->Args({1, 2, 0})
    ->Args({1, 1, 0})
    ->Args({1, 0, 0})
    ->Args({0, 2, 0})
    ->Args({2, 2, 0})
    ->Args({1, 2, 1});

// One band's metering delegate as the band kernel drives it, blocks of 512:
// the levels published before the kernel, the applied gains after it, with
// both peak holds (release 300 ms) and nobody subscribed. The level follows
// noise bursts quickly and falls slowly; the gain dips with it and recovers.
void BM_DynamicsMetering(benchmark::State& state) {
  ModulesTest::TestHost host(kFrames);
  DSP::Dynamics::Dynamics d(&host, DSP::kChannelConfigStereo, kRate);
  DSP::Dynamics::DynamicsMeteringDelegate* m = d.getMeteringDelegate(1);
  const unsigned blocks = 188;  // two seconds
  const std::vector<float> noise = Noise(size_t(blocks) * kFrames, 3);
  std::vector<float> levels(noise.size()), gains(noise.size());
  float e = 0.0f;
  for (size_t i = 0; i < noise.size(); ++i) {
    const float burst = (i / 6000) % 3 == 0 ? 1.0f : 0.2f;
    const float x = std::fabs(noise[i]) * burst;
    e += (x - e) * (x > e ? 0.01f : 0.0004f);
    levels[i] = e;
    gains[i] = 1.0f / (1.0f + 4.0f * e);
  }
  std::vector<float> l(kFrames, 0.1f), r(kFrames, 0.1f);
  float* ch[2] = {l.data(), r.data()};
  unsigned b = 0;
  for (auto _ : state) {
    const size_t at = size_t(b) * kFrames;
    m->PublishLevels(kFrames, ch);
    m->onAppliedGains(gains.data() + at, kFrames);
    m->onDetectedLevels(kFrames, levels.data() + at, levels.data() + at);
    m->PublishGains(kFrames, ch);
    b = (b + 1) % blocks;
  }
  benchmark::DoNotOptimize(m->GetLevelPeakHold());
  state.SetItemsProcessed(state.iterations() * kFrames);
}
BENCHMARK(BM_DynamicsMetering);

}  // namespace
