/*
 * Converts HSV to RGB and draws the two gradients on which a colour is picked: a strip for one
 * channel and a field for the other two. Mouse positions and outside calls both end in
 * setMarkerPosition, which clamps the point, repaints and emits the value of that pixel. Each
 * gradient also stores the other's values, which it needs for its own colours. Marker positions
 * count from the bottom, so code that draws or reads the mouse flips y.
 */
#include "ui/widgets/ColorPickerGradients.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "ui/core/Frame.h"
#include "ui/graphics/DIBSection.h"
#include "ui/graphics/DrawContext.h"
#include "ui/graphics/MemoryDrawContext.h"

namespace UI {

namespace {

double clampUnit(double v) { return v < 0.0 ? 0.0 : (v > 1.0 ? 1.0 : v); }

double clampChannel(double v) { return v < 0.0 ? 0.0 : (v > 255.0 ? 255.0 : v); }

// position / (extent - 1); 0 for an extent of one pixel.
double fraction(int position, int extent) { return extent > 1 ? static_cast<double>(position) / (extent - 1) : 0.0; }

// Expects channels from 0 to 255, since a larger one would spill into its neighbour. The result is
// opaque.
uint32_t roundedPixel(double r, double g, double b) {
  const auto byte = [](double c) { return static_cast<uint32_t>(std::round(c)); };
  return 0xFF000000u | byte(r) << 16 | byte(g) << 8 | byte(b);
}

}  // namespace

// Returns channels from 0 to 255, not rounded. Hue must not be negative because the sector is
// unsigned. Hue 0.5 with s and v at 1 gives h6 = 3 and f = 0, so sector 3 yields 0, 255, 255.
void hsvToRgb(double h, double s, double v, double& r, double& g, double& b) {
  const double h6 = 6.0 * h;
  const uint32_t i = static_cast<uint32_t>(std::floor(h6));
  const double f = h6 - i;
  const double p = v * (1.0 - s), q = v * (1.0 - s * f), t = v * (1.0 - s * (1.0 - f));
  // Hue 1 gives sector 6, which wraps to 0 and so equals hue 0.
  switch (i % 6) {
    case 0: r = v, g = t, b = p; break;
    case 1: r = q, g = v, b = p; break;
    case 2: r = p, g = v, b = t; break;
    case 3: r = p, g = q, b = v; break;
    case 4: r = t, g = p, b = v; break;
    default: r = v, g = p, b = q; break;
  }
  r = clampChannel(r * 255.0);
  g = clampChannel(g * 255.0);
  b = clampChannel(b * 255.0);
}

// ---- Strip -------------------------------------------------------------------------

ColorPickerGradient1D::ColorPickerGradient1D(Frame* frame, Window* parent, String name)
    : Window(frame, parent, std::move(name)) {}

ColorPickerGradient1D::~ColorPickerGradient1D() = default;

double ColorPickerGradient1D::positionToValue(int position) const {
  const int h = getHeight();
  // Positions outside the strip clamp to 0 or 1, and a strip of one pixel gives 0 instead of
  // dividing by zero.
  return h > 1 ? clampUnit(static_cast<double>(std::min(position, h)) / (h - 1)) : 0.0;
}

int ColorPickerGradient1D::valueToPosition(double value) const {
  // Truncates, as the picker does when it places this marker; the field rounds instead.
  return static_cast<int>(std::trunc((getHeight() - 1) * value));
}

void ColorPickerGradient1D::setMarkerPosition(int position, bool commit) {
  const int h = getHeight();
  // With a height of 0 the inner minimum is -1, and the outer maximum brings it back to 0.
  position = std::max(0, std::min(position, h - 1));
  // Both ends of the hue strip are the same hue, so a marker at one end stays there when asked to
  // go to the other. Nothing is emitted in that case.
  if (m_nMode == 0 && ((position == 0 && m_nMarkerPosition == h - 1) || (position == h - 1 && m_nMarkerPosition == 0)))
    return;
  m_nMarkerPosition = position;
  invalidate();
  // Emitted even when the position is unchanged; the picker relies on this to refresh its other
  // widgets.
  valueChanged(positionToValue(m_nMarkerPosition), commit);
}

void ColorPickerGradient1D::setValue(double value) {
  // The value passes through a whole pixel, so listeners get that pixel's value and not exactly
  // the one given.
  setMarkerPosition(valueToPosition(value), false);
  invalidate();
}

void ColorPickerGradient1D::onGradient2DChanged(double x, double y, bool) {
  // What x and y mean depends on the mode: draw reads x as hue in modes 1 and 2, and y as value in
  // mode 1 but saturation in mode 2. Emitting from here would start a loop with the field.
  m_dXValue = x;
  m_dYValue = y;
  invalidate();
}

void ColorPickerGradient1D::draw(DrawContext& dc) {
  const int w = getWidth(), h = getHeight();
  if (m_nMode < 0 || m_nMode > 2) return;
  const unsigned char alpha = getEffectiveAlpha();
  for (int i = 0; i < h; ++i) {
    const double r = positionToValue(i);
    // The hue strip uses fixed saturation and value, so it looks the same whatever the field
    // holds.
    double hue = r, sat = 1.0, val = 0.5;
    if (m_nMode == 1) hue = m_dXValue, sat = r, val = m_dYValue;
    if (m_nMode == 2) hue = m_dXValue, sat = m_dYValue, val = r;
    double R, G, B;
    hsvToRgb(hue, sat, val, R, G, B);
    const uint32_t color =
        0xFF000000u | static_cast<uint32_t>(R) << 16 | static_cast<uint32_t>(G) << 8 | static_cast<uint32_t>(B);
    const int y = h - 1 - i;
    // The gradient is inset and the marker below spans the full width, so the marker sticks out on
    // both sides: at width 15 the colours cover 3 to 11 and the marker 0 to 14.
    dc.drawLine(Point(3, y), Point(w - 4, y), color, true, alpha);
  }
  const int marker = h - 1 - m_nMarkerPosition;
  dc.drawLine(Point(0, marker), Point(w - 1, marker), 0xFFFFFFFFu, false, 255);
}

bool ColorPickerGradient1D::onMouseLeftPress(const Point& pt, unsigned) {
  // Capture lets a drag go on outside the strip; setMarkerPosition clamps such points to the
  // nearer end.
  if (m_pFrame) m_pFrame->setMouseCapture(this);
  setMarkerPosition(getHeight() - 1 - pt.y, true);
  return true;
}

bool ColorPickerGradient1D::onMouseMove(const Point& pt, unsigned) {
  // Each move commits, so the picker's colour follows during the drag and not only on release.
  setMarkerPosition(getHeight() - 1 - pt.y, true);
  return true;
}

bool ColorPickerGradient1D::onMouseLeftRelease(const Point&, unsigned) {
  if (m_pFrame) m_pFrame->clearMouseCapture();
  return true;
}

// ---- Field -------------------------------------------------------------------------

ColorPickerGradient2D::ColorPickerGradient2D(Frame* frame, Window* parent, String name)
    : Window(frame, parent, std::move(name)) {}

ColorPickerGradient2D::~ColorPickerGradient2D() = default;

Point ColorPickerGradient2D::valuesToPosition(double x, double y) const {
  // Both results count from the left and the bottom, as m_markerPoint does.
  return Point(static_cast<int>(std::round((getWidth() - 1) * x)), static_cast<int>(std::round((getHeight() - 1) * y)));
}

void ColorPickerGradient2D::positionToValues(int column, int row, double& x, double& y) const {
  x = fraction(column, getWidth());
  y = fraction(row, getHeight());
}

void ColorPickerGradient2D::setMarkerPosition(const Point& point, bool commit) {
  // Clamping makes a drag beyond an edge slide along it.
  m_markerPoint = Point(std::max(0, std::min(point.x, getWidth() - 1)), std::max(0, std::min(point.y, getHeight() - 1)));
  invalidate();
  double x, y;
  positionToValues(m_markerPoint.x, m_markerPoint.y, x, y);
  valuesChanged(x, y, commit);
}

void ColorPickerGradient2D::setValues(double x, double y) {
  setMarkerPosition(valuesToPosition(x, y), false);
  invalidate();
}

void ColorPickerGradient2D::onGradient1DChanged(double value, bool) {
  m_dThirdValue = value;
  invalidate();
}

// Takes the row from the top and flips it, so the top row has y = 1. The mapping of modes must
// stay the same as in drawField.
uint32_t ColorPickerGradient2D::pixelColor(int column, int row) const {
  const double x = fraction(column, getWidth());
  const double y = getHeight() > 1 ? static_cast<double>(getHeight() - 1 - row) / (getHeight() - 1) : 0.0;
  double hue = m_dThirdValue, sat = x, val = y;
  if (m_nMode == 1) hue = x, sat = m_dThirdValue, val = y;
  if (m_nMode == 2) hue = x, sat = y, val = m_dThirdValue;
  double r, g, b;
  hsvToRgb(hue, sat, val, r, g, b);
  return roundedPixel(r, g, b);
}

// Writes straight into the pixel buffer of a memory context; with another kind of context, or no
// pixels, the field is left unpainted.
void ColorPickerGradient2D::drawField(DrawContext& dc) {
  MemoryDrawContext* memory = dynamic_cast<MemoryDrawContext*>(&dc);
  std::shared_ptr<Native::DIBSection> buffer = memory ? memory->getDIBSection() : nullptr;
  if (!buffer || !buffer->getPixels()) return;
  const int w = getWidth(), h = getHeight();
  const float scale = dc.getScaleFactor();
  // The scale is rounded to a whole number of device pixels, at least 1, so 1.5 becomes 2.
  const int s = std::max(1, static_cast<int>(std::lround(scale)));
  const Point origin = dc.getOrigin();
  const Rect clip = dc.getClip();
  // Device pixels of the field inside the buffer and the clip.
  const int left = std::max({0, origin.x * s, clip.left * s});
  // Bounds are inclusive, hence the - 1: origin 5, width 290 and scale 2 give device columns 10 to
  // 589. These limits also keep the index into xs between 0 and w - 1.
  const int right = std::min({buffer->getWidth() - 1, (origin.x + w) * s - 1, (clip.right + 1) * s - 1});
  const int top = std::max({0, origin.y * s, clip.top * s});
  const int bottom = std::min({buffer->getHeight() - 1, (origin.y + h) * s - 1, (clip.bottom + 1) * s - 1});
  if (left > right || top > bottom) return;
  // The column values once per paint; each pixel is one HSV conversion.
  std::vector<double> xs(static_cast<size_t>(w));
  for (int j = 0; j < w; ++j) xs[static_cast<size_t>(j)] = fraction(j, w);
  const double third = m_dThirdValue;
  // Taking the channel mapping as a parameter lets the mode be chosen once, outside the pixel
  // loops.
  const auto fill = [&](auto hsvOf) {
    for (int py = top; py <= bottom; ++py) {
      // Several device rows share one logical row: at scale 2 and origin 5, rows 10 and 11 are
      // both row 0.
      const int row = py / s - origin.y;
      const double y = h > 1 ? static_cast<double>(h - 1 - row) / (h - 1) : 0.0;
      uint32_t* out = buffer->row(py);
      for (int px = left; px <= right; ++px) {
        double hue, sat, val, r, g, b;
        hsvOf(xs[static_cast<size_t>(px / s - origin.x)], y, hue, sat, val);
        hsvToRgb(hue, sat, val, r, g, b);
        out[px] = roundedPixel(r, g, b);
      }
    }
  };
  if (m_nMode == 0)
    fill([third](double x, double y, double& hu, double& sa, double& va) { hu = third, sa = x, va = y; });
  else if (m_nMode == 1)
    fill([third](double x, double y, double& hu, double& sa, double& va) { hu = x, sa = third, va = y; });
  else
    fill([third](double x, double y, double& hu, double& sa, double& va) { hu = x, sa = y, va = third; });
}

void ColorPickerGradient2D::draw(DrawContext& dc) {
  if (m_nMode < 0 || m_nMode > 2) return;
  drawField(dc);
  const int X = m_markerPoint.x, Y = getHeight() - 1 - m_markerPoint.y;
  // The black cross is the white one shifted by one pixel right and down. It is drawn first so
  // that white stays on top, and the pair shows on light and dark colours alike.
  dc.drawLine(Point(X - 4, Y + 1), Point(X + 6, Y + 1), 0xFF000000u, false, 255);
  dc.drawLine(Point(X + 1, Y - 4), Point(X + 1, Y + 6), 0xFF000000u, false, 255);
  dc.drawLine(Point(X - 5, Y), Point(X + 5, Y), 0xFFFFFFFFu, false, 255);
  dc.drawLine(Point(X, Y - 5), Point(X, Y + 5), 0xFFFFFFFFu, false, 255);
}

bool ColorPickerGradient2D::onMouseLeftPress(const Point& pt, unsigned) {
  if (m_pFrame) m_pFrame->setMouseCapture(this);
  // Only y is flipped, as x already counts from the left.
  setMarkerPosition(Point(pt.x, getHeight() - 1 - pt.y), true);
  return true;
}

bool ColorPickerGradient2D::onMouseMove(const Point& pt, unsigned) {
  setMarkerPosition(Point(pt.x, getHeight() - 1 - pt.y), true);
  return true;
}

bool ColorPickerGradient2D::onMouseLeftRelease(const Point&, unsigned) {
  if (m_pFrame) m_pFrame->clearMouseCapture();
  return true;
}

}  // namespace UI
