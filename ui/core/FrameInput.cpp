/*
 * Carries mouse, key, wheel and drag input to the windows and fixes the order in which they are
 * offered it. A mouse event goes to the capture window, or down the tree from the last top-level
 * window, with children asked before their parent until one returns true. A key passes the design
 * tools, the root window and the modal dialog before the focus window and its ancestors. Handlers
 * may remove windows, so mouse and key dispatch hold a DispatchScope open and check wasRemoved
 * before going on. Drags keep their target in m_pDragTarget between calls.
 */
#include <algorithm>
#include <cmath>

#include "devtools/automation/TestAutomation.h"

#include "ui/core/Canvas.h"
#include "ui/core/Cursor.h"
#include "ui/core/Frame.h"
#include "ui/core/FrameLinks.h"
#include "ui/cocoa/HostWindow.h"
#include "ui/cocoa/PlatformSupport.h"
#include "ui/cocoa/Accessibility.h"
#include "ui/cocoa/Drag.h"
#include "ui/core/UIClock.h"
#include "ui/core/Window.h"
#include "ui/design/mode/DesignAidBase.h"

namespace UI {

namespace {

// Restores a value when the scope ends, also when a handler throws.
class ScopedInputKind {
 public:
  // m_saved copies the old value in the initializer list, before the body overwrites it through
  // the reference.
  ScopedInputKind(int& kind, int value) : m_kind(kind), m_saved(kind) { m_kind = value; }
  ~ScopedInputKind() { m_kind = m_saved; }
  // A copy would write the saved value back a second time, at the wrong moment.
  ScopedInputKind(const ScopedInputKind&) = delete;
  ScopedInputKind& operator=(const ScopedInputKind&) = delete;

 private:
  int& m_kind;
  int m_saved;
};

}  // namespace

// Counts nested dispatches; the outermost one forgets the removed windows.
class DispatchScope {
 public:
  explicit DispatchScope(Frame& frame) : m_frame(frame) { ++m_frame.m_nDispatchDepth; }
  // An inner dispatch must not clear the set, since the outer one still holds pointers to test. If
  // hover handlers are running, updateHoverWindows does the clearing instead.
  ~DispatchScope() {
    if (--m_frame.m_nDispatchDepth == 0 && !m_frame.m_bHoverNotifying) m_frame.m_removedDuringDispatch.clear();
  }
  DispatchScope(const DispatchScope&) = delete;
  DispatchScope& operator=(const DispatchScope&) = delete;

