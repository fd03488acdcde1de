/*
 * Checks the functions that build, copy, flip, turn, recolour and draw bitmaps, mostly on a small
 * bitmap in which each pixel names its own position. A result pixel then tells which source pixel
 * it came from, so flips and turns are stated as coordinate formulas. The copying helpers must
 * hand back separate pixels, so some tests write to the result and then reread the source.
 */
#include "ui/graphics/BitmapOperations.h"

#include <gtest/gtest.h>

#include "ui/graphics/BitmapAlpha.h"
#include "ui/graphics/DIBSection.h"
#include "ui/graphics/DIBits.h"
#include "ui/graphics/MemoryDrawContext.h"

namespace UI {
namespace {

using namespace DIBitsOps;

// 3 x 2 bitmap whose pixels are their own coordinates: 0xFF00YYXX.
std::shared_ptr<DIBits> coordinates() {
  auto b = DIBits::create(Size(3, 2), checked_value<unsigned>(0u));
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) b->setPixel(x, y, 0xFF000000u | static_cast<uint32_t>(y << 8 | x));
  return b;
}

TEST(BitmapOperations, CreateFilledSizesAndAlphaFlag) {
  // A zero or negative side gives one filled pixel, not an empty or null bitmap, so pixel (0, 0)
  // can still be read.
  for (Size s : {Size(0, 5), Size(-3, 4), Size(4, -1)}) {
    auto b = createFilled(s, 0xFF123456u);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(sizeOf(b), Size(1, 1));
    EXPECT_EQ(b->getPixel(0, 0), 0xFF123456u);
  }
  auto b = createFilled(Size(2, 3), 0x80FFFFFFu);
  EXPECT_EQ(b->getStride(), 2u);
  EXPECT_TRUE(bitmapHasAlpha(*b));
  EXPECT_FALSE(bitmapHasAlpha(*createFilled(Size(2, 2), 0xFF000000u)));
  EXPECT_EQ(sizeOf(nullptr), Size(-1, -1));
}

TEST(BitmapOperations, CopiesAndFlipsNeverShareWithTheSource) {
  auto src = coordinates();
  auto copy = flipped(src, false, false);
  ASSERT_NE(copy, nullptr);
  copy->setPixel(0, 0, 0u);
  EXPECT_EQ(src->getPixel(0, 0), 0xFF000000u);

  auto half = flipped(src, true, true);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(half->getPixel(x, y), src->getPixel(2 - x, 1 - y));
  auto mirrored = flipped(src, true, false);
  EXPECT_EQ(mirrored->getPixel(0, 1), src->getPixel(2, 1));
  // In a column one pixel wide the mirror has nothing to swap; the red pixel at the bottom shows
  // that the rows stay in place.
  auto column = createFilled(Size(1, 3), 0xFF0000FFu);
  column->setPixel(0, 2, 0xFFFF0000u);
  auto columnMirror = flipped(column, true, false);
  for (int y = 0; y < 3; ++y) EXPECT_EQ(columnMirror->getPixel(0, y), column->getPixel(0, y));
  EXPECT_EQ(flipped(nullptr, true, true), nullptr);
  EXPECT_EQ(copyOf(nullptr), nullptr);
}

TEST(BitmapOperations, QuarterTurns) {
  auto src = coordinates();
  // The scale is set away from 1 so that the check below can see the turned bitmap start again at
  // 1.
  src->setScaleFactor(2.0f);
  auto ccw = rotated(src, true);
  ASSERT_EQ(sizeOf(ccw), Size(2, 3));
  EXPECT_EQ(ccw->getPixel(0, 0), src->getPixel(2, 0));
  EXPECT_FLOAT_EQ(ccw->getScaleFactor(), 1.0f);
  EXPECT_EQ(ccw->getStride(), 2u);
  auto cw = rotated(src, false);
  EXPECT_EQ(cw->getPixel(0, 0), src->getPixel(0, 1));
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 2; ++x) {
      // Turning left brings the source's top right corner to the top left: target (0, 0) reads
      // source (2, 0), and target (1, 2) reads (0, 1).
      EXPECT_EQ(ccw->getPixel(x, y), src->getPixel(2 - y, x));
      EXPECT_EQ(cw->getPixel(x, y), src->getPixel(y, 1 - x));
    }
  EXPECT_EQ(rotated(nullptr, true), nullptr);
}

TEST(BitmapOperations, RecolourKeepsOrSnapsAlpha) {
  auto src = createFilled(Size(2, 1), 0x40102030u);
  src->setPixel(1, 0, 0x00102030u);
  // Only the colour of the new value counts and its alpha 0x12 is dropped. Snapping turns the
  // alpha 0x40 into 0xFF but leaves 0 at 0.
  auto kept = recolored(src, 0x12ABCDEFu, false);
  EXPECT_EQ(kept->getPixel(0, 0), 0x40ABCDEFu);
  EXPECT_EQ(kept->getPixel(1, 0), 0x00ABCDEFu);
  auto snapped = recolored(src, 0x12ABCDEFu, true);
  EXPECT_EQ(snapped->getPixel(0, 0), 0xFFABCDEFu);
  EXPECT_EQ(snapped->getPixel(1, 0), 0x00ABCDEFu);
  EXPECT_EQ(src->getPixel(0, 0), 0x40102030u);
}

TEST(BitmapOperations, DrawAtBlitsTheWholeBitmap) {
  MemoryDrawContext ctx("Test");
  ctx.setSize(Size(6, 6), 1.0f);
  drawAt(nullptr, ctx, Point(0, 0), 255);
  // Source pixel (2, 1) lands at (2 + 2, 3 + 1) = (4, 4), so row 4, column 4 holds 0xFF000102.
  drawAt(coordinates(), ctx, Point(2, 3), 255);
  auto buffer = ctx.getDIBSection();
  EXPECT_EQ(buffer->row(3)[2], 0xFF000000u);
  EXPECT_EQ(buffer->row(4)[4], 0xFF000102u);
  EXPECT_EQ(buffer->row(2)[2], 0xFF000000u);
  EXPECT_EQ(buffer->row(5)[5], 0xFF000000u);
}

TEST(BitmapOperations, PointDistances) {
  EXPECT_FLOAT_EQ(distanceTo(Point(0, 0), Point(3, 4)), 5.0f);
  EXPECT_FLOAT_EQ(squaredDistanceTo(Point(1, 1), Point(-2, 5)), 25.0f);
}

}  // namespace
}  // namespace UI
