#include "ui/core/ScrollBar.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "ui/core/Frame.h"
#include "ui/graphics/DrawContext.h"

namespace UI {

namespace {

// Half away from zero, saturated to the int range.
int roundToInt(double v) {
  const double r = v < 0 ? v - 0.5 : v + 0.5;
  if (!(r > static_cast<double>(INT32_MIN))) return INT32_MIN;
  if (r >= static_cast<double>(INT32_MAX)) return INT32_MAX;
  return static_cast<int>(r);
}

int roundToInt(float v) { return roundToInt(static_cast<double>(v)); }

const int kPlainThickness = 15;
const int kPlainMinimumThumb = 12;

}  // namespace

ScrollBar::ScrollBar(Frame* frame, Window* parent, String name, Orientation orientation)
    : Window(frame, parent, std::move(name)), m_eOrientation(orientation) {}

ScrollBar::~ScrollBar() {
  stopTimers();
  if (m_pFrame && m_pFrame->getCaptureWindow() == this) m_pFrame->clearMouseCapture();
}

int ScrollBar::clampPosition(double position) const {
  if (m_range.max < m_range.min) return m_range.min;
  const double c = std::max<double>(m_range.min, std::min<double>(m_range.max, position));
  return roundToInt(c);
}

void ScrollBar::setRange(value_range<int> range, int position, int pageSize) {
  // The range is compared as given: {5, 3} (nothing to scroll) is not {3, 3}.
  if (range == m_range && position == m_nPosition && pageSize == m_nPageSize) return;
  m_range = range;
  m_nPosition = clampPosition(position);
  m_nPageSize = pageSize;
  updateThumb();
}

int ScrollBar::trackLength() {
  const Rect track = getTrackRect();
  return std::max(0, m_eOrientation == OrientationVertical ? track.height() : track.width());
}

int ScrollBar::offsetAlongTrack(const Point& pt) {
  const Rect track = getTrackRect();
  return m_eOrientation == OrientationVertical ? pt.y - track.top : pt.x - track.left;
}

int ScrollBar::getThumbLength() {
  const int length = trackLength();
  if (m_nPageSize <= 0) return length;
  const double whole = static_cast<double>(m_range.max) - m_range.min + 1.0 + m_nPageSize;
  if (whole <= 0) return length;
  const int t = roundToInt(static_cast<float>(m_nPageSize) * static_cast<float>(length) / static_cast<float>(whole));
  const int minimum = getMinimumThumbLength();
  if (t < minimum) return minimum;
  return std::min(t, length);
}

void ScrollBar::updateThumb() {
  if (!isScrollable()) {
    m_nThumbOffset = 0;
    m_nThumbLength = 0;
  } else {
    m_nThumbLength = getThumbLength();
    if (m_range.min == m_range.max) {
      m_nThumbOffset = 0;
    } else {
      const float share = static_cast<float>(static_cast<double>(m_nPosition) - m_range.min) /
                          static_cast<float>(static_cast<double>(m_range.max) - m_range.min);
      m_nThumbOffset = roundToInt(share * static_cast<float>(trackLength() - m_nThumbLength));
    }
  }
  invalidate(getTrackRect());
}

int ScrollBar::getRepeatDelay() { return 200; }
int ScrollBar::getRepeatInterval() { return 100; }

void ScrollBar::layoutChildren() { updateThumb(); }

void ScrollBar::moveTo(double position) {
  const int clamped = clampPosition(position);
  if (clamped == m_nPosition) return;
  m_nPosition = clamped;
  updateThumb();
  positionChanged(m_nPosition);
}

void ScrollBar::stopTimers() {
  if (!m_pFrame) return;
  if (m_bDelayTimer) m_pFrame->removeTimer(m_uDelayTimer);
  if (m_bRepeatTimer) m_pFrame->removeTimer(m_uRepeatTimer);
  m_bDelayTimer = m_bRepeatTimer = false;
  m_uDelayTimer = m_uRepeatTimer = 0;
}

bool ScrollBar::onMouseLeftPress(const Point& pt, unsigned) {
  const Rect start = getStartArrowRect();
  const Rect end = getEndArrowRect();
  if (!isScrollable()) {
    if (start.contains(pt))
      endReached(false);
    else if (end.contains(pt))
      endReached(true);
    return true;
  }
  const double step = m_nPageSize / 10;
  const auto startDelay = [this]() {
    stopTimers();
    m_uDelayTimer = m_pFrame->addTimer(this, static_cast<unsigned>(std::max(0, getRepeatDelay())), true);
    m_bDelayTimer = true;
  };
  if (start.contains(pt) || end.contains(pt)) {
    const bool atEnd = !start.contains(pt);
    m_nPressed = atEnd ? PressedEndArrow : PressedStartArrow;
    m_pFrame->setMouseCapture(this);
    invalidate();
    const int limit = atEnd ? m_range.max : m_range.min;
    if (m_nPosition == limit)
      endReached(atEnd);
    else
      moveTo(static_cast<double>(m_nPosition) + (atEnd ? step : -step));
    startDelay();
    return true;
  }
  if (!getTrackRect().contains(pt)) return true;
  const int p = offsetAlongTrack(pt);
  const int t0 = m_nThumbOffset, t1 = m_nThumbOffset + m_nThumbLength - 1;
  if (p >= t0 && p <= t1) {
    m_nPressed = PressedThumb;
    m_nGrabOffset = p - t0;
    m_pFrame->setMouseCapture(this);
    invalidate();
    return true;
  }
  m_nPressed = PressedTrack;
  m_pFrame->setMouseCapture(this);
  invalidate();
  moveTo(static_cast<double>(m_nPosition) + (p < t0 ? -m_nPageSize : m_nPageSize));
  startDelay();
  return true;
}

void ScrollBar::onTimer(unsigned timerId) {
  if (m_bDelayTimer && timerId == m_uDelayTimer) {
    // The frame removes the one-shot timer after this call.
    m_bDelayTimer = false;
    m_uDelayTimer = 0;
    m_uRepeatTimer = m_pFrame->addTimer(this, static_cast<unsigned>(std::max(1, getRepeatInterval())), false);
    m_bRepeatTimer = true;
    return;
  }
  if (m_bRepeatTimer && timerId == m_uRepeatTimer) stepHeld();
}

void ScrollBar::stepHeld() {
  if (!isScrollable()) return;
  const Point pt = frameToLocal(m_pFrame->getMousePosition());
  const double step = m_nPageSize / 10;
  switch (m_nPressed) {
    case PressedTrack: {
      if (!getTrackRect().contains(pt)) return;
      const int p = offsetAlongTrack(pt);
      if (p < m_nThumbOffset)
        moveTo(static_cast<double>(m_nPosition) - m_nPageSize);
      else if (p > m_nThumbOffset + m_nThumbLength - 1)
        moveTo(static_cast<double>(m_nPosition) + m_nPageSize);
      return;
    }
    case PressedEndArrow:
      if (getEndArrowRect().contains(pt)) moveTo(static_cast<double>(m_nPosition) + step);
      return;
    case PressedStartArrow:
      if (getStartArrowRect().contains(pt)) moveTo(static_cast<double>(m_nPosition) - step);
      return;
    default:
      return;
  }
}

bool ScrollBar::onMouseMove(const Point& pt, unsigned) {
  if (m_range.min >= m_range.max || m_nPressed != PressedThumb) return true;
  const int free = trackLength() - m_nThumbLength;
  if (free < 1) return true;
  const float span = static_cast<float>(static_cast<double>(m_range.max) - m_range.min);
  const float share = static_cast<float>(offsetAlongTrack(pt) - m_nGrabOffset) / static_cast<float>(free);
  moveTo(static_cast<double>(roundToInt(static_cast<float>(m_range.min) + span * share)));
  return true;
}

bool ScrollBar::onMouseLeftRelease(const Point&, unsigned) {
  // Also with a range emptied during the press: the capture and the timers
  // never outlive the gesture.
  if (m_pFrame && m_pFrame->getCaptureWindow() == this) m_pFrame->clearMouseCapture();
  if (m_nPressed != PressedNone) invalidate();
  m_nPressed = PressedNone;
  m_nGrabOffset = 0;
  stopTimers();
  return true;
}

bool ScrollBar::onMouseWheel(const Point&, int delta, unsigned modifiers) {
  if (!isScrollable()) return true;
  double d = static_cast<double>(delta) / -120.0 * (wheelStep.valid() ? wheelStep.get() : 3.0);
  if (modifiers & 0x10) d *= 10.0;
  if (modifiers & 0x20) d /= 3.0;
  if (!std::isfinite(d)) return true;
  if (wheelStep.valid()) {
    moveTo(static_cast<double>(roundToInt(static_cast<double>(m_nPosition) + d)));
    return true;
  }
  const int q = roundToInt(static_cast<double>(m_nThumbOffset) + d);
  const int free = trackLength() - m_nThumbLength;
  if (free < 1) return true;
  const float span = static_cast<float>(static_cast<double>(m_range.max) - m_range.min);
  moveTo(static_cast<double>(
      roundToInt(static_cast<float>(m_range.min) + span * (static_cast<float>(q) / static_cast<float>(free)))));
  return true;
}

PlainScrollBar::PlainScrollBar(Frame* frame, Window* parent, String name, Orientation orientation)
    : ScrollBar(frame, parent, std::move(name), orientation) {
  setBounds(0, 0, kPlainThickness, kPlainThickness);
}

Rect PlainScrollBar::getStartArrowRect() { return Rect(0, -1, 0, -1); }
Rect PlainScrollBar::getEndArrowRect() { return Rect(0, -1, 0, -1); }
Rect PlainScrollBar::getTrackRect() { return getLocalRect(); }
int PlainScrollBar::getMinimumThumbLength() { return kPlainMinimumThumb; }

void PlainScrollBar::draw(DrawContext& dc) {
  const unsigned char alpha = getEffectiveAlpha();
  dc.fillRect(getLocalRect(), 1, 0xFF303030u, alpha);
  if (!isScrollable() || getThumbLengthPixels() <= 0) return;
  const int a = getThumbOffset(), b = getThumbOffset() + getThumbLengthPixels() - 1;
  const Rect thumb = getOrientation() == OrientationVertical ? Rect(2, getWidth() - 3, a, b)
                                                             : Rect(a, b, 2, getHeight() - 3);
  dc.fillRect(thumb, 1, 0xFF909090u, alpha);
}

}  // namespace UI
