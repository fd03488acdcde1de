/*
 * Draws a scroll bar either flat, as two rounded rectangles, or from eight images; with another
 * style it draws nothing and its areas are empty. The constructor fixes the thickness and loads
 * the images for the orientation. The rectangle methods give the geometry, and drawing places the
 * thumb in it from getThumbOffset and getThumbLengthPixels.
 */
#include "ui/widgets/simple/SimpleScrollBar.h"

#include <algorithm>

#include "ui/graphics/DIBits.h"
#include "ui/graphics/DrawContext.h"
#include "ui/widgets/simple/SkinParts.h"

namespace UI {

namespace {

// Leaves a track of 6 pixels across: the last column is 11, and getTrackRect takes columns 3 to 8.
const int kFlatThickness = 12;
const int kFlatMinimumThumb = 12;
const unsigned int kFlatTrackColor = 0xFFD5D5D5u;
const unsigned int kFlatThumbColor = 0xFF7F7F7Fu;

using skin::heightOf;
using skin::widthOf;

// Edges are inclusive, so a right edge one less than the left means a width of 0.
const Rect kEmpty(0, -1, 0, -1);

}  // namespace

SimpleScrollBar::SimpleScrollBar(Frame* frame, Window* parent, String name, Orientation orientation, int style)
    : ScrollBar(frame, parent, std::move(name), orientation), m_nStyle(style) {
  if (style == FlatLook) {
    if (vertical())
      setFixedWidth(kFlatThickness);
    else
      setFixedHeight(kFlatThickness);
  } else if (style == ImageLook) {
    const bool v = vertical();
    m_startArrow = skin::loadImage(v ? "ScrollBar_ArrowUp" : "ScrollBar_ArrowLeft");
    m_endArrow = skin::loadImage(v ? "ScrollBar_ArrowDown" : "ScrollBar_ArrowRight");
    m_trackStart = skin::loadImage(v ? "ScrollBar_TrackTop" : "ScrollBar_TrackLeft");
    m_trackEnd = skin::loadImage(v ? "ScrollBar_TrackBottom" : "ScrollBar_TrackRight");
    m_trackFill = skin::loadImage(v ? "ScrollBar_TrackVFill" : "ScrollBar_TrackHFill");
    m_thumbStart = skin::loadImage(v ? "ScrollBar_ThumbTop" : "ScrollBar_ThumbLeft");
    m_thumbEnd = skin::loadImage(v ? "ScrollBar_ThumbBottom" : "ScrollBar_ThumbRight");
    m_thumbFill = skin::loadImage(v ? "ScrollBar_ThumbVFill" : "ScrollBar_ThumbHFill");
    // The start arrow's image decides the thickness, so it has to be loaded by now.
    if (v)
      setFixedWidth(widthOf(m_startArrow));
    else
      setFixedHeight(heightOf(m_startArrow));
  }
}

SimpleScrollBar::~SimpleScrollBar() = default;

// drawImages dereferences all eight, so a single missing image keeps the whole bar from being
// drawn.
bool SimpleScrollBar::hasImages() const {
  return m_startArrow && m_endArrow && m_trackStart && m_trackEnd && m_trackFill && m_thumbStart && m_thumbEnd &&
         m_thumbFill;
}

Rect SimpleScrollBar::getStartArrowRect() {
  if (m_nStyle != ImageLook) return kEmpty;
  return Rect(0, widthOf(m_startArrow) - 1, 0, heightOf(m_startArrow) - 1);
}

Rect SimpleScrollBar::getEndArrowRect() {
  if (m_nStyle != ImageLook) return kEmpty;
  const int W = getWidth() - 1, H = getHeight() - 1;
  const int bw = widthOf(m_endArrow), bh = heightOf(m_endArrow);
  // With a height of 100 and an arrow 15 high this gives rows 85 to 99, flush with the end.
  if (vertical()) return Rect(0, bw - 1, H - bh + 1, H);
  return Rect(W - bw + 1, W, 0, bh - 1);
}

Rect SimpleScrollBar::getTrackRect() {
  const int W = getWidth() - 1, H = getHeight() - 1;
  if (m_nStyle == FlatLook) return vertical() ? Rect(3, W - 3, 2, H - 2) : Rect(2, W - 2, 3, H - 3);
  if (m_nStyle != ImageLook) return kEmpty;
  // The range the thumb moves in, 4 pixels away from each arrow. For a height of 100 and arrows of
  // 15 it is rows 19 to 80.
  if (vertical()) return Rect(0, W, heightOf(m_startArrow) + 4, H - heightOf(m_endArrow) - 4);
  return Rect(widthOf(m_startArrow) + 4, W - widthOf(m_endArrow) - 4, 0, H);
}

int SimpleScrollBar::getMinimumThumbLength() {
  if (m_nStyle == FlatLook) return kFlatMinimumThumb;
  if (m_nStyle != ImageLook) return 0;
  // Long enough for both end pieces, so they do not overlap even when nothing is left for the fill
  // between them.
  if (vertical()) return heightOf(m_thumbStart) + heightOf(m_thumbEnd);
  return widthOf(m_thumbStart) + widthOf(m_thumbEnd);
}

void SimpleScrollBar::draw(DrawContext& dc) {
  if (m_nStyle == ImageLook)
    drawImages(dc);
  else if (m_nStyle == FlatLook)
    drawFlat(dc);
}

void SimpleScrollBar::drawImages(DrawContext& dc) {
  if (!hasImages()) return;
  const unsigned char alpha = getEffectiveAlpha();
  const int W = getWidth() - 1, H = getHeight() - 1;
  dc.drawDIBits(m_startArrow.get(), m_startArrow->getRect(), Point(0, 0), alpha);
  const Point endAt = vertical() ? Point(0, H + 1 - m_endArrow->getHeight()) : Point(W + 1 - m_endArrow->getWidth(), 0);
  dc.drawDIBits(m_endArrow.get(), m_endArrow->getRect(), endAt, alpha);

  const Rect track = getTrackRect();
  // The track is painted 3 pixels longer at both ends than the thumb can travel. In the example of
  // rows 19 to 80 it covers 16 to 83, which leaves one row free next to each arrow.
  const Rect extended = vertical() ? Rect(track.left, track.right, track.top - 3, track.bottom + 3)
                                   : Rect(track.left - 3, track.right + 3, track.top, track.bottom);
  skin::drawPieces(dc, extended, *m_trackStart, *m_trackFill, *m_trackEnd, alpha, vertical());

  const int p = getThumbOffset(), n = getThumbLengthPixels();
  if (!isScrollable() || n <= 0) return;
  // The offset counts from the start of the track, so the rectangle is moved there. An offset of
  // 10 and a length of 20 give rows 10 to 29, and 29 to 48 with the track starting at 19.
  const Rect thumb = (vertical() ? Rect(2, W - 2, p, p + n - 1) : Rect(p, p + n - 1, 2, H - 2))
                         .offset(track.left, track.top);
  // Slightly more opaque than the track. The cap matters because 240 + 30 = 270 would wrap to 14
  // in the cast.
  const unsigned char thumbAlpha = static_cast<unsigned char>(std::min(255, alpha + 30));
  skin::drawPieces(dc, thumb, *m_thumbStart, *m_thumbFill, *m_thumbEnd, thumbAlpha, vertical());
}

void SimpleScrollBar::drawFlat(DrawContext& dc) {
  const unsigned char alpha = getEffectiveAlpha();
  // The palette comes first; the constants apply only where it has no such colour.
  const unsigned int trackColor = getPaletteColor(String("SliderColor")).value_or(kFlatTrackColor);
  const unsigned int thumbColor = getPaletteColor(String("SliderHandleColor")).value_or(kFlatThumbColor);
  dc.drawRoundRect(getTrackRect(), 3, 1, trackColor, alpha);
  const int p = getThumbOffset(), n = getThumbLengthPixels();
  // The track is already drawn at this point, so a bar with nothing to scroll shows it without a
  // thumb.
  if (!isScrollable() || n <= 0) return;
  const int W = getWidth() - 1, H = getHeight() - 1;
  // The 2 is where the flat track starts. An offset of 10 and a length of 20 cover 12 to 31, which
  // is 20 pixels.
  const Rect thumb = vertical() ? Rect(3, W - 3, p + 2, p + n + 1) : Rect(p + 2, p + n + 1, 3, H - 3);
  dc.drawRoundRect(thumb, 3, 1, thumbColor, alpha);
}

}  // namespace UI
