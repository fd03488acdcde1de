// The metering plug-in's scrolling spectrogram in 2D on the off-screen
// OpenGL implementation (llvmpipe): one spectrum column taken in and written
// into the texture ring, and one display tick with its picture drawn and
// read back, at the editor's default size and at 1920 × 1080. Figures are
// microseconds per column and per tick; a tick has to fit well inside its
// 16 ms period. The heap calls of the UI thread in the timed loop are
// counted per column and per tick.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "TsBase/Util/ResourceManager.h"
#include "TsBase/Util/SystemInfo.h"
#include "Varnel/plugin/src/VarnelPlugin/DSP/HudState.h"
#include "Varnel/plugin/src/VarnelPlugin/DSP/Varnel.h"
#include "Varnel/plugin/src/VarnelPlugin/UI/Spectrogram/ScrollingSpectrogram.h"
#include "tests/support/HeapCounter.h"
#include "tests/support/TestElementHost.h"
#include "ui/cocoa/NativeView.h"
#include "ui/core/Canvas.h"
#include "ui/core/Frame.h"
#include "ui/core/UIClock.h"

namespace {

using Meter = Ormelin::DSP::Meter::StreamingSpectrogram::StreamingSpectrogram;
using Result = Ormelin::DSP::Meter::StreamingSpectrogram::StreamingSpectrogramMeterResult;

struct Rig {
  Rig(int width, int height, unsigned scrollSpeed)
      : canvas(new UI::Canvas("Bench", 1, 1, "", "UI/Layout")),
        frame(new UI::Frame(canvas.get(), UI::Point(0, 0), UI::Rect(0, width - 1, 0, height - 1))),
        host(String("Bench Host"), 8192),
        global(&host, ::DSP::kChannelConfigStereo, 48000.0f),
        state(&host, ::DSP::kChannelConfigStereo, 48000.0f),
        meter(&host, ::DSP::kChannelConfigStereo, nullptr, 48000.0f) {
    Util::ResourceManager::GetInstance().LoadArchive(Util::Path::GetModuleFolder());
    frame->attachNativeView(&view, nullptr);
    state.SetBoolParam(::DSP::kUIThread, DSP::HudState::HudState::kSpectrogramIs2D, true);
    state.SetEnumParam(::DSP::kUIThread, DSP::HudState::HudState::kScrollSpeed, scrollSpeed);
    widget = new UI::ScrollingSpectrogram(frame, nullptr, &global, &meter, &state);
    widget->setBounds(0, 0, width, height);
    widget->createView();
    if (widget->getView()) widget->getView()->addToSuperview(&view);
    result.column.resize(2049);
    result.positionValid = true;
    result.samplesPerColumn = 1024;
    batch.push_back(&result);
  }
  ~Rig() {
    delete widget;
    frame->attachNativeView(nullptr, nullptr);
    delete frame;
  }
  // The next column: a noisy falling spectrum.
  void next() {
    for (size_t i = 0; i < result.column.size(); ++i) {
      seed = seed * 1664525u + 1013904223u;
      result.column[i] = -30.0f - 60.0f * float(i) / 2049.0f - 20.0f * float(seed >> 8) / float(1u << 24);
    }
    result.position = position;
    position += 1024;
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

// Arguments: width, height. "Max Info": one texture column per pixel.
void BM_SpectrogramColumn(benchmark::State& state) {
  Rig rig(int(state.range(0)), int(state.range(1)), 5);
  if (!rig.widget->hasRenderer()) {
    state.SkipWithError("no OpenGL renderer");
    return;
  }
  TestSupport::HeapCounter::Begin();
  for (auto _ : state) rig.next();
  const unsigned heap = TestSupport::HeapCounter::End();
  state.counters["columns"] = double(rig.widget->getTextureSize().first);
  state.counters["heap/column"] = double(heap) / double(state.iterations());
}
BENCHMARK(BM_SpectrogramColumn)->Args({980, 620})->Args({1920, 1080})->Unit(benchmark::kMicrosecond);

// One 16 ms tick with the column that arrived in it (the meter's 46.9
// columns per second at 48 kHz come as about one per tick).
void BM_SpectrogramTick(benchmark::State& state) {
  UI::ManualUIClock clock(1000);
  Rig rig(int(state.range(0)), int(state.range(1)), 5);
  if (!rig.widget->hasRenderer()) {
    state.SkipWithError("no OpenGL renderer");
    return;
  }
  for (int i = 0; i < 300; ++i) {  // a filled ring
    rig.next();
    clock.advance(16);
    rig.widget->NonAudioTick();
  }
  TestSupport::HeapCounter::Begin();
  for (auto _ : state) {
    rig.next();
    clock.advance(16);
    rig.widget->NonAudioTick();
  }
  state.counters["heap/tick"] = double(TestSupport::HeapCounter::End()) / double(state.iterations());
}
BENCHMARK(BM_SpectrogramTick)->Args({980, 620})->Args({1920, 1080})->Unit(benchmark::kMicrosecond);

}  // namespace
