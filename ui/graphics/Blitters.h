#pragma once

#include <cstdint>
#include <memory>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/UIGeometry.h"

namespace UI {

class DIBits;
namespace Native {
class DIBSection;
}

// Pixel views are (words, stride in pixels); words are 0xAARRGGBB with
// straight alpha. Rectangles are inclusive pixel rectangles.

namespace Blend {
// d * (255 - a) + s * a, rounded, per colour channel; a = 255 gives the
// source word, a = 0 the destination.
uint32_t weighted(uint32_t d, uint32_t s, unsigned a);
// round(sa * alpha / 255).
unsigned globalWeight(unsigned sa, unsigned alpha);
uint32_t layer(uint32_t d, uint32_t s);
// Straight-alpha source-over that keeps a transparent destination's alpha.
uint32_t straightOver(uint32_t d, uint32_t s);
// d[i] = straightOver(d[i], s[i]) at alpha 255, else weighted by
// globalWeight(sa, alpha): the stretch's blend, four pixels at a time.
void overRow(const uint32_t* s, uint32_t* d, int w, unsigned char alpha);
}  // namespace Blend

// Clips a 1:1 copy: source to its bitmap, destination (only left and top
// read on entry) to the destination and the clip. Both rectangles come back
// of equal size; an empty destination means nothing to draw.
void clipBlitRects(Rect& source, Rect& destination, int sourceWidth, int sourceHeight, const Size& destinationSize,
                   const checked_value<Rect>& clip);

// 1:1 kernels over rectangles already clipped to both buffers.
void blitPixels(bool blend, const uint32_t* src, unsigned int srcStride, const Rect& srcRect, uint32_t* dst,
                unsigned int dstStride, const Point& dstPoint, unsigned char alpha);
void blitPixelsLayered(bool blend, const uint32_t* src, unsigned int srcStride, const Rect& srcRect, uint32_t* dst,
                       unsigned int dstStride, const Point& dstPoint, unsigned char alpha);
void blitPixelsOver(const uint32_t* src, unsigned int srcStride, const Rect& srcRect, uint32_t* dst,
                    unsigned int dstStride, const Point& dstPoint);
// alpha 0 with blend set: per-pixel alpha with dithered rounding (noise
// restarts with seed 1 on every call).
void blitPixelsDithered(bool blend, const uint32_t* src, unsigned int srcStride, const Rect& srcRect,
                        uint32_t* dst, unsigned int dstStride, const Point& dstPoint, unsigned char alpha);

// Clipped wrappers.
void copyDIBSectionRect(const Native::DIBSection& src, const Point& srcTopLeft, const Size& size,
                        const std::shared_ptr<Native::DIBSection>& dst, const Point& at, bool blend,
                        unsigned char alpha, const checked_value<Rect>& clip);
void copyDIBSectionRectLayered(const Native::DIBSection& src, const Point& srcTopLeft, const Size& size,
                               const std::shared_ptr<Native::DIBSection>& dst, const Point& at, bool blend,
                               unsigned char alpha, const checked_value<Rect>& clip);

// Stretch with filter 0 (area average) or 1 (bilinear); other filters draw
// nothing. The caller keeps both rectangles inside their buffers' rows.
void stretchPixels(const uint32_t* src, unsigned int srcStride, const Rect& srcRect, uint32_t* dst,
                   unsigned int dstStride, const Rect& dstRect, const checked_value<Rect>& clip, bool blend,
                   unsigned char alpha, int filter);
void stretchPixelsBlended(const uint32_t* src, unsigned int srcStride, const Rect& srcRect, uint32_t* dst,
                          unsigned int dstStride, const Rect& dstRect, const checked_value<Rect>& clip,
                          unsigned char alpha, int filter);
void stretchPixelsPlain(const uint32_t* src, unsigned int srcStride, const Rect& srcRect, uint32_t* dst,
                        unsigned int dstStride, const Rect& dstRect, int filter);

}  // namespace UI

namespace UI {

// Bitmap wrappers; the bitmap's alpha flag selects compositing or copying
// where no blend argument is given.
void copyDIBSectionToDIBits(const std::shared_ptr<Native::DIBSection>& src, const Rect& srcRect,
                            const std::shared_ptr<DIBits>& dst, const Point& at, bool blend, unsigned char alpha,
                            const checked_value<Rect>& clip);
void copyDIBitsToDIBSection(const DIBits& src, const Rect& srcRect, Native::DIBSection& dst, const Point& at,
                            unsigned char alpha, const checked_value<Rect>& clip);
void copyDIBitsToDIBSection(const std::shared_ptr<DIBits>& src, const Rect& srcRect, Native::DIBSection& dst,
                            const Point& at, unsigned char alpha, const checked_value<Rect>& clip);
void copyDIBitsToDIBits(const std::shared_ptr<DIBits>& src, const Rect& srcRect, const std::shared_ptr<DIBits>& dst,
                        const Point& at, unsigned char alpha, const checked_value<Rect>& clip);
void copyDIBitsToDIBSectionDithered(const DIBits& src, const Rect& srcRect, Native::DIBSection& dst, const Point& at,
                                    unsigned char alpha, const checked_value<Rect>& clip);

// Replaces the destination rectangle's pixels by the stretched source; the
// destination takes the source's alpha flag first.
void stretchDIBitsToDIBits(const DIBits* src, const Rect& srcRect, DIBits* dst, const Rect& dstRect, int filter);
void stretchDIBitsToDIBits(const std::shared_ptr<DIBits>& src, const Rect& srcRect, const std::shared_ptr<DIBits>& dst,
                           const Rect& dstRect, int filter);

}  // namespace UI
