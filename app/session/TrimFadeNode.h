#pragma once

#include <memory>

#include "TsBase/Util/Signal.h"
#include "TsBase/Util/String.h"
#include "TsBase/Util/UIGeometry.h"
#include "ui/core/Window.h"

namespace UI {

class DIBits;
class Frame;

// One draggable handle: shows its "Image" (or its "Active Image" while
// active, or a fill in its "Color" without an image) and turns a left-button
// gesture into a click, a double click or a drag. A press becomes a drag once
// the mouse has moved 2 pixels sideways. Drag positions are in frame
// coordinates; position - grabOffset is the handle's new centre.
class TrimFadeNode : public Window {
 public:
  typedef Signal<Point, Point> DragSignal;

  TrimFadeNode(Frame* frame, Window* parent, String name);
  ~TrimFadeNode() override;

  void draw(DrawContext& dc) override;
  bool onMouseLeftPress(const Point& pt, unsigned modifiers) override;
  bool onMouseLeftRelease(const Point& pt, unsigned modifiers) override;
  bool onMouseLeftDoubleClick(const Point& pt, unsigned modifiers) override;
  bool onMouseMove(const Point& pt, unsigned modifiers) override;

  // Chooses the image to show; an unchanged value does nothing.
  void setActive(bool active);
  bool isActive() const { return active; }

  DragSignal& getDragBeganSignal() { return dragBegan; }
  DragSignal& getDragMovedSignal() { return dragMoved; }
  DragSignal& getDragEndedSignal() { return dragEnded; }
  Signal<>& getClickedSignal() { return clicked; }
  Signal<>& getDoubleClickedSignal() { return doubleClicked; }

  const std::shared_ptr<DIBits>& getImage() const { return image; }
  const std::shared_ptr<DIBits>& getActiveImage() const { return activeImage; }
  bool isPressed() const { return pressed; }

 private:
  void onImageChanged(bool activeSlot);
  Point centre() const { return Point(getWidth() / 2, getHeight() / 2); }

  DragSignal dragBegan;
  DragSignal dragMoved;
  DragSignal dragEnded;
  Signal<> clicked;
  Signal<> doubleClicked;
  std::shared_ptr<DIBits> image;
  std::shared_ptr<DIBits> activeImage;
  Point grabOffset{0, 0};
  bool pressed = false;
  Point pressPoint{0, 0};
  bool clickPending = false;
  bool active = false;
};

}  // namespace UI
