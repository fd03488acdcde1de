#pragma once

// A recording curve controller for the filter curve tests: bands of
// parameters in memory that count their gestures and writes, any of them
// left out on request.
#include <memory>
#include <string>
#include <vector>

#include "controller/ParamMemory.h"
#include "dsp/modules/FilterCurveController.h"

namespace curve_test {

// Gesture log of a parameter: "begin", "set", "end" in order.
struct GestureLog {
  std::vector<std::string> events;
  int begins() const { return count("begin"); }
  int ends() const { return count("end"); }
  int sets() const { return count("set"); }
  int count(const char* what) const {
    int n = 0;
    // The comparison adds 1 for a match and 0 otherwise.
    for (const std::string& e : events) n += e == what;
    return n;
  }
};

// Logs a write before handing it to the memory parameter, which stores it. The two gesture
// overrides only log; they leave the grabbed flag alone, although set() depends on it.
class RecordingFloat : public Controller::FloatParamMemory {
 public:
  RecordingFloat(float initial, value_range<float> range) : FloatParamMemory(String(""), initial, range) {}
  void set(const float& v) override {
    log.events.push_back("set");
    // Outside a gesture a write is a fault of the writer.
    if (!grabbed) ++writesOutsideGesture;
    FloatParamMemory::set(v);
  }
  void beginGrab() override { log.events.push_back("begin"); }
  void endGrab() override { log.events.push_back("end"); }
  GestureLog log;
  int writesOutsideGesture = 0;
};

// Logs gestures but not writes, so sets() of this log stays 0; tests read the value itself
// instead.
class RecordingEnum : public Controller::EnumParamMemory {
 public:
  RecordingEnum(unsigned initial, value_range<unsigned> range) : EnumParamMemory(initial, range) {}
  void beginGrab() override { log.events.push_back("begin"); }
  void endGrab() override { log.events.push_back("end"); }
  GestureLog log;
};

struct BandSettings {
  float frequency = 1000.0f;
  float gain = 0.0f;
  float q = 1.0f;
  value_range<float> frequencyRange{20.0f, 20000.0f};
  value_range<float> gainRange{-24.0f, 24.0f};
  value_range<float> qRange{0.1f, 10.0f};
  // A flag that is false leaves the pointer empty, and the band's getter then returns null for
  // that parameter.
  bool hasFrequency = true, hasGain = true, hasQ = true;
  bool hasShape = false;
  unsigned shape = 0;
  // Both ends are valid shapes, so stepping past 16 has to come round to 0.
  value_range<unsigned> shapeRange{0, 16};
  bool hasEnable = false;
  bool enabled = true;
  bool node = true;
};

class StubBand : public Controller::FilterCurveBandController {
 public:
  explicit StubBand(const BandSettings& s) {
    if (s.hasFrequency) frequency.reset(new RecordingFloat(s.frequency, s.frequencyRange));
    if (s.hasGain) gain.reset(new RecordingFloat(s.gain, s.gainRange));
    if (s.hasQ) q.reset(new RecordingFloat(s.q, s.qRange));
    if (s.hasShape) shape.reset(new RecordingEnum(s.shape, s.shapeRange));
    if (s.hasEnable) enable.reset(new Controller::BoolParamMemory(s.enabled));
    node = s.node;
  }
  Controller::FloatParam* getFrequencyParam() override { return frequency.get(); }
  Controller::FloatParam* getGainParam() override { return gain.get(); }
  Controller::FloatParam* getQParam() override { return q.get(); }
  Controller::BoolParam* getEnableParam() override { return enable.get(); }
  Controller::EnumParam* getShapeParam() override { return shape.get(); }
  bool hasNode() override { return node; }
  // Counts the call and still runs the base class's reset, so a test can check both that it
  // happened and what it changed.
  void resetToDefaults() override {
    ++resets;
    FilterCurveBandController::resetToDefaults();
  }
  String getQText(float value) override { return String("Q %1").Arg(String::Number(double(value), 2, 'f')); }
  // Empty unless a test fills it in, like the undo text below; the curve tests then expect the
  // curve's own wording.
  String getFrequencyText(float) override { return frequencyText; }
  String getUndoText(float, float, float) override { return undoText; }
  Controller::FilterCurveDescription getFilterDescription() override { return description; }

  std::unique_ptr<RecordingFloat> frequency, gain, q;
  std::unique_ptr<RecordingEnum> shape;
  std::unique_ptr<Controller::BoolParamMemory> enable;
  bool node = true;
  int resets = 0;
  String frequencyText, undoText;
  Controller::FilterCurveDescription description;
};

class StubController : public Controller::FilterCurveController {
 public:
  StubController() = default;
  explicit StubController(const std::vector<BandSettings>& settings) {
    for (const BandSettings& s : settings) bands.emplace_back(new StubBand(s));
  }
  unsigned getBandCount() override { return unsigned(bands.size()); }
  // The controller keeps ownership. The index is not checked, so it has to be below
  // getBandCount().
  Controller::FilterCurveBandController* getBandController(unsigned i) override { return bands[i].get(); }
  // With ownComposite set, the test's description is returned as it stands; otherwise the base
  // class makes it.
  Controller::FilterCurveDescription getCurveDescription() override {
    return ownComposite ? composite : FilterCurveController::getCurveDescription();
  }
  StubBand& band(unsigned i) { return *bands[i]; }

  std::vector<std::unique_ptr<StubBand>> bands;
  bool ownComposite = false;
  Controller::FilterCurveDescription composite;
};

}  // namespace curve_test
