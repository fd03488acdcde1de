#pragma once

#include "ui/views/audio-canvas/LaneValueScale.h"

namespace UI {

// Phase axis of the equalizer panels (the owner's unit, degrees).
class PhaseScale : public LaneValueScale {
 public:
  explicit PhaseScale(String name);
  ~PhaseScale() override;

  // Stores the range as given unless unchanged without force; emits changed
  // only with notify.
  void setRange(value_range<float> newRange, bool force, bool notify);
  // Keeps the width; not held within the limits.
  void panByPixels(bool notify, float delta);
};

}  // namespace UI
