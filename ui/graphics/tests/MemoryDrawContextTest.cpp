/*
 * Draws into small in-memory contexts and compares raw 32-bit pixel words with hand-computed sets,
 * or with a second buffer painted by another route. Typically a test sizes a context, sets origin
 * or clip, draws, collects through changed the pixels that differ from opaque black, the word a
 * new buffer holds, and compares them with block. Draw calls take logical coordinates while the
 * buffer is read in device pixels, so at scale 2 the logical range 1..4 shows up as 2..9. The
 * renderer tests also check the helper object that renderers on one context share through its
 * cache slot, and which settings survive there.
 */
#include "ui/graphics/MemoryDrawContext.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

#include "TsBase/Util/Random.h"
#include "ui/graphics/AGGInlineRenderer.h"
#include "ui/graphics/DIBSection.h"
#include "ui/graphics/DIBits.h"

namespace UI {
namespace {

// Takes device coordinates, not logical ones. A context has no buffer before its first setSize, so
// that call must come first.
uint32_t px(MemoryDrawContext& ctx, int x, int y) { return ctx.getDIBSection()->row(y)[x]; }

// Compares the whole word, alpha included. It walks the width and not the stride, so writes into
// row padding go unnoticed, as does a pixel painted in the background colour itself.
std::set<std::pair<int, int>> changed(MemoryDrawContext& ctx, uint32_t background) {
  std::set<std::pair<int, int>> out;
  auto buffer = ctx.getDIBSection();
  for (int y = 0; y < buffer->getHeight(); ++y)
    for (int x = 0; x < buffer->getWidth(); ++x)
      if (buffer->row(y)[x] != background) out.insert({x, y});
  return out;
}

// Both ends are inclusive and the order is left, right, top, bottom as in Rect: block(10, 14, 20,
// 24) holds 25 pixels.
std::set<std::pair<int, int>> block(int l, int r, int t, int b) {
  std::set<std::pair<int, int>> out;
  for (int y = t; y <= b; ++y)
    for (int x = l; x <= r; ++x) out.insert({x, y});
  return out;
}

// Both offsets from 1 shrink to a quarter when the second argument goes from 1 to 2: 0.25 becomes
// 0.0625 and 0.3 becomes 0.075. The sign of the contrast decides the side of 1, and contrast 0
// gives exactly 1.
TEST(DrawContextGamma, StrokeAndContrast) {
  EXPECT_FLOAT_EQ(strokeGamma(true, 0.5f), 0.75f);
  EXPECT_FLOAT_EQ(strokeGamma(false, 1.0f), 1.25f);
  EXPECT_FLOAT_EQ(strokeGamma(false, 2.0f), 1.0625f);
  EXPECT_FLOAT_EQ(contrastGamma(0, 7.0f), 1.0f);
  EXPECT_NEAR(contrastGamma(255, 1.0f), 0.7f, 1e-6);
  EXPECT_NEAR(contrastGamma(-255, 1.0f), 1.3f, 1e-6);
  EXPECT_NEAR(contrastGamma(255, 2.0f), 0.925f, 1e-6);
}

TEST(MemoryDrawContext, BufferIsRebuiltOnlyWhenPixelSizeOrScaleChanges) {
  MemoryDrawContext ctx("Test");
  EXPECT_FLOAT_EQ(ctx.getScaleFactor(), 1.0f);
  EXPECT_EQ(ctx.getDIBSection(), nullptr);
  ctx.setSize(Size(100, 50), 2.0f);
  auto first = ctx.getDIBSection();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->getWidth(), 200);
  EXPECT_EQ(first->getHeight(), 100);
  // The stride counts words and exceeds the width of 200 by 8, so rows must be reached through
  // row() and not as one packed block.
  EXPECT_EQ(first->getStride(), 208u);
  EXPECT_TRUE(changed(ctx, 0xFF000000u).empty());
  // The marker word shows that a setSize with equal values keeps the contents as well as the
  // buffer object.
  first->row(3)[3] = 0x12345678u;
  ctx.setSize(Size(100, 50), 2.0f);
  EXPECT_EQ(ctx.getDIBSection(), first);
  EXPECT_EQ(px(ctx, 3, 3), 0x12345678u);
  ctx.setSize(Size(100, 51), 2.0f);
  EXPECT_NE(ctx.getDIBSection(), first);
  // The logical size stays the same here; the scale alone forces the rebuild.
  ctx.setSize(Size(100, 51), 1.0f);
  EXPECT_EQ(ctx.getDIBSection()->getWidth(), 100);
}

TEST(MemoryDrawContext, ClipIsKeptInsideTheAreaAndEmptyAfterPresent) {
  MemoryDrawContext ctx("Test");
  ctx.setSize(Size(20, 10), 1.0f);
  EXPECT_EQ(ctx.getClip(), Rect(0, 19, 0, 9));
  // The left edge is pulled from -5 to 0 and the bottom from 30 to 9; the two edges already inside
  // stay.
  ctx.setClip(Rect(-5, 5, 8, 30));
  EXPECT_EQ(ctx.getClip(), Rect(0, 5, 8, 9));
  // After present, even a setClip over the full area leaves an empty clip, so the fill below must
  // not touch the buffer.
  ctx.present({Rect(0, 19, 0, 9)}, nullptr, nullptr);
  ctx.setClip(Rect(0, 19, 0, 9));
  // An empty clip shows as a right or bottom edge lying before its opposite one; either axis will
  // do.
  const Rect c = ctx.getClip();
  EXPECT_TRUE(c.right < c.left || c.bottom < c.top);
  ctx.fillRect(Rect(0, 19, 0, 9), 1, 0xFFFFFFFFu, 255);
  EXPECT_TRUE(changed(ctx, 0xFF000000u).empty());
}

TEST(MemoryDrawContext, FillRectAppliesOriginThenClip) {
  MemoryDrawContext ctx("Test");
  ctx.setSize(Size(40, 40), 1.0f);
  ctx.setOrigin(Point(10, 20));
  // The colour's top byte is 0, yet the result is opaque red: opacity comes from the last
  // argument, not from the word.
  ctx.fillRect(Rect(0, 4, 0, 4), 1, 0x00FF0000u, 255);
  EXPECT_EQ(changed(ctx, 0xFF000000u), block(10, 14, 20, 24));
  EXPECT_EQ(px(ctx, 10, 20), 0xFFFF0000u);
  // The clip is absolute and not moved by the origin. The fill covers 10..14 by 20..24, so 12..14
  // by 20..22 remains; the two red pixels checked lie just outside.
  ctx.setClip(Rect(12, 39, 0, 22));
  ctx.fillRect(Rect(0, 4, 0, 4), 1, 0x0000FF00u, 255);
  EXPECT_EQ(px(ctx, 12, 22), 0xFF00FF00u);
  EXPECT_EQ(px(ctx, 11, 22), 0xFFFF0000u);
  EXPECT_EQ(px(ctx, 12, 23), 0xFFFF0000u);
}

TEST(MemoryDrawContext, FrameAtScaleTwoIsOneDevicePixelWide) {
  MemoryDrawContext ctx("Test");
  ctx.setSize(Size(10, 10), 2.0f);
  ctx.fillRect(Rect(1, 4, 1, 4), 0, 0xFFFFFFu, 255);
  auto c = changed(ctx, 0xFF000000u);
  // Logical 1..4 becomes device 2..9, a square of 8. Its one-pixel outline has 4 * (8 - 1) = 28
  // pixels; a frame one logical pixel thick would also cover (3, 3).
  EXPECT_EQ(c.size(), 4u * 7u);
  EXPECT_TRUE(c.count({2, 2}));
  EXPECT_TRUE(c.count({9, 9}));
  EXPECT_FALSE(c.count({3, 3}));
}

TEST(MemoryDrawContext, ClearAndEmptyBuffers) {
  MemoryDrawContext ctx("Test");
  // No buffer exists yet, and clear must cope with that.
  ctx.clear();
  ctx.setSize(Size(5, 2), 1.0f);
  auto buffer = ctx.getDIBSection();
  // Word 7 lies beyond the width of 5, in the row padding, which clear must leave alone. Visible
  // pixels become 0, not the opaque black of a new buffer.
  buffer->row(0)[7] = 0xABCDEF01u;
  ctx.clear();
  EXPECT_EQ(px(ctx, 4, 1), 0u);
  EXPECT_EQ(buffer->row(0)[7], 0xABCDEF01u);

  // A size of 0 x 0 still yields a buffer object, and each draw on it must end without writing.
  MemoryDrawContext empty("Empty");
  empty.setSize(Size(0, 0), 1.0f);
  ASSERT_NE(empty.getDIBSection(), nullptr);
  empty.clear();
  empty.fillRect(Rect(0, 3, 0, 3), 1, 0xFFFFFFFFu, 255);
  empty.setPixel(Point(0, 0), 0xFFFFFFFFu, 255);
  EXPECT_EQ(empty.getDIBSection()->getWidth(), 0);
}

// The origin is added before scaling: (3, 4) becomes (4, 5). At scale 1.5 that starts at 6 and
// 7.5, the latter rounded to 8, and covers two device pixels along each axis.
TEST(MemoryDrawContext, SetPixelCoversOneLogicalPixel) {
  struct Case {
    float scale;
    std::set<std::pair<int, int>> expected;
  } cases[] = {{2.0f, block(8, 9, 10, 11)}, {1.5f, block(6, 7, 8, 9)}, {1.0f, block(4, 4, 5, 5)}};
  for (const Case& k : cases) {
    MemoryDrawContext ctx("Test");
    ctx.setSize(Size(20, 20), k.scale);
    ctx.setOrigin(Point(1, 1));
    ctx.setPixel(Point(3, 4), 0x00FFFFFFu, 255);
    EXPECT_EQ(changed(ctx, 0xFF000000u), k.expected) << k.scale;
    // Draws with alpha 0 must leave the buffer as it was, so the expected set stays the same.
    ctx.setPixel(Point(6, 6), 0x00FFFFFFu, 0);
    ctx.drawDottedLine(true, 2, 0, 9, 0x00FFFFFFu, 0);
    EXPECT_EQ(changed(ctx, 0xFF000000u), k.expected) << k.scale;
  }
}

TEST(MemoryDrawContext, DottedLinesKeepTheirParityWhenClipped) {
  MemoryDrawContext ctx("Test");
  ctx.setSize(Size(12, 12), 1.0f);
  ctx.setClip(Rect(0, 11, 4, 11));
  // Dots count from the line's start at 1, giving 1, 3, 5, 7, 9, and the clip then drops those
  // above 4. Counting from the clip edge would give 4, 6, 8 instead.
  ctx.drawDottedLine(true, 3, 1, 9, 0xFFFFFFu, 255);
  EXPECT_EQ(changed(ctx, 0xFF000000u), (std::set<std::pair<int, int>>{{3, 5}, {3, 7}, {3, 9}}));

  MemoryDrawContext base("Base");
  base.setSize(Size(12, 12), 1.0f);
  // The qualified call runs DrawContext's own version even if the derived class overrides it. The
  // three lines cover a normal range, a single point, and a reversed range that draws nothing.
  base.DrawContext::drawDottedLine(false, 2, 0, 9, 0xFFFFFFu, 255);
  base.DrawContext::drawDottedLine(false, 4, 3, 3, 0xFFFFFFu, 255);
  base.DrawContext::drawDottedLine(false, 6, 4, 3, 0xFFFFFFu, 255);
  EXPECT_EQ(changed(base, 0xFF000000u),
            (std::set<std::pair<int, int>>{{0, 2}, {2, 2}, {4, 2}, {6, 2}, {8, 2}, {3, 4}}));
}

TEST(MemoryDrawContext, SnapshotCopiesTheWordsAtPixelSize) {
  MemoryDrawContext ctx("Test");
  EXPECT_EQ(ctx.snapshot(), nullptr);
  ctx.setSize(Size(100, 50), 2.0f);
  ctx.getDIBSection()->row(99)[199] = 0x01020304u;
  auto shot = ctx.snapshot();
  ASSERT_NE(shot, nullptr);
  EXPECT_EQ(shot->getWidth(), 200);
  EXPECT_EQ(shot->getHeight(), 100);
  // The copy is packed at 200 words a row while the buffer has a stride of 208, so the two cannot
  // be copied as one block.
  EXPECT_EQ(shot->getStride(), 200u);
  EXPECT_FLOAT_EQ(shot->getScaleFactor(), 2.0f);
  EXPECT_EQ(shot->getPixel(199, 99), 0x01020304u);
  EXPECT_EQ(shot->getPixel(0, 0), 0xFF000000u);
}

TEST(MemoryDrawContext, DrawDIBitsCopiesOrStretchesByScale) {
  auto bitmap = DIBits::create(Size(2, 2), checked_value<unsigned>(0xFF00FF00u));
  MemoryDrawContext ctx("Test");
  ctx.setSize(Size(10, 10), 1.0f);
  ctx.setOrigin(Point(1, 1));
  ctx.drawDIBits(bitmap.get(), Rect(0, 1, 0, 1), Point(2, 3), 255);
  EXPECT_EQ(changed(ctx, 0xFF000000u), block(3, 4, 4, 5));

  MemoryDrawContext hi("Hi");
  hi.setSize(Size(10, 10), 2.0f);
  hi.drawDIBits(bitmap.get(), Rect(0, 1, 0, 1), Point(1, 1), 255);
  EXPECT_EQ(changed(hi, 0xFF000000u), block(2, 5, 2, 5));
  // A source rectangle reaching past the bitmap reads only the bitmap.
  MemoryDrawContext past("Past");
  past.setSize(Size(10, 10), 1.0f);
  // The 4 x 4 source maps to 8 x 8, a factor of 2, but the bitmap fills only the first 2 x 2 of
  // it, so just 0..3 is painted.
  past.stretchDIBits(bitmap.get(), Rect(0, 3, 0, 3), Rect(0, 7, 0, 7), 255);
  EXPECT_EQ(changed(past, 0xFF000000u), block(0, 3, 0, 3));
}

// A picture drawn at another scale is blended from its kept stretch: every
// paint must equal a fresh stretch of the picture's current pixels.
TEST(MemoryDrawContext, PictureAtAnotherScaleEqualsAFreshStretch) {
  Util::Random random{checked_value<unsigned>(3u)};
  auto picture = DIBits::create(Size(7, 5));
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 7; ++x) {
      // Fully clear, opaque and random alphas alternate along the diagonals, so neighbours that
      // are blended in the stretch differ strongly in alpha.
      const unsigned a[4] = {0u, 255u, random.NextInt() & 0xFFu, random.NextInt() & 0xFFu};
      picture->setPixel(x, y, (a[(x + y) % 4] << 24) | (random.NextInt() & 0xFFFFFFu));
    }
  // The destination's alphas vary too: the over rule keeps them.
  auto paint = [&](float scale, const Rect& clip, const Point& at, unsigned char alpha, bool drawn) {
    MemoryDrawContext ctx("Test");
    ctx.setSize(Size(12, 9), scale);
    auto buffer = ctx.getDIBSection();
    // The same seed for every call gives both routes an identical background, so a difference can
    // come only from the way the picture is drawn.
    Util::Random background{checked_value<unsigned>(5u)};
    for (int y = 0; y < buffer->getHeight(); ++y)
      for (int x = 0; x < buffer->getWidth(); ++x) buffer->row(y)[x] = background.NextInt() * 2654435761u;
    ctx.setClip(clip);
    if (drawn)
      ctx.drawDIBits(picture.get(), picture->getRect(), at, alpha);
    else
      ctx.stretchDIBits(picture.get(), picture->getRect(), Rect(at.x, at.x + 6, at.y, at.y + 4), alpha);
    std::vector<uint32_t> out;
    for (int y = 0; y < buffer->getHeight(); ++y)
      out.insert(out.end(), buffer->row(y), buffer->row(y) + buffer->getWidth());
    return out;
  };
  const Rect all(0, 11, 0, 8);
  // The builds column is a running total. Clip, alpha and position reuse the kept stretch, while
  // scales 3 and 1.5 each add a build. The last row hangs over the left and bottom edges and is
  // drawn without one.
  const struct {
    float scale;
    Rect clip;
    Point at;
    unsigned char alpha;
    unsigned builds;
  } cases[] = {
      {2.0f, all, Point(1, 1), 255, 1},          {2.0f, all, Point(1, 1), 255, 1},
      {2.0f, Rect(3, 5, 2, 3), Point(1, 1), 255, 1}, {2.0f, all, Point(1, 1), 90, 1},
      {2.0f, all, Point(4, 2), 255, 1},          {3.0f, all, Point(1, 1), 255, 2},
      {1.5f, all, Point(2, 3), 255, 3},          {2.0f, all, Point(-2, 6), 255, 3},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(paint(c.scale, c.clip, c.at, c.alpha, true), paint(c.scale, c.clip, c.at, c.alpha, false))
        << "scale " << c.scale << " at " << c.at.x << "," << c.at.y;
    EXPECT_EQ(picture->getStretchBuildCount(), c.builds) << "scale " << c.scale;
  }
  // Written pixels are stretched anew, at the size already kept.
  paint(2.0f, all, Point(1, 1), 255, true);
  // The complete picture at scale 2 is built again here, after the partly visible one was not,
  // which takes the total from 3 to 4.
  EXPECT_EQ(picture->getStretchBuildCount(), 4u);
  picture->setPixel(3, 2, 0x80FF00FFu);
  EXPECT_EQ(paint(2.0f, all, Point(1, 1), 255, true), paint(2.0f, all, Point(1, 1), 255, false));
  // Writing through a row pointer must count as a change just as setPixel does; the two writes
  // bring the total to 6.
  picture->getRow(4)[6] = 0xFF123456u;
  EXPECT_EQ(paint(2.0f, all, Point(1, 1), 255, true), paint(2.0f, all, Point(1, 1), 255, false));
  EXPECT_EQ(picture->getStretchBuildCount(), 6u);
}

