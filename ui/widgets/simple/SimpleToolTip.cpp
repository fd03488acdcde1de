/*
 * Sizes and paints a box of text lines; fitToText and draw must use the same font and line step,
 * or the text no longer fits its box.
 */
#include "ui/widgets/simple/SimpleToolTip.h"

#include "ui/core/Canvas.h"
#include "ui/graphics/DrawContext.h"
#include "ui/graphics/Font.h"

namespace UI {

namespace {
Font* firstFont(Window* window) {
  Canvas* canvas = window->getCanvas();
  return canvas ? canvas->getFont(checked_value<unsigned int>(0u)) : nullptr;
}
}  // namespace

SimpleToolTip::SimpleToolTip(Frame* frame) : ToolTip(frame, nullptr) { addStyleClass("SimpleToolTip"); }

SimpleToolTip::~SimpleToolTip() = default;

void SimpleToolTip::fitToText() {
  Font* font = firstFont(this);
  // With a font height of 12, three lines need 14 * 3 + 2 = 44 pixels; without a font the step is
  // 2.
  const int lineHeight = (font ? font->getLineHeight() : 0) + 2;
  setFixedSize(getMaxLineWidth() + 8, lineHeight * static_cast<int>(getLineCount()) + 2);
}

void SimpleToolTip::draw(DrawContext& dc) {
  const unsigned char alpha = getEffectiveAlpha();
  const Rect r = getLocalRect();
  dc.fillRect(r, 0, 0xFF000000u, alpha);
  // Inset by one pixel on each side, so the black fill beneath stays visible as the outline.
  dc.fillRect(Rect(r.left + 1, r.right - 1, r.top + 1, r.bottom - 1), 1, 0xFFFFFFE0u, alpha);
  if (getText().IsEmpty()) return;
  Font* font = firstFont(this);
  if (!font) return;
  const int step = font->getLineHeight() + 2;
  for (unsigned int i = 0; i < getLineCount(); ++i)
    dc.drawText(font, Point(4, 2 + static_cast<int>(i) * step), getLine(i), 0xFF202020u, alpha);
}

}  // namespace UI
