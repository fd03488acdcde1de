/*
 * Holds the pixel loops that copy, blend, dither and stretch 32-bit pixels with alpha in the top
 * byte. Callers trim their rectangles with clipBlitRects first, since the blit loops do no bounds
 * checks; the kernels then pick a row routine from the blend flag and the global alpha. The Blend
 * functions define the result for one pixel, and the SSE2 versions must give the same bytes,
 * because a single row can pass through both. Stretching gathers a row of samples first and then
 * copies it or blends it with Blend::overRow. Rectangles have inclusive edges and strides count
 * pixels.
 */
#include "ui/graphics/Blitters.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <emmintrin.h>
#include <vector>

#include "TsBase/Util/Random.h"
#include "ui/graphics/DIBSection.h"
#include "ui/graphics/RectMath.h"

namespace UI {

namespace Blend {

// Mixes the colours by weight a and makes the result opaque. The shift divides by 256 rather than
// 255, so a mix can come out one lower: 255 over 255 at a = 100 gives (65025 + 128) >> 8 = 254.
// The early returns for 0 and 255 therefore matter: they keep the untouched or replaced pixel
// exact, its alpha byte included.
uint32_t weighted(uint32_t d, uint32_t s, unsigned a) {
  if (a >= 255) return s;
  if (a == 0) return d;
  const unsigned ia = 255 - a;
  uint32_t out = 0xFF000000u;
  for (int shift = 0; shift <= 16; shift += 8) {
    const unsigned dc = (d >> shift) & 0xFF, sc = (s >> shift) & 0xFF;
    out |= ((dc * ia + sc * a + 128) >> 8) << shift;
  }
  return out;
}

// Rounds to the nearest weight: sa = 128 with alpha = 128 gives (16384 + 127) / 255 = 64. The
// largest sum is 65152, which fits in 16 bits; blendRow relies on that for its vector form.
unsigned globalWeight(unsigned sa, unsigned alpha) { return (sa * alpha + 127) / 255; }

// Doubles the source alpha as the colour weight, so from 128 up the source colour replaces the
// destination's. The result's alpha is the larger of the two, not a sum.
uint32_t layer(uint32_t d, uint32_t s) {
  const unsigned sa = s >> 24, da = d >> 24;
  if (sa == 0) return d;
  const unsigned top = std::max(da, sa);
  // Has to come before the doubling: at sa = 128, w would be 256 and the unsigned 255 - w would
  // wrap. Below it, sa = 64 gives the weights 128 and 127.
  if (sa >= 128) return (top << 24) | (s & 0x00FFFFFFu);
  const unsigned w = 2 * sa, iw = 255 - w;
  uint32_t out = top << 24;
  for (int shift = 0; shift <= 16; shift += 8) {
    const unsigned dc = (d >> shift) & 0xFF, sc = (s >> shift) & 0xFF;
    out |= ((dc * iw + sc * w + 128) >> 8) << shift;
  }
  return out;
}

// Composites non-premultiplied pixels and keeps a meaningful alpha when the destination is itself
// translucent. straightOver4 and overOpaque4 repeat this arithmetic, so a change to a rounding
// step here has to be made there too.
uint32_t straightOver(uint32_t d, uint32_t s) {
  const unsigned sa = s >> 24, da = d >> 24;
  if (sa == 255) return s;
  if (sa == 0) return d;
  if (da == 255) {
    // F = 255 - sa and m = 1: plain integer weights.
    uint32_t out = 0xFF000000u;
    for (int shift = 0; shift <= 16; shift += 8) {
      const unsigned dc = (d >> shift) & 0xFF, sc = (s >> shift) & 0xFF;
      out |= (((dc * (255 - sa) + sc * sa + 128) >> 8) & 0xFF) << shift;
    }
    return out;
  }
  // F is what the destination still contributes under the source; m stretches sa + F to 255 so
  // that the colour weights fill the whole range. For sa = da = 128, F is 64 and m is 255 / 192,
  // giving wd = 85, ws = 170 and a result alpha of 192. The division is defined because sa = 0 has
  // already returned.
  const unsigned F = ((255 - sa) * da + 127) / 255;
  const float m = 255.0f / static_cast<float>(sa + F);
  const unsigned wd = static_cast<unsigned>(std::nearbyint(static_cast<float>(F) * m)) & 0xFF;
  const unsigned ws = static_cast<unsigned>(std::nearbyint(static_cast<float>(sa) * m)) & 0xFF;
  const unsigned top = 255 - ((255 - da) * (255 - sa) + 127) / 255;
  uint32_t out = top << 24;
  for (int shift = 0; shift <= 16; shift += 8) {
    const unsigned dc = (d >> shift) & 0xFF, sc = (s >> shift) & 0xFF;
    out |= (((dc * wd + sc * ws + 128) >> 8) & 0xFF) << shift;
  }
  return out;
}

namespace {

// x / 255 for 0 <= x <= 65152, in 32-bit lanes.
inline __m128i div255(__m128i x) {
  // Replaces a division, which SSE2 does not have for integers, by shifts: 254 gives 255 >> 8 = 0,
  // 255 gives 256 >> 8 = 1, and 65152 gives 65407 >> 8 = 255.
  return _mm_srli_epi32(_mm_add_epi32(_mm_add_epi32(x, _mm_set1_epi32(1)), _mm_srli_epi32(x, 8)), 8);
}

// Channels of one pixel (lane k of the weights) as 32-bit lanes: dc * wd + sc * ws.
template <int k>
inline __m128i weighPixel(__m128i ds, __m128i weights) {
  // Each weight lane holds wd in its low half and ws in its high half. The shuffle repeats pixel
  // k's pair for all four channels, and the multiply-add works on d and s values interleaved in
  // that same order.
  return _mm_madd_epi16(ds, _mm_shuffle_epi32(weights, _MM_SHUFFLE(k, k, k, k)));
}

// straightOver of four pixels; the same float steps as the scalar form, so
// the same rounding.
inline __m128i straightOver4(__m128i dv, __m128i sv) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i c255 = _mm_set1_epi32(255);
  const __m128i sa = _mm_srli_epi32(sv, 24), da = _mm_srli_epi32(dv, 24);
  // _mm_madd_epi16 stands in for a 32-bit multiply, which SSE2 lacks. It is exact here because
  // both factors are below 256, so the upper halves of the lanes are zero.
  const __m128i F = div255(_mm_add_epi32(_mm_madd_epi16(_mm_sub_epi32(c255, sa), da), _mm_set1_epi32(127)));
  // Raising the divisor to at least 1 avoids dividing by zero in lanes where sa and F are both 0.
  // The value those lanes get does not matter, as keepDest replaces them at the end.
  const __m128 m = _mm_div_ps(_mm_set1_ps(255.0f), _mm_cvtepi32_ps(_mm_max_epi16(_mm_add_epi32(sa, F), _mm_set1_epi32(1))));
  const __m128i wd = _mm_and_si128(_mm_cvtps_epi32(_mm_mul_ps(_mm_cvtepi32_ps(F), m)), c255);
  const __m128i ws = _mm_and_si128(_mm_cvtps_epi32(_mm_mul_ps(_mm_cvtepi32_ps(sa), m)), c255);
  const __m128i top = _mm_sub_epi32(
      c255, div255(_mm_add_epi32(_mm_madd_epi16(_mm_sub_epi32(c255, da), _mm_sub_epi32(c255, sa)), _mm_set1_epi32(127))));
  const __m128i weights = _mm_or_si128(wd, _mm_slli_epi32(ws, 16));
  const __m128i dLo = _mm_unpacklo_epi8(dv, zero), dHi = _mm_unpackhi_epi8(dv, zero);
  const __m128i sLo = _mm_unpacklo_epi8(sv, zero), sHi = _mm_unpackhi_epi8(sv, zero);
  const __m128i round = _mm_set1_epi32(128);
  auto finish = [&](__m128i v) { return _mm_and_si128(_mm_srli_epi32(_mm_add_epi32(v, round), 8), c255); };
  const __m128i p0 = finish(weighPixel<0>(_mm_unpacklo_epi16(dLo, sLo), weights));
  const __m128i p1 = finish(weighPixel<1>(_mm_unpackhi_epi16(dLo, sLo), weights));
  const __m128i p2 = finish(weighPixel<2>(_mm_unpacklo_epi16(dHi, sHi), weights));
  const __m128i p3 = finish(weighPixel<3>(_mm_unpackhi_epi16(dHi, sHi), weights));
  __m128i r = _mm_packus_epi16(_mm_packs_epi32(p0, p1), _mm_packs_epi32(p2, p3));
  // The fourth channel went through the colour weights along with the others, so it is masked out
  // and the separately computed alpha is put in its place.
  r = _mm_or_si128(_mm_and_si128(r, _mm_set1_epi32(0x00FFFFFF)), _mm_slli_epi32(top, 24));
  // These two selections are the scalar early returns. All lanes are computed first and then
  // overridden, since the four pixels cannot branch one by one.
  const __m128i takeSource = _mm_cmpeq_epi32(sa, c255);
  const __m128i keepDest = _mm_cmpeq_epi32(sa, zero);
  r = _mm_or_si128(_mm_and_si128(takeSource, sv), _mm_andnot_si128(takeSource, r));
  return _mm_or_si128(_mm_and_si128(keepDest, dv), _mm_andnot_si128(keepDest, r));
}

// straightOver of four pixels over opaque ones: F = 255 - sa and m = 1, so
// the weights are 255 - sa and sa and the result is opaque.
inline __m128i overOpaque4(__m128i dv, __m128i sv) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i c255 = _mm_set1_epi32(255);
  const __m128i sa = _mm_srli_epi32(sv, 24);
  const __m128i weights = _mm_or_si128(_mm_sub_epi32(c255, sa), _mm_slli_epi32(sa, 16));
  const __m128i dLo = _mm_unpacklo_epi8(dv, zero), dHi = _mm_unpackhi_epi8(dv, zero);
  const __m128i sLo = _mm_unpacklo_epi8(sv, zero), sHi = _mm_unpackhi_epi8(sv, zero);
  const __m128i round = _mm_set1_epi32(128);
  // No mask is needed, unlike in straightOver4: the two weights add up to 255, so the sum is at
  // most 65025 + 128 and the shifted value at most 254.
  auto finish = [&](__m128i v) { return _mm_srli_epi32(_mm_add_epi32(v, round), 8); };
  const __m128i p0 = finish(weighPixel<0>(_mm_unpacklo_epi16(dLo, sLo), weights));
  const __m128i p1 = finish(weighPixel<1>(_mm_unpackhi_epi16(dLo, sLo), weights));
  const __m128i p2 = finish(weighPixel<2>(_mm_unpacklo_epi16(dHi, sHi), weights));
  const __m128i p3 = finish(weighPixel<3>(_mm_unpackhi_epi16(dHi, sHi), weights));
  __m128i r = _mm_packus_epi16(_mm_packs_epi32(p0, p1), _mm_packs_epi32(p2, p3));
  // Setting all alpha bits overwrites whatever the weights left in the fourth channel, so no
  // masking has to come first.
  r = _mm_or_si128(r, _mm_set1_epi32(static_cast<int>(0xFF000000u)));
  const __m128i takeSource = _mm_cmpeq_epi32(sa, c255);
  r = _mm_or_si128(_mm_and_si128(takeSource, sv), _mm_andnot_si128(takeSource, r));
  const __m128i keepDest = _mm_cmpeq_epi32(sa, zero);
  return _mm_or_si128(_mm_and_si128(keepDest, dv), _mm_andnot_si128(keepDest, r));
}

}  // namespace

