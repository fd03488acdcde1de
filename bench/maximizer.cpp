#include <benchmark/benchmark.h>

#include <vector>

#include "bench/Signals.h"
#include "dsp/modules/MaximizerElement.h"
#include "dsp/modules/tests/ModulesTestSupport.h"

namespace {

const unsigned kFrames = 512;

std::vector<float> Programme(size_t n, unsigned seed) { return bench_signal::uniform(n, seed, -0.9f, 0.9f); }

// The maximizer module, stereo, blocks of 512, 12 dB into -1 dBFS; arg 0:
// mode ("Soft" .. "ZAV IV"), arg 1: sample rate, arg 2: intersample clipping
// prevention. "xRealTime" is audio time over processing time.
void BM_MaximizerModule(benchmark::State& state) {
  const float rate = float(state.range(1));
  ModulesTest::TestHost host(kFrames);
  DSP::Maximizer::Maximizer m(&host, rate, DSP::kChannelConfigStereo);
  host.Reserve(m.GetPoolMemorySize());
  typedef DSP::Maximizer::Maximizer M;
  m.SetFloatParam(DSP::kDSPThread, M::kThreshold, -12.0f);
  m.SetFloatParam(DSP::kDSPThread, M::kMargin, -1.0f);
  m.SetEnumParam(DSP::kDSPThread, M::kMode, unsigned(state.range(0)));
  m.SetBoolParam(DSP::kDSPThread, M::kPreventIntersampleClipping, state.range(2) != 0);
  std::vector<float> l = Programme(kFrames, 1), r = Programme(kFrames, 2);
  std::vector<float> a(kFrames), b(kFrames);
  float* channels[2] = {a.data(), b.data()};
  // Let the option crossfades (about 0.5 s) finish.
  for (unsigned i = 0; i < unsigned(1.2f * rate) / kFrames; ++i) host.ProcessBlock(m, kFrames, channels);
  for (auto _ : state) {
    std::copy(l.begin(), l.end(), a.begin());
    std::copy(r.begin(), r.end(), b.begin());
    host.ProcessBlock(m, kFrames, channels);
    benchmark::DoNotOptimize(a.data());
  }
  state.SetItemsProcessed(state.iterations() * kFrames);
  state.counters["xRealTime"] =
      benchmark::Counter(double(kFrames) / rate, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["latency_ms"] = 1000.0 * m.GetLatency(DSP::kDSPThread) / rate;
}
BENCHMARK(BM_MaximizerModule)
    ->ArgNames({"mode", "rate", "intersample"})
    ->ArgsProduct({{0, 1, 2, 3, 4, 5}, {48000, 96000}, {0, 1}});

}  // namespace
