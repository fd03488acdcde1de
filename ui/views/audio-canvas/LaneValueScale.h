#pragma once

#include <cstdint>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/Object.h"
#include "TsBase/Util/Signal.h"
#include "TsBase/Util/String.h"

namespace UI {

// The layout and mapping shared by the amplitude, phase and delay axes: a
// vertical linear axis in lanes whose range ends lie on the centres of each
// lane's first and last rows, with the value 0 on a whole row.
class LaneValueScale : public Object {
 public:
  ~LaneValueScale() override;

  // The visible range changed.
  Signal<void> changed;

  // Written directly by owners.
  int32_t laneCount = 0;
  int32_t length = 1;
  value_range<float> limits{1.0f, 0.0f};
  value_range<float> range{1.0f, 0.0f};
  value_range<float> defaultRange{-1.0f, 1.0f};

  int getLength() const { return length; }
  const value_range<float>& getLimits() const { return limits; }
  const value_range<float>& getRange() const { return range; }
  const value_range<float>& getDefaultRange() const { return defaultRange; }

  // Ignored when not positive; emits nothing.
  void setLength(int pixels);
  // Stores the limits and empties the visible range; emits nothing.
  void setLimits(value_range<float> newLimits);
  value_range<int> getLaneBounds(unsigned lane) const;
  // With clamp, rows up to the lane's first give the high end and rows from
  // its last on the low end.
  double getValueAtPixel(unsigned lane, bool clamp, double row) const;
  // With check, a value outside the range is not valid.
  checked_value<int> getPixelForValue(unsigned lane, bool check, double value) const;
  checked_value<double> getExactPixelForValue(unsigned lane, bool check, double value) const;

 protected:
  explicit LaneValueScale(String name);
  // The range, unless forced and unchanged; true when stored.
  bool storeRange(value_range<float> newRange, bool force);
  bool showsLimits() const;
  // The range that a pan of delta rows gives, width kept (no limits).
  value_range<float> pannedRange(float delta) const;
};

}  // namespace UI
