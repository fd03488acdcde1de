#include <algorithm>

#include "ui/core/Canvas.h"
#include "ui/core/Frame.h"
#include "ui/core/FrameLinks.h"
#include "ui/cocoa/HostWindow.h"
#include "ui/cocoa/PlatformSupport.h"
#include "ui/core/ScreenPlacement.h"
#include "ui/core/UIClock.h"
#include "ui/core/Window.h"

namespace UI {

namespace {

Rect frameRectOf(const Window* w) {
  const Rect& r = w->getRect();
  const Point& p = w->getAbsolutePosition();
  return Rect(p.x, p.x + (r.right - r.left), p.y, p.y + (r.bottom - r.top));
}

bool inside(const Rect& r, const Point& p) { return p.x >= r.left && p.x <= r.right && p.y >= r.top && p.y <= r.bottom; }

}  // namespace

Frame* Canvas::getToolTipFrame() {
  if (!m_pToolTipHost) {
    m_pToolTipHost = Native::createHostWindow(this, "ToolTip HostWindow");
    Frame* frame = m_pToolTipHost->getFrame();
    frame->setDrawEnabled(true);
    frame->setDesignModeBlocked(true);
    m_pToolTipHost->setAccessible(false);
    Native::HostWindowStyle style;
    style.borderless = true;
    m_pToolTipHost->open(nullptr, nullptr, "ToolTip HostWindow", Rect(0, -1, 0, -1), false, false, style, false);
    Native::makePopupWindow(m_pToolTipHost);
    // A tool tip shows over other windows (the ones right of the pointer
    // too): a click there is theirs.
    Native::makeMouseTransparent(m_pToolTipHost);
  }
  return m_pToolTipHost->getFrame();
}

void Canvas::setToolTipWindow(Window* pWindow) {
  if (!m_pToolTipHost) return;
  m_pToolTipWindow = pWindow;
  m_pToolTipOwner = nullptr;
  m_pToolTipSuppressed = nullptr;
  m_uToolTipArmTime = m_uToolTipHideTime = m_uToolTipCheckTime = 0;
  m_toolTipLastMouse = Point();
  m_bToolTipArmed = m_bToolTipRecentlyHidden = m_bToolTipOwnerChecked = m_bToolTipMouseSeen = false;
  m_pToolTipHost->getFrame()->setRootWindow(pWindow);
}

void Canvas::getToolTipTiming(int& nShowDelay, int& nQuickReshow) const {
  nShowDelay = m_nToolTipShowDelay;
  nQuickReshow = m_nToolTipQuickReshow;
}

void Canvas::setToolTipTiming(int nShowDelay, int nQuickReshow) {
  m_nToolTipShowDelay = nShowDelay;
  m_nToolTipQuickReshow = nQuickReshow;
}

void Canvas::hideToolTip() {
  m_bToolTipHideRequested = true;
  if (!m_pToolTipWindow || !m_pToolTipHost) return;
  if (m_pToolTipHost->isVisible()) {
    m_pToolTipHost->hide();
    m_uToolTipHideTime = getUITimeMs();
    m_bToolTipRecentlyHidden = true;
  }
  m_pToolTipOwner = nullptr;
  m_bToolTipArmed = false;
  m_uToolTipArmTime = 0;
  m_toolTipLastMouse = Point();
  m_bToolTipMouseSeen = false;
}

void Canvas::onMouseEvent(Frame* pFrame, unsigned uType, const Point& point) {
  if (!m_pToolTipHost || pFrame == m_pToolTipHost->getFrame()) return;
  const bool bMove = uType == MouseMove;
  if (m_pToolTipSuppressed && !inside(frameRectOf(m_pToolTipSuppressed), point)) m_pToolTipSuppressed = nullptr;
  if (m_pToolTipOwner && (!bMove || !inside(frameRectOf(m_pToolTipOwner), point))) hideToolTip();
  if (!bMove) {
    m_uToolTipHideTime = 0;
    m_bToolTipRecentlyHidden = false;
  }
  if (!m_pToolTipOwner && !(bMove && m_bToolTipMouseSeen && point == m_toolTipLastMouse)) {
    m_uToolTipArmTime = getUITimeMs();
    m_bToolTipArmed = true;
  }
  m_toolTipLastMouse = point;
  m_bToolTipMouseSeen = true;
}

void Canvas::updateToolTip() {
  if (!m_pToolTipWindow || !m_pToolTipHost) return;
  const uint32_t now = getUITimeMs();
  uint32_t delay = static_cast<uint32_t>(m_nToolTipShowDelay);
  if (m_bToolTipRecentlyHidden && now <= m_uToolTipHideTime + static_cast<uint32_t>(m_nToolTipQuickReshow)) delay = 0;

  if (m_bToolTipArmed && now >= m_uToolTipArmTime + delay) {
    m_bToolTipArmed = false;
    m_uToolTipArmTime = 0;
    Native::NativeView* view = Native::getViewAtScreenPoint(Native::getMouseScreenPosition());
    Frame* frame = nullptr;
    if (view) {
      for (Frame* f : m_frames) {
        if (f && f->getHostWindow() && f->getHostWindow()->getNativeView() == view) {
          frame = f;
          break;
        }
      }
    }
    if (frame && !(frame->getDesign() && frame->getDesign()->isActive())) {
      const Point mouse = frame->getMousePosition();
      const std::vector<Window*> windows = frame->getTopLevelWindows();
      Window* found = nullptr;
      for (size_t i = windows.size(); i-- > 0;) {
        Window* w = windows[i];
        if (!w || w == frame->getFocusIndicatorWindow() || !w->isVisible()) continue;
        if (findToolTipWindow(frame, w, mouse, found)) break;
      }
      if (found) showToolTip(found);
    }
  }

  if (m_pToolTipOwner) {
    if (m_bToolTipOwnerChecked && now - m_uToolTipCheckTime < 1000) return;
    m_uToolTipCheckTime = now;
    m_bToolTipOwnerChecked = true;
    Frame* ownerFrame = m_pToolTipOwner->getFrame();
    const Point origin = ownerFrame ? ownerFrame->getScreenOrigin() : Point();
    const Rect r = frameRectOf(m_pToolTipOwner).offset(origin);
    if (inside(r, Native::getMouseScreenPosition())) return;
    hideToolTip();
    m_uToolTipArmTime = now;
    m_bToolTipArmed = true;
    m_pToolTipSuppressed = nullptr;
  }
}

bool Canvas::findToolTipWindow(Frame* pFrame, Window* pWindow, const Point& point, Window*& pFound) {
  if (!pWindow || !inside(frameRectOf(pWindow), point)) return false;
  for (size_t i = pWindow->getChildCount(); i-- > 0;) {
    Window* child = pWindow->getChild(static_cast<unsigned>(i));
    if (child && child->isVisible() && findToolTipWindow(pFrame, child, point, pFound)) return true;
  }
  if (!pWindow->hasToolTip() || pWindow == m_pToolTipSuppressed || isCoveredByDialog(pWindow, point)) return false;
  pFound = pWindow;
  return true;
}

bool Canvas::isCoveredByDialog(Window* pWindow, const Point& point) {
  for (Window* w = pWindow; w; w = w->getParent()) {
    std::vector<Window*> siblings;
    if (w->getParent())
      siblings = w->getParent()->getChildren();
    else if (w->getFrame())
      siblings = w->getFrame()->getTopLevelWindows();
    auto it = std::find(siblings.begin(), siblings.end(), w);
    if (it == siblings.end()) return true;
    for (++it; it != siblings.end(); ++it) {
      Window* s = *it;
      if (s && s->isShowing() && detail::windowAsDialog(s) && inside(frameRectOf(s), point)) return true;
    }
  }
  return false;
}

void Canvas::showToolTip(Window* pWindow) {
  if (!m_pToolTipWindow || !pWindow) return;
  m_bToolTipHideRequested = false;
  pWindow->getToolTipRequestedSignal()(pWindow);
  if (m_bToolTipHideRequested) {
    m_bToolTipHideRequested = false;
    return;
  }
  m_pToolTipOwner = pWindow;
  m_pToolTipSuppressed = pWindow;
  const String text = pWindow->getToolTipText();
  if (text.Length() == 0) {
    m_pToolTipWindow->hide();
    return;
  }
  m_pToolTipWindow->setProperty<String>("Text", text);
  m_pToolTipWindow->show();
  const Point mouse = Native::getPlatformSupport().getMouseScreenPosition();
  const Rect& tr = m_pToolTipWindow->getRect();
  Rect r(mouse.x, mouse.x + (tr.right - tr.left), mouse.y + 20, mouse.y + 20 + (tr.bottom - tr.top));
  r = fitRectOnScreen(r);
  m_pToolTipHost->setFrameRect(r.left, r.top, r.right - r.left + 1, r.bottom - r.top + 1);
  m_pToolTipHost->show(false);
  m_pToolTipHost->bringToFront(false, false);
}

void Canvas::windowRemoved(Window* pWindow) {
  if (pWindow == m_pToolTipSuppressed) m_pToolTipSuppressed = nullptr;
  if (pWindow == m_pToolTipOwner) hideToolTip();
  if (pWindow == m_pToolTipWindow && m_pToolTipHost) {
    m_pToolTipWindow = nullptr;
    m_uToolTipArmTime = m_uToolTipHideTime = m_uToolTipCheckTime = 0;
    m_toolTipLastMouse = Point();
    m_bToolTipArmed = m_bToolTipRecentlyHidden = m_bToolTipOwnerChecked = m_bToolTipMouseSeen = false;
    m_pToolTipOwner = nullptr;
    m_pToolTipSuppressed = nullptr;
    m_pToolTipHost->getFrame()->setRootWindow(nullptr);
  }
  if (pWindow == m_pToolTipOwner) m_pToolTipOwner = nullptr;
}

}  // namespace UI