 private:
  Frame& m_frame;
};

namespace {

// Both edges count as inside: a window at x = 10 with a width of 20 accepts x from 10 to 30. Only
// the size is taken from getRect; the position is the absolute one.
bool insideAbsolute(const Window* w, const Point& p) {
  const Rect& r = w->getRect();
  const Point& a = w->getAbsolutePosition();
  return p.x >= a.x && p.x <= a.x + (r.right - r.left) && p.y >= a.y && p.y <= a.y + (r.bottom - r.top);
}

// Accepts null and answers false, so callers can pass a child or list entry unchecked.
bool visibleAndEnabled(const Window* w) { return w && w->isVisible() && w->isEnabled(); }

}  // namespace

// ---- Mouse ---------------------------------------------------------------------

bool Frame::handleMouseEvent(unsigned uType, const Point& viewPoint, unsigned uFlags, int nWheel) {
  // Dispatch comes first because the report includes whether the event was handled.
  const bool handled = dispatchMouseEvent(uType, viewPoint, uFlags, nWheel);
  if (TestAutomation::isRunning()) {
    const Point origin = m_pNativeView ? getScreenOrigin() : Point();
    TestAutomation::reportMouseEvent(uType, viewPoint.x - m_drawOrigin.x, viewPoint.y - m_drawOrigin.y, uFlags,
                                     handled, origin.x, origin.y);
  }
  return handled;
}

bool Frame::dispatchMouseEvent(unsigned uType, const Point& viewPoint, unsigned uFlags, int nWheel) {
  if (!m_pNativeView) return false;
  ScopedInputKind kind(m_nInputKind, 0);
  DispatchScope dispatch(*this);
  // Converts from view to frame coordinates: view point (110, 60) with draw origin (10, 20)
  // becomes (100, 40). Everything below works with p.
  const Point p(viewPoint.x - m_drawOrigin.x, viewPoint.y - m_drawOrigin.y);
  if (m_nInputBlockDepth != 0) return false;
  // The canvas is told before the filter and the modal check, so it also hears of events that go
  // no further.
  if (m_pCanvas) m_pCanvas->onMouseEvent(this, uType, p);
  if (uType == MouseLeftDown || uType == MouseRightDown) activateNativeWindow();
  if (filterMouseEvent(uType, p, uFlags, nWheel)) return true;

  Dialog::Base* modal = getModalDialog();
  // In these two dialog states the event is dropped, unless a window holds the capture: an ongoing
  // capture goes on receiving its events.
  if (modal && !m_pCaptureWindow) {
    const int state = detail::dialogState(modal);
    if (state == 1 || state == 3) return false;
  }
  if (m_pDesign && m_pDesign->handleMouse(uType, p, uFlags, nWheel)) return true;
  // Arms one hover update for this event. It comes after the early returns, so an event swallowed
  // above leaves the hover set unchanged.
  m_bHoverUpdatePending = m_bMouseInside;

  bool bHandled = false;
  Window* hit = nullptr;
  if (m_pCaptureWindow) {
    Window* capture = m_pCaptureWindow;
    const Point& a = capture->getAbsolutePosition();
    // No position test is made, so the point may lie outside the window: a capture window at (50,
    // 50) gets (-20, 10) for p = (30, 60).
    bHandled = sendMouseEventToWindow(uType, capture, Point(p.x - a.x, p.y - a.y), uFlags, nWheel);
    // Read again because the handler may have released or moved the capture; after a release, hit
    // is null and the default cursor applies.
    hit = m_pCaptureWindow;
  } else {
    bHandled = dispatchToTopLevelWindows(uType, p, uFlags, nWheel, hit, false);
  }

  // The handler may have removed the window under the pointer, and getCursor below must not be
  // called on it.
  if (hit && wasRemoved(hit)) hit = nullptr;
  if (uType == MouseMove || uType == MouseCursorUpdate) {
    modal = getModalDialog();
    if (!hit) {
      Cursor().apply();
    } else if (modal && detail::dialogAsWindow(modal) && insideAbsolute(detail::dialogAsWindow(modal), p)) {
      // Over the modal dialog, only a window inside the dialog may set the cursor; a hit outside
      // its tree gets the default one.
      if (detail::dialogAsWindow(modal)->isAncestorOf(hit, true)) {
        hit->getCursor().apply();
        bHandled = true;
      } else {
        Cursor().apply();
      }
    } else {
      // Supplying the cursor counts as handling, even when no window took the move itself.
      hit->getCursor().apply();
      bHandled = true;
    }
  }
  return bHandled;
}

bool Frame::dispatchToTopLevelWindows(unsigned uType, const Point& framePoint, unsigned uFlags, int nWheel,
                                      Window*& pHit, bool bProbeOnly) {
  if (uType == MouseCursorUpdate) return false;
  Dialog::Base* modal = getModalDialog();
  // An exclusive dialog is the only window offered the event. A point outside its rectangle is
  // then handled by nobody.
  if (modal && detail::dialogIsMouseExclusive(modal))
    return dispatchToWindowAt(detail::dialogAsWindow(modal), uType, framePoint, uFlags, nWheel, pHit, bProbeOnly);
  for (size_t i = m_topLevelWindows.size(); i-- > 0;) {
    // A handler may have shortened the list. If it drops from 5 entries to 2 while index 3 is
    // served, index 2 is skipped here and the walk goes on at 1.
    if (i >= m_topLevelWindows.size()) continue;
    Window* w = m_topLevelWindows[i];
    // The focus indicator is passed over so that the mouse reaches the windows below it.
    if (!w || w == m_pFocusIndicator || !visibleAndEnabled(w)) continue;
    if (dispatchToWindowAt(w, uType, framePoint, uFlags, nWheel, pHit, bProbeOnly)) return true;
  }
  return false;
}

bool Frame::dispatchToWindowAt(Window* pWindow, unsigned uType, const Point& framePoint, unsigned uFlags,
                               int nWheel, Window*& pHit, bool bProbeOnly) {
  if (!pWindow) return false;
  if (!insideAbsolute(pWindow, framePoint)) return false;
  // Limits input to the frame: with a width of 100, x may run from 0 to 99, even if the window
  // extends further.
  if (framePoint.x < 0 || framePoint.x > m_size.width - 1 || framePoint.y < 0 || framePoint.y > m_size.height - 1)
    return false;
  // The hit only moves deeper. A window inside the current hit replaces it, while one from another
  // branch that is visited later does not.
  if (pWindow->hasOwnCursor() && (!pHit || (pHit != pWindow && pHit->isAncestorOf(pWindow, false))))
    pHit = pWindow;
  for (size_t i = pWindow->getChildCount(); i-- > 0;) {
    if (i >= pWindow->getChildCount()) continue;
    Window* child = pWindow->getChild(static_cast<unsigned>(i));
    if (!visibleAndEnabled(child)) continue;
    if (dispatchToWindowAt(child, uType, framePoint, uFlags, nWheel, pHit, bProbeOnly)) return true;
    // The child's handlers may have removed this window; neither its child list nor its own
    // handler may be used after that.
    if (wasRemoved(pWindow)) return false;
  }
  if (bProbeOnly) return pHit != nullptr;
  const Point& a = pWindow->getAbsolutePosition();
  // Reached when no child took the event, so the window itself is asked last, with the point
  // relative to its own corner.
  return sendMouseEventToWindow(uType, pWindow, Point(framePoint.x - a.x, framePoint.y - a.y), uFlags, nWheel);
}

bool Frame::sendMouseEventToWindow(unsigned uType, Window* pWindow, const Point& point, unsigned uFlags,
                                   int nWheel) {
  if (!pWindow) return false;
  ScopedInputKind kind(m_nInputKind, 0);
  switch (uType) {
    case MouseLeftDown:
      return pWindow->onMouseLeftPress(point, uFlags);
    case MouseLeftUp:
      return pWindow->onMouseLeftRelease(point, uFlags);
    case MouseLeftDoubleClick:
      return pWindow->onMouseLeftDoubleClick(point, uFlags);
    case MouseRightDown:
      return pWindow->onMouseRightPress(point, uFlags);
    case MouseRightUp:
      return pWindow->onMouseRightRelease(point, uFlags);
    case MouseRightDoubleClick:
      return pWindow->onMouseRightDoubleClick(point, uFlags);
    case MouseMove: {
      const Point& a = pWindow->getAbsolutePosition();
      // Adds the window's position back to get the frame point. Enter and leave handlers run here,
      // before the move is delivered, which is why the window is tested again afterwards.
      updateHoverWindows(Point(point.x + a.x, point.y + a.y));
      if (wasRemoved(pWindow)) return false;
      // A plain move goes only to windows that track enter and leave. A held button or the capture
      // lets others have it: flags 0x11 masked with 0x05 give 0x01, while 0x10 alone gives 0.
      if ((uFlags & (EventFlagButton | EventFlagRightButton)) != 0 || pWindow == m_pCaptureWindow ||
          pWindow->tracksMouseEnterLeave())
        return pWindow->onMouseMove(point, uFlags);
      return false;
    }
    case MouseWheel:
      return pWindow->onMouseWheel(point, nWheel, uFlags);
    default:
      return false;
  }
}

void Frame::collectHoverWindows(Window* pWindow, const Point& p, std::set<Window*>& out) {
  // A hidden, disabled or missed parent ends the descent, so none of its children can count as
  // hovered.
  if (!visibleAndEnabled(pWindow) || !insideAbsolute(pWindow, p)) return;
  if (pWindow->tracksMouseEnterLeave()) out.insert(pWindow);
  for (size_t i = 0; i < pWindow->getChildCount(); ++i)
    collectHoverWindows(pWindow->getChild(static_cast<unsigned>(i)), p, out);
}

void Frame::updateHoverWindows(checked_value<Point> framePoint) {
  if (!m_bHoverUpdatePending) return;
  std::set<Window*> now;
  // An invalid point leaves the new set empty, so the windows hovered until now are all due a
  // leave call.
  if (framePoint.valid()) {
    for (Window* w : m_topLevelWindows)
      if (w) collectHoverWindows(w, framePoint.get(), now);
  }
  // A copy, because handlers may start another update that rewrites m_hoverWindows during the
  // loops.
  const std::set<Window*> old = m_hoverWindows;
  m_hoverWindows = now;
  m_bHoverUpdatePending = false;
  // Handlers may remove windows; a window that left the frame meanwhile is skipped.
  const bool bOuter = !m_bHoverNotifying;
  m_bHoverNotifying = true;
  // Leaves come before enters. With {A, B} before and {B, C} now, A gets a leave, C gets an enter
  // and B gets nothing. The enter loop also looks in m_hoverWindows, since a nested update may
  // have dropped the window.
  for (Window* w : old)
    if (!now.count(w) && !wasRemoved(w)) w->onMouseLeave();
  for (Window* w : now)
    if (!old.count(w) && m_hoverWindows.count(w) && !wasRemoved(w)) w->onMouseEnter();
  if (bOuter) {
    m_bHoverNotifying = false;
    if (m_nDispatchDepth == 0) m_removedDuringDispatch.clear();
  }
}

void Frame::mouseEntered() {
  m_bMouseInside = true;
  DesignAidBase* aid = m_pCanvas ? m_pCanvas->getDesignAid() : nullptr;
  if (aid && !isDesignSuppressed()) aid->setPixelZoomTargetFrame(this);
}

void Frame::mouseExited() {
  // Forces the update without a mouse event, and must come first, as updateHoverWindows returns at
  // once while this is false.
  m_bHoverUpdatePending = true;
  updateHoverWindows(checked_value<Point>());
  m_bMouseInside = false;
}

int Frame::accumulateWheel(const void* pKey, float fDelta) {
  if (pKey != m_pWheelKey) {
    m_pWheelKey = pKey;
    m_fWheelRemainder = 0.0f;
  }
  // Turns fractions into whole steps: three deltas of 0.4 return 0, 0 and 1 and leave about 0.2.
  // Truncation goes towards zero, so -0.6 returns 0 and is kept for the next delta.
  const float sum = m_fWheelRemainder + fDelta;
  const int whole = static_cast<int>(std::trunc(sum));
  m_fWheelRemainder = sum - static_cast<float>(whole);
  return whole;
}

// ---- Keys ----------------------------------------------------------------------------

bool Frame::handleKeyEvent(unsigned uType, unsigned uKey, signed char cCharacter, unsigned uFlags, bool bRepeat) {
  const bool handled = dispatchKeyEvent(uType, uKey, cCharacter, uFlags, bRepeat);
  TestAutomation::reportKeyEvent(uType, uKey, cCharacter, uFlags, handled);
  return handled;
}

bool Frame::dispatchKeyEvent(unsigned uType, unsigned uKey, signed char cCharacter, unsigned uFlags,
                             bool bRepeat) {
  if (m_nInputBlockDepth != 0) return false;
  bool bTaken = false;
  bool bByDesign = false;
  DispatchScope dispatch(*this);
  {
    // The inner block restores the input kind before the indicator is revealed or the fallback
    // frame is asked.
    ScopedInputKind kind(m_nInputKind, 1);
    bTaken = routeKeyEvent(uType, uKey, cCharacter, uFlags, bRepeat, bByDesign);
  }
  if (bTaken) {
    if (!bByDesign) revealFocusIndicator();
    return true;
  }
  Frame* fallback = m_pCanvas ? m_pCanvas->getKeyFallbackFrame() : nullptr;
  // An untaken key gets a second chance in the canvas's fallback frame. The test against this
  // keeps that frame from calling itself.
  if (fallback && fallback != this) return fallback->dispatchKeyEvent(uType, uKey, cCharacter, uFlags, bRepeat);
  return false;
}

bool Frame::routeKeyToWindow(Window* pWindow, unsigned uType, unsigned uKey, signed char cCharacter,
                             unsigned uFlags, bool bRepeat) {
  switch (uType) {
    case KeyDown:
      return pWindow->onKeyDown(uKey, uFlags, bRepeat);
    case KeyUp:
      return pWindow->onKeyUp(uKey, uFlags);
    case KeyCharacter:
      // Going through unsigned char keeps codes above 127 in range: -23 becomes 233, where a
      // direct cast would give 4294967273.
      return pWindow->onCharacter(static_cast<unsigned>(static_cast<unsigned char>(cCharacter)), uFlags, bRepeat);
    default:
      return false;
  }
}

bool Frame::routeKeyEvent(unsigned uType, unsigned uKey, signed char cCharacter, unsigned uFlags, bool bRepeat,
                          bool& bTakenByDesign) {
  bTakenByDesign = false;
  if (!m_pNativeView) return false;
  if (m_pDesign && m_pDesign->handleKey(uType, uKey, uFlags, bRepeat)) {
    bTakenByDesign = true;
    return true;
  }
  DesignAidBase* aid = m_pCanvas ? m_pCanvas->getDesignAid() : nullptr;
  if (aid && aid->handleKey(uType, uKey, cCharacter, uFlags)) return true;
  // The root window is offered the key ahead of the dialog and the focus window, which is why the
  // loop below stops before reaching it.
  if (m_pRootWindow && routeKeyToWindow(m_pRootWindow, uType, uKey, cCharacter, uFlags, bRepeat)) return true;

  Dialog::Base* modal = getModalDialog();
  if (modal) {
    const int state = detail::dialogState(modal);
    if (state == 1 || state == 3) return false;
  }
  if (uType == KeyDown && uKey == 9) {
    const bool bShift = (uFlags & EventFlagShift) != 0;
    // Listeners hear of the key before the focus moves, so they still find the old focus window.
    // The key counts as taken even if no window can accept the focus.
    emitTabSignal(bShift);
    moveFocus(!bShift);
    return true;
  }
  modal = getModalDialog();
  if (modal) {
    if (uType == KeyDown && detail::dialogModalKeyDown(modal, uKey, uFlags, bRepeat)) return true;
    if (uType == KeyUp && detail::dialogModalKeyUp(modal, uKey, uFlags)) return true;
  }
  Window* w = m_pFocusWindow;
  while (w && w != m_pRootWindow) {
    // Fetched before the handler runs, because w may be gone afterwards. If w is still there, its
    // parent is read again below, as the handler may have moved it.
    Window* parent = w->getParent();
    // A disabled window, or one inside a disabled window, takes no key: the
    // first enabled ancestor may.
    if (w->isEnabledWithAncestors() && routeKeyToWindow(w, uType, uKey, cCharacter, uFlags, bRepeat)) return true;
    // A handler may have deleted the window (or its parent): go on only where it is safe.
    if (!wasRemoved(w)) parent = w->getParent();
    w = parent && !wasRemoved(parent) ? parent : nullptr;
  }
  return false;
}

void Frame::moveFocus(bool bForward) {
  if (m_tabOrder.empty()) return;
  if (!m_bFocusIndicatorShown && m_pFocusWindow) {
    revealFocusIndicator();
    return;
  }
  const int n = static_cast<int>(m_tabOrder.size());
  // With no focus in the order, the start is chosen so that the first step lands on an end:
  // forward from n - 1 reaches 0, backward from 0 reaches n - 1.
  int start = bForward ? n - 1 : 0;
  auto it = std::find(m_tabOrder.begin(), m_tabOrder.end(), m_pFocusWindow);
  if (m_pFocusWindow && it != m_tabOrder.end()) start = static_cast<int>(it - m_tabOrder.begin());
  auto eligible = [](Window* w) { return w && w->isShowing() && w->isEnabledWithAncestors(); };
  int i = start;
  do {
    // Adding n before the last % keeps the index from going negative: with n = 3, backward from 0
    // gives -1, then 2. The loop ends at the latest when it is back at start.
    i = ((i + (bForward ? 1 : -1)) % n + n) % n;
  } while (!eligible(m_tabOrder[static_cast<size_t>(i)]) && i != start);
  Window* target = m_tabOrder[static_cast<size_t>(i)];
  // After a full round the target may be the start entry itself, which can be ineligible; the
  // focus then stays as it is.
  if (eligible(target)) setFocus(target);
  revealFocusIndicator();
}

// ---- Drag and drop ------------------------------------------------------------------------

void Frame::registerDragTypes(Window* pWindow) {
  if (!pWindow) return;
  // Old entries go first, so a repeated call replaces the window's types and does not add
  // duplicates.
  m_dragTypes.erase(pWindow);
  for (const String& type : pWindow->getAcceptedDragTypes()) m_dragTypes.emplace(pWindow, type);
  publishDragTypes();
}

void Frame::unregisterDragTypes(Window* pWindow) {
  if (m_bDestroying) return;
  if (m_dragTypes.erase(pWindow) != 0) publishDragTypes();
}

std::set<String> Frame::getDragTypes() const {
  std::set<String> all;
  for (const auto& entry : m_dragTypes) all.insert(entry.second);
  return all;
}

void Frame::publishDragTypes() {
  if (m_bDestroying) return;
  if (m_pHostWindow) m_pHostWindow->registerDragTypes(getDragTypes());
}

Window* Frame::findDropTarget(Window* pWindow, const std::set<String>& types, const Point& framePoint) {
  if (!visibleAndEnabled(pWindow) || !insideAbsolute(pWindow, framePoint)) return nullptr;
  // Later children are asked first and the window itself last, so the deepest window that accepts
  // one of the types wins.
  for (size_t i = pWindow->getChildCount(); i-- > 0;) {
    Window* found = findDropTarget(pWindow->getChild(static_cast<unsigned>(i)), types, framePoint);
    if (found) return found;
  }
  const std::set<String> accepted = pWindow->getAcceptedDragTypes();
  // Both sets are sorted, so one pass finds a shared type by advancing the smaller side: {b, d}
  // against {a, d} passes a, then b, and meets at d. An empty set on either side gives no match.
  auto a = accepted.begin();
  auto b = types.begin();
  while (a != accepted.end() && b != types.end()) {
    if (*a < *b)
      ++a;
    else if (*b < *a)
      ++b;
    else
      return pWindow;
  }
  return nullptr;
}

namespace {
Window* searchTopLevel(Frame* frame, const std::vector<Window*>& list, const std::set<String>& types,
                       const Point& p) {
  for (size_t i = list.size(); i-- > 0;) {
    Window* found = frame->findDropTarget(list[i], types, p);
    if (found) return found;
  }
  return nullptr;
}
}  // namespace

bool Frame::dragEntered(const Point& framePoint, Native::DragInfo& drag, int& nOperation) {
  Window* target = searchTopLevel(this, m_topLevelWindows, drag.getTypes(), framePoint);
  if (!target) return false;
  m_pDragTarget = target;
  // Drag handlers receive the frame point as it is, unlike mouse handlers, whose point is relative
  // to the window.
  nOperation = target->onDragEnter(framePoint, drag) ? 1 : 0;
  return true;
}

bool Frame::dragUpdated(const Point& framePoint, Native::DragInfo& drag, int& nOperation) {
  Window* target = searchTopLevel(this, m_topLevelWindows, drag.getTypes(), framePoint);
  if (!target) {
    if (m_pDragTarget) {
      Window* old = m_pDragTarget;
      // Cleared before the call, so a drag call made from the handler does not send a second
      // leave.
      m_pDragTarget = nullptr;
      old->onDragLeave();
    }
    return false;
  }
  if (target != m_pDragTarget) {
    Window* old = m_pDragTarget;
    m_pDragTarget = target;
    if (old) old->onDragLeave();
    // The leave handler may have changed the target, and the new one might be gone. Comparing the
    // pointers is enough to tell, without touching the window; the same holds after onDragEnter.
    if (m_pDragTarget != target) return false;
    target->onDragEnter(framePoint, drag);
    if (m_pDragTarget != target) return false;
  }
  nOperation = target->onDragOver(framePoint, drag) ? 1 : 0;
  return true;
}

bool Frame::dragExited() {
  if (!m_pDragTarget) return false;
  Window* old = m_pDragTarget;
  m_pDragTarget = nullptr;
  old->onDragLeave();
  return true;
}

bool Frame::performDrop(const Point& framePoint, Native::DragInfo& drag) {
  if (m_nInputBlockDepth != 0) return false;
  // Uses the target chosen by the last enter or update and does not search again at the drop
  // point.
  return m_pDragTarget ? m_pDragTarget->onDrop(framePoint, drag) : false;
}

}  // namespace UI
