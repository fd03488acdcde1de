/*
 * Sizes and paints the marker around the focused control. adjustFocusRect enlarges the control's
 * rectangle into the window's, getMarkerRect takes the arrows' share off again, and draw works in
 * marker coordinates, so the two must add and subtract the same reach.
 */
#include "ui/widgets/saffron/SaffronProperFocusIndicator.h"

#include "ui/core/Frame.h"
#include "ui/graphics/DrawContext.h"

namespace UI {

namespace {
const int kGrow = 2;
const int kArm = 6;
const unsigned int kDefaultColor = 0xFFFFFFFFu;
}  // namespace

SaffronProperFocusIndicator::SaffronProperFocusIndicator(Frame* frame, Window* parent)
    : FocusIndicator(frame, parent) {
  addStyleClass("SaffronProperFocusIndicator");
}

SaffronProperFocusIndicator::~SaffronProperFocusIndicator() = default;

void SaffronProperFocusIndicator::adjustFocusRect(Rect& rect) {
  // A control over columns 10 to 29 gives 8 to 31, and with style 1 then -5 to 44.
  rect = Rect(rect.left - kGrow, rect.right + kGrow, rect.top - kGrow, rect.bottom + kGrow);
  // The frame sets the focused window's style right after this call.
  Window* focused = m_pFrame ? m_pFrame->getFocusWindow() : nullptr;
  // The indicator's own style may still be that of the previous control here, so the focused
  // window is asked first.
  const int style = focused ? focused->getFocusIndicatorStyle() : getStyle();
  if (style == 1)
    rect = Rect(rect.left - kArrowReachX, rect.right + kArrowReachX, rect.top - kArrowReachY,
                rect.bottom + kArrowReachY);
}

Rect SaffronProperFocusIndicator::getMarkerRect() const {
  const Rect local = getLocalRect();
  if (getStyle() != 1) return local;
  return Rect(local.left + kArrowReachX, local.right - kArrowReachX, local.top + kArrowReachY,
              local.bottom - kArrowReachY);
}

void SaffronProperFocusIndicator::draw(DrawContext& dc) {
  const unsigned int C = getPaletteColor(String("FocusIndicatorColor")).value_or(kDefaultColor);
  // The top byte of the colour is its alpha; the default colour gives 255.
  const unsigned char alpha = static_cast<unsigned char>(C >> 24);
  const Rect m = getMarkerRect();
  const int W = m.right - m.left + 1, H = m.bottom - m.top + 1;
  const auto line = [&](int x0, int y0, int x1, int y1) {
    dc.drawLine(Point(m.left + x0, m.top + y0), Point(m.left + x1, m.top + y1), C, false, alpha);
  };
  switch (getStyle()) {
    case 0:
      line(0, 0, 0, H - 1);
      line(W - 1, 0, W - 1, H - 1);
      line(0, 0, kArm - 1, 0);
      line(0, H - 1, kArm - 1, H - 1);
      line(W - kArm, 0, W - 1, 0);
      line(W - kArm, H - 1, W - 1, H - 1);
      return;
    case 1: {
      const int c = H / 2;
      // The left shaft ends 3 pixels short of the marker and starts at -13, the full kArrowReachX.
      // On the right W + 2 to W + 12 mirrors this, as the marker's last column is W - 1. The heads
      // spread 5 rows either way, which is kArrowReachY.
      line(-13, c, -3, c);
      line(-8, c - 5, -3, c);
      line(-8, c + 5, -3, c);
      line(W + 2, c, W + 12, c);
      line(W + 7, c - 5, W + 2, c);
      line(W + 7, c + 5, W + 2, c);
      return;
    }
    default:
      return;
  }
}

}  // namespace UI