TEST(MemoryDrawContext, DrawContextBlitsAnotherBuffer) {
  MemoryDrawContext src("Src");
  src.setSize(Size(4, 4), 1.0f);
  src.fillRect(Rect(0, 3, 0, 3), 1, 0x0000FF, 255);
  MemoryDrawContext dst("Dst");
  dst.setSize(Size(8, 8), 1.0f);
  dst.drawContext(&src, Rect(1, 2, 1, 2), Point(5, 5), false, 255);
  EXPECT_EQ(changed(dst, 0xFF000000u), block(5, 6, 5, 6));
  MemoryDrawContext dst2("Dst2");
  dst2.setSize(Size(8, 8), 2.0f);
  dst2.drawContext(&src, Rect(0, 1, 0, 1), Point(0, 0), true, 255);
  // The source is at scale 1 and the target at 2, so 2 x 2 source pixels cover 4 x 4 device
  // pixels.
  EXPECT_EQ(changed(dst2, 0xFF000000u), block(0, 3, 0, 3));
}

TEST(MemoryDrawContext, UnscaledDrawsWorkInDevicePixels) {
  MemoryDrawContext src("Src");
  src.setSize(Size(4, 4), 1.0f);
  src.getDIBSection()->row(1)[1] = 0x40FFFFFFu;
  src.getDIBSection()->row(1)[2] = 0xC0FFFFFFu;
  MemoryDrawContext dst("Dst");
  dst.setSize(Size(10, 10), 2.0f);
  dst.setOrigin(Point(3, 3));
  // Origin and point add up in device pixels, 3 + 1 = 4, without doubling to 8. The two source
  // pixels land at (4, 4) and (5, 4).
  dst.drawContextUnscaled(&src, Rect(1, 2, 1, 1), Point(1, 1), true, 255);
  // Layer rule: alpha 64 blends at weight 128, alpha 192 writes.
  EXPECT_EQ(px(dst, 4, 4), 0xFF808080u);
  EXPECT_EQ(px(dst, 5, 4), 0xFFFFFFFFu);
  EXPECT_EQ(changed(dst, 0xFF000000u).size(), 2u);

  auto bitmap = DIBits::create(Size(2, 1), checked_value<unsigned>(0x80FFFFFFu));
  dst.setOrigin(Point(0, 0));
  dst.drawDIBitsUnscaled(bitmap.get(), Rect(0, 1, 0, 0), Point(0, 9), 255);
  // Here alpha 128 gives the half grey for which the layer rule above needed only 64. Pixel (2, 9)
  // staying black shows the bitmap is not doubled in width.
  EXPECT_EQ(px(dst, 0, 9), 0xFF808080u);
  EXPECT_EQ(px(dst, 2, 9), 0xFF000000u);
}

