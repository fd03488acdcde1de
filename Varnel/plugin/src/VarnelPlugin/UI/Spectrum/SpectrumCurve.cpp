// The "Linear" display: the curve over the column map (one point per sparse
// value, one per dense column at its loudest value with a faint stroke down
// to its quietest), entering and leaving the view with the right slope, its
// held-peak trace, the filled curve and the stereo-width band.

#include <algorithm>
#include <cmath>

#include "Varnel/plugin/src/VarnelPlugin/UI/Spectrum/SpectrumView.h"
#include "ui/graphics/AGGInlineRenderer.h"
#include "ui/graphics/DrawContext.h"
#include "ui/views/audio-canvas/FreqScale.h"
#include "ui/views/audio-canvas/MagScale.h"

namespace UI {
inline namespace Varnel {

namespace {

// The cap at 255 keeps a larger alpha from losing its high bits in the shift: colour 0x336699 with
// alpha 300 gives 0xFF336699.
uint32_t withAlpha(uint32_t color, uint32_t alpha) { return (color & 0x00FFFFFFu) | (std::min(alpha, 255u) << 24); }

// Truncation toward zero of a row or column that may lie far outside the view.
int truncated(double v) {
  // Converting NaN or a value beyond the int range is undefined in C++, so NaN becomes 0 and the
  // rest is clamped before the cast.
  if (std::isnan(v)) return 0;
  return int(std::max(-1.0e9, std::min(1.0e9, v)));
}

}  // namespace

// Walks the column map from left to right and fills out with the curve and, if wanted, the held
// peaks. A sparse phase handles columns with one value, then a dense phase merges several values
// per column. Points are emitted one step late, through the pending variables. hold advances the
// peak state, strokes adds the lines to the quietest values, and draw paints the result; a caller
// that only needs the points turns them off.
void TavroSpectrumUI::buildCurve(DrawContext* dc, AGGInlineRenderer* renderer, uint32_t elapsedMs,
                                 const std::vector<float>& values, bool draw, bool strokes, bool hold, Curve& out) {
  const int w = std::max(getWidth(), 0), h = getHeight();
  // A walk makes at most w + 3 points (every column 0 to w sparse, the exact
  // top point and the final one); the band of the stereo width doubles them.
  const size_t room = 2 * (size_t(w) + 4), heldRoom = size_t(w) + 4;
  out.xs.assign(room, 0.0f);
  out.ys.assign(room, 0.0f);
  out.heldXs.assign(heldRoom, 0.0f);
  out.heldYs.assign(heldRoom, 0.0f);
  out.count = out.heldCount = 0;
  // Until map, counts and hold arrays fit the current values, the curve stays empty with count 0.
  if (columnMap.empty() || columnCounts.empty() || columnMap.size() < primaryValues.size()) return;
  if (heldRows.size() < columnCounts.size() || holdTimes.size() < columnCounts.size()) return;

  const bool show = showPeakHold();
  const bool collect = show && hold;
  // With peaks shown, the live curve drops to half alpha and the held trace takes the full one:
  // 200 gives 100 for the curve and 25 for the strokes.
  const uint32_t alpha = show ? uint32_t(activeAlpha * 0.5) : activeAlpha;
  const uint32_t strokeAlpha = uint32_t(std::min(alpha, 255u) * 0.25);

  // 8.685889 is 20 / ln 10, so the natural logarithm yields decibels: 0.1 gives -20 dB. Zero, tiny
  // values and NaN fail the comparison and become -400 dB, which avoids the logarithm of zero.
  auto rowOf = [this](float v) {
    const double level = v >= 1e-20f ? 8.685889 * std::log(double(v)) : -400.0;
    return magScale->getPixelForMag(false, level);
  };
  // Must match the formula in buildColumnMap(), or exact columns and mapped columns drift apart.
  // At 48 kHz with 1024 values, index 512 is 12000 Hz.
  auto freqOf = [this](size_t i) { return sampleRate * 0.5f * (float(i) / float(valueCount)); };
  auto exactColumn = [this, &freqOf](size_t i, int fallback) {
    return freqScale->getExactPixelForFreq(0, freqOf(i)).value_or(double(fallback));
  };
  auto emit = [&](double x, double y) {
    // A point beyond the reserved room is counted and dropped, never written past the arrays.
    if (out.count >= room) {
      ++droppedPoints;
      return;
    }
    out.xs[out.count] = float(x + 0.5);
    out.ys[out.count] = float(y + 0.5);
    ++out.count;
  };
  auto emitHeld = [&](double x, double held) {
    if (!collect) return;
    if (out.heldCount >= heldRoom) {
      ++droppedPoints;
      return;
    }
    out.heldXs[out.heldCount] = float(x + 0.5);
    out.heldYs[out.heldCount] = float(held + 0.5);
    ++out.heldCount;
  };
  auto hold1 = [&](int32_t& held, uint32_t& time, double row) {
    if (hold) applyPeakHold(held, time, float(row), elapsedMs);
  };

  // The pending point: column, row, held row and the row of its quietest value.
  double pendingX = 0.0, pendingRow = h, pendingLow = h;
  int32_t pendingHeld = h;
  // Sparse points have equal low and high rows and so get no stroke; neither do columns whose two
  // rows differ by less than one pixel.
  auto stroke = [&]() {
    if (!strokes || !dc || std::abs(truncated(pendingRow - pendingLow)) < 1) return;
    const int x = truncated(pendingX);
    dc->drawLine(Point(x, truncated(pendingLow)), Point(x, truncated(pendingRow)), curveColor, false,
                 uint8_t(strokeAlpha));
  };

  const size_t n = std::min(size_t(valueCount), std::min(columnMap.size(), values.size()));
  bool visible = false, dense = false;
  int x = -1;
  size_t i = 0;
  for (; i < n; ++i) {
    x = columnMap[i];
    if (x == -1) continue;
    // The range test has to come before the lookup in columnCounts, because values above the range
    // carry a column past its end.
    if (x < 0 || x >= w + kColumnSlack || columnCounts[size_t(x)] > 1) {
      dense = true;
      break;
    }
    const double r = rowOf(values[i]);
    hold1(heldRows[size_t(x)], holdTimes[size_t(x)], r);
    // The first visible value emits its predecessor, so the line enters from outside with the true
    // slope. The value itself becomes pending and follows in the next step.
    if (!visible) {
      // The predecessor lies left of the view; value 0 (0 Hz) has none.
      const double px = exactColumn(i > 0 ? i - 1 : i, x);
      const double pr = i > 0 ? rowOf(values[i - 1]) : r;
      hold1(startHeldRow, startHoldTime, pr);
      emitHeld(px, startHeldRow);
      emit(px, pr);
      visible = true;
    } else {
      emitHeld(pendingX, pendingHeld);
      emit(pendingX, pendingRow);
    }
    if (x == w) {
      const double ex = exactColumn(i, x);
      hold1(endHeldRow, endHoldTime, r);
      emitHeld(ex, endHeldRow);
      emit(ex, r);
    }
    pendingX = x;
    pendingRow = pendingLow = r;
    pendingHeld = heldRows[size_t(x)];
  }
  if (!visible && !dense) return;

  unsigned columns = 0;
  if (dense) {
    for (int cx = x; cx >= 0 && cx <= w && columnCounts[size_t(cx)] > 0 && i < n; ++cx, ++columns) {
      // Values of one column are consecutive, so its count gives the end of the run. Values 0.1
      // and 0.01 in one column put the point at -20 dB and run the stroke down to -40 dB.
      const size_t end = std::min(n, i + columnCounts[size_t(cx)]);
      float loudest = values[i], quietest = values[i];
      for (size_t k = i + 1; k < end; ++k) {
        loudest = std::max(loudest, values[k]);
        quietest = std::min(quietest, values[k]);
      }
      i = end;
      const double rmax = rowOf(loudest), rmin = rowOf(quietest);
      hold1(heldRows[size_t(cx)], holdTimes[size_t(cx)], rmax);
      emitHeld(pendingX, pendingHeld);
      emit(pendingX, pendingRow);
      stroke();
      pendingX = cx;
      pendingRow = rmax;
      pendingLow = rmin;
      pendingHeld = heldRows[size_t(cx)];
    }
  }
  if (columns > 0) {
    emitHeld(pendingX, pendingHeld);
    emit(pendingX, pendingRow);
    stroke();
  }
  // Extends the last row to one column past the right edge, so the line does not stop short inside
  // the view.
  emitHeld(w + 1.0, pendingHeld);
  emit(w + 1.0, pendingRow);

  if (!draw || !renderer) return;
  if (out.count >= 2)
    renderer->drawPolyline(out.xs.data(), out.ys.data(), out.count, withAlpha(curveColor, alpha), 1.05f, 0.75f);
  if (collect && out.heldCount >= 2)
    renderer->drawPolyline(out.heldXs.data(), out.heldYs.data(), out.heldCount, withAlpha(curvePeakColor, activeAlpha),
                           1.05f, 0.75f);
}

void TavroSpectrumUI::drawLineCurve(DrawContext& dc, AGGInlineRenderer& r, uint32_t elapsedMs,
                                    const std::vector<float>& values) {
  buildCurve(&dc, &r, elapsedMs, values, true, true, true, curve_);
}

void TavroSpectrumUI::drawFilledCurve(DrawContext& dc, AGGInlineRenderer& r, uint32_t elapsedMs,
                                      const std::vector<float>& values) {
  buildCurve(&dc, &r, elapsedMs, values, true, true, true, curve_);
  const uint32_t n = curve_.count;
  // Two bottom corners close the shape. The arrays have room for them, since they hold twice the
  // points of a walk.
  curve_.xs[n] = float(getWidth());
  curve_.ys[n] = float(getHeight());
  curve_.xs[n + 1] = 0.0f;
  curve_.ys[n + 1] = float(getHeight());
  r.fillPolygon(curve_.xs.data(), curve_.ys.data(), n + 2, withAlpha(curveColor, uint32_t(activeAlpha * 0.125)));
}

void TavroSpectrumUI::drawHybridStereoWidth(DrawContext& dc, AGGInlineRenderer& r, uint32_t elapsedMs) {
  buildCurve(&dc, &r, elapsedMs, primaryValues, true, false, true, curve_);
  // The second pass collects points only. With hold off, the side spectrum cannot disturb the
  // peaks of the mid curve.
  buildCurve(nullptr, nullptr, elapsedMs, secondaryValues, false, false, false, secondCurve_);
  const size_t n = std::min(curve_.count, secondCurve_.count);
  const float h = float(getHeight());
  std::vector<float>& x2 = secondCurve_.xs;
  std::vector<float>& y2 = secondCurve_.ys;
  const std::vector<float>& y1 = curve_.ys;
  // Half the side curve's height becomes the band's offset. In a view 100 high, side row 60 and
  // mid row 50 give 50 + 40 / 2 = 70, mirrored below to 30. A side value at or under the bottom
  // gives no width.
  for (size_t i = 0; i < n; ++i) {
    const float d = h - y2[i];
    y2[i] = d > 0.0f ? y1[i] + d / 2.0f : y1[i];
  }
  for (size_t i = 0; i < n; ++i) {
    // The mirrored edge is stored backwards, so the outline runs right along one edge and returns
    // along the other. Writes start at index n and leave unread points intact.
    x2[2 * n - 1 - i] = x2[i];
    y2[2 * n - 1 - i] = y1[i] - (y2[i] - y1[i]);
  }
  if (n <= 1) return;
  const uint32_t secondary = getPaletteColor(String("SecondarySpectrumColor")).value_or(0);
  const uint32_t primary = getPaletteColor(String("PrimarySpectrumColor")).value_or(0);
  r.fillPolygon(x2.data(), y2.data(), unsigned(2 * n), withAlpha(secondary, 25));
  r.drawPolyline(x2.data(), y2.data(), unsigned(2 * n), withAlpha(secondary, backgroundAlpha), 1.05f, 0.8f);
  // The mid curve is drawn again because the band has just been painted over it.
  r.drawPolyline(curve_.xs.data(), curve_.ys.data(), curve_.count, withAlpha(primary, activeAlpha), 2.0f, 0.9f);
}

}  // namespace Varnel
}  // namespace UI
