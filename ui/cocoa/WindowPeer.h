#pragma once

#include <memory>
#include <set>
#include <vector>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/String.h"
#include "TsBase/Util/UIGeometry.h"

namespace UI {
class NativeCursor;

namespace Native {

class DIBSection;
class DragSource;
class NativeView;

// The windowing system's side of one native window (or of one view embedded
// in a window of another program). A platform host window owns it and turns
// what it reports into host window and frame view calls. Rectangles are
// screen pixels with y down; for an embedded view they are relative to the
// parent window.
class WindowPeer {
 public:
  virtual ~WindowPeer() = default;
  // The host window lets go: the window is hidden and reports nothing more.
  virtual void detach() = 0;

  // The windowing system's id of the window; 0 when it has none.
  virtual unsigned long getHandle() const = 0;
  virtual void setGeometry(const Rect& content) = 0;
  // The window reaches that many points above its content: a strip for a
  // menu bar that a child window covers. The view's pixels and input start
  // below it.
  virtual void setTopInset(int) {}
  // Where the window is now.
  virtual Rect getGeometry() const = 0;
  // The content on screen (for an embedded view: through its parent).
  virtual Rect getScreenRect() const = 0;
  virtual void setTitle(const String& title) = 0;
  virtual String getTitle() const = 0;
  virtual void show(bool bMakeKey) = 0;
  virtual void hide() = 0;
  virtual bool isShown() const = 0;
  virtual void orderFront(bool bMakeKey) = 0;
  virtual void orderBack() = 0;
  virtual void makeKey() = 0;
  virtual bool isKey() const = 0;
  virtual void setZoomed(bool bZoomed) = 0;
  virtual bool isZoomed() const = 0;
  virtual void setFullScreen(bool bFullScreen) = 0;
  virtual bool isFullScreen() const = 0;
  virtual void setMinimized(bool bMinimized) = 0;
  virtual void setOpacity(float f) = 0;
  virtual float getOpacity() const = 0;
  virtual double getBackingScale() const = 0;
  virtual checked_value<float> getRefreshRate() const = 0;
  // Limits of the content that the window manager applies to the user's
  // resizing; unset values are no limit. Not resizable: both are the size.
  virtual void setSizeLimits(const Size& minimum, const Size& maximum, bool bResizable) = 0;
  // A pop-up: may become key, stays above the others, works while modal.
  virtual void setPopup(bool bPopup) = 0;
  // Pointer input passes through the window to what lies below it (a tool
  // tip over the window it explains).
  virtual void setMouseTransparent(bool bTransparent) = 0;
  // Keeps the window above another host window's window.
  virtual void setTransientFor(unsigned long parentHandle, bool bUtility) = 0;
  // Shows rectangles (device pixels) of the view's pixel buffer.
  virtual void present(const DIBSection& pixels, const std::vector<Rect>& deviceRects) = 0;
  virtual void setCursor(const std::shared_ptr<NativeCursor>& cursor) = 0;
  // The native types that drops on this window may carry.
  virtual void registerDropTypes(const std::set<String>& nativeTypes) = 0;
  // Starts a drag; the source is held until the drag ended.
  virtual void startDrag(const std::shared_ptr<DragSource>& source, const std::vector<String>& nativeTypes) = 0;
};

}  // namespace Native
}  // namespace UI