TEST(MemoryDrawContext, ScaledShapesUseTheRendererWithoutInheritingWidgetSettings) {
  MemoryDrawContext ctx("Test");
  ctx.setSize(Size(20, 20), 2.0f);
  {
    AGGInlineRenderer widget("Widget", &ctx);
    // Leaves a clearing operator behind on the context; had the shapes below inherited it, they
    // could not come out in their own opaque colours.
    widget.setCompOp(CompOpClear);
  }
  ctx.drawLine(Point(2, 5), Point(12, 5), 0xFFFFFFu, false, 255);
  EXPECT_EQ(px(ctx, 10, 11), 0xFFFFFFFFu);
  ctx.drawRoundRect(Rect(2, 17, 8, 17), 4, 1, 0xFF0000u, 255);
  EXPECT_EQ(px(ctx, 20, 25), 0xFFFF0000u);
}

TEST(AGGInlineRenderer, CachedHelperIsSharedButStateStartsFresh) {
  MemoryDrawContext ctx("Test");
  ctx.setSize(Size(40, 40), 1.0f);
  AGGInlineRenderer first("First", &ctx);
  const float xs[] = {5, 30, 20}, ys[] = {5, 10, 30};
  first.drawPolyline(xs, ys, 3, 0xFFFFFFFFu, 1.5f, 0.7f);
  first.setCompOp(CompOpStraightOver);
  EXPECT_FLOAT_EQ(first.getHelper()->getCurrentGamma(), 0.7f);
  // Construction resets gamma and operator on the shared helper, so from here the first renderer's
  // gamma of 0.7 is gone too.
  AGGInlineRenderer second("Second", &ctx);
  EXPECT_EQ(second.getHelper(), first.getHelper());
  EXPECT_FLOAT_EQ(second.getHelper()->getCurrentGamma(), 1.0f);
  EXPECT_EQ(second.getCompOp(), CompOpSrcOver);

  // The second widget's fill equals a fill on a context that never saw the
  // first widget.
  ctx.clear();
  second.fillPolygon(xs, ys, 3, 0xFF80FF80u);
  MemoryDrawContext fresh("Fresh");
  fresh.setSize(Size(40, 40), 1.0f);
  // Needed because a new buffer holds opaque black, whereas the other context has just been
  // cleared to 0.
  fresh.clear();
  AGGInlineRenderer(String("Fresh"), &fresh).fillPolygon(xs, ys, 3, 0xFF80FF80u);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x) ASSERT_EQ(px(ctx, x, y), px(fresh, x, y)) << x << "," << y;
}

