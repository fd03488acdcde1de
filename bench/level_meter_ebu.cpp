// The level meter over every EBU Tech 3341 (1 to 23) and Tech 3342 (1 to 6)
// case in every layout (mono, stereo, 5.0, 5.1; the five-channel case in
// 5.0 and 5.1), at 44.1 and 48 kHz, in host blocks of 37, 512 and 4096
// frames. Counters: checks passed and failed; failures are printed.

#include <benchmark/benchmark.h>

#include <cstdio>

#include "dsp/meters/tests/EbuLoudnessRun.h"

namespace {

void BM_EbuConformance(benchmark::State& state) {
  unsigned passed = 0, failed = 0;
  double audio = 0;
  for (auto _ : state) {
    passed = failed = 0;
    audio = 0;
    for (double rate : {44100.0, 48000.0}) {
      const std::vector<EbuCases::Case> cases = EbuCases::AllCases(rate);
      for (const EbuCases::Case& c : cases)
        for (EbuCases::Layout layout : EbuCases::LayoutsFor(c))
          for (unsigned block : {37u, 512u, 4096u}) {
            for (const EbuCases::Outcome& o : EbuCases::RunCase(c, layout, block)) {
              if (o.passed) {
                ++passed;
              } else {
                ++failed;
                std::fprintf(stderr, "FAIL %s: measured %.3f, expected %.3f -%.1f/+%.1f\n", o.what.c_str(), o.measured,
                             o.expected, o.below, o.above);
              }
            }
            audio += c.seconds;
          }
    }
  }
  state.counters["passed"] = passed;
  state.counters["failed"] = failed;
  state.counters["audio_s"] = audio;
}
BENCHMARK(BM_EbuConformance)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
