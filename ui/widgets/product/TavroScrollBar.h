#pragma once

#include "ui/widgets/saffron/SaffronProperScrollBar.h"

namespace UI {

// The product's scroll bar: no arrows, a rounded track "Size" pixels thick
// centred across the bar with "Margin" empty pixels at both ends, and a
// rounded thumb on it, both opaque. The thumb takes the styled bar's fill
// colour and the track its track colour as they were at construction or as
// "Handle Color" and "Track Color" set them; palette changes and the colour
// overrides leave them alone.
class TavroScrollBar : public SaffronProperScrollBar {
 public:
  TavroScrollBar(Frame* frame, Window* parent, String name, Orientation orientation);
  ~TavroScrollBar() override;

  unsigned int getSize() const { return m_uSize; }
  unsigned int getMargin() const { return m_uMargin; }

  void draw(DrawContext& dc) override;
  void onPaletteChanged() override;
  Rect getStartArrowRect() override;
  Rect getEndArrowRect() override;
  Rect getTrackRect() override;

 private:
  unsigned int m_uSize = 8;
  unsigned int m_uMargin = 0;
};

}  // namespace UI
