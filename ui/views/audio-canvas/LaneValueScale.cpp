/*
 * Converts between values and pixel rows for an axis repeated in lanes, with range.max on a lane's
 * first row and range.min on its last. When the range holds zero, both directions measure from a
 * zero row rounded to a whole pixel, so they must use the same ZeroRow.
 */
#include "ui/views/audio-canvas/LaneValueScale.h"

#include <cmath>

#include "ui/views/audio-canvas/ScaleMath.h"

namespace UI {

LaneValueScale::LaneValueScale(String name) : Object(std::move(name)) {}
LaneValueScale::~LaneValueScale() = default;

void LaneValueScale::setLength(int pixels) {
  // Zero or negative lengths are ignored and the last good one stays.
  if (pixels > 0) length = pixels;
}

void LaneValueScale::setLimits(value_range<float> newLimits) {
  limits = newLimits;
  // An inverted range marks the scale as empty until a new range is stored.
  range = value_range<float>(1.0f, 0.0f);
}

value_range<int> LaneValueScale::getLaneBounds(unsigned lane) const {
  return scale_math::LaneBounds(laneCount, length, lane);
}

namespace {
// The zero row of a range that holds 0, rounded to the nearest row (ties to
// even).
double ZeroRow(double a, double b, double lo, double hi) {
  // Rows 0 to 100 with a range of -1 to 3 put zero on row 75.
  return std::nearbyint(lo == hi ? a : a + (b - a) * (0.0 - hi) / (lo - hi));
}
bool HoldsZero(double lo, double hi) { return lo <= 0.0 && 0.0 <= hi; }
}  // namespace

double LaneValueScale::getValueAtPixel(unsigned lane, bool clamp, double row) const {
  const value_range<int> l = getLaneBounds(lane);
  const double a = l.min, b = l.max, lo = range.min, hi = range.max;
  if (clamp) {
    if (row <= a) return hi;
    if (row >= b) return lo;
  }
  // A lane of one row would divide by zero below.
  if (a == b) return hi;
  // Zero reads exactly 0 on its row, at the cost of the ends: on rows 0 to 99 with -1 to 3, zero
  // moves from 74.25 to 74 and row 0 reads about 2.99.
  if (HoldsZero(lo, hi)) return (ZeroRow(a, b, lo, hi) - row) * (hi - lo) / (b - a);
  return hi + (lo - hi) * (row - a) / (b - a);
}

checked_value<double> LaneValueScale::getExactPixelForValue(unsigned lane, bool check, double value) const {
  const double lo = range.min, hi = range.max;
  // Written as a negation so that NaN is rejected too.
  if (check && !(value >= lo && value <= hi)) return checked_value<double>();
  const value_range<int> l = getLaneBounds(lane);
  const double a = l.min, b = l.max;
  if (HoldsZero(lo, hi)) return ZeroRow(a, b, lo, hi) - (hi == lo ? 0.0 : value * (b - a) / (hi - lo));
  return lo == hi ? a : a + (b - a) * (value - hi) / (lo - hi);
}

checked_value<int> LaneValueScale::getPixelForValue(unsigned lane, bool check, double value) const {
  const double lo = range.min, hi = range.max;
  if (check && !(value >= lo && value <= hi)) return checked_value<int>();
  const value_range<int> l = getLaneBounds(lane);
  const double a = l.min, b = l.max;
  double row;
  // The distance from zero is rounded by itself, so v and -v lie equally far from the zero row.
  if (HoldsZero(lo, hi))
    row = ZeroRow(a, b, lo, hi) - std::nearbyint(hi == lo ? 0.0 : value * (b - a) / (hi - lo));
  else
    row = std::trunc(lo == hi ? a : a + (b - a) * (value - hi) / (lo - hi));
  return static_cast<int>(scale_math::ConvertibleToInt(row));
}

bool LaneValueScale::storeRange(value_range<float> newRange, bool force) {
  // False tells the caller that nothing changed.
  if (!force && scale_math::SameRange(newRange, range)) return false;
  range = newRange;
  return true;
}

bool LaneValueScale::showsLimits() const { return scale_math::SameRange(range, limits); }

value_range<float> LaneValueScale::pannedRange(float delta) const {
  // Not held to the limits. With lane 0 on rows 0 to 100 showing 0 to 50, a delta of 10 gives 5 to
  // 55.
  return value_range<float>(float(getValueAtPixel(0, false, (length - 1) - double(delta))),
                            float(getValueAtPixel(0, false, 0.0 - double(delta))));
}

}  // namespace UI