TEST(AGGInlineRenderer, ContextShapesInsideAWidgetDrawKeepTheWidgetsSettings) {
  MemoryDrawContext ctx("Test");
  ctx.setSize(Size(20, 20), 2.0f);
  AGGInlineRenderer widget("Widget", &ctx);
  widget.setCompOp(CompOpStraightOver);
  const float xs[] = {1, 9, 9}, ys[] = {1, 1, 9};
  widget.drawPolyline(xs, ys, 3, 0xFFFFFFFFu, 1.0f, 0.6f);
  // The widget renderer is still alive, so whatever the context sets up for its own shape must be
  // put back afterwards.
  ctx.drawRoundRect(Rect(2, 17, 2, 17), 3, 0, 0xFF0000u, 255);
  EXPECT_EQ(widget.getCompOp(), CompOpStraightOver);
  EXPECT_FLOAT_EQ(widget.getHelper()->getCurrentGamma(), 0.6f);
}

TEST(AGGInlineRenderer, CacheFollowsTheBufferAndReplacesForeignValues) {
  MemoryDrawContext ctx("Test");
  ctx.setSize(Size(10, 10), 1.0f);
  // Fills the cache slot with a foreign type. The renderer must replace it, or the any_cast below
  // would throw.
  ctx.setCachedObject(boost::any(42));
  AGGInlineRenderer a("A", &ctx);
  ASSERT_TRUE(a.isBound());
  auto helper = a.getHelper();
  EXPECT_EQ(boost::any_cast<std::shared_ptr<AGGRenderHelperRGBA>>(ctx.getCachedObject()), helper);
  // A rebuilt buffer empties the slot, since a helper made for the old pixels must not be handed
  // to the next renderer.
  ctx.setSize(Size(12, 10), 1.0f);
  EXPECT_TRUE(ctx.getCachedObject().empty());
  AGGInlineRenderer b("B", &ctx);
  EXPECT_NE(b.getHelper(), helper);
  EXPECT_EQ(b.getSize(), Size(12, 10));
  // Without a context the renderer is unbound, and drawing on it must do nothing.
  AGGInlineRenderer unbound("None", nullptr);
  EXPECT_FALSE(unbound.isBound());
  unbound.fillRect(Rect(0, 3, 0, 3), 0xFFFFFFFFu);
}

