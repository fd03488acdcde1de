/*
 * Turns a vertical slider into a handle at one side of its column with a threshold line running
 * across the rest. The handle rectangle is computed from the slider position, and hit testing,
 * focus, readout placement and drawing all start from it, so they move together. Positions count
 * pixels up from the bottom, while rows count down from the top. The travel is the height less the
 * handle, and a change of height rescales the position to keep its proportion.
 */
#include "ui/views/curves/ThresholdSlider.h"

#include <algorithm>
#include <cmath>

#include "ui/core/Frame.h"
#include "ui/core/KeyCodes.h"
#include "ui/graphics/DrawContext.h"
#include "ui/widgets/Text.h"

namespace UI {

namespace {

const unsigned kShift = 0x10;
const unsigned int kHandleEdge = 0xFFCCCCCCu;
const unsigned int kHandleFill = 0xFF17140Fu;
const int kReachAcross = 15;

// Scales a fixed alpha by the effective one: 120 stays 120 at 255 and becomes 60 at 128.
unsigned char scaled(int alpha, unsigned char effective) {
  return static_cast<unsigned char>(std::lround(alpha * static_cast<double>(effective) / 255.0));
}

}  // namespace

ThresholdSlider::ThresholdSlider(Frame* frame, Window* parent, String name, bool handleOnLeft, bool lineToFarEdge,
                                 checked_value<int> handleWidth)
    : SaffronProperSlider(frame, parent, std::move(name), OrientationVertical),
      m_bHandleOnLeft(handleOnLeft),
      m_bLineToFarEdge(lineToFarEdge),
      m_nHandleWidth(handleWidth.valid() ? handleWidth.get() : kDefaultHandleWidth) {
  addStyleClass("ThresholdSlider");
  m_nThumbLength = kHandleHeight;
  consumeOutsidePresses = false;
  takesFocusAfterEdit = false;
  // A left handle gets its readout over the handle, a right one gets it reaching past the right
  // edge; placeReadoutVertical() works out both.
  setReadoutPlacement(handleOnLeft ? 0 : 1);
  setBounds(m_rect.left, m_rect.top, 60, 150);
  setDynamicLayout(LayoutCodeMadeNoGeometry);
  setReadoutTextColor(getPaletteColor("LabelTextColor").value_or(0u));
  layoutChildren();
}

ThresholdSlider::~ThresholdSlider() = default;

// ---- Geometry ------------------------------------------------------------------------------

Rect ThresholdSlider::getTrackRect() { return getLocalRect(); }

// With height 150 and a handle 20 high, position 0 puts the top at row 130 and position 130 puts
// it at row 0. The clamp keeps the handle inside the window when the position exceeds the travel.
// A slider that isn't vertical gets an inverted rectangle, which the drawing code skips as empty.
Rect ThresholdSlider::getThumbRect() {
  if (!isVertical()) return Rect(0, -1, 0, -1);
  const int w = getWidth(), h = getHeight(), th = m_nThumbLength;
  const int left = m_bHandleOnLeft ? 0 : w - m_nHandleWidth;
  int top = getTrackRect().bottom + 1 - static_cast<int>(m_uPosition) - th;
  top = std::max(0, std::min(top, h - th));
  return Rect(left, left + m_nHandleWidth - 1, top, top + th - 1);
}

Rect ThresholdSlider::getTrackHitRect() { return getThumbRect(); }

std::pair<int, int> ThresholdSlider::getThumbMargins() { return {5, 5}; }

// Tests columns only: the reach extends 15 pixels from the handle towards the line, and the outer
// side has no limit here.
bool ThresholdSlider::acceptThumbHit(const Point& pt, int, int) {
  const Rect t = getThumbRect();
  return m_bHandleOnLeft ? pt.x <= t.right + kReachAcross : pt.x >= t.left - kReachAcross;
}

// The position whose handle centre lies on the point's row.
int ThresholdSlider::positionFromPoint(const Point& pt, bool clamp) {
  const Rect t = getTrackRect();
  // Inverse of getThumbRect(): with height 150 and a handle 20 high, row 140 gives position 0,
  // whose handle spans rows 130 to 149.
  int p = t.bottom + 1 - m_nThumbLength + m_nThumbLength / 2 - pt.y;
  if (clamp) p = std::max(0, std::min(p, static_cast<int>(m_uTrackLength)));
  return p;
}

void ThresholdSlider::updateTrackLength() {
  // A window lower than the handle keeps its old travel and position; the subtraction would
  // otherwise go negative and wrap as unsigned.
  if (!isVertical() || getHeight() < m_nThumbLength) return;
  const unsigned int travel = static_cast<unsigned int>(getHeight() - m_nThumbLength);
  if (travel == m_uTrackLength) return;
  // Position 65 of 130 becomes 100 when the travel grows to 200. A travel of zero has no
  // proportion to keep, so the position starts at 0.
  m_uPosition = m_uTrackLength == 0 ? 0u
                                     : static_cast<unsigned int>(std::lround(static_cast<double>(m_uPosition) /
                                                                             m_uTrackLength * travel));
  m_uTrackLength = travel;
}

Rect ThresholdSlider::getFocusRect() {
  const Rect t = getThumbRect();
  return Rect(0, getWidth() - 1, t.top, t.bottom).offset(getAbsolutePosition());
}

void ThresholdSlider::layoutChildren() { Slider::layoutChildren(); }

void ThresholdSlider::placeReadout() { placeReadoutVertical(); }

void ThresholdSlider::placeReadoutVertical() {
  if (!m_pReadout) return;
  const Rect t = getThumbRect();
  const int w = m_pReadout->getWidth(), h = m_pReadout->getHeight(), g = m_nReadoutXOffset;
  const int y = t.top + ((t.bottom - t.top) - (h - 1)) / 2 + 1;
  int x;
  if (m_nReadoutPlacement == 1) {
    // The readout's right edge lands 31 pixels, plus the offset, beyond the slider's own.
    x = (getWidth() - 1) + 31 + g - (w - 1);
  } else if (m_nReadoutPlacement == 0) {
    // Centred on the handle, but the right edge stays at least one pixel inside the handle's, so a
    // wide readout spills to the left.
    x = std::min(t.left + ((t.right - t.left) - (w - 1)) / 2 + g, t.right - 1 - (w - 1));
  } else {
    x = t.left + ((t.right - t.left) - (w - 1)) / 2 + g - 1;
    if (x <= 0) x = 0;
  }
  setReadoutLocalBounds(x, y);
}

// ---- Mouse ---------------------------------------------------------------------------------

bool ThresholdSlider::onMouseLeftPress(const Point& pt, unsigned modifiers) {
  const bool shift = (modifiers & kShift) != 0;
  // Alt counts only on the handle and without Shift; Shift alone is refused. Both return before
  // pressAt() can start anything.
  if (isAltKeyDown()) {
    if (shift || !getThumbRect().contains(pt)) return false;
  } else if (shift) {
    return false;
  }
  if (!pressAt(pt, modifiers)) return false;
  if (m_pFrame) m_pFrame->setFocus(this);
  pressHandled();
  return true;
}

bool ThresholdSlider::onMouseLeftDoubleClick(const Point& pt, unsigned modifiers) {
  // Without inline editing the second click of a pair is an ordinary press. With it, the arrows
  // still take the click as a press, so quick clicking on them isn't lost.
  if (!editOnDoubleClick) return onMouseLeftPress(pt, modifiers);
  if (isOnThumb(pt)) {
    editInline();
    return true;
  }
  if (getLowArrowRect().contains(pt) || getHighArrowRect().contains(pt)) return onMouseLeftPress(pt, modifiers);
  return false;
}

// ---- Drawing -------------------------------------------------------------------------------

void ThresholdSlider::draw(DrawContext& dc) {
  drawThresholdLine(dc);
  Window::draw(dc);
  drawHandle(dc);
}

void ThresholdSlider::drawThresholdLine(DrawContext& dc) {
  const Rect t = getThumbRect();
  if (t.isEmpty()) return;
  const int tw = t.width();
  // A line that stops short leaves a handle's width plus two pixels free on the far side: 38
  // pixels for width 60 and handle 10, against 50 to the edge.
  const int length = m_bLineToFarEdge ? getWidth() - tw : getWidth() - 2 - 2 * tw;
  if (length <= 0) return;
  const int x0 = m_bHandleOnLeft ? t.right + 1 : t.left - length;
  const int y = t.top + t.height() / 2;
  const bool marker = markerPosition.valid() && isEnabled();
  const unsigned int metering = getPaletteColor("MeteringColor").value_or(0u);
  // The threshold's line fades from alpha 200 to 50 while a marker line is shown with it.
  dc.fillRect(Rect(x0, x0 + length - 1, y, y), 1, metering, marker ? 50 : 200);
  if (marker) {
    // A marker at 55 with the slider at 40 lies 15 rows above the threshold line, since higher
    // positions have smaller rows.
    const int ym = y + (static_cast<int>(m_uPosition) - static_cast<int>(markerPosition.get()));
    dc.fillRect(Rect(x0, x0 + length - 1, ym, ym), 1, m_uMarkerColor, getEffectiveAlpha());
  }
}

void ThresholdSlider::drawHandle(DrawContext& dc) {
  const Rect t = getThumbRect();
  if (t.isEmpty()) return;
  const unsigned char a = getEffectiveAlpha();
  // Column x, on the line's side, is kept for the upright edge and its fainter corners; n shifts
  // the horizontal edges and the fill off it. The outer side has no edge.
  const int n = m_bHandleOnLeft ? 0 : 1;
  const int x = m_bHandleOnLeft ? t.right : t.left;
  dc.drawLine(Point(t.left + n, t.top), Point(t.right + n - 1, t.top), kHandleEdge, false, a);
  dc.drawLine(Point(t.left + n, t.bottom), Point(t.right + n - 1, t.bottom), kHandleEdge, false, a);
  const unsigned char corner = scaled(120, a);
  dc.fillRect(Rect(x, x, t.top, t.top), 1, kHandleEdge, corner);
  dc.fillRect(Rect(x, x, t.bottom, t.bottom), 1, kHandleEdge, corner);
  dc.drawLine(Point(x, t.top + 1), Point(x, t.bottom - 1), kHandleEdge, false, a);
  dc.fillRect(Rect(t.left + n, t.right + n - 1, t.top + 1, t.bottom - 1), 1, kHandleFill, a);
}

}  // namespace UI