// At alpha 255 this composites with straightOver and takes the destination's alpha into account.
// At lower values it uses weighted instead, where each pixel with a non-zero weight ends up
// opaque.
void overRow(const uint32_t* s, uint32_t* d, int w, unsigned char alpha) {
  int x = 0;
  if (alpha == 255) {
    const __m128i opaque = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    for (; x + 4 <= w; x += 4) {
      const __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + x));
      // The byte mask has 16 bits, four for each pixel, so 0xFFFF means that all four passed. A
      // fully opaque group is stored without reading the destination, and a fully transparent one
      // is skipped without a write.
      const int opaqueMask = _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(sv, opaque), opaque));
      if (opaqueMask == 0xFFFF) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + x), sv);
        continue;
      }
      if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(sv, opaque), _mm_setzero_si128())) == 0xFFFF) continue;
      const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + x));
      // The cheaper overOpaque4 is valid when all four destination pixels are opaque; one
      // translucent pixel sends the whole group through straightOver4.
      const bool opaqueBelow = _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(dv, opaque), opaque)) == 0xFFFF;
      _mm_storeu_si128(reinterpret_cast<__m128i*>(d + x), opaqueBelow ? overOpaque4(dv, sv) : straightOver4(dv, sv));
    }
    // Finishes the last zero to three pixels with the scalar form.
    for (; x < w; ++x) d[x] = straightOver(d[x], s[x]);
    return;
  }
  for (; x < w; ++x) d[x] = weighted(d[x], s[x], globalWeight(s[x] >> 24, alpha));
}

}  // namespace Blend

