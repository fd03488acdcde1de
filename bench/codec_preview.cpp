#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "dsp/modules/CodecPreview.h"
#include "dsp/modules/tests/CodecPreviewTestSupport.h"

namespace {

const unsigned kFrames = 512;

// The codec preview, stereo, blocks of 512, "Difference" off; arg 0: format
// (0 AAC, 1 MP3), arg 1: sample rate (96000 runs the converters), arg 2: 1
// for an offline host, where the whole round trip runs on the calling
// thread, 0 for real time, where only the hand-off to the worker does (the
// worker catches up outside the timing).
void BM_CodecPreview(benchmark::State& state) {
  const float rate = float(state.range(1));
  const bool offline = state.range(2) != 0;
  CodecPreviewTest::Host host(offline, kFrames);
  DSP::CodecPreview e(&host, String("Codec Preview"), rate, DSP::ChannelConfig(1), Util::FolderPath());
  e.SetBypass(DSP::kUIThread, false);
  e.SetEnumParam(DSP::kUIThread, 0, unsigned(state.range(0)));
  std::vector<float> l(kFrames), r(kFrames), a(kFrames), b(kFrames);
  for (unsigned i = 0; i < kFrames; ++i) {
    l[i] = 0.4f * std::sin(0.05f * float(i));
    r[i] = 0.4f * std::sin(0.031f * float(i));
  }
  float* channels[2] = {a.data(), b.data()};
  // Let the switching crossfades finish.
  for (unsigned i = 0; i < unsigned(rate) / kFrames; ++i) {
    host.ProcessBlock(e, kFrames, channels);
    e.WaitForCodecs();
    e.UpdateUI();
  }
  for (auto _ : state) {
    std::copy(l.begin(), l.end(), a.begin());
    std::copy(r.begin(), r.end(), b.begin());
    host.ProcessBlock(e, kFrames, channels);
    benchmark::DoNotOptimize(a.data());
    if (!offline) {
      state.PauseTiming();
      e.WaitForCodecs();
      state.ResumeTiming();
    }
  }
  state.SetItemsProcessed(state.iterations() * kFrames);
  state.counters["ns_per_sample"] =
      benchmark::Counter(double(kFrames) * 1e-9, benchmark::Counter::kIsIterationInvariantRate |
                                                     benchmark::Counter::kInvert);
  state.counters["latency_samples"] = double(e.GetLatency(DSP::kDSPThread));
  state.counters["latency_ms"] = 1000.0 * e.GetLatency(DSP::kDSPThread) / rate;
  state.counters["underruns"] = double(e.GetUnderruns());
}
BENCHMARK(BM_CodecPreview)
    ->ArgNames({"format", "rate", "offline"})
    ->Args({0, 44100, 1})
    ->Args({1, 44100, 1})
    ->Args({0, 96000, 1})
    ->Args({1, 96000, 1})
    ->Args({0, 44100, 0})
    ->Args({1, 44100, 0});

}  // namespace
