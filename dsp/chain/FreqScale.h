#pragma once

#include <utility>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/String.h"

namespace UI {

// A frequency axis split into equal lanes. Only the "Log" type (3) is
// provided: positions are linear in log(f + 100 Hz) across the visible range.
// Pixel p covers the positions p to p + 1; its frequency is the one at its
// centre.
class FreqScale {
 public:
  enum Type : int { kLog = 3 };

  FreqScale(const String& name, bool vertical);

  const String& getName() const { return name_; }
  bool isVertical() const { return vertical_; }

  // Ignored when not positive.
  void setNumLanes(int lanes);
  int getNumLanes() const { return lanes_; }
  // False, and nothing changes, for a type this scale does not provide.
  bool setScaleType(int type);
  int getScaleType() const { return type_; }
  // Ignored when not positive.
  void setLength(int pixels);
  int getLength() const { return length_; }
  // Ignored unless 0 < low < high.
  void setLimits(double low, double high);
  std::pair<double, double> getLimits() const { return limits_; }
  // Unless forced, the range is held within the limits; an empty range is
  // ignored.
  void setRange(double low, double high, bool force);
  std::pair<double, double> getRange() const { return range_; }

  // Fractional pixel of a frequency in a lane (frequencies at or below
  // -100 Hz are taken as just above it).
  double getExactPixelForFreq(int lane, double hz) const;
  // Rounded half away from zero; unset outside the lane unless clamped,
  // clamped to the lane's pixels otherwise.
  checked_value<int> getPixelForFreq(int lane, bool clamp, double hz) const;
  // Frequency at the centre of a pixel; with clamp held within the range.
  double getFreqAtPixel(int lane, bool clamp, double pixel) const;

 private:
  double LaneLength() const { return double(length_) / double(lanes_); }

  String name_;
  bool vertical_;
  int lanes_ = 1;
  int type_ = kLog;
  int length_ = 1;
  std::pair<double, double> limits_{20.0, 20000.0};
  std::pair<double, double> range_{20.0, 20000.0};
};

}  // namespace UI
