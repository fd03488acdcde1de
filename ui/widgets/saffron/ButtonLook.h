#pragma once

// Drawing helpers shared by the styled buttons.
#include <cmath>

#include "TsBase/Util/CheckedMath.h"
#include "TsBase/Util/String.h"
#include "TsBase/Util/UIGeometry.h"
#include "ui/core/Window.h"
#include "ui/graphics/DrawContext.h"

namespace UI {

class Font;

namespace ButtonLook {

// An alpha byte scaled by a window's effective alpha, in single precision,
// rounded to the nearest integer.
inline unsigned char scaledAlpha(unsigned alpha, unsigned char effective) {
  const float f = static_cast<float>(effective) * (1.0f / 255.0f);
  return static_cast<unsigned char>(std::lround(static_cast<float>(alpha & 0xFFu) * f));
}

// A length from an unsigned style property, held to the geometry bound that
// the property readers apply, also when code set the value.
inline int propertyLength(unsigned length) { return Util::boundLength(length); }

// An offset from a style property or a layout, bounded in the same way.
inline int propertyOffset(int offset) { return Util::boundGeometry(offset); }
inline Point propertyOffset(const Point& offset) { return Point(propertyOffset(offset.x), propertyOffset(offset.y)); }

// The colour's own alpha byte scaled by the effective alpha.
inline unsigned char colorAlpha(unsigned color, unsigned char effective) { return scaledAlpha(color >> 24, effective); }

// One line of text aligned in a box (code 0 top or left, 1 centred), then
// moved by the offset. The draw context ignores its point along a centred
// axis, so the box itself is moved.
inline void drawTextInBox(DrawContext& dc, Font* font, const Rect& box, const Point& offset, const String& text,
                          unsigned color, unsigned char alpha, int hAlign, int vAlign) {
  if (!font) return;
  const Rect moved = box.offset(propertyOffset(offset));
  dc.drawTextAligned(font, moved, Point(moved.left, moved.top), text, color, alpha, hAlign, vAlign);
}

// The canvas font of an index of the window's canvas; null without a canvas.
Font* canvasFont(const Window& window, unsigned index);

}  // namespace ButtonLook
}  // namespace UI
