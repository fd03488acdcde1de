/*
 * Maps frequencies to pixels and back over a visible range held in two params, low and high. Both
 * directions pass through a lane position, counted from the low-frequency edge: warp() makes the
 * chosen scale linear, the range ends are pinned just inside the outer pixel edges, and unwarp()
 * inverts it. Vertical scales flip only when a position becomes a pixel. Edits to the range,
 * whether through setRange() or directly on a param, end in changed().
 */
#include "math/scales/FreqScale.h"

#include <algorithm>

#include "controller/ParamMemory.h"
#include "math/scales/ScaleMath.h"

namespace UI {

using scale_math::GuardedLog;

namespace {
const double kMelFactor = 1127.01048;
// Just under half a pixel, so a range end still rounds to the lane's outer pixel: on pixels 0 to
// 99 the high end lies at 99.4999 and rounds to 99.
const double kEdge = 0.4999;
const float kMaxHz = 20000.0f;

// Writes a param as one grabbed gesture unless a gesture holds it already.
void WriteParam(Controller::FloatParam* param, float value) { param->setInOneGesture(value); }
}  // namespace

String FreqScaleTypeName(FreqScaleType type) {
  switch (type) {
    case FreqScaleType::Linear: return String("Linear");
    case FreqScaleType::Mel: return String("Mel");
    case FreqScaleType::Bark: return String("Bark");
    case FreqScaleType::Log: return String("Log");
    case FreqScaleType::ExtendedLog: return String("Extended Log");
    case FreqScaleType::FlatLog: return String("Flat Log");
  }
  return String();
}

FreqScale::FreqScale(String name, bool isVertical) : Object(std::move(name)), vertical(isVertical) {
  makeOwnParams();
  bindParams();
}

FreqScale::FreqScale(String name, bool isVertical, Controller::FloatParam* low, Controller::FloatParam* high)
    : Object(std::move(name)), vertical(isVertical) {
  // Both params must be given; with one missing, neither is used. ownLow_ stays null when they are
  // supplied, which setLimits() and setDefaults() test.
  if (low && high) {
    highParam = high;
    lowParam = low;
  } else {
    makeOwnParams();
  }
  bindParams();
}

void FreqScale::makeOwnParams() {
  ownHigh_ = std::make_shared<Controller::FloatParamMemory>(String(), kMaxHz, value_range<float>(0.0f, kMaxHz));
  ownLow_ = std::make_shared<Controller::FloatParamMemory>(String(), 20.0f, value_range<float>(0.0f, kMaxHz));
  // Defaults 20 Hz to 20 kHz; the visible range starts empty (1, 0).
  ownHigh_->set(0.0f);
  ownLow_->set(1.0f);
  highParam = ownHigh_.get();
  lowParam = ownLow_.get();
}

void FreqScale::bindParams() {
  // Needs highParam and lowParam already set, so the constructors call this last.
  highConnection_ = highParam->valueChanged.connect(this, [this](const float&) { onParamChanged(); });
  lowConnection_ = lowParam->valueChanged.connect(this, [this](const float&) { onParamChanged(); });
}

FreqScale::~FreqScale() {
  // The handlers capture this, and supplied params can outlive the scale.
  highConnection_.disconnect();
  lowConnection_.disconnect();
}

void FreqScale::onParamChanged() { changed(); }

void FreqScale::setLength(int pixels) {
  if (pixels > 0) length = pixels;
}

void FreqScale::setScaleType(FreqScaleType type) {
  // The unsigned cast lets one comparison reject negative values as well as those past the last
  // type.
  if (static_cast<uint32_t>(type) > static_cast<uint32_t>(FreqScaleType::FlatLog) || type == scaleType) return;
  scaleType = type;
  changed();
  scaleTypeChanged();
}

void FreqScale::setLimits(value_range<float> limits) {
  // Limits and defaults are changed only on the scale's own params; supplied ones keep theirs.
  if (!ownLow_) return;
  ownLow_->setRange(limits);
  ownHigh_->setRange(limits);
}

void FreqScale::setDefaults(value_range<float> defaults) {
  if (!ownLow_) return;
  ownLow_->setDefault(defaults.min);
  ownHigh_->setDefault(defaults.max);
}

void FreqScale::setRange(value_range<float> range, bool force) {
  if (!force && scale_math::SameRange(range, getRange())) return;
  // An ordered range narrower than 1 Hz is dropped even when forced: 100 to 100.5 changes nothing.
  // A reversed range passes and is stored as the empty range (1, 0).
  if (range.min <= range.max && range.max - range.min < 1.0f) return;
  // Both handlers are blocked during the two writes, so changed() runs once, with both ends in
  // place, instead of also firing between them. A connection that was blocked on entry stays
  // blocked.
  const bool highWasBlocked = highConnection_.blocked(), lowWasBlocked = lowConnection_.blocked();
  highConnection_.block();
  lowConnection_.block();
  if (range.min <= range.max) {
    WriteParam(highParam, range.max);
    WriteParam(lowParam, range.min);
  } else {
    WriteParam(lowParam, 1.0f);
    WriteParam(highParam, 0.0f);
  }
  if (!highWasBlocked) highConnection_.unblock();
  if (!lowWasBlocked) lowConnection_.unblock();
  changed();
}

void FreqScale::zoomOutFull() { setRange(value_range<float>(lowParam->getDefault(), highParam->getDefault()), false); }

// Reads the frequencies now lying delta pixels before each lane edge and makes them the new ends.
// On a horizontal linear lane of pixels 0 to 99 showing 1000 to 2000 Hz, a delta of 10 gives about
// 900 to 1900. A vertical lane moves the other way, and its two readings swap roles.
void FreqScale::panByPixels(float delta) {
  const value_range<float> limits = getLimits();
  if (scale_math::SameRange(getRange(), limits)) return;
  const value_range<int> lane = firstLane();
  const double edgeLo = lane.min - kEdge, edgeHi = lane.max + kEdge;
  const auto lanePosition = [&](double p) { return vertical ? lane.max - p : lane.min + p; };
  const double a = getFreqAtLanePosition(false, lanePosition(edgeLo - delta));
  const double b = getFreqAtLanePosition(false, lanePosition(edgeHi - delta));
  double low = vertical ? b : a, high = vertical ? a : b;
  const double span = laneSpan();
  // At a limit the opposite end is measured one full span from that limit, which keeps the zoom in
  // warped units rather than squeezing the view. Linear, 50 to 1050 Hz panned down by 100 with a
  // limit of 0 becomes 0 to 1000; the clamp below then puts the overrun end on the limit.
  if (low < limits.min)
    high = getFreqAtLanePosition(false, getLanePositionForFreq(limits.min) + span);
  else if (high > limits.max)
    low = getFreqAtLanePosition(false, getLanePositionForFreq(limits.max) - span);
  low = scale_math::Clamp(low, double(limits.min), double(limits.max));
  high = scale_math::Clamp(high, double(limits.min), double(limits.max));
  setRange(value_range<float>(float(low), float(high)), false);
}

value_range<float> FreqScale::getRange() const { return value_range<float>(lowParam->get(), highParam->get()); }

value_range<float> FreqScale::getLimits() const {
  return value_range<float>(lowParam->getRange().min, highParam->getRange().max);
}

checked_value<value_range<float>> FreqScale::getDefaultRange() const {
  return value_range<float>(lowParam->getDefault(), highParam->getDefault());
}

value_range<int> FreqScale::getLaneBounds(unsigned lane) const {
  return scale_math::LaneBounds(laneCount, length, lane);
}

value_range<int> FreqScale::firstLane() const { return getLaneBounds(0); }

double FreqScale::laneSpan() const {
  const value_range<int> lane = firstLane();
  // Adds kEdge at both ends: pixels 0 to 99 span 99.9998.
  return double(lane.max - lane.min) + 0.9998;
}

double FreqScale::warp(double f) const {
  switch (scaleType) {
    case FreqScaleType::Linear: return f;
    case FreqScaleType::Mel: return kMelFactor * GuardedLog(1.0 + f / 700.0);
    case FreqScaleType::Bark: {
      const double x = f / 600.0;
      // This is 6 asinh(f / 600), so unwarp() uses 600 sinh(w / 6), written as 300 times the
      // difference of exponentials.
      return 6.0 * GuardedLog(x + std::sqrt(x * x + 1.0));
    }
    // The offset keeps the logarithm finite at 0 Hz. The smaller offset of ExtendedLog gives low
    // frequencies more room, and FlatLog has none.
    case FreqScaleType::Log: return GuardedLog(f + 100.0);
    case FreqScaleType::ExtendedLog: return GuardedLog(f + 20.0);
    case FreqScaleType::FlatLog: return GuardedLog(f);
  }
  return f;
}

double FreqScale::unwarp(double w) const {
  switch (scaleType) {
    case FreqScaleType::Linear: return w;
    case FreqScaleType::Mel: return 700.0 * (std::exp(w / kMelFactor) - 1.0);
    case FreqScaleType::Bark: return 300.0 * (std::exp(w / 6.0) - std::exp(-w / 6.0));
    case FreqScaleType::Log: return std::exp(w) - 100.0;
    case FreqScaleType::ExtendedLog: return std::exp(w) - 20.0;
    case FreqScaleType::FlatLog: return std::exp(w);
  }
  return w;
}

double FreqScale::getLanePositionForFreq(double hz) const {
  const value_range<float> r = getRange();
  const double wLo = warp(r.min), wHi = warp(r.max);
  // Equal warped ends would divide by zero below, so every frequency then falls on the low edge.
  if (wLo == wHi) return -kEdge;
  return laneSpan() * (warp(hz) - wLo) / (wHi - wLo) - kEdge;
}

double FreqScale::getFreqAtLanePosition(bool clamp, double position) const {
  const value_range<float> range = getRange();
  // Unclamped positions may lie outside the lane and extrapolate, which panByPixels() relies on.
  const double r = (position + kEdge) / laneSpan();
  double f;
  if (scaleType == FreqScaleType::Linear) {
    f = double(range.min) + (double(range.max) - double(range.min)) * r;
  } else {
    const double wLo = warp(range.min), wHi = warp(range.max);
    f = unwarp(wLo + (wHi - wLo) * r);
  }
  if (clamp) {
    if (f < range.min)
      f = range.min;
    else if (f > range.max)
      f = range.max;
  }
  return f;
}

double FreqScale::getFreqAtPixel(unsigned lane, bool clamp, double pixel) const {
  const value_range<int> b = getLaneBounds(lane);
  // The low end is at the bottom of a vertical lane: in pixels 100 to 199, pixel 199 is position
  // 0.
  return getFreqAtLanePosition(clamp, vertical ? b.max - pixel : pixel - b.min);
}

checked_value<double> FreqScale::getExactPixelForFreq(unsigned lane, double hz) const {
  const value_range<int> b = getLaneBounds(lane);
  const double x = getLanePositionForFreq(hz);
  return vertical ? b.max - x : b.min + x;
}

int FreqScale::roundedLanePosition(bool clamp, double hz, bool& valid) const {
  const value_range<int> lane = firstLane();
  double x = getLanePositionForFreq(hz);
  valid = true;
  if (clamp) {
    x = scale_math::Clamp(x, double(lane.min), double(lane.max));
  } else if (!(x >= float(lane.min) - 0.5f && x <= float(lane.max) + 0.5f)) {
    x = scale_math::ConvertibleToInt(x);
    valid = false;
  }
  return scale_math::RoundHalfAway(x);
}

checked_value<int> FreqScale::getLanePixelForFreq(bool clamp, double hz) const {
  bool valid;
  const int k = roundedLanePosition(clamp, hz, valid);
  return valid ? checked_value<int>(k) : checked_value<int>();
}

checked_value<int> FreqScale::getPixelForFreq(unsigned lane, bool clamp, double hz) const {
  bool valid;
  const int k = roundedLanePosition(clamp, hz, valid);
  const value_range<int> b = getLaneBounds(lane);
  // Turns the lane position into a pixel of the given lane: position 10 in pixels 100 to 199 is
  // 110 horizontally and 189 vertically.
  const int pixel = vertical ? b.max - k : b.min + k;
  return valid ? checked_value<int>(pixel) : checked_value<int>();
}

}  // namespace UI
