/*
 * Paints the tool tip as a black rectangle with a paler one inset by a pixel, then the text lines
 * on top. Both fitToText and draw space the lines by the font's line height plus kLineGap, so a
 * change to that step in one of them has to be made in the other.
 */
#include "ui/widgets/saffron/SaffronToolTip.h"

#include "ui/core/Canvas.h"
#include "ui/graphics/DrawContext.h"
#include "ui/graphics/Font.h"

namespace UI {

namespace {
const unsigned int kBorderColor = 0xFF000000u;
const unsigned int kBackgroundColor = 0xFFFFFFE0u;
const unsigned int kTextColor = 0xFF202020u;
const int kLineGap = 2;
}  // namespace

SaffronToolTip::SaffronToolTip(Frame* frame) : ToolTip(frame, nullptr) { addStyleClass("SaffronToolTip"); }

SaffronToolTip::~SaffronToolTip() = default;

// The font the base measures the lines in.
Font* SaffronToolTip::font() const {
  Canvas* canvas = getCanvas();
  return canvas ? canvas->getFont(fontIndex) : nullptr;
}

void SaffronToolTip::fitToText() {
  Font* f = font();
  const int step = (f ? f->getLineHeight() : 0) + kLineGap;
  // With a line height of 14 and two lines, the step is 16 and the height 34; draw then starts the
  // lines at 2 and 18.
  setFixedSize(getMaxLineWidth() + 8, step * static_cast<int>(getLineCount()) + kLineGap);
}

void SaffronToolTip::draw(DrawContext& dc) {
  const unsigned char alpha = getEffectiveAlpha();
  const int W = getWidth(), H = getHeight();
  dc.fillRect(Rect(0, W - 1, 0, H - 1), 0, kBorderColor, alpha);
  dc.fillRect(Rect(1, W - 2, 1, H - 2), 1, kBackgroundColor, alpha);
  if (getText().IsEmpty()) return;
  Font* f = font();
  if (!f) return;
  const int step = f->getLineHeight() + kLineGap;
  for (unsigned int i = 0; i < getLineCount(); ++i)
    dc.drawText(f, Point(4, static_cast<int>(i) * step + kLineGap), getLine(i), kTextColor, alpha);
}

}  // namespace UI
