#pragma once

// Parameters that record what the curves write, and a frame with the
// product's images whose key-value root "Dyn" publishes them.
#include <cmath>
#include <memory>
#include <vector>

#include "TsBase/Util/SystemInfo.h"
#include "TsBase/Util/ResourceManager.h"
#include "controller/KeyValueCoding.h"
#include "controller/ParamMemory.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace dynamics_test {

// A float parameter that keeps every value it is given (before clamping),
// counts its gesture brackets and clamps into its range as the real ones do.
class RecordingParam : public Controller::FloatParam {
 public:
  RecordingParam(float initial, float lo, float hi) : value_(initial), range_(lo, hi) {}
  void set(const float& v) override {
    given.push_back(v);
    if (!std::isfinite(v)) ++nonFinite;
    const float c = range_.Clamp(v);
    if (c == value_) return;
    value_ = c;
    valueChanged(value_);
  }
  float get() const override { return value_; }
  value_range<float> getRange() const override { return range_; }
  float getDefault() const override { return range_.min; }
  void beginGrab() override { ++begins; }
  void endGrab() override { ++ends; }
  // Sets without recording (test setup).
  void preset(float v) {
    value_ = v;
    valueChanged(value_);
  }
  size_t connections() { return valueChanged.getSignal().num_slots(); }

  std::vector<float> given;
  int nonFinite = 0, begins = 0, ends = 0;

 private:
  float value_;
  value_range<float> range_;
};

// The compressor and limiter parameters of one band, with the module's ranges.
struct BandParams {
  RecordingParam gain{0.0f, -30.0f, 30.0f};
  RecordingParam compRatio{1.0f, 0.5f, 30.0f};
  RecordingParam compThreshold{-10.0f, -128.0f, 0.0f};
  RecordingParam compKnee{0.0f, 0.0f, 30.0f};
  RecordingParam limRatio{10.0f, 0.4f, 30.0f};
  RecordingParam limThreshold{0.0f, -128.0f, 0.0f};
  RecordingParam limKnee{0.0f, 0.0f, 30.0f};
  Controller::EnumParamMemory mode{0u, value_range<unsigned int>(0, 2)};

  std::vector<RecordingParam*> all() {
    return {&gain, &compRatio, &compThreshold, &compKnee, &limRatio, &limThreshold, &limKnee};
  }
  int nonFinite() {
    int n = 0;
    for (RecordingParam* p : all()) n += p->nonFinite;
    return n;
  }
  size_t writes() {
    size_t n = 0;
    for (RecordingParam* p : all()) n += p->given.size();
    return n;
  }
};

class CurveFixture : public widget_test::WidgetFixture {
 protected:
  CurveFixture() {
    // The joint, knee and zoom images come from the program's resource archive.
    Util::ResourceManager::GetInstance().LoadArchive(Util::Path::GetModuleFolder());
    map[String("gain")] = static_cast<Controller::FloatParam*>(&band.gain);
    map[String("compRatio")] = static_cast<Controller::FloatParam*>(&band.compRatio);
    map[String("compThreshold")] = static_cast<Controller::FloatParam*>(&band.compThreshold);
    map[String("compKnee")] = static_cast<Controller::FloatParam*>(&band.compKnee);
    map[String("limRatio")] = static_cast<Controller::FloatParam*>(&band.limRatio);
    map[String("limThreshold")] = static_cast<Controller::FloatParam*>(&band.limThreshold);
    map[String("limKnee")] = static_cast<Controller::FloatParam*>(&band.limKnee);
    map[String("mode")] = static_cast<Controller::EnumParam*>(&band.mode);
    map[String("other")] = static_cast<Controller::FloatParam*>(&other);
    map[String("notAParam")] = 3;
    canvas->registerKeyValueObject("Dyn", static_cast<Controller::KeyValueCoding*>(&map));
    useTestFonts();
  }
  // The curves go before the parameters they hold.
  ~CurveFixture() override {
    delete root;
    root = nullptr;
  }

  BandParams band;
  RecordingParam other{-20.0f, -128.0f, 0.0f};
  Controller::KeyValueCodingMap map;
};

}  // namespace dynamics_test
