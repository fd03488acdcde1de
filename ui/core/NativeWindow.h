#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/Signal.h"
#include "TsBase/Util/String.h"
#include "TsBase/Util/Trackable.h"
#include "TsBase/Util/UIGeometry.h"
#include "ui/graphics/DIBSection.h"

namespace Util {
class ConfigFile;
}

namespace UI {
class Canvas;
class Frame;
class RunLoopTimer;
class Window;
class DrawContext;

namespace Native {

class HostWindow;

using DIBSectionPtr = std::shared_ptr<DIBSection>;

// The platform view that shows one frame. The handle that frames keep is a
// pointer to it; its content is the host window's draw context.
class NativeView {
 public:
  explicit NativeView(HostWindow* pHost) : m_pHostWindow(pHost) {}
  virtual ~NativeView() = default;
  NativeView(const NativeView&) = delete;
  NativeView& operator=(const NativeView&) = delete;

  HostWindow* getHostWindow() const { return m_pHostWindow; }

 private:
  HostWindow* m_pHostWindow;
};

// What a drag offers: its type names, its data per type and the operations
// (bit set: 1 copy, 2 move, 4 link) that the source allows.
class DragInfo {
 public:
  DragInfo() = default;
  DragInfo(std::set<String> types, unsigned uOperations = 1) : m_types(std::move(types)), m_uOperations(uOperations) {}
  virtual ~DragInfo() = default;

  virtual unsigned getSourceOperations() const { return m_uOperations; }
  virtual const std::set<String>& getTypes() const { return m_types; }
  // The dropped data of a type; empty when the drag has none of that type.
  virtual std::vector<uint8_t> getData(const String& type) const;
  void setData(const String& type, std::vector<uint8_t> data);

 private:
  std::set<String> m_types;
  unsigned m_uOperations = 1;
  std::map<String, std::vector<uint8_t>> m_data;
};

// Flags of a host window's style, in the order the platform takes them.
struct WindowStyle {
  bool bBorderless = false;
  bool bUtilityPanel = false;
  bool bResizable = false;
  bool bMinimise = false;
  bool bZoom = false;
  bool bClose = false;
  bool bReserved = false;
  bool bHideTitleBarControls = false;
  bool bFullScreenPrimary = false;
  bool bHeadsUpPanel = false;
  bool bHideDisabledTitleBarControls = false;
};

// The window frame rectangle for a content rectangle; this platform draws no
// decorations, so they are the same.
Rect frameRectForContentRect(const Rect& content, const WindowStyle& style);

// Accessibility relay of one frame. This platform offers no accessibility
// service: the notifications are counted and go nowhere.
class AccessibilityServerRoot {
 public:
  explicit AccessibilityServerRoot(Frame* pFrame) : m_pFrame(pFrame) {}
  virtual ~AccessibilityServerRoot() = default;

  virtual void windowCreated(Window*) { ++m_nCreated; }
  virtual void focusChanged(Window*) { ++m_nFocusChanges; }
  virtual void windowRemoved(Window*) { ++m_nRemoved; }
  virtual void shutdown() { m_bShutDown = true; }

  Frame* getFrame() const { return m_pFrame; }
  int m_nCreated = 0;
  int m_nFocusChanges = 0;
  int m_nRemoved = 0;
  bool m_bShutDown = false;

 private:
  Frame* m_pFrame;
};

// The native window of a frame. It creates the frame when none is given,
// attaches its view and draw context to the frame when it opens and detaches
// them when it closes.
class HostWindow : public Trackable {
 public:
  using IdleCallback = std::function<void()>;

  virtual ~HostWindow();
  HostWindow(const HostWindow&) = delete;
  HostWindow& operator=(const HostWindow&) = delete;

  Frame* getFrame() const { return m_pFrame; }
  Canvas* getCanvas() const { return m_pCanvas; }
  const String& getName() const { return m_strName; }
  HostWindow* getParent() const { return m_pParent; }
  // Null until the window is opened, and again after it closed.
  NativeView* getNativeView() const { return m_pView.get(); }
  // The identity of the native window; null while not open.
  const void* getNativeWindow() const { return m_pView.get(); }
  bool isOpen() const { return m_pView != nullptr; }
  bool isShown() const { return m_bShown; }
  DrawContext* getDrawContext() const { return m_pDrawContext; }

  // Makes the native window and view. The rectangle is the content rectangle
  // in screen coordinates (inclusive edges).
  virtual bool open(NativeView* pParentView, HostWindow* pParentWindow, const String& title, const Rect& rect,
                    int nLevel, bool bShow, const WindowStyle& style, bool bFitToDisplay) = 0;
  // As open, with the rectangle and the maximised state taken from and kept in
  // the preferences under "HostWindowGeometry/<name>.Geometry" and ".Maximized".
  bool openWithSavedGeometry(NativeView* pParentView, HostWindow* pParentWindow, const String& title,
                             const Rect& rect, int nLevel, bool bShow, const WindowStyle& style,
                             bool bFitToDisplay);
  // Destroys the native window; the frame is detached first.
  virtual void close() = 0;

  virtual void show() = 0;
  virtual void hide() = 0;
  virtual void bringToFront(bool bMakeKey, bool bActivateApp = true) = 0;
  // Screen rectangle of the content (x, y of the top-left corner).
  virtual void setScreenRect(int x, int y, int nWidth, int nHeight) = 0;
  Rect getScreenRect() const { return m_screenRect; }
  bool isMaximized() const { return m_bMaximized; }
  void setMaximized(bool bMaximized) { m_bMaximized = bMaximized; }
  void setOwnerView(NativeView* pView) { m_pOwnerView = pView; }
  NativeView* getOwnerView() const { return m_pOwnerView; }
  void setAccessible(bool bAccessible) { m_bAccessible = bAccessible; }
  bool isAccessible() const { return m_bAccessible; }

