// One frame of the difference spectrum 1000 columns wide and 300 high: the
// first meter's curve over the difference fill (the scan of 4097 bins, the
// colour history, the smoothing of four byte planes and one line per
// column), into a memory draw context at backing scale 1 and 2. The second
// argument picks the spectra: 0 the third spectrum 20 dB above the second in
// every bin (every column filled), 1 alternating bands of 0 and 12 dB.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "dsp/meters/SpectrumMeter.h"
#include "tests/support/TestElementHost.h"
#include "ui/cocoa/NativeView.h"
#include "ui/core/Canvas.h"
#include "ui/core/Frame.h"
#include "ui/core/Window.h"
#include "ui/graphics/MemoryDrawContext.h"
#include "ui/views/analysis/DifferenceSpectrum.h"

namespace {

using DSP::Meter::SpectrumMeter::Spectrum;
using DSP::Meter::SpectrumMeter::SpectrumMeterResult;

constexpr int kWidth = 1000, kHeight = 300;
constexpr unsigned kFFTSize = 8192, kBins = kFFTSize / 2 + 1;

std::unique_ptr<Spectrum> makeMeter(DSP::ElementHost& host, const char* stream) {
  Spectrum::StreamName name;
  name.name = String(stream);
  name.use = true;
  return std::unique_ptr<Spectrum>(new Spectrum(&host, DSP::kChannelConfigStereo, 0, name, 48000.0f));
}

void deliver(Spectrum& meter, uint32_t frameNumber, const std::vector<float>& values) {
  SpectrumMeterResult r;
  r.mid = values;
  r.bins = kBins;
  r.fftSize = kFFTSize;
  r.sequence = frameNumber;
  r.source = meter.GetDelegate()->GetHolder();
  std::vector<SpectrumMeterResult*> batch{&r};
  meter.GetDelegate()->GetResultsSignal()(meter.GetDelegate()->GetHolder(), batch);
}

void BM_DifferenceSpectrumDraw(benchmark::State& state) {
  const float scale = float(state.range(0));
  TestSupport::TestElementHost host(String("Bench"), 1024);
  std::unique_ptr<Spectrum> shown = makeMeter(host, "Spectrum"), before = makeMeter(host, "PreExciterSpectrum"),
                            after = makeMeter(host, "PostExciterSpectrum");
  UI::Canvas canvas("Bench", 1, 1, "", "UI/Layout");
  canvas.setKeyWindowTracking(false);
  UI::Native::NativeView view(nullptr);
  auto* frame = new UI::Frame(&canvas, UI::Point(0, 0), UI::Rect(0, kWidth - 1, 0, kHeight - 1));
  frame->attachNativeView(&view, nullptr);
  auto* root = new UI::Window(frame, nullptr, "Root");
  root->setBounds(0, 0, kWidth, kHeight);
  auto* v = new UI::DifferenceSpectrum(frame, root, "Bench Difference Spectrum 0", 48000.0f, shown.get(), before.get(),
                                       after.get(), nullptr, nullptr);
  v->setBounds(0, 0, kWidth, kHeight);

  std::vector<float> curve(kBins), reference(kBins), compared(kBins);
  for (unsigned k = 0; k < kBins; ++k) {
    curve[k] = 0.3f / std::sqrt(1.0f + float(k)) * (1.0f + 0.5f * std::sin(0.05f * float(k)));
    reference[k] = curve[k] * 0.5f;
    const bool raised = state.range(1) == 0 || (k / 64) % 2 == 1;
    compared[k] = reference[k] * (raised ? (state.range(1) == 0 ? 10.0f : 4.0f) : 1.0f);
  }
  deliver(*shown, 1, curve);
  deliver(*before, 1, reference);
  deliver(*after, 1, compared);

  UI::MemoryDrawContext dc("Bench");
  dc.setSize(UI::Size(kWidth, kHeight), scale);
  dc.setOrigin(UI::Point(0, 0));
  dc.setClip(UI::Rect(0, kWidth - 1, 0, kHeight - 1));
  for (auto _ : state) {
    dc.fillRect(UI::Rect(0, kWidth - 1, 0, kHeight - 1), 1, 0xFF202020u, 255);
    v->draw(dc);
    benchmark::ClobberMemory();
  }
  state.counters["columns"] = kWidth;
  state.counters["bins"] = kBins;
  delete root;
  frame->attachNativeView(nullptr, nullptr);
  delete frame;
}

}  // namespace

BENCHMARK(BM_DifferenceSpectrumDraw)
    ->ArgNames({"scale", "spectra"})
    ->Args({1, 0})
    ->Args({2, 0})
    ->Args({1, 1})
    ->Args({2, 1})
    ->Unit(benchmark::kMicrosecond);
