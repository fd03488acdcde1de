/*
 * Guards the lane value scale against inverted ranges, and signals a change only when a range was
 * stored and the caller wants notification.
 */
#include "ui/views/audio-canvas/DelayScale.h"

namespace UI {

DelayScale::DelayScale(String name) : LaneValueScale(std::move(name)) {}
DelayScale::~DelayScale() = default;

void DelayScale::setRange(value_range<float> newRange, bool force, bool notify) {
  if (newRange.min > newRange.max) return;
  if (storeRange(newRange, force) && notify) changed();
}

void DelayScale::panByPixels(bool notify, float delta) {
  if (showsLimits()) return;
  const value_range<float> moved = pannedRange(delta);
  // Refused whole, not clamped: with limits 0 to 100, moving 60..90 by 20 gives 80..110, so the
  // range stays 60..90.
  if (moved.max > limits.max || moved.min < limits.min) return;
  setRange(moved, false, notify);
}

checked_value<int> DelayScale::getPixelForValue(unsigned lane, bool check, double value) const {
  const value_range<int> l = getLaneBounds(lane);
  if (range.max < range.min || l.max < l.min) return checked_value<int>();
  return LaneValueScale::getPixelForValue(lane, check, value);
}

}  // namespace UI
