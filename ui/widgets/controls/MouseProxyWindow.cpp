#include "ui/widgets/controls/MouseProxyWindow.h"

#include "ui/core/Frame.h"

namespace UI {

MouseProxyWindow::MouseProxyWindow(Frame* frame, Window* parent, Window* target)
    : Window(frame, parent, String("%1 MouseProxyWindow").Arg(target ? target->getName() : String(""))),
      m_pTarget(target) {
  setDynamicLayout(LayoutCodeMadeNoGeometry);
  if (m_pTarget) m_pTarget->getDestroyingSignal().connect(this, [this]() { m_pTarget = nullptr; });
}

MouseProxyWindow::~MouseProxyWindow() = default;

bool MouseProxyWindow::onMouseLeftPress(const Point& pt, unsigned modifiers) {
  if (!m_pTarget || (modifiers & EventFlagShift)) return false;
  return m_pTarget->onMouseLeftPress(toTarget(pt), modifiers);
}

bool MouseProxyWindow::onMouseLeftRelease(const Point& pt, unsigned modifiers) {
  return m_pTarget && m_pTarget->onMouseLeftRelease(toTarget(pt), modifiers);
}

bool MouseProxyWindow::onMouseLeftDoubleClick(const Point& pt, unsigned modifiers) {
  if (!m_pTarget || (modifiers & EventFlagShift)) return false;
  return m_pTarget->onMouseLeftDoubleClick(toTarget(pt), modifiers);
}

bool MouseProxyWindow::onMouseRightPress(const Point& pt, unsigned modifiers) {
  return m_pTarget && m_pTarget->onMouseRightPress(toTarget(pt), modifiers);
}

bool MouseProxyWindow::onMouseRightRelease(const Point& pt, unsigned modifiers) {
  return m_pTarget && m_pTarget->onMouseRightRelease(toTarget(pt), modifiers);
}

bool MouseProxyWindow::onMouseRightDoubleClick(const Point& pt, unsigned modifiers) {
  return m_pTarget && m_pTarget->onMouseRightDoubleClick(toTarget(pt), modifiers);
}

bool MouseProxyWindow::onMouseMove(const Point& pt, unsigned modifiers) {
  return m_pTarget && m_pTarget->onMouseMove(toTarget(pt), modifiers);
}

bool MouseProxyWindow::onMouseWheel(const Point& pt, int delta, unsigned modifiers) {
  return m_pTarget && m_pTarget->onMouseWheel(toTarget(pt), delta, modifiers);
}

}  // namespace UI
