// Painting of the waveform calculator's columns, curve and dots.
#include <algorithm>
#include <cmath>

#include "ui/graphics/AGGInlineRenderer.h"
#include "ui/graphics/CompositingOps.h"
#include "ui/views/audio-canvas/WaveformCalculator.h"

namespace UI {

namespace {

uint32_t alphaOf(uint32_t c) { return c >> 24; }
uint32_t withAlpha(uint32_t c, uint32_t a) { return (c & 0x00FFFFFFu) | (std::min(a, 255u) << 24); }

// Blends colour s over d at coverage a (0..255), both straight ARGB.
uint32_t blend(uint32_t d, uint32_t s, int a) {
  // Full coverage returns s with its own alpha; below that a stands in for the alpha of s.
  if (a >= 255) return s;
  if (a <= 0) return d;
  const float inv255 = 0.0039215684f;
  const uint32_t da = alphaOf(d);
  const uint32_t dd = static_cast<uint32_t>(std::nearbyint((255 - a) * da * inv255));
  // Weights summing to 256, so that the shift by 8 divides exactly: a colour
  // blended over itself, or over a clear pixel, keeps its channels.
  const float k = 256.0f / static_cast<float>(a + dd);
  // Coverage 128 over an opaque pixel gives dd = 127 and k = 256 / 255, so ws = 129 and wd = 127.
  // Over a clear pixel dd is 0 and ws is 256.
  const uint32_t ws = std::min(static_cast<uint32_t>(std::nearbyint(a * k)), 256u);
  const uint32_t wd = 256u - ws;
  const uint32_t outA = static_cast<uint32_t>(std::nearbyint(255 - (255 - da) * (255 - a) * inv255)) & 0xFF;
  // Red and blue share one word. With weights summing to 256 the largest sum is 0xFF80FF80, which
  // fits 32 bits; the added 0x80 per channel rounds the shift.
  const uint32_t rb = (((d & 0xFF00FFu) * wd + (s & 0xFF00FFu) * ws + 0x800080u) >> 8) & 0xFF00FFu;
  const uint32_t g = (((d & 0xFF00u) * wd + (s & 0xFF00u) * ws + 0x8000u) >> 8) & 0xFF00u;
  return (outA << 24) | rb | g;
}

uint32_t mix(uint32_t x, uint32_t y, double c, uint32_t alpha) {
  auto ch = [&](int shift) {
    const double a = (x >> shift) & 0xFF, b = (y >> shift) & 0xFF;
    return static_cast<uint32_t>(std::lround(a + c * (b - a))) & 0xFF;
  };
  return (std::min(alpha, 255u) << 24) | (ch(16) << 16) | (ch(8) << 8) | ch(0);
}

}  // namespace

// Clears the columns touched by the pending ranges and paints lane by lane: background, zero line,
// bars or curve, then dots, each over the last. Returns 2 when the bitmap, the lanes or the column
// counts do not fit together, which can leave earlier lanes painted, and otherwise 0, also when
// nothing is pending.
int WaveformCalculator::render(DIBits* bitmap) {
  const uint32_t lanes = laneCount();
  if (!bitmap || bitmap->getWidth() < 1 || m_columns.size() != lanes) return 2;
  const int width = bitmap->getWidth();
  const WaveformSettings& st = m_settings;
  const double b = m_fBarBlend;
  const uint32_t top3[] = {st.oversampledPeaks ? st.altGradientTopColor : st.gradientTopColor,
                           st.oversampledPeaks ? st.altGradientCenterColor : st.gradientCenterColor,
                           st.oversampledPeaks ? st.altGradientBottomColor : st.gradientBottomColor};
  const uint32_t a1 = static_cast<uint32_t>(127 * b), a2 = static_cast<uint32_t>(159 * b);
  const uint32_t upperOutline = withAlpha(st.outlineColor, a1), lowerOutline = withAlpha(st.outlineColor, a2);

  // The fill gradient, by row of the first lane.
  std::vector<uint32_t> gradient;
  // The table is built once, from lane 0, and indexed by row offset in every lane, so no lane may
  // have more rows than lane 0.
  if (lanes > 0) {
    const value_range<int> rows = getLaneRows(0);
    const int H = rows.max - rows.min + 1;
    const double z = getExactPixelForAmp(0, false, 0.0f) - rows.min;
    const uint32_t tableAlpha = st.useAlphaOverride ? st.alphaOverride : static_cast<uint32_t>(std::lround(m_fAlpha));
    gradient.assign(static_cast<size_t>(std::max(H, 0)), withAlpha(top3[1], tableAlpha));
    for (int r = 0; r < H; ++r) {
      const double t = std::abs(z - r) / H;
      // The centre colour gives way to the edge colour with distance from the zero line. With 100
      // rows, z = 50 and b = 1, row 0 has t = 0.5 and c = 0.85; b = 0 keeps the centre colour
      // throughout.
      const double c = 1 - std::exp(-4 * b * std::pow(t, 1.1));
      if (std::isfinite(c)) gradient[static_cast<size_t>(r)] = mix(top3[1], z > r ? top3[0] : top3[2], c, tableAlpha);
    }
  }

  value_range<uint64_t> data, view;
  getPendingRanges(data, view);
  const value_range<uint64_t> v = getViewRange();
  int r0 = 0, r1 = width - 1;
  {
    bool any = false;
    uint64_t first = 0, last = 0;
    for (const auto& r : {data, view})
      if (r.max >= r.min) {
        first = any ? std::min(first, r.min) : r.min;
        last = any ? std::max(last, r.max) : r.max;
        any = true;
      }
    // With fewer samples than pixels in view, say 200 on 300, the whole width is repainted even if
    // both pending ranges are empty.
    const bool fewSamples = v.max >= v.min && v.max - v.min + 1 < static_cast<uint64_t>(width);
    if (!fewSamples) {
      if (!any) return 0;
      const int p0 = getPixelForSample(first), p1 = getPixelForSample(last);
      if (p1 + 1 < p0 - 1) return 0;
      // One column more on each side, since a bar's side outline is painted in the neighbouring
      // column.
      r0 = std::max(p0 - 1, 0);
      r1 = std::min(p1 + 1, width - 1);
    }
  }

  for (uint32_t lane = 0; lane < lanes; ++lane) {
    const value_range<int> rows = getLaneRows(lane);
    if (rows.max < rows.min || rows.max >= bitmap->getHeight()) return 2;
    const int top = rows.min, bottom = rows.max;
    auto px = [&](int x, int y) -> uint32_t& { return bitmap->getRow(y)[x]; };
    auto inLane = [&](int y) { return y >= top && y <= bottom; };
    auto put = [&](int x, int y, uint32_t c) {
      if (inLane(y) && x >= 0 && x < width) px(x, y) = c;
    };
    auto mixIn = [&](int x, int y, uint32_t c, double coverage) {
      if (inLane(y) && x >= 0 && x < width)
        px(x, y) = blend(px(x, y), c, static_cast<int>(std::nearbyint(coverage)));
    };
    // The edges below are blended, so without this clearing each repaint would build up on the
    // pixels of the last one.
    for (int y = top; y <= bottom; ++y) std::fill(bitmap->getRow(y) + r0, bitmap->getRow(y) + r1 + 1, st.backgroundColor);
    const std::vector<Pair>& cols = m_columns[lane];
    if (cols.empty()) continue;
    bool zeroInside = false;
    const int zeroRow = getPixelForAmp(lane, true, 0.0f, &zeroInside);
    if (zeroInside)
      for (int x = r0; x <= r1; ++x) px(x, zeroRow) = st.zeroLineColor;
    if (cols.size() != static_cast<size_t>(width)) return 2;
    // Amplitudes are held to a row or two outside the lane, so a bar that leaves the range runs
    // off the edge without showing an end. The min and max give std::clamp ordered limits
    // whichever way the axis runs.
    const float limA = getAmpAtPixel(lane, static_cast<int>(std::trunc(top - 1.5)), false);
    const float limB = getAmpAtPixel(lane, static_cast<int>(std::trunc(bottom + 1.5)), false);
    const float ampLo = std::min(limA, limB), ampHi = std::max(limA, limB);

    if (m_curves.size() <= lane || m_curves[lane].size() < 2) {
      // Bars.
      bool havePrev = false;
      int pt = 0, pu = 0;
      double pm = 0, pn = 0;
      double pyLow = 0, pyHigh = 0;
      for (int x = r0; x <= r1; ++x) {
        const Pair& c = cols[static_cast<size_t>(x)];
        const bool silent = st.skipZeros && c.first == 0 && c.second == 0;
        if (silent) {
          // No bar follows to outline the last one's right side, so the silent column does it.
          if (havePrev) {
            for (int y = pt; y <= pu; ++y) put(x, y, lowerOutline);
            mixIn(x, pt - 1, st.outlineColor, pm * a1);
            mixIn(x, pu + 1, st.outlineColor, pn * a2);
          }
          havePrev = false;
          pt = -1;  // marks "after silence"
          continue;
        }
        double yLow = getExactPixelForAmp(lane, false, std::clamp(c.first, ampLo, ampHi));
        double yHigh = getExactPixelForAmp(lane, false, std::clamp(c.second, ampLo, ampHi));
        const bool joined = havePrev && x > r0;
        if (joined) {
          // Stretches the bar to touch the previous one: after rows 10 to 20, a bar of 30 to 40
          // becomes 20 to 40.
          yLow = std::max(yLow, pyHigh);
          yHigh = std::min(yHigh, pyLow);
        }
        // t to u are the rows covered whole; m and n are the covered parts of rows t - 1 and u +
        // 1. For 10.25 to 20.75, t = 11, u = 20 and both parts are 0.75.
        const int t = static_cast<int>(std::ceil(yHigh)), u = static_cast<int>(std::floor(yLow));
        const double m = std::ceil(yHigh) - yHigh, n = yLow - std::floor(yLow);
        for (int y = std::max(t, top); y <= std::min(u, bottom); ++y) px(x, y) = gradient[static_cast<size_t>(y - top)];
        const uint32_t gt = gradient[static_cast<size_t>(std::clamp(t, top, bottom) - top)];
        const uint32_t gu = gradient[static_cast<size_t>(std::clamp(u, top, bottom) - top)];
        if (t >= top + 1 && t <= bottom + 1) mixIn(x, t - 1, gt, alphaOf(gt) * m);
        if (u >= top - 1 && u <= bottom - 1) mixIn(x, u + 1, gu, alphaOf(gu) * n);
        // The outline is one row thick but split over two, following the edge: with a1 = 127 and m
        // = 0.75, row t - 1 gets 32 and row t - 2 gets 95.
        mixIn(x, t - 1, withAlpha(upperOutline, 255), (1 - m) * a1);
        if (t >= top + 2 && t <= bottom + 2) mixIn(x, t - 2, withAlpha(upperOutline, 255), m * a1);
        mixIn(x, u + 1, withAlpha(lowerOutline, 255), (1 - n) * a2);
        if (u >= top - 2 && u <= bottom - 2) mixIn(x, u + 2, withAlpha(lowerOutline, 255), n * a2);
        // Where neighbouring bars end at different rows, the side outline goes into the shorter
        // bar's column, beside the part that sticks out. The - 2 and + 2 spare the row holding
        // that bar's blended edge.
        if (joined) {
          if (pt < t) {
            for (int y = pt; y <= t - 2; ++y) put(x, y, lowerOutline);
            mixIn(x, pt - 1, st.outlineColor, pm * a2);
          } else if (t < pt) {
            for (int y = t; y <= pt - 2; ++y) put(x - 1, y, upperOutline);
            mixIn(x - 1, t - 1, st.outlineColor, m * a1);
          }
          if (pu < u) {
            for (int y = pu + 2; y <= u; ++y) put(x - 1, y, upperOutline);
            mixIn(x - 1, u + 1, st.outlineColor, n * a1);
          } else if (u < pu) {
            for (int y = u + 2; y <= pu; ++y) put(x, y, lowerOutline);
            mixIn(x, pu + 1, st.outlineColor, pn * a2);
          }
        } else if (pt == -1 && x > r0) {
          // After a silent column the bar's left side is outlined in that column. The x > r0 test
          // keeps x - 1 inside the cleared range.
          for (int y = t; y <= u; ++y) put(x - 1, y, lowerOutline);
          mixIn(x - 1, t - 1, st.outlineColor, m * a2);
          mixIn(x - 1, u + 1, st.outlineColor, n * a2);
        }
        havePrev = true;
        pt = t;
        pu = u;
        pm = m;
        pn = n;
        pyLow = yLow;
        pyHigh = yHigh;
      }
    }
    if (m_curves.size() > lane && m_curves[lane].size() >= 2) {
      AGGInlineRenderer curve("Waveform Curve", *bitmap, Rect(0, width - 1, top, bottom));
      curve.setCompOp(CompOpStraightOver);
      const float scale = bitmap->getScaleFactor() > 0 ? bitmap->getScaleFactor() : 1.0f;
      const double laneHeight = bottom - top + 1;
      // Points are held within four lane heights of the lane: rows 0 to 99 at scale 1 give -400 to
      // 499. The clip rectangle cuts off what lies outside the lane.
      const float yMin = static_cast<float>((top - 4 * laneHeight) / scale);
      const float yMax = static_cast<float>((bottom + 4 * laneHeight) / scale);
      std::vector<float> xs, ys;
      // Draws the run of points collected so far and empties it; a single point draws nothing.
      // With skipZeros an exact zero ends a run, which leaves a gap in the curve.
      auto stroke = [&] {
        if (xs.size() >= 2) curve.drawPolyline(xs.data(), ys.data(), static_cast<unsigned>(xs.size()), st.curveColor, 1.1f, 0.7f);
        xs.clear();
        ys.clear();
      };
      for (const auto& point : m_curves[lane]) {
        if (st.skipZeros && point.second == 0) {
          stroke();
          continue;
        }
        const double row = getExactPixelForAmp(lane, false, point.second);
        xs.push_back(point.first / scale + 0.5f);
        ys.push_back(std::clamp(static_cast<float>((row - top) / scale + 0.5), yMin, yMax));
      }
      stroke();
    }
    const value_range<float> shown = getAmpRange();
    for (const auto& dot : m_dots.size() > lane ? m_dots[lane] : std::vector<std::pair<int32_t, float>>()) {
      // Written as a negation so that a NaN is skipped too, before lround gets it.
      if (!(dot.second >= std::min(shown.min, shown.max) && dot.second <= std::max(shown.min, shown.max))) continue;
      const int x = dot.first;
      const int y = static_cast<int>(std::lround(getExactPixelForAmp(lane, false, dot.second)));
      const int s = m_nDotSize;
      if (s == 0) {
        put(x, y, st.dotColor);
        continue;
      }
      for (int yy = y - s; yy <= y + s; ++yy)
        for (int xx = x - s; xx <= x + s; ++xx) {
          // The dot is a square of 2s + 1 pixels a side, dotColor at top and left, dark at bottom
          // and right. The two grey corners have to be tested first, as they also lie on a
          // dotColor edge.
          const bool topRow = yy == y - s, bottomRow = yy == y + s, left = xx == x - s, right = xx == x + s;
          if ((topRow && right) || (bottomRow && left))
            put(xx, yy, 0xffc0c0c0u);
          else if (topRow || left)
            put(xx, yy, st.dotColor);
          else if (bottomRow || right)
            mixIn(xx, yy, 0xff404040u, 191);
          else
            mixIn(xx, yy, 0xffe0e0e0u, 159);
        }
    }
  }
  return 0;
}

}  // namespace UI
