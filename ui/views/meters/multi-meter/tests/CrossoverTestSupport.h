#pragma once

// Parameters and a frequency scale for the crossover overlay's tests.
#include "controller/ParamMemory.h"
#include "ui/views/audio-canvas/FreqScale.h"

namespace crossover_test {

// A frequency parameter that counts its gesture brackets and the sets made
// inside one.
class FrequencyParam : public Controller::FloatParamMemory {
 public:
  FrequencyParam(float initial, value_range<float> range = value_range<float>(20.0f, 20000.0f))
      : FloatParamMemory(String("Hz"), initial, range) {}
  void beginGrab() override { ++begins; }
  void endGrab() override { ++ends; }
  void set(const float& value) override {
    ++sets;
    if (grabbed) ++setsInGesture;
    FloatParamMemory::set(value);
  }
  int begins = 0, ends = 0, sets = 0, setsInGesture = 0;
};

// One lane of the given pixel length over the visible range.
inline void setUpScale(UI::FreqScale& scale, int length, UI::FreqScaleType type, value_range<float> range) {
  scale.laneCount = 1;
  scale.setLength(length);
  scale.setLimits(value_range<float>(0.0f, 24000.0f));
  scale.setScaleType(type);
  scale.setRange(range, true);
}

}  // namespace crossover_test
