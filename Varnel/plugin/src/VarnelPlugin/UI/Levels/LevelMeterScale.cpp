/*
 * Fits a logarithm to the scale's ends so that amplitudes become meter rows, and derives the
 * colour zones and gradient from those rows. update has to run first, because row uses the slope
 * and offset it stores. zones calls row too, so it needs the same settings that update was given.
 * The static functions and layoutBars depend on their arguments alone.
 */
#include "Varnel/plugin/src/VarnelPlugin/UI/Levels/LevelMeterScale.h"

#include <cmath>

#include "TsBase/Util/CheckedMath.h"
#include "math/HannSmooth.h"

namespace UI {
inline namespace Varnel {

namespace {

float safeLog(float v) { return std::fabs(v) < 1e-36f ? -1e35f : std::log(v); }

// Halves away from zero, then toward zero. NaN lights no row, and rows stay
// within the geometry bound so that the bars' sums cannot overflow.
int toRow(float v) { return v == v ? Util::boundGeometry(v >= 0.0f ? v + 0.5f : v - 0.5f) : -1; }

}  // namespace

// The K-system is tested first. Scale types 2 to 4 come before the loudness test, so they set the
// top for the peak kinds too.
float LevelMeterScale::scaleTop(const LevelScaleSettings& s) {
  if (s.kind == 3) {
    static const float kTops[3] = {20.0f, 14.0f, 12.0f};
    return kTops[s.kSystemType >= 0 && s.kSystemType < 3 ? s.kSystemType : 0];
  }
  if (s.scaleType == 2 || s.scaleType == 3) return s.relative ? 9.0f : -14.0f;
  if (s.scaleType == 4) return s.relative ? 18.0f : -5.0f;
  if (!s.isLoudness()) return 0.0f;
  return s.relative ? 20.0f : 0.0f;
}

float LevelMeterScale::scaleBottom(const LevelScaleSettings& s) {
  if (s.kind == 3) return -400.0f;
  switch (s.scaleType) {
    case 2:
      return s.relative ? -21.0f : -44.0f;
    case 3:
      return s.relative ? -18.0f : -41.0f;
    case 4:
      return s.relative ? -36.0f : -59.0f;
    default:
      return -60.0f;
  }
}

float LevelMeterScale::target(const LevelScaleSettings& s) {
  if (!s.isLoudness()) return s.peakTarget;
  return s.relative ? 0.0f : s.loudnessTarget;
}

float LevelMeterScale::amplitude(float db) { return db < -400.0f ? 0.0f : std::exp(db * 0.115129255f); }

void LevelMeterScale::update(const LevelScaleSettings& s, int height) {
  // The gradient has height - 7 rows, so height - 8 is its topmost row index: 300 gives 292.
  m_rows = height > 10 ? height - 8 : 99;
  const float n = static_cast<float>(m_rows);
  m_nonLinear = s.isNonLinear();
  if (m_nonLinear) {
    const float c = kNonLinearOffset;
    // Fitted so that amplitude 0 lands on row 0 and the scale top on row n. With top 0 dB and n
    // 292, amplitude 0.1 gives 292 * ln 21 / ln 201, row 168.
    m_slope = n / safeLog((amplitude(scaleTop(s)) + c) / c);
    m_offset = -m_slope * safeLog(c);
  } else {
    // The amplitude of the dB difference is the ratio of top to bottom, so rows are even in dB: on
    // -60 to 0 with n 292, -30 dB lands on row 146.
    m_slope = n / safeLog(amplitude(scaleTop(s) - scaleBottom(s)));
    m_offset = -m_slope * safeLog(amplitude(scaleBottom(s)));
  }
}

int LevelMeterScale::row(float x) const {
  if (m_nonLinear) return toRow(m_slope * safeLog(x + kNonLinearOffset) + m_offset);
  if (x <= 1e-20f) return -10;
  return toRow(m_slope * safeLog(x) + m_offset);
}

LevelMeterScale::Zones LevelMeterScale::zones(const LevelScaleSettings& s) const {
  const float t = target(s);
  float zoneStart = t, overStart = t;
  if (s.kind == 3) {
    overStart = t + 4.0f;
  } else if (!s.isLoudness()) {
    // The warning zone starts 3.84 dB under the target and the over zone just past it. With target
    // 0 on a scale ending at 0, overStart exceeds the top and overRow stays unset.
    zoneStart = t - 3.84f;
    overStart = t + 0.00000868f;
  }
  Zones z;
  const float top = scaleTop(s);
  if (zoneStart > -60.0f && zoneStart <= top) {
    z.warningRow = row(amplitude(zoneStart));
    if (overStart <= top) z.overRow = row(amplitude(overStart));
  }
  return z;
}

std::vector<unsigned int> LevelMeterScale::colorColumn(int len, const Zones& zones, unsigned int base,
                                                       unsigned int warning, unsigned int over) {
  if (len <= 0) return std::vector<unsigned int>();
  const unsigned n = static_cast<unsigned>(len);
  std::vector<float> channel[3], smoothed[3];
  for (int c = 0; c < 3; ++c) {
    channel[c].resize(n);
    smoothed[c].resize(n);
  }
  for (int j = 0; j < len; ++j) {
    unsigned int color = base;
    if (zones.warningRow.valid() && j >= zones.warningRow.get())
      color = zones.overRow.valid() && j >= zones.overRow.get() ? over : warning;
    for (int c = 0; c < 3; ++c) channel[c][j] = static_cast<float>((color >> (16 - 8 * c)) & 0xFFu);
  }
  int radius = 5;
  // Half the warning zone's height. Loudness kinds start both zones on one row, which gives radius
  // 0.
  if (zones.warningRow.valid() && zones.overRow.valid()) radius = (zones.overRow.get() - zones.warningRow.get()) / 2;
  std::vector<unsigned int> column(n);
  for (int c = 0; c < 3; ++c)
    Math::hannSmooth(channel[c].data(), smoothed[c].data(), n, radius > 0 ? static_cast<unsigned>(radius) : 0u);
  for (unsigned j = 0; j < n; ++j) {
    unsigned int color = 0xFF000000u;
    for (int c = 0; c < 3; ++c) {
      // Rounded and clamped so that a channel cannot spill into its neighbour's bits.
      const long v = std::lround(smoothed[c][j]);
      color |= static_cast<unsigned int>(v < 0 ? 0 : v > 255 ? 255 : v) << (16 - 8 * c);
    }
    column[j] = color;
  }
  return column;
}

std::vector<BarPlace> layoutBars(int width, int count, int maxGap) {
  std::vector<BarPlace> bars;
  if (count <= 0) return bars;
  const unsigned w = width > 0 ? static_cast<unsigned>(width) : 0u;
  const unsigned n = static_cast<unsigned>(count);
  unsigned gap = 0;
  // Guards the division by n - 1 and keeps w - n from wrapping. Width 100 with 3 bars and maxGap 5
  // gives gap 5 and width 30, at 0, 35 and 70.
  if (n > 1 && w >= n) {
    gap = (w - n) / (n - 1);
    if (maxGap >= 0 && gap > static_cast<unsigned>(maxGap)) gap = static_cast<unsigned>(maxGap);
  }
  const unsigned used = gap * (n - 1);
  const int barWidth = w > used ? static_cast<int>((w - used) / n) : 0;
  for (unsigned i = 0; i < n; ++i) bars.push_back(BarPlace{static_cast<int>(i * (gap + barWidth)), barWidth});
  return bars;
}

}  // namespace Varnel
}  // namespace UI
