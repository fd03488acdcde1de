#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/String.h"
#include "TsBase/Util/UIGeometry.h"
#include "ui/cocoa/GLSurface.h"
#include "ui/cocoa/HostWindowStyle.h"
#include "ui/cocoa/FrameView.h"
#include "ui/cocoa/NativeView.h"

namespace Util {
class ConfigFile;
}

namespace UI {
class Canvas;
class Frame;
class NativeCursor;

namespace Native {

class HostWindow;
class Menu;
class PopupMenu;
class MainLoop;
class WindowPeer;
class PlatformHostWindow;
class DIBSection;
struct InlineEditRequest;

// The windowing system's half of a host window: what a platform host
// window asks of its backend (made per native window).
struct WindowPeerRequest {
  PlatformHostWindow* host = nullptr;
  // The frame view that the window shows.
  NativeView* view = nullptr;
  // A foreign parent window that the view is embedded in, or null.
  NativeView* hostView = nullptr;
  Rect frameRect;
  HostWindowStyle style;
  String title;
};

// The process-wide platform object. Callers never hold it: they use the
// accessor functions below, which create it on first use.
class PlatformSupportFactoryImpl {
 public:
  virtual ~PlatformSupportFactoryImpl();

  // A new host window of the platform, owned by the caller. Without a frame
  // the host window makes its own.
  virtual HostWindow* createHostWindow(Canvas* pCanvas, const String& name, Frame* pFrame,
                                       std::shared_ptr<Util::ConfigFile> config);
  // Turns the host window's native window into a key-capable pop-up window.
  virtual void makePopupWindow(HostWindow* pHost);
  // Lets pointer input pass through the host window's native window.
  virtual void makeMouseTransparent(HostWindow* pHost);
  virtual Rect frameRectForContentRect(const Rect& content, bool bHasMenu, const HostWindowStyle& style,
                                       const String& title);
  virtual Rect contentRectForFrameRect(const Rect& frame, bool bHasMenu, const HostWindowStyle& style,
                                       const String& title);
  virtual bool isKeyWindow(const NativeView* pView) = 0;
  virtual void makeKeyAndOrderFront(NativeView* pView) = 0;
  // The pointer in the frame's coordinates; (0, 0) without a view.
  virtual Point getMousePosition(const Frame* pFrame);
  // The top-left corner of the frame's view on screen; (0, 0) without one.
  virtual Point getViewScreenOrigin(const Frame* pFrame);
  virtual Menu* createMenu();
  virtual PopupMenu* createPopupMenu();
  // Shows a rectangle (device pixels) of a view's pixel buffer.
  virtual void presentDrawContext(NativeView* pTarget, const DIBSection& pixels, const Rect& rect,
                                  const Point& origin, float fScale);
  // The inline text editor over a window; see InlineEditor.h.
  virtual bool editTextInline(InlineEditRequest& request);
  // Waits for a key (true) or a click (false, left queued for delivery).
  virtual bool waitForKeyOrClick(Frame* pFrame, void* pUnused, bool& bControl, bool& bShift, bool& bOption,
                                 bool& bCommand, unsigned& uKeyCode);
  // Custom events: see HostWindow's handler. Post returns at once and never
  // runs the handler before it returns; send blocks until it ran and
  // answers its result, 0 when the view dies or the loop stops first.
  virtual void postCustomEvent(NativeView* pView, void* pUnused, int nUnused, unsigned uEventId, void* pData);
  virtual unsigned long sendCustomEvent(NativeView* pView, int nUnused, unsigned uEventId, void* pData);
  virtual Rect getViewScreenRect(const NativeView* pView);
  // The view of one of this process's host windows under a screen point.
  virtual NativeView* getViewAtScreenPoint(const Point& p) = 0;
  // The colour (0xAARRGGBB, opaque) of one pixel of the whole screen, any
  // program's windows included; unset where the windowing system cannot
  // read the screen.
  virtual checked_value<unsigned int> readScreenPixel(const Point&) { return checked_value<unsigned int>(); }
  // The interface scale (device pixels per unit) as the user's setting
  // gives it, and a limit below it so that a window larger than its display
  // still shows whole; 0 lifts the limit. A platform without scaling keeps 1.
  virtual double getInterfaceScale() const { return 1.0; }
  virtual void limitInterfaceScale(double) {}
  // The scale chosen for the windows in place of the setting's (the main
  // window resized by hand shows its layout at it), above the setting's
  // too; it lifts the limit. 0 returns to the setting.
  virtual void chooseInterfaceScale(double) {}
  virtual NativeView* getMainWindowContentView();
  // The application's main window's view (its own addition: the
  // application names it).
  void setMainWindowContentView(NativeView* pView);
  virtual bool isControlKeyDown() = 0;
  virtual bool isShiftKeyDown() = 0;
  virtual bool isShiftKeyDownAsync() = 0;
  virtual bool isAltKeyDown() = 0;
  virtual bool isCommandKeyDown() = 0;
  virtual bool isCapsLockOn() = 0;
  virtual bool isExtraModifierDown() { return false; }

