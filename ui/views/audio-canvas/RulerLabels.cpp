/*
 * Turns pixel densities into label steps, and values into label texts. Most step functions convert
 * a minimum label distance into axis units, round its logarithm up to a whole exponent, and pick
 * the closest fitting candidate built from such powers; the same exponents give the decimals.
 * Whole-second and frame steps come from a fixed table and from divisors of the rate instead.
 * Input that cannot be stepped leaves the result at its defaults, so a caller has to check for an
 * invalid result or a zero step before iterating. No state is kept between calls.
 */
#include "ui/views/audio-canvas/RulerLabels.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

namespace UI {
namespace ruler_labels {

namespace {

// Steps are taken only of spans a float can step through: below this the
// powers of ten underflow and the label count overflows.
const float kSmallestStep = 1e-30f;

// Zero, negative values and NaN fail the comparison; infinity needs the separate test.
bool steppable(float x) { return std::isfinite(x) && x >= kSmallestStep; }

int ceilInt(float x) { return static_cast<int>(std::ceil(x)); }

std::string plain(const String& s) { return s.StdString(); }

bool hasSeparator(const std::string& s) { return s.find_first_of(".,") != std::string::npos; }

// Trailing zeros of the decimals, then a trailing separator.
std::string trimDecimals(std::string s) {
  // Without this test whole numbers would lose digits: 100 would become 1.
  if (!hasSeparator(s)) return s;
  while (!s.empty() && s.back() == '0') s.pop_back();
  if (!s.empty() && (s.back() == '.' || s.back() == ',')) s.pop_back();
  return s;
}

std::string twoDigits(unsigned value) {
  std::string s = std::to_string(value);
  return s.size() < 2 ? "0" + s : s;
}

// A number with decimals, padded to two digits before the separator.
std::string twoDigitsBeforePoint(double value, int decimals) {
  std::string s = plain(String::Number(value, decimals));
  const size_t point = s.find_first_of(".,");
  const size_t whole = point == std::string::npos ? s.size() : point;
  // Only digits before the separator count: 7.5 becomes 07.5, while 12.5 stays.
  return whole < 2 ? "0" + s : s;
}

}  // namespace

float guardedLog10(float x) {
  if (x > -1e-36f && x < 1e-36f) return -1e35f;
  return std::log10(x);
}

float guardedLog2(float x) {
  if (x > -1e-36f && x < 1e-36f) return -1e35f;
  // The factor is 1 / ln 2, which turns the natural logarithm into base 2.
  return std::log(x) * 1.4426950f;
}

ValueSteps valueSteps(int laneRows, double low, double high, float minSpacing, int base, int maxDecimals) {
  ValueSteps r;
  const float span = static_cast<float>(high - low);
  // The negated comparison also refuses a NaN span.
  if (laneRows < 1 || !(span > 0)) return r;
  r.rowsPerUnit = static_cast<float>(laneRows) / span;
  // The minimum spacing in axis units: 200 rows over a span of 100 are 2 rows per unit, so 30 rows
  // need 15 units.
  const float m = minSpacing / r.rowsPerUnit;
  if (!steppable(m) || !std::isfinite(r.rowsPerUnit)) return r;
  const bool binary = base == 2;
  const int p1 = ceilInt(binary ? guardedLog2(m) : guardedLog10(m));
  const int p2 = ceilInt(binary ? guardedLog2(2 * m) : guardedLog10(2 * m));
  const float b = binary ? 2.0f : 10.0f;
  const float c1 = std::pow(b, static_cast<float>(p1));
  const float c2 = std::pow(b, static_cast<float>(p2)) / 2;
  // Neither candidate is below m, so the nearer one is the smaller. In base 10, m = 15 gives 100
  // and 50 and takes 50; m = 7 gives 10 and 50 and takes 10.
  const bool first = std::fabs(c1 - m) < std::fabs(c2 - m);
  r.step = first ? c1 : c2;
  if (!steppable(r.step)) return r;
  int d = 0;
  // The half candidate needs one more digit than its power of ten: m = 0.03 gives step 0.05, and 1
  // + 1 = 2 decimals.
  if (p2 <= 0) d = std::max(-p1, -p2) + (first ? 0 : 1);
  r.decimals = std::max(std::min(d, maxDecimals), 0);
  // Rounding down includes the multiple at or just below the low end: low = -7 with step 5 starts
  // at -2, the value -10, outside the range.
  r.first = static_cast<long long>(std::floor(low / r.step));
  r.last = static_cast<long long>(std::floor(high / r.step));
  r.valid = true;
  return r;
}

LinearFreqStep linearFreqStep(float s) {
  LinearFreqStep r;
  if (!steppable(s)) return r;
  const int e1 = ceilInt(guardedLog10(s));
  const int e2 = ceilInt(guardedLog10(2 * s));
  const int e5 = ceilInt(guardedLog10(5 * s));
  const float c1 = std::pow(10.0f, static_cast<float>(e1));
  const float c2 = std::pow(10.0f, static_cast<float>(e2)) / 2;
  const float c5 = std::pow(10.0f, static_cast<float>(e5)) / 5;
  // The candidates are 1, 5 and 2 times a power of ten: s = 15 gives 100, 50 and 20, so the step
  // is 20.
  r.step = std::min(c1, std::min(c2, c5));
  if (!steppable(r.step)) return r;
  r.decimals = e2 >= 1 ? 0 : std::max(-e1, -e2) + (r.step != c1 ? 1 : 0);
  // The exact comparison holds because min returns one of the candidates unchanged. A step of 20
  // splits into two tens, the others into fifths.
  r.divisions = r.step == c5 ? 2 : 5;
  r.valid = true;
  return r;
}

String formatFrequency(float hz, int d, bool kilo) {
  if (kilo && hz >= 1000 && d <= 2) {
    const std::string k = trimDecimals(plain(String::Number(static_cast<double>(hz) / 1000, 6)));
    const std::string t = k + "k";
    const std::string u = plain(String::Number(hz, d));
    size_t limit = 4;
    const size_t dot = t.find('.');
    const size_t comma = t.find(',');
    if (dot != std::string::npos)
      limit = dot + 4;
    else if (comma != std::string::npos)
      limit = comma + 4;
    // The kilo form must be no longer than the plain number and have at most two decimals. With d
    // = 0, 1500 reads 1.5k, but 1250 stays as it is because 1.25k is longer.
    if (t.size() <= u.size() && t.size() <= limit) return String(t);
  }
  const std::string raw = plain(String::Number(hz, d));
  const bool separated = hasSeparator(raw);
  std::string s = trimDecimals(raw);
  // Measured after trimming, so 12345.25 shrinks to a space and .25, while a number whose decimals
  // were all zeros keeps its digits.
  if (s.size() >= 7 && d > 0 && separated) {
    const size_t point = s.find_first_of(".,");
    if (point != std::string::npos) s = " " + s.substr(point);
  }
  return String(s);
}

int timeLabelSpacing(bool seconds, unsigned minSpacing, float span, float endUnits) {
  const float S = static_cast<float>(minSpacing);
  if ((!seconds && endUnits < 10000) || (seconds && endUnits < 3600 && span > 10)) {
    // Labels may move closer by up to 10 as the span grows from 10 to 30; a span of 20 takes off
    // 5.
    const float r = span <= 10 ? 0 : span >= 30 ? 10 : (span - 10) / 20 * 10;
    return static_cast<int>(S - r);
  }
  if (seconds && span < 0.01f) {
    // Spans up to 0.005 add the full 40, and the addition falls linearly from there: 0.0075 adds
    // 20.
    const float t = span <= 0.005f ? 0 : span >= 0.01f ? 1 : (span - 0.005f) / 0.005f;
    return static_cast<int>(S + (1 - t) * 40);
  }
  if ((seconds && span < 1) || (!seconds && endUnits >= 10000000)) return static_cast<int>(S + 20);
  return static_cast<int>(S);
}

namespace {

struct Candidates {
  int p1, p2, p5;
  float one, half, fifth, step;
};

// The smallest of the three, ties going to the later candidate.
Candidates candidates(float B, float oneScale, float halfScale, float fifthScale) {
  Candidates c;
  c.p1 = ceilInt(guardedLog10(B));
  c.p2 = ceilInt(guardedLog10(2 * B));
  c.p5 = ceilInt(guardedLog10(5 * B));
  c.one = oneScale * std::pow(10.0f, static_cast<float>(c.p1));
  c.half = halfScale * std::pow(10.0f, static_cast<float>(c.p2));
  c.fifth = fifthScale * std::pow(10.0f, static_cast<float>(c.p5));
  const float inner = c.fifth <= c.half ? c.fifth : c.half;
  c.step = inner <= c.one ? inner : c.one;
  return c;
}

}  // namespace

TimeSteps timeSteps(bool seconds, float B) {
  TimeSteps r;
  // Sample labels never step by less than one whole sample.
  if (!seconds && B < 1) B = 1;
  if (!steppable(B)) return r;
  Candidates c = candidates(B, 1.0f, 0.5f, 0.2f);
  r.smallTicks = 4;
  if (seconds && c.step > 49) {
    // Stepping B / 6 and scaling back by 6 gives steps that suit minutes: B = 25 first yields 50,
    // then 60, 30 and 120 here, so the step is 30 with 2 small ticks.
    const Candidates base60 = candidates(B / 6, 6.0f, 3.0f, 1.2f);
    c.step = base60.step;
    c.one = base60.one;
    c.fifth = base60.fifth;
    r.smallTicks = std::fabs(c.step - 30) < 1 ? 2 : std::fabs(c.step - 60) < 1 ? 5 : 4;
    r.decimals = 0;
  } else {
    r.decimals = c.p2 >= 1 ? 0 : std::max(-c.p2, -c.p1) + (c.step != c.one ? 1 : 0);
  }
  // Must follow the branches above, as it overrides their tick count: a step of 20 gets a single
  // tick at its middle.
  if (c.step == c.fifth) r.smallTicks = 1;
  r.step = c.step;
  return r;
}

String formatSeconds(double v, int d, double endSeconds) {
  if (v >= 3600 || endSeconds >= 3600) {
    const double h = std::trunc(v / 3600);
    const double rest = v - 3600 * h;
    const long long m = static_cast<long long>(std::trunc(rest)) / 60;
    const double s = rest - 60.0 * static_cast<double>(m);
    return String(std::to_string(static_cast<long long>(h)) + ":" + twoDigits(static_cast<unsigned>(m)) + ":" +
                  twoDigitsBeforePoint(s, d));
  }
  if (v >= 60 || endSeconds >= 60) {
    const float m = std::trunc(static_cast<float>(v) / 60);
    const float s = static_cast<float>(v) - 60 * m;
    return String(std::to_string(static_cast<long long>(m)) + ":" + twoDigitsBeforePoint(s, d));
  }
  return String::Number(v, d);
}

String formatSamples(double v, int d) { return String::Number(v, d); }

String formatTimecode(const Util::Timecode& tc, int decimals, bool dropFrame) {
  // Digits are counted on the formatted text because rounding can add one: 9.96 with one decimal
  // reads 10.0 and needs no leading zero.
  const std::string frames = plain(String::Number(std::max(tc.frames, 0.0f), std::max(decimals, 0)));
  const size_t point = frames.find_first_of(".,");
  const size_t whole = point == std::string::npos ? frames.size() : point;
  return String(twoDigits(tc.hours) + ":" + twoDigits(tc.minutes) + ":" + twoDigits(tc.seconds) +
                (dropFrame ? ";" : ":") + (whole == 1 ? "0" : "") + frames);
}

int timecodeSecondStep(double pixelsPerSecond) {
  static const int kSteps[] = {2, 5, 10, 15, 20, 30, 60, 120, 300, 600, 900, 1200, 1800, 3600};
  // The first step at least 70 pixels wide wins: at 10 pixels per second, 5 gives 50 and 10 gives
  // 100, so the step is 10. Below the density that 3600 needs, 3600 is still returned.
  for (int b : kSteps)
    if (b * pixelsPerSecond >= 70) return b;
  return 3600;
}

int timecodeSecondSmallTicks(int b) {
  // The ticks fall on whole seconds: 5 splits into ones, 15 into threes and 20 into fives.
  if (b == 5 || b == 15 || b == 300 || b == 900) return 4;
  if (b == 20 || b == 1200) return 3;
  return 1;
}

FrameSteps timecodeFrameSteps(float frameRate, double pixelsPerFrame) {
  FrameSteps r;
  const int N = static_cast<int>(std::ceil(frameRate));
  const int Q = static_cast<int>(std::lround(std::floor(std::sqrt(frameRate))));
  r.framesPerSecond = N;
  // Falls back to one label per second. Only divisors of N are tried, so labels restart evenly
  // with each second: at 29.97 frames and 20 pixels per frame, N is 30 and the step is 5.
  r.labelStep = N;
  for (int i = 1; i <= Q; ++i)
    if (N % i == 0 && i * pixelsPerFrame >= 70) {
      r.labelStep = i;
      break;
    }
  for (int i = 1; i <= Q; ++i)
    if (N % i == 0 && i * pixelsPerFrame >= 5) {
      r.tickStep = i;
      break;
    }
  return r;
}

SubframeSteps timecodeSubframeSteps(double pixelsPerFrame) {
  SubframeSteps r;
  const double ratio = 70 / pixelsPerFrame;
  // Spacing widens by 10 for roughly each tenfold zoom: 700 pixels per frame give ratio 0.1 and
  // spacing 80.
  r.spacing = ratio >= 1 ? 70 : 70 - 10 * static_cast<int>(std::floor(guardedLog10(static_cast<float>(ratio)) + 0.25));
  const double B = r.spacing / pixelsPerFrame;
  // A density of zero makes B infinite and returns here with step still 0.
  if (!(B >= kSmallestStep) || !std::isfinite(B)) return r;
  auto lg = [](double x) { return std::fabs(x) < 1e-36 ? -1e35 : std::log10(x); };
  const int p1 = static_cast<int>(std::ceil(lg(B)));
  const int p2 = static_cast<int>(std::ceil(lg(2 * B)));
  const int p5 = static_cast<int>(std::ceil(lg(5 * B)));
  const double one = std::pow(10.0, p1), half = 0.5 * std::pow(10.0, p2), fifth = std::pow(10.0, p5) / 5;
  const double inner = fifth <= half ? fifth : half;
  r.step = inner <= one ? inner : one;
  r.decimals = p2 >= 1 ? 0 : std::max(-p2, -p1) + (r.step != one ? 1 : 0);
  r.smallTicks = r.step == fifth ? 1 : 4;
  return r;
}

}  // namespace ruler_labels
}  // namespace UI
