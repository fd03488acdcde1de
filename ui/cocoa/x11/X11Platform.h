#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ui/cocoa/FrameView.h"
#include "ui/cocoa/PlatformSupport.h"
#include "ui/cocoa/GLSurface.h"
#include "ui/cocoa/WindowPeer.h"
#include "ui/cocoa/x11/X11Scroll.h"
#include "ui/core/Cursor.h"

// Xlib's types, without its macros.
typedef struct _XDisplay Display;
typedef union _XEvent XEvent;
struct _XImage;

namespace UI {
namespace Native {

class X11PlatformSupport;
class X11Clipboard;

// The Xcursor names tried for a standard cursor shape, best first: a name of
// the cursor theme where the theme has a better picture than the core cursor
// font, then a name of that font, which every server has. An image cursor
// without its image shows the arrow.
std::vector<const char*> x11CursorNames(NativeCursor::Shape shape);
class XdndState;

// A window of the X server: a top-level window of its own, or a child of a
// window of another program. Its pixels reach the server with XShmPutImage
// of the dirty rectangles, or XPutImage when the server has no MIT-SHM.
class X11WindowPeer : public WindowPeer {
 public:
  X11WindowPeer(X11PlatformSupport* pPlatform, const WindowPeerRequest& request);
  ~X11WindowPeer() override;

  void detach() override;
  unsigned long getHandle() const override { return m_window; }
  void setGeometry(const Rect& content) override;
  void setTopInset(int points) override;
  Rect getGeometry() const override { return m_geometry; }
  Rect getScreenRect() const override;
  void setTitle(const String& title) override;
  String getTitle() const override { return m_title; }
  void show(bool bMakeKey) override;
  void hide() override;
  bool isShown() const override { return m_bShown; }
  void orderFront(bool bMakeKey) override;
  void orderBack() override;
  void makeKey() override;
  bool isKey() const override;
  void setZoomed(bool b) override;
  bool isZoomed() const override { return m_bZoomed; }
  void setFullScreen(bool b) override;
  bool isFullScreen() const override { return m_bFullScreen; }
  void setMinimized(bool b) override;
  void setOpacity(float f) override;
  float getOpacity() const override { return m_fOpacity; }
  double getBackingScale() const override;
  checked_value<float> getRefreshRate() const override;
  void setSizeLimits(const Size& minimum, const Size& maximum, bool bResizable) override;
  void setPopup(bool b) override;
  void setMouseTransparent(bool b) override;
  void setTransientFor(unsigned long parent, bool bUtility) override;
  // The window this one is transient for; 0 for none.
  unsigned long getTransientFor() const { return m_transientFor; }
  void present(const DIBSection& pixels, const std::vector<Rect>& deviceRects) override;
  void setCursor(const std::shared_ptr<NativeCursor>& cursor) override;
  void registerDropTypes(const std::set<String>& nativeTypes) override;
  // The receiving side of the drags over this window.
  XdndState* getDropState() const { return m_pDrop.get(); }
  void startDrag(const std::shared_ptr<DragSource>& source, const std::vector<String>& nativeTypes) override;

  // ---- What the server reports ---------------------------------------------
  void handleEvent(XEvent& e);
  // A wheel movement at a window location (device pixels): precise deltas
  // of 120 per notch from XInput2, or a wheel button's notch.
  void deliverWheel(double x, double y, unsigned state, double deltaX, double deltaY, bool bPrecise);
  // The platform's scale changed: the window takes the new size in pixels
  // and its frame repaints.
  void scaleChanged();
  PlatformHostWindow* getHostWindow() const { return m_pHost; }
  FrameView* getView() const;
  bool isEmbedded() const { return m_parent != 0; }
  // The strip above the content (a menu bar's), in device pixels.
  int getTopInsetPixels() const { return insetPixels(); }

  // ---- Counters for tests and benchmarks ----------------------------------------
  bool usesSharedMemory() const { return m_bShm; }
  // Shared-memory puts sent, and the completions the server sent back.
  unsigned long getPutCount() const { return m_nPuts; }
  unsigned long getCompletionCount() const { return m_nCompletions; }
  // Times a write or free of the shared image had to wait for the server.
  unsigned long getImageWaitCount() const { return m_nImageWaits; }
  // Puts the server never confirmed because they failed (their window
  // gone) or their wait ran out: no later wait is for them.
  unsigned long getUnconfirmedPutCount() const { return m_nUnconfirmed; }
  // Frees the image (after the server is done with it).
  void releaseImage();
  // Waits until the server has shown every put sent so far. Only the
  // completions are taken meanwhile: no other event is handled and no task
  // of the loop runs, so nothing resizes, draws or closes the window while
  // one of its presents is under way.
  void waitForPresents();

