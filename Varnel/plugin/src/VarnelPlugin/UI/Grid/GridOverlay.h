#pragma once

// A transparent window over the plot of an analysis view that draws its
// grid: a dotted column at each labelled tick of the horizontal ruler, a
// dotted row at each labelled tick of the magnitude ruler, optionally a
// solid line at 0 dB, and the grey rectangle of a left-button drag. A drag
// of more than 50 pixels along either axis zooms both axes to the rectangle
// when the button is released. UI thread only.
//
// Ruler is the horizontal axis's ruler: it gives getLabelledTicks() (pixel
// columns from its left edge) and zoomToPixels(low, high). The overlay uses
// the tick positions as its own columns and rows, so the view places it
// with the horizontal ruler's left edge and width and the magnitude ruler's
// top edge and height. It owns none of the rulers and scales.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <utility>
#include <vector>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/Signal.h"
#include "TsBase/Util/String.h"
#include "TsBase/Util/UIGeometry.h"
#include "ui/core/Frame.h"
#include "ui/core/Window.h"
#include "ui/graphics/AGGInlineRenderer.h"
#include "ui/graphics/DrawContext.h"
#include "ui/views/audio-canvas/MagRuler.h"
#include "ui/views/audio-canvas/MagScale.h"

namespace UI {

namespace grid_overlay {

// A drag zooms once it is longer than this along one axis.
constexpr int kZoomThreshold = 50;
constexpr uint32_t kSelectionColor = 0xFFAAAAAAu;
constexpr unsigned char kSelectionAlpha = 86;

// The dotted lines' opacity: the overlay's effective opacity scaled by the
// colour's alpha byte.
unsigned char dottedAlpha(unsigned char effectiveAlpha, uint32_t color);

// Dotted rows at the rows strictly inside (0, extentH) lighting only pixels
// with x + y odd, and dotted columns at the columns strictly inside
// (0, extentW) lighting only pixels with x + y even, so that a crossing is
// lit once. The columns are expected sorted without repeats.
void drawDottedGrid(DrawContext& dc, const std::vector<int>& rows, const std::vector<int>& columns, int extentW,
                    int extentH, uint32_t color, unsigned char alpha);

// out = the values sorted ascending without repeats (out keeps its storage).
void sortedUnique(const std::vector<int>& values, std::vector<int>& out);

}  // namespace grid_overlay

template <class Ruler, class Scale>
class GridOverlay : public Window {
 public:
  GridOverlay(Frame* frame, Window* parent, String name, Ruler* horizontalRuler, Scale* horizontalScale,
              MagRuler* verticalRuler, MagScale* verticalScale)
      : Window(frame, parent, std::move(name)),
        magRuler(verticalRuler),
        ruler(horizontalRuler),
        scale(horizontalScale),
        magScale(verticalScale) {
    setDynamicLayout(LayoutCodeMadeNoGeometry);
    onPaletteChanged();
  }
  ~GridOverlay() override = default;

  void draw(DrawContext& dc) override {
    // The extents along each axis: the size minus one.
    const int extentW = getWidth() - 1, extentH = getHeight() - 1;
    if (isDragging) {
      const Rect selection(std::min(dragStart.x, dragEnd.x), std::max(dragStart.x, dragEnd.x),
                           std::min(dragStart.y, dragEnd.y), std::max(dragStart.y, dragEnd.y));
      dc.fillRect(selection, 1, grid_overlay::kSelectionColor, grid_overlay::kSelectionAlpha);
    }
    columns_.clear();
    if (ruler) grid_overlay::sortedUnique(ruler->getLabelledTicks(), columns_);
    if (showZeroLine && magScale) {
      const double y0 = std::ceil(magScale->getPixelForMag(false, 0.0)) + 0.5;
      AGGInlineRenderer renderer(String("GridOverlay Renderer"), &dc);
      renderer.drawLine(zeroLineColor, 0.5f, float(y0), float(extentW) + 0.5f, float(y0), 1.0f);
    }
    const unsigned char a = grid_overlay::dottedAlpha(getEffectiveAlpha(), dottedLineColor);
    grid_overlay::drawDottedGrid(dc, magRuler ? magRuler->getLabelledTicks() : noTicks_, columns_, extentW, extentH,
                                 dottedLineColor, a);
    Window::draw(dc);
  }

  void onPaletteChanged() override {
    zeroLineColor = getPaletteColor(String("GridOverlayZeroLineColor")).value_or(0u);
    dottedLineColor = getPaletteColor(String("GridOverlayDottedLineColor")).value_or(0u);
  }

  bool onMouseLeftPress(const Point& p, unsigned) override {
    if (!getLocalRect().contains(p)) return false;
    if (Frame* f = getFrame()) f->setMouseCapture(this);
    pressed();
    dragStart = dragEnd = p;
    isDragging = hasDragEnd = true;
    return true;
  }

  bool onMouseMove(const Point& p, unsigned) override {
    if (isDragging) {
      dragEnd = p;
      hasDragEnd = true;
    }
    return false;
  }

  bool onMouseLeftRelease(const Point& p, unsigned) override {
    if (!isDragging) return false;
    if (Frame* f = getFrame()) f->clearMouseCapture();
    if (std::abs(p.x - dragStart.x) > grid_overlay::kZoomThreshold ||
        std::abs(p.y - dragStart.y) > grid_overlay::kZoomThreshold) {
      // Both ends are read before either axis changes.
      const float low = magScale ? float(magScale->getMagAtPixel(true, std::max(dragStart.y, p.y))) : 0.0f;
      const float high = magScale ? float(magScale->getMagAtPixel(true, std::min(dragStart.y, p.y))) : 0.0f;
      if (ruler) ruler->zoomToPixels(std::min(dragStart.x, p.x), std::max(dragStart.x, p.x));
      if (magScale) magScale->setRange(value_range<float>(low, high), false, true);
    }
    dragStart = dragEnd = Point(0, 0);
    isDragging = hasDragEnd = false;
    return false;
  }

  // Emitted on each left press the overlay takes.
  Signal<void> pressed;
  MagRuler* magRuler;
  Ruler* ruler;
  // Kept with the overlay; the horizontal axis is reached through ruler.
  Scale* scale;
  MagScale* magScale;
  uint32_t zeroLineColor = 0;
  uint32_t dottedLineColor = 0;
  bool showZeroLine = true;
  Point dragStart{0, 0};
  bool isDragging = false;
  Point dragEnd{0, 0};
  bool hasDragEnd = false;

 private:
  std::vector<int> columns_;
  const std::vector<int> noTicks_;
};

}  // namespace UI
