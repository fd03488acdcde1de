#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "ui/core/NativeWindow.h"

namespace UI {
namespace Native {

// A host window without a window server: its view is the draw context's
// pixel buffer. It records what the frame asks of it so that tests and
// off-screen rendering can see the results.
class HeadlessHostWindow : public HostWindow {
 public:
  using ContextFactory = std::function<std::unique_ptr<DrawContext>(const String& name)>;

  HeadlessHostWindow(Canvas* pCanvas, const String& name, HostWindow* pParent,
                     std::shared_ptr<Util::ConfigFile> prefs, Frame* pFrame, ContextFactory factory = nullptr);
  ~HeadlessHostWindow() override;

  bool open(NativeView* pParentView, HostWindow* pParentWindow, const String& title, const Rect& rect, int nLevel,
            bool bShow, const WindowStyle& style, bool bFitToDisplay) override;
  void close() override;
  void show() override;
  void hide() override;
  void bringToFront(bool bMakeKey, bool bActivateApp = true) override;
  void setScreenRect(int x, int y, int nWidth, int nHeight) override;
  bool isMouseInside() const override;
  void invalidateRect(const Rect& frameRect) override;
  void requestDisplay() override;
  void registerDragTypes(const std::set<String>& types) override;

  // Events as the view delivers them, each inside the canvas's UI code token.
  bool injectMouse(unsigned uType, const Point& viewPoint, unsigned uFlags, int nWheel);
  // A button event of the window system: an even click count gives a double
  // click, an odd one a press; a left press with control held is a right press.
  bool injectButton(bool bRight, bool bDown, int nClickCount, const Point& viewPoint, unsigned uFlags);
  // The character is the low byte of the key code.
  bool injectKey(unsigned uType, unsigned uKey, unsigned uFlags, bool bRepeat);
  void injectMouseEntered();
  void injectMouseExited();

  void setBackingScaleFactor(float fScale) { m_fBackingScale = fScale; }
  const String& getTitle() const { return m_strTitle; }
  const WindowStyle& getStyle() const { return m_style; }
  // Draws what is marked when the frame's drawing is on, as the window
  // server would on its next pass; answers whether a paint ran.
  bool displayIfNeeded();
  bool needsDisplay() const { return m_bNeedsDisplay; }
  // The areas marked since the last display, in frame coordinates.
  const std::vector<Rect>& getInvalidatedRects() const { return m_invalidated; }
  const std::set<String>& getRegisteredDragTypes() const { return m_dragTypes; }
  int getDisplayRequestCount() const { return m_nDisplayRequests; }
  // The view's pixels: the buffer of the draw context; null before the first paint.
  DIBSectionPtr getPixels() const;

 private:
  ContextFactory m_factory;
  std::unique_ptr<DrawContext> m_pContext;
  String m_strTitle;
  WindowStyle m_style;
  std::vector<Rect> m_invalidated;
  std::set<String> m_dragTypes;
  bool m_bNeedsDisplay = false;
  int m_nDisplayRequests = 0;
};

// Platform services without a window server: the mouse position, the
// modifier keys and the key window are values that the caller sets.
class HeadlessPlatformSupport : public PlatformSupport {
 public:
  bool isKeyWindow(const NativeView* pView) const override;
  void makeKeyAndOrderFront(NativeView* pView) override;
  Point getMousePositionInFrame(const Frame* pFrame) const override;
  Point getMouseScreenPosition() const override { return m_mouse; }
  Point getViewScreenOrigin(const NativeView* pView) const override;
  NativeView* getViewAtScreenPoint(const Point& p) const override;
  NativeView* getMainWindowView() const override { return m_pMainView; }

  bool isControlDown() const override { return (m_uModifiers & 0x08) != 0; }
  bool isShiftDown() const override { return (m_uModifiers & 0x10) != 0; }
  bool isOptionDown() const override { return (m_uModifiers & 0x40) != 0; }
  bool isCommandDown() const override { return (m_uModifiers & 0x20) != 0; }
  bool isCapsLockDown() const override { return m_bCapsLock; }
  checked_value<bool> getEventCapsLock() const override { return m_bCapsLock; }

  void setCursor(unsigned uKind, const String& customName) override;
  unsigned getCursorKind() const override { return m_uCursorKind; }
  const String& getCursorName() const { return m_strCursorName; }

  void present(const DIBSectionPtr& buffer, void* pView, void* pHostValue, const Rect& r) override;

  void post(std::function<void()> fn) override;
  void run() override;
  void stop() override;
  void processPending() override;

  // Test and embedding controls.
  void setMouseScreenPosition(const Point& p) { m_mouse = p; }
  // Modifier bits: 0x08 control, 0x10 shift, 0x20 command, 0x40 option.
  void setModifiers(unsigned uBits) { m_uModifiers = uBits; }
  void setCapsLock(bool b) { m_bCapsLock = b; }
  void setKeyView(NativeView* pView) { m_pKeyView = pView; }
  NativeView* getKeyView() const { return m_pKeyView; }
  void setMainWindowView(NativeView* pView) { m_pMainView = pView; }
  int getPresentCount() const { return m_nPresents; }

  // Kept by the headless host windows: shown windows, front-most last.
  void windowShown(HeadlessHostWindow* pWindow);
  void windowHidden(HeadlessHostWindow* pWindow);
  void windowFrontmost(HeadlessHostWindow* pWindow);
  void viewDestroyed(NativeView* pView);

 private:
  bool runOnce(bool bWait);

  Point m_mouse;
  unsigned m_uModifiers = 0;
  bool m_bCapsLock = false;
  NativeView* m_pKeyView = nullptr;
  NativeView* m_pMainView = nullptr;
  unsigned m_uCursorKind = 0;
  String m_strCursorName;
  int m_nPresents = 0;
  std::vector<HeadlessHostWindow*> m_shown;

  std::mutex m_mutex;
  std::condition_variable m_wake;
  std::deque<std::function<void()>> m_posted;
  bool m_bStopRequested = false;
};

// The process-wide platform object as its headless type.
HeadlessPlatformSupport& getHeadlessPlatform();

}  // namespace Native
}  // namespace UI
