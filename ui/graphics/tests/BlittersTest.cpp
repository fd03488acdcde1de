/*
 * Holds the pixel loops to exact results: clipping a source and destination rectangle together,
 * the blend formulas, plain and dithered copies, stretching, and copies between DIB sections. The
 * formulas are checked first on single pixels and against a slow reference written here; the row
 * and rectangle loops are then compared with those formulas pixel by pixel. Rectangles are given
 * as left, right, top, bottom with inclusive ends, so Rect(0, 9, 0, 9) is ten pixels square. Many
 * destinations carry a known fill, so that a write outside the target area shows up.
 */
#include "ui/graphics/Blitters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "TsBase/Util/Random.h"
#include "ui/graphics/DIBSection.h"

namespace UI {
namespace {

// Rows are packed without padding, so the stride counts pixels and equals the width.
struct Buffer {
  int w, h;
  std::vector<uint32_t> px;
  Buffer(int width, int height, uint32_t fill) : w(width), h(height), px(static_cast<size_t>(width) * height, fill) {}
  uint32_t& at(int x, int y) { return px[static_cast<size_t>(y) * w + x]; }
  unsigned stride() const { return static_cast<unsigned>(w); }
};

TEST(ClipBlitRects, SourceOutsideItsBitmapShiftsTheDestination) {
  Rect src(-5, 14, 0, 9);
  // Only the left and top of the destination matter on input; its right and bottom are worked out
  // from the source size.
  Rect dst(0, 0, 0, 0);
  // Source columns -5 to -1 do not exist, so five columns are cut and the destination starts at 5
  // instead of 0. Without that shift the remaining ten columns would land five pixels too far
  // left.
  clipBlitRects(src, dst, 10, 10, Size(20, 20), checked_value<Rect>());
  EXPECT_EQ(src, Rect(0, 9, 0, 9));
  EXPECT_EQ(dst, Rect(5, 14, 0, 9));
}

TEST(ClipBlitRects, ClipAndDestinationBoundsCutBothRects) {
  Rect src(0, 9, 0, 9);
  Rect dst(15, 0, -3, 0);
  // The destination would cover columns 15 to 24 and rows -3 to 6. The clip ends at column 17,
  // which leaves three columns, and the three rows above the bitmap are dropped from the top of
  // the source as well, so it starts at row 3.
  clipBlitRects(src, dst, 10, 10, Size(20, 20), checked_value<Rect>(Rect(0, 17, 0, 19)));
  EXPECT_EQ(dst, Rect(15, 17, 0, 6));
  EXPECT_EQ(src, Rect(0, 2, 3, 9));
}

TEST(BlendRules, WeightedGlobalLayerAndOver) {
  // With weight 128 for the source and 127 for the destination, white over black gives (255 * 128
  // + 128) >> 8 = 128 in each colour channel.
  EXPECT_EQ(Blend::weighted(0xFF000000u, 0x80FFFFFFu, 0x80), 0xFF808080u);
  EXPECT_EQ(Blend::weighted(0x12345678u, 0x80FFFFFFu, 255), 0x80FFFFFFu);
  EXPECT_EQ(Blend::weighted(0x12345678u, 0x80FFFFFFu, 0), 0x12345678u);
  EXPECT_EQ(Blend::globalWeight(255, 128), 128u);
  // Two half alphas multiply: 128 * 128 / 255 is 64.25, which becomes 64.
  EXPECT_EQ(Blend::globalWeight(128, 128), 64u);
  // Layer: sa >= 128 writes the colour with the larger alpha.
  EXPECT_EQ(Blend::layer(0x32000000u, 0xC8112233u), 0xC8112233u);
  // sa 64 blends with weight 128 and keeps max(da, 64).
  EXPECT_EQ(Blend::layer(0x32000000u, 0x40FFFFFFu), 0x40808080u);
  EXPECT_EQ(Blend::layer(0x32000000u, 0x00FFFFFFu), 0x32000000u);
  // Over an opaque destination the over rule equals the weighted blend.
  EXPECT_EQ(Blend::straightOver(0xFF000000u, 0x80FFFFFFu), Blend::weighted(0xFF000000u, 0x80FFFFFFu, 0x80));
  // Over a transparent destination the source colour survives (the weight
  // 255 loses one step to the rounding shift) and keeps its alpha.
  EXPECT_EQ(Blend::straightOver(0x00000000u, 0x80FF0000u), 0x80FE0000u);
}

// The over rule written out once, float weights and all, to hold the
// integer shortcut and the four-pixel form to.
uint32_t referenceOver(uint32_t d, uint32_t s) {
  const unsigned sa = s >> 24, da = d >> 24;
  // The early returns are needed for more than speed: with sa and da both 0 the sum sa + F below
  // would be 0 and the division would fail.
  if (sa == 255) return s;
  if (sa == 0) return d;
  // F is the part of the destination still seen through the source, rounded. Scaling sa and F by m
  // makes the two weights add up to about 255. For sa 128 over da 0, F is 0 and the source weight
  // becomes 255, so a red of 255 comes out as (255 * 255 + 128) >> 8 = 254.
  const unsigned F = ((255 - sa) * da + 127) / 255;
  const float m = 255.0f / static_cast<float>(sa + F);
  const unsigned wd = static_cast<unsigned>(std::nearbyint(static_cast<float>(F) * m)) & 0xFF;
  const unsigned ws = static_cast<unsigned>(std::nearbyint(static_cast<float>(sa) * m)) & 0xFF;
  // Coverage combines as the complement of both transparencies: sa 128 over da 0 gives 255 - 127 =
  // 128.
  uint32_t out = (255 - ((255 - da) * (255 - sa) + 127) / 255) << 24;
  for (int shift = 0; shift <= 16; shift += 8)
    out |= (((((d >> shift) & 0xFF) * wd + ((s >> shift) & 0xFF) * ws + 128) >> 8) & 0xFF) << shift;
  return out;
}

TEST(BlendRules, OverRowMatchesThePerPixelRuleForEveryAlphaPair) {
  // Every (sa, da) pair in a row of 256 sources over 256 destinations, the
  // colours varying with the alphas; rows of 7 pixels leave a tail after
  // the four-pixel steps, and blocks of all-opaque and all-clear sources
  // take the row's shortcuts.
  Util::Random random{checked_value<unsigned>(7u)};
  // Alpha 255 selects the over rule, while 200 and 1 select the weighted blend with a reduced
  // weight.
  for (const unsigned char alpha : {255, 200, 1}) {
    for (unsigned da = 0; da < 256; ++da) {
      std::vector<uint32_t> src(256 + 8), dst(256 + 8), want(256 + 8);
      for (unsigned i = 0; i < src.size(); ++i) {
        // Indexes 0 to 255 run through the source alphas; 256 to 259 are opaque and 260 to 263 are
        // clear.
        const unsigned sa = i < 256 ? i : (i < 260 ? 255 : 0);
        src[i] = (sa << 24) | (random.NextInt() & 0xFFFFFFu);
        dst[i] = (da << 24) | (random.NextInt() & 0xFFFFFFu);
        // The expected value has to be taken before overRow runs, because that call blends into
        // dst in place.
        want[i] = alpha == 255 ? referenceOver(dst[i], src[i])
                               : Blend::weighted(dst[i], src[i], Blend::globalWeight(src[i] >> 24, alpha));
        ASSERT_EQ(Blend::straightOver(dst[i], src[i]), referenceOver(dst[i], src[i])) << "da " << da << " i " << i;
      }
      for (size_t at = 0; at < src.size(); at += 7)
        Blend::overRow(src.data() + at, dst.data() + at, static_cast<int>(std::min<size_t>(7, src.size() - at)), alpha);
      for (unsigned i = 0; i < src.size(); ++i)
        ASSERT_EQ(dst[i], want[i]) << "alpha " << int(alpha) << " da " << da << " i " << i;
    }
  }
}

TEST(BlitPixels, CopyBlendAndGlobalAlphaPaths) {
  Buffer src(2, 1, 0x80FFFFFFu);
  src.at(1, 0) = 0xFFFFFFFFu;
  struct Case {
    bool blend;
    unsigned char alpha;
    uint32_t first, second;
  } cases[] = {
      {false, 255, 0x80FFFFFFu, 0xFFFFFFFFu},
      {true, 255, 0xFF808080u, 0xFFFFFFFFu},
      // Global alpha 128: weights 64 and 128; the blend flag is not consulted.
      {false, 128, 0xFF404040u, 0xFF808080u},
  };
  for (const Case& c : cases) {
    Buffer dst(3, 1, 0xFF000000u);
    // The target starts at column 1, so column 0 stays as a guard that must keep its fill.
    blitPixels(c.blend, src.px.data(), src.stride(), Rect(0, 1, 0, 0), dst.px.data(), dst.stride(), Point(1, 0),
               c.alpha);
    EXPECT_EQ(dst.at(0, 0), 0xFF000000u);
    EXPECT_EQ(dst.at(1, 0), c.first) << c.blend << " " << int(c.alpha);
    EXPECT_EQ(dst.at(2, 0), c.second) << c.blend << " " << int(c.alpha);
  }
}

TEST(BlitPixelsDithered, RepeatableAndLeavesCopiedPixelsNoiseFree) {
  Buffer src(8, 8, 0x80C08040u);
  src.at(0, 0) = 0xFF123456u;
  src.at(1, 0) = 0x00FFFFFFu;
  Buffer a(8, 8, 0xFF204060u), b(8, 8, 0xFF204060u);
  // Both runs get the same arguments and equal destinations, so the noise must repeat exactly.
  blitPixelsDithered(true, src.px.data(), 8, Rect(0, 7, 0, 7), a.px.data(), 8, Point(0, 0), 0);
  blitPixelsDithered(true, src.px.data(), 8, Rect(0, 7, 0, 7), b.px.data(), 8, Point(0, 0), 0);
  EXPECT_EQ(a.px, b.px);
  EXPECT_EQ(a.at(0, 0), 0xFF123456u);
  EXPECT_EQ(a.at(1, 0), 0xFF204060u);
  // Noise is at most one step either way from the exact blend.
  const uint32_t exact = Blend::weighted(0xFF204060u, 0x80C08040u, 0x80);
  // The first two pixels are skipped because they are opaque and clear, and are checked above
  // without tolerance. The others blend to the colour 0x706050, so red, for example, may be 0x6F,
  // 0x70 or 0x71.
  for (int i = 2; i < 64; ++i) {
    const uint32_t p = a.px[i];
    for (int sh = 0; sh <= 16; sh += 8) EXPECT_LE(std::abs(int((p >> sh) & 0xFF) - int((exact >> sh) & 0xFF)), 1);
  }
}

TEST(StretchPixels, AreaAverageEnlargesAndReduces) {
  Buffer src(2, 2, 0);
  src.at(0, 0) = 0xFF000010u;
  src.at(1, 0) = 0xFF000020u;
  src.at(0, 1) = 0xFF000030u;
  src.at(1, 1) = 0xFF000040u;
  Buffer big(4, 4, 0);
  // The last argument picks the filter: 0 is the area average, 1 the bilinear one. Doubling the
  // size with 0 repeats each source pixel in a 2 x 2 block.
  stretchPixelsPlain(src.px.data(), 2, Rect(0, 1, 0, 1), big.px.data(), 4, Rect(0, 3, 0, 3), 0);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(big.at(x, y), src.at(x / 2, y / 2)) << x << "," << y;

  Buffer four(4, 4, 0);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) four.at(x, y) = 0xFF000000u | static_cast<uint32_t>(10 * (y * 4 + x));
  Buffer small(2, 2, 0);
  stretchPixelsPlain(four.px.data(), 4, Rect(0, 3, 0, 3), small.px.data(), 2, Rect(0, 1, 0, 1), 0);
  // Reduction does not average plain 2 x 2 tiles: the first tile would give the mean of 0, 10, 40
  // and 50, which is 25, but the first pixel keeps the source's 0.
  EXPECT_EQ(small.at(0, 0), four.at(0, 0));
  // Mean of source (1..2, 1..2): 50, 60, 90, 100 -> 75.
  EXPECT_EQ(small.at(1, 1), 0xFF000000u | 75u);
}

TEST(StretchPixels, BilinearFirstColumnMatchesSourceAndClipKeepsMapping) {
  Buffer src(2, 1, 0xFF000000u);
  src.at(1, 0) = 0xFFFFFFFFu;
  Buffer dst(6, 1, 0);
  stretchPixelsPlain(src.px.data(), 2, Rect(0, 1, 0, 0), dst.px.data(), 6, Rect(0, 5, 0, 0), 1);
  EXPECT_EQ(dst.at(0, 0), 0xFF000000u);
  EXPECT_EQ(dst.at(5, 0), 0xFFFFFFFFu);
  Buffer clipped(6, 1, 0x12345678u);
  // The clip limits which pixels are written, not how they are mapped: column 3 must get the value
  // it has in the full stretch, not that of a stretch starting at the clip's edge.
  stretchPixels(src.px.data(), 2, Rect(0, 1, 0, 0), clipped.px.data(), 6, Rect(0, 5, 0, 0),
                checked_value<Rect>(Rect(3, 5, 0, 0)), false, 255, 1);
  EXPECT_EQ(clipped.at(2, 0), 0x12345678u);
  for (int x = 3; x < 6; ++x) EXPECT_EQ(clipped.at(x, 0), dst.at(x, 0));
  // Unknown filters draw nothing.
  Buffer none(6, 1, 7);
  stretchPixelsPlain(src.px.data(), 2, Rect(0, 1, 0, 0), none.px.data(), 6, Rect(0, 5, 0, 0), 2);
  EXPECT_EQ(none.at(0, 0), 7u);
}

TEST(StretchPixels, EqualSizesCompositeAtTheGivenAlpha) {
  Buffer src(2, 2, 0xFFFFFFFFu);
  Buffer dst(2, 2, 0xFF000000u);
  stretchPixelsBlended(src.px.data(), 2, Rect(0, 1, 0, 1), dst.px.data(), 2, Rect(0, 1, 0, 1), checked_value<Rect>(),
                       128, 0);
  EXPECT_EQ(dst.at(1, 1), 0xFF808080u);
}

TEST(CopyDIBSectionRect, ClipsToBothBuffers) {
  Native::DIBSection src(Size(4, 4), 1.0f);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) src.row(y)[x] = 0xFF000000u | static_cast<uint32_t>(y * 4 + x);
  auto dst = Native::DIBSection::create(Size(3, 3), 1.0f);
  // A 4 x 4 copy is asked for, but only 2 x 2 pixels remain from (2, 2) in the source and from (1,
  // 1) in the target.
  copyDIBSectionRect(src, Point(2, 2), Size(4, 4), dst, Point(1, 1), false, 255, checked_value<Rect>());
  EXPECT_EQ(dst->row(1)[1], src.row(2)[2]);
  EXPECT_EQ(dst->row(2)[2], src.row(3)[3]);
  EXPECT_EQ(dst->row(0)[0], 0u);
  // Three pixels take 12 bytes, yet the stride is 16, so rows must be reached through row() or the
  // stride, not through the width.
  EXPECT_EQ(dst->getStride(), 16u);
}

}  // namespace
}  // namespace UI