// Trims both rectangles together so that they stay the same size and each source pixel keeps its
// destination. Of the incoming destination just the left and top are read; its size follows from
// the source. Nothing visible leaves an empty destination, which callers test before drawing.
void clipBlitRects(Rect& source, Rect& destination, int sourceWidth, int sourceHeight, const Size& destinationSize,
                   const checked_value<Rect>& clip) {
  const Rect s0 = source;
  const Point d0(destination.left, destination.top);
  const Rect s1 = Gfx::intersect(s0, Gfx::sizeRect(sourceWidth, sourceHeight));
  Rect d1;
  // What was cut from the source's left moves the destination right. Source x -2 to 7 drawn at 5
  // keeps 0 to 7, which lands on 7 to 14.
  d1.left = d0.x + s1.left - s0.left;
  d1.top = d0.y + s1.top - s0.top;
  d1.right = d1.left + Gfx::width(s1) - 1;
  d1.bottom = d1.top + Gfx::height(s1) - 1;
  Rect d2 = Gfx::intersect(d1, Gfx::sizeRect(destinationSize.width, destinationSize.height));
  if (clip.valid()) d2 = Gfx::intersect(d2, clip.get());
  // Carries the destination's trimming back to the source. In the same example a destination 10
  // wide leaves 7 to 9, so the source starts at 7 - 5 - 2 = 0 and ends at 2.
  source.left = d2.left - d0.x + s0.left;
  source.top = d2.top - d0.y + s0.top;
  source.right = source.left + Gfx::width(d2) - 1;
  source.bottom = source.top + Gfx::height(d2) - 1;
  destination = d2;
}

