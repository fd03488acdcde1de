#pragma once

#include "TsBase/Util/Signal.h"
#include "ui/core/Window.h"

namespace UI {

// A rotary control over an integer position between its minimum and
// maximum, turned by vertical drags.
class Knob : public Window {
 public:
  Knob(Frame* frame, Window* parent, String name, int minimum = 0, int maximum = 100);
  ~Knob() override;

  int getPosition() const { return m_nPosition; }
  int getMinimum() const { return m_nMinimum; }
  int getMaximum() const { return m_nMaximum; }
  // Clamped to the range; reports the move as the user's when it changed.
  void setPositionFromUser(int position);

  void draw(DrawContext& dc) override;
  String getTypeName() override;
  bool isAccessibilityIgnored() override;
  bool onMouseLeftPress(const Point& pt, unsigned modifiers) override;
  bool onMouseMove(const Point& pt, unsigned modifiers) override;
  bool onMouseLeftRelease(const Point& pt, unsigned modifiers) override;

  Signal<int> positionChangedByUser;

 private:
  int m_nMinimum, m_nMaximum;
  int m_nPosition;
  int m_nDragStartY = 0;
  int m_nDragStartPosition = 0;
};

}  // namespace UI
