/*
 * Builds new bitmaps from existing ones and measures distances between points. The bitmap
 * functions either start from copyOf, which brings size and flags along, or from createFilled when
 * the size changes, and then overwrite the pixels row by row. Reading from the source while
 * writing to the result is what lets the turns and flips run in plain order without a temporary
 * row.
 */
#include "ui/graphics/BitmapOperations.h"

#include <cmath>
#include <cstring>

#include "ui/graphics/BitmapAlpha.h"
#include "ui/graphics/DIBits.h"
#include "ui/graphics/DrawContext.h"

namespace UI {
namespace DIBitsOps {

std::shared_ptr<DIBits> createFilled(const Size& size, unsigned int color) {
  Size s = size;
  // The signs are tested apart from the product because two negative sides multiply to a positive
  // area. The product is taken in long long, since 65536 x 65536 would not fit in an int.
  if (s.width < 0 || s.height < 0 || static_cast<long long>(s.width) * s.height == 0) s = Size(1, 1);
  std::shared_ptr<DIBits> bitmap = DIBits::create(s, checked_value<unsigned>(color));
  if (!bitmap) return nullptr;
  bitmap->setScaleFactor(1.0f);
  setBitmapAlpha(*bitmap, color > 0x00FFFFFFu);
  return bitmap;
}

std::shared_ptr<DIBits> copyOf(const std::shared_ptr<DIBits>& image) {
  if (!image) return nullptr;
  auto copy = std::make_shared<DIBits>(*image);
  // bitmapHasAlpha also looks at the image's own alpha-blend setting, so the copy's flag gets the
  // effective answer.
  setBitmapAlpha(*copy, bitmapHasAlpha(*image));
  return copy;
}

std::shared_ptr<DIBits> flipped(const std::shared_ptr<DIBits>& image, bool mirror, bool flip) {
  if (!image) return nullptr;
  std::shared_ptr<DIBits> result = copyOf(image);
  if ((!mirror && !flip) || image->isEmpty()) return result;
  const int w = image->getWidth(), h = image->getHeight();
  for (int y = 0; y < h; ++y) {
    const uint32_t* src = image->getRow(flip ? h - 1 - y : y);
    uint32_t* dst = result->getRow(y);
    // With w = 4 and mirror set, dst[0] takes src[3] and dst[3] takes src[0].
    for (int x = 0; x < w; ++x) dst[x] = src[mirror ? w - 1 - x : x];
  }
  return result;
}

std::shared_ptr<DIBits> rotated(const std::shared_ptr<DIBits>& image, bool counterClockwise) {
  if (!image) return nullptr;
  const int w = image->getWidth(), h = image->getHeight();
  std::shared_ptr<DIBits> result = createFilled(Size(h, w), 0xFF000000u);
  if (!result) return nullptr;
  setBitmapAlpha(*result, bitmapHasAlpha(*image));
  // A source with a zero side leaves here with the 1 x 1 black bitmap that createFilled made.
  if (image->isEmpty() || w <= 0 || h <= 0) return result;
  // The loops run over the result, whose height is w and width is h. Its top left pixel comes from
  // the source's top right when turning counter-clockwise, and from the bottom left otherwise.
  for (int y = 0; y < w; ++y) {
    uint32_t* dst = result->getRow(y);
    for (int x = 0; x < h; ++x)
      dst[x] = counterClockwise ? image->getPixel(w - 1 - y, x) : image->getPixel(y, h - 1 - x);
  }
  return result;
}

std::shared_ptr<DIBits> recolored(const std::shared_ptr<DIBits>& image, unsigned int color, bool snapAlpha) {
  std::shared_ptr<DIBits> result = copyOf(image);
  if (!result || result->isEmpty()) return result;
  const uint32_t rgb = color & 0x00FFFFFFu;
  for (int y = 0; y < result->getHeight(); ++y) {
    uint32_t* row = result->getRow(y);
    for (int x = 0; x < result->getWidth(); ++x) {
      // The colour's own alpha is dropped. With colour 0x00FF0000, pixel 0x40123456 becomes
      // 0x40FF0000, or 0xFFFF0000 with snapAlpha; a pixel of alpha 0 keeps that alpha.
      uint32_t a = row[x] & 0xFF000000u;
      if (snapAlpha && a != 0) a = 0xFF000000u;
      row[x] = a | rgb;
    }
  }
  return result;
}

void drawAt(const std::shared_ptr<DIBits>& image, DrawContext& context, const Point& destination,
            unsigned char opacity) {
  if (!image) return;
  context.drawDIBits(image.get(), Rect(0, image->getWidth() - 1, 0, image->getHeight() - 1), destination, opacity);
}

Size sizeOf(const std::shared_ptr<DIBits>& image) {
  if (!image) return Size(-1, -1);
  return Size(image->getWidth(), image->getHeight());
}

}  // namespace DIBitsOps

float squaredDistanceTo(const Point& a, const Point& b) {
  // The squares are taken in float, as a difference of 50000 squared would overflow an int.
  const float dx = static_cast<float>(b.x - a.x), dy = static_cast<float>(b.y - a.y);
  return dx * dx + dy * dy;
}

float distanceTo(const Point& a, const Point& b) { return std::sqrt(squaredDistanceTo(a, b)); }

}  // namespace UI
