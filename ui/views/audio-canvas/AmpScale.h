#pragma once

#include "ui/views/audio-canvas/LaneValueScale.h"

namespace UI {

// Sample amplitude of the waveform previews, one lane per channel.
class AmpScale : public LaneValueScale {
 public:
  explicit AmpScale(String name);
  ~AmpScale() override;

  // Stores the range as given (no clipping) unless unchanged without force;
  // emits changed when applied.
  void setRange(value_range<float> newRange, bool force);
  // Pinned at the limits with the width kept; emits changed when applied.
  void panByPixels(float delta);
  // With check, also not valid for a value that is not finite or an
  // inverted range.
  checked_value<int> getPixelForValue(unsigned lane, bool check, double value) const;
};

}  // namespace UI
