#pragma once

// The frequency and level scales a filter curve is drawn over in tests,
// benches and the layout fuzzer: 20 Hz to 20 kHz on a log axis within
// 10 Hz to 40 kHz, and -30 to +30 dB.
#include "ui/views/audio-canvas/FreqScale.h"
#include "ui/views/audio-canvas/MagScale.h"

namespace curve_test {

inline void SetCurveScales(UI::FreqScale& freq, UI::MagScale& mag) {
  freq.laneCount = 1;
  freq.setScaleType(UI::FreqScaleType::Log);
  freq.setLimits(value_range<float>(10.0f, 40000.0f));
  freq.setRange(value_range<float>(20.0f, 20000.0f), true);
  mag.setScaleType(UI::MagScaleType::Decibel);
  mag.setRange(value_range<float>(-30.0f, 30.0f), true, false);
}

}  // namespace curve_test
