/*
 * Ties one rectangle of a native view to its windows and keeps the state they share: focus, mouse
 * capture, modal dialog, timers, dirty rectangles and design mode. Top-level windows join through
 * addTopLevelWindow, and a window that goes must pass through windowRemoved, which drops the
 * pointers to it held here. Focus changes run window code that may move the focus again, so
 * setFocus checks after such calls. onIdle is the heartbeat: it ticks the animator, hides the
 * focus ring after its delay and fires due timers, whose list may change while a handler runs.
 */
#include "ui/core/Frame.h"

#include <algorithm>

#include "TsBase/Util/Path.h"
#include "TsBase/Util/ResourceManager.h"
#include "app-frame/CommandManager.h"
#include "app-frame/Translator.h"
#include "ui/core/Canvas.h"
#include "ui/core/CreationHooks.h"
#include "ui/core/FocusIndicator.h"
#include "ui/core/FrameLinks.h"
#include "ui/cocoa/HostWindow.h"
#include "ui/cocoa/PlatformSupport.h"
#include "ui/cocoa/Accessibility.h"
#include "ui/cocoa/Drag.h"
#include "ui/core/UIClock.h"
#include "ui/graphics/DrawContext.h"
#include "ui/core/Window.h"
#include "ui/design/mode/DesignAidBase.h"

