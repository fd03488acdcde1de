// The metering spectrum element's frame analysis (window, denormal guard,
// forward FFT, magnitudes into the "Real Time" hold) at 4096 and 8192
// points, and the third-octave band analysis at 8192 points. Counters:
// "frames_per_s" and "xRealTime" (audio covered by one hop of 50% overlap at
// 48 kHz over the time of one frame analysis).

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "Varnel/plugin/src/VarnelPlugin/DSP/Meters/SpectrumMeter.h"
#include "tests/support/HeapElementHost.h"

namespace {

using Ormelin::DSP::Meter::SpectrumMeter::TavroSpectrum;

class Host : public TestSupport::HeapElementHost {
 public:
  Host() : HeapElementHost(4096) {}
  bool IsProcessing() override { return true; }
};

void BM_SpectrumFrame(benchmark::State& state) {
  const unsigned sizeIndex = unsigned(state.range(0));
  const unsigned type = unsigned(state.range(1));
  Host host;
  TavroSpectrum spectrum(&host, ::DSP::kChannelConfigMono, 1, 48000.0f);
  spectrum.StartDelivery();
  spectrum.AddAnalyserUser(0);
  spectrum.SetEnumParam(::DSP::kUIThread, TavroSpectrum::kWindowSize, sizeIndex);
  spectrum.SetEnumParam(::DSP::kUIThread, TavroSpectrum::kType, type);
  for (int i = 0; i < 3; ++i) {
    spectrum.Process(0, nullptr);
    spectrum.UpdateUI();
  }
  const unsigned n = spectrum.GetEffectiveFFTSize();
  if (n != TavroSpectrum::kFFTSizes[type ? 4 : sizeIndex] || !spectrum.IsAnalyserEnabled(0)) {
    state.SkipWithError("the settings did not reach the processing side");
    return;
  }
  std::vector<float> frame(n);
  std::mt19937 rng(7);
  std::normal_distribution<float> noise(0.0f, 0.1f);
  for (float& v : frame) v = noise(rng);
  for (auto _ : state) {
    spectrum.LoadFrame(0, frame.data());
    spectrum.AnalyseFrame(0);
    benchmark::DoNotOptimize(spectrum.GetOutput(0).data());
  }
  state.counters["points"] = n;
  state.counters["frames_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["xRealTime"] =
      benchmark::Counter(double(state.iterations()) * (n / 2) / 48000.0, benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK(BM_SpectrumFrame)
    ->ArgNames({"size", "type"})
    ->Args({3, TavroSpectrum::kLinear})
    ->Args({4, TavroSpectrum::kLinear})
    ->Args({3, TavroSpectrum::kThirdOctave})
    ->Unit(benchmark::kMicrosecond);
