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
#include <vector>

#include "Varnel/plugin/src/VarnelPlugin/UI/Spectrogram/ScrollingSpectrogram3DRenderer.h"
#include "bench/SpectrogramBenchRig.h"
#include "ui/core/UIClock.h"

namespace {

const unsigned kFFT = 8192;
const unsigned kBins = kFFT / 2 + 1;

// "High" 3D at FFT 8192.
struct Rig : BenchSupport::SpectrogramRig {
  static Options options() {
    Options o;
    o.is2D = false;
    o.fftSize = kFFT;
    o.fftSizeParam = 4u;
    o.renderQuality = 0u;
    return o;
  }
  Rig(int width, int height) : SpectrogramRig(width, height, options()) {}
  UI::ScrollingSpectrogram3DRenderer* renderer() const {
    return dynamic_cast<UI::ScrollingSpectrogram3DRenderer*>(widget->getRenderer());
  }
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
