#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "ui/cocoa/FrameView.h"
#include "ui/cocoa/PlatformSupport.h"
#include "ui/cocoa/WindowPeer.h"

namespace UI {
namespace Native {

class HeadlessPlatformSupport;
class PlatformHostWindow;

// A native window without a window server: it keeps what it is told and
// counts what it shows.
class HeadlessWindowPeer : public WindowPeer {
 public:
  HeadlessWindowPeer(HeadlessPlatformSupport* pPlatform, const WindowPeerRequest& request);
  ~HeadlessWindowPeer() override;

  void detach() override;
  unsigned long getHandle() const override { return m_handle; }
  void setGeometry(const Rect& content) override { m_geometry = content; }
  Rect getGeometry() const override { return m_geometry; }
  Rect getScreenRect() const override;
  void setTitle(const String& title) override { m_title = title; }
  String getTitle() const override { return m_title; }
  void show(bool bMakeKey) override;
  void hide() override;
  bool isShown() const override { return m_bShown; }
  void orderFront(bool bMakeKey) override;
  void orderBack() override;
  void makeKey() override;
  bool isKey() const override;
  void setZoomed(bool b) override { m_bZoomed = b; }
  bool isZoomed() const override { return m_bZoomed; }
  void setFullScreen(bool b) override;
  bool isFullScreen() const override { return m_bFullScreen; }
  void setMinimized(bool b) override { m_bMinimized = b; }
  bool isMinimized() const { return m_bMinimized; }
  void setOpacity(float f) override { m_fOpacity = f; }
  float getOpacity() const override { return m_fOpacity; }
  double getBackingScale() const override { return m_fScale; }
  void setBackingScale(double f) { m_fScale = f; }
  checked_value<float> getRefreshRate() const override { return m_refreshRate; }
  void setRefreshRate(checked_value<float> r) { m_refreshRate = r; }
  void setSizeLimits(const Size& minimum, const Size& maximum, bool bResizable) override;
  const Size& getMinimumSize() const { return m_minimum; }
  const Size& getMaximumSize() const { return m_maximum; }
  void setPopup(bool b) override { m_bPopup = b; }
  bool isPopup() const { return m_bPopup; }
  void setMouseTransparent(bool b) override { m_bMouseTransparent = b; }
  bool isMouseTransparent() const { return m_bMouseTransparent; }
  void setTransientFor(unsigned long parent, bool bUtility) override;
  unsigned long getTransientParent() const { return m_transientParent; }
  void present(const DIBSection& pixels, const std::vector<Rect>& deviceRects) override;
  void setCursor(const std::shared_ptr<NativeCursor>& cursor) override;
  void registerDropTypes(const std::set<String>& nativeTypes) override { m_dropTypes = nativeTypes; }
  const std::set<String>& getDropTypes() const { return m_dropTypes; }
  void startDrag(const std::shared_ptr<DragSource>& source, const std::vector<String>& nativeTypes) override;

  PlatformHostWindow* getHostWindow() const { return m_pHost; }
  bool isEmbedded() const { return m_parentHandle != 0 || m_bEmbedded; }
  int getPresentCount() const { return m_nPresents; }
  const std::vector<Rect>& getLastPresentedRects() const { return m_lastPresented; }
  // The drag in progress: its source and its native types.
  const std::shared_ptr<DragSource>& getDragSource() const { return m_dragSource; }
  const std::vector<String>& getDragTypes() const { return m_dragTypes; }
  // Ends the drag as the window server would, with a native operation.
  void endDrag(const Point& screenPoint, unsigned nativeOperation);

 private:
  HeadlessPlatformSupport* m_pPlatform;
  PlatformHostWindow* m_pHost;
  NativeView* m_pView;
  unsigned long m_handle;
  unsigned long m_parentHandle;
  bool m_bEmbedded;
  Rect m_geometry;
  String m_title;
  bool m_bShown = false;
  bool m_bZoomed = false;
  bool m_bFullScreen = false;
  bool m_bMinimized = false;
  bool m_bPopup = false;
  bool m_bMouseTransparent = false;
  float m_fOpacity = 1.0f;
  double m_fScale = 1.0;
  checked_value<float> m_refreshRate;
  Size m_minimum, m_maximum;
  unsigned long m_transientParent = 0;
  std::set<String> m_dropTypes;
  int m_nPresents = 0;
  std::vector<Rect> m_lastPresented;
  std::shared_ptr<DragSource> m_dragSource;
  std::vector<String> m_dragTypes;
};

// One event of the headless window server's script, delivered by the main
// loop one per turn, so that modal loops take their events as they come.
struct ScriptedEvent {
  enum Kind {
    LeftDown,
    LeftUp,
    RightDown,
    RightUp,
    Move,
    Wheel,
    KeyDown,
    KeyUp,
    Enter,
    Exit,
    CloseButton,
    UserResize,
    Run
  };
  Kind kind = Run;
  // The window it is for; an event for a window that is gone is dropped.
  HostWindow* target = nullptr;
  NativeMouseEvent mouse;
  NativeWheelEvent wheel;
  NativeKeyEvent key;
  Size size;
  std::function<void()> run;
};

// Platform services without a window server: the pointer, the modifier keys
// and the key window are values of this object, and the events that a
// window server would deliver come from a script.
class HeadlessPlatformSupport : public PlatformSupportFactoryImpl {
 public:
  HeadlessPlatformSupport();
  ~HeadlessPlatformSupport() override;

