/*
 * Runs UI windows with no window server: a host window draws its frame into a context made by a
 * factory, and one platform object supplies the mouse position, the key view and the event loop.
 * Invalidating only marks a host; the loop runs posted functions, then due timers, then paints the
 * marked windows among the shown ones. Hosts report show, hide, raise and view destruction to the
 * platform, which keeps raw pointers to them. Injected events go straight to the frame. Posted
 * functions and the stop flag are guarded by a mutex, the window list is not.
 */
#include "ui/core/HeadlessNativeWindow.h"

#include <algorithm>
#include <chrono>

#include "ui/core/Canvas.h"
#include "ui/core/CanvasUICodeToken.h"
#include "ui/core/Frame.h"
#include "ui/core/RunLoop.h"
#include "ui/core/ScreenPlacement.h"
#include "ui/graphics/DrawContext.h"

#if __has_include("ui/graphics/MemoryDrawContext.h")
#include "ui/graphics/MemoryDrawContext.h"
#define TS_HEADLESS_HAS_MEMORY_CONTEXT 1
#endif

namespace UI {
namespace Native {

namespace {

// Without the memory context header the default is a null context; a window still opens then, but
// has no pixels to give.
std::unique_ptr<DrawContext> makeDefaultContext(const String& name) {
#ifdef TS_HEADLESS_HAS_MEMORY_CONTEXT
  return std::make_unique<MemoryDrawContext>(name);
#else
  (void)name;
  return nullptr;
#endif
}

CanvasUICodeToken* tokenOf(Canvas* pCanvas) { return pCanvas ? pCanvas->getUICodeToken().get() : nullptr; }

}  // namespace

// ---- Host window -------------------------------------------------------------

HeadlessHostWindow::HeadlessHostWindow(Canvas* pCanvas, const String& name, HostWindow* pParent,
                                       std::shared_ptr<Util::ConfigFile> prefs, Frame* pFrame,
                                       ContextFactory factory)
    : HostWindow(pCanvas, name, pParent, std::move(prefs), pFrame), m_factory(std::move(factory)) {
  // An empty factory is the header's default argument; replacing it here lets open() call
  // m_factory without a test.
  if (!m_factory) m_factory = makeDefaultContext;
}

HeadlessHostWindow::~HeadlessHostWindow() {
  close();
  // The platform holds raw pointers, so the window is taken out even when close() returned early.
  // Erasing an absent entry does nothing.
  getHeadlessPlatform().windowHidden(this);
}

// Opening an open window closes it first, so view and context are new each time. The parent view,
// parent window and level are not used. show() comes last, so the window enters the shown list
// fully set up.
bool HeadlessHostWindow::open(NativeView*, HostWindow*, const String& title, const Rect& rect, int, bool bShow,
                              const WindowStyle& style, bool bFitToDisplay) {
  if (isOpen()) close();
  m_strTitle = title;
  m_style = style;
  Rect r = rect;
  // Edges are inclusive, so right >= left means at least one pixel. An inverted rectangle is
  // stored as given and is neither fitted nor passed to the frame.
  if (bFitToDisplay && r.right >= r.left && r.bottom >= r.top) r = fitRectOnScreen(r);
  m_screenRect = r;
  m_pView = std::make_unique<NativeView>(this);
  m_pContext = m_factory(String("%1 Memory DrawContext").Arg(m_pFrame ? m_pFrame->getName() : String("Frame")));
  m_pDrawContext = m_pContext.get();
  if (m_pFrame) {
    ScopedUICode scope(tokenOf(m_pCanvas));
    // The frame's own rectangle starts at 0: screen edges 100 and 299 give 0 to 199, which is 200
    // pixels.
    if (r.right >= r.left && r.bottom >= r.top)
      m_pFrame->setRect(Rect(0, r.right - r.left, 0, r.bottom - r.top));
  }
  attachToFrame(m_pView.get(), m_pDrawContext);
  if (bShow) show();
  return true;
}

// The closing signal and saveGeometry run while view and context still exist. The frame is
// detached before either is destroyed.
void HeadlessHostWindow::close() {
  if (!isOpen()) return;
  m_sigClosing(this);
  saveGeometry();
  hide();
  attachToFrame(nullptr, nullptr);
  // The platform must forget its key and main view pointers before the view they may point to is
  // freed.
  getHeadlessPlatform().viewDestroyed(m_pView.get());
  m_pView.reset();
  m_pDrawContext = nullptr;
  m_pContext.reset();
  m_invalidated.clear();
  m_bNeedsDisplay = false;
}

// A second call while shown returns early, so it does not change the window's place in the
// front-to-back order.
void HeadlessHostWindow::show() {
  if (!isOpen() || m_bShown) return;
  m_bShown = true;
  getHeadlessPlatform().windowShown(this);
}

void HeadlessHostWindow::hide() {
  if (!m_bShown) return;
  m_bShown = false;
  getHeadlessPlatform().windowHidden(this);
}

// An open but hidden window has no place in the shown list to move, yet with bMakeKey its view
// still becomes the key view.
void HeadlessHostWindow::bringToFront(bool bMakeKey, bool) {
  if (!isOpen()) return;
  getHeadlessPlatform().windowFrontmost(this);
  if (bMakeKey) getHeadlessPlatform().makeKeyAndOrderFront(m_pView.get());
}

void HeadlessHostWindow::setScreenRect(int x, int y, int nWidth, int nHeight) {
  // Minimums are applied before maximums, so the maximum wins a conflict: minimum 300 and maximum
  // 200 turn 250 into 300, then 200.
  if (m_minWidth.valid()) nWidth = std::max(nWidth, m_minWidth.get());
  if (m_minHeight.valid()) nHeight = std::max(nHeight, m_minHeight.get());
  if (m_maxWidth.valid()) nWidth = std::min(nWidth, m_maxWidth.get());
  if (m_maxHeight.valid()) nHeight = std::min(nHeight, m_maxHeight.get());
  m_screenRect = Rect(x, x + nWidth - 1, y, y + nHeight - 1);
  // The frame is resized only for an open window with a positive size; the screen rectangle is
  // stored and the geometry saved in every case.
  if (m_pFrame && isOpen() && nWidth > 0 && nHeight > 0) {
    ScopedUICode scope(tokenOf(m_pCanvas));
    m_pFrame->setRect(Rect(0, nWidth - 1, 0, nHeight - 1));
  }
  saveGeometry();
}

// Only the rectangle counts here, not whether the window is shown or covered; getViewAtScreenPoint
// is the query that respects stacking.
bool HeadlessHostWindow::isMouseInside() const {
  if (!m_pFrame || !isOpen()) return false;
  return m_screenRect.contains(getHeadlessPlatform().getMouseScreenPosition());
}

void HeadlessHostWindow::invalidateRect(const Rect& frameRect) {
  m_invalidated.push_back(frameRect);
  m_bNeedsDisplay = true;
}

void HeadlessHostWindow::requestDisplay() {
  ++m_nDisplayRequests;
  m_bNeedsDisplay = true;
}

void HeadlessHostWindow::registerDragTypes(const std::set<String>& types) { m_dragTypes = types; }

bool HeadlessHostWindow::displayIfNeeded() {
  // While the frame's drawing is off the mark stays set, so the paint is delayed, not lost.
  if (!m_bNeedsDisplay || !isOpen() || !m_pFrame || !m_pFrame->isDrawEnabled()) return false;
  // Cleared before drawing, so that an area invalidated during drawRect stays marked for the next
  // pass.
  m_bNeedsDisplay = false;
  m_invalidated.clear();
  ScopedUICode scope(tokenOf(m_pCanvas));
  m_pFrame->drawRect();
  return true;
}

bool HeadlessHostWindow::injectMouse(unsigned uType, const Point& viewPoint, unsigned uFlags, int nWheel) {
  if (!m_pFrame || !isOpen()) return false;
  ScopedUICode scope(tokenOf(m_pCanvas));
  return m_pFrame->handleMouseEvent(uType, viewPoint, uFlags, nWheel);
}

// Control and the click count matter only for presses; a release keeps the button the caller
// names. A count of zero or less is a plain press.
bool HeadlessHostWindow::injectButton(bool bRight, bool bDown, int nClickCount, const Point& viewPoint,
                                      unsigned uFlags) {
  if (!bRight && bDown && (uFlags & EventFlagControl) != 0) bRight = true;
  unsigned type;
  if (!bDown)
    type = bRight ? MouseRightUp : MouseLeftUp;
  else if (nClickCount > 0 && nClickCount % 2 == 0)
    type = bRight ? MouseRightDoubleClick : MouseLeftDoubleClick;
  else
    type = bRight ? MouseRightDown : MouseLeftDown;
  return injectMouse(type, viewPoint, uFlags, 0);
}

bool HeadlessHostWindow::injectKey(unsigned uType, unsigned uKey, unsigned uFlags, bool bRepeat) {
  if (!m_pFrame || !isOpen()) return false;
  ScopedUICode scope(tokenOf(m_pCanvas));
  // The signed cast makes bytes above 127 negative: key 186 arrives as character -70.
  return m_pFrame->handleKeyEvent(uType, uKey, static_cast<signed char>(uKey & 0xFF), uFlags, bRepeat);
}

void HeadlessHostWindow::injectMouseEntered() {
  if (!m_pFrame || !isOpen()) return;
  ScopedUICode scope(tokenOf(m_pCanvas));
  m_pFrame->mouseEntered();
}

void HeadlessHostWindow::injectMouseExited() {
  if (!m_pFrame || !isOpen()) return;
  ScopedUICode scope(tokenOf(m_pCanvas));
  m_pFrame->mouseExited();
}

DIBSectionPtr HeadlessHostWindow::getPixels() const {
#ifdef TS_HEADLESS_HAS_MEMORY_CONTEXT
  // The cast gives null for a closed window and for a context of another type made by a caller's
  // factory.
  auto* context = dynamic_cast<MemoryDrawContext*>(m_pContext.get());
  return context ? context->getDIBSection() : nullptr;
#else
  return nullptr;
#endif
}

HostWindow* createHostWindow(Canvas* pCanvas, const String& name, HostWindow* pParent,
                             std::shared_ptr<Util::ConfigFile> prefs, Frame* pFrame) {
  return new HeadlessHostWindow(pCanvas, name, pParent, std::move(prefs), pFrame);
}

// ---- Platform support ------------------------------------------------------------

bool HeadlessPlatformSupport::isKeyWindow(const NativeView* pView) const {
  return pView != nullptr && pView == m_pKeyView;
}

void HeadlessPlatformSupport::makeKeyAndOrderFront(NativeView* pView) {
  if (!pView) return;
  m_pKeyView = pView;
  // Any view can become key, but only a headless host has an entry in the shown list to move.
  auto* host = dynamic_cast<HeadlessHostWindow*>(pView->getHostWindow());
  if (host) windowFrontmost(host);
}

Point HeadlessPlatformSupport::getMousePositionInFrame(const Frame* pFrame) const {
  if (!pFrame || !pFrame->getHostWindow()) return m_mouse;
  const Rect r = pFrame->getHostWindow()->getScreenRect();
  const Point& origin = pFrame->getDrawOrigin();
  // Mouse x 150, window left 100 and draw origin x 10 give 40.
  return Point(m_mouse.x - r.left - origin.x, m_mouse.y - r.top - origin.y);
}

Point HeadlessPlatformSupport::getViewScreenOrigin(const NativeView* pView) const {
  if (!pView || !pView->getHostWindow()) return Point(0, 0);
  const Rect r = pView->getHostWindow()->getScreenRect();
  return Point(r.left, r.top);
}

NativeView* HeadlessPlatformSupport::getViewAtScreenPoint(const Point& p) const {
  // Walks from the end, the front-most window, so the upper one wins where two overlap.
  for (size_t i = m_shown.size(); i-- > 0;) {
    HeadlessHostWindow* w = m_shown[i];
    if (w->getNativeView() && w->getScreenRect().contains(p)) return w->getNativeView();
  }
  return nullptr;
}

void HeadlessPlatformSupport::setCursor(unsigned uKind, const String& customName) {
  m_uCursorKind = uKind;
  m_strCursorName = customName;
}

void HeadlessPlatformSupport::present(const DIBSectionPtr&, void*, void*, const Rect&) { ++m_nPresents; }

void HeadlessPlatformSupport::windowShown(HeadlessHostWindow* pWindow) {
  // Removing first keeps each window in the list once.
  windowHidden(pWindow);
  m_shown.push_back(pWindow);
}

void HeadlessPlatformSupport::windowHidden(HeadlessHostWindow* pWindow) {
  m_shown.erase(std::remove(m_shown.begin(), m_shown.end(), pWindow), m_shown.end());
}

void HeadlessPlatformSupport::windowFrontmost(HeadlessHostWindow* pWindow) {
  auto it = std::find(m_shown.begin(), m_shown.end(), pWindow);
  if (it == m_shown.end()) return;
  m_shown.erase(it);
  m_shown.push_back(pWindow);
}

void HeadlessPlatformSupport::viewDestroyed(NativeView* pView) {
  if (m_pKeyView == pView) m_pKeyView = nullptr;
  if (m_pMainView == pView) m_pMainView = nullptr;
}

void HeadlessPlatformSupport::post(std::function<void()> fn) {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_posted.push_back(std::move(fn));
  }
  m_wake.notify_all();
}

// The pass under way still finishes its functions, timers and painting before runOnce sees the
// flag.
void HeadlessPlatformSupport::stop() {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bStopRequested = true;
  }
  m_wake.notify_all();
}

