// The metering plug-in's scrolling spectrogram in 3D ("High": a mesh of up
// to 1024 × 512 vertices, 4 samples) on the off-screen OpenGL implementation
// (llvmpipe): a spectrum column of the own meter taken in at FFT 8192; the
// same write into 1 and 8 planes of the renderer (the worst load is 8 planes
// of 1500 columns a second, 667 µs a column for all eight); one display tick
// with its picture at the editor's default size and at 1920 × 1080; and one
// drag step of the camera, which rebuilds both axes, against a redraw of an
// unchanged view.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "TsBase/Util/ResourceManager.h"
#include "TsBase/Util/SystemInfo.h"
#include "Varnel/plugin/src/VarnelPlugin/DSP/HudState.h"
#include "Varnel/plugin/src/VarnelPlugin/DSP/Varnel.h"
#include "Varnel/plugin/src/VarnelPlugin/UI/Spectrogram/ScrollingSpectrogram.h"
#include "Varnel/plugin/src/VarnelPlugin/UI/Spectrogram/ScrollingSpectrogram3DRenderer.h"
#include "tests/support/TestElementHost.h"
#include "ui/cocoa/NativeView.h"
#include "ui/core/Canvas.h"
#include "ui/core/Frame.h"
#include "ui/core/UIClock.h"

namespace {

using Meter = Ormelin::DSP::Meter::StreamingSpectrogram::StreamingSpectrogram;
using Result = Ormelin::DSP::Meter::StreamingSpectrogram::StreamingSpectrogramMeterResult;

const unsigned kFFT = 8192;
const unsigned kBins = kFFT / 2 + 1;

struct Rig {
  Rig(int width, int height)
      : canvas(new UI::Canvas("Bench", 1, 1, "", "UI/Layout")),
        frame(new UI::Frame(canvas.get(), UI::Point(0, 0), UI::Rect(0, width - 1, 0, height - 1))),
        host(String("Bench Host"), 8192),
        global(&host, ::DSP::kChannelConfigStereo, 48000.0f),
        state(&host, ::DSP::kChannelConfigStereo, 48000.0f),
        meter(&host, ::DSP::kChannelConfigStereo, nullptr, 48000.0f) {
    Util::ResourceManager::GetInstance().LoadArchive(Util::Path::GetModuleFolder());
    frame->attachNativeView(&view, nullptr);
    state.SetBoolParam(::DSP::kUIThread, DSP::HudState::HudState::kSpectrogramIs2D, false);
    state.SetEnumParam(::DSP::kUIThread, DSP::HudState::HudState::kRenderQuality, 0);
    state.SetEnumParam(::DSP::kUIThread, DSP::HudState::HudState::kScrollSpeed, 5);
    meter.SetEnumParam(::DSP::kUIThread, Meter::kFFTSize, 4);
    widget = new UI::ScrollingSpectrogram(frame, nullptr, &global, &meter, &state);
    widget->setBounds(0, 0, width, height);
    widget->createView();
    if (widget->getView()) widget->getView()->addToSuperview(&view);
    result.column.resize(kBins);
    result.positionValid = true;
    result.samplesPerColumn = kFFT / 4;
    batch.push_back(&result);
  }
  ~Rig() {
    delete widget;
    frame->attachNativeView(nullptr, nullptr);
    delete frame;
  }
  UI::ScrollingSpectrogram3DRenderer* renderer() const {
    return dynamic_cast<UI::ScrollingSpectrogram3DRenderer*>(widget->getRenderer());
  }
  // The next column: a noisy falling spectrum.
  void fillColumn(std::vector<float>& column) {
    for (size_t i = 0; i < column.size(); ++i) {
      seed = seed * 1664525u + 1013904223u;
      column[i] = -30.0f - 60.0f * float(i) / float(kBins) - 20.0f * float(seed >> 8) / float(1u << 24);
    }
  }
  void next() {
    fillColumn(result.column);
    result.position = position;
    position += kFFT / 4;
    widget->onResults(&meter, batch);
  }

