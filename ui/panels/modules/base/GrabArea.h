#pragma once

// The least form of the module panels' grab area: an invisible drag handle
// over one or two float parameters. The module panels' own stage replaces it.
#include <functional>

#include "TsBase/Util/Signal.h"
#include "TsBase/Util/String.h"
#include "TsBase/Util/UIGeometry.h"
#include "ui/core/Window.h"

namespace Controller {
class FloatParam;
}

namespace UI {

class GrabArea : public Window {
 public:
  // Called on every pointer move while pressed: press point and current
  // point in the parent's coordinates (the current one with the area where
  // it stands now, which the handler may have moved), the horizontal and the
  // vertical parameter.
  using DragHandler =
      std::function<void(const Point& press, const Point& current, Controller::FloatParam* horizontal,
                         Controller::FloatParam* vertical)>;

  GrabArea(Frame* frame, Window* parent, String name, DragHandler handler, Controller::FloatParam* horizontal,
           Controller::FloatParam* vertical);
  ~GrabArea() override;

  // "%1%2%3" (undo prefix, value with one decimal, units) for each axis whose
  // pointer coordinate differs between press and release.
  Signal<const String&> undoDescription;
  String horizontalUnits;
  String horizontalUndoPrefix;
  String verticalUnits;
  String verticalUndoPrefix;

  Controller::FloatParam* getHorizontalParam() const { return m_pHorizontal; }
  Controller::FloatParam* getVerticalParam() const { return m_pVertical; }
  bool isPressed() const { return m_bPressed; }
  // The area's own position in its parent when the drag began.
  const Point& getPressOrigin() const { return m_ptOrigin; }

  void draw(DrawContext& dc) override;
  // Repaints the whole parent: the parent draws what the area stands for.
  void layoutChildren() override;
  bool onMouseLeftPress(const Point& pt, unsigned modifiers) override;
  bool onMouseMove(const Point& pt, unsigned modifiers) override;
  bool onMouseLeftRelease(const Point& pt, unsigned modifiers) override;

 private:
  DragHandler m_handler;
  Controller::FloatParam* m_pHorizontal;
  Controller::FloatParam* m_pVertical;
  Point inParent(const Point& pt) const;

  Point m_ptPress;
  Point m_ptOrigin;
  bool m_bPressed = false;
};

}  // namespace UI