TEST(AGGInlineRenderer, ProvidersFollowTheContextScaleOriginAndClip) {
  MemoryDrawContext ctx("Test");
  ctx.setSize(Size(100, 50), 2.0f);
  AGGInlineRenderer r("R", &ctx);
  // Origin and clip are set after the renderer was built, so the helper has to follow the
  // context's current values. The clip's right edge 99 becomes 2 * 99 + 1 = 199, the last device
  // pixel it covers.
  ctx.setOrigin(Point(3, 4));
  ctx.setClip(Rect(0, 99, 0, 49));
  EXPECT_EQ(r.getHelper()->getOrigin(), Point(6, 8));
  EXPECT_EQ(r.getHelper()->getClipRect(), Rect(0, 199, 0, 99));

  MemoryDrawContext odd("Odd");
  odd.setSize(Size(10, 10), 1.5f);
  odd.setOrigin(Point(1, 1));
  AGGInlineRenderer o("O", &odd);
  // 1 * 1.5 = 1.5 is rounded to 2.
  EXPECT_EQ(o.getHelper()->getOrigin(), Point(2, 2));
}

TEST(AGGInlineRenderer, BitmapBoundRendererDrawsFromTheAreaCorner) {
  auto bitmap = DIBits::create(Size(100, 50), checked_value<unsigned>(0u));
  // Only the rectangle's corner matters for the size: it runs from (10, 5) to the bitmap's far
  // edges, 100 - 10 = 90 by 50 - 5 = 45, not to 19 and 9.
  AGGInlineRenderer r("Bitmap", *bitmap, checked_value<Rect>(Rect(10, 19, 5, 9)));
  ASSERT_TRUE(r.isBound());
  EXPECT_EQ(r.getSize(), Size(90, 45));
  EXPECT_EQ(r.getHelper()->getClipRect(), Rect(0, 89, 0, 44));
  r.fillRect(0, 0, 0, 0, 0x80FF0000u);
  EXPECT_EQ(bitmap->getPixel(9, 5), 0u);
  EXPECT_EQ(bitmap->getPixel(10, 4), 0u);
  EXPECT_NE(bitmap->getPixel(10, 5), 0u);
  // Green and blue stay 0 and red sits in bits 16 to 23, so the channels keep their places in the
  // bitmap's words.
  EXPECT_EQ(bitmap->getPixel(10, 5) & 0xFFFFu, 0u);
  EXPECT_GT((bitmap->getPixel(10, 5) >> 16) & 0xFF, 0u);
  AGGInlineRenderer whole("Whole", *bitmap, checked_value<Rect>());
  EXPECT_EQ(whole.getSize(), Size(100, 50));
}