namespace UI {
namespace {

TEST(BlitPixels, WideRowsMatchThePixelRuleAtEveryOffset) {
  Util::Random random{checked_value<unsigned>(7u)};
  Buffer src(37, 3, 0), base(41, 3, 0);
  // Several draws are shifted and combined so that the high bits, alpha included, vary too.
  for (auto& p : src.px) p = (random.NextInt() << 17) ^ (random.NextInt() << 2) ^ random.NextInt();
  for (auto& p : base.px) p = (random.NextInt() << 17) ^ (random.NextInt() << 2) ^ random.NextInt();
  // Some pixels at the weights that short-cut.
  src.px[5] |= 0xFF000000u;
  src.px[9] &= 0x00FFFFFFu;
  for (unsigned char alpha : {255, 200, 128, 1}) {
    // The offsets shift the start of each row against groups of four pixels, and 37 columns leave
    // one over. The widest case ends at column 39 of 41, inside the row.
    for (int offset = 0; offset < 4; ++offset) {
      // A fresh copy is needed for each offset, since blending changes the destination it reads.
      Buffer dst = base;
      blitPixels(true, src.px.data(), src.stride(), Rect(0, 36, 0, 2), dst.px.data(), dst.stride(), Point(offset, 0),
                 alpha);
      for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 37; ++x) {
          const uint32_t s = src.at(x, y);
          const unsigned a = alpha == 255 ? s >> 24 : Blend::globalWeight(s >> 24, alpha);
          ASSERT_EQ(dst.at(x + offset, y), Blend::weighted(base.at(x + offset, y), s, a))
              << "alpha " << int(alpha) << " offset " << offset << " at " << x << "," << y;
        }
    }
  }
}

}  // namespace
}  // namespace UI
