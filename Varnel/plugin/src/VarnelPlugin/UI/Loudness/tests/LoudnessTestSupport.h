#pragma once

// A loudness history meter on the level element of a test host that records
// parameter gestures, with the plug-in's "Global" and "State" elements, a
// preferences domain of its own and a transport state the test sets.

#include <cmath>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "TsBase/Util/ConfigFile.h"
#include "Varnel/plugin/src/VarnelPlugin/DSP/HudState.h"
#include "Varnel/plugin/src/VarnelPlugin/DSP/Meters/LevelMeter.h"
#include "Varnel/plugin/src/VarnelPlugin/DSP/Varnel.h"
#include "Varnel/plugin/src/VarnelPlugin/UI/Loudness/LoudnessHistoryMeter.h"
#include "controller/Param.h"
#include "tests/support/TestElementHost.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace loudness_test {

using Ormelin::DSP::Meter::Level::Level;
using Ormelin::DSP::Meter::Level::LevelResult;
using UI::Varnel::LoudnessHistoryMeter;

// The gestures of every element on it, as "begin NAME" and "end NAME".
class GestureHost : public TestSupport::TestElementHost {
 public:
  using TestElementHost::TestElementHost;
  void BeginParamGesture(DSP::Element*, const String& param) override { events.push_back("begin " + param.StdString()); }
  void EndParamGesture(DSP::Element*, const String& param) override { events.push_back("end " + param.StdString()); }
  std::vector<std::string> events;
};

// A power whose loudness is the given LUFS.
inline float power(double lufs) { return float(std::pow(10.0, lufs / 10.0)); }

class MeterFixture : public widget_test::WidgetFixture {
 protected:
  MeterFixture() {
    useTestFonts();
    services.global = &global;
    services.state = &state;
    services.preferences = &preferences;
    services.transportState = [this]() { return transport; };
    // The domain outlives the test: each starts from the default scale.
    preferences.SetInt(String("LoudnessHistoryMagScaleType"), 0);
  }
  ~MeterFixture() override { delete meter; }

  LoudnessHistoryMeter* make(int width = 400, int height = 300) {
    delete meter;
    meter = new LoudnessHistoryMeter(frame, root, String("Loudness History Meter"), &level, services);
    meter->setBounds(0, 0, width, height);
    return meter;
  }

  // n results of `length` samples from `stamp` on, each with the given powers.
  std::vector<LevelResult*> batch(unsigned n, uint64_t stamp, int32_t length, float m, float s, float i) {
    std::vector<LevelResult*> out;
    for (unsigned k = 0; k < n; ++k) {
      records.emplace_back();
      LevelResult& r = records.back();
      r.frames = length;
      r.samplePosition = stamp + uint64_t(k) * uint64_t(length > 0 ? length : 0);
      r.values = {m, s, i};
      out.push_back(&r);
    }
    return out;
  }
  // A batch as the level element delivers it on the UI thread.
  void deliver(const std::vector<LevelResult*>& results) { level.GetLoudnessDelegate().resultSignal(&level, results); }

  Controller::BoolParam* levelBool(const char* n) { return level.GetControllerSet()->getBoolController(String(n)); }
  Controller::FloatParam* levelFloat(const char* n) { return level.GetControllerSet()->getFloatController(String(n)); }
  Controller::BoolParam* stateBool(const char* n) { return state.GetControllerSet()->getBoolController(String(n)); }
  Controller::FloatParam* stateFloat(const char* n) { return state.GetControllerSet()->getFloatController(String(n)); }
  Controller::EnumParam* stateEnum(const char* n) { return state.GetControllerSet()->getEnumController(String(n)); }
  Controller::BoolParam* globalBool(const char* n) { return global.GetControllerSet()->getBoolController(String(n)); }

  GestureHost host{String("Loudness history test"), 1024};
  DSP::Varnel::Varnel global{&host, DSP::kChannelConfigStereo, 48000.0f};
  DSP::HudState::HudState state{&host, DSP::kChannelConfigStereo, 48000.0f};
  Level level{&host,  DSP::kChannelConfigStereo,   String("Input/Output Level"), 2,
              false,  48000.0f,                    -24.0f,
              6,      false,                       checked_value<bool>(true),
              checked_value<bool>(true), checked_value<bool>(true), checked_value<bool>(true)};
  Util::ConfigFile preferences{String("com.tessaly.loudness-history-test")};
  int transport = 2;
  LoudnessHistoryMeter::Services services;
  LoudnessHistoryMeter* meter = nullptr;
  std::deque<LevelResult> records;
};

}  // namespace loudness_test
