// A full repaint of the metering plug-in's spectrum view, 800 by 300 on its
// own "Log" axis: the newest record taken (the layout built once) and the
// view drawn, for 4096 and 8192 points, as a line with held peaks, filled,
// as the stereo-width band, and as third-octave bars. Figures are
// microseconds per frame; a frame has to fit well inside one 60 Hz display
// tick (16.7 ms).
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "Varnel/plugin/src/VarnelPlugin/UI/Spectrum/SpectrumView.h"
#include "tests/support/TestElementHost.h"
#include "ui/core/Canvas.h"
#include "ui/core/Frame.h"
#include "ui/graphics/MemoryDrawContext.h"

namespace {

using Meter = Ormelin::DSP::Meter::SpectrumMeter::TavroSpectrum;
using Result = Ormelin::DSP::Meter::SpectrumMeter::TavroSpectrumMeterResult;

constexpr int kWidth = 800, kHeight = 300;

// A noisy falling spectrum that changes from frame to frame.
void fill(Result& r, uint32_t& seed) {
  for (auto& a : r.spectra) {
    for (size_t i = 0; i < a.size(); ++i) {
      seed = seed * 1664525u + 1013904223u;
      const float db = -30.0f - 40.0f * float(i) / float(a.size()) - 20.0f * float(seed >> 8) / float(1u << 24);
      a[i] = std::pow(10.0f, db / 20.0f);
    }
  }
}

// Arguments: FFT size; display 0 line, 1 filled, 2 stereo width, 3 bands.
void BM_SpectrumViewRepaint(benchmark::State& state) {
  const int fftSize = int(state.range(0));
  const int display = int(state.range(1));
  std::unique_ptr<UI::Canvas> canvas(new UI::Canvas("Bench", 1, 1, "", "UI/Layout"));
  auto* frame = new UI::Frame(canvas.get(), UI::Point(0, 0), UI::Rect(0, kWidth - 1, 0, kHeight - 1));
  TestSupport::TestElementHost host(String("Bench Host"), 8192);
  {
    Meter meter(&host, ::DSP::kChannelConfigStereo, 0, 48000.0f);
    meter.SetBoolParam(::DSP::kUIThread, Meter::kShowPeakHold, true);
    meter.SetBoolParam(::DSP::kUIThread, Meter::kFill, display == 1);
    meter.SetEnumParam(::DSP::kUIThread, Meter::kDisplayMode, display == 2 ? 6u : 0u);
    meter.SetEnumParam(::DSP::kUIThread, Meter::kType, display == 3 ? unsigned(Meter::kThirdOctave) : 0u);
    auto* view = new UI::TavroSpectrumUI(frame, nullptr, "Spectrum", &meter, nullptr, 48000.0f, nullptr);
    view->setBounds(0, 0, kWidth, kHeight);
    UI::MemoryDrawContext dc("Bench");
    dc.setSize(UI::Size(kWidth, kHeight), 1.0f);
    dc.setOrigin(UI::Point(0, 0));
    dc.setClip(UI::Rect(0, kWidth - 1, 0, kHeight - 1));
    Result record;
    for (auto& a : record.spectra) a.assign(Ormelin::DSP::Meter::SpectrumMeter::kMaxOutputs, 0.0f);
    record.fftSize = fftSize;
    record.count = display == 3 ? 32 : fftSize / 2 + 1;
    uint32_t seed = 1;
    std::vector<Result> frames(8, record);
    for (auto& f : frames) fill(f, seed);
    size_t k = 0;
    for (auto _ : state) {
      Result* r = &frames[k++ % frames.size()];
      meter.resultSignal(&meter, std::vector<Result*>{r});
      dc.fillRect(UI::Rect(0, kWidth - 1, 0, kHeight - 1), 1, 0xFF101418u, 255);
      view->draw(dc);
      benchmark::ClobberMemory();
    }
    state.counters["droppedPoints"] = double(view->droppedPoints);
    delete view;
  }
  delete frame;
}

BENCHMARK(BM_SpectrumViewRepaint)
    ->ArgNames({"points", "display"})
    ->ArgsProduct({{4096, 8192}, {0, 1, 2, 3}})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
