#pragma once

#include <functional>
#include <memory>
#include <utility>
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

  // ---- Display ----------------------------------------------------------
  // What draws the surface (the OpenGL view). The platform runs it from its
  // display pass when the surface is marked: by its owner, or because the
  // windowing system lost the picture (an expose).
  void setDrawHandler(std::function<void()> fn) { m_draw = std::move(fn); }
  void setNeedsDisplay(bool b) { m_bNeedsDisplay = b; }
  bool needsDisplay() const { return m_bNeedsDisplay; }
  void displayIfNeeded() {
    if (!m_bNeedsDisplay) return;
    m_bNeedsDisplay = false;
    if (m_draw) m_draw();
  }

 private:
  std::function<void()> m_draw;
  bool m_bNeedsDisplay = false;
};

}  // namespace Native
}  // namespace UI
