#pragma once

#include "ui/core/Window.h"

namespace UI {

// An invisible window over an area that hands its mouse events to a target,
// the point moved by offset + extraOffset. A Shift-left press or double
// click is left to the windows below. The target must outlive the proxy, or
// the proxy forwards nothing once the target is gone.
class MouseProxyWindow : public Window {
 public:
  MouseProxyWindow(Frame* frame, Window* parent, Window* target);
  ~MouseProxyWindow() override;

  Window* getTarget() const { return m_pTarget; }

  void draw(DrawContext&) override {}
  bool onMouseLeftPress(const Point& pt, unsigned modifiers) override;
  bool onMouseLeftRelease(const Point& pt, unsigned modifiers) override;
  bool onMouseLeftDoubleClick(const Point& pt, unsigned modifiers) override;
  bool onMouseRightPress(const Point& pt, unsigned modifiers) override;
  bool onMouseRightRelease(const Point& pt, unsigned modifiers) override;
  bool onMouseRightDoubleClick(const Point& pt, unsigned modifiers) override;
  bool onMouseMove(const Point& pt, unsigned modifiers) override;
  bool onMouseWheel(const Point& pt, int delta, unsigned modifiers) override;

  Point offset;
  Point extraOffset;

 private:
  Point toTarget(const Point& pt) const { return offset + pt + extraOffset; }

  Window* m_pTarget;
};

}  // namespace UI
