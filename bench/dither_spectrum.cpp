// The dither element's noise-curve command on the processing side: the
// transform of the current noise-shaping filter at N = 2048 into dB per bin,
// with the heap calls it makes (there must be none).
#include <benchmark/benchmark.h>

#include "dsp/modules/DitherElement.h"
#include "dsp/modules/tests/ModulesTestSupport.h"
#include "tests/support/HeapCounter.h"

namespace {

typedef DSP::Dither::Dither DE;

struct Setting {
  const char* label;
  float rate;
  unsigned type, shape, shapingAmount;
};

const Setting kSettings[] = {
    {"no shaping", 44100.0f, DE::kTypeNone, 0, 0},
    {"Type 1 Clear (13 coefficients)", 44100.0f, DE::kType1, DSP::SelvarEngine::kShapeClear, 0},
    {"Type 2 Psych9 (10 coefficients)", 44100.0f, DE::kType2, DSP::SelvarEngine::kShapePsych9, 0},
    {"Selvar+ Ultra at 48 kHz (60 coefficients)", 48000.0f, DE::kTypeExtended, 0, 6},
};

// arg: the setting. "heap calls" counts every malloc-family and new/delete
// call of the timed loop on this thread.
void BM_DitherSpectrumCommand(benchmark::State& state) {
  const Setting& s = kSettings[state.range(0)];
  ModulesTest::TestHost host(512);
  DE d(&host, s.rate, DSP::kChannelConfigStereo);
  d.SetEnumParam(DSP::kDSPThread, DE::kType, s.type);
  d.SetEnumParam(DSP::kDSPThread, DE::kShape, s.shape);
  d.SetEnumParam(DSP::kDSPThread, DE::kShapingAmount, s.shapingAmount);
  DSP::Dither::DitherSpectrumCommand command(&d, 0);
  if (!TestSupport::HeapCounter::Active()) {
    state.SkipWithError("the heap counter sees no heap calls");
    return;
  }
  TestSupport::HeapCounter::Begin();
  for (auto _ : state) {
    benchmark::DoNotOptimize(command.ExecuteDSP());
    benchmark::DoNotOptimize(command.GetValues().data());
  }
  const unsigned heapCalls = TestSupport::HeapCounter::End();
  state.counters["heap calls"] = heapCalls;
  state.counters["N"] = command.GetFFTSize();
  state.SetLabel(s.label);
  if (heapCalls != 0) state.SkipWithError("the processing side allocated");
}
BENCHMARK(BM_DitherSpectrumCommand)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

}  // namespace
