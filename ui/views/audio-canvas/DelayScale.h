#pragma once

#include "ui/views/audio-canvas/LaneValueScale.h"

namespace UI {

// Group-delay axis of the equalizer panels (the owner's unit, ms).
class DelayScale : public LaneValueScale {
 public:
  explicit DelayScale(String name);
  ~DelayScale() override;

  // Refuses an inverted range; otherwise as the phase scale.
  void setRange(value_range<float> newRange, bool force, bool notify);
  // Keeps the width; refused when it would leave the limits.
  void panByPixels(bool notify, float delta);
  // An inverted range or an empty lane is not valid even without check.
  checked_value<int> getPixelForValue(unsigned lane, bool check, double value) const;
};

}  // namespace UI
