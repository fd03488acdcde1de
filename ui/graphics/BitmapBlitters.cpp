/*
 * Moves pixels between DIBits bitmaps and DIBSection surfaces, one to one or stretched. The
 * one-to-one copies share a path: the source is reduced to a View, blitClipped trims both
 * rectangles, and a kernel passed as a function pointer writes what is left. Copies out of a
 * DIBits pass the source's alpha flag as the blend argument. The stretch goes to stretchPixels
 * instead and hands the source's flag on to the destination.
 */
#include "ui/graphics/BitmapAlpha.h"
#include "ui/graphics/Blitters.h"
#include "ui/graphics/DIBSection.h"
#include "ui/graphics/DIBits.h"
#include "ui/graphics/RectMath.h"

namespace UI {

namespace {

using Kernel = void (*)(bool, const uint32_t*, unsigned int, const Rect&, uint32_t*, unsigned int, const Point&,
                        unsigned char);

// The default state has a null src, which blitClipped takes as nothing to draw; viewOf returns it
// for an empty bitmap.
struct View {
  const uint32_t* src = nullptr;
  // Counted in pixels, not bytes, because the kernels multiply it by a row number and add it to a
  // uint32_t pointer.
  unsigned int stride = 0;
  int width = 0;
  int height = 0;
};

void blitClipped(Kernel kernel, const View& s, const Rect& srcRect, uint32_t* dst, unsigned int dstStride,
                 const Size& dstSize, const Point& at, bool blend, unsigned char alpha,
                 const checked_value<Rect>& clip) {
  if (!s.src || !dst) return;
  Rect sr = srcRect;
  // Edges are inclusive, hence the - 1: a source 10 wide drawn at x = 5 covers 5 to 14.
  Rect dr(at.x, at.x + Gfx::width(srcRect) - 1, at.y, at.y + Gfx::height(srcRect) - 1);
  clipBlitRects(sr, dr, s.width, s.height, dstSize, clip);
  if (Gfx::isEmpty(dr)) return;
  // The start point comes from the trimmed dr, not from at, so it still matches the corner of sr
  // when the left or top was cut off.
  kernel(blend, s.src, s.stride, sr, dst, dstStride, Point(dr.left, dr.top), alpha);
}

View viewOf(const DIBits& b) {
  View v;
  if (b.isEmpty()) return v;
  v.src = b.getPixels();
  v.stride = b.getStride();
  v.width = b.getWidth();
  v.height = b.getHeight();
  return v;
}

}  // namespace

void copyDIBSectionToDIBits(const std::shared_ptr<Native::DIBSection>& src, const Rect& srcRect,
                            const std::shared_ptr<DIBits>& dst, const Point& at, bool blend, unsigned char alpha,
                            const checked_value<Rect>& clip) {
  if (!src || !dst || dst->isEmpty()) return;
  View s;
  s.src = src->getPixels();
  s.stride = src->getStride();
  s.width = src->getWidth();
  s.height = src->getHeight();
  blitClipped(blitPixels, s, srcRect, dst->getPixels(), dst->getStride(), dst->getSize(), at, blend, alpha, clip);
}

void copyDIBitsToDIBSection(const DIBits& src, const Rect& srcRect, Native::DIBSection& dst, const Point& at,
                            unsigned char alpha, const checked_value<Rect>& clip) {
  blitClipped(blitPixels, viewOf(src), srcRect, dst.getPixels(), dst.getStride(), dst.getPixelSize(), at,
              bitmapHasAlpha(src), alpha, clip);
}

void copyDIBitsToDIBSection(const std::shared_ptr<DIBits>& src, const Rect& srcRect, Native::DIBSection& dst,
                            const Point& at, unsigned char alpha, const checked_value<Rect>& clip) {
  if (src) copyDIBitsToDIBSection(*src, srcRect, dst, at, alpha, clip);
}

void copyDIBitsToDIBits(const std::shared_ptr<DIBits>& src, const Rect& srcRect, const std::shared_ptr<DIBits>& dst,
                        const Point& at, unsigned char alpha, const checked_value<Rect>& clip) {
  if (!src || !dst || dst->isEmpty()) return;
  blitClipped(blitPixels, viewOf(*src), srcRect, dst->getPixels(), dst->getStride(), dst->getSize(), at,
              bitmapHasAlpha(*src), alpha, clip);
}

// The dithering kernel reads alpha differently: 0 selects the plain copy or the dither, any other
// value the weighted blend.
void copyDIBitsToDIBSectionDithered(const DIBits& src, const Rect& srcRect, Native::DIBSection& dst, const Point& at,
                                    unsigned char alpha, const checked_value<Rect>& clip) {
  blitClipped(blitPixelsDithered, viewOf(src), srcRect, dst.getPixels(), dst.getStride(), dst.getPixelSize(), at,
              bitmapHasAlpha(src), alpha, clip);
}

void stretchDIBitsToDIBits(const DIBits* src, const Rect& srcRect, DIBits* dst, const Rect& dstRect, int filter) {
  if (!src || !dst) return;
  // Done before the empty checks, so even an empty destination takes over the source's flag.
  setBitmapAlpha(*dst, bitmapHasAlpha(*src));
  if (src->isEmpty() || dst->isEmpty()) return;
  // The scale follows from the two trimmed rectangles, not from the ones passed in.
  const Rect s = Gfx::intersect(srcRect, src->getRect());
  const Rect d = Gfx::intersect(dstRect, dst->getRect());
  if (Gfx::isEmpty(s) || Gfx::isEmpty(d)) return;
  stretchPixels(src->getPixels(), src->getStride(), s, dst->getPixels(), dst->getStride(), d, checked_value<Rect>(),
                false, 255, filter);
}

void stretchDIBitsToDIBits(const std::shared_ptr<DIBits>& src, const Rect& srcRect, const std::shared_ptr<DIBits>& dst,
                           const Rect& dstRect, int filter) {
  stretchDIBitsToDIBits(src.get(), srcRect, dst.get(), dstRect, filter);
}

}  // namespace UI
