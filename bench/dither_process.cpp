// The dither element's processing of stereo blocks of 512 frames of noise
// at -6 dBFS, in shaped settings: the mastering chain's (Selvar+ at 16 bits,
// High shaping at 48 kHz, 50 coefficients), the longest curve, the short
// fixed shapes and the options that add work per sample.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "dsp/modules/DitherElement.h"
#include "dsp/modules/tests/ModulesTestSupport.h"

namespace {

typedef DSP::Dither::Dither DE;

struct Setting {
  const char* label;
  float rate;
  unsigned type, shape, shapingAmount;
  bool minimizePeaks, autoBlanking, silenceHarmonics;
};

const Setting kSettings[] = {
    {"Selvar+ High at 48 kHz (the mastering chain's)", 48000.0f, DE::kTypeExtended, 0, 5, false, false, false},
    {"Selvar+ Ultra at 48 kHz", 48000.0f, DE::kTypeExtended, 0, 6, false, false, false},
    {"Selvar+ Light at 44.1 kHz, silence harmonics", 44100.0f, DE::kTypeExtended, 0, 2, false, false, true},
    {"Selvar+ High at 96 kHz, minimize peaks", 96000.0f, DE::kTypeExtended, 0, 4, true, false, false},
    {"Selvar+ High at 48 kHz, auto blanking", 48000.0f, DE::kTypeExtended, 0, 5, false, true, false},
    {"Type 1 Clear at 44.1 kHz", 44100.0f, DE::kType1, DSP::SelvarEngine::kShapeClear, 0, false, false, false},
    {"Type 2 Psych9 at 44.1 kHz", 44100.0f, DE::kType2, DSP::SelvarEngine::kShapePsych9, 0, false, false, false},
};

constexpr unsigned kFrames = 512;

// arg: the setting. Each turn dithers a fresh copy of the same noise block.
void BM_DitherProcess(benchmark::State& state) {
  const Setting& s = kSettings[state.range(0)];
  ModulesTest::TestHost host(kFrames);
  DE d(&host, s.rate, DSP::kChannelConfigStereo);
  d.SetEnumParam(DSP::kDSPThread, DE::kResolution, 2u);
  d.SetEnumParam(DSP::kDSPThread, DE::kType, s.type);
  d.SetEnumParam(DSP::kDSPThread, DE::kShape, s.shape);
  d.SetEnumParam(DSP::kDSPThread, DE::kShapingAmount, s.shapingAmount);
  d.SetBoolParam(DSP::kDSPThread, DE::kMinimizePeaks, s.minimizePeaks);
  d.SetBoolParam(DSP::kDSPThread, DE::kAutoBlanking, s.autoBlanking);
  d.SetBoolParam(DSP::kDSPThread, DE::kSilenceHarmonics, s.silenceHarmonics);
  std::mt19937 gen(7);
  std::uniform_real_distribution<float> u(-0.5f, 0.5f);
  std::vector<float> source[2];
  for (auto& c : source) {
    c.resize(kFrames);
    for (float& x : c) x = u(gen);
  }
  ModulesTest::Buffers buf(2, kFrames);
  for (auto _ : state) {
    for (unsigned c = 0; c < 2; ++c) std::copy(source[c].begin(), source[c].end(), buf.data[c].begin());
    host.ProcessBlock(d, kFrames, buf.get());
    benchmark::DoNotOptimize(buf.data[0][0]);
  }
  state.counters["frames"] = benchmark::Counter(double(state.iterations()) * kFrames, benchmark::Counter::kIsRate);
  state.SetLabel(s.label);
}
BENCHMARK(BM_DitherProcess)
    ->DenseRange(0, int(sizeof(kSettings) / sizeof(kSettings[0])) - 1)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
