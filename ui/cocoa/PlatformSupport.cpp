#include "ui/cocoa/PlatformSupport.h"

#include <pthread.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "ui/cocoa/FrameView.h"
#include "ui/cocoa/InlineEditor.h"
#include "ui/cocoa/MainLoop.h"
#include "ui/cocoa/Menu.h"
#include "ui/cocoa/PlatformHostWindow.h"
#include "ui/cocoa/WindowPeer.h"
#include "ui/cocoa/headless/HeadlessPlatform.h"
#include "ui/core/Frame.h"
#include "ui/core/KeyCodes.h"

namespace UI {
namespace Native {

// ---- The interface's defaults ----------------------------------------------------

PlatformSupportFactoryImpl::PlatformSupportFactoryImpl() : m_pLoop(std::make_unique<MainLoop>(this)) {}

PlatformSupportFactoryImpl::~PlatformSupportFactoryImpl() {
  // Queued work may own views and native windows of a backend that is gone
  // already: the derived class clears the loop first; whatever is left is
  // dropped here.
  if (m_pLoop) m_pLoop->clear();
}

MainLoop& PlatformSupportFactoryImpl::getMainLoop() { return *m_pLoop; }

HostWindow* PlatformSupportFactoryImpl::createHostWindow(Canvas* pCanvas, const String& name, Frame* pFrame,
                                                         std::shared_ptr<Util::ConfigFile> config) {
  return new PlatformHostWindow(pCanvas, name, pFrame, std::move(config));
}

void PlatformSupportFactoryImpl::makePopupWindow(HostWindow* pHost) {
  auto* host = dynamic_cast<PlatformHostWindow*>(pHost);
  if (!host || !host->getFrameView()) return;
  if (host->getPeer()) host->getPeer()->setPopup(true);
  host->getFrameView()->setPopup(true);
}

void PlatformSupportFactoryImpl::makeMouseTransparent(HostWindow* pHost) {
  auto* host = dynamic_cast<PlatformHostWindow*>(pHost);
  if (host && host->getPeer()) host->getPeer()->setMouseTransparent(true);
}

// The window manager draws the decorations outside the window: the content
// is the whole window, below the menu bar of a window with a menu.
Rect PlatformSupportFactoryImpl::frameRectForContentRect(const Rect& content, bool bHasMenu,
                                                         const HostWindowStyle& style, const String&) {
  if (!bHasMenu || style.borderless) return content;
  return Rect(content.left, content.right, content.top - MenuBarWindow::kHeight, content.bottom);
}

Rect PlatformSupportFactoryImpl::contentRectForFrameRect(const Rect& frame, bool bHasMenu, const HostWindowStyle& style,
                                                         const String&) {
  if (!bHasMenu || style.borderless) return frame;
  return Rect(frame.left, frame.right, frame.top + MenuBarWindow::kHeight, frame.bottom);
}

Point PlatformSupportFactoryImpl::getMousePosition(const Frame* pFrame) {
  if (!pFrame || !pFrame->getHostWindow() || !pFrame->getHostWindow()->getNativeView()) return Point(0, 0);
  const Rect r = getViewScreenRect(pFrame->getHostWindow()->getNativeView());
  const Point mouse = getMouseScreenPosition();
  return Point(mouse.x - r.left, mouse.y - r.top);
}

Point PlatformSupportFactoryImpl::getViewScreenOrigin(const Frame* pFrame) {
  if (!pFrame || !pFrame->getNativeView()) return Point(0, 0);
  const Rect r = getViewScreenRect(pFrame->getNativeView());
  return Point(r.left, r.top);
}

Rect PlatformSupportFactoryImpl::getViewScreenRect(const NativeView* pView) {
  const auto* view = dynamic_cast<const FrameView*>(pView);
  if (!view || !view->getPeer()) return Rect(0, -1, 0, -1);
  return view->getPeer()->getScreenRect();
}

Menu* PlatformSupportFactoryImpl::createMenu() { return new Menu(); }
PopupMenu* PlatformSupportFactoryImpl::createPopupMenu() { return new PopupMenu(); }

void PlatformSupportFactoryImpl::presentDrawContext(NativeView*, const DIBSection&, const Rect&, const Point&,
                                                    float) {}

bool PlatformSupportFactoryImpl::editTextInline(InlineEditRequest& request) { return runInlineEditor(request); }

namespace {

// Waits for a key with a key code (true) or a press (false; the press then
// acts as usual).
class KeyOrClickWait : public PopupSession {
 public:
  bool ownsView(const NativeView*) const override { return false; }
  bool handlePress(const NativeView*, const NativeMouseEvent&, bool) override {
    m_bDone = true;
    m_bKey = false;
    return false;
  }
  bool handleKey(const NativeView*, bool bDown, const NativeKeyEvent& e) override {
    if (!bDown) return true;
    const unsigned code = e.hasCharacter ? characterToKeyCode(e.character) : 0u;
    if (code == 0) return true;  // an unmapped key: the wait goes on
    m_bDone = m_bKey = true;
    m_uKey = code;
    m_uModifiers = e.modifiers;
    return true;
  }
  bool m_bDone = false, m_bKey = false;
  unsigned m_uKey = 0, m_uModifiers = 0;
};

}  // namespace

bool PlatformSupportFactoryImpl::waitForKeyOrClick(Frame*, void*, bool& bControl, bool& bShift, bool& bOption,
                                                   bool& bCommand, unsigned& uKeyCode) {
  KeyOrClickWait wait;
  pushPopupSession(&wait);
  m_pLoop->runUntil([&wait] { return wait.m_bDone; });
  popPopupSession(&wait);
  if (!wait.m_bKey) return false;
  bControl = (wait.m_uModifiers & NativeControl) != 0;
  bShift = (wait.m_uModifiers & NativeShift) != 0;
  bOption = (wait.m_uModifiers & NativeOption) != 0;
  bCommand = (wait.m_uModifiers & NativeCommand) != 0;
  uKeyCode = wait.m_uKey;
  return true;
}

void PlatformSupportFactoryImpl::postCustomEvent(NativeView* pView, void*, int, unsigned uEventId, void* pData) {
  m_pLoop->postFor(pView, [pView, uEventId, pData] {
    if (!PlatformHostWindow::isLiveView(pView)) return;
    static_cast<FrameView*>(pView)->customEvent(uEventId, reinterpret_cast<unsigned long>(pData));
  });
}

unsigned long PlatformSupportFactoryImpl::sendCustomEvent(NativeView* pView, int, unsigned uEventId, void* pData) {
  return m_pLoop->sendFor(pView, [pView, uEventId, pData]() -> unsigned long {
    if (!PlatformHostWindow::isLiveView(pView)) return 0;
    return static_cast<FrameView*>(pView)->customEvent(uEventId, reinterpret_cast<unsigned long>(pData));
  });
}

NativeView* PlatformSupportFactoryImpl::getMainWindowContentView() {
  return PlatformHostWindow::isLiveView(m_pMainView) ? m_pMainView : nullptr;
}

void PlatformSupportFactoryImpl::setMainWindowContentView(NativeView* pView) { m_pMainView = pView; }

void PlatformSupportFactoryImpl::processPendingEvents() { m_pLoop->turn(false); }

void PlatformSupportFactoryImpl::flushDisplay() {
  const std::vector<PlatformHostWindow*> windows = PlatformHostWindow::liveHostWindows();
  for (PlatformHostWindow* w : windows) {
    const auto& live = PlatformHostWindow::liveHostWindows();
    if (std::find(live.begin(), live.end(), w) == live.end()) continue;
    if (w->getFrameView()) w->getFrameView()->displayIfNeeded();
  }
}

// ---- Pop-up sessions and modal panels -------------------------------------------------------

namespace {
std::vector<PopupSession*>& popupSessions() {
  static std::vector<PopupSession*> sessions;
  return sessions;
}
int g_nModalPanels = 0;
}  // namespace

void pushPopupSession(PopupSession* pSession) { popupSessions().push_back(pSession); }

void popPopupSession(PopupSession* pSession) {
  auto& s = popupSessions();
  s.erase(std::remove(s.begin(), s.end(), pSession), s.end());
}

PopupSession* getPopupSession() { return popupSessions().empty() ? nullptr : popupSessions().back(); }

bool PopupSession::handlePress(const NativeView* pView, const NativeMouseEvent&, bool) {
  if (ownsView(pView)) return false;
  return outsidePress();
}

bool routePress(const NativeView* pView, const NativeMouseEvent& e, bool bRight) {
  PopupSession* session = getPopupSession();
  return session && session->handlePress(pView, e, bRight);
}

bool routeKey(const NativeView* pView, bool bDown, const NativeKeyEvent& e) {
  PopupSession* session = getPopupSession();
  return session && session->handleKey(pView, bDown, e);
}

bool routePressOutsideWindows() {
  PopupSession* session = getPopupSession();
  return session && session->outsidePress();
}

namespace {
bool g_bDispatchBreak = false;
// Presses posted by postPressAfterPopup that have not run (or been dropped).
int g_nPendingPresses = 0;
bool g_bHolding = false;
std::vector<std::pair<const NativeView*, std::function<void()>>>& heldEvents() {
  static std::vector<std::pair<const NativeView*, std::function<void()>>> held;
  return held;
}

// Counts a posted press from its posting until its task runs or is dropped.
struct PendingPress {
  PendingPress() { ++g_nPendingPresses; }
  ~PendingPress() { done(); }
  PendingPress(const PendingPress&) = delete;
  PendingPress& operator=(const PendingPress&) = delete;
  void done() {
    if (counted) --g_nPendingPresses;
    counted = false;
  }
  bool counted = true;
};

void postForLiveView(const NativeView* view, std::function<void()> deliver,
                     const std::shared_ptr<PendingPress>& pending) {
  getPlatformSupport().getMainLoop().postFor(view, [view, deliver = std::move(deliver), pending] {
    if (pending) pending->done();
    if (PlatformHostWindow::isLiveView(view)) deliver();
  });
}
}  // namespace

void holdMouseEvents() { g_bHolding = true; }

void postPressAfterPopup(const NativeView* view, std::function<void()> press) {
  if (press) postForLiveView(view, std::move(press), std::make_shared<PendingPress>());
  std::vector<std::pair<const NativeView*, std::function<void()>>> held;
  held.swap(heldEvents());
  g_bHolding = false;
  for (auto& event : held) postForLiveView(event.first, std::move(event.second), nullptr);
}

bool postBehindPendingPress(const NativeView* view, std::function<void()> deliver) {
  if (!deliver || (!g_bHolding && g_nPendingPresses <= 0)) return false;
  if (g_bHolding)
    heldEvents().emplace_back(view, std::move(deliver));
  else
    postForLiveView(view, std::move(deliver), nullptr);
  return true;
}

void requestDispatchBreak() { g_bDispatchBreak = true; }

bool takeDispatchBreak() {
  const bool b = g_bDispatchBreak;
  g_bDispatchBreak = false;
  return b;
}

bool isModalPanelRunning() { return g_nModalPanels > 0; }
ModalPanelScope::ModalPanelScope() { ++g_nModalPanels; }
ModalPanelScope::~ModalPanelScope() { --g_nModalPanels; }

// ---- The singleton ------------------------------------------------------------------

namespace {

PlatformSupportFactoryImpl* g_pPlatform = nullptr;
pthread_once_t g_once = PTHREAD_ONCE_INIT;
bool g_bExited = false;

void deletePlatformAtExit() {
  PlatformSupportFactoryImpl* p = g_pPlatform;
  g_pPlatform = nullptr;
  g_bExited = true;
  delete p;
}

void makePlatform() {
  g_pPlatform = createDefaultPlatformSupport();
  std::atexit(deletePlatformAtExit);
}

}  // namespace

PlatformSupportFactoryImpl* createDefaultPlatformSupport() {
  const char* choice = std::getenv("TAVRO_PLATFORM");
  const bool bHeadless = choice && std::strcmp(choice, "headless") == 0;
  if (!bHeadless) {
    if (PlatformSupportFactoryImpl* x11 = createX11PlatformSupport()) return x11;
  }
  return new HeadlessPlatformSupport();
}

PlatformSupportFactoryImpl& getPlatformSupport() {
  pthread_once(&g_once, makePlatform);
  if (!g_pPlatform) {
    // Asked again after the exit handler ran: the rest of the exit runs
    // without a window server.
    g_pPlatform = new HeadlessPlatformSupport();
    (void)g_bExited;
  }
  return *g_pPlatform;
}

void setPlatformSupport(PlatformSupportFactoryImpl* pSupport) {
  pthread_once(&g_once, makePlatform);
  PlatformSupportFactoryImpl* previous = g_pPlatform;
  g_pPlatform = pSupport;
  if (previous != pSupport) delete previous;
}

int getWindowingSystem() { return 2; }
checked_value<int> queryWindowingSystem() { return checked_value<int>(getWindowingSystem()); }

// ---- Accessors ----------------------------------------------------------------------

HostWindow* createHostWindow(Canvas* pCanvas, const String& name, Frame* pFrame,
                             std::shared_ptr<Util::ConfigFile> config) {
  return getPlatformSupport().createHostWindow(pCanvas, name, pFrame, std::move(config));
}
void makePopupWindow(HostWindow* pHost) { getPlatformSupport().makePopupWindow(pHost); }
void makeMouseTransparent(HostWindow* pHost) { getPlatformSupport().makeMouseTransparent(pHost); }
Rect frameRectForContentRect(const Rect& content, bool bHasMenu, const HostWindowStyle& style, const String& title) {
  return getPlatformSupport().frameRectForContentRect(content, bHasMenu, style, title);
}
Rect contentRectForFrameRect(const Rect& frame, bool bHasMenu, const HostWindowStyle& style, const String& title) {
  return getPlatformSupport().contentRectForFrameRect(frame, bHasMenu, style, title);
}
bool isKeyWindow(const NativeView* pView) { return getPlatformSupport().isKeyWindow(pView); }
void makeKeyAndOrderFront(NativeView* pView) { getPlatformSupport().makeKeyAndOrderFront(pView); }
Point getMousePosition(const Frame* pFrame) { return getPlatformSupport().getMousePosition(pFrame); }
Point getViewScreenOrigin(const Frame* pFrame) { return getPlatformSupport().getViewScreenOrigin(pFrame); }
Menu* createMenu() { return getPlatformSupport().createMenu(); }
PopupMenu* createPopupMenu() { return getPlatformSupport().createPopupMenu(); }
void presentDrawContext(NativeView* pTarget, const DIBSection& pixels, const Rect& rect, const Point& origin,
                        float fScale) {
  getPlatformSupport().presentDrawContext(pTarget, pixels, rect, origin, fScale);
}
bool editTextInline(InlineEditRequest& request) { return getPlatformSupport().editTextInline(request); }
bool waitForKeyOrClick(Frame* pFrame, void* pUnused, bool& bControl, bool& bShift, bool& bOption, bool& bCommand,
                       unsigned& uKeyCode) {
  return getPlatformSupport().waitForKeyOrClick(pFrame, pUnused, bControl, bShift, bOption, bCommand, uKeyCode);
}
void postCustomEvent(NativeView* pView, void* pUnused, int nUnused, unsigned uEventId, void* pData) {
  getPlatformSupport().postCustomEvent(pView, pUnused, nUnused, uEventId, pData);
}
unsigned long sendCustomEvent(NativeView* pView, int nUnused, unsigned uEventId, void* pData) {
  return getPlatformSupport().sendCustomEvent(pView, nUnused, uEventId, pData);
}
Rect getViewScreenRect(const NativeView* pView) { return getPlatformSupport().getViewScreenRect(pView); }
NativeView* getViewAtScreenPoint(const Point& p) { return getPlatformSupport().getViewAtScreenPoint(p); }
checked_value<unsigned int> readScreenPixel(const Point& p) { return getPlatformSupport().readScreenPixel(p); }
NativeView* getMainWindowContentView() { return getPlatformSupport().getMainWindowContentView(); }
void setMainWindowContentView(NativeView* pView) { getPlatformSupport().setMainWindowContentView(pView); }
bool isControlKeyDown() { return getPlatformSupport().isControlKeyDown(); }
bool isShiftKeyDown() { return getPlatformSupport().isShiftKeyDown(); }
bool isShiftKeyDownAsync() { return getPlatformSupport().isShiftKeyDownAsync(); }
bool isAltKeyDown() { return getPlatformSupport().isAltKeyDown(); }
bool isCommandKeyDown() { return getPlatformSupport().isCommandKeyDown(); }
bool isCapsLockOn() { return getPlatformSupport().isCapsLockOn(); }
bool isExtraModifierDown() { return getPlatformSupport().isExtraModifierDown(); }
Point getMouseScreenPosition() { return getPlatformSupport().getMouseScreenPosition(); }

float windowOpacityForAlpha(unsigned alpha) {
  if (alpha > 255) alpha = 255;
  if (alpha < 51) return 0.2f;
  return static_cast<float>(alpha) / 255.0f;
}

void setWindowAlpha(NativeView* pView, unsigned alpha) {
  if (getWindowingSystem() != 2) return;
  auto* view = dynamic_cast<FrameView*>(pView);
  if (!view || !view->getPeer()) return;
  view->getPeer()->setOpacity(windowOpacityForAlpha(alpha));
}

void runEventLoop() { getPlatformSupport().getMainLoop().run(); }
void stopEventLoop() { getPlatformSupport().getMainLoop().stop(); }
void postToMainThread(std::function<void()> fn) { getPlatformSupport().getMainLoop().post(std::move(fn)); }
void processPendingEvents() { getPlatformSupport().processPendingEvents(); }

}  // namespace Native
}  // namespace UI
