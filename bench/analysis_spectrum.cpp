// One frame of the spectrum view 800 by 300: a result taken (onResults, the
// map rebuilt only when the layout changes) and the repaint that follows
// (curve with range lines and peak hold, or the bands), at backing scale 1
// and 2, for the meter's FFT sizes and each spectrum type. Beside it, the
// stroke of an 800-point polyline alone on the same context. Both clear the
// context first. Figures are microseconds per frame; a frame has to fit
// well inside one 60 Hz display tick (16.7 ms).
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "controller/Param.h"
#include "dsp/meters/SpectrumMeter.h"
#include "tests/support/TestElementHost.h"
#include "ui/core/Canvas.h"
#include "ui/core/Frame.h"
#include "ui/core/Window.h"
#include "ui/graphics/AGGInlineRenderer.h"
#include "ui/graphics/MemoryDrawContext.h"
#include "ui/views/analysis/SpectrumUI.h"

namespace {

using DSP::Meter::SpectrumMeter::Spectrum;
using DSP::Meter::SpectrumMeter::SpectrumMeterResult;

constexpr int kWidth = 800, kHeight = 300;
const unsigned kBandEdges[] = {0, 32, 26, 11};

struct Scene {
  Scene(float scale)
      : canvas(new UI::Canvas("Bench", 1, 1, "", "UI/Layout")),
        frame(new UI::Frame(canvas.get(), UI::Point(0, 0), UI::Rect(0, kWidth - 1, 0, kHeight - 1))),
        host(String("Bench Host"), 8192),
        dc("Bench") {
    root = new UI::Window(frame, nullptr, "Root");
    root->setBounds(0, 0, kWidth, kHeight);
    dc.setSize(UI::Size(kWidth, kHeight), scale);
    dc.setOrigin(UI::Point(0, 0));
    dc.setClip(UI::Rect(0, kWidth - 1, 0, kHeight - 1));
  }
  ~Scene() {
    delete root;
    meter.reset();
    delete frame;
  }
  void clear() { dc.fillRect(UI::Rect(0, kWidth - 1, 0, kHeight - 1), 1, 0xFF101418u, 255); }

  std::unique_ptr<UI::Canvas> canvas;
  UI::Frame* frame;
  UI::Window* root = nullptr;
  TestSupport::TestElementHost host;
  std::unique_ptr<Spectrum> meter;
  UI::MemoryDrawContext dc;
};

// A noisy falling spectrum that changes from frame to frame.
void fill(SpectrumMeterResult& r, uint32_t& seed) {
  for (std::vector<float>* ch : {&r.mid, &r.side, &r.left, &r.right}) {
    for (size_t i = 0; i < ch->size(); ++i) {
      seed = seed * 1664525u + 1013904223u;
      const float db = -30.0f - 40.0f * float(i) / float(ch->size()) - 20.0f * float(seed >> 8) / float(1u << 24);
      (*ch)[i] = std::pow(10.0f, db / 20.0f);
    }
  }
}

// Arguments: FFT size, spectrum type (0 "Linear" ... 3 "Full Octave"),
// backing scale.
void BM_SpectrumFrame(benchmark::State& state) {
  const unsigned fftSize = unsigned(state.range(0));
  const unsigned type = unsigned(state.range(1));
  Scene scene(float(state.range(2)));
  scene.meter.reset(new Spectrum(&scene.host, DSP::kChannelConfigStereo, 0, Spectrum::StreamName(), 48000.0f));
  scene.meter->GetControllerSet()->getEnumController("Spectrum Type")->set(type);
  scene.meter->GetControllerSet()->getBoolController("Spectrum Show Peak Hold")->set(true);
  UI::SpectrumUI* view =
      new UI::SpectrumUI(scene.frame, scene.root, "Spectrum", 48000.0f, scene.meter.get(), nullptr, nullptr);
  view->setBounds(0, 0, kWidth, kHeight);
  SpectrumMeterResult r;
  r.fftSize = fftSize;
  r.bins = type == 0 ? fftSize / 2 + 1 : kBandEdges[type];
  for (std::vector<float>* ch : {&r.mid, &r.side, &r.left, &r.right}) ch->assign(fftSize / 2 + 1, 0.0f);
  std::vector<SpectrumMeterResult*> batch{&r};
  uint32_t seed = 1;
  auto* delegate = scene.meter->GetDelegate();
  for (auto _ : state) {
    state.PauseTiming();
    fill(r, seed);
    state.ResumeTiming();
    delegate->GetResultsSignal()(delegate->GetHolder(), batch);
    scene.clear();
    view->draw(scene.dc);
    benchmark::ClobberMemory();
  }
}

void BM_Polyline800(benchmark::State& state) {
  Scene scene(float(state.range(0)));
  std::vector<float> xs(800), ys(800);
  uint32_t seed = 1;
  for (auto _ : state) {
    for (int i = 0; i < 800; ++i) {
      seed = seed * 1664525u + 1013904223u;
      xs[size_t(i)] = float(i) + 0.5f;
      ys[size_t(i)] = 50.0f + 150.0f * float(i) / 800.0f + 40.0f * float(seed >> 8) / float(1u << 24);
    }
    scene.clear();
    UI::AGGInlineRenderer renderer(String("Bench renderer"), &scene.dc);
    renderer.drawPolyline(xs.data(), ys.data(), 800, 0xC880C0FFu, 1.05f, 0.75f);
    benchmark::ClobberMemory();
  }
}

void SpectrumArgs(benchmark::internal::Benchmark* b) {
  for (int scale : {1, 2}) {
    for (int fft : {512, 1024, 2048, 4096, 8192}) b->Args({fft, 0, scale});
    for (int type : {1, 2, 3}) b->Args({4096, type, scale});
  }
}

}  // namespace

BENCHMARK(BM_SpectrumFrame)->Apply(SpectrumArgs)->ArgNames({"fft", "type", "scale"})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Polyline800)->Arg(1)->Arg(2)->ArgNames({"scale"})->Unit(benchmark::kMicrosecond);
