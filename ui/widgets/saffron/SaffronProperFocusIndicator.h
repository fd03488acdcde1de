#pragma once

#include "ui/core/FocusIndicator.h"

namespace UI {

// The styled focus marker, 2 pixels larger than the control on every side,
// drawn in the palette's "FocusIndicatorColor" (opaque white without one).
// Style 0 draws brackets: both sides in full with 6-pixel arms at the top
// and bottom. Style 1 draws an arrow on each side pointing at the control,
// outside the marker; so that the frame's clip and repaints reach them, the
// window of a style-1 marker reaches kArrowReachX and kArrowReachY pixels
// beyond the marker. Other styles draw nothing.
class SaffronProperFocusIndicator : public FocusIndicator {
 public:
  static const int kArrowReachX = 13;
  static const int kArrowReachY = 5;

  SaffronProperFocusIndicator(Frame* frame, Window* parent);
  ~SaffronProperFocusIndicator() override;

  void draw(DrawContext& dc) override;
  void adjustFocusRect(Rect& rect) override;

  // The marker in the window's own coordinates: the whole window, or for
  // style 1 the window less the arrows' reach.
  Rect getMarkerRect() const;
};

}  // namespace UI
