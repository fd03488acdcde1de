#pragma once

#include <memory>

#include "ui/core/ScrollBar.h"

namespace UI {

class DIBits;

// The plain skin's scroll bar. Style 0 draws arrows, track and thumb from
// the embedded images and is as thick as its arrows; style 1 is a flat
// 12-pixel bar without arrows in the palette's slider colours. Any other
// style draws nothing and has no geometry.
class SimpleScrollBar : public ScrollBar {
 public:
  enum Style { ImageLook = 0, FlatLook = 1 };

  SimpleScrollBar(Frame* frame, Window* parent, String name, Orientation orientation, int style);
  ~SimpleScrollBar() override;

  int getStyle() const { return m_nStyle; }

  void draw(DrawContext& dc) override;
  Rect getStartArrowRect() override;
  Rect getEndArrowRect() override;
  Rect getTrackRect() override;
  int getMinimumThumbLength() override;

 private:
  bool vertical() const { return getOrientation() == OrientationVertical; }
  bool hasImages() const;
  void drawImages(DrawContext& dc);
  void drawFlat(DrawContext& dc);

  const int m_nStyle;
  std::shared_ptr<DIBits> m_startArrow, m_endArrow;
  std::shared_ptr<DIBits> m_trackStart, m_trackEnd, m_trackFill;
  std::shared_ptr<DIBits> m_thumbStart, m_thumbEnd, m_thumbFill;
};

}  // namespace UI