  bool isKeyWindow(const NativeView* pView) override { return pView != nullptr && pView == m_pKeyView; }
  void makeKeyAndOrderFront(NativeView* pView) override;
  NativeView* getViewAtScreenPoint(const Point& p) override;
  bool isControlKeyDown() override { return (m_uModifiers & 0x08) != 0; }
  bool isShiftKeyDown() override { return (m_uModifiers & 0x10) != 0; }
  bool isShiftKeyDownAsync() override { return (m_uModifiers & 0x10) != 0; }
  bool isAltKeyDown() override { return (m_uModifiers & 0x40) != 0; }
  bool isCommandKeyDown() override { return (m_uModifiers & 0x20) != 0; }
  bool isCapsLockOn() override { return m_bCapsLock; }
  Point getMouseScreenPosition() override { return m_mouse; }
  checked_value<unsigned int> readScreenPixel(const Point& p) override {
    return m_screenPixels ? m_screenPixels(p) : checked_value<unsigned int>();
  }
  void setCursor(const std::shared_ptr<NativeCursor>& cursor) override;
  std::unique_ptr<WindowPeer> createWindowPeer(const WindowPeerRequest& request) override;
  const char* getBackendName() const override { return "headless"; }
  // No window server unless a script plays one (message boxes then run).
  bool hasWindowServer() override { return m_bWindowServer; }
  void setWindowServer(bool b) { m_bWindowServer = b; }
  bool dispatchConnection() override;
  bool hasQueuedEvents() override { return !m_script.empty(); }

  // ---- Test and embedding controls ---------------------------------------------
  void setMouseScreenPosition(const Point& p) { m_mouse = p; }
  // A screen of other programs' pixels behind this process's windows; none
  // (only this process's windows are read) when empty.
  void setScreenPixels(std::function<checked_value<unsigned int>(const Point&)> pixels) {
    m_screenPixels = std::move(pixels);
  }
  // 0x08 Control, 0x10 Shift, 0x20 Command, 0x40 Option.
  void setModifiers(unsigned uBits) { m_uModifiers = uBits; }
  unsigned getModifiers() const { return m_uModifiers; }
  void setCapsLock(bool b) { m_bCapsLock = b; }
  void setKeyView(NativeView* pView) { m_pKeyView = pView; }
  NativeView* getKeyView() const { return m_pKeyView; }
  unsigned getCursorKind() const { return m_uCursorKind; }
  const String& getCursorName() const { return m_strCursorName; }

  // The script.
  void queue(ScriptedEvent e) { m_script.push_back(std::move(e)); }
  // A press and a release of the left button at a point of the window's view.
  void queueClick(HostWindow* pTarget, const Point& p, unsigned modifiers = 0, int clickCount = 1);
  void queueMouse(ScriptedEvent::Kind kind, HostWindow* pTarget, const Point& p, unsigned modifiers = 0,
                  int clickCount = 1);
  void queueKey(HostWindow* pTarget, unsigned short character, unsigned modifiers = 0);
  void queueRun(std::function<void()> fn);
  size_t getScriptLength() const { return m_script.size(); }
  void clearScript() { m_script.clear(); }
  int getDroppedScriptEvents() const { return m_nDropped; }
  // Delivers one event now as the window server would (no queue).
  bool deliver(const ScriptedEvent& e);

  // Kept by the peers: shown windows, front-most last.
  void peerShown(HeadlessWindowPeer* p);
  void peerHidden(HeadlessWindowPeer* p);
  void peerFrontmost(HeadlessWindowPeer* p);
  void peerBackmost(HeadlessWindowPeer* p);
  void peerDestroyed(HeadlessWindowPeer* p);
  unsigned long nextHandle() { return ++m_lastHandle; }
  const std::vector<HeadlessWindowPeer*>& getShownPeers() const { return m_shown; }

 private:
  Point m_mouse;
  std::function<checked_value<unsigned int>(const Point&)> m_screenPixels;
  unsigned m_uModifiers = 0;
  bool m_bCapsLock = false;
  NativeView* m_pKeyView = nullptr;
  unsigned m_uCursorKind = 0;
  String m_strCursorName;
  std::vector<HeadlessWindowPeer*> m_shown;
  std::deque<ScriptedEvent> m_script;
  int m_nDropped = 0;
  bool m_bWindowServer = false;
  unsigned long m_lastHandle = 0x100;
};

// The process's platform as its headless type; a headless platform is
// installed first when another one is in place.
HeadlessPlatformSupport& getHeadlessPlatform();

}  // namespace Native
}  // namespace UI
