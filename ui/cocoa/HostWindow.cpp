/*
 * Holds the platform-independent part of a top-level window: it owns the frame, the menu and the
 * idle timer, and leaves the making, showing and moving of the native window to functions defined
 * elsewhere. Opening settles the frame rectangle first, then creates the native window and
 * attaches the frame to its view; destroyNativeWindow saves the geometry and detaches the frame
 * again, which stays owned. Size limits apply to the content, so rectangles are converted between
 * frame and content through the platform support. The code token is entered around attaching and
 * is shared with the idle timer.
 */
#include "ui/cocoa/HostWindow.h"

#include <algorithm>

#include "TsBase/Util/CheckedMath.h"
#include "TsBase/Util/ConfigFile.h"
#include "ui/cocoa/Menu.h"
#include "ui/cocoa/PlatformSupport.h"
#include "ui/core/Canvas.h"
#include "ui/core/CanvasUICodeToken.h"
#include "ui/core/Frame.h"
#include "ui/core/ScreenPlacement.h"
#include "ui/core/SimpleTimer.h"
#include "ui/graphics/DrawContext.h"

namespace UI {
namespace Native {

namespace {

std::shared_ptr<Util::ConfigFile>& applicationConfig() {
  // Made on first use, so it is ready whenever another file's start-up code sets it. The
  // constructor copies the pointer, so a later change does not reach windows that already exist.
  static std::shared_ptr<Util::ConfigFile> config;
  return config;
}

// Edges are inclusive: x = 10 and w = 5 cover 10 to 14, and a width of 0 gives an empty rectangle.
Rect rectOf(int x, int y, int w, int h) { return Rect(x, x + w - 1, y, y + h - 1); }

}  // namespace

void setApplicationConfigFile(std::shared_ptr<Util::ConfigFile> config) { applicationConfig() = std::move(config); }

HostWindow::HostWindow(Canvas* pCanvas, const String& name, Frame* pFrame, std::shared_ptr<Util::ConfigFile> config)
    : Object(name), m_pCanvas(pCanvas), m_config(std::move(config)) {
  if (m_pCanvas) m_codeToken = m_pCanvas->getUICodeToken();
  if (!m_config) m_config = applicationConfig();
  // The window owns the frame it is given; without one it makes an empty frame, so a new window
  // has one from the start.
  if (!pFrame) pFrame = new Frame(pCanvas, Point(0, 0), Rect(0, 0, 0, 0));
  m_pFrame.reset(pFrame);
  m_pFrame->setHostWindow(this);
}

HostWindow::~HostWindow() {
  m_title = String();
  m_customEventIds.clear();
  m_customEventHandler.clear();
  // The timer's callback captures this window, so it goes before the parts it could reach.
  m_pIdleTimer.reset();
  m_pMenu.reset();
  if (m_pFrame) {
    // The frame was given the draw context as a plain pointer, so it is detached first and the
    // context is released only after the frame is gone.
    m_pFrame->attachNativeView(nullptr, nullptr);
    // The back pointer is cleared only if it still names this window; another host may have taken
    // the frame over.
    if (m_pFrame->getHostWindow() == this) m_pFrame->setHostWindow(nullptr);
  }
  m_pFrame.reset();
  m_pDrawContext.reset();
  m_codeToken.reset();
}

bool HostWindow::isMouseInside() const {
  if (!m_pFrame) return false;
  const Point inFrame = getPlatformSupport().getMousePosition(m_pFrame.get());
  const Point origin = m_pFrame->getScreenOrigin();
  const Point screen(inFrame.x + origin.x, inFrame.y + origin.y);
  NativeView* view = getPlatformSupport().getViewAtScreenPoint(screen);
  // Comparing the view at that point, and not just the rectangle, also rules out places where
  // another view is found. The null test keeps a window without a native view from matching a
  // point with no view.
  return view != nullptr && view == m_pNativeView;
}

void HostWindow::invalidateRect(const Rect&) {}
void HostWindow::setRepresentedFile(const Util::FilePath&) {}
void HostWindow::setParentView(NativeView*) {}

String HostWindow::geometryKey(const String& name, const char* what) {
  // The name "Main" with "Geometry" gives "HostWindowGeometry/Main.Geometry". Windows of the same
  // name therefore share one stored geometry.
  return String("%1/%2.%3").Arg(String("HostWindowGeometry")).Arg(name).Arg(String(what));
}

bool HostWindow::limitContentRect(Rect& content) const {
  const Size limited = clampToLimits(Size(content.width(), content.height()));
  if (limited.width == content.width() && limited.height == content.height()) return false;
  // The top left corner stays and only the right and bottom edges move. The answer tells callers
  // whether a new frame rectangle is needed.
  content.right = content.left + limited.width - 1;
  content.bottom = content.top + limited.height - 1;
  return true;
}

Size HostWindow::clampToLimits(const Size& size) const {
  Size s = size;
  if (m_minWidth.valid() && s.width < m_minWidth.get()) s.width = m_minWidth.get();
  if (m_minHeight.valid() && s.height < m_minHeight.get()) s.height = m_minHeight.get();
  // The maximum is applied last and wins over a larger minimum: with a minimum of 300 and a
  // maximum of 200 the width is 200.
  if (m_maxWidth.valid() && s.width > m_maxWidth.get()) s.width = m_maxWidth.get();
  if (m_maxHeight.valid() && s.height > m_maxHeight.get()) s.height = m_maxHeight.get();
  return s;
}

void HostWindow::attachFrame() {
  if (!m_pFrame) return;
  ScopedUICode scope(m_codeToken.get());
  m_pFrame->attachNativeView(m_pNativeView, m_pNativeView ? m_pDrawContext.get() : nullptr);
}

void HostWindow::open(NativeView* pNativeParent, NativeView* pHostView, const String& title, const Rect& frameRect,
                      bool bMaximized, bool bShow, const HostWindowStyle& style, bool bFitToDisplay) {
  // A window that is already open is left alone; it must be destroyed before it can be opened
  // again.
  if (!m_pFrame || m_pNativeView) return;
  m_frameRect = frameRect;
  m_bMaximized = bMaximized;
  m_style = style;
  // A view inside a host view is not placed on the screen by itself, so it is not fitted.
  if (!pHostView && bFitToDisplay) m_frameRect = fitRectOnScreen(m_frameRect);
  createNativeWindow(pNativeParent, pHostView, title);
  m_title = title;
  // Needs the native view made above, and comes before show so that the window appears with its
  // frame attached.
  attachFrame();
  if (bShow && m_bHasOwnWindow) show(true);
  syncContentSize();
}

void HostWindow::openWithSavedGeometry(NativeView* pNativeParent, NativeView* pHostView, const String& title,
                                       const Rect& frameRect, bool bMaximized, bool bShow,
                                       const HostWindowStyle& style, bool bPositionOnly, bool bFitToDisplay) {
  if (!m_pFrame || m_pNativeView) return;
  m_frameRect = frameRect;
  bool stored = false;
  if (m_config) {
    const String text = m_config->GetString(geometryKey(getName(), "Geometry"), String(""));
    bool ok = false;
    const Rect saved = Rect::fromString(text, &ok);
    // Missing, unreadable or empty text leaves the caller's rectangle in place.
    if (ok && !saved.isEmpty()) {
      // Held to the geometry bound first, so that the frame and content
      // arithmetic cannot overflow even where no display is known.
      const int left = Util::boundGeometry(saved.left), top = Util::boundGeometry(saved.top);
      // Only the place comes from the store; the size stays the caller's.
      if (bPositionOnly)
        m_frameRect = rectOf(left, top, frameRect.width(), frameRect.height());
      else
        m_frameRect = rectOf(left, top, Util::boundLength(saved.width()), Util::boundLength(saved.height()));
      stored = true;
    }
  }
  // A stored geometry comes from outside the program: it is fitted to the
  // display whatever the caller asked for its own rectangle.
  if (!pHostView && (bFitToDisplay || stored)) m_frameRect = fitRectOnScreen(m_frameRect);
  if (m_minWidth.valid() || m_minHeight.valid() || m_maxWidth.valid() || m_maxHeight.valid()) {
    // The limits hold for the content, so the frame is converted, limited and converted back. The
    // title and style are passed from the arguments because the members are not set yet.
    Rect content = getPlatformSupport().contentRectForFrameRect(m_frameRect, hasMenu(), style, title);
    if (limitContentRect(content))
      m_frameRect = getPlatformSupport().frameRectForContentRect(content, hasMenu(), style, title);
  }
  if (bPositionOnly || !m_config)
    m_bMaximized = bMaximized;
  else
    m_bMaximized = m_config->GetBool(geometryKey(getName(), "Maximized"), bMaximized);
  m_style = style;
  createNativeWindow(pNativeParent, pHostView, title);
  m_title = title;
  syncContentSize();
  attachFrame();
  // Only windows opened this way write their geometry back in destroyNativeWindow.
  m_bSaveGeometry = m_config != nullptr;
  if (bShow) show(true);
}

void HostWindow::applyMinimumSize() {
  // Setting the frame rectangle below can lead back here; the nested call then returns at once.
  // The guard clears the flag on every way out.
  if (m_bApplyingMinimumSize) return;
  struct Guard {
    bool& flag;
    explicit Guard(bool& f) : flag(f) { flag = true; }
    ~Guard() { flag = false; }
  } guard(m_bApplyingMinimumSize);
  if (!m_minWidth.valid() && !m_minHeight.valid()) return;
  Rect content = m_contentRect;
  // A minimum must be set to get this far, but the maximum limits are applied along with it.
  if (!limitContentRect(content)) return;
  const Rect frame = getPlatformSupport().frameRectForContentRect(content, hasMenu(), m_style, getTitle());
  setFrameRect(m_frameRect.left, m_frameRect.top, frame.width(), frame.height());
}

bool HostWindow::requestClose() {
  // A veto left from an earlier attempt must not count. Both closeRequested and the closing signal
  // can set it again, which is why it is tested twice.
  m_bCloseVetoed = false;
  closeRequested();
  if (!m_bCloseVetoed) {
    m_bClosePending = true;
    closing(this);
  }
  // The native view is tested after the handlers have run, since they may already have destroyed
  // the window.
  return !m_bCloseVetoed && m_pNativeView != nullptr && !m_bCloseHandledByShell;
}

void HostWindow::setFrame(Frame* pFrame) {
  // Resetting to the frame already owned would destroy it while in use, so the same pointer ends
  // here.
  if (pFrame == m_pFrame.get()) return;
  if (m_pFrame) {
    // The old frame is detached before the reset below deletes it. A null frame leaves the window
    // without one.
    m_pFrame->attachNativeView(nullptr, nullptr);
    if (m_pFrame->getHostWindow() == this) m_pFrame->setHostWindow(nullptr);
  }
  m_pFrame.reset(pFrame);
  if (!m_pFrame) return;
  m_pFrame->setHostWindow(this);
  attachFrame();
  if (m_pNativeView) syncContentSize();
}

void HostWindow::setCodeToken(const std::shared_ptr<CanvasUICodeToken>& token) {
  m_codeToken = token;
  // The timer holds a token of its own and would otherwise go on using the old one.
  if (m_pIdleTimer) m_pIdleTimer->setToken(token);
}

void HostWindow::setContentSize(const Size& size) {
  if (!m_pNativeView) return;
  if (size.width == m_contentRect.width() && size.height == m_contentRect.height()) return;
  const Rect content = rectOf(m_contentRect.left, m_contentRect.top, size.width, size.height);
  const Rect frame = getPlatformSupport().frameRectForContentRect(content, hasMenu(), m_style, getTitle());
  // The frame rectangle is derived from the content's corner, so the content stays in place and
  // the borders are added around the new size.
  setFrameRect(frame.left, frame.top, frame.width(), frame.height());
}

void HostWindow::setVisible(bool bVisible, bool bFlagOnly) {
  if (bFlagOnly) {
    m_bVisible = bVisible;
    return;
  }
  if (bVisible)
    show(true);
  else
    hide();
}

Menu* HostWindow::getMenu() {
  if (!m_pFrame) return nullptr;
  if (!m_pMenu) {
    // Made on first request. If the platform offers no menu the pointer stays null, and the next
    // call asks again.
    m_pMenu.reset(getPlatformSupport().createMenu());
    if (m_pMenu) {
      m_pMenu->setHostWindow(this);
      menuBarChanged();
    }
  }
  return m_pMenu.get();
}

void HostWindow::centreAt(int x, int y, int width, int height) {
  if (width < 1 || height < 1) return;
  // Integer division: a width of 101 centred at x = 200 starts at 150.
  const int left = x - width / 2;
  const int top = y - height / 2;
  const Rect current = getFrameRect();
  if (current.left == left && current.top == top && current.width() == width && current.height() == height) return;
  setFrameRect(left, top, width, height);
}

void HostWindow::startIdleTimer(int nMs) {
  if (!m_pFrame) return;
  m_idleInterval = static_cast<unsigned int>(std::max(nMs, 0));
  // A timer that exists is kept as it is; restartIdleTimer is the one that replaces it. Negative
  // intervals count as 0.
  if (!m_pIdleTimer) m_pIdleTimer = std::make_unique<SimpleTimer>([this] { onIdleTimer(); }, m_idleInterval.get(),
                                                                   false, m_codeToken);
}

void HostWindow::restartIdleTimer(int nMs) {
  m_idleInterval = static_cast<unsigned int>(std::max(nMs, 0));
  m_pIdleTimer.reset();
  m_pIdleTimer =
      std::make_unique<SimpleTimer>([this] { onIdleTimer(); }, m_idleInterval.get(), false, m_codeToken);
}

void HostWindow::onIdleTimer() {
  if (m_pCanvas) m_pCanvas->tick();
  if (m_idleCallback) {
    // The copy keeps the function alive while it runs, even if it replaces or clears
    // m_idleCallback.
    std::function<void()> callback = m_idleCallback;
    callback();
  }
}

unsigned long HostWindow::runCustomEvent(unsigned long id, unsigned long pointer) {
  if (m_customEventHandler) {
    // Copied for the same reason as the idle callback. The handler object takes precedence, and
    // the plain callback is used only when none is set.
    CustomEventHandler handler = m_customEventHandler;
    return handler(id, pointer);
  }
  if (m_customEventCallback) return m_customEventCallback(m_pCustomEventUserData, id, pointer);
  return 0;
}

void HostWindow::destroyNativeWindow() {
  destroying(this);
  // Read while the native window still exists. In full screen nothing is written, so the geometry
  // stored before stays for the next opening; the full-screen flag itself is stored whenever there
  // is a config.
  if (m_bSaveGeometry && !isFullScreen() && m_config) {
    m_config->SetString(geometryKey(getName(), "Geometry"), Rect::toString(getFrameRect()));
    m_config->SetBool(geometryKey(getName(), "Maximized"), isZoomed());
  }
  if (m_config) m_config->SetBool(geometryKey(getName(), "FullScreen"), isFullScreen());
  // Stopped before the native window goes, so no idle tick arrives for a window that is half gone.
  m_pIdleTimer.reset();
  onNativeWindowDestroyed();
  m_bVisible = false;
  m_bMaximized = false;
  m_bClosePending = false;
  if (m_pFrame) {
    ScopedUICode scope(m_codeToken.get());
    m_pFrame->attachNativeView(nullptr, nullptr);
  }
}

}  // namespace Native
}  // namespace UI
