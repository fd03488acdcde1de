#pragma once

// The scales of a spectrogram over 0 .. 22050 Hz, and one calculation run as
// the updater runs it.
#include <cstdint>

#include "ui/views/audio-canvas/SpectrogramCalculator.h"

namespace spectrogram_test {

using Range = UI::AudioCalculator::SampleRange;

inline UI::AudioScaleInfo InfoFor(uint32_t channels, uint64_t length, Range view) {
  UI::AudioScaleInfo info;
  info.lanes = int32_t(channels);
  info.length = length;
  info.view = view;
  info.freqScaleType = 0;
  info.freqLimits = value_range<float>(0.0f, 22050.0f);
  info.freqRange = value_range<float>(0.0f, 22050.0f);
  return info;
}

// Brings the calculator's scales into line and runs one calculation.
inline int RunOnce(UI::SpectrogramCalculator& calc, const UI::AudioScaleInfo& info, UI::DIBits* bitmap) {
  Range data, view;
  calc.updateScales(info, data, view, bitmap);
  calc.setPendingRanges(data, view);
  return calc.compute(bitmap, nullptr, nullptr);
}

}  // namespace spectrogram_test