 private:
  friend class X11PlatformSupport;
  bool ensureImage(int width, int height);
  void sendState(const char* atom, bool bOn);
  void applyStateProperty();
  void applyHints();
  void updateGeometryFromServer();
  int scaled(int v) const;
  double unscaled(int v) const;
  // The strip above the content, in device pixels.
  int insetPixels() const { return scaled(m_nTopInset); }

  X11PlatformSupport* m_pPlatform;
  Display* m_pDisplay;
  PlatformHostWindow* m_pHost;
  NativeView* m_pView;
  unsigned long m_window = 0;
  unsigned long m_parent = 0;
  void* m_gc = nullptr;
  HostWindowStyle m_style;
  Rect m_geometry;
  String m_title;
  bool m_bShown = false;
  bool m_bMapped = false;
  unsigned long m_transientFor = 0;
  bool m_bFocusOnMap = false;
  bool m_bZoomed = false;
  bool m_bFullScreen = false;
  bool m_bPopup = false;
  float m_fOpacity = 1.0f;
  Size m_minimum, m_maximum;
  bool m_bResizable = true;
  int m_nTopInset = 0;
  // Pointer events come through XInput2.
  bool m_bXInput2 = false;
  // The image that the server reads.
  _XImage* m_pImage = nullptr;
  bool m_bShm = false;
  bool m_bShmWanted = true;
  struct ShmSegment;
  std::unique_ptr<ShmSegment> m_pSegment;
  unsigned long m_nPuts = 0;
  unsigned long m_nCompletions = 0;
  unsigned long m_nImageWaits = 0;
  unsigned long m_nUnconfirmed = 0;
  int m_nErrorsBeforePuts = 0;  // the connection's error count before the last present's puts
  // Clicks: the last press, for the click count.
  unsigned m_lastButton = 0;
  unsigned long m_lastPressTime = 0;
  int m_lastPressX = 0, m_lastPressY = 0;
  int m_nClickCount = 0;
  unsigned m_heldButtons = 0;
  std::set<unsigned> m_downKeys;
  // Keys whose press went on to the host's window (embedded only).
  std::set<unsigned> m_passedKeys;
  std::unique_ptr<XdndState> m_pDrop;
};

// The platform over one connection to an X server.
class X11PlatformSupport : public PlatformSupportFactoryImpl {
 public:
  // Null when the display cannot be opened.
  static X11PlatformSupport* open(const char* displayName);
  ~X11PlatformSupport() override;

  bool isKeyWindow(const NativeView* pView) override;
  void makeKeyAndOrderFront(NativeView* pView) override;
  NativeView* getViewAtScreenPoint(const Point& p) override;
  checked_value<unsigned int> readScreenPixel(const Point& p) override;
  bool isControlKeyDown() override;
  bool isShiftKeyDown() override;
  bool isShiftKeyDownAsync() override;
  bool isAltKeyDown() override;
  bool isCommandKeyDown() override;
  bool isCapsLockOn() override;
  Point getMouseScreenPosition() override;
  void setCursor(const std::shared_ptr<NativeCursor>& cursor) override;
  // The name of the last standard cursor shown, as loaded (see
  // x11CursorNames); empty after an image cursor or before any.
  const std::string& getCursorName() const { return m_cursorName; }
  std::unique_ptr<WindowPeer> createWindowPeer(const WindowPeerRequest& request) override;
  const char* getBackendName() const override { return "x11"; }
  std::unique_ptr<GLSurface> createGLSurface(NativeView* pView, const Rect& r, bool bMultisample) override;
  void clearCurrentGLContext() override;
  // Draws the marked frame views, then the marked OpenGL surfaces.
  void flushDisplay() override;
  void glSurfaceCreated(unsigned long window, GLSurface* pSurface) { m_glSurfaces[window] = pSurface; }
  void glSurfaceDestroyed(unsigned long window) { m_glSurfaces.erase(window); }
  // Moves the OpenGL surfaces over a window whose content moved inside it
  // (a menu bar's strip came or went).
  void placeGLSurfaces(unsigned long parent);
  void* getCurrentGLFunction(const char* name) override;
  bool grabPointer(NativeView* pView) override;
  void releasePointerGrab(NativeView* pView) override;
  int getConnectionFd() override;
  bool dispatchConnection() override;
  // Takes the exposures the server has sent so far and draws the views
  // they name now, not at the end of the turn; not from inside a draw. A
  // draw that fails is reported and counted; what is left waits for the
  // display pass.
  void repaintExposed() noexcept override;
  int getRepaintFailureCount() const { return m_nRepaintFailures; }
  bool hasQueuedEvents() override;
  // The size of a window that another party (a hosted plug-in's UI) made
  // directly inside `parent`, once it is mapped; unset when it is not such a
  // child or not mapped.
  checked_value<Size> getMappedChildSize(unsigned long parent, unsigned long child);
  // Raises the shown windows that are transient for `window` above it, as a
  // window manager would; without one the server ignores the hint.
  void raiseTransientsOf(unsigned long window);

