/*
 * Runs a slider whose thumb is an image and whose position counts pixels of travel, from 0 to
 * m_uTrackLength. The track length is the control's size minus the image's along the axis, and the
 * position is rescaled when that changes. Layout and drawing both derive thumbRect from the
 * position, while pointer and wheel input is turned into a position. Shift presses and double
 * clicks only raise toggleRequested or resetRequested, leaving the new value to whoever is
 * connected.
 */
#include "ui/views/meters/IOSlider.h"

#include <cmath>

#include "ui/core/Frame.h"
#include "ui/graphics/DIBits.h"
#include "ui/graphics/DrawContext.h"
#include "ui/graphics/EmbeddedImages.h"

namespace UI {

namespace {

const unsigned kShift = EventFlagShift;
const unsigned kCommand = EventFlagCommand;

}  // namespace

IOSlider::IOSlider(Frame* frame, Window* parent, String name, Orientation orientation)
    : Slider(frame, parent, std::move(name), orientation) {
  addStyleClass("IOSlider");
  setDynamicLayout(LayoutFactoryMade);
}

IOSlider::~IOSlider() = default;

// A missing or empty image returns false and keeps the current thumb.
bool IOSlider::setThumbImage(const String& name) {
  std::shared_ptr<DIBits> image = loadEmbeddedImage(name);
  if (!image || image->isEmpty()) return false;
  thumbImageName = name;
  thumbImage = image;
  imageRect = thumbImage->getRect();
  const int iw = imageWidth(), ih = imageHeight();
  const Rect& r = getRect();
  // Grows the control across its axis until the image fits; it is never shrunk here.
  if (isVertical() && getWidth() < iw) setBounds(r.left, r.top, iw, getHeight());
  if (!isVertical() && getHeight() < ih) setBounds(r.left, r.top, getWidth(), ih);
  // The thumb needs its new size before layout, because getThumbMargins measures thumbRect.
  thumbRect = Rect(0, iw - 1, 0, ih - 1);
  updateTrackLength();
  layoutChildren();
  invalidate();
  return true;
}

// ---- Geometry ------------------------------------------------------------------

Rect IOSlider::getTrackHitRect() { return getLocalRect(); }

void IOSlider::updateTrackLength() {
  const int W = getWidth(), H = getHeight();
  // A collapsed control keeps its old length and position, so the setting survives until it has a
  // size again.
  if (W <= 0 || H <= 0) return;
  int range = isVertical() ? H - imageHeight() : W - imageWidth();
  if (range < 0) range = 0;
  const unsigned newRange = static_cast<unsigned>(range);
  if (newRange == m_uTrackLength) return;
  // Without an earlier length there is nothing to scale by, and dividing by it would fail.
  // Otherwise the position keeps its proportion: 50 of 100 becomes 75 of 150.
  if (m_uTrackLength == 0) {
    m_uPosition = 0;
  } else {
    const float scaled = static_cast<float>(m_uPosition) * static_cast<float>(newRange) /
                         static_cast<float>(m_uTrackLength);
    const long rounded = std::lround(scaled);
    m_uPosition = rounded > range ? newRange : static_cast<unsigned>(rounded < 0 ? 0 : rounded);
  }
  m_uTrackLength = newRange;
}

std::pair<int, int> IOSlider::getThumbMargins() {
  const int extent = isVertical() ? thumbRect.bottom - thumbRect.top + 1 : thumbRect.right - thumbRect.left + 1;
  const int m = (extent + 1) / 2;
  return {m, m};
}

// Takes the point as the thumb's centre. Vertical positions count up from the bottom: height 160,
// image 20 and y 80 give 159 - 10 - 80 = 69. Unclamped results can be negative or beyond the
// track.
int IOSlider::positionFromPoint(const Point& pt, bool clamp) {
  int p = isVertical() ? (getHeight() - 1) - imageHeight() / 2 - pt.y : pt.x - imageWidth() / 2;
  if (clamp) {
    if (p < 0) p = 0;
    if (p > static_cast<int>(m_uTrackLength)) p = static_cast<int>(m_uTrackLength);
  }
  return p;
}

void IOSlider::layoutChildren() {
  Slider::layoutChildren();
  if (!thumbImage) return;
  const int iw = imageWidth(), ih = imageHeight(), p = static_cast<int>(m_uPosition);
  if (isVertical()) {
    const int top = (getHeight() - 1) - ih - p;
    thumbRect = Rect(0, iw - 1, top, top + ih - 1);
  } else {
    thumbRect = Rect(p, p + iw - 1, 0, ih - 1);
  }
}

void IOSlider::placeReadoutVertical() {}
void IOSlider::placeReadoutHorizontal() {}

// ---- Drawing -------------------------------------------------------------------

void IOSlider::draw(DrawContext& dc) {
  const Rect track = getTrackRect();
  if (track.right < track.left || track.bottom < track.top) return;
  if (thumbImage) {
    const int iw = imageWidth(), ih = imageHeight(), p = static_cast<int>(m_uPosition);
    const int x = isVertical() ? thumbRect.left : p;
    // An odd image height moves the thumb down by one: height 160, image 21, position 0 gives y
    // 139, so its last row is 159, the control's bottom row.
    const int y = isVertical() ? (getHeight() - 1) + (ih % 2) - p - ih : thumbRect.top;
    thumbRect = Rect(x, x + iw - 1, y, y + ih - 1);
    dc.drawDIBits(thumbImage.get(), imageRect, Point(x, y), getEffectiveAlpha());
  }
  Window::draw(dc);
}

// These three call Window directly and so pass over whatever Slider does in them.
void IOSlider::onShow() { Window::onShow(); }
void IOSlider::onHide() { Window::onHide(); }
void IOSlider::onEnabledChanged(bool enabled) { Window::onEnabledChanged(enabled); }

// ---- Mouse and wheel -------------------------------------------------------------

bool IOSlider::onMouseLeftPress(const Point& pt, unsigned modifiers) {
  wheelRemainder = 0.0f;
  // Returns before the base class sees the press, so a Shift press starts no drag.
  if (modifiers & kShift) {
    toggleRequested();
    return false;
  }
  return Slider::onMouseLeftPress(pt, modifiers);
}

bool IOSlider::onMouseLeftDoubleClick(const Point&, unsigned modifiers) {
  if (modifiers & kShift)
    toggleRequested();
  else
    resetRequested();
  wheelRemainder = 0.0f;
  return true;
}

bool IOSlider::onMouseMove(const Point& pt, unsigned) {
  if (!holdsCapture()) {
    // Another window took the capture without a release reaching us.
    if (m_bPressHeld) finishPress();
    return false;
  }
  if (m_eDragState != Dragging) return true;
  // The grab offset is subtracted from x but added to y, because vertical positions grow upward
  // while y grows downward.
  moveToPoint(Point(pt.x - m_nGrabOffset, pt.y + m_nGrabOffset));
  wheelRemainder = 0.0f;
  return true;
}

bool IOSlider::onMouseWheel(const Point&, int delta, unsigned modifiers) {
  const float d = static_cast<float>(delta) / 120.0f;
  int e;
  if (modifiers & kCommand) {
    // Fine mode moves a tenth of a step per notch and carries the fraction: a delta of 600 gives
    // 0.5 and no move, and a second one reaches 1.0 and moves one step.
    const float f = d / 10.0f + wheelRemainder;
    e = static_cast<int>(f);
    wheelRemainder = f - static_cast<float>(e);
  } else {
    wheelRemainder = 0.0f;
    // The cast drops fractions: a delta of 60 moves nothing on its own, but 5 steps with Shift.
    e = static_cast<int>((modifiers & kShift) ? d * 10.0f : d);
  }
  const long p = static_cast<long>(m_uPosition);
  long q = p + e;
  if (q < 0) q = 0;
  if (q > static_cast<long>(m_uTrackLength)) q = static_cast<long>(m_uTrackLength);
  if (q == p) return true;
  setPosition(static_cast<unsigned>(q));
  // A wheel step has no button release, so the end of the change is signalled here. At an end of
  // the track nothing is sent.
  released();
  return true;
}

}  // namespace UI
