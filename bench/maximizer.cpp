#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/GoalLine.h"
#include "bench/GoalRows.h"
#include "bench/Signals.h"
#include "dsp/modules/MaximizerElement.h"
#include "dsp/modules/tests/MaximizerCeilingRig.h"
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

// The ceiling with intersample prevention on, arg 0: the mode ("ZAV" ..
// "ZAV IV" in its three styles). Every rate from 44.1 to 192 kHz and every
// hostile signal for a second, margin -1 dB, blocks of 512; the worst true
// peak over the margin on a 4x meter of the loudness recommendation's
// interpolator ("overMargin_dB"), printed beside its goal.
void BM_MaximizerCeiling(benchmark::State& state) {
  const CeilingRig::ModeCase& mode = CeilingRig::Modes()[size_t(state.range(0))];
  double worst = -1e9;
  std::string where;
  for (auto _ : state) {
    for (float fs : CeilingRig::Rates())
      for (const CeilingRig::SignalCase& s : CeilingRig::Signals()) {
        const auto run = CeilingRig::Render(mode, fs, s.thresholdDb, CeilingRig::Make(s.signal, fs, size_t(fs)));
        const double over = CeilingRig::ToDb(CeilingRig::TruePeak4x(run.y)) - CeilingRig::kMarginDb;
        if (over > worst) {
          worst = over;
          where = std::string(s.name) + " at " + std::to_string(int(fs)) + " Hz";
        }
      }
  }
  BenchGoal::Print(BenchGoal::Format("%s, intersample prevention, true peak over a -1 dB margin (worst: %s)", mode.name,
                                     where.c_str()),
                   BenchGoal::Format("%+.2f dB", worst), BenchGoal::Format("<= %+.1f dB", CeilingRig::kAllowanceDb),
                   worst <= CeilingRig::kAllowanceDb);
  state.counters["overMargin_dB"] = worst;
}
BENCHMARK(BM_MaximizerCeiling)->ArgName("case")->DenseRange(0, 5)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

// After the runs, the speed goal: every mode at 48 kHz with intersample
// prevention on at least 80 times real time.
int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  bench_goals::Reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  constexpr double kGoal = 80.0;
  double slowest = 0.0;
  int slowestMode = -1, measured = 0;
  for (int mode = 0; mode < 6; ++mode) {
    const bench_goals::Figures* f =
        reporter.find("BM_MaximizerModule/mode:" + std::to_string(mode) + "/rate:48000/intersample:1");
    if (!f || !f->counters.count("xRealTime")) continue;
    ++measured;
    const double x = f->counters.at("xRealTime");
    if (slowestMode < 0 || x < slowest) {
      slowest = x;
      slowestMode = mode;
    }
  }
  const std::string goal = BenchGoal::Format(">= %.0fx", kGoal);
  if (measured < 6)
    BenchGoal::Print("maximizer, every mode at 48 kHz with intersample prevention", "not measured in this run", goal,
                     false);
  else
    BenchGoal::Print(
        BenchGoal::Format("maximizer, every mode at 48 kHz with intersample prevention (slowest: mode %d)", slowestMode),
        BenchGoal::Format("%.1fx real time", slowest), goal, slowest >= kGoal);
  benchmark::Shutdown();
  return 0;
}
