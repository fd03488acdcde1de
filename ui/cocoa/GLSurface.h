#pragma once

#include <memory>
#include <vector>

#include "TsBase/Util/UIGeometry.h"

namespace UI {
namespace Native {

class NativeView;

// An OpenGL drawable of the windowing system over a rectangle of a view: a
// child window of the view's window with a context of its own. Made by the
// platform (createGLSurface) when the display offers a matching visual;
// OpenGL views fall back to an off-screen context otherwise.
class GLSurface {
 public:
  virtual ~GLSurface() = default;
  // The rectangle in the view, in points, origin at the top left.
  virtual void setRect(const Rect& r) = 0;
  virtual Rect getRect() const = 0;
  virtual bool makeCurrent() = 0;
  virtual bool isCurrent() const = 0;
  // Shows the back buffer.
  virtual void swapBuffers() = 0;
  virtual void setSwapInterval(int interval) = 0;
  // Whether the visual has the multisample buffers that were asked for.
  virtual bool isMultisampled() const = 0;
  // The windowing system's id of the child window.
  virtual unsigned long getHandle() const = 0;
};

}  // namespace Native
}  // namespace UI