namespace {

// Calls op with the destination pixel first and the source second, the order the Blend functions
// take. The offsets are not checked, so both areas must already lie inside their buffers.
template <typename PixelOp>
void forEachPixel(const uint32_t* src, unsigned int srcStride, const Rect& srcRect, uint32_t* dst,
                  unsigned int dstStride, const Point& dstPoint, PixelOp op) {
  const int w = Gfx::width(srcRect), h = Gfx::height(srcRect);
  if (w <= 0 || h <= 0) return;
  for (int y = 0; y < h; ++y) {
    const uint32_t* s = src + static_cast<size_t>(srcRect.top + y) * srcStride + srcRect.left;
    uint32_t* d = dst + static_cast<size_t>(dstPoint.y + y) * dstStride + dstPoint.x;
    for (int x = 0; x < w; ++x) d[x] = op(d[x], s[x]);
  }
}

void copyRows(const uint32_t* src, unsigned int srcStride, const Rect& srcRect, uint32_t* dst,
              unsigned int dstStride, const Point& dstPoint) {
  const int w = Gfx::width(srcRect), h = Gfx::height(srcRect);
  if (w <= 0 || h <= 0) return;
  for (int y = 0; y < h; ++y) {
    const uint32_t* s = src + static_cast<size_t>(srcRect.top + y) * srcStride + srcRect.left;
    uint32_t* d = dst + static_cast<size_t>(dstPoint.y + y) * dstStride + dstPoint.x;
    // memmove rather than memcpy allows the two spans of a row to overlap, as when a row is
    // shifted a few pixels within one bitmap.
    std::memmove(d, s, static_cast<size_t>(w) * sizeof(uint32_t));
  }
}

// Weighted blend of one row, weight A = sa (alpha 255) or the global weight
// of sa and alpha; SSE2 four pixels at a time once the destination is
// 16-byte aligned.
void blendRow(const uint32_t* s, uint32_t* d, int w, unsigned alpha) {
  auto weightOf = [alpha](uint32_t px) {
    return alpha == 255 ? (px >> 24) : Blend::globalWeight(px >> 24, alpha);
  };
  int x = 0;
  // Single pixels are done until d + x is a multiple of 16, since the aligned load and store below
  // fault otherwise. An address ending in 4 needs three of them.
  for (; x < w && (reinterpret_cast<uintptr_t>(d + x) & 15) != 0; ++x) d[x] = Blend::weighted(d[x], s[x], weightOf(s[x]));
  const __m128i zero = _mm_setzero_si128();
  const __m128i c255 = _mm_set1_epi16(255);
  const __m128i c128 = _mm_set1_epi16(128);
  const __m128i c127 = _mm_set1_epi16(127);
  // Together with the shift by 7 below, the high half of a multiply by 0x8081 divides by 255:
  // 16511 * 32897 >> 23 is 64, the same as globalWeight. The sums exceed 32767, so the unsigned
  // _mm_mulhi_epu16 is required.
  const __m128i div255 = _mm_set1_epi16(static_cast<short>(0x8081));
  const __m128i alpha16 = _mm_set1_epi16(static_cast<short>(alpha));
  const __m128i opaque = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  const __m128i full32 = _mm_set1_epi32(255);
  for (; x + 4 <= w; x += 4) {
    const __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + x));
    const __m128i dv = _mm_load_si128(reinterpret_cast<const __m128i*>(d + x));
    __m128i a32 = _mm_srli_epi32(sv, 24);
    if (alpha != 255) {
      __m128i a16 = _mm_packs_epi32(a32, zero);
      a16 = _mm_add_epi16(_mm_mullo_epi16(a16, alpha16), c127);
      a16 = _mm_srli_epi16(_mm_mulhi_epu16(a16, div255), 7);
      a32 = _mm_unpacklo_epi16(a16, zero);
    }
    // Spreads the four weights so that each covers the four channels of its pixel: a0 a1 a2 a3
    // becomes a0 a0 a1 a1 and so on, then aLo holds a0 and a1 four times each and aHi holds a2 and
    // a3.
    const __m128i a16x = _mm_packs_epi32(a32, a32);
    const __m128i pairs = _mm_unpacklo_epi16(a16x, a16x);
    const __m128i aLo = _mm_unpacklo_epi32(pairs, pairs);
    const __m128i aHi = _mm_unpackhi_epi32(pairs, pairs);
    const __m128i sLo = _mm_unpacklo_epi8(sv, zero), sHi = _mm_unpackhi_epi8(sv, zero);
    const __m128i dLo = _mm_unpacklo_epi8(dv, zero), dHi = _mm_unpackhi_epi8(dv, zero);
    // The sum of both products is at most 65025, and 65153 with the rounding term, so it fits an
    // unsigned 16-bit lane. The shift after it has to be the logical one, or large sums would
    // count as negative.
    __m128i rLo = _mm_add_epi16(_mm_mullo_epi16(dLo, _mm_sub_epi16(c255, aLo)), _mm_mullo_epi16(sLo, aLo));
    __m128i rHi = _mm_add_epi16(_mm_mullo_epi16(dHi, _mm_sub_epi16(c255, aHi)), _mm_mullo_epi16(sHi, aHi));
    rLo = _mm_srli_epi16(_mm_add_epi16(rLo, c128), 8);
    rHi = _mm_srli_epi16(_mm_add_epi16(rHi, c128), 8);
    __m128i r = _mm_or_si128(_mm_packus_epi16(rLo, rHi), opaque);
    // Restores the exact source or destination at weights 255 and 0, as weighted does with its
    // early returns, including the alpha byte that was just forced to opaque.
    const __m128i takeSource = _mm_cmpeq_epi32(a32, full32);
    const __m128i keepDest = _mm_cmpeq_epi32(a32, zero);
    r = _mm_or_si128(_mm_and_si128(takeSource, sv), _mm_andnot_si128(takeSource, r));
    r = _mm_or_si128(_mm_and_si128(keepDest, dv), _mm_andnot_si128(keepDest, r));
    _mm_store_si128(reinterpret_cast<__m128i*>(d + x), r);
  }
  for (; x < w; ++x) d[x] = Blend::weighted(d[x], s[x], weightOf(s[x]));
}

