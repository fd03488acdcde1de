// The IO level meter: rendering its bar images (one per column and the
// loudness bar, each colour column smoothed) for 24 columns, one colour and
// the three K-System zones; and one meter tick (refresh of new records plus a
// full draw) for stereo and 24 channels.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "controller/KeyValueCoding.h"
#include "controller/ParamMemory.h"
#include "ui/core/Canvas.h"
#include "ui/core/Frame.h"
#include "ui/graphics/MemoryDrawContext.h"
#include "ui/views/meters/IOLevelMeter.h"
#include "ui/views/meters/IOReadoutPanel.h"

namespace {

constexpr int kHeight = 274;

struct Scene {
  explicit Scene(DSP::ChannelConfig layout, int width)
      : canvas("Bench", 1, 1, "", "UI/Layout"),
        frame(new UI::Frame(&canvas, UI::Point(0, 0), UI::Rect(0, width - 1, 0, kHeight - 1))),
        dc("Meter") {
    map[String("Enable")] = static_cast<Controller::BoolParam*>(&enable);
    map[String("Show Peak Hold")] = static_cast<Controller::BoolParam*>(&enable);
    map[String("K-System Scale Type")] = static_cast<Controller::EnumParam*>(&kSystem);
    map[String("LUFS Target Type")] = static_cast<Controller::EnumParam*>(&targetType);
    map[String("Display Type")] = static_cast<Controller::EnumParam*>(&displayType);
    map[String("Peak Target")] = static_cast<Controller::FloatParam*>(&peakTarget);
    map[String("Loudness Target")] = static_cast<Controller::FloatParam*>(&loudnessTarget);
    canvas.registerKeyValueObject("Meter", static_cast<Controller::KeyValueCoding*>(&map));
    const bool groups[8] = {true, true, true, true, true, true, true, true};
    panel = new UI::IOReadoutPanel(frame, nullptr, "I/O Readout Panel", 0, false, groups, 6);
    meter = new UI::IOLevelMeter(frame, nullptr, "Input IOLevelMeter", layout, nullptr, 2, nullptr, panel,
                                 std::make_pair(-96.0f, 0.0f), 0, false, true);
    meter->setBounds(0, 0, width, kHeight);
    const char* bindings[][2] = {{"Enable Controller", "Meter.Enable"},
                                 {"Show Peak Hold Controller", "Meter.Show Peak Hold"},
                                 {"K-System Scale Type Controller", "Meter.K-System Scale Type"},
                                 {"LUFS Target Type Controller", "Meter.LUFS Target Type"},
                                 {"Peak Target Controller", "Meter.Peak Target"},
                                 {"Loudness Target Controller", "Meter.Loudness Target"},
                                 {"Display Type", "Meter.Display Type"}};
    for (auto& b : bindings) meter->setProperty<String>(String(b[0]), String(b[1]));
    meter->OnLayoutLoaded();
    dc.setSize(UI::Size(width, kHeight), 1.0f);
    dc.setOrigin(UI::Point(0, 0));
    dc.setClip(UI::Rect(0, width - 1, 0, kHeight - 1));
  }
  ~Scene() {
    delete meter;
    delete panel;
    canvas.unregisterKeyValueObject("Meter");
    delete frame;
  }
  UI::Canvas canvas;
  UI::Frame* frame;
  Controller::BoolParamMemory enable{true};
  Controller::EnumParamMemory kSystem{1, value_range<unsigned int>(0, 2)};
  Controller::EnumParamMemory targetType{0, value_range<unsigned int>(0, 1)};
  Controller::EnumParamMemory displayType{2, value_range<unsigned int>(0, 6)};
  Controller::FloatParamMemory peakTarget{String("dB"), 0.0f, value_range<float>(-20.0f, 0.0f)};
  Controller::FloatParamMemory loudnessTarget{String("LUFS"), -23.0f, value_range<float>(-46.0f, 0.0f)};
  Controller::KeyValueCodingMap map;
  UI::IOReadoutPanel* panel;
  UI::IOLevelMeter* meter;
  UI::MemoryDrawContext dc;
};

// setRangeIndex is the zoom step: scale, zones, then every image rendered.
void BM_RenderBarImages24(benchmark::State& state) {
  Scene scene(32, 24 * 12);  // 24 discrete channels
  if (state.range(0)) scene.displayType.set(3);
  for (auto _ : state) {
    scene.meter->setRangeIndex(1);
    benchmark::ClobberMemory();
  }
  state.SetLabel(state.range(0) ? "K-System zones" : "one colour");
  state.SetItemsProcessed(state.iterations() * 25);  // images
}
BENCHMARK(BM_RenderBarImages24)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// New records every tick, alternating levels: refresh (pixels, clip texts,
// readouts) and a draw of the whole meter.
void BM_MeterTick(benchmark::State& state) {
  const bool wide = state.range(0) != 0;
  Scene scene(wide ? 32 : 1, wide ? 24 * 12 : 24);
  DSP::Meter::Level::LevelResult results[2];
  for (int k = 0; k < 2; ++k)
    for (auto& c : results[k].channels) {
      c.rms = k ? 0.1f : 0.2f;
      c.peak = c.heldPeak = c.maxPeak = k ? 0.5f : 0.7f;
    }
  unsigned tick = 0;
  for (auto _ : state) {
    std::vector<DSP::Meter::Level::LevelResult*> batch{&results[tick++ & 1]};
    scene.meter->onResults(batch, checked_value<unsigned int>());
    scene.meter->refresh();
    scene.meter->draw(scene.dc);
    benchmark::ClobberMemory();
  }
  state.SetLabel(wide ? "24 channels" : "stereo");
}
BENCHMARK(BM_MeterTick)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
