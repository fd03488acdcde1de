#pragma once

#include <functional>
#include <memory>
#include <set>
#include <vector>

#include "ui/cocoa/FrameView.h"
#include "ui/cocoa/HostWindow.h"

namespace UI {
namespace Native {

class WindowPeer;

// The host window of this system's backends: a frame view in a native window
// of its own, or embedded in a window of another program, with the
// windowing system's work done by a window peer (X11 or headless). It is
// also the window's delegate: the peer reports close requests, resizes,
// moves, key changes and full screen to it.
class PlatformHostWindow : public HostWindow, private FrameViewDelegate {
 public:
  using DrawContextFactory = std::function<std::unique_ptr<DrawContext>(const String& name)>;

  PlatformHostWindow(Canvas* pCanvas, const String& name, Frame* pFrame, std::shared_ptr<Util::ConfigFile> config);
  ~PlatformHostWindow() override;

  void close() override;
  double getBackingScaleFactor() const override;
  bool isMouseInside() const override;
  void closeLater() override;
  void onFramePainted() override;
  void invalidateRect(const Rect& frameRect) override;
  String getTitle() const override;
  void setTitle(const String& title, bool bDocumentEdited) override;
  void setRepresentedFile(const Util::FilePath& path) override;
  void setParentView(NativeView* pView) override;
  void setResizable(bool bResizable, bool bForce) override;
  void orderFront() override;
  checked_value<float> getDisplayRefreshRate() const override;
  void setFrameRect(int x, int y, int nWidth, int nHeight) override;
  Rect getNativeFrameRect() const override;
  Rect getFrameRect() const override { return m_frameRect; }
  Point getNativeTopLeft() const override;
  Point getPosition() const override;
  bool isZoomed() const override;
  void setZoomed(bool bZoomed) override;
  void miniaturize() override;
  void deminiaturize() override;
  void toggleFullScreen() override;
  bool isFullScreen() const override;
  void show(bool bMakeKey) override;
  void hide() override;
  void bringToFront(bool bShowFirst, bool bActivate) override;
  void sendToBack(bool bShowFirst, bool bMakeKey) override;
  bool isMainWindow() const override;
  void setCustomEventHandler(CustomEventHandler handler, std::vector<unsigned int> ids) override;
  void setCustomEventCallback(CustomEventCallback callback, void* pUserData, std::vector<unsigned int> ids) override;
  void registerFileDrops() override;
  void dragFile(const String& path, const Point& screenPoint, const std::shared_ptr<DIBSection>& image,
                const Point& hotSpot) override;
  void registerDragTypes(const std::set<String>& types) override;
  void startDrag(const std::shared_ptr<DragSource>& source) override;
  void menuBarChanged() override;
  // The menu bar of an own window with a menu: a window embedded in the top
  // strip of the native window, above the frame; null otherwise.
  PlatformHostWindow* getMenuBarHost() const { return m_pMenuBarHost.get(); }

  FrameView* getFrameView() const { return m_pView.get(); }
  WindowPeer* getPeer() const { return m_pPeer.get(); }
  const std::set<String>& getRegisteredDragTypes() const { return m_dragTypes; }
  NativeView* getParentView() const { return m_pParentView; }
  const Util::FilePath& getRepresentedFile() const { return m_representedFile; }
  bool isDocumentEdited() const { return m_bDocumentEdited; }
  // Makes the draw contexts of later native windows (tests draw into their own).
  void setDrawContextFactory(DrawContextFactory factory) { m_contextFactory = std::move(factory); }

  // ---- What the windowing system reports ----------------------------------
  // The user asks to close: the close protocol; true when the window may close.
  bool windowShouldClose();
  // The window closes: the teardown.
  void windowWillClose();
  // The content size to use for a size the user drags to.
  Size windowWillResize(const Size& proposedContent) const;
  void windowDidResize() { updateGeometryFromNative(); }
  void windowDidMove();
  void windowDidBecomeKey();
  void windowDidResignKey();
  void windowDidEnterFullScreen();
  void windowDidExitFullScreen();
  // A key that the window got: sent on to the key forward target's window
  // when it is another window (answers true then).
  bool forwardKeyEvent(bool bDown, const NativeKeyEvent& e);
  // A key down that the view did not handle: the window's menu may have it.
  bool performKeyEquivalent(const NativeKeyEvent& e);

  // The host windows that have a native view, in the order they were made.
  static const std::vector<PlatformHostWindow*>& liveHostWindows();
  static PlatformHostWindow* findByHandle(unsigned long handle);
  // Whether the view belongs to a live host window (custom events check it).
  static bool isLiveView(const NativeView* pView);

 protected:
  void createNativeWindow(NativeView* pNativeParent, NativeView* pHostView, const String& title) override;
  void destroy(bool bCloseWindow) override;
  void updateGeometryFromNative() override;
  void syncContentSize() override;
  void onNativeWindowDestroyed() override {}

 private:
  // FrameViewDelegate
  std::shared_ptr<CanvasUICodeToken> getCodeToken() override { return m_viewToken; }
  Frame* getFrameOfView() override { return HostWindow::getFrame(); }
  HostWindow* getHostWindowOfView() override { return this; }
  void frameViewDidResize(FrameView* pView) override;
  void frameViewWillDeallocate(FrameView* pView) override;

  void applyParentLevel();
  void placeMenuBar();
  void publishDropTypes();
  void applySizeLimits();

  std::unique_ptr<FrameView> m_pView;
  std::unique_ptr<WindowPeer> m_pPeer;
  std::shared_ptr<CanvasUICodeToken> m_viewToken;
  std::set<String> m_dragTypes;
  NativeView* m_pParentView = nullptr;
  Util::FilePath m_representedFile;
  bool m_bDocumentEdited = false;
  bool m_bSyncing = false;
  DrawContextFactory m_contextFactory;
  std::unique_ptr<ForeignView> m_pMenuBarParent;
  std::unique_ptr<PlatformHostWindow> m_pMenuBarHost;
};

}  // namespace Native
}  // namespace UI