  // ---- This system's own additions --------------------------------------
  // The pointer in screen coordinates.
  virtual Point getMouseScreenPosition() = 0;
  virtual void setCursor(const std::shared_ptr<NativeCursor>& cursor) = 0;
  // The backend half of a new native window.
  virtual std::unique_ptr<WindowPeer> createWindowPeer(const WindowPeerRequest& request) = 0;
  // The main thread's loop.
  MainLoop& getMainLoop();
  // Brings displays, timers and events up to date once (no waiting).
  virtual void processPendingEvents();
  // "headless" or "x11".
  virtual const char* getBackendName() const = 0;
  // Whether windows can be shown to a user (message boxes need it).
  virtual bool hasWindowServer() { return true; }
  // Called by the loop before it sleeps: draws every view that is marked.
  virtual void flushDisplay();
  // Draws at once what a window closed or hidden while the program runs
  // uncovered, where the system leaves that to the program.
  virtual void repaintExposed() noexcept {}
  // The backend's file descriptor that the loop waits on; -1 for none.
  virtual int getConnectionFd() { return -1; }
  // Handles what arrived on the connection; true when something was done.
  virtual bool dispatchConnection() { return false; }
  // While a pop-up runs: presses outside all of this process's windows reach
  // the pop-up too (routePressOutsideWindows). Answers false when the
  // windowing system refused or has no such grab; the pop-up then ends only
  // by presses on this process's windows and keys.
  virtual bool grabPointer(NativeView*) { return false; }
  // Ends the grab of grabPointer when it is the view's.
  virtual void releasePointerGrab(NativeView*) {}
  // An OpenGL surface over a rectangle (points, top-left origin) of a view,
  // double-buffered with the deepest depth buffer of 32, 24 or 16 bits, and
  // 4-sample multisampling when asked and offered; null when the windowing
  // system has none (OpenGL views then render off screen).
  virtual std::unique_ptr<GLSurface> createGLSurface(NativeView*, const Rect&, bool) { return nullptr; }
  // Clears the current context of the platform's surfaces.
  virtual void clearCurrentGLContext() {}
  // An OpenGL entry point for the current context of a surface of the
  // platform; null when none is current.
  virtual void* getCurrentGLFunction(const char*) { return nullptr; }
  // Work that the backend has queued already (no waiting needed).
  virtual bool hasQueuedEvents() { return false; }

 protected:
  PlatformSupportFactoryImpl();