void blendRows(const uint32_t* src, unsigned int srcStride, const Rect& srcRect, uint32_t* dst,
               unsigned int dstStride, const Point& dstPoint, unsigned alpha) {
  const int w = Gfx::width(srcRect), h = Gfx::height(srcRect);
  if (w <= 0 || h <= 0) return;
  for (int y = 0; y < h; ++y)
    blendRow(src + static_cast<size_t>(srcRect.top + y) * srcStride + srcRect.left,
             dst + static_cast<size_t>(dstPoint.y + y) * dstStride + dstPoint.x, w, alpha);
}

// With alpha 0 all weights come out as 0 and the destination keeps its pixels.
void blendGlobal(const uint32_t* src, unsigned int srcStride, const Rect& srcRect, uint32_t* dst,
                 unsigned int dstStride, const Point& dstPoint, unsigned alpha) {
  blendRows(src, srcStride, srcRect, dst, dstStride, dstPoint, alpha);
}

}  // namespace

// The blend flag counts at alpha 255 alone. Below that the source's alpha is multiplied in even
// when blend is false, so a source pixel with alpha 0 leaves the destination as it is.
void blitPixels(bool blend, const uint32_t* src, unsigned int srcStride, const Rect& srcRect, uint32_t* dst,
                unsigned int dstStride, const Point& dstPoint, unsigned char alpha) {
  if (alpha == 255 && !blend) {
    copyRows(src, srcStride, srcRect, dst, dstStride, dstPoint);
  } else if (alpha == 255) {
    blendRows(src, srcStride, srcRect, dst, dstStride, dstPoint, 255);
  } else {
    blendGlobal(src, srcStride, srcRect, dst, dstStride, dstPoint, alpha);
  }
}

// Differs from blitPixels in one case, blend at alpha 255, where Blend::layer keeps the larger
// alpha instead of making the result opaque.
void blitPixelsLayered(bool blend, const uint32_t* src, unsigned int srcStride, const Rect& srcRect, uint32_t* dst,
                       unsigned int dstStride, const Point& dstPoint, unsigned char alpha) {
  if (alpha == 255 && !blend)
    copyRows(src, srcStride, srcRect, dst, dstStride, dstPoint);
  else if (alpha == 255)
    forEachPixel(src, srcStride, srcRect, dst, dstStride, dstPoint, Blend::layer);
  else
    blendGlobal(src, srcStride, srcRect, dst, dstStride, dstPoint, alpha);
}

void blitPixelsOver(const uint32_t* src, unsigned int srcStride, const Rect& srcRect, uint32_t* dst,
                    unsigned int dstStride, const Point& dstPoint) {
  forEachPixel(src, srcStride, srcRect, dst, dstStride, dstPoint, Blend::straightOver);
}