  Display* getDisplay() const { return m_pDisplay; }
  int getScreen() const { return m_nScreen; }
  void* getVisual() const { return m_pVisual; }
  // The colormap of that visual, one for every window of the connection.
  unsigned long getColormap() const { return m_colormap; }
  int getDepth() const { return m_nDepth; }
  unsigned long getRoot() const { return m_root; }
  unsigned long atom(const char* name);
  bool hasSharedMemory() const { return m_bShmAvailable; }
  // Later windows present with XPutImage when false.
  void setSharedMemoryAllowed(bool b) { m_bShmAllowed = b; }
  bool isSharedMemoryAllowed() const { return m_bShmAllowed && m_bShmAvailable; }
  double getScale() const { return m_fScale; }
  double getInterfaceScale() const override { return m_fScale; }
  // The scale becomes the smaller of the resources' and the limit (never
  // below kMinimumScale); every window follows at once.
  void limitInterfaceScale(double limit) override;
  // Kept within kMinimumScale and kMaximumScale.
  void chooseInterfaceScale(double scale) override;
  // The X errors of this connection since it was opened.
  int getErrorCount() const;
  int getLastErrorCode() const;
  // The modifier state of the event being handled (X state bits).
  void setEventState(unsigned state) {
    m_eventState = state;
    m_bHaveEventState = true;
  }
  unsigned long getKeyWindow() const { return m_keyWindow; }
  void setKeyWindow(unsigned long w);
  X11WindowPeer* findPeer(unsigned long window) const;
  void peerCreated(X11WindowPeer* p);
  void peerDestroyed(X11WindowPeer* p);
  // Processes events until pred answers true or the time runs out (ms).
  bool pumpUntil(const std::function<bool()>& pred, int timeoutMs);
  // Takes the shared memory completions (and nothing else) from the
  // connection until pred answers true, the time runs out (ms), or the
  // server, having handled every request, has reported more errors than
  // `errorsBefore` (the count before the awaited puts were sent: one into a
  // window that is gone gets no completion); the other events stay queued
  // for the loop.
  bool takeCompletionsUntil(const std::function<bool()>& pred, int timeoutMs, int errorsBefore);
  // Waits of takeCompletionsUntil that ran out their time.
  unsigned long getCompletionTimeoutCount() const { return m_nCompletionTimeouts; }
  // The server time of the last event (for selections and focus).
  unsigned long getLastTime() const { return m_lastTime; }
  XdndState* getDragSourceState() { return m_pDragSource.get(); }
  // The answer to a selection request of a window: events handled meanwhile
  // keep it for its asker.
  bool takeSelectionNotify(unsigned long window, XEvent& out);
  X11Clipboard* getClipboard() const { return m_pClipboard.get(); }

  // ---- Pointer grabs of pop-ups ---------------------------------------------------
  // The window that holds the pointer grab (0: none); any thread may ask
  // whether one holds.
  unsigned long getGrabWindow() const { return m_grabWindow.load(); }
  bool isPointerGrabbed() const { return m_bGrabbed.load(); }
  // Grabs that the server refused.
  int getPointerGrabFailures() const { return m_nGrabFailures.load(); }
  // A window that was to hold the grab was mapped.
  void windowMapped(unsigned long window);

