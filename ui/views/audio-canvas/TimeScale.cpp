/*
 * Converts between pixels and samples for a visible range and keeps that range inside the data.
 * Zooming and centring only work out a candidate range; setViewRange then applies the span and
 * length limits, stores the view and emits the signals. The conversions run edge to edge: sample k
 * covers k - 0.5 to k + 0.5 and so does pixel k, with spans supplying both intervals. Whole-number
 * results are taken from the exact ones.
 */
#include "ui/views/audio-canvas/TimeScale.h"

#include <algorithm>
#include <cmath>

#include <boost/math/special_functions/next.hpp>

namespace UI {

namespace {
// The difference of two inclusive ends, so one less than the sample count: 0..99 gives 99. The
// span limits are compared with this figure.
uint64_t Width(const TimeScale::SampleRange& r) { return r.max < r.min ? 0 : r.max - r.min; }
uint64_t SmallerEnd(const TimeScale::SampleRange& r) { return std::min(r.min, r.max); }
bool SameView(const TimeScale::SampleRange& a, const TimeScale::SampleRange& b) {
  return Width(a) == Width(b) && SmallerEnd(a) == SmallerEnd(b);
}
// Half away from zero, exactly (x + 0.5 truncated would round the double
// below 0.5 up).
double RoundHalfAway(double x) { return std::round(x); }
// Held where a conversion to a 64-bit integer is defined.
double Convertible(double x) {
  if (std::isnan(x)) return 0.0;
  return std::clamp(x, -9.0e18, 9.0e18);
}
}  // namespace

TimeScale::TimeScale(String name, int64_t maxSpanSamples, int64_t minSpanSamples, bool isReversed)
    : Object(std::move(name)), maxSpan(maxSpanSamples), minSpan(minSpanSamples), reversed(isReversed) {}

TimeScale::~TimeScale() = default;

void TimeScale::setPixelLength(int pixels) {
  if (pixels > 0) pixelLength = pixels;
}

void TimeScale::setLength(uint64_t samples) {
  length = samples;
  if (!isEmpty() && view.max >= length) {
    view = SampleRange(1, 0);
    cleared();
  }
}

void TimeScale::setViewRange(SampleRange range, bool force) {
  uint64_t s = range.min, e = range.max;
  // The start stays put and only the end moves. The lower limit is applied second, so it wins if
  // the two conflict.
  if (maxSpan > 0 && Width({s, e}) > uint64_t(maxSpan)) e = s + uint64_t(maxSpan);
  if (minSpan > 0 && Width({s, e}) < uint64_t(minSpan)) e = s + uint64_t(minSpan);
  SampleRange result(s, e);
  // Clipping to the length follows the limits, so a view near the track's end can be shorter than
  // minSpan. With length 1000 and maxSpan 100, 950..1200 becomes 950..1050 and then 950..999.
  if (e >= s) {
    if (s >= length)
      result = SampleRange(1, 0);
    else
      result.max = std::min(e, length - 1);
  }
  if (!force && SameView(result, view)) return;
  // Stored before the signals go out, so that handlers read the new view.
  view = result;
  if (isEmpty()) cleared();
  viewChanged();
}

void TimeScale::zoomAround(uint64_t width, bool force, double anchor) {
  if (length == 0) {
    setViewRange(SampleRange(1, 0), force);
    return;
  }
  const uint64_t w = std::min(width, length);
  const double xr = RoundHalfAway(2.0 * anchor) / 2.0;
  const double lowEdge = double(view.min) - 0.5, highEdge = double(view.max) + 0.5;
  // The empty view {1, 0} has both edges at 0.5; taking r as 0 there avoids dividing by zero.
  const double r = highEdge == lowEdge ? 0.0 : std::clamp((xr - lowEdge) / (highEdge - lowEdge), 0.0, 1.0);
  const double left = r * double(w - 1);
  SampleRange next;
  if (xr <= left) {
    next = SampleRange(0, w - 1);
  } else {
    // Start and end are rounded from values w - 1 apart, so the width survives the rounding. View
    // 100..199, anchor 150 and w 50 give r 0.505 and left 24.745, hence 125..174.
    const uint64_t end = uint64_t(Convertible(RoundHalfAway(double(w - 1) - left + xr)));
    if (end >= length)
      next = SampleRange(length - w, length - 1);
    else
      next = SampleRange(uint64_t(Convertible(RoundHalfAway(xr - left))), end);
  }
  setViewRange(next, force);
}

void TimeScale::centerOn(int64_t width, bool force, double centre) {
  if (length == 0) {
    setViewRange(SampleRange(1, 0), force);
    return;
  }
  // width / 2 truncates: around 10, width 5 gives 8..12 and width 4 gives 8..11. With length 100,
  // width 20 around 95 would be 85..104 and slides back to 80..99.
  const int64_t c = int64_t(Convertible(RoundHalfAway(centre))) - width / 2;
  const int64_t end = c + width - 1;
  const int64_t last = int64_t(length) - 1;
  SampleRange next;
  if (c < 0)
    next = SampleRange(0, uint64_t(width - 1));
  else if (end < last)
    next = SampleRange(uint64_t(c), uint64_t(end));
  else
    next = SampleRange(uint64_t(std::max<int64_t>(0, int64_t(length) - width)), uint64_t(last));
  setViewRange(next, force);
}

TimeScale::Spans TimeScale::spans(bool extend) const {
  const double end = double(view.max) + (extend ? 1.0 : 0.0);
  return {-0.5, double(pixelLength) - 0.5, double(view.min) - 0.5, end + 0.5};
}

namespace {
// The outer edges of a span map one double inwards, so that they round to
// the first and last pixel or sample.
double Inward(double x, double low, double high) {
  // Plain rounding would turn a low edge of -0.5 into -1 and a high edge of 9.5 into 10; their
  // inner neighbours round to 0 and 9.
  if (x == low) return boost::math::float_next(low);
  if (x == high) return boost::math::float_prior(high);
  return x;
}
}  // namespace

double TimeScale::getExactSampleAtPixel(bool extend, bool clamp, double pixel) const {
  const Spans sp = spans(extend);
  const double n = sp.s1 - sp.s0, along = (pixel - sp.p0) * n / double(pixelLength);
  double x = Inward(reversed ? sp.s1 - along : sp.s0 + along, sp.s0, sp.s1);
  if (clamp) {
    const double lo = boost::math::float_next(sp.s0), hi = boost::math::float_prior(sp.s1);
    // Unlike std::clamp, these comparisons stay defined when lo exceeds hi, as happens for an
    // empty view whose two edges coincide.
    x = x < lo ? lo : (x > hi ? hi : x);
  }
  return x;
}

int64_t TimeScale::getSampleAtPixel(int pixel, bool extend, bool clamp) const {
  if (isEmpty()) return 0;
  int64_t k = int64_t(Convertible(RoundHalfAway(getExactSampleAtPixel(extend, false, pixel))));
  if (clamp) {
    const int64_t first = int64_t(view.min), last = int64_t(view.max) + (extend ? 1 : 0);
    k = std::clamp(k, first, last);
  }
  return k;
}

uint64_t TimeScale::getSampleFloorAtPixel(int pixel, bool extend, bool clamp) const {
  // Sample centres lie on whole numbers, so an exact 3.7 gives 3 here but 4 in getSampleAtPixel.
  const double x = std::trunc(getExactSampleAtPixel(extend, clamp, pixel));
  return x <= 0.0 ? 0 : uint64_t(Convertible(x));
}

double TimeScale::pixelOf(double sample) const {
  const Spans sp = spans(false);
  const double n = sp.s1 - sp.s0;
  // An empty view has no width to divide by; the result rounds to pixel 0.
  if (!(n > 0.0)) return boost::math::float_next(sp.p0);
  const double along = (sample - sp.s0) * double(pixelLength) / n;
  return Inward(reversed ? sp.p1 - along : sp.p0 + along, sp.p0, sp.p1);
}

checked_value<int64_t> TimeScale::getPixelForSample(double sample, bool check) const {
  if (isEmpty() && check) return checked_value<int64_t>();
  const int64_t p = int64_t(Convertible(RoundHalfAway(pixelOf(sample))));
  if (check && (p < 0 || p >= pixelLength)) return checked_value<int64_t>();
  return p;
}

checked_value<int64_t> TimeScale::getPixelForSample(uint64_t sample, bool check) const {
  return getPixelForSample(double(sample), check);
}

checked_value<double> TimeScale::getExactPixelForSample(bool check, double sample) const {
  const double p = pixelOf(sample);
  // Written as a negated test so that NaN fails too. An empty view also fails, since pixelOf then
  // returns just above -0.5.
  if (check && !(p >= 0.0 && p < pixelLength)) return checked_value<double>();
  return p;
}

}  // namespace UI