  std::unique_ptr<UI::Canvas> canvas;
  UI::Frame* frame;
  UI::Native::NativeView view{nullptr};
  TestSupport::TestElementHost host;
  DSP::Varnel::Varnel global;
  DSP::HudState::HudState state;
  Meter meter;
  UI::ScrollingSpectrogram* widget = nullptr;
  Result result;
  std::vector<Result*> batch;
  int64_t position = 0;
  uint32_t seed = 1;
};

// One column of the own meter through onResults into the 3D renderer.
void BM_Spectrogram3DColumn(benchmark::State& state) {
  Rig rig(980, 620);
  if (!rig.renderer()) {
    state.SkipWithError("no 3D renderer");
    return;
  }
  for (auto _ : state) rig.next();
  state.counters["columns"] = double(rig.widget->getTextureSize().first);
  state.counters["rows"] = double(rig.widget->getTextureSize().second);
}
BENCHMARK(BM_Spectrogram3DColumn)->Unit(benchmark::kMicrosecond);

// One column written into each of N planes (normalized magnitudes) of a
// texture of 1125 × 512 (a 120 s "High" history). Argument: planes.
void BM_Spectrogram3DWriteColumn(benchmark::State& state) {
  Rig rig(980, 620);
  UI::ScrollingSpectrogram3DRenderer* r = rig.renderer();
  if (!r || !rig.widget->makeCurrent()) {
    state.SkipWithError("no 3D renderer");
    return;
  }
  const unsigned planes = unsigned(state.range(0));
  r->setTextureSize({1125, 512});
  r->setSpectrumFormat(kFFT, uint64_t(120 * 48000), 1, 48000.0f);
  for (unsigned p = 0; p < planes; ++p) r->addPlane(p);
  const int columns = r->getTextureSize().first;
  std::vector<float> column(kBins);
  rig.fillColumn(column);
  for (float& v : column) v = v / 90.0f + 1.2f;
  uint32_t at = 0;
  for (auto _ : state) {
    for (unsigned p = 0; p < planes; ++p) r->writeColumn(p, at, column);
    at = (at + 1) % uint32_t(columns);
  }
  rig.widget->clearCurrent();
  state.counters["columns"] = double(columns);
}
BENCHMARK(BM_Spectrogram3DWriteColumn)->Arg(1)->Arg(8)->Unit(benchmark::kMicrosecond);

// One 16 ms tick with its column, drawn. Arguments: width, height.
void BM_Spectrogram3DTick(benchmark::State& state) {
  UI::ManualUIClock clock(1000);
  Rig rig(int(state.range(0)), int(state.range(1)));
  if (!rig.renderer()) {
    state.SkipWithError("no 3D renderer");
    return;
  }
  for (int i = 0; i < 300; ++i) {
    rig.next();
    clock.advance(16);
    rig.widget->NonAudioTick();
  }
  for (auto _ : state) {
    rig.next();
    clock.advance(16);
    rig.widget->NonAudioTick();
  }
}
BENCHMARK(BM_Spectrogram3DTick)->Args({980, 620})->Args({1920, 1080})->Unit(benchmark::kMicrosecond);

// A frame after a camera drag step (both axes rebuilt: ticks, labels
// rendered and uploaded) and, for comparison, a frame of an unchanged view.
// Argument: 1 drag step, 0 unchanged.
void BM_Spectrogram3DAxisRebuild(benchmark::State& state) {
  Rig rig(980, 620);
  UI::ScrollingSpectrogram3DRenderer* r = rig.renderer();
  if (!r || !rig.widget->makeCurrent()) {
    state.SkipWithError("no 3D renderer");
    return;
  }
  const bool drag = state.range(0) != 0;
  const UI::SpectrogramMousePoint mouse;
  float angle = 0.5f;
  const int before = r->getFreqAxis().getRebuildCount();
  for (auto _ : state) {
    if (drag) {
      angle += 0.001f;
      const float q[4] = {-std::sin(angle / 2), 0.0f, 0.0f, std::cos(angle / 2)};
      r->setRotation(q);
    }
    r->render(*rig.widget, mouse);
  }
  state.counters["rebuilds"] = double(r->getFreqAxis().getRebuildCount() - before);
  rig.widget->clearCurrent();
}
BENCHMARK(BM_Spectrogram3DAxisRebuild)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

}  // namespace