 private:
  std::unique_ptr<MainLoop> m_pLoop;
  NativeView* m_pMainView = nullptr;
};

// A modal pop-up (a menu, the inline editor) that a press elsewhere ends.
class PopupSession {
 public:
  virtual ~PopupSession() = default;
  virtual bool ownsView(const NativeView* pView) const = 0;
  // A press on a view (view coordinates): answers whether the pop-up took
  // it. By default a press outside the pop-up's views goes to outsidePress.
  virtual bool handlePress(const NativeView* pView, const NativeMouseEvent& e, bool bRight);
  virtual bool outsidePress() { return false; }
  // A key on a view: answers whether the pop-up took it.
  virtual bool handleKey(const NativeView*, bool, const NativeKeyEvent&) { return false; }
};

// Pop-ups nest: the innermost gets the presses.
void pushPopupSession(PopupSession* pSession);
void popPopupSession(PopupSession* pSession);
PopupSession* getPopupSession();
// Called by the frame views before a press or a key: true when a pop-up took it.
bool routePress(const NativeView* pView, const NativeMouseEvent& e, bool bRight);
bool routeKey(const NativeView* pView, bool bDown, const NativeKeyEvent& e);
// Called by the backend for a press outside all of this process's windows
// while a pointer grab holds: true when a pop-up took it.
bool routePressOutsideWindows();
// A press that ended a pop-up reaches its view through the loop once the
// pop-up's loop has returned. From the press on (holdMouseEvents) the views'
// mouse events are held: postBehindPendingPress answers true and keeps
// `deliver`, which runs only while `view` lives. postPressAfterPopup posts
// the press, then the held events in order, and stops holding; until the
// press has run, later events are posted behind it too. So the press's
// release never reaches the frame first, although events go on being
// handled while the pop-up closes (a repaint waits for the server).
// A null press only hands the held events on.
void holdMouseEvents();
void postPressAfterPopup(const NativeView* view, std::function<void()> press);
bool postBehindPendingPress(const NativeView* view, std::function<void()> deliver);
// Ends the handling of a batch of native events after the current one (a
// modal loop that ended hands the rest to the loop that called it).
void requestDispatchBreak();
bool takeDispatchBreak();
// Dialog shells and message boxes run as modal panels; menu-bar entries are
// disabled meanwhile.
bool isModalPanelRunning();
class ModalPanelScope {
 public:
  ModalPanelScope();
  ~ModalPanelScope();
  ModalPanelScope(const ModalPanelScope&) = delete;
  ModalPanelScope& operator=(const ModalPanelScope&) = delete;
};

// ---- Accessors ----------------------------------------------------------
PlatformSupportFactoryImpl& getPlatformSupport();
// Installs a platform object (owned from now on) and deletes the previous one.
void setPlatformSupport(PlatformSupportFactoryImpl* pSupport);
// The platform that the first accessor call makes: X11 when a display can be
// opened and TAVRO_PLATFORM is not "headless", headless otherwise.
PlatformSupportFactoryImpl* createDefaultPlatformSupport();
// The X11 platform when a display can be opened; null otherwise.
PlatformSupportFactoryImpl* createX11PlatformSupport();
// The preferences store that host windows made without one use.
void setApplicationConfigFile(std::shared_ptr<Util::ConfigFile> config);

int getWindowingSystem();
checked_value<int> queryWindowingSystem();

HostWindow* createHostWindow(Canvas* pCanvas, const String& name, Frame* pFrame = nullptr,
                             std::shared_ptr<Util::ConfigFile> config = nullptr);
void makePopupWindow(HostWindow* pHost);
void makeMouseTransparent(HostWindow* pHost);
Rect frameRectForContentRect(const Rect& content, bool bHasMenu, const HostWindowStyle& style,
                             const String& title = String());
Rect contentRectForFrameRect(const Rect& frame, bool bHasMenu, const HostWindowStyle& style,
                             const String& title = String());
bool isKeyWindow(const NativeView* pView);
void makeKeyAndOrderFront(NativeView* pView);
Point getMousePosition(const Frame* pFrame);
Point getViewScreenOrigin(const Frame* pFrame);
Menu* createMenu();
PopupMenu* createPopupMenu();
void presentDrawContext(NativeView* pTarget, const DIBSection& pixels, const Rect& rect, const Point& origin,
                        float fScale);
bool editTextInline(InlineEditRequest& request);
bool waitForKeyOrClick(Frame* pFrame, void* pUnused, bool& bControl, bool& bShift, bool& bOption, bool& bCommand,
                       unsigned& uKeyCode);
void postCustomEvent(NativeView* pView, void* pUnused, int nUnused, unsigned uEventId, void* pData);
unsigned long sendCustomEvent(NativeView* pView, int nUnused, unsigned uEventId, void* pData);
Rect getViewScreenRect(const NativeView* pView);
NativeView* getViewAtScreenPoint(const Point& p);
checked_value<unsigned int> readScreenPixel(const Point& p);
NativeView* getMainWindowContentView();
void setMainWindowContentView(NativeView* pView);
bool isControlKeyDown();
bool isShiftKeyDown();
bool isShiftKeyDownAsync();
bool isAltKeyDown();
bool isCommandKeyDown();
bool isCapsLockOn();
bool isExtraModifierDown();
Point getMouseScreenPosition();
// The window of a view gets the opacity alpha / 255, never below 0.2.
void setWindowAlpha(NativeView* pView, unsigned alpha);
// The opacity that setWindowAlpha gives for an alpha value.
float windowOpacityForAlpha(unsigned alpha);

// The main thread's event loop.
void runEventLoop();
void stopEventLoop();
// Runs fn on the main thread from a later turn of its loop (any thread).
void postToMainThread(std::function<void()> fn);
// Runs what is due now and returns.
void processPendingEvents();

// What the program does once its connection to the window server is gone
// (the server ended or was killed): `handler` is called once, on the thread
// that met the loss, with the loss in words ("the connection to the X
// server :3 was lost"), and the process then ends at once with status 1,
// without running its exit handlers, which would wait for threads that
// nobody tells to stop and use the lost connection. Another thread that
// meets the loss meanwhile waits for that end. Without a handler the loss
// is printed to standard error. Catches what the handler throws.
void setDisplayLostHandler(std::function<void(const std::string& why)> handler);

}  // namespace Native
}  // namespace UI
