#pragma once

#include <functional>
#include <memory>
#include <set>
#include <vector>

#include <boost/function.hpp>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/Object.h"
#include "TsBase/Util/Path.h"
#include "TsBase/Util/Signal.h"
#include "TsBase/Util/String.h"
#include "TsBase/Util/UIGeometry.h"
#include "ui/cocoa/Drag.h"
#include "ui/cocoa/HostWindowStyle.h"
#include "ui/cocoa/KeyboardMessageHandler.h"
#include "ui/cocoa/NativeView.h"

namespace Util {
class ConfigFile;
}

namespace UI {
class Canvas;
class CanvasUICodeToken;
class DrawContext;
class Frame;
class KeyboardMessageHandler;
class SimpleTimer;

namespace Native {

class DIBSection;
class Menu;

// The platform-neutral half of the native window that shows one frame. It
// owns the frame, its draw context, its menu and its idle timer; it keeps
// the window's rectangles, style, size limits and states, stores the
// geometry in the preferences store, and carries the signals of close
// requests, key status, moves, full screen and file drags. Main thread only.
class HostWindow : public Object {
 public:
  using CustomEventHandler = boost::function<unsigned long(unsigned long id, unsigned long pointer)>;
  using CustomEventCallback = unsigned long (*)(void* pUserData, unsigned long id, unsigned long pointer);

  Signal<> fullScreenChanged;
  Signal<HostWindow*> destroying;
  Signal<> closeRequested;
  Signal<HostWindow*> closing;
  Signal<> becameKey;
  Signal<> resignedKey;
  Signal<> moved;
  Signal<const std::vector<String>&> filesDropped;
  Signal<const Point&> fileDragOver;
  Signal<> fileDragExited;
  // The frame's pixels went to the screen (after each paint).
  Signal<> painted;

  ~HostWindow() override;

  // ---- Virtual operations -------------------------------------------------
  virtual void close() = 0;
  virtual double getBackingScaleFactor() const = 0;
  virtual bool isMouseInside() const;
  virtual void closeLater() = 0;
  // The frame painted into its native view, or was attached to one.
  virtual void onFramePainted() = 0;
  // A frame rectangle needs display.
  virtual void invalidateRect(const Rect& frameRect);
  virtual String getTitle() const = 0;
  virtual void setTitle(const String& title, bool bDocumentEdited) = 0;
  virtual void setRepresentedFile(const Util::FilePath& path);
  virtual void setParentView(NativeView* pView);
  virtual void setResizable(bool bResizable, bool bForce) = 0;
  virtual void orderFront() = 0;
  virtual checked_value<float> getDisplayRefreshRate() const = 0;
  // Screen pixels, y down; the outer rectangle.
  virtual void setFrameRect(int x, int y, int nWidth, int nHeight) = 0;
  virtual Rect getNativeFrameRect() const = 0;
  virtual Rect getFrameRect() const = 0;
  virtual Point getNativeTopLeft() const = 0;
  virtual Point getPosition() const = 0;
  virtual bool isZoomed() const { return m_bMaximized; }
  virtual void setZoomed(bool bZoomed) = 0;
  virtual void miniaturize() = 0;
  virtual void deminiaturize() = 0;
  virtual void toggleFullScreen() {}
  virtual bool isFullScreen() const { return false; }
  virtual void show(bool bMakeKey) = 0;
  virtual void hide() = 0;
  virtual void bringToFront(bool bShowFirst, bool bActivate) = 0;
  virtual void sendToBack(bool bShowFirst, bool bMakeKey) = 0;
  virtual bool isMainWindow() const = 0;
  virtual void setCustomEventHandler(CustomEventHandler handler, std::vector<unsigned int> ids) = 0;
  virtual void setCustomEventCallback(CustomEventCallback callback, void* pUserData,
                                      std::vector<unsigned int> ids) = 0;
  virtual void registerFileDrops() = 0;
  virtual void dragFile(const String& path, const Point& screenPoint, const std::shared_ptr<DIBSection>& image,
                        const Point& hotSpot) = 0;
  // The drag types the frame's windows accept, replacing those given before;
  // the file list type among them registers the window's file drops, as
  // registerFileDrops does, for good.
  virtual void registerDragTypes(const std::set<String>& types) = 0;
  virtual void startDrag(const std::shared_ptr<DragSource>& source) = 0;
  virtual void setAccessible(bool bAccessible) { m_bAccessible = bAccessible; }
  virtual bool isAccessible() const { return m_bAccessible; }
  // Handed by the frame to its draw context when it presents a paint.
  virtual void* getPresentTarget() const { return nullptr; }
  // The window's menu was made, or its menu-bar menus changed.
  virtual void menuBarChanged() {}

