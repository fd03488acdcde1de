#pragma once

// Helpers the stereo meter views share.

#include <algorithm>

#include "TsBase/Util/String.h"
#include "ui/core/Window.h"
#include "ui/graphics/DrawContext.h"

namespace UI {

class Text;

inline namespace Varnel {
namespace meter_drawing {

// Half away from zero.
inline int roundHalfAway(double v) { return static_cast<int>(v < 0.0 ? v - 0.5 : v + 0.5); }

// A palette colour, 0 (drawn opaque black) when the palette has none.
inline unsigned paletteColor(const Window& w, const char* name) {
  return w.getPaletteColor(String(name)).value_or(0u);
}

// Two one-pixel outlines, the outer one at alpha a - 205, the inner one
// inset by a pixel at alpha a - 225 (neither below 0).
inline void drawBorder(DrawContext& dc, const Window& w, unsigned char a) {
  const unsigned color = paletteColor(w, "TouchscreenPrimaryColor");
  const Rect r = w.getLocalRect();
  dc.fillRect(r, 0, color, static_cast<unsigned char>(std::max(0, int(a) - 205)));
  dc.fillRect(Rect(r.left + 1, r.right - 1, r.top + 1, r.bottom - 1), 0, color,
              static_cast<unsigned char>(std::max(0, int(a) - 225)));
}

// An auto-sized label in font 2, drawn from a cached picture.
Text* makeLabel(Frame* frame, Window* parent, const char* name, const char* text);

}  // namespace meter_drawing
}  // namespace Varnel
}  // namespace UI
