/*
 * Converts between frequencies and pixels on an axis whose lanes each show the same visible range.
 * Both directions go through Warp and Unwarp, so they have to change together. The setters drop
 * unusable values and keep the previous state, which keeps the lane length positive.
 */
#include "dsp/chain/FreqScale.h"

#include <algorithm>
#include <cmath>

namespace UI {

namespace {
const double kLogOffsetHz = 100.0;

// The floor keeps the logarithm finite at -100 Hz and below.
double Warp(double hz) { return std::log(std::max(hz + kLogOffsetHz, 1e-9)); }
double Unwarp(double position) { return std::exp(position) - kLogOffsetHz; }
}  // namespace

FreqScale::FreqScale(const String& name, bool vertical) : name_(name), vertical_(vertical) {}

void FreqScale::setNumLanes(int lanes) {
  if (lanes > 0) lanes_ = lanes;
}

bool FreqScale::setScaleType(int type) {
  if (type != kLog) return false;
  type_ = type;
  return true;
}

void FreqScale::setLength(int pixels) {
  if (pixels > 0) length_ = pixels;
}

void FreqScale::setLimits(double low, double high) {
  if (!(low > 0.0 && low < high)) return;
  limits_ = {low, high};
  range_ = {std::clamp(range_.first, low, high), std::clamp(range_.second, low, high)};
}

void FreqScale::setRange(double low, double high, bool force) {
  if (!force) {
    low = std::clamp(low, limits_.first, limits_.second);
    high = std::clamp(high, limits_.first, limits_.second);
  }
  // Written as a negation so that NaN is rejected as well.
  if (!(low < high)) return;
  range_ = {low, high};
}

double FreqScale::getExactPixelForFreq(int lane, double hz) const {
  const double lo = Warp(range_.first), hi = Warp(range_.second);
  const double t = (Warp(hz) - lo) / (hi - lo);
  const double laneLength = LaneLength();
  // The half pixel puts whole numbers at pixel centres; getFreqAtPixel adds it back.
  return double(lane) * laneLength + t * laneLength - 0.5;
}

checked_value<int> FreqScale::getPixelForFreq(int lane, bool clamp, double hz) const {
  const double exact = getExactPixelForFreq(lane, hz);
  // Rounding both bounds up gives each pixel to one lane even when lanes have fractional lengths:
  // 10 pixels in 3 lanes split into 0 to 3, 4 to 6 and 7 to 9.
  const double first = std::ceil(double(lane) * LaneLength());
  const double last = std::ceil(double(lane + 1) * LaneLength()) - 1.0;
  double pixel = std::round(exact);  // half away from zero
  if (pixel < first || pixel > last) {
    if (!clamp) return checked_value<int>();
    pixel = std::clamp(pixel, first, last);
  }
  return checked_value<int>(static_cast<int>(pixel));
}

double FreqScale::getFreqAtPixel(int lane, bool clamp, double pixel) const {
  const double laneLength = LaneLength();
  const double t = (pixel + 0.5 - double(lane) * laneLength) / laneLength;
  const double lo = Warp(range_.first), hi = Warp(range_.second);
  const double hz = Unwarp(lo + t * (hi - lo));
  return clamp ? std::clamp(hz, range_.first, range_.second) : hz;
}

}  // namespace UI
