#pragma once

#include <cstdint>
#include <memory>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/Object.h"
#include "TsBase/Util/Signal.h"
#include "TsBase/Util/String.h"

namespace Controller {
class FloatParam;
class FloatParamMemory;
}  // namespace Controller

namespace UI {

// Axis laws of a frequency axis, in menu order.
enum class FreqScaleType : uint32_t { Linear = 0, Mel = 1, Bark = 2, Log = 3, ExtendedLog = 4, FlatLog = 5 };

// Menu text of a law ("Linear", "Mel", ...); empty beyond FlatLog.
String FreqScaleTypeName(FreqScaleType type);

// The model of a frequency axis: visible range (two float params), axis law
// and pixel length, split into laneCount equal lanes with one-pixel gaps. The
// range ends lie 0.4999 pixel inside the outer edges of a lane's first and
// last pixels. A vertical scale is mirrored inside each lane, so that the
// highest frequency is at the top.
class FreqScale : public Object {
 public:
  FreqScale(String name, bool vertical);
  // Over two outside params: the visible range is their values, their limits
  // and defaults hold, and setLimits and setDefaults do nothing. Null params
  // give the scale its own, as the first form.
  FreqScale(String name, bool vertical, Controller::FloatParam* low, Controller::FloatParam* high);
  ~FreqScale() override;

  // The range or the law changed.
  Signal<void> changed;
  // The law changed; emitted right after changed.
  Signal<void> scaleTypeChanged;

  const bool vertical;
  // Read directly by owners; set through setScaleType.
  FreqScaleType scaleType = FreqScaleType::Mel;
  // Written directly by owners before anything is mapped; emits nothing.
  uint32_t laneCount = 0;
  int32_t length = 1;
  // Every operation reads and writes the range ends through these.
  Controller::FloatParam* highParam = nullptr;
  Controller::FloatParam* lowParam = nullptr;

  int getLength() const { return length; }

  // Ignored when not positive; emits nothing.
  void setLength(int pixels);
  // Ignores values beyond FlatLog and the current law; otherwise emits
  // changed, then scaleTypeChanged.
  void setScaleType(FreqScaleType type);
  // The limits of both own params.
  void setLimits(value_range<float> limits);
  // Low default = min, high default = max (each only inside the limits).
  void setDefaults(value_range<float> defaults);
  // Ignores an unchanged range unless forced and refuses a range narrower
  // than 1 Hz; an inverted range sets the empty range (1, 0). Emits changed
  // once.
  void setRange(value_range<float> range, bool force);
  void zoomOutFull();
  // Moves the range so that the content follows a pointer travel of delta
  // pixels (rightwards, or downwards on a vertical scale), pinned at the
  // limits with the warped width kept.
  void panByPixels(float delta);

  value_range<float> getRange() const;
  value_range<float> getLimits() const;
  checked_value<value_range<float>> getDefaultRange() const;
  value_range<int> getLaneBounds(unsigned lane) const;

  double getFreqAtLanePosition(bool clamp, double position) const;
  double getLanePositionForFreq(double hz) const;
  checked_value<int> getLanePixelForFreq(bool clamp, double hz) const;
  double getFreqAtPixel(unsigned lane, bool clamp, double pixel) const;
  checked_value<double> getExactPixelForFreq(unsigned lane, double hz) const;
  checked_value<int> getPixelForFreq(unsigned lane, bool clamp, double hz) const;

 private:
  double warp(double hz) const;
  double unwarp(double w) const;
  // Lane 0's first and last pixels ((1, 0) while there is no lane).
  value_range<int> firstLane() const;
  double laneSpan() const;
  void makeOwnParams();
  void bindParams();
  int roundedLanePosition(bool clamp, double hz, bool& valid) const;
  void onParamChanged();

  std::shared_ptr<Controller::FloatParamMemory> ownHigh_;
  std::shared_ptr<Controller::FloatParamMemory> ownLow_;
  ScopedConnection highConnection_;
  ScopedConnection lowConnection_;
};

}  // namespace UI
