/*
 * Supplies the pointer polling, drag rows and frame drawing that rulers share. A timer tick
 * converts the frame's mouse position to window coordinates and passes it to the derived class's
 * autoScroll; without a native view the tick does nothing.
 */
#include "ui/views/audio-canvas/RulerBase.h"

#include "ui/core/Frame.h"

namespace UI {
namespace ruler {

checked_value<Point> pointerIn(const Window& window, Frame* frame) {
  if (!frame->getNativeView()) return checked_value<Point>();
  const Point mouse = frame->getMousePosition();
  const Point& at = window.getAbsolutePosition();
  return checked_value<Point>(Point(mouse.x - at.x, mouse.y - at.y));
}

void laneDragBand(int height, int lanes, bool secondLane, int& lo, int& hi) {
  if (lanes == 1) {
    lo = 0;
    hi = height - 1;
    return;
  }
  // Integer halves give both lanes equal height: with height 101 they are rows 0 to 49 and 50 to
  // 99, and row 100 is in neither.
  const int half = height / 2;
  if (secondLane) {
    lo = half;
    hi = 2 * half - 1;
  } else {
    lo = 0;
    hi = half - 1;
  }
}

void drawLaneFrame(DrawContext& dc, int w, int h, unsigned char a, const std::vector<int>& majorTicks,
                   const std::vector<int>& minorTicks) {
  using namespace ruler_colors;
  dc.fillRect(Rect(1, w - 2, 1, h - 2), 1, kBackground, a);
  dc.fillRect(Rect(0, w - 1, 0, h - 1), 0, kOutline, a);
  // Drawn after the outline, so these lines cover its top and bottom rows between the corner
  // columns.
  dc.drawLine(Point(1, 0), Point(w - 2, 0), kBackground, false, a);
  dc.drawLine(Point(1, h - 1), Point(w - 2, h - 1), kBackground, false, a);
  for (int y : majorTicks) dc.drawLine(Point(1, y), Point(3, y), kTicks, false, a);
  for (int y : minorTicks) dc.drawLine(Point(1, y), Point(1, y), kTicks, false, a);
}

}  // namespace ruler

RulerWindow::RulerWindow(AudioCanvas* canvas, Frame* frame, Window* parent, const String& name)
    : Window(frame, parent, name), AudioCanvasWindow(canvas) {
  m_uTimer = frame->addTimer(this, 10);
}

RulerWindow::~RulerWindow() {
  // The timer targets this window, so it must not outlive it.
  if (m_pFrame && m_uTimer) m_pFrame->removeTimer(m_uTimer);
}

void RulerWindow::onTimer(unsigned) {
  const checked_value<Point> pt = ruler::pointerIn(*this, m_pFrame);
  if (pt.valid()) autoScroll(pt.get());
}

bool RulerWindow::onMouseRightRelease(const Point&, unsigned) {
  rightClick();
  return true;
}

}  // namespace UI
