#pragma once

#include <algorithm>
#include <cmath>

#include "TsBase/Util/UIGeometry.h"

// Rectangle and coordinate arithmetic of the pixel kernels and draw contexts.
namespace UI {
namespace Gfx {

// Half away from zero, in single precision.
inline int roundHalfAway(float v) { return static_cast<int>(v >= 0.0f ? v + 0.5f : v - 0.5f); }

inline bool isEmpty(const Rect& r) { return r.right < r.left || r.bottom < r.top; }
inline int width(const Rect& r) { return r.right - r.left + 1; }
inline int height(const Rect& r) { return r.bottom - r.top + 1; }

inline Rect intersect(const Rect& a, const Rect& b) { return Rect::intersect(a, b); }

inline Rect offset(const Rect& r, const Point& p) {
  return Rect(r.left + p.x, r.right + p.x, r.top + p.y, r.bottom + p.y);
}

// A logical rectangle in a space scaled by x; a factor that is not a number
// gives an empty rectangle.
inline Rect scaled(const Rect& r, float x) {
  if (std::isnan(x)) return Rect(0, -1, 0, -1);
  return Rect::scaled(r, x);
}

inline Rect sizeRect(int w, int h) { return Rect(0, w - 1, 0, h - 1); }

}  // namespace Gfx
}  // namespace UI
