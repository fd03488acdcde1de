/*
 * Applies range changes and pixel panning to the amplitude scale. A pan works out new ends and
 * passes them to setRange, so both share its unchanged test and signal.
 */
#include "ui/views/audio-canvas/AmpScale.h"

#include <cmath>

#include "ui/views/audio-canvas/ScaleMath.h"

namespace UI {

AmpScale::AmpScale(String name) : LaneValueScale(std::move(name)) {}
AmpScale::~AmpScale() = default;

void AmpScale::setRange(value_range<float> newRange, bool force) {
  if (storeRange(newRange, force)) changed();
}

void AmpScale::panByPixels(float delta) {
  if (showsLimits() || delta == 0.0f) return;
  const value_range<int> lane = getLaneBounds(0);
  const double width = scale_math::Width(range);
  // Low is the value delta rows up from the lane's bottom row, and high follows from the width.
  // Past the upper limit, high is taken from the top row instead and low follows.
  double low = scale_math::Clamp(getValueAtPixel(0, false, lane.max - double(delta)), limits.min, limits.max);
  double high = low + width;
  if (high > limits.max) {
    high = scale_math::Clamp(getValueAtPixel(0, false, lane.min - double(delta)), limits.min, limits.max);
    low = high - width;
  }
  setRange(value_range<float>(float(low), float(high)), false);
}

checked_value<int> AmpScale::getPixelForValue(unsigned lane, bool check, double value) const {
  if (check && (!std::isfinite(value) || range.max < range.min)) return checked_value<int>();
  return LaneValueScale::getPixelForValue(lane, check, value);
}

}  // namespace UI
