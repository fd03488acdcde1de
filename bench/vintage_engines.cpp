/*
 * Times vintage-style engines and the modules built around them on stereo blocks. Most benchmarks
 * go through RunEngine or RunModule, which build a host and the element and pass them to
 * RunElement for pool setup, parameter setup, warm-up and the timed loop. The dynamic EQ calls
 * RunElement itself, and the compressor on a mix has a loop of its own because its input moves
 * from block to block. The two compressor module benchmarks also read solver counts from the
 * engine inside the module, as differences from a snapshot because those counts run on from block
 * to block.
 */
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "bench/Signals.h"
#include "dsp/chain/wrappers/AuxProcessingElementWrapper.h"
#include "dsp/modules/DynamicEQ.h"
#include "dsp/modules/PassiveEQ.h"
#include "dsp/modules/TapeEngine.h"
#include "dsp/modules/TavroTubeLimiter.h"
#include "dsp/modules/TavroVintageCompressor.h"
#include "dsp/modules/TavroVintageEQ.h"
#include "dsp/modules/TavroVintageTape.h"
#include "dsp/modules/TubeLimiter.h"
#include "dsp/modules/VintageDynamics.h"
#include "dsp/modules/tests/ModulesTestSupport.h"

namespace {

// One block is 512 / 48000 s, about 10.7 ms of audio.
const unsigned kFrames = 512;
const float kRate = 48000.0f;

std::vector<float> Programme(size_t n, unsigned seed) { return bench_signal::uniform(n, seed, -0.7f, 0.7f); }

// Runs a stereo engine or module on noise in blocks of 512 and reports ns per
// sample and "xRealTime", audio time over processing time.
template <class Engine, class Setup>
void RunElement(benchmark::State& state, ModulesTest::TestHost& host, Engine& e, Setup setup) {
  // The pool size is asked of the finished element, so this comes after its construction, and
  // before the first block is processed.
  host.Reserve(e.GetPoolMemorySize());
  setup(e);
  const std::vector<float> l = Programme(kFrames, 1), r = Programme(kFrames, 2);
  std::vector<float> a(kFrames), b(kFrames);
  float* channels[2] = {a.data(), b.data()};
  // Twenty untimed blocks, 10240 samples or about 0.21 s, move the element off its starting state.
  // BM_VintageCompressorModuleDefaults relies on this count.
  for (int i = 0; i < 20; ++i) {
    std::copy(l.begin(), l.end(), a.begin());
    std::copy(r.begin(), r.end(), b.begin());
    host.ProcessBlock(e, kFrames, channels);
  }
  for (auto _ : state) {
    // Processing overwrites the buffers in place, so the noise is copied in again each time;
    // otherwise a block would be fed the previous block's output. The copies are part of the
    // measured time.
    std::copy(l.begin(), l.end(), a.begin());
    std::copy(r.begin(), r.end(), b.begin());
    host.ProcessBlock(e, kFrames, channels);
    benchmark::DoNotOptimize(a.data());
  }
  state.SetItemsProcessed(state.iterations() * kFrames);
  // The rate is 512e-9 per block time, and kInvert turns it over into nanoseconds per sample. A
  // block that takes 51.2 us gives 0.01, inverted 100 ns per sample; xRealTime is then 10.67 ms /
  // 51.2 us, about 208.
  state.counters["ns_per_sample"] = benchmark::Counter(
      double(kFrames) * 1e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["xRealTime"] =
      benchmark::Counter(double(kFrames) / kRate, benchmark::Counter::kIsIterationInvariantRate);
}

template <class Engine, class Setup>
void RunEngine(benchmark::State& state, Setup setup) {
  // The host is declared before the engine that holds its address, so it is destroyed after it.
  ModulesTest::TestHost host(kFrames);
  Engine e(&host, kRate, DSP::kChannelConfigStereo);
  RunElement(state, host, e, setup);
}

// The default report, for benchmarks that add no counters of their own.
struct NoReport {
  template <class Module>
  void operator()(Module&) const {}
};

// `report` reads the module after the timed blocks.
template <class Module, class Setup, class Report = NoReport>
void RunModule(benchmark::State& state, Setup setup, Report report = Report()) {
  ModulesTest::TestHost host(kFrames);
  Module m(&host, String("Module"), kRate, DSP::kChannelConfigStereo);
  RunElement(state, host, m, setup);
  // The module is still alive here and the timed loop is over, so state.iterations() has its final
  // value.
  report(m);
}

// arg 0: 1 for the gain table, 0 for the tube circuit; arg 1: the post
// limiter's true-peak detection.
void BM_TubeLimiter(benchmark::State& state) {
  typedef DSP::Shared::TubeLimiter::TubeLimiter E;
  RunEngine<E>(state, [&](E& e) {
    e.SetFloatParam(DSP::kDSPThread, E::kThreshold, -20.0f);
    e.SetBoolParam(DSP::kDSPThread, E::kDigitalGain, state.range(0) != 0);
    e.SetBoolParam(DSP::kDSPThread, E::kTruePeak, state.range(1) != 0);
  });
}
// The product of the two lists gives four runs, one for each pairing of gain path and peak
// detection.
BENCHMARK(BM_TubeLimiter)->ArgNames({"table", "truepeak"})->ArgsProduct({{1, 0}, {0, 1}});

void BM_Tape(benchmark::State& state) {
  typedef DSP::Shared::Tape::Tape E;
  RunEngine<E>(state, [](E& e) {
    // The same input drive as BM_VintageTapeModule, which runs a whole module rather than the bare
    // engine.
    e.SetFloatParam(DSP::kDSPThread, E::kInputDrive, 12.0f);
    e.SetFloatParam(DSP::kDSPThread, E::kEvenHarmonics, 5.0f);
  });
}
BENCHMARK(BM_Tape);

// The vintage limiter module as the suite runs it (gain table, post limiter,
// DC offset filter, meters); arg: its "Threshold" in dB (-2 by default).
void BM_VintageLimiterModule(benchmark::State& state) {
  typedef DSP::TavroTubeLimiter M;
  RunModule<M>(state, [&](M& m) { m.SetFloatParam(DSP::kDSPThread, M::kThreshold, float(state.range(0))); });
}
BENCHMARK(BM_VintageLimiterModule)->ArgName("threshold")->Arg(-2)->Arg(-20);

void BM_VintageTapeModule(benchmark::State& state) {
  typedef DSP::TavroVintageTape M;
  RunModule<M>(state, [](M& m) { m.SetFloatParam(DSP::kDSPThread, M::kInputDrive, 12.0f); });
}
BENCHMARK(BM_VintageTapeModule);

// The vintage tape and vintage compressor modules at their defaults, as the
// default chain runs them.
void BM_VintageTapeModuleDefaults(benchmark::State& state) {
  RunModule<DSP::TavroVintageTape>(state, [](DSP::TavroVintageTape&) {});
}
BENCHMARK(BM_VintageTapeModuleDefaults);

// With the main engine's residual evaluations and bisection steps per
// sample of its feedback solves.
void BM_VintageCompressorModuleDefaults(benchmark::State& state) {
  typedef DSP::TavroVintageCompressor M;
  typedef DSP::Shared::VintageDynamics::VintageDynamics Engine;
  // The cast gives null when the wrapper's first child is of another type; the solver counters are
  // then left out and the timing still stands.
  auto engine = [](M& m) { return dynamic_cast<const Engine*>(m.GetWrapper()->GetChild(0)); };
  uint64_t evaluations = 0, bisections = 0;
  RunModule<M>(
      state,
      [&](M& m) {
        // Setup runs before the warm-up blocks, so this snapshot comes ahead of them and their
        // solves end up in the difference.
        if (const Engine* e = engine(m)) {
          evaluations = e->GetSolveEvaluations();
          bisections = e->GetSolveBisections();
        }
      },
      [&](M& m) {
        const Engine* e = engine(m);
        if (!e) return;
        // The 20 stands for the warm-up blocks of RunElement and must change with them. With 1000
        // iterations the divisor is 1020 * 512 = 522240 samples.
        const double samples = double(state.iterations() + 20) * kFrames;
        state.counters["evaluations_per_sample"] = double(e->GetSolveEvaluations() - evaluations) / samples;
        state.counters["bisections_per_sample"] = double(e->GetSolveBisections() - bisections) / samples;
      });
}
BENCHMARK(BM_VintageCompressorModuleDefaults);

// The vintage compressor module at -20 dB, 4:1, 10/100 ms on a moving mix
// (20 s, looped in blocks of 512), with the main engine's evaluations and
// bisections per sample.
void BM_VintageCompressorModuleMix(benchmark::State& state) {
  typedef DSP::TavroVintageCompressor M;
  typedef DSP::Shared::VintageDynamics::VintageDynamics Engine;
  // Static, because the library may call this function several times while it settles on an
  // iteration count, and the mix needs building only once.
  static const std::vector<std::vector<float>> mix = bench_signal::mix(20.0, kRate);
  ModulesTest::TestHost host(kFrames);
  M m(&host, String("Module"), kRate, DSP::kChannelConfigStereo);
  host.Reserve(m.GetPoolMemorySize());
  m.SetFloatParam(DSP::kDSPThread, M::kThreshold, -20.0f);
  m.SetFloatParam(DSP::kDSPThread, M::kRatio, 4.0f);
  m.SetFloatParam(DSP::kDSPThread, M::kAttack, 10.0f);
  m.SetFloatParam(DSP::kDSPThread, M::kMasterRelease, 100.0f);
  const Engine* e = dynamic_cast<const Engine*>(m.GetWrapper()->GetChild(0));
  std::vector<float> a(kFrames), b(kFrames);
  float* channels[2] = {a.data(), b.data()};
  // Only whole blocks are played and a shorter tail would be skipped. Twenty seconds at 48 kHz are
  // 960000 samples, exactly 1875 blocks.
  const size_t blocks = mix[0].size() / kFrames;
  size_t at = 0;
  auto block = [&]() {
    std::copy_n(mix[0].begin() + at * kFrames, kFrames, a.begin());
    std::copy_n(mix[1].begin() + at * kFrames, kFrames, b.begin());
    // Wraps to the first block after the last, so the copies above stay inside the mix however
    // many iterations run.
    at = (at + 1) % blocks;
    host.ProcessBlock(m, kFrames, channels);
  };
  // 200 blocks are about 2.1 s, many times the 100 ms release, so the gain has left its starting
  // state before timing begins.
  for (int i = 0; i < 200; ++i) block();
  // Taken after the warm-up, unlike in the benchmark above, so the divisor below counts only the
  // timed blocks.
  const uint64_t evaluations = e ? e->GetSolveEvaluations() : 0, bisections = e ? e->GetSolveBisections() : 0;
  const uint64_t fourAtOnce = e ? e->GetFourAtOnceSamples() : 0;
  for (auto _ : state) {
    block();
    benchmark::DoNotOptimize(a.data());
  }
  state.counters["xRealTime"] =
      benchmark::Counter(double(kFrames) / kRate, benchmark::Counter::kIsIterationInvariantRate);
  // Only the solver counters need the engine; xRealTime is already set by now.
  if (!e) return;
  const double samples = double(state.iterations()) * kFrames;
  state.counters["evaluations_per_sample"] = double(e->GetSolveEvaluations() - evaluations) / samples;
  state.counters["bisections_per_sample"] = double(e->GetSolveBisections() - bisections) / samples;
  // A share from 0 to 1 of the timed samples, not a count.
  state.counters["four_at_once_share"] = double(e->GetFourAtOnceSamples() - fourAtOnce) / samples;
}
BENCHMARK(BM_VintageCompressorModuleMix);

void BM_VintageEQModuleDefaults(benchmark::State& state) {
  RunModule<DSP::TavroVintageEQ>(state, [](DSP::TavroVintageEQ&) {});
}
BENCHMARK(BM_VintageEQModuleDefaults);

// The dynamic EQ engine with the suite's six bands at their defaults.
void BM_DynamicEQDefaults(benchmark::State& state) {
  typedef DSP::Shared::DynamicEQ::DynamicEQ E;
  ModulesTest::TestHost host(kFrames);
  // Built here rather than by RunEngine because this constructor also takes a band count and
  // options.
  E e(&host, kRate, DSP::kChannelConfigStereo, 6u, E::Options());
  RunElement(state, host, e, [](E&) {});
}
BENCHMARK(BM_DynamicEQDefaults);

void BM_PassiveEQ(benchmark::State& state) {
  typedef DSP::Shared::PassiveEQ::PassiveEQ E;
  RunEngine<E>(state, [](E& e) {
    e.SetFloatParam(DSP::kDSPThread, E::kEQPLowBoost, 0.6f);
    e.SetFloatParam(DSP::kDSPThread, E::kMEQMidCut, 0.4f);
  });
}
BENCHMARK(BM_PassiveEQ);

void BM_VintageDynamics(benchmark::State& state) {
  typedef DSP::Shared::VintageDynamics::VintageDynamics E;
  // Runs the engine directly, where the compressor module benchmarks reach it through the module's
  // wrapper.
  RunEngine<E>(state, [](E& e) {
    e.SetFloatParam(DSP::kDSPThread, E::kThreshold, -30.0f);
    e.SetFloatParam(DSP::kDSPThread, E::kRatio, 4.0f);
  });
}
BENCHMARK(BM_VintageDynamics);

}  // namespace