namespace UI {

namespace {

// Rect edges are inclusive, hence the + 1: left 0 and right 99 make a width of 100.
Size sizeOf(const Rect& r) { return Size(r.right - r.left + 1, r.bottom - r.top + 1); }

}  // namespace

Frame::Frame(Canvas* pCanvas, const Point& drawOrigin, const Rect& rect, const String& name)
    : Object(name), m_pCanvas(pCanvas), m_size(sizeOf(rect)), m_drawOrigin(drawOrigin), m_rect(rect) {
  m_windowDefaults.push_back({static_cast<int32_t>(0xFF000000u), -1, 0, 0, 0, 0, -1, 0});
  if (m_pCanvas) {
    m_pCanvas->addFrame(this);
    m_pCanvas->makeDefaultFrameFonts();
  }
  m_pDesign = std::make_unique<Design>(this);
  m_pAnimator = std::make_unique<WindowAnimator>(this);
  // The hooks run after the design and animator objects exist, because the indicator they create
  // is handed this frame while it is still being constructed.
  CreationHooks* hooks = m_pCanvas ? m_pCanvas->getCreationHooks() : nullptr;
  if (hooks) {
    FocusIndicator* indicator = hooks->createFocusIndicator(this, nullptr);
    if (indicator) {
      m_pFocusIndicator = indicator;
      indicator->hide();
    }
  }
  m_dirtyRects.push_back(m_rect);
}

Frame::~Frame() {
  if (m_bDestroying) return;
  // Set before any window is deleted: from here on addTopLevelWindow refuses windows, and
  // windowRemoved blanks a slot instead of erasing it, so the index loop below neither skips an
  // entry nor runs past the end.
  m_bDestroying = true;
  if (m_pAccessibilityRoot) m_pAccessibilityRoot->shutdown();
  m_pCaptureWindow = nullptr;
  for (size_t i = 0; i < m_topLevelWindows.size(); ++i) {
    Window* w = m_topLevelWindows[i];
    if (w && w->isDeleteWithParent()) delete w;
  }
  if (DesignAidBase* aid = m_pCanvas ? m_pCanvas->getDesignAid() : nullptr) {
    if (aid->getLiveFrame() == this) aid->setLiveFrame(nullptr);
    if (aid->getPixelZoomTargetFrame() == this)
      aid->setPixelZoomTargetFrame(nullptr);
    else if (aid->getPixelZoomPendingFrame() == this)
      aid->clearPixelZoomPendingFrame();
  }
  // Comes after the windows are deleted, since windowRemoved still reports each of them to the
  // canvas.
  if (m_pCanvas) {
    m_pCanvas->removeFrame(this);
    if (m_pCanvas->getDefaultFrame() == this) m_pCanvas->setDefaultFrame(nullptr);
    if (m_pCanvas->getKeyFallbackFrame() == this) m_pCanvas->setKeyFallbackFrame(nullptr);
  }
}

// ---- Virtual operations ----------------------------------------------------

bool Frame::executeCommand(const Command::CommandInvocation& invocation) {
  return m_pCanvas ? m_pCanvas->executeCommand(invocation) : false;
}

bool Frame::executeCommand(const String& commandId, void* pData) {
  Command::CommandInvocation invocation(commandId, pData);
  return executeCommand(invocation);
}

boost::any Frame::valueForKey(const String& key) {
  return m_pCanvas ? m_pCanvas->valueForKey(key) : boost::any();
}

bool Frame::filterMouseEvent(unsigned, const Point&, unsigned, int) { return false; }

// ---- Native attachment -------------------------------------------------------

void Frame::attachNativeView(Native::NativeView* pView, DrawContext* pContext) {
  if (pView == m_pNativeView && pContext == m_pDrawContext) return;
  m_pNativeView = pView;
  m_pDrawContext = pContext;
  if (m_pDrawContext) m_pDrawContext->setOrigin(m_drawOrigin);
  // Replaces whatever was dirty with one rectangle over the whole frame. It is relative to the
  // frame: a size of 100 by 50 gives 0 to 99 across and 0 to 49 down.
  m_dirtyRects.assign(1, Rect(0, m_size.width - 1, 0, m_size.height - 1));
  if (m_pHostWindow) {
    m_bMouseInside = m_pNativeView ? m_pHostWindow->isMouseInside() : false;
    if (m_pNativeView) m_pHostWindow->onFramePainted();
  }
}

void Frame::requestDisplay() {
  if (!m_pNativeView || !m_pHostWindow) return;
  // The list is only passed on, not emptied. Without a view or host window the rectangles stay
  // listed.
  for (const Rect& r : m_dirtyRects) m_pHostWindow->invalidateRect(r);
}

void Frame::setRect(const Rect& rect) {
  Rect r = rect;
  // Inverted edges collapse to the rectangle 0, 0, 0, 0, which counts as 1 by 1 because edges are
  // inclusive, so the size never becomes zero or negative here.
  if (r.right < r.left || r.bottom < r.top) r = Rect(0, 0, 0, 0);
  if (r == m_rect) return;
  m_rect = r;
  m_size = sizeOf(r);
  if (m_pRootWindow) {
    // The root window keeps its own left and top and takes over only the new size.
    const Rect& rr = m_pRootWindow->getRect();
    m_pRootWindow->setBounds(rr.left, rr.top, m_size.width, m_size.height);
  }
  invalidateRect(m_rect, true);
}

void Frame::setDrawOrigin(const Point& origin) {
  m_drawOrigin = origin;
  // A context attached later gets the stored origin from attachNativeView, so both orders of calls
  // end with the same origin.
  if (m_pDrawContext) m_pDrawContext->setOrigin(origin);
}

float Frame::getBackingScaleFactor() const {
  return m_pHostWindow ? static_cast<float>(m_pHostWindow->getBackingScaleFactor()) : 1.0f;
}

Point Frame::getMousePosition() const {
  const Point p = Native::getMousePosition(this);
  return Point(p.x - m_drawOrigin.x, p.y - m_drawOrigin.y);
}

Point Frame::getScreenOrigin() const {
  if (!m_pNativeView) return Point(0, 0);
  return Native::getViewScreenOrigin(this);
}

bool Frame::isNativeWindowKey() const {
  return m_pNativeView && Native::isKeyWindow(m_pNativeView);
}

void Frame::activateNativeWindow() {
  if (!m_pNativeView || !m_pCanvas || !m_pCanvas->isKeyWindowTracking()) return;
  if (!Native::isKeyWindow(m_pNativeView)) Native::makeKeyAndOrderFront(m_pNativeView);
}

// ---- Window tree --------------------------------------------------------------

void Frame::setRootWindow(Window* pWindow) {
  // A root in place is not replaced by another window; it has to be cleared first, with null or by
  // its removal. Passing the current root again leaves its bounds alone.
  if (pWindow && m_pRootWindow && pWindow != m_pRootWindow) return;
  const bool bNew = pWindow && pWindow != m_pRootWindow;
  m_pRootWindow = pWindow;
  if (bNew) pWindow->setBounds(0, 0, m_size.width, m_size.height);
}

// The end of the list is the front of the stacking order. Adding or raising a window calls this
// last, so that the focus ring stays above it.
void Frame::moveFocusIndicatorToEnd() {
  if (!m_pFocusIndicator) return;
  auto it = std::find(m_topLevelWindows.begin(), m_topLevelWindows.end(), m_pFocusIndicator);
  if (it == m_topLevelWindows.end()) return;
  m_topLevelWindows.erase(it);
  m_topLevelWindows.push_back(m_pFocusIndicator);
}

void Frame::addTopLevelWindow(Window* pWindow) {
  if (m_bDestroying || !pWindow) return;
  registerDragTypes(pWindow);
  m_topLevelWindows.push_back(pWindow);
  moveFocusIndicatorToEnd();
}

void Frame::raiseTopLevelWindow(Window* pWindow, Window* pSibling) {
  if (m_bDestroying) return;
  auto it = std::find(m_topLevelWindows.begin(), m_topLevelWindows.end(), pWindow);
  if (it == m_topLevelWindows.end()) return;
  m_topLevelWindows.erase(it);
  // Looked up only after the erase, which invalidates iterators. With A, B, C, raising A over B
  // first leaves B, C and then gives B, A, C. A sibling that is null, unknown or the window itself
  // sends the window to the front.
  auto sib = pSibling ? std::find(m_topLevelWindows.begin(), m_topLevelWindows.end(), pSibling)
                      : m_topLevelWindows.end();
  if (sib != m_topLevelWindows.end())
    m_topLevelWindows.insert(sib + 1, pWindow);
  else
    m_topLevelWindows.push_back(pWindow);
  moveFocusIndicatorToEnd();
}

void Frame::lowerTopLevelWindow(Window* pWindow, Window* pSibling) {
  if (m_bDestroying) return;
  auto it = std::find(m_topLevelWindows.begin(), m_topLevelWindows.end(), pWindow);
  if (it == m_topLevelWindows.end()) return;
  m_topLevelWindows.erase(it);
  auto sib = pSibling ? std::find(m_topLevelWindows.begin(), m_topLevelWindows.end(), pSibling)
                      : m_topLevelWindows.end();
  // The window goes directly below the sibling: with A, B, C, lowering C under B gives A, C, B.
  // Without a usable sibling it goes to the very back.
  if (sib != m_topLevelWindows.end())
    m_topLevelWindows.insert(sib, pWindow);
  else
    m_topLevelWindows.insert(m_topLevelWindows.begin(), pWindow);
}

Window* Frame::getTopLevelWindow(unsigned index) const {
  return index < m_topLevelWindows.size() ? m_topLevelWindows[index] : nullptr;
}

Window* Frame::findTopLevelWindow(const String& name) const {
  // Slots can be null while the frame is being destroyed.
  for (Window* w : m_topLevelWindows)
    if (w && w->getName() == name) return w;
  return nullptr;
}

checked_value<unsigned int> Frame::indexOfTopLevelWindow(const Window* pWindow) const {
  for (size_t i = 0; i < m_topLevelWindows.size(); ++i)
    if (m_topLevelWindows[i] == pWindow) return static_cast<unsigned int>(i);
  return checked_value<unsigned int>();
}

void Frame::notifyWindowAdded(Window* pWindow) {
  if (m_pAccessibilityRoot) m_pAccessibilityRoot->windowCreated(pWindow);
}

Native::AccessibilityServerRoot* Frame::getAccessibilityRoot() {
  // Created on first request. From then on window and focus changes are reported to it, and onIdle
  // no longer hides the focus ring after its delay.
  if (!m_pAccessibilityRoot) m_pAccessibilityRoot.reset(Native::createAccessibilityServer(this));
  return m_pAccessibilityRoot.get();
}

// Drops what the frame, canvas, animator and design mode hold on a window. bRemoveTimers is true
// when the window leaves the frame or is destroyed, and false when it only moves inside it; a move
// keeps its timers, its registered accessibility elements and its design state.
void Frame::windowRemoved(Window* pWindow, bool bRemoveTimers) {
  if (!pWindow) return;
  if (m_pAccessibilityRoot) {
    // Leaving the frame or destroyed: registered elements inside it go too.
    if (bRemoveTimers) m_pAccessibilityRoot->unregisterSubtree(pWindow);
    m_pAccessibilityRoot->windowRemoved(pWindow);
  }
  if (m_pCanvas) m_pCanvas->windowRemoved(pWindow);
  if (m_pAnimator) m_pAnimator->windowRemoved(pWindow);
  m_hoverWindows.erase(pWindow);
  // Remembers the window while a dispatch or hover notification is under way, when code further up
  // the call stack may still hold a pointer to it.
  if (m_nDispatchDepth > 0 || m_bHoverNotifying) m_removedDuringDispatch.insert(pWindow);
  if (m_pFocusWindow == pWindow) m_pFocusWindow = nullptr;
  if (m_pSavedFocus == pWindow) m_pSavedFocus = nullptr;
  if (m_pCaptureWindow == pWindow) m_pCaptureWindow = nullptr;
  if (m_pDragTarget == pWindow) m_pDragTarget = nullptr;
  if (m_pRootWindow == pWindow) m_pRootWindow = nullptr;
  if (bRemoveTimers && m_pLayoutWindow && pWindow->isAncestorOf(m_pLayoutWindow, true)) m_pLayoutWindow = nullptr;
  if (m_pFocusIndicator == pWindow) m_pFocusIndicator = nullptr;
  if (m_pActiveMenu == pWindow) m_pActiveMenu = nullptr;
  if (m_pModalDialog && detail::dialogAsWindow(m_pModalDialog) == pWindow) m_pModalDialog = nullptr;
  m_tabOrder.erase(std::remove(m_tabOrder.begin(), m_tabOrder.end(), pWindow), m_tabOrder.end());
  if (bRemoveTimers) {
    // Runs backwards because each erase shifts the later timers down by one.
    for (size_t i = m_timers.size(); i-- > 0;)
      if (m_timers[i].pWindow == pWindow) eraseTimerAt(i);
  }
  // A move inside the frame keeps the window; only leaving the frame counts.
  // A window that moves to another frame takes its subtree along (a destroyed
  // one has reported its children already): design mode forgets all of them.
  if (m_pDesign && bRemoveTimers) {
    std::vector<Window*> leaving(1, pWindow);
    // The vector grows while it is walked, so it is indexed rather than iterated. Parents come
    // before their children in it, and the second loop runs backwards so that children are
    // forgotten first.
    for (size_t i = 0; i < leaving.size(); ++i)
      for (Window* child : leaving[i]->getChildren())
        if (child) leaving.push_back(child);
    for (size_t i = leaving.size(); i-- > 0;) m_pDesign->windowRemoved(leaving[i]);
  }
  unregisterDragTypes(pWindow);
  if (!pWindow->getParent()) {
    auto it = std::find(m_topLevelWindows.begin(), m_topLevelWindows.end(), pWindow);
    if (it != m_topLevelWindows.end()) {
      // The destructor is walking this list by index, so the slot is blanked and the positions
      // stay put.
      if (m_bDestroying)
        *it = nullptr;
      else
        m_topLevelWindows.erase(it);
    }
  }
}

String Frame::translate(const String& text, const String& context) const {
  if (!m_pCanvas) return text;
  Language::Translator* translator = m_pCanvas->getTranslator();
  return translator ? translator->translate(text, context) : text;
}

// ---- Focus ------------------------------------------------------------------------

void Frame::setFocus(Window* pWindow) {
  Window* target = pWindow;
  if (target) {
    Window* proxy = target->getFocusProxy();
    if (proxy) target = proxy;
  }
  if (target == m_pFocusWindow) return;

  // While the native window is not key, nothing holds the focus: the target is parked in
  // m_pSavedFocus for restoreFocus. If losing the focus made the old window set another one, that
  // newer choice is kept and nothing is parked.
  if (m_pCanvas && m_pCanvas->isKeyWindowTracking() && !isNativeWindowKey()) {
    Window* old = m_pFocusWindow;
    if (old) old->setFocused(false);
    if (m_pFocusWindow == old) {
      m_pSavedFocus = target;
      m_pFocusWindow = nullptr;
      if (m_pFocusIndicator) m_pFocusIndicator->hide();
    }
    return;
  }

  m_pSavedFocus = nullptr;
  Window* old = m_pFocusWindow;
  m_pFocusWindow = target;
  if (m_pAccessibilityRoot && target) m_pAccessibilityRoot->focusChanged(target);
  if (old) old->setFocused(false);
  // A handler has moved the focus elsewhere. The nested call has done its own notifications, so
  // carrying on would focus a window that is no longer the target.
  if (m_pFocusWindow != target) return;
  if (target) target->setFocused(true);
  if (m_pFocusWindow != target) return;
  updateFocusIndicator(false);
}

void Frame::setTabOrder(const std::vector<Window*>& order) {
  m_tabOrder = order;
  // Bound by reference, so each proxy replaces its window in the stored order, just as setFocus
  // would resolve it.
  for (Window*& w : m_tabOrder) {
    if (!w) continue;
    Window* proxy = w->getFocusProxy();
    if (proxy) w = proxy;
  }
  if (m_pFocusWindow && !m_pFocusWindow->isShowing()) setFocus(nullptr);
}

void Frame::focusFirst() {
  if (m_tabOrder.empty()) return;
  Window* first = m_tabOrder.front();
  // Only the first entry is considered: if it is hidden or disabled the focus is cleared, not
  // passed to the next one. An empty order leaves the focus alone.
  if (first && first->isShowing() && first->isEnabledWithAncestors())
    setFocus(first);
  else
    setFocus(nullptr);
  if (m_bFocusIndicatorShown) {
    m_uFocusIndicatorShownAt = getUITimeMs();
    // Needed even after setFocus, which returns early when the window already had the focus and
    // then does not place the ring.
    updateFocusIndicator(false);
  }
}

void Frame::suspendFocus() {
  if (!m_pNativeView) return;
  Window* before = m_pFocusWindow;
  setFocus(nullptr);
  // setFocus(nullptr) has overwritten the saved focus, so it is set again here. If a handler
  // refocused something meanwhile, that window is saved instead of the earlier one.
  if (m_pFocusWindow) {
    m_pSavedFocus = m_pFocusWindow;
    m_pFocusWindow = nullptr;
  } else {
    m_pSavedFocus = before;
  }
}

void Frame::restoreFocus() {
  if (m_pNativeView) setFocus(m_pSavedFocus);
}

void Frame::revealFocusIndicator() {
  const bool bWasShown = m_bFocusIndicatorShown;
  m_uFocusIndicatorShownAt = getUITimeMs();
  m_bFocusIndicatorShown = true;
  // The focused window is told only when the ring goes from hidden to shown; revealing it again
  // just restarts the delay.
  if (!bWasShown && m_pFocusWindow) m_pFocusWindow->onFocusIndicatorShown();
  updateFocusIndicator(false);
}

void Frame::showFocusIndicator() { revealFocusIndicator(); }

// A valid value is the delay after which onIdle hides the ring; an empty one turns hiding off and
// shows the ring at once. Settings equal to the current ones change nothing.
void Frame::setFocusIndicatorTimeout(checked_value<int> ms) {
  if (!ms.valid() && !m_bFocusIndicatorAutoHide) return;
  if (ms.valid() && m_bFocusIndicatorAutoHide && ms.get() == m_nFocusIndicatorDelay) return;
  m_nFocusIndicatorDelay = ms.valid() ? ms.get() : 0;
  m_bFocusIndicatorAutoHide = ms.valid();
  if (!ms.valid()) revealFocusIndicator();
}

void Frame::updateFocusIndicator(bool bImmediate) {
  FocusIndicator* indicator = static_cast<FocusIndicator*>(m_pFocusIndicator);
  if (!indicator) return;
  if (m_bFocusIndicatorShown && m_pFocusWindow) {
    Rect r = m_pFocusWindow->getFocusRect();
    indicator->adjustFocusRect(r);
    const int style = m_pFocusWindow->getFocusIndicatorStyle();
    if (indicator->isVisible()) {
      indicator->moveTo(r, style, bImmediate);
    } else {
      // A hidden ring is styled and placed before it is shown, so it appears in position instead
      // of gliding from its last place. The cancel keeps a leftover glide from moving it
      // afterwards.
      indicator->setStyle(style);
      indicator->cancelAnimation();
      indicator->setBounds(r.left, r.top, r.right - r.left + 1, r.bottom - r.top + 1);
      indicator->show();
    }
  } else {
    indicator->hide();
  }
}

// ---- Capture and modal dialog ---------------------------------------------------------

void Frame::setMouseCapture(Window* pWindow) {
  if (pWindow == m_pCaptureWindow) return;
  Window* previous = m_pCaptureWindow;
  if (previous) {
    // Cleared before the release is delivered, so a handler that gives up the capture finds it
    // already gone. The release at 0, 0 lets the old window end its press; whatever it captures
    // meanwhile is overridden by pWindow.
    m_pCaptureWindow = nullptr;
    previous->onMouseLeftRelease(Point(0, 0), 0);
  }
  m_pCaptureWindow = pWindow;
}

void Frame::setModalDialog(Dialog::Base* pDialog) {
  if (pDialog == m_pModalDialog) return;
  Dialog::Base* current = m_pModalDialog;
  // The outgoing dialog is dismissed while it is still registered, since endModalDialog ignores
  // any dialog but the registered one.
  if (current) detail::dialogDismissNow(current);
  m_pModalDialog = pDialog;
}

void Frame::endModalDialog(Dialog::Base* pDialog) {
  if (!pDialog || pDialog != m_pModalDialog) return;
  // Cleared before the signal, so listeners already find no modal dialog and can set the next one.
  m_pModalDialog = nullptr;
  m_sigModalEnded();
}

Dialog::Base* Frame::getModalDialog() const {
  if (!m_pModalDialog) return nullptr;
  Window* w = detail::dialogAsWindow(m_pModalDialog);
  // A registered dialog that is not showing is reported as none, though it keeps its place.
  return w && w->isShowing() ? m_pModalDialog : nullptr;
}

// ---- Timers -------------------------------------------------------------------------------

unsigned Frame::addTimer(Window* pWindow, unsigned uIntervalMs, bool bOneShot) {
  size_t pos = 0;
  while (pos < m_timers.size() && m_timers[pos].uId == pos + 1) ++pos;
  const unsigned id = static_cast<unsigned>(pos + 1);
  Timer t{id, uIntervalMs, getUITimeMs(), pWindow, !m_bDispatching, bOneShot};
  m_timers.insert(m_timers.begin() + static_cast<std::ptrdiff_t>(pos), t);
  // An insert at or before the running timer moves it up one slot, so both indices follow. With
  // ids 1 and 3 and timer 3 running at index 1, a new timer 2 takes index 1 and the running index
  // becomes 2.
  if (m_bDispatching && static_cast<int>(pos) <= m_nDispatchIndex) ++m_nDispatchIndex;
  if (m_bNextValid && static_cast<int>(pos) <= m_nNextIndex) ++m_nNextIndex;
  return id;
}

void Frame::eraseTimerAt(size_t index) {
  const int i = static_cast<int>(index);
  if (m_bDispatching) {
    // The running timer was removed by its own handler or as a finished one-shot; clearing the
    // flag tells onIdle not to touch its slot any more.
    if (i == m_nDispatchIndex) {
      m_nDispatchIndex = 0;
      m_bDispatching = false;
    } else if (i < m_nDispatchIndex) {
      --m_nDispatchIndex;
    }
  }
  if (m_bNextValid && i < m_nNextIndex) --m_nNextIndex;
  m_timers.erase(m_timers.begin() + static_cast<std::ptrdiff_t>(index));
}

void Frame::removeTimer(unsigned uId) {
  for (size_t i = 0; i < m_timers.size(); ++i) {
    if (m_timers[i].uId == uId) {
      eraseTimerAt(i);
      return;
    }
  }
  // An unknown id changes nothing; its diagnostic goes nowhere.
  (void)String("Unknown timer ID %1").Arg(uId);
}

bool Frame::hasTimer(unsigned uId) const {
  for (const Timer& t : m_timers)
    if (t.uId == uId) return true;
  return false;
}

void Frame::onIdle() {
  if (m_pAnimator) m_pAnimator->tick();
  if (m_pDesign) m_pDesign->updateActiveState();
  const uint32_t now = getUITimeMs();

  if (m_bFocusIndicatorShown && m_bFocusIndicatorAutoHide && !m_pAccessibilityRoot &&
      now >= m_uFocusIndicatorShownAt + static_cast<uint32_t>(m_nFocusIndicatorDelay)) {
    m_bFocusIndicatorShown = false;
    m_uFocusIndicatorShownAt = 0;
    if (m_pFocusWindow) m_pFocusWindow->onFocusIndicatorShown();
    updateFocusIndicator(false);
  }

  size_t i = 0;
  while (i < m_timers.size()) {
    Timer& t = m_timers[i];
    // A timer added while m_bDispatching was set is unarmed and waits for the next pass; otherwise
    // an interval of 0 would make it due at once.
    if (!(t.bArmed && t.uInterval + t.uLast <= now)) {
      ++i;
      continue;
    }
    m_nDispatchIndex = static_cast<int>(i);
    m_bDispatching = true;
    m_nNextIndex = static_cast<int>(i) + 1;
    m_bNextValid = true;
    // Copied first, because the handler may add or remove timers and so leave the reference t
    // dangling. After the call the timer is found through m_nDispatchIndex.
    Window* w = t.pWindow;
    const unsigned id = t.uId;
    if (w) w->onTimer(id);
    if (m_bDispatching) {
      const size_t d = static_cast<size_t>(m_nDispatchIndex);
      if (d < m_timers.size()) {
        // Counts on from this pass and does not catch up: with interval 100, last run 1000 and now
        // 1350, it fires once and is next due at 1450.
        m_timers[d].uLast = now;
        if (m_timers[d].bOneShot) removeTimer(m_timers[d].uId);
      }
    }
    // Kept up to date by addTimer and eraseTimerAt: if timer 2 of 3 removes itself, the next index
    // drops from 2 to 1, where the third now stands.
    i = static_cast<size_t>(m_nNextIndex);
    m_nDispatchIndex = 0;
    m_bDispatching = false;
    m_nNextIndex = 0;
    m_bNextValid = false;
  }
  for (Timer& t : m_timers) t.bArmed = true;
}

// ---- Design mode ----------------------------------------------------------------------------

void Frame::setDesignSuppressed(bool b) {
  m_pDesign->setSuppressed(b);
  // Applied at once instead of waiting for the next onIdle.
  m_pDesign->updateActiveState();
}

bool Frame::isDesignSuppressed() const { return m_pDesign->isSuppressed(); }

// ---- Layout -------------------------------------------------------------------------------------

bool Frame::loadLayout() {
  if (m_strLayoutName.Length() == 0 || !m_pCanvas) return false;
  // Builds the same relative path as saveLayout; the two must change together, or a saved layout
  // is not found again.
  const String relative =
      String("%3/%4").Arg(m_pCanvas->getLayoutFolder()).Arg(m_strLayoutName + String(".layout"));
  return detail::loadFrameLayout(this, relative);
}

bool Frame::saveLayout() {
  if (m_strLayoutName.Length() == 0 || !m_pCanvas) return false;
  const String relative =
      String("%3/%4").Arg(m_pCanvas->getLayoutFolder()).Arg(m_strLayoutName + String(".layout"));
  return detail::saveFrameLayout(this, relative);
}

}  // namespace UI
