#pragma once

#include <memory>

#include "TsBase/Util/UIGeometry.h"

namespace UI {

class DIBits;
class DrawContext;

// Value operations on shared bitmaps: each result is a new bitmap, the
// source is never changed, and an empty image (null) gives an empty image.
namespace DIBitsOps {

// A bitmap of one colour; a negative or zero-area size gives 1 x 1. The
// alpha flag is set when the colour's alpha is not 0.
std::shared_ptr<DIBits> createFilled(const Size& size, unsigned int color);
// Same size, stride, alpha flag and scale factor; new pixels.
std::shared_ptr<DIBits> copyOf(const std::shared_ptr<DIBits>& image);
// mirror: left-right; flip: top-bottom.
std::shared_ptr<DIBits> flipped(const std::shared_ptr<DIBits>& image, bool mirror, bool flip);
// A quarter turn; the result has scale factor 1 and the source's alpha flag.
std::shared_ptr<DIBits> rotated(const std::shared_ptr<DIBits>& image, bool counterClockwise);
// Every pixel takes the colour's red, green and blue; with snapAlpha any
// non-zero alpha becomes opaque.
std::shared_ptr<DIBits> recolored(const std::shared_ptr<DIBits>& image, unsigned int color, bool snapAlpha);
// The whole bitmap at a point through the context's bitmap blit.
void drawAt(const std::shared_ptr<DIBits>& image, DrawContext& context, const Point& destination,
            unsigned char opacity);
// (-1, -1) for an empty image.
Size sizeOf(const std::shared_ptr<DIBits>& image);

}  // namespace DIBitsOps

float distanceTo(const Point& a, const Point& b);
float squaredDistanceTo(const Point& a, const Point& b);

}  // namespace UI
