/*
 * Converts between whole slider positions and float values under linear, logarithmic, ratio, root
 * and mirrored logarithmic laws. Each law is a pair of functions, one per direction, that limit
 * their input to the range first. The ratio and mirrored laws split the track at the value 1 or 0
 * and hand each side to the simpler laws, flipping the lower side. The two slider functions at the
 * end pick the law and keep its result inside the range, counting the results they had to replace
 * in the one shared counter.
 */
#include "ui/widgets/sliders/ScaleLaws.h"

#include <atomic>
#include <cmath>
#include <limits>

namespace UI {
namespace ScaleLaws {

namespace {

// Relaxed ordering is enough for this counter, since no other data is published through it.
std::atomic<unsigned> g_guardCount{0};

int clampPosition(int p, value_range<int> r) { return p < r.min ? r.min : (p < r.max ? p : r.max); }

// NaN needs its own test: it fails both comparisons below and would come out as the upper end.
float clampValue(float v, value_range<float> r) {
  if (std::isnan(v)) return r.min;
  return v < r.min ? r.min : (v < r.max ? v : r.max);
}

// Divides by the span, so callers must first rule out min == max. Converting before subtracting
// keeps a wide range from overflowing int.
float fraction(int p, value_range<int> r) {
  return (static_cast<float>(p) - static_cast<float>(r.min)) / (static_cast<float>(r.max) - static_cast<float>(r.min));
}

int along(value_range<int> r, float f) {
  return roundToInt(static_cast<float>(r.min) + (static_cast<float>(r.max) - static_cast<float>(r.min)) * f);
}

// The range the Log law takes logarithms over: shifted so that a range
// reaching 0 or below spans one tenth to 1.1 times its span.
struct LogDomain {
  // For 0 to 10 the offset is 1, giving low 1 and high 11, so the logarithm never meets 0.
  float low, high, l0, l1;
  explicit LogDomain(value_range<float> values) {
    if (values.min > 0.0f) {
      low = values.min;
      high = values.max;
    } else {
      const float offset = (values.max - values.min) / 10.0f - values.min;
      low = values.min + offset;
      high = offset + values.max;
    }
    l0 = guardedLog10(low);
    l1 = guardedLog10(high);
  }
};

// The 2nd, 3rd or 4th root of the size with the sign put back, so -16 with k = 4 gives -2 and
// ranges may cross zero.
float signedRoot(float y, int k) {
  const float m = std::fabs(y);
  const float r = k == 2 ? std::sqrt(m) : std::pow(m, k == 3 ? 0.33333334f : 0.25f);
  return y < 0.0f ? -r : r;
}

// 1 / min of a ratio range; a range reaching 0 or below is taken from 1e-6.
float reciprocalOfMin(value_range<float> values) {
  const float low = values.min > 1e-6f ? values.min : 1e-6f;
  return 1.0f / low;
}

}  // namespace

int roundToInt(float x) {
  if (std::isnan(x)) return 0;
  const float r = x + (x < 0.0f ? -0.5f : 0.5f);
  // This is the largest float below 2^31. Casting anything beyond int's range is undefined, so
  // such values, infinities included, stop at the int limits.
  if (r >= 2147483520.0f) return std::numeric_limits<int>::max();
  if (r <= -2147483520.0f) return std::numeric_limits<int>::min();
  return static_cast<int>(r);
}

// Around zero a huge negative but finite number replaces minus infinity; clearly negative input
// still gives NaN.
float guardedLog10(float y) {
  if (y > -1e-36f && y < 1e-36f) return -1e35f;
  return std::log10(y);
}

float linearToValue(int p, value_range<int> positions, value_range<float> values) {
  p = clampPosition(p, positions);
  if (positions.min == positions.max) return values.min;
  return values.min + (values.max - values.min) * fraction(p, positions);
}

int linearToPosition(float v, value_range<int> positions, value_range<float> values) {
  v = clampValue(v, values);
  if (values.min == values.max) return positions.min;
  return along(positions, (v - values.min) / (values.max - values.min));
}

// Interpolates between the logarithms, then maps the power back onto the real range. For 0 to 10
// over positions 0 to 100, position 50 gives the root of 11, about 3.317; less low = 1 that is a
// value of about 2.317.
float logToValue(int p, value_range<int> positions, value_range<float> values) {
  p = clampPosition(p, positions);
  const LogDomain d(values);
  const float l = positions.min == positions.max ? d.l0 : d.l0 + (d.l1 - d.l0) * fraction(p, positions);
  if (d.low == d.high) return values.min;
  return values.min + (values.max - values.min) * ((std::pow(10.0f, l) - d.low) / (d.high - d.low));
}

// The inverse in reverse order: the value is first moved into the log domain, then its logarithm
// is placed along the track.
int logToPosition(float v, value_range<int> positions, value_range<float> values) {
  v = clampValue(v, values);
  const LogDomain d(values);
  const float x =
      values.min == values.max ? d.low : d.low + (d.high - d.low) * ((v - values.min) / (values.max - values.min));
  const float h = guardedLog10(x);
  if (d.l0 == d.l1) return positions.min;
  return along(positions, (h - d.l0) / (d.l1 - d.l0));
}

int ratioCentre(value_range<int> positions, float centrePercent) { return along(positions, centrePercent / 100.0f); }

// Below the centre the law runs on reciprocals with the position flipped. For 0.25 to 4 over 0 to
// 100 with a centre of 50 percent, linear position 25 stays 25 when flipped, gives 2.5 on the
// range 1 to 4, and returns 1 / 2.5 = 0.4.
float ratioToValue(bool logSides, int p, value_range<int> positions, value_range<float> values, float centrePercent) {
  p = clampPosition(p, positions);
  const int c = ratioCentre(positions, centrePercent);
  if (p == c) return 1.0f;
  if (p > c) {
    const value_range<int> upper(c, positions.max);
    const value_range<float> upperValues(1.0f, values.max);
    return logSides ? logToValue(p, upper, upperValues) : linearToValue(p, upper, upperValues);
  }
  const value_range<int> lower(positions.min, c);
  const value_range<float> lowerValues(1.0f, reciprocalOfMin(values));
  const int mirrored = positions.min + c - p;
  const float h = logSides ? logToValue(mirrored, lower, lowerValues) : linearToValue(mirrored, lower, lowerValues);
  return 1.0f / h;
}

int ratioToPosition(bool logSides, float v, value_range<int> positions, value_range<float> values,
                    float centrePercent) {
  v = clampValue(v, values);
  // Must come before the reciprocal further down, which needs a positive value.
  if (v <= 0.0f) return positions.min;
  const int c = ratioCentre(positions, centrePercent);
  if (v == 1.0f) return c;
  if (v > 1.0f) {
    const value_range<int> upper(c, positions.max);
    const value_range<float> upperValues(1.0f, values.max);
    return logSides ? logToPosition(v, upper, upperValues) : linearToPosition(v, upper, upperValues);
  }
  const value_range<int> lower(positions.min, c);
  const value_range<float> lowerValues(1.0f, reciprocalOfMin(values));
  const float h = 1.0f / v;
  return positions.min + c -
         (logSides ? logToPosition(h, lower, lowerValues) : linearToPosition(h, lower, lowerValues));
}

// Moves evenly between the roots of the ends and raises the result to the power k. For -100 to 100
// with k = 2, a quarter of the way gives t = -5 and the value -25; the even powers lose the sign,
// so s restores it.
float rootToValue(int k, int p, value_range<int> positions, value_range<float> values) {
  p = clampPosition(p, positions);
  const float a = signedRoot(values.min, k), b = signedRoot(values.max, k);
  const float t = positions.min == positions.max ? a : a + (b - a) * fraction(p, positions);
  const float s = t < 0.0f ? -1.0f : 1.0f;
  if (k == 2) return s * t * t;
  if (k == 3) return t * t * t;
  return s * (t * t) * (t * t);
}

int rootToPosition(int k, float v, value_range<int> positions, value_range<float> values) {
  v = clampValue(v, values);
  const float a = signedRoot(values.min, k), b = signedRoot(values.max, k);
  if (a == b) return positions.min;
  return along(positions, (signedRoot(v, k) - a) / (b - a));
}

int mirroredZero(value_range<int> positions, value_range<float> values) {
  if (values.max == 0.0f) return positions.max;
  if (values.min == 0.0f) return positions.min;
  // For -10 to 1000 the logarithms are 1 and 3, so zero sits a quarter of the way along, at 25 of
  // 0 to 100. An end at 0 has no usable logarithm and has already returned.
  const float lp = guardedLog10(values.max), ln = guardedLog10(-values.min);
  if (lp == -ln) return positions.min;
  return clampPosition(along(positions, ln / (lp + ln)), positions);
}

float mirroredLogToValue(int p, value_range<int> positions, value_range<float> values) {
  // Without 0 in the range there is no split: the value nearest to 0.
  if (values.min > 0.0f || values.max < 0.0f) return clampValue(0.0f, values);
  if (p < positions.min) return values.min;
  if (p > positions.max) p = positions.max;
  // The ends are answered before the split, so each keeps its exact value even where zero's
  // position falls on it.
  if (p == positions.min) return values.min;
  if (p == positions.max) return values.max;
  const int z = mirroredZero(positions, values);
  if (p == z) return 0.0f;
  if (p > z) return logToValue(p, value_range<int>(z, positions.max), value_range<float>(0.0f, values.max));
  // With zero at 25 in the range -10 to 1000, position 10 flips to 15, which on 0 to 10 gives
  // about 3.2, returned as -3.2.
  return -logToValue(positions.min + z - p, value_range<int>(positions.min, z),
                     value_range<float>(0.0f, -values.min));
}

int mirroredLogToPosition(float v, value_range<int> positions, value_range<float> values) {
  if (values.min > 0.0f || values.max < 0.0f) return positions.min;
  v = clampValue(v, values);
  const int z = mirroredZero(positions, values);
  if (v == 0.0f) return z;
  if (v > 0.0f) return logToPosition(v, value_range<int>(z, positions.max), value_range<float>(0.0f, values.max));
  return positions.min + z -
         logToPosition(-v, value_range<int>(positions.min, z), value_range<float>(0.0f, -values.min));
}

unsigned guardCount() { return g_guardCount.load(std::memory_order_relaxed); }
void resetGuardCount() { g_guardCount.store(0, std::memory_order_relaxed); }

}  // namespace ScaleLaws

using namespace ScaleLaws;

float sliderPositionToValue(SliderScaleType type, int position, value_range<int> positions,
                            value_range<float> values, float centrePercent) {
  float v;
  switch (type) {
    case ScaleLog: v = logToValue(position, positions, values); break;
    case ScaleRatioLinear: v = ratioToValue(false, position, positions, values, centrePercent); break;
    case ScaleRatioLog: v = ratioToValue(true, position, positions, values, centrePercent); break;
    case ScaleSquareRoot: v = rootToValue(2, position, positions, values); break;
    case ScaleCubeRoot: v = rootToValue(3, position, positions, values); break;
    case ScaleQuarticRoot: v = rootToValue(4, position, positions, values); break;
    case ScaleMirroredLog: v = mirroredLogToValue(position, positions, values); break;
    case ScaleLinear:
    default: v = linearToValue(position, positions, values); break;
  }
  const float lo = values.min <= values.max ? values.min : values.max;
  const float hi = values.min <= values.max ? values.max : values.min;
  // Tested before the limits, because NaN would fail both comparisons and pass through. Only this
  // replacement is counted; an overshoot is limited without counting.
  if (!std::isfinite(v)) {
    g_guardCount.fetch_add(1, std::memory_order_relaxed);
    return std::isfinite(lo) ? lo : 0.0f;
  }
  // Powers and logarithms can overshoot an end by a rounding step.
  return v < lo ? lo : (v > hi ? hi : v);
}

int sliderValueToPosition(SliderScaleType type, value_range<int> positions, value_range<float> values, float value,
                          float centrePercent) {
  int p;
  switch (type) {
    case ScaleLog: p = logToPosition(value, positions, values); break;
    case ScaleRatioLinear: p = ratioToPosition(false, value, positions, values, centrePercent); break;
    case ScaleRatioLog: p = ratioToPosition(true, value, positions, values, centrePercent); break;
    case ScaleSquareRoot: p = rootToPosition(2, value, positions, values); break;
    case ScaleCubeRoot: p = rootToPosition(3, value, positions, values); break;
    case ScaleQuarticRoot: p = rootToPosition(4, value, positions, values); break;
    case ScaleMirroredLog: p = mirroredLogToPosition(value, positions, values); break;
    case ScaleLinear:
    default: p = linearToPosition(value, positions, values); break;
  }
  // The ends are sorted first, so a reversed position range is still checked correctly. Unlike in
  // the other direction, each result outside the range is counted.
  const int lo = positions.min <= positions.max ? positions.min : positions.max;
  const int hi = positions.min <= positions.max ? positions.max : positions.min;
  if (p >= lo && p <= hi) return p;
  g_guardCount.fetch_add(1, std::memory_order_relaxed);
  return p < lo ? lo : hi;
}

}  // namespace UI
