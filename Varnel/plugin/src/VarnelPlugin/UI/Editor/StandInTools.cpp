#include "Varnel/plugin/src/VarnelPlugin/UI/Editor/StandInTools.h"

#include "ui/core/Frame.h"
#include "ui/graphics/DrawContext.h"

namespace UI {

PresetWindow::PresetWindow(Frame* frame, Window* parent, Plugin*, unsigned, checked_value<unsigned>, void*)
    : Window(frame, parent, String("Preset Window")) {
  setBounds(0, 0, 471, 349);
}

ResizeButton::ResizeButton(Frame* frame, Window* parent, String name) : Window(frame, parent, std::move(name)) {
  setBounds(0, 0, 16, 16);
}

void ResizeButton::draw(DrawContext& dc) {
  const unsigned colour = m_bHovered ? 0xFFBFFF80u : 0xFF3E5428u;
  for (int i = 0; i < 3; ++i) {
    const int d = 4 + 4 * i;
    dc.fillRect(Rect(getWidth() - d, getWidth() - d + 1, getHeight() - 3, getHeight() - 2), 1, colour,
                getEffectiveAlpha());
    dc.fillRect(Rect(getWidth() - 3, getWidth() - 2, getHeight() - d, getHeight() - d + 1), 1, colour,
                getEffectiveAlpha());
  }
}

bool ResizeButton::onMouseLeftPress(const Point& pt, unsigned) {
  m_press = checked_value<Point>(localToFrame(pt));
  // The pointer leaves the editor while it drags the corner outwards.
  if (getFrame()) getFrame()->setMouseCapture(this);
  return true;
}

bool ResizeButton::onMouseMove(const Point& pt, unsigned) {
  if (!m_press.valid()) return false;
  // The pointer's movement since the last move, in frame coordinates: a
  // host that resizes the editor later has not moved the button yet, and
  // the button's own coordinates would count the same movement again.
  const Point now = localToFrame(pt);
  const Point offset(now.x - m_press.get().x, now.y - m_press.get().y);
  m_press = checked_value<Point>(now);
  dragged(offset);
  return true;
}

bool ResizeButton::onMouseLeftRelease(const Point&, unsigned) {
  if (!m_press.valid()) return false;
  m_press = checked_value<Point>();
  if (getFrame() && getFrame()->getCaptureWindow() == this) getFrame()->clearMouseCapture();
  released();
  return true;
}

void ResizeButton::setEditorHovered(bool hovered) {
  if (hovered == m_bHovered) return;
  m_bHovered = hovered;
  ++m_uHoverRepaints;
  invalidate();
}

}  // namespace UI
