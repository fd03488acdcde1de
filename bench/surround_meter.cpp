// The metering plug-in's surround meter with a 5.1 input: one batch of
// surround records taken through the level element's stream (each record
// recomputes the 360-point shape; the newest places the dot), and a full
// repaint with every correlation band. Figures are microseconds per batch or
// per frame, against a 16 ms display tick; heapCalls counts the heap calls
// of one batch or one frame.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "Varnel/plugin/src/VarnelPlugin/DSP/HudState.h"
#include "Varnel/plugin/src/VarnelPlugin/UI/SoundField/SurroundMeter.h"
#include "bench/Fonts.h"
#include "tests/support/HeapCounter.h"
#include "tests/support/TestElementHost.h"
#include "ui/core/Canvas.h"
#include "ui/core/Frame.h"
#include "ui/graphics/MemoryDrawContext.h"

namespace {

using Ormelin::DSP::Meter::Level::Level;
using Ormelin::DSP::Meter::Level::SurroundResult;
using Ormelin::DSP::Meter::Phase::CorrelationResult;
using Ormelin::DSP::Meter::Phase::Phase;

constexpr ::DSP::ChannelConfig k51 = 6;

struct Rig {
  explicit Rig(int side)
      : canvas(new UI::Canvas("Bench", 1, 1, "", "UI/Layout")),
        frame(new UI::Frame(canvas.get(), UI::Point(0, 0), UI::Rect(0, side - 1, 0, side - 1))),
        level(&host, k51, String("Input/Output Level"), 2, false, 48000.0f, -24.0f, 6, false,
              checked_value<bool>(true), checked_value<bool>(true), checked_value<bool>(true),
              checked_value<bool>(true)),
        phase(&host, k51, String("Phase"), 48000.0f),
        state(&host, k51, 48000.0f) {
    for (unsigned f = 0; f < 3; ++f) canvas->createFont(f, bench_fonts::dejaVu(f == 2 ? 8.0f : 10.0f));
    state.GetControllerSet()->getBoolController(String("Is Panel Maximized"))->set(true);
    state.GetControllerSet()->getEnumController(String("Maximized Panel"))->set(1);
    meter = new UI::SurroundMeter(frame, nullptr, String("Surround Meter"), &level, &phase, &state);
    meter->setBounds(0, 0, side, side);
  }
  ~Rig() {
    delete meter;
    delete frame;
  }
  // Records with moving levels, in element order (L R C LFE Ls Rs).
  void fill(std::vector<SurroundResult>& records, uint32_t& seed) {
    for (auto& r : records)
      for (unsigned c = 0; c < 6; ++c) {
        seed = seed * 1664525u + 1013904223u;
        r.values[c] = std::pow(10.0f, (-40.0f * float(seed >> 8) / float(1u << 24)) / 20.0f);
      }
  }
  void correlate() {
    std::vector<CorrelationResult> made;
    const float values[] = {0.8f, -0.3f, -0.6f, 0.2f, -1.0f, 0.0f};
    const unsigned pairs[][2] = {{0, 1}, {0, 2}, {1, 2}, {1, 5}, {4, 5}, {0, 4}};
    for (unsigned i = 0; i < 6; ++i) {
      CorrelationResult r;
      r.channelA = pairs[i][0];
      r.channelB = pairs[i][1];
      r.value = values[i];
      made.push_back(r);
    }
    std::vector<CorrelationResult*> batch;
    for (auto& r : made) batch.push_back(&r);
    phase.GetCorrelationDelegate().resultSignal(&phase, batch);
  }
  void deliver(std::vector<SurroundResult*>& batch) { level.GetSurroundDelegate().resultSignal(&level, batch); }

  std::unique_ptr<UI::Canvas> canvas;
  UI::Frame* frame;
  TestSupport::TestElementHost host{String("Bench Host"), 1024};
  Level level;
  Phase phase;
  DSP::HudState::HudState state;
  UI::SurroundMeter* meter = nullptr;
};

// Argument: records per batch (about 94 a second at 48 kHz in 512-frame
// blocks: 2 to 3 per 30 Hz tick; 16 after a stall).
void BM_SurroundBatch(benchmark::State& state) {
  Rig rig(200);
  std::vector<SurroundResult> records(size_t(state.range(0)));
  std::vector<SurroundResult*> batch;
  for (auto& r : records) batch.push_back(&r);
  uint32_t seed = 1;
  rig.fill(records, seed);
  rig.deliver(batch);
  unsigned heap = 0;
  for (auto _ : state) {
    state.PauseTiming();
    rig.fill(records, seed);
    state.ResumeTiming();
    TestSupport::HeapCounter::Begin();
    rig.deliver(batch);
    heap = TestSupport::HeapCounter::End();
    benchmark::ClobberMemory();
  }
  state.counters["heapCalls"] = double(heap);
}

// Argument: the meter's side in pixels.
void BM_SurroundRepaint(benchmark::State& state) {
  const int side = int(state.range(0));
  Rig rig(side);
  std::vector<SurroundResult> records(3);
  std::vector<SurroundResult*> batch;
  for (auto& r : records) batch.push_back(&r);
  uint32_t seed = 7;
  rig.fill(records, seed);
  rig.correlate();
  rig.deliver(batch);
  UI::MemoryDrawContext dc("Bench");
  dc.setSize(UI::Size(side, side), 1.0f);
  dc.setOrigin(UI::Point(0, 0));
  dc.setClip(UI::Rect(0, side - 1, 0, side - 1));
  rig.meter->draw(dc);
  unsigned heap = 0;
  for (auto _ : state) {
    dc.fillRect(UI::Rect(0, side - 1, 0, side - 1), 1, 0xFF202020u, 255);
    TestSupport::HeapCounter::Begin();
    rig.meter->draw(dc);
    heap = TestSupport::HeapCounter::End();
    benchmark::ClobberMemory();
  }
  state.counters["heapCalls"] = double(heap);
}

BENCHMARK(BM_SurroundBatch)->ArgName("records")->Arg(1)->Arg(3)->Arg(16)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SurroundRepaint)->ArgName("side")->Arg(169)->Arg(400)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace
