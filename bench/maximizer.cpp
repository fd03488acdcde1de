#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "dsp/modules/MaximizerElement.h"
#include "dsp/modules/tests/ModulesTestSupport.h"

namespace {

const unsigned kFrames = 512;
const float kRate = 48000.0f;

std::vector<float> Programme(size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<float> d(-0.9f, 0.9f);
  std::vector<float> x(n);
  for (auto& v : x) v = d(gen);
  return x;
}

// The maximizer module, stereo 48 kHz, blocks of 512, 12 dB into -1 dBFS;
// arg 0: mode ("Soft" .. "ZAV III"), arg 1: intersample clipping prevention.
void BM_MaximizerModule(benchmark::State& state) {
  ModulesTest::TestHost host(kFrames);
  DSP::Maximizer::Maximizer m(&host, kRate, DSP::kChannelConfigStereo);
  host.Reserve(m.GetPoolMemorySize());
  typedef DSP::Maximizer::Maximizer M;
  m.SetFloatParam(DSP::kDSPThread, M::kThreshold, -12.0f);
  m.SetFloatParam(DSP::kDSPThread, M::kMargin, -1.0f);
  m.SetEnumParam(DSP::kDSPThread, M::kMode, unsigned(state.range(0)));
  m.SetBoolParam(DSP::kDSPThread, M::kPreventIntersampleClipping, state.range(1) != 0);
  std::vector<float> l = Programme(kFrames, 1), r = Programme(kFrames, 2);
  std::vector<float> a(kFrames), b(kFrames);
  float* channels[2] = {a.data(), b.data()};
  // Let the option crossfades finish.
  for (int i = 0; i < 100; ++i) host.ProcessBlock(m, kFrames, channels);
  for (auto _ : state) {
    std::copy(l.begin(), l.end(), a.begin());
    std::copy(r.begin(), r.end(), b.begin());
    host.ProcessBlock(m, kFrames, channels);
    benchmark::DoNotOptimize(a.data());
  }
  state.SetItemsProcessed(state.iterations() * kFrames);
  state.counters["ns_per_sample"] =
      benchmark::Counter(double(kFrames) * 1e-9, benchmark::Counter::kIsIterationInvariantRate |
                                                     benchmark::Counter::kInvert);
  state.counters["latency_samples"] = double(m.GetLatency(DSP::kDSPThread));
  state.counters["latency_ms"] = 1000.0 * m.GetLatency(DSP::kDSPThread) / kRate;
  state.counters["lookahead64_samples"] = 64.0;
  state.counters["lookahead64_ms"] = 1000.0 * 64.0 / kRate;
}
BENCHMARK(BM_MaximizerModule)
    ->ArgNames({"mode", "intersample"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({2, 0})
    ->Args({2, 1})
    ->Args({3, 0})
    ->Args({4, 0});

}  // namespace
