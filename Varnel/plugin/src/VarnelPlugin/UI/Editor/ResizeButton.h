#pragma once

// The drag handle in the corner of the metering editor: one of two images
// (the hover one while the pointer is over the editor), the pointer's
// movement while it is dragged, and the end of the drag. It resizes
// nothing itself.
#include <memory>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/Signal.h"
#include "ui/widgets/Button.h"

namespace UI {

class DIBits;

class ResizeButton : public Button {
 public:
  // Sized to the normal image.
  ResizeButton(Frame* frame, Window* parent, String name);
  ~ResizeButton() override;

  // The image of the highlight at the handle's corner; nothing when either
  // image is missing.
  void draw(DrawContext& dc) override;
  bool onMouseLeftPress(const Point& pt, unsigned modifiers) override;
  bool onMouseMove(const Point& pt, unsigned modifiers) override;
  bool onMouseLeftRelease(const Point& pt, unsigned modifiers) override;

  // Repaints only on a change.
  void setHighlighted(bool highlighted);
  bool isHighlighted() const { return m_bHighlighted; }
  unsigned getHighlightRepaintCount() const { return m_uHighlightRepaints; }

  // The pointer's movement since the press or the last report, in frame
  // coordinates: a host that resizes the editor later has not moved the
  // handle yet, and the handle's own coordinates would count the same
  // movement again.
  Signal<Point> dragged;
  Signal<> dragEnded;

 private:
  std::shared_ptr<DIBits> m_normal;
  std::shared_ptr<DIBits> m_hover;
  checked_value<Point> m_last;  // frame coordinates, while a drag is under way
  bool m_bHighlighted = false;
  unsigned m_uHighlightRepaints = 0;
};

}  // namespace UI
