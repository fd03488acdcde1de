/*
 * Turns a channel's spectrum curve into a closed shape, symmetric about the view's horizontal
 * middle. The centre line is drawn before the base class draws, so the spectrum lies over it. For
 * the curve itself, the base class supplies only points, which are halved, mirrored and then
 * stroked and filled as one polygon.
 */
#include "ui/views/analysis/StereoWidthSpectrum.h"

#include <algorithm>

#include "math/IPPVector.h"
#include "ui/graphics/AGGInlineRenderer.h"
#include "ui/graphics/DrawContext.h"
#include "ui/views/audio-canvas/FreqScale.h"

namespace UI {

constexpr uint32_t StereoWidthSpectrum::kFillColor;
constexpr uint32_t StereoWidthSpectrum::kCentreLineColor;
constexpr uint8_t StereoWidthSpectrum::kCentreLineAlpha;

StereoWidthSpectrum::StereoWidthSpectrum(Frame* frame, Window* parent, const String& name, Meter* meterElement)
    : SpectrumUI(frame, parent, name, meterElement ? meterElement->GetSampleRate() : 44100.0f, meterElement, nullptr,
                 nullptr) {
  setChannel(ChannelSide);
  if (freqScale) freqScale->setLength(getHeight() / 2);
}

StereoWidthSpectrum::~StereoWidthSpectrum() = default;

void StereoWidthSpectrum::draw(DrawContext& dc) {
  const int centre = getHeight() / 2;
  dc.drawLine(Point(0, centre), Point(getWidth(), centre), kCentreLineColor, false, kCentreLineAlpha);
  SpectrumUI::draw(dc);
}

uint32_t StereoWidthSpectrum::buildWidthShape(std::vector<float>& xs, std::vector<float>& ys, uint32_t n, int width,
                                              int height) {
  // With n = 3 the shape has 7 points: 0 to 2 are the upper curve, 3 is the tip and 4 to 6 mirror
  // points 2 to 0.
  const size_t points = size_t(n) * 2 + 1;
  if (xs.size() < points) xs.resize(points, 0.0f);
  if (ys.size() < points) ys.resize(points, 0.0f);
  const float middle = float(height) * 0.5f;
  if (n != 0) IPP::MulC(n, ys.data(), 0.5f);
  // In a height of 100, a curve y of 40 halves to 20 and mirrors to 80. A y of 120 would halve to
  // 60 and cross its mirror, so it is held at 50.
  for (uint32_t i = 0; i < n; ++i) ys[i] = std::min(ys[i], middle);
  xs[n] = float(width + 1);
  ys[n] = middle;
  // Every curve point, the first included, has its mirror point, so the
  // shape closes straight down from the first point's mirror to the first
  // point and stays symmetric at its left end.
  for (uint32_t k = 0; k < n; ++k) {
    xs[n + 1 + k] = xs[n - 1 - k];
    ys[n + 1 + k] = float(height) - ys[n - 1 - k];
  }
  return uint32_t(points);
}

void StereoWidthSpectrum::drawSpectrum(DrawContext& dc, uint32_t elapsedMs, const std::vector<float>& values,
                                       uint32_t count, bool inDb, bool snapshot, OptionalColor curveColor,
                                       OptionalColor peakColor) {
  std::vector<float> xs, ys;
  uint32_t n = 0;
  // The flags ask for points without drawing or range lines, since the plain curve must not appear
  // under the shape.
  renderSpectrum(dc, elapsedMs, values, count, inDb, snapshot, xs, ys, n, curveColor, peakColor, true, false);
  const uint32_t points = buildWidthShape(xs, ys, n, getWidth(), getHeight());
  const uint32_t outline = curveColor.valid() ? curveColor.get() : getColor();
  AGGInlineRenderer renderer(String("StereoWidth renderer"), &dc);
  renderer.drawPolyline(xs.data(), ys.data(), points, outline, 1.05f, 0.75f);
  renderer.fillPolygon(xs.data(), ys.data(), points, kFillColor);
}

}  // namespace UI
