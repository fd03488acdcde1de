/*
 * Turns a mouse drag into target positions for the divider. A press takes the mouse capture and
 * stores the grab point; moves and the release report only while this window holds the capture,
 * through moved and then changed.
 */
#include "ui/core/Splitter.h"

#include "ui/core/Cursor.h"
#include "ui/core/Frame.h"
#include "ui/graphics/DrawContext.h"

namespace UI {

namespace {
const int kThickness = 3;
}

Splitter::Splitter(Frame* frame, Window* parent, String name, Orientation orientation, bool live)
    : Window(frame, parent, std::move(name)), m_eOrientation(orientation), m_bLive(live) {
  const bool vertical = m_eOrientation == OrientationVertical;
  setCursor(Cursor(vertical ? Cursor::ResizeUpDown : Cursor::ResizeLeftRight));
  // Only the thickness is locked; the length stays free for the owner to set.
  if (vertical)
    setFixedHeight(kThickness);
  else
    setFixedWidth(kThickness);
}

Splitter::~Splitter() = default;

void Splitter::draw(DrawContext& dc) { dc.fillRect(getLocalRect(), 1, 0xFFFFFFFFu, getEffectiveAlpha()); }

SimpleSplitter::~SimpleSplitter() = default;

// Children are not drawn.
void SimpleSplitter::draw(DrawContext& dc) { dc.fillRect(getLocalRect(), 1, 0xFFA0A0A0u, getEffectiveAlpha()); }

bool Splitter::onMouseLeftPress(const Point& pt, unsigned) {
  if (m_pFrame) m_pFrame->setMouseCapture(this);
  m_nGrabOffset = m_eOrientation == OrientationVertical ? pt.y : pt.x;
  m_bDragging = true;
  return true;
}

// Keeps the grabbed point under the cursor: with left 100 and a grab at 2, a cursor at local 12
// gives 12 + 100 - 2 = 110. Once the owner has moved the splitter there, the same cursor reads 2
// and again gives 110.
int Splitter::targetPosition(const Point& pt) const {
  return m_eOrientation == OrientationVertical ? pt.y + m_rect.top - m_nGrabOffset
                                               : pt.x + m_rect.left - m_nGrabOffset;
}

void Splitter::report(const Point& pt) {
  moved(this, targetPosition(pt));
  changed();
}

bool Splitter::onMouseMove(const Point& pt, unsigned) {
  if (!m_pFrame || m_pFrame->getCaptureWindow() != this || !m_bDragging) return false;
  if (m_bLive) report(pt);
  return true;
}

bool Splitter::onMouseLeftRelease(const Point& pt, unsigned) {
  if (!m_pFrame || m_pFrame->getCaptureWindow() != this) return true;
  m_pFrame->clearMouseCapture();
  // Computed before the drag state is cleared.
  if (!m_bLive) report(pt);
  m_nGrabOffset = 0;
  m_bDragging = false;
  return true;
}

}  // namespace UI
