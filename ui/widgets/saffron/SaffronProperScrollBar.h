#pragma once

#include <memory>

#include "TsBase/Util/CheckedValue.h"
#include "ui/core/ScrollBar.h"

namespace UI {

class DIBits;

// The styled scroll bar: 16 pixels across, an outlined arrow box at each
// end, the track between them two pixels in, and an outlined thumb with
// three grip lines. Colours come from the palette ("ScrollBarArrowColor",
// "ScrollBarFillColor", "ScrollBarOutlineColor", "ScrollBarTrackColor");
// fill, outline and track can be overridden per bar. The arrow masks are
// tinted copies of the cached images, so bars never recolour each other.
class SaffronProperScrollBar : public ScrollBar {
 public:
  SaffronProperScrollBar(Frame* frame, Window* parent, String name, Orientation orientation);
  ~SaffronProperScrollBar() override;

  // An unset colour returns that part to its palette colour.
  void setFillColor(checked_value<unsigned int> color);
  void setOutlineColor(checked_value<unsigned int> color);
  void setTrackColor(checked_value<unsigned int> color);

  void draw(DrawContext& dc) override;
  void onPaletteChanged() override;
  Rect getStartArrowRect() override;
  Rect getEndArrowRect() override;
  Rect getTrackRect() override;
  int getMinimumThumbLength() override;

  // The colours read from the palette (or set by "Handle Color" and
  // "Track Color"), without the overrides.
  unsigned int getPaletteFillColor() const { return m_uFillColor; }
  unsigned int getPaletteTrackColor() const { return m_uTrackColor; }
  unsigned int getArrowColor() const { return m_uArrowColor; }
  unsigned int getOutlineColor() const { return m_uOutlineColor; }
  // The tinted arrow images this bar draws.
  const std::shared_ptr<DIBits>& getStartArrowImage() const { return m_startArrow; }
  const std::shared_ptr<DIBits>& getEndArrowImage() const { return m_endArrow; }

 protected:
  bool vertical() const { return getOrientation() == OrientationVertical; }
  // The bar's length along its axis.
  int length() const { return vertical() ? getHeight() : getWidth(); }

 private:
  unsigned int m_uFillColor = 0;
  unsigned int m_uArrowColor = 0;
  unsigned int m_uOutlineColor = 0;
  unsigned int m_uTrackColor = 0;
  checked_value<unsigned int> m_fillOverride;
  checked_value<unsigned int> m_outlineOverride;
  checked_value<unsigned int> m_trackOverride;
  // The shared images of the cache, kept untouched, and this bar's copies.
  std::shared_ptr<DIBits> m_startArrowSource, m_endArrowSource;
  std::shared_ptr<DIBits> m_startArrow, m_endArrow;
};

}  // namespace UI
