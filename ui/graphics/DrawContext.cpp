/*
 * Draws a dotted line through the context's own setPixel, and turns stroke width, contrast and
 * size into exponents near 1.
 */
#include "ui/graphics/DrawContext.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace UI {

void DrawContext::drawDottedLine(bool vertical, int position, int from, int to, unsigned int color,
                                 unsigned char alpha) {
  // The 64-bit counter lets the loop end when to is INT_MAX, where an int would overflow at p +=
  // 2. Nothing is drawn when from exceeds to.
  for (long long p = from; p <= to; p += 2) {
    if (vertical)
      setPixel(Point(position, static_cast<int>(p)), color, alpha);
    else
      setPixel(Point(static_cast<int>(p), position), color, alpha);
  }
}

float strokeGamma(bool thicken, float width) {
  const float g = thicken ? -0.25f : 0.25f;
  return 1.0f + g / std::max(width * width, 1.0f);
}

float contrastGamma(int contrast, float size) {
  const float s = contrast < 0 ? -1.0f : 1.0f;
  const float magnitude = static_cast<float>(std::abs(static_cast<long long>(contrast)));
  const float inv255 = 1.0f / 255.0f;
  return 1.0f - 0.3f * s * std::sqrt(magnitude * inv255) / std::max(size * size, 1.0f);
}

}  // namespace UI