  // ---- XInput2 ---------------------------------------------------------------------
  // Pointer events of later windows come through XInput2 (with precise
  // scrolling) when the server has version 2.1 and this is allowed; without
  // it the wheel buttons 4 to 7 scroll.
  bool hasXInput2() const { return m_nXiOpcode >= 0; }
  void setXInput2Allowed(bool b) { m_bXiAllowed = b; }
  bool isXInput2Active() const { return hasXInput2() && m_bXiAllowed; }
  // Reads the devices' scroll axes and their values as the baselines.
  void refreshScrollDevices();
  // After the pointer was away: every baseline from the server's present
  // values where it reports them, else from the axis's next value.
  void retakeScrollBaselines();
  ScrollValuators& getScrollValuators() { return m_scroll; }
  // One XInput2 pointer event (an XIDeviceEvent of the given type).
  void handleDeviceEvent(int evtype, const void* deviceEvent);
  // Scroll movements delivered from XInput2 valuators; wheel buttons
  // delivered as notches; wheel buttons dropped because XInput2 reported
  // the same movement as a scroll.
  unsigned long getPreciseScrollCount() const { return m_nPreciseScrolls; }
  // XInput2 pointer events handled.
  unsigned long getDeviceEventCount() const { return m_nDeviceEvents; }
  unsigned long getWheelButtonCount() const { return m_nWheelButtons; }
  unsigned long getEmulatedWheelButtonCount() const { return m_nEmulatedWheelButtons; }
  void countWheelButton() { ++m_nWheelButtons; }

 private:
  X11PlatformSupport(Display* pDisplay);
  void readScale();
  void resourcesChanged();
  void installDisplays();
  void openXInput2();
  // Sets every device that has scroll axes, its values as the baselines.
  void readScrollDevices();
  void handleEvent(XEvent& e);
  unsigned queryPointerMask();

  Display* m_pDisplay;
  // pumpUntil calls running: their dispatch hands nothing on.
  int m_nPumpDepth = 0;
  int m_nRepaintFailures = 0;
  int m_nScreen = 0;
  void* m_pVisual = nullptr;
  unsigned long m_colormap = 0;
  int m_nDepth = 24;
  unsigned long m_root = 0;
  bool m_bShmAvailable = false;
  bool m_bShmAllowed = true;
  int m_nShmCompletion = -1;
  unsigned long m_nCompletionTimeouts = 0;
  double m_fScale = 1.0;
  double m_fResourceScale = 1.0;
  double m_fScaleLimit = 0.0;
  double m_fChosenScale = 0.0;
  std::map<std::string, unsigned long> m_atoms;
  std::map<unsigned long, X11WindowPeer*> m_peers;
  unsigned long m_keyWindow = 0;
  unsigned m_eventState = 0;
  bool m_bHaveEventState = false;
  unsigned long m_lastTime = 0;
  unsigned long m_currentCursor = 0;
  std::string m_cursorName;
  std::unique_ptr<class X11DisplaySource> m_pDisplays;
  std::unique_ptr<XdndState> m_pDragSource;
  std::shared_ptr<X11Clipboard> m_pClipboard;
  std::vector<std::pair<unsigned long, std::vector<long>>> m_selectionNotifies;
  void takeGrab(unsigned long window);
  std::map<unsigned long, GLSurface*> m_glSurfaces;
  NativeView* m_pGrabView = nullptr;
  std::atomic<unsigned long> m_grabWindow{0};
  bool m_bGrabPending = false;
  std::atomic<bool> m_bGrabbed{false};
  std::atomic<int> m_nGrabFailures{0};
  int m_nXiOpcode = -1;
  bool m_bXiAllowed = true;
  ScrollValuators m_scroll;
  unsigned long m_nPreciseScrolls = 0;
  unsigned long m_nDeviceEvents = 0;
  unsigned long m_nWheelButtons = 0;
  unsigned long m_nEmulatedWheelButtons = 0;
};

// The keysym of a key event as the key character that UI::characterToKeyCode
// expects (function keys in the private use area); 0 when it has none.
unsigned short characterForKeysym(unsigned long keysym);
// Native modifier bits of an X event state: Control is Command, Super is
// Control, Alt is Option.
unsigned modifiersForState(unsigned state);
// The scale of a resource string's "Xft.dpi": the ratio to 96 dpi (120 dpi
// is 1.25), at least 1; 1 without it.
double scaleForResources(const char* resources);
// The smallest interface scale a setting or a limit gives.
constexpr double kMinimumScale = 0.5;
constexpr double kMaximumScale = 4.0;
// The scale of a resource scale under a limit (0: none).
double limitedScale(double resourceScale, double limit);

}  // namespace Native
}  // namespace UI
