// The metering plug-in's scrolling spectrogram in 2D on the off-screen
// OpenGL implementation (llvmpipe): one spectrum column taken in and written
// into the texture ring, and one display tick with its picture drawn and
// read back, at the editor's default size and at 1920 × 1080. Figures are
// microseconds per column and per tick; a tick has to fit well inside its
// 16 ms period. The heap calls of the UI thread in the timed loop are
// counted per column and per tick.
#include <benchmark/benchmark.h>

#include "bench/SpectrogramBenchRig.h"
#include "tests/support/HeapCounter.h"
#include "ui/core/UIClock.h"

namespace {

// "Max Info" scrolling: one texture column per pixel.
struct Rig : BenchSupport::SpectrogramRig {
  Rig(int width, int height) : SpectrogramRig(width, height, Options{}) {}
};

// Arguments: width, height. "Max Info": one texture column per pixel.
void BM_SpectrogramColumn(benchmark::State& state) {
  Rig rig(int(state.range(0)), int(state.range(1)));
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
  Rig rig(int(state.range(0)), int(state.range(1)));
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