bool HeadlessPlatformSupport::runOnce(bool bWait) {
  std::deque<std::function<void()>> posted;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Taken out under the lock and run without it, so a function may itself call post or stop
    // without deadlock. What it posts waits for the next pass.
    posted.swap(m_posted);
  }
  for (auto& fn : posted)
    if (fn) fn();
  const std::shared_ptr<RunLoop>& loop = RunLoop::current();
  loop->runDueTimers();
  // Painting may hide or destroy windows, so the loop walks a copy and looks each pointer up in
  // the live list before using it.
  const std::vector<HeadlessHostWindow*> shown = m_shown;
  for (HeadlessHostWindow* w : shown)
    if (std::find(m_shown.begin(), m_shown.end(), w) != m_shown.end()) w->displayIfNeeded();

  std::unique_lock<std::mutex> lock(m_mutex);
  if (m_bStopRequested) return false;
  if (!bWait || !m_posted.empty()) return true;
  const checked_value<RunLoop::Clock::duration> wait = loop->timeUntilNextTimer(RunLoop::Clock::now());
  // Tested under the lock before sleeping, so a post or stop made just before the wait is not
  // missed. With no timer pending the wait has no time limit.
  auto ready = [this] { return m_bStopRequested || !m_posted.empty(); };
  if (wait.valid())
    m_wake.wait_for(lock, wait.get(), ready);
  else
    m_wake.wait(lock, ready);
  return !m_bStopRequested;
}

void HeadlessPlatformSupport::run() {
  while (runOnce(true)) {
  }
  std::lock_guard<std::mutex> lock(m_mutex);
  // Reset so that the next run() does not end at once. A stop() made before run() still ends it,
  // after one full pass.
  m_bStopRequested = false;
}

// Leaves the stop flag set, so a stop seen here still ends an enclosing run().
void HeadlessPlatformSupport::processPending() { runOnce(false); }

HeadlessPlatformSupport& getHeadlessPlatform() {
  static HeadlessPlatformSupport platform;
  return platform;
}

PlatformSupport& getPlatformSupport() { return getHeadlessPlatform(); }

}  // namespace Native
}  // namespace UI