  void setMinWidth(checked_value<int> w) { m_minWidth = w; }
  void setMinHeight(checked_value<int> h) { m_minHeight = h; }
  void setMaxWidth(checked_value<int> w) { m_maxWidth = w; }
  void setMaxHeight(checked_value<int> h) { m_maxHeight = h; }
  checked_value<int> getMinWidth() const { return m_minWidth; }
  checked_value<int> getMinHeight() const { return m_minHeight; }
  checked_value<int> getMaxWidth() const { return m_maxWidth; }
  checked_value<int> getMaxHeight() const { return m_maxHeight; }

  // Starts (or, with 0, stops) a repeating timer on the calling thread's run
  // loop whose firing runs the idle callback and then the canvas tick.
  void setTimerInterval(unsigned uMs);
  unsigned getTimerInterval() const { return m_uTimerInterval; }
  void setIdleCallback(IdleCallback cb) { m_idleCallback = std::move(cb); }
  // One firing of the periodic timer.
  void onTimerFired();

  virtual float getBackingScaleFactor() const { return m_fBackingScale; }
  virtual bool isMouseInside() const = 0;
  // Marks a frame rectangle for display.
  virtual void invalidateRect(const Rect& frameRect) = 0;
  // Asks the view to draw what is marked.
  virtual void requestDisplay() = 0;
  virtual void registerDragTypes(const std::set<String>& types) = 0;
  // The value that the frame's present step passes on; 0 here.
  virtual void* getPresentValue() const { return nullptr; }

  void setUserValue(uint32_t v) { m_uUserValue = v; }
  uint32_t getUserValue() const { return m_uUserValue; }

  // Emitted with the host window when its native window closes.
  Signal<HostWindow*> m_sigClosing;

 protected:
  HostWindow(Canvas* pCanvas, const String& name, HostWindow* pParent, std::shared_ptr<Util::ConfigFile> prefs,
             Frame* pFrame);

  // Attaches view and context to the frame (or detaches both with nulls).
  void attachToFrame(NativeView* pView, DrawContext* pContext);
  void saveGeometry();

  Canvas* m_pCanvas;
  String m_strName;
  HostWindow* m_pParent;
  std::shared_ptr<Util::ConfigFile> m_prefs;
  Frame* m_pFrame = nullptr;
  bool m_bOwnsFrame = false;
  std::unique_ptr<NativeView> m_pView;
  DrawContext* m_pDrawContext = nullptr;
  NativeView* m_pOwnerView = nullptr;
  Rect m_screenRect = Rect(0, -1, 0, -1);
  bool m_bShown = false;
  bool m_bMaximized = false;
  bool m_bAccessible = true;
  bool m_bSavesGeometry = false;
  checked_value<int> m_minWidth, m_minHeight, m_maxWidth, m_maxHeight;
  unsigned m_uTimerInterval = 0;
  IdleCallback m_idleCallback;
  std::shared_ptr<RunLoopTimer> m_timer;
  float m_fBackingScale = 1.0f;
  uint32_t m_uUserValue = 0;
};

// Makes the platform's host window for a canvas, with a frame of its own
// (or the given one). The caller owns it.
HostWindow* createHostWindow(Canvas* pCanvas, const String& name, HostWindow* pParent = nullptr,
                             std::shared_ptr<Util::ConfigFile> prefs = nullptr, Frame* pFrame = nullptr);

// Process-wide services of the platform: key window, mouse and modifier
// state, and the main-thread loop.
class PlatformSupport {
 public:
  virtual ~PlatformSupport() = default;

  virtual bool isKeyWindow(const NativeView* pView) const = 0;
  virtual void makeKeyAndOrderFront(NativeView* pView) = 0;
  // The mouse position in the coordinates of a frame (view minus draw origin).
  virtual Point getMousePositionInFrame(const Frame* pFrame) const = 0;
  virtual Point getMouseScreenPosition() const = 0;
  // The top-left corner of a view on screen.
  virtual Point getViewScreenOrigin(const NativeView* pView) const = 0;
  // The front-most shown view under a screen point; null when none.
  virtual NativeView* getViewAtScreenPoint(const Point& p) const = 0;
  virtual NativeView* getMainWindowView() const = 0;

  virtual bool isControlDown() const = 0;
  virtual bool isShiftDown() const = 0;
  virtual bool isOptionDown() const = 0;
  virtual bool isCommandDown() const = 0;
  virtual bool isCapsLockDown() const = 0;
  virtual bool isFunctionDown() const { return false; }
  // The current event's Caps Lock state; unset when the platform cannot tell.
  virtual checked_value<bool> getEventCapsLock() const = 0;

  // The cursor kind shown (0 arrow); custom cursors name their image.
  virtual void setCursor(unsigned uKind, const String& customName) = 0;
  virtual unsigned getCursorKind() const = 0;

  // Presents a rectangle of a buffer in a view.
  virtual void present(const DIBSectionPtr& buffer, void* pView, void* pHostValue, const Rect& r) = 0;

  // Main-thread loop over the run loop of the thread that calls run(): it
  // runs posted functions and the run loop's due timers. post() may be
  // called from any thread; the function runs on the loop's thread.
  virtual void post(std::function<void()> fn) = 0;
  // Runs the loop until stop(); a stop() that came first ends it at once.
  virtual void run() = 0;
  virtual void stop() = 0;
  // Runs what is due now (posted functions, due timers) and returns.
  virtual void processPending() = 0;
};

PlatformSupport& getPlatformSupport();


}  // namespace Native
}  // namespace UI
