/*
 * Turns a mouse drag over an invisible window into handler calls and, at its end, into undo texts.
 * The press stores its point and captures the mouse, moves hand both points to the handler, which
 * does any changing of the parameters, and the release emits the texts before it clears the drag
 * state.
 */
#include "ui/panels/modules/base/GrabArea.h"

#include <utility>

#include "controller/Param.h"
#include "ui/core/Cursor.h"
#include "ui/core/Frame.h"

namespace UI {

namespace {

String undoText(const String& prefix, const Controller::FloatParam& param, const String& units) {
  return String("%1%2%3").Arg(prefix).Arg(param.get(), 1).Arg(units);
}

}  // namespace

GrabArea::GrabArea(Frame* frame, Window* parent, String name, DragHandler handler, Controller::FloatParam* horizontal,
                   Controller::FloatParam* vertical)
    : Window(frame, parent, std::move(name)),
      m_handler(std::move(handler)),
      m_pHorizontal(horizontal),
      m_pVertical(vertical) {
  setCursor(Cursor(Cursor::OpenHand));
}

GrabArea::~GrabArea() {
  // Only its own capture is given up, so a capture taken by another window stays.
  if (m_bPressed && m_pFrame && m_pFrame->getCaptureWindow() == this) m_pFrame->clearMouseCapture();
}

void GrabArea::draw(DrawContext&) {}

void GrabArea::layoutChildren() {
  if (m_pParent) m_pParent->invalidate();
}

// Adding the area's present position keeps the result steady while the handler moves the area:
// local x 10 at left 100 gives 110, local x 20 at left 140 gives 160.
Point GrabArea::inParent(const Point& pt) const { return Point(pt.x + getRect().left, pt.y + getRect().top); }

bool GrabArea::onMouseLeftPress(const Point& pt, unsigned) {
  m_ptPress = inParent(pt);
  m_ptOrigin = Point(getRect().left, getRect().top);
  m_bPressed = true;
  if (m_pFrame) m_pFrame->setMouseCapture(this);
  setCursor(Cursor(Cursor::ClosedHand));
  return true;
}

bool GrabArea::onMouseMove(const Point& pt, unsigned) {
  if (!m_bPressed) return false;
  if (m_handler) m_handler(m_ptPress, inParent(pt), m_pHorizontal, m_pVertical);
  return true;
}

bool GrabArea::onMouseLeftRelease(const Point& pt, unsigned) {
  if (!m_bPressed) return false;
  const Point release = inParent(pt);
  // The points are compared, not the values, so a drag that ends at its starting x emits no
  // horizontal text.
  if (m_pHorizontal && release.x != m_ptPress.x)
    undoDescription(undoText(horizontalUndoPrefix, *m_pHorizontal, horizontalUnits));
  if (m_pVertical && release.y != m_ptPress.y)
    undoDescription(undoText(verticalUndoPrefix, *m_pVertical, verticalUnits));
  m_bPressed = false;
  m_ptPress = Point();
  m_ptOrigin = Point();
  if (m_pFrame && m_pFrame->getCaptureWindow() == this) m_pFrame->clearMouseCapture();
  setCursor(Cursor(Cursor::OpenHand));
  return true;
}

}  // namespace UI
