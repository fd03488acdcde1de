// One IO panel tick as the main window's meter timer runs it: new level
// records for both meters, updateMeters (bars, clip texts, readouts), then a
// draw of the whole panel (sliders, readouts, meters, scale marks,
// scanlines), for a stereo and a 24-channel configuration.
#include <benchmark/benchmark.h>

#include <vector>

#include "TsBase/Util/ResourceManager.h"
#include "TsBase/Util/SystemInfo.h"
#include "bench/Fonts.h"
#include "controller/KeyValueCoding.h"
#include "controller/ParamMemory.h"
#include "ui/cocoa/NativeView.h"
#include "ui/core/Canvas.h"
#include "ui/core/Frame.h"
#include "ui/graphics/Font.h"
#include "ui/graphics/MemoryDrawContext.h"
#include "ui/views/meters/IOLevelMeter.h"
#include "ui/views/meters/IOPanel.h"

namespace {

struct Scene {
  explicit Scene(int channelConfig)
      : canvas("Bench", 1, 1, "", "UI/Layout"), dc("Panel") {
    Util::ResourceManager::GetInstance().LoadArchive(Util::Path::GetModuleFolder());
    canvas.createFont(0, bench_fonts::dejaVu(12.0f));
    canvas.setKeyWindowTracking(false);
    frame = new UI::Frame(&canvas, UI::Point(0, 0), UI::Rect(0, 199, 0, 399));
    frame->attachNativeView(&view, nullptr);
    root = new UI::Window(frame, nullptr, "Root");
    root->setBounds(0, 0, 200, 400);

    map[String("Enable")] = static_cast<Controller::BoolParam*>(&enable);
    map[String("Show Peak Hold")] = static_cast<Controller::BoolParam*>(&enable);
    map[String("Peak/RMS Scale Type")] = static_cast<Controller::EnumParam*>(&scaleType);
    map[String("LUFS Scale Type")] = static_cast<Controller::EnumParam*>(&scaleType);
    map[String("LUFS Target Type")] = static_cast<Controller::EnumParam*>(&targetType);
    map[String("Display Type")] = static_cast<Controller::EnumParam*>(&displayType);
    map[String("Gain")] = static_cast<Controller::FloatParam*>(&gain);
    canvas.registerKeyValueObject("Meter", static_cast<Controller::KeyValueCoding*>(&map));

    panel = new UI::IOPanel(frame, root, String(""), []() {}, nullptr, channelConfig);
    const char* gains[] = {"Gain Input Locked Controller", "Gain Input Left Controller", "Gain Output Locked Controller",
                           "Gain Output Left Controller"};
    for (const char* p : gains) panel->setProperty<String>(String(p), String("Meter.Gain"));
    panel->setProperty<String>(String("LUFS Scale Type Controller"), String("Meter.LUFS Scale Type"));
    const char* bindings[][2] = {{"Enable Controller", "Meter.Enable"},
                                 {"Show Peak Hold Controller", "Meter.Show Peak Hold"},
                                 {"Peak/RMS Scale Type Controller", "Meter.Peak/RMS Scale Type"},
                                 {"LUFS Scale Type Controller", "Meter.LUFS Scale Type"},
                                 {"LUFS Target Type Controller", "Meter.LUFS Target Type"},
                                 {"Display Type", "Meter.Display Type"}};
    for (UI::IOLevelMeter* m : {panel->getInputMeter(), panel->getOutputMeter()}) {
      for (auto& b : bindings) m->setProperty<String>(String(b[0]), String(b[1]));
      m->OnLayoutLoaded();
    }
    panel->OnLayoutLoaded();
    dc.setSize(UI::Size(140, 400), 1.0f);
    dc.setOrigin(UI::Point(0, 0));
    dc.setClip(UI::Rect(0, 139, 0, 399));
  }
  ~Scene() {
    delete panel;
    delete root;
    canvas.unregisterKeyValueObject("Meter");
    frame->attachNativeView(nullptr, nullptr);
    delete frame;
  }
  UI::Canvas canvas;
  UI::Native::NativeView view{nullptr};
  UI::Frame* frame = nullptr;
  UI::Window* root = nullptr;
  Controller::BoolParamMemory enable{true};
  Controller::EnumParamMemory scaleType{1, value_range<unsigned int>(0, 4)};
  Controller::EnumParamMemory targetType{0, value_range<unsigned int>(0, 1)};
  Controller::EnumParamMemory displayType{2, value_range<unsigned int>(0, 6)};
  Controller::FloatParamMemory gain{String("dB"), 0.0f, value_range<float>(-144.0f, 10.0f)};
  Controller::KeyValueCodingMap map;
  UI::IOPanel* panel = nullptr;
  UI::MemoryDrawContext dc;
};

void BM_IOPanelTick(benchmark::State& state) {
  const bool wide = state.range(0) != 0;
  Scene scene(wide ? 32 : 1);  // 24 discrete channels, or stereo
  DSP::Meter::Level::LevelResult results[2];
  for (int k = 0; k < 2; ++k) {
    results[k].channels.resize(24);
    for (auto& c : results[k].channels) {
      c.rms = c.heldRMS = c.maxRMS = k ? 0.1f : 0.2f;
      c.peak = c.heldPeak = c.maxPeak = k ? 0.5f : 0.7f;
    }
  }
  unsigned tick = 0;
  for (auto _ : state) {
    std::vector<DSP::Meter::Level::LevelResult*> batch{&results[tick++ & 1]};
    scene.panel->getInputMeter()->onResults(batch, checked_value<unsigned int>());
    scene.panel->getOutputMeter()->onResults(batch, checked_value<unsigned int>());
    scene.panel->updateMeters();
    scene.panel->draw(scene.dc);
    benchmark::ClobberMemory();
  }
  state.SetLabel(wide ? "24 channels" : "stereo");
}
BENCHMARK(BM_IOPanelTick)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
