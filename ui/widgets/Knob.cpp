#include "ui/widgets/Knob.h"

#include <algorithm>
#include <cmath>

#include "ui/core/Frame.h"
#include "ui/graphics/DrawContext.h"

namespace UI {

Knob::Knob(Frame* frame, Window* parent, String name, int minimum, int maximum)
    : Window(frame, parent, std::move(name)), m_nMinimum(minimum), m_nMaximum(maximum), m_nPosition(minimum) {
  addStyleClass("Knob");
  setBounds(m_rect.left, m_rect.top, 32, 32);
}

Knob::~Knob() = default;

void Knob::setPositionFromUser(int position) {
  if (position == m_nPosition) return;
  position = std::max(m_nMinimum, std::min(position, m_nMaximum));
  if (position == m_nPosition) return;
  m_nPosition = position;
  invalidate();
  positionChangedByUser(position);
}

void Knob::draw(DrawContext& dc) {
  const unsigned char alpha = getEffectiveAlpha();
  const unsigned int color = getColor() | 0xFF000000u;
  const int w = getWidth(), h = getHeight();
  dc.drawRoundFrame(getLocalRect(), std::min(w, h) / 2, 1, color, alpha);
  const double span = m_nMaximum > m_nMinimum ? m_nMaximum - m_nMinimum : 1;
  const double angle = (0.75 + 1.5 * (m_nPosition - m_nMinimum) / span) * 3.14159265358979;
  const Point centre(w / 2, h / 2);
  const Point tip(centre.x + static_cast<int>(std::lround(std::cos(angle) * (w / 2 - 3))),
                  centre.y + static_cast<int>(std::lround(std::sin(angle) * (h / 2 - 3))));
  dc.drawLine(centre, tip, color, true, alpha);
}

String Knob::getTypeName() { return String("Knob"); }
bool Knob::isAccessibilityIgnored() { return false; }

bool Knob::onMouseLeftPress(const Point& pt, unsigned) {
  if (m_pFrame) m_pFrame->setMouseCapture(this);
  m_nDragStartY = pt.y;
  m_nDragStartPosition = m_nPosition;
  return true;
}

bool Knob::onMouseMove(const Point& pt, unsigned) {
  if (!m_pFrame || m_pFrame->getCaptureWindow() != this) return false;
  setPositionFromUser(m_nDragStartPosition + (m_nDragStartY - pt.y));
  return true;
}

bool Knob::onMouseLeftRelease(const Point&, unsigned) {
  if (!m_pFrame || m_pFrame->getCaptureWindow() != this) return false;
  m_pFrame->clearMouseCapture();
  return true;
}

}  // namespace UI
