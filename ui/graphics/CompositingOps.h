#pragma once

#include <cstdint>

namespace UI {

// Compositing modes of the anti-aliased renderer.
enum CompOp {
  CompOpClear = 0,
  CompOpSrc,
  CompOpDst,
  CompOpSrcOver,
  CompOpDstOver,
  CompOpSrcIn,
  CompOpDstIn,
  CompOpSrcOut,
  CompOpDstOut,
  CompOpSrcAtop,
  CompOpDstAtop,
  CompOpXor,
  CompOpPlus,
  CompOpMinus,
  CompOpMultiply,
  CompOpScreen,
  CompOpOverlay,
  CompOpDarken,
  CompOpLighten,
  CompOpColorDodge,
  CompOpColorBurn,
  CompOpHardLight,
  CompOpSoftLight,
  CompOpDifference,
  CompOpExclusion,
  CompOpContrast,
  // Straight-alpha source-over.
  CompOpStraightOver = 26,
  CompOpMaxAlpha = 27,
};

// Composites the straight colour (r, g, b, a) with coverage `cover` onto one
// pixel of bytes B, G, R, A by mode `op`. Modes 0-25 take the colour
// premultiplied ((c * a + 255) >> 8); modes above 27 leave the pixel.
void compositePixel(int op, uint8_t* bgra, unsigned r, unsigned g, unsigned b, unsigned a, unsigned cover);

}  // namespace UI