TEST(AGGInlineRenderer, ColourWordsSwapRedAndBlue) {
  // Red is taken from bits 16 to 23 and alpha from the top byte, 0x80 = 128.
  const agg::rgba8 c = toAggColor(0x80FF0000u);
  EXPECT_EQ(c.r, 255);
  EXPECT_EQ(c.g, 0);
  EXPECT_EQ(c.b, 0);
  EXPECT_EQ(c.a, 128);
}

}  // namespace
}  // namespace UI

namespace UI {
namespace {

TEST(MemoryDrawContextImages, BitmapForTheScaleElseTheBaseStretched) {
  auto base = DIBits::create(Size(2, 2), checked_value<unsigned>(0xFF0000FFu));
  auto image = std::make_shared<Image>(base);
  MemoryDrawContext ctx("Test");
  ctx.setSize(Size(8, 8), 2.0f);
  ctx.drawBitmap(image, Point(1, 1), 255);
  // No bitmap for scale 2: the 2 x 2 base covers 2 x 2 logical pixels.
  EXPECT_EQ(changed(ctx, 0xFF000000u), block(2, 5, 2, 5));

  auto hi = DIBits::create(Size(4, 4), checked_value<unsigned>(0xFF00FF00u));
  // Marks the 4 x 4 pixels as made for scale 2, so they are drawn one to one over 0..3; stretched
  // as a base they would reach 7.
  hi->setScaleFactor(2.0f);
  MemoryDrawContext ctx2("Test2");
  ctx2.setSize(Size(8, 8), 2.0f);
  ctx2.drawBitmap(std::make_shared<Image>(hi), Point(0, 0), 255);
  EXPECT_EQ(changed(ctx2, 0xFF000000u), block(0, 3, 0, 3));
  // An empty image pointer must be accepted; the test merely requires the call to return.
  ctx2.drawBitmap(std::shared_ptr<Image>(), Point(0, 0), 255);
}

}  // namespace
}  // namespace UI