  // ---- Opening ----------------------------------------------------------------
  // Opens the native window at the given outer rectangle. Nothing without a
  // frame or when a native view exists.
  void open(NativeView* pNativeParent, NativeView* pHostView, const String& title, const Rect& frameRect,
            bool bMaximized, bool bShow, const HostWindowStyle& style, bool bFitToDisplay);
  // As open, with the rectangle and the maximised state from the
  // preferences when they hold a valid geometry. Without a preferences
  // store it opens at the given rectangle.
  void openWithSavedGeometry(NativeView* pNativeParent, NativeView* pHostView, const String& title,
                             const Rect& frameRect, bool bMaximized, bool bShow, const HostWindowStyle& style,
                             bool bPositionOnly, bool bFitToDisplay);
  // Corrects the content rectangle to the size limits (after a frame change).
  void applyMinimumSize();
  // Meant for closeRequested: keeps the window open.
  void cancelClose() { m_bCloseVetoed = true; }
  // The close protocol of a user's request: answers whether the native
  // close may go on.
  bool requestClose();

  void setFrame(Frame* pFrame);
  void setCodeToken(const std::shared_ptr<CanvasUICodeToken>& token);
  void setContentSize(const Size& size);
  // Moves the window's outer rectangle to that size centred on (x, y);
  // nothing for a size below 1 or when the rectangle would not change.
  void centreAt(int x, int y, int width, int height);
  void setVisible(bool bVisible, bool bFlagOnly);
  Menu* getMenu();
  bool hasMenu() const { return m_pMenu != nullptr; }
  void startIdleTimer(int nMs);
  void restartIdleTimer(int nMs);
  // Run by each firing of the idle timer after the canvas tick (a firing
  // that falls due while the previous one still runs is skipped).
  void setIdleCallback(std::function<void()> callback) { m_idleCallback = std::move(callback); }
  bool hasIdleCallback() const { return static_cast<bool>(m_idleCallback); }
  void setKeyForwardTarget(NativeView* pView) { m_pKeyForwardTarget = pView; }
  NativeView* getKeyForwardTarget() const { return m_pKeyForwardTarget; }

  // ---- Accessors --------------------------------------------------------------
  Frame* getFrame() const { return m_pFrame.get(); }
  Canvas* getCanvas() const { return m_pCanvas; }
  NativeView* getNativeView() const { return m_pNativeView; }
  DrawContext* getDrawContext() const { return m_pDrawContext.get(); }
  const std::shared_ptr<CanvasUICodeToken>& getCodeToken() const { return m_codeToken; }
  const std::shared_ptr<Util::ConfigFile>& getConfigFile() const { return m_config; }
  bool isVisible() const { return m_bVisible; }
  bool isClosePending() const { return m_bClosePending; }
  void setClosePending(bool b) { m_bClosePending = b; }
  void setCloseHandledByShell(bool b) { m_bCloseHandledByShell = b; }
  bool isCloseHandledByShell() const { return m_bCloseHandledByShell; }
  bool hasOwnWindow() const { return m_bHasOwnWindow; }
  const String& getStoredTitle() const { return m_title; }
  const HostWindowStyle& getStyle() const { return m_style; }
  Rect getContentRect() const { return m_contentRect; }
  bool savesGeometry() const { return m_bSaveGeometry; }
  checked_value<unsigned int> getIdleInterval() const { return m_idleInterval; }
  SimpleTimer* getIdleTimer() const { return m_pIdleTimer.get(); }
  bool areFileDropsRegistered() const { return m_bFileDropsRegistered; }

