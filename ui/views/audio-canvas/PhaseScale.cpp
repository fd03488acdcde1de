/*
 * Puts change notification on top of the lane scale's range storage; panning goes through setRange
 * unforced, so an unchanged range emits nothing.
 */
#include "ui/views/audio-canvas/PhaseScale.h"

namespace UI {

PhaseScale::PhaseScale(String name) : LaneValueScale(std::move(name)) {}
PhaseScale::~PhaseScale() = default;

void PhaseScale::setRange(value_range<float> newRange, bool force, bool notify) {
  if (storeRange(newRange, force) && notify) changed();
}

void PhaseScale::panByPixels(bool notify, float delta) {
  if (showsLimits()) return;
  setRange(pannedRange(delta), false, notify);
}

}  // namespace UI
