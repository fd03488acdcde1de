// The metering plug-in's loudness history meter, 980 by 300: the intake of
// one delivered batch (8 results of 512 samples at 48 kHz) into a history
// that keeps filling and halving, rebuilding the traces of a full history
// (3571 points, all three traces crossing the target), and drawing the meter
// with those traces. Figures are microseconds; each has to fit well inside
// one 60 Hz display tick (16.7 ms). heapCalls counts the heap calls of the
// measured calls themselves (the subscription's own delivery is not in it).
#include <benchmark/benchmark.h>

#include <cmath>
#include <deque>
#include <memory>
#include <vector>

#include "TsBase/Util/ConfigFile.h"
#include "Varnel/plugin/src/VarnelPlugin/DSP/HudState.h"
#include "Varnel/plugin/src/VarnelPlugin/DSP/Meters/LevelMeter.h"
#include "Varnel/plugin/src/VarnelPlugin/DSP/Varnel.h"
#include "Varnel/plugin/src/VarnelPlugin/UI/Loudness/LoudnessHistoryMeter.h"
#include "controller/Param.h"
#include "tests/support/HeapCounter.h"
#include "tests/support/TestElementHost.h"
#include "ui/core/Canvas.h"
#include "ui/core/Frame.h"
#include "ui/graphics/MemoryDrawContext.h"

namespace {

using Ormelin::DSP::Meter::Level::Level;
using Ormelin::DSP::Meter::Level::LevelResult;
using UI::Varnel::LoudnessHistory;
using UI::Varnel::LoudnessHistoryMeter;
using UI::Varnel::LoudnessPoint;
using TestSupport::HeapCounter;

constexpr int kWidth = 980, kHeight = 300;

float power(double lufs) { return float(std::pow(10.0, lufs / 10.0)); }

// A meter on its own elements, all traces on, target -23 LUFS.
struct Rig {
  Rig() {
    canvas.reset(new UI::Canvas("Bench", 1, 1, "", "UI/Layout"));
    frame = new UI::Frame(canvas.get(), UI::Point(0, 0), UI::Rect(0, kWidth - 1, 0, kHeight - 1));
    for (unsigned i = 0; i < 3; ++i)
      state.GetControllerSet()->getBoolController(String("LoudnessHistory Trace %1 Enabled").Arg(int(i)))->set(true);
    level.GetControllerSet()->getFloatController(String("Loudness Target"))->set(-23.0f);
    LoudnessHistoryMeter::Services services;
    services.global = &global;
    services.state = &state;
    services.preferences = &preferences;
    services.transportState = []() { return 2; };
    meter = new LoudnessHistoryMeter(frame, nullptr, String("Loudness History Meter"), &level, services);
    meter->setBounds(0, 0, kWidth, kHeight);
  }
  ~Rig() {
    delete meter;
    delete frame;
  }
  // A full history: a swell around the target, one point per 1/4 s.
  void fill() {
    std::vector<LoudnessPoint> points(LoudnessHistory::kCapacity);
    for (size_t k = 0; k < points.size(); ++k) {
      const double t = double(k) / 50.0;
      points[k].length = 512;
      points[k].time = uint64_t(k) * 12000u;
      points[k].values[0] = power(-23.0 + 12.0 * std::sin(t * 3.1));
      points[k].values[1] = power(-23.0 + 8.0 * std::sin(t));
      points[k].values[2] = power(-30.0 + 10.0 * double(k) / double(points.size()));
    }
    meter->history().assign(points, 0.25f, uint64_t(points.size()) * 12000u);
    meter->onZoomOutClicked();
    meter->rebuildTraces();
  }

  std::unique_ptr<UI::Canvas> canvas;
  UI::Frame* frame = nullptr;
  TestSupport::TestElementHost host{String("Bench Host"), 1024};
  DSP::Varnel::Varnel global{&host, DSP::kChannelConfigStereo, 48000.0f};
  DSP::HudState::HudState state{&host, DSP::kChannelConfigStereo, 48000.0f};
  Level level{&host,  DSP::kChannelConfigStereo,   String("Input/Output Level"), 2,
              false,  48000.0f,                    -24.0f,
              6,      false,                       checked_value<bool>(true),
              checked_value<bool>(true), checked_value<bool>(true), checked_value<bool>(true)};
  Util::ConfigFile preferences{String("com.tessaly.loudness-history-bench")};
  LoudnessHistoryMeter* meter = nullptr;
};

void BM_LoudnessIntake(benchmark::State& state) {
  Rig rig;
  std::vector<LevelResult> records(8);
  std::vector<LevelResult*> batch;
  for (LevelResult& r : records) batch.push_back(&r);
  uint64_t stamp = 0;
  unsigned heap = 0;
  uint64_t batches = 0;
  for (auto _ : state) {
    for (LevelResult& r : records) {
      r.frames = 512;
      r.samplePosition = stamp;
      const double t = double(stamp) / 48000.0;
      r.values = {power(-23.0 + 10.0 * std::sin(t)), power(-23.0 + 6.0 * std::sin(t * 0.3)), power(-24.0)};
      stamp += 512;
    }
    HeapCounter::Begin();
    rig.meter->appendResults(batch);
    heap += HeapCounter::End();
    ++batches;
  }
  state.counters["points"] = double(rig.meter->getHistory().points().size());
  state.counters["heapCalls"] = double(heap) / double(batches ? batches : 1);
}

void BM_LoudnessRebuildTraces(benchmark::State& state) {
  Rig rig;
  rig.fill();
  unsigned heap = 0;
  uint64_t n = 0;
  for (auto _ : state) {
    HeapCounter::Begin();
    rig.meter->rebuildTraces();
    heap += HeapCounter::End();
    ++n;
    benchmark::ClobberMemory();
  }
  state.counters["points"] = double(rig.meter->getHistory().points().size());
  state.counters["heapCalls"] = double(heap) / double(n ? n : 1);
}

void BM_LoudnessDraw(benchmark::State& state) {
  Rig rig;
  rig.fill();
  UI::MemoryDrawContext dc("Bench");
  dc.setSize(UI::Size(kWidth, kHeight), 1.0f);
  dc.setOrigin(UI::Point(0, 0));
  dc.setClip(UI::Rect(0, kWidth - 1, 0, kHeight - 1));
  for (auto _ : state) {
    dc.fillRect(UI::Rect(0, kWidth - 1, 0, kHeight - 1), 1, 0xFF101418u, 255);
    rig.meter->draw(dc);
    benchmark::ClobberMemory();
  }
  state.counters["points"] = double(rig.meter->getHistory().points().size());
}

BENCHMARK(BM_LoudnessIntake)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoudnessRebuildTraces)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoudnessDraw)->Unit(benchmark::kMicrosecond);

}  // namespace