  void setMinWidth(checked_value<int> w) { m_minWidth = w; }
  void setMinHeight(checked_value<int> h) { m_minHeight = h; }
  void setMaxWidth(checked_value<int> w) { m_maxWidth = w; }
  void setMaxHeight(checked_value<int> h) { m_maxHeight = h; }
  checked_value<int> getMinWidth() const { return m_minWidth; }
  checked_value<int> getMinHeight() const { return m_minHeight; }
  checked_value<int> getMaxWidth() const { return m_maxWidth; }
  checked_value<int> getMaxHeight() const { return m_maxHeight; }

  void setKeyHandlers(KeyboardMessageHandler* pBefore, KeyboardMessageHandler* pAfter) {
    m_pKeyHandlerBefore = pBefore;
    m_pKeyHandlerAfter = pAfter;
  }
  KeyboardMessageHandler* getKeyHandlerBefore() const { return m_pKeyHandlerBefore; }
  KeyboardMessageHandler* getKeyHandlerAfter() const { return m_pKeyHandlerAfter; }

  // The handler a custom event runs: the handler function, or else the plain
  // callback with its user data; answers 0 when neither is set.
  unsigned long runCustomEvent(unsigned long id, unsigned long pointer);
  const std::vector<unsigned int>& getCustomEventIds() const { return m_customEventIds; }

  // The preference key "HostWindowGeometry/<name>.<what>".
  static String geometryKey(const String& name, const char* what);
  // Content limits applied to a size, per axis: minimum first, then maximum.
  Size clampToLimits(const Size& size) const;

 protected:
  HostWindow(Canvas* pCanvas, const String& name, Frame* pFrame, std::shared_ptr<Util::ConfigFile> config);

  virtual void createNativeWindow(NativeView* pNativeParent, NativeView* pHostView, const String& title) = 0;
  virtual void destroy(bool bCloseWindow) = 0;
  virtual void updateGeometryFromNative() = 0;
  virtual void syncContentSize() = 0;
  virtual void onNativeWindowDestroyed() = 0;

  // The platform-independent part of the teardown.
  void destroyNativeWindow();
  // Attaches the frame to the current view and draw context.
  void attachFrame();
  void onIdleTimer();
  // The content rectangle corrected to the limits; true when it changed.
  bool limitContentRect(Rect& content) const;

  Canvas* m_pCanvas;
  std::shared_ptr<Util::ConfigFile> m_config;
  std::shared_ptr<CanvasUICodeToken> m_codeToken;
  bool m_bFileDropsRegistered = false;
  bool m_bHasOwnWindow = false;
  NativeView* m_pNativeView = nullptr;
  bool m_bCloseVetoed = false;
  bool m_bClosePending = false;
  bool m_bCloseHandledByShell = false;
  bool m_bApplyingMinimumSize = false;
  std::unique_ptr<DrawContext> m_pDrawContext;
  std::unique_ptr<Frame> m_pFrame;
  std::unique_ptr<Menu> m_pMenu;
  bool m_bVisible = false;
  bool m_bMaximized = false;
  bool m_bSaveGeometry = false;
  HostWindowStyle m_style;
  Rect m_frameRect = Rect(0, -1, 0, -1);
  Rect m_contentRect = Rect(0, -1, 0, -1);
  bool m_bAccessible = true;
  checked_value<int> m_minWidth, m_minHeight, m_maxWidth, m_maxHeight;
  std::unique_ptr<SimpleTimer> m_pIdleTimer;
  std::function<void()> m_idleCallback;
  checked_value<unsigned int> m_idleInterval;
  KeyboardMessageHandler* m_pKeyHandlerBefore = nullptr;
  KeyboardMessageHandler* m_pKeyHandlerAfter = nullptr;
  NativeView* m_pKeyForwardTarget = nullptr;
  CustomEventHandler m_customEventHandler;
  CustomEventCallback m_customEventCallback = nullptr;
  void* m_pCustomEventUserData = nullptr;
  std::vector<unsigned int> m_customEventIds;
  String m_title;
};

}  // namespace Native
}  // namespace UI
