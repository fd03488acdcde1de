// How the spectrum view paints: layers, the curve with its per-column
// maximum, range lines and peak hold, the filled curve, the hybrid stereo
// width band, the band displays and the reference line.
#include <algorithm>
#include <cmath>

#include "TsBase/Util/CheckedMath.h"
#include "TsBase/Util/PropertyHolder.h"
#include "ui/graphics/AGGInlineRenderer.h"
#include "ui/graphics/DrawContext.h"
#include "ui/views/analysis/SpectrumUI.h"
#include "ui/views/audio-canvas/FreqScale.h"
#include "ui/views/audio-canvas/MagScale.h"
#include "ui/widgets/product/TavroPalette.h"

namespace UI {

namespace {

const float kCurveWidth = 1.05f;
const float kCurveGamma = 0.75f;

// Replaces the alpha and keeps the RGB. The clamp stops an out-of-range alpha from wrapping:
// withAlpha(0x80112233, 300) gives 0xFF112233, and -5 gives alpha 0.
uint32_t withAlpha(uint32_t color, int alpha) {
  const uint32_t a = uint32_t(std::min(255, std::max(0, alpha)));
  return (color & 0x00FFFFFFu) | (a << 24);
}

// The held row of one tracked point after a frame in which the point lies
// at row y (smaller is higher).
int32_t holdPeak(float y, int32_t& held, uint32_t& ageMs, uint32_t holdMs, uint32_t elapsedMs) {
  // A level at or above the held row takes it over and restarts the age; the cast drops the
  // fraction, so 40.7 is held as 40.
  if (y <= float(held)) {
    ageMs = 0;
    held = int32_t(y);
  } else if (holdMs != 0 && ageMs > holdMs) {
    // With holdMs 500 and frames of 16 ms the age passes 500 after 32 frames (512), then the row
    // sinks by one per call. The age is left alone meanwhile, so the fall goes on until the level
    // catches it. A holdMs of 0 does not get here and holds for good.
    held += 1;
  } else {
    ageMs += elapsedMs;
  }
  return held;
}

SpectrumUI::OptionalColor checkedColorProperty(const SpectrumUI& view, const char* name) {
  // The outer value says whether the property could be read, the inner one whether a colour is
  // set. Both failures come out as an unset colour, which makes the drawing methods use the view's
  // own.
  const checked_value<checked_value<unsigned int>> v = view.getProperty<checked_value<unsigned int>>(name);
  return v.valid() ? v.get() : SpectrumUI::OptionalColor();
}

}  // namespace

// The reference line goes down before the spectrum, so the curve or bars lie over it; child
// windows go under or over both, depending on drawChildrenFirst.
void SpectrumUI::draw(DrawContext& dc) {
  if (drawChildrenFirst) Window::draw(dc);
  if (referenceLineEnabled) drawReferenceLine(dc);
  if (metersEnabled) drawSpectrumData(dc);
  if (!drawChildrenFirst) Window::draw(dc);
}

void SpectrumUI::drawReferenceLine(DrawContext& dc) {
  const float y = float(getPixelForMag(referenceLevel, true));
  AGGInlineRenderer renderer(String("MiniSpectrum Bands Curve"), &dc);
  renderer.drawLine(withAlpha(getProductColor(3), 30), 0.0f, y, float(getWidth()), y, 1.0f);
}

void SpectrumUI::drawSpectrumData(DrawContext& dc) {
  // The hold time comes first, because a changed time resets the held rows that this frame then
  // updates. The elapsed time is taken before the empty-map return, so frames that paint nothing
  // do not pile up time for the next one.
  updatePeakHoldTime();
  const uint32_t elapsedMs = takeElapsedMs();
  if (binPixelMap.empty()) return;
  // Without a meter the view never fills.
  bool fill = false;
  if (meter) {
    switch (fillBehavior) {
      case AlwaysFillSpectrum: fill = true; break;
      case NeverFillSpectrum: fill = false; break;
      default: fill = meterFill(); break;
    }
  }
  // Band displays ignore the fill choice and the display mode. Full octave shares the critical
  // colours.
  if (spectrumType != Meter::kLinear) {
    drawBands(dc, spectrumType != Meter::kThirdOctave, elapsedMs);
    return;
  }
  const uint32_t mode = meter ? meterDisplayMode() : 0;
  // The stereo modes need a second channel, which setExternalSpectrum does not supply, so an
  // external source gets the plain curve.
  if (meter && mode == DisplayHybridStereoWidth && !externalSource) {
    drawHybridStereoWidth(dc, elapsedMs, magnitudes, valueCount, valuesInDb, OptionalColor(), OptionalColor());
    return;
  }
  const std::vector<float>& values =
      (meter && mode == DisplayStereoMaximum && !externalSource) ? maxMagnitudes : magnitudes;
  if (fill) {
    // The style's colours lend their RGB; the alphas stay the view's own.
    OptionalColor curve = checkedColorProperty(*this, "Spectrum Fill Color");
    OptionalColor peak = checkedColorProperty(*this, "Peak Hold Color");
    const uint32_t a = curveAlpha();
    if (curve.valid()) curve = OptionalColor(withAlpha(curve.get(), int((meterShowPeakHold() ? 0.5f : 1.0f) * float(a))));
    if (peak.valid()) peak = OptionalColor(withAlpha(peak.get(), int(a)));
    drawFilledSpectrum(dc, elapsedMs, values, valueCount, valuesInDb, curve, peak, false);
  } else {
    drawSpectrum(dc, elapsedMs, values, valueCount, valuesInDb, false, OptionalColor(), OptionalColor());
  }
}

void SpectrumUI::drawSpectrum(DrawContext& dc, uint32_t elapsedMs, const std::vector<float>& values, uint32_t count,
                              bool inDb, bool snapshot, OptionalColor curveColor, OptionalColor peakColor) {
  std::vector<float> xs, ys;
  uint32_t points = 0;
  renderSpectrum(dc, elapsedMs, values, count, inDb, snapshot, xs, ys, points, curveColor, peakColor, false, true);
}

// Walks the bins from left to right in two stages: columns with one bin at most give a point per
// bin, and from the first crowded column on, each column gives one point at its loudest bin. On
// the way it updates the held peaks, then strokes both lines unless noDraw is set. An early return
// leaves xs, ys and pointCount as they were.
void SpectrumUI::renderSpectrum(DrawContext& dc, uint32_t elapsedMs, const std::vector<float>& values, uint32_t count,
                                bool inDb, bool snapshot, std::vector<float>& xs, std::vector<float>& ys,
                                uint32_t& pointCount, OptionalColor curveColor, OptionalColor peakColor, bool noDraw,
                                bool drawRangeLines) {
  const std::vector<int32_t>& map = snapshot ? snapshotBinPixelMap : binPixelMap;
  const std::vector<uint32_t>& counts = snapshot ? snapshotPixelBinCount : pixelBinCount;
  if (binPixelMap.empty() || pixelBinCount.empty() || map.empty() || counts.empty() || !magScale) return;
  const int w = getWidth(), h = getHeight();
  if (w <= 0) return;

  const bool showPeak = meterShowPeakHold();
  const uint32_t a = curveAlpha();
  const uint32_t curve =
      curveColor.valid() ? curveColor.get() : withAlpha(linearColor, int((showPeak ? 0.5f : 1.0f) * float(a)));
  const uint32_t peak = peakColor.valid() ? peakColor.get() : withAlpha(linearPeakColor, int(a));
  // A snapshot neither ages nor draws the held peaks, which belong to the live curve.
  const bool trackPeaks = !snapshot;

  // Every walk stays inside what the arrays hold.
  const size_t n = std::min<size_t>(std::min<size_t>(count, map.size()), values.size());
  // Bins below the low edge are marked -1 in the map; if no others are left, there is nothing to
  // show.
  size_t i = 0;
  while (i < n && map[i] == -1) ++i;
  if (i >= n) return;

  // Two points per column plus a margin, 404 for a width of 200. The add lambda refuses points
  // beyond this, so the vectors do not grow during the walks.
  const size_t capacity = 2 * (size_t(w) + 2);
  std::vector<float> cx, cy, px, py;
  cx.reserve(capacity);
  cy.reserve(capacity);
  px.reserve(capacity);
  py.reserve(capacity);
  // A magnitude becomes a row here: NaN lies below the view, and rows stay
  // within the geometry bound, so that the held peaks' integers and the
  // curve's points are defined whatever the spectrum holds.
  const auto row = [&](float v) {
    const double p = magScale->getPixelForMag(false, levelOf(v, inDb));
    const double bound = double(Util::kMaxGeometry);
    return p == p ? float(std::clamp(p, -bound, bound)) : float(h + 1);
  };
  const auto add = [&](float x, float y, int32_t* held, uint32_t* age) {
    if (cx.size() >= capacity) {
      ++curvePointsDropped;
      return;
    }
    cx.push_back(x + 0.5f);
    cy.push_back(y + 0.5f);
    if (!trackPeaks) return;
    const float p = (held && age) ? float(holdPeak(y, *held, *age, peakHoldTimeMs, elapsedMs)) : y;
    px.push_back(x + 0.5f);
    py.push_back(p + 0.5f);
  };
  const auto columnPeak = [&](int c, int32_t*& held, uint32_t*& age) {
    held = nullptr;
    age = nullptr;
    // A column outside either array gets null pointers, and add then lets the peak line follow the
    // current level there.
    if (c >= 0 && size_t(c) < peakHoldY.size() && size_t(c) < peakHoldAgeMs.size()) {
      held = &peakHoldY[size_t(c)];
      age = &peakHoldAgeMs[size_t(c)];
    }
  };
  // Serves the start and edge points, which can lie outside the view; the fractional position
  // keeps the line's slope where it crosses the edge.
  const auto exactX = [&](size_t bin) {
    const checked_value<double> x = getExactPixelForFreq(binFrequency(bin));
    return x.valid() ? float(x.get()) : 0.0f;
  };

  // Columns holding at most one bin.
  bool started = false, reachedEdge = false;
  while (i < n) {
    const int c = map[i];
    if (c < 0) {
      ++i;
      continue;
    }
    // A column right of W holds a bin below the high edge only when the
    // scale is longer than the view; nothing there is shown, and no column
    // count covers it, so the curve ends.
    if (c > w || size_t(c) >= counts.size() || counts[size_t(c)] > 1) break;
    if (!started) {
      // The start point lies at the previous bin; a first bin of 0 has
      // none and starts the curve at its own point.
      const size_t from = i > 0 ? i - 1 : 0;
      // This point has a held row of its own, since its bin can lie left of column 0, where no
      // column slot exists.
      add(exactX(from), row(values[from]), &startPeakY, &startPeakAgeMs);
      started = true;
    }
    // Column w is where the map puts the first bin at or past the high edge; it closes the curve
    // and rules out the second stage.
    if (c == w) {
      add(exactX(i), row(values[i]), &edgePeakY, &edgePeakAgeMs);
      ++i;
      reachedEdge = true;
      break;
    }
    int32_t* held;
    uint32_t* age;
    columnPeak(c, held, age);
    add(float(c), row(values[i]), held, age);
    ++i;
  }

  // Columns holding several bins: one point at the loudest bin each.
  if (!reachedEdge && i < n) {
    if (!started) {
      add(0.0f, float(h), nullptr, nullptr);
      started = true;
    }
    const uint32_t lineAlpha = uint32_t(trueFillAlphaMultiplier * float(curve >> 24));
    // Bins are taken in blocks by the column counts, not by looking up each bin's column, so the
    // map must rise without gaps from here on: a column holding 3 bins moves i by 3. The walk
    // stops at the first column that holds none.
    for (int c = map[i]; c >= 0 && i < n && c < w + 2 && size_t(c) < counts.size() && counts[size_t(c)] > 0; ++c) {
      const size_t end = std::min(n, i + counts[size_t(c)]);
      float vmax = values[i], vmin = values[i];
      for (size_t k = i + 1; k < end; ++k) {
        vmax = std::max(vmax, values[k]);
        vmin = std::min(vmin, values[k]);
      }
      i = end;
      const float yMax = row(vmax), yMin = row(vmin);
      int32_t* held;
      uint32_t* age;
      columnPeak(c, held, age);
      add(float(c), yMax, held, age);
      if (drawRangeLines && int(std::fabs(yMax - yMin)) >= 1)
        dc.drawLine(Point(c, int(yMin)), Point(c, int(yMax)), curve, false, static_cast<unsigned char>(lineAlpha));
    }
  }
  if (cx.empty()) return;

  // The end point carries the last row out past the right edge.
  cx.push_back(float(w + 1) + 0.5f);
  cy.push_back(cy.back());
  if (!px.empty()) {
    px.push_back(float(w + 1) + 0.5f);
    py.push_back(py.back());
  }

  if (!noDraw) {
    AGGInlineRenderer renderer(String("Spectrum renderer"), &dc);
    if (cx.size() >= 2) renderer.drawPolyline(cx.data(), cy.data(), unsigned(cx.size()), curve, kCurveWidth, kCurveGamma);
    if (showPeak && trackPeaks && px.size() >= 2)
      renderer.drawPolyline(px.data(), py.data(), unsigned(px.size()), peak, kCurveWidth, kCurveGamma);
  }

  // The count is taken before the arrays are padded with zeros. Callers must stop at pointCount,
  // or the line would jump to the top left corner.
  pointCount = uint32_t(cx.size());
  cx.resize(std::max(capacity, cx.size()), 0.0f);
  cy.resize(std::max(capacity, cy.size()), 0.0f);
  xs.swap(cx);
  ys.swap(cy);
}

void SpectrumUI::drawFilledSpectrum(DrawContext& dc, uint32_t elapsedMs, const std::vector<float>& values,
                                    uint32_t count, bool inDb, OptionalColor curveColor, OptionalColor peakColor,
                                    bool snapshot) {
  if (binPixelMap.empty() || pixelBinCount.empty()) return;
  const int w = getWidth(), h = getHeight();
  const uint32_t a = curveAlpha();
  const bool showPeak = meterShowPeakHold();
  const uint32_t curve =
      curveColor.valid() ? curveColor.get() : withAlpha(linearColor, int((showPeak ? 0.5f : 1.0f) * float(a)));
  const uint32_t peak = peakColor.valid() ? peakColor.get() : withAlpha(linearPeakColor, int(a));
  std::vector<float> xs, ys;
  uint32_t points = 0;
  renderSpectrum(dc, elapsedMs, values, count, inDb, snapshot, xs, ys, points, OptionalColor(curve),
                 OptionalColor(peak), false, drawLinearOverlap);
  // The zero padding has to be cut off first; the two bottom corners then close the polygon from
  // right to left.
  xs.resize(points);
  ys.resize(points);
  xs.push_back(float(w));
  ys.push_back(float(h));
  xs.push_back(0.0f);
  ys.push_back(float(h));
  const int fillAlpha = drawBandFillSolid ? 255 : int(float(a) * fillAlphaMultiplier);
  AGGInlineRenderer renderer(String("MiniSpectrum Bands Curve"), &dc);
  renderer.fillPolygon(xs.data(), ys.data(), unsigned(xs.size()), withAlpha(curve, fillAlpha));
}

void SpectrumUI::drawHybridStereoWidth(DrawContext& dc, uint32_t elapsedMs, const std::vector<float>& values,
                                       uint32_t count, bool inDb, OptionalColor curveColor, OptionalColor peakColor) {
  if (binPixelMap.empty() || pixelBinCount.empty()) return;
  const float h = float(getHeight());
  std::vector<float> midX, midY, sideX, sideY;
  uint32_t midCount = 0, sideCount = 0;
  // Both calls walk the same map, so the same index means the same column in either point list.
  // The second call strokes nothing; it is there for the side points.
  renderSpectrum(dc, elapsedMs, values, count, inDb, false, midX, midY, midCount, curveColor, peakColor, false, false);
  renderSpectrum(dc, elapsedMs, secondMagnitudes, count, inDb, false, sideX, sideY, sideCount, OptionalColor(),
                 OptionalColor(), true, false);
  const size_t n = std::min<size_t>(midCount, sideCount);
  if (n <= 1) return;
  std::vector<float> bandX(2 * n), bandY(2 * n);
  for (size_t i = 0; i < n; ++i) {
    // The band is as tall as the side curve stands above the bottom, centred on the mid curve. For
    // h 100, mid row 40 and side row 70, d is 30 and the band spans rows 25 to 55. A side curve at
    // or below the bottom gives no height.
    const float d = h - sideY[i];
    const float lower = d > 0 ? midY[i] + d / 2 : midY[i];
    bandX[i] = midX[i];
    bandY[i] = lower;
    // The upper edge is stored backwards, so the outline runs right along the lower edge and back
    // left along the upper one. With n of 3, point 0 pairs with entry 5.
    bandX[2 * n - 1 - i] = midX[i];
    bandY[2 * n - 1 - i] = midY[i] - (lower - midY[i]);
  }
  const uint32_t product = getProductColor(3);
  const uint32_t mid = curveColor.valid() ? curveColor.get() : product;
  AGGInlineRenderer renderer(String("MiniSpectrum Bands Curve"), &dc);
  renderer.fillPolygon(bandX.data(), bandY.data(), unsigned(bandX.size()), withAlpha(product, 25));
  bandX.push_back(bandX.front());
  bandY.push_back(bandY.front());
  renderer.drawPolyline(bandX.data(), bandY.data(), unsigned(bandX.size()), withAlpha(product, int(backgroundAlpha)),
                        1.05f, 0.8f);
  // Strokes the mid curve again, wider, because the band has just been painted over the first one.
  renderer.drawPolyline(midX.data(), midY.data(), unsigned(n), withAlpha(mid, int(activeAlpha)), 2.0f, 0.9f);
}

// In the band displays binPixelMap holds the columns of the band edges, so n edges make n - 1
// bars; 32 third octave edges give 31. Held peaks are kept per band here, not per column.
void SpectrumUI::drawBands(DrawContext& dc, bool criticalColors, uint32_t elapsedMs) {
  const size_t n = binPixelMap.size();
  if (n <= 1 || pixelBinCount.empty() || peakHoldY.size() < n || peakHoldAgeMs.size() < n) return;
  const int w = getWidth(), h = getHeight();
  const uint32_t outline = criticalColors ? criticalOutlineColor : thirdOctaveOutlineColor;
  const uint32_t fill = criticalColors ? criticalFillColor : thirdOctaveFillColor;
  const uint32_t peak = criticalColors ? criticalPeakColor : thirdOctavePeakColor;
  const bool showPeak = meterShowPeakHold();
  const unsigned char fillAlpha = drawBandFillSolid     ? 255
                                  : drawBandFillLightly ? static_cast<unsigned char>(
                                                              std::min(255, int(float(curveAlpha()) * fillAlphaMultiplier)))
                                                        : static_cast<unsigned char>(backgroundAlpha & 0xFF);
  const unsigned char peakAlpha =
      static_cast<unsigned char>(std::min(255, int(float(activeAlpha) * fillAlphaMultiplier)));
  for (size_t k = 0; k + 1 < n; ++k) {
    const float v = k < magnitudes.size() ? magnitudes[k] : 0.0f;
    const float level = v > 1e-7f ? 20.0f * std::log10(v) : -120.0f;
    const int y = getPixelForMag(level, true);
    // Done before the visibility test, so bands beyond the right edge keep their peaks up to date
    // too.
    const int32_t held = holdPeak(float(y), peakHoldY[k], peakHoldAgeMs[k], peakHoldTimeMs, elapsedMs);
    const int x0 = binPixelMap[k];
    if (x0 >= w - 1) continue;
    // Each bar stops one column short of the next edge, and one that crosses the right edge is cut
    // at w - 1. Edges at 50 and 60 give 50 to 59.
    const int x1 = std::min(binPixelMap[k + 1], w) - 1;
    if (showPeak && held < y) dc.fillRect(Rect(x0, x1, held, y - 1), 1, peak, peakAlpha);
    dc.fillRect(Rect(x0, x1, y, h), 1, fill, fillAlpha);
    dc.fillRect(Rect(x0, x1, y, h), 0, outline, static_cast<unsigned char>(activeAlpha & 0xFF));
  }
}

}  // namespace UI