void blitPixelsDithered(bool blend, const uint32_t* src, unsigned int srcStride, const Rect& srcRect,
                        uint32_t* dst, unsigned int dstStride, const Point& dstPoint, unsigned char alpha) {
  // Any non-zero alpha, 255 included, takes the weighted blend without noise and without looking
  // at blend.
  if (alpha != 0) {
    blendGlobal(src, srcStride, srcRect, dst, dstStride, dstPoint, alpha);
    return;
  }
  if (!blend) {
    copyRows(src, srcStride, srcRect, dst, dstStride, dstPoint);
    return;
  }
  // Built afresh with the same seed on each call, so no generator state carries over between
  // draws. The lambda holds it by reference, which makes the noise depend on the order in which
  // forEachPixel visits the pixels.
  Util::Random random{checked_value<unsigned>(1u)};
  forEachPixel(src, srcStride, srcRect, dst, dstStride, dstPoint, [&random](uint32_t d, uint32_t s) -> uint32_t {
    const unsigned sa = s >> 24;
    if (sa == 255) return s;
    if (sa == 0) return d;
    const int r1 = static_cast<int>(random.NextInt());
    const int r2 = static_cast<int>(random.NextInt());
    // Scales the difference of two draws to the size of the rounding step. A difference of 32767
    // gives 128, which the next line turns into -128.
    long n = std::lround(static_cast<double>(r1 - r2) * 128.0 / 32767.0);
    if (n >= 128) n -= 256;
    const unsigned ia = 255 - sa;
    uint32_t out = 0xFF000000u;
    for (int shift = 0; shift <= 16; shift += 8) {
      const long dc = (d >> shift) & 0xFF, sc = (s >> shift) & 0xFF;
      // One n serves all three channels, so the noise does not tint the pixel. With 100 over 100
      // the weighted sum is 25500: n = -128 gives 99 and n = 127 gives 100.
      const long v = (dc * ia + sc * sa + n + 128) >> 8;
      out |= static_cast<uint32_t>(std::clamp(v, 0L, 255L)) << shift;
    }
    return out;
  });
}

namespace {

using Kernel = void (*)(bool, const uint32_t*, unsigned int, const Rect&, uint32_t*, unsigned int, const Point&,
                        unsigned char);

// Both rectangles are built from one size, and clipBlitRects then trims them together. A zero or
// negative size yields an empty rectangle and draws nothing.
void copySectionWith(Kernel kernel, const Native::DIBSection& src, const Point& srcTopLeft, const Size& size,
                     const std::shared_ptr<Native::DIBSection>& dst, const Point& at, bool blend,
                     unsigned char alpha, const checked_value<Rect>& clip) {
  if (!dst || !src.getPixels() || !dst->getPixels()) return;
  Rect s(srcTopLeft.x, srcTopLeft.x + size.width - 1, srcTopLeft.y, srcTopLeft.y + size.height - 1);
  Rect d(at.x, at.x + size.width - 1, at.y, at.y + size.height - 1);
  clipBlitRects(s, d, src.getWidth(), src.getHeight(), dst->getPixelSize(), clip);
  if (Gfx::isEmpty(d)) return;
  kernel(blend, src.getPixels(), src.getStride(), s, dst->getPixels(), dst->getStride(), Point(d.left, d.top),
         alpha);
}

}  // namespace

void copyDIBSectionRect(const Native::DIBSection& src, const Point& srcTopLeft, const Size& size,
                        const std::shared_ptr<Native::DIBSection>& dst, const Point& at, bool blend,
                        unsigned char alpha, const checked_value<Rect>& clip) {
  copySectionWith(blitPixels, src, srcTopLeft, size, dst, at, blend, alpha, clip);
}

void copyDIBSectionRectLayered(const Native::DIBSection& src, const Point& srcTopLeft, const Size& size,
                               const std::shared_ptr<Native::DIBSection>& dst, const Point& at, bool blend,
                               unsigned char alpha, const checked_value<Rect>& clip) {
  copySectionWith(blitPixelsLayered, src, srcTopLeft, size, dst, at, blend, alpha, clip);
}

namespace {

// Source index range [lo, hi] of one destination pixel for the area average.
void areaRange(int i, float ratio, int sourceLength, int& lo, int& hi) {
  // The window is ratio wide and centred on i * ratio. At ratio 2, pixel 0 spans -1 to 1 and pixel
  // 1 spans 1 to 3.
  const float a = (static_cast<float>(i) - 0.5f) * ratio;
  const float b = a + ratio;
  int x0 = std::clamp(static_cast<int>(a), 0, sourceLength - 1);
  int x1 = std::clamp(static_cast<int>(b), 0, sourceLength - 1);
  if (x0 != x1) {
    // Drops one end cell, the last one unless the window reaches at least as far past its start as
    // before it. Pixel 1 at ratio 2 goes from 1..3 to 1..2. At ratios up to 1 a single index
    // remains, so enlarging copies the nearest pixel.
    if ((b - static_cast<float>(x1)) >= (static_cast<float>(x1) - a))
      x0 = x0 + 1;
    else
      x1 = x1 - 1;
  }
  lo = std::min(x0, x1);
  hi = std::max(x0, x1);
}

// Two neighbouring source indices and the share f of the second one.
struct BilinearTap {
  int i0, i1;
  float f;
};

BilinearTap bilinearTap(int i, float ratio, int sourceLength) {
  // Equals (i + 0.5) * ratio - 0.5, which lines up pixel centres. At ratio 0.5, i = 2 gives 0.75,
  // so source pixel 1 counts for three quarters; i = 0 gives -0.25 and is raised to 0.
  float u = (static_cast<float>(i) + (0.5f - 0.5f / ratio)) * ratio;
  if (u < 0.0f) u = 0.0f;
  BilinearTap t;
  t.i0 = std::clamp(static_cast<int>(u), 0, sourceLength - 1);
  // At the far edge both indices are the last pixel, so f no longer has any effect.
  t.i1 = std::min(t.i0 + 1, sourceLength - 1);
  t.f = u - static_cast<float>(t.i0);
  return t;
}

}  // namespace

void stretchPixels(const uint32_t* src, unsigned int srcStride, const Rect& srcRectIn, uint32_t* dst,
                   unsigned int dstStride, const Rect& dstRectIn, const checked_value<Rect>& clip, bool blend,
                   unsigned char alpha, int filter) {
  if (!src || !dst) return;
  Rect srcRect = srcRectIn, dstRect = dstRectIn;
  if (Gfx::isEmpty(srcRect) || Gfx::isEmpty(dstRect)) return;
  // Equal sizes need no sampling, so filter is not looked at and the work goes to blitPixels. Its
  // blend makes mixed pixels opaque, whereas the scaled route at alpha 255 takes the destination's
  // alpha into account.
  if (Gfx::width(srcRect) == Gfx::width(dstRect) && Gfx::height(srcRect) == Gfx::height(dstRect)) {
    if (clip.valid()) {
      const Rect d = Gfx::intersect(dstRect, clip.get());
      if (Gfx::isEmpty(d)) return;
      // The source moves by as much as the clip cut from the destination: three columns lost on
      // the left skip three source columns.
      srcRect.left += d.left - dstRect.left;
      srcRect.top += d.top - dstRect.top;
      srcRect.right = srcRect.left + Gfx::width(d) - 1;
      srcRect.bottom = srcRect.top + Gfx::height(d) - 1;
      dstRect = d;
    }
    blitPixels(blend, src, srcStride, srcRect, dst, dstStride, Point(dstRect.left, dstRect.top), alpha);
    return;
  }
  if (filter != 0 && filter != 1) return;
  // No widths or heights are passed in, so the stride has to bound x, and the bottom edges are not
  // checked at all. Callers must keep them within the bitmaps.
  const int srcMaxX = static_cast<int>(srcStride) - 1, dstMaxX = static_cast<int>(dstStride) - 1;
  srcRect.top = std::max(srcRect.top, 0);
  srcRect.left = std::clamp(srcRect.left, 0, srcMaxX);
  srcRect.right = std::clamp(srcRect.right, 0, srcMaxX);
  dstRect.top = std::max(dstRect.top, 0);
  dstRect.left = std::clamp(dstRect.left, 0, dstMaxX);
  dstRect.right = std::clamp(dstRect.right, 0, dstMaxX);
  if (Gfx::isEmpty(srcRect) || Gfx::isEmpty(dstRect)) return;
  // Kept apart from dstRect, which still sets the scale and the sample positions. A clipped draw
  // thus yields the same pixels as the matching part of a full one.
  Rect drawn = dstRect;
  if (clip.valid()) drawn = Gfx::intersect(dstRect, clip.get());
  if (Gfx::isEmpty(drawn)) return;

  const int sw = Gfx::width(srcRect), sh = Gfx::height(srcRect);
  // Source pixels per destination pixel: 100 shrunk to 50 gives 2.
  const float sx = static_cast<float>(sw) / static_cast<float>(Gfx::width(dstRect));
  const float sy = static_cast<float>(sh) / static_cast<float>(Gfx::height(dstRect));
  const uint32_t* base = src + static_cast<size_t>(srcRect.top) * srcStride + srcRect.left;
  auto pixel = [&](int x, int y) { return base[static_cast<size_t>(y) * srcStride + x]; };

  // A row's samples are gathered, then copied or blended in one go.
  std::vector<uint32_t> samples(static_cast<size_t>(Gfx::width(drawn)));
  // Without blend the samples replace the row, alpha bytes included, and the alpha argument is not
  // used.
  auto write = [&](uint32_t* row) {
    if (!blend)
      std::memcpy(row + drawn.left, samples.data(), samples.size() * sizeof(uint32_t));
    else
      Blend::overRow(samples.data(), row + drawn.left, static_cast<int>(samples.size()), alpha);
  };

  if (filter == 0) {
    // The column ranges are the same for each row, so they are worked out once; the row range is
    // found inside the loop.
    std::vector<int> x0s(Gfx::width(drawn)), x1s(Gfx::width(drawn));
    for (int x = drawn.left; x <= drawn.right; ++x)
      areaRange(x - dstRect.left, sx, sw, x0s[x - drawn.left], x1s[x - drawn.left]);
    for (int y = drawn.top; y <= drawn.bottom; ++y) {
      int y0, y1;
      areaRange(y - dstRect.top, sy, sh, y0, y1);
      uint32_t* row = dst + static_cast<size_t>(y) * dstStride;
      for (int x = drawn.left; x <= drawn.right; ++x) {
        const int x0 = x0s[x - drawn.left], x1 = x1s[x - drawn.left];
        uint32_t sample;
        if (x0 == x1 && y0 == y1) {
          sample = pixel(x0, y0);
        } else {
          // Four channel sums in 32-bit lanes, two source pixels a step.
          const __m128i zero = _mm_setzero_si128();
          __m128i acc = zero;
          for (int yy = y0; yy <= y1; ++yy) {
            const uint32_t* r = base + static_cast<size_t>(yy) * srcStride;
            int xx = x0;
            // Two pixels are loaded when both lie in the range, and the odd last one is added
            // separately, so no read goes past x1.
            for (; xx + 1 <= x1; xx += 2) {
              const __m128i p16 = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(r + xx)), zero);
              acc = _mm_add_epi32(acc, _mm_add_epi32(_mm_unpacklo_epi16(p16, zero), _mm_unpackhi_epi16(p16, zero)));
            }
            if (xx == x1) {
              const __m128i p16 = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(r[xx])), zero);
              acc = _mm_add_epi32(acc, _mm_unpacklo_epi16(p16, zero));
            }
          }
          // Averages alpha like the colours, without weighting colour by alpha. A channel with 10,
          // 20, 30 and 41 sums to 101, and 101 * 0.25 rounds to 25.
          const float inv = 1.0f / static_cast<float>((x1 - x0 + 1) * (y1 - y0 + 1));
          __m128i v = _mm_cvtps_epi32(_mm_mul_ps(_mm_cvtepi32_ps(acc), _mm_set1_ps(inv)));
          v = _mm_packs_epi32(v, v);
          sample = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(v, v)));
        }
        samples[x - drawn.left] = sample;
      }
      write(row);
    }
    return;
  }

  std::vector<BilinearTap> xt(Gfx::width(drawn));
  for (int x = drawn.left; x <= drawn.right; ++x) xt[x - drawn.left] = bilinearTap(x - dstRect.left, sx, sw);
  for (int y = drawn.top; y <= drawn.bottom; ++y) {
    const BilinearTap ty = bilinearTap(y - dstRect.top, sy, sh);
    uint32_t* row = dst + static_cast<size_t>(y) * dstStride;
    for (int x = drawn.left; x <= drawn.right; ++x) {
      const BilinearTap& tx = xt[x - drawn.left];
      const uint32_t p00 = pixel(tx.i0, ty.i0), p10 = pixel(tx.i1, ty.i0);
      const uint32_t p01 = pixel(tx.i0, ty.i1), p11 = pixel(tx.i1, ty.i1);
      // The four weights add up to 1. With tx.f = 0.75 and ty.f = 0.5 they are 0.125 and 0.375 for
      // the upper row and the same for the lower.
      const float w00 = (1.0f - ty.f) * (1.0f - tx.f), w10 = (1.0f - ty.f) * tx.f;
      const float w01 = ty.f * (1.0f - tx.f), w11 = ty.f * tx.f;
      uint32_t sample = 0;
      for (int c = 0; c < 4; ++c) {
        const int sh8 = 8 * c;
        float v = w00 * static_cast<float>((p00 >> sh8) & 0xFF);
        v += w10 * static_cast<float>((p10 >> sh8) & 0xFF);
        v += w01 * static_cast<float>((p01 >> sh8) & 0xFF);
        v += w11 * static_cast<float>((p11 >> sh8) & 0xFF);
        const float r = std::nearbyint(v);
        // The clamp keeps a float error from carrying into the next channel's bits.
        sample |= static_cast<uint32_t>(std::clamp(r, 0.0f, 255.0f)) << sh8;
      }
      samples[x - drawn.left] = sample;
    }
    write(row);
  }
}

// On both the equal-size and the scaled route, an alpha below 255 scales the source's own alpha
// through globalWeight.
void stretchPixelsBlended(const uint32_t* src, unsigned int srcStride, const Rect& srcRect, uint32_t* dst,
                          unsigned int dstStride, const Rect& dstRect, const checked_value<Rect>& clip,
                          unsigned char alpha, int filter) {
  stretchPixels(src, srcStride, srcRect, dst, dstStride, dstRect, clip, true, alpha, filter);
}

// Replaces the destination pixels over the whole of dstRect, with no clip.
void stretchPixelsPlain(const uint32_t* src, unsigned int srcStride, const Rect& srcRect, uint32_t* dst,
                        unsigned int dstStride, const Rect& dstRect, int filter) {
  stretchPixels(src, srcStride, srcRect, dst, dstStride, dstRect, checked_value<Rect>(), false, 255, filter);
}

}  // namespace UI
