#include "ui/graphics/AGGMaskRenderer.h"

#include <gtest/gtest.h>

#include "ui/graphics/BitmapAlpha.h"
#include "ui/graphics/DIBSection.h"
#include "ui/graphics/DIBits.h"
#include "ui/graphics/MemoryDrawContext.h"

namespace UI {
namespace {

TEST(AGGMaskRenderer, NewMaskIsEmptyAndAlphaComesFromTheMask) {
  AGGMaskRenderer mask("Mask", Size(8, 4));
  std::shared_ptr<DIBits> reuse;
  auto empty = mask.toBitmap(0xFF123456u, checked_value<Rect>(), reuse);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->getPixel(3, 2), 0x00123456u);
  EXPECT_TRUE(bitmapHasAlpha(*empty) || empty->getPixel(0, 0) >> 24 == 0);

  mask.fillRect(1, 1, 2, 2);
  reuse = empty;
  auto filled = mask.toBitmap(0x00ABCDEFu, checked_value<Rect>(), reuse);
  EXPECT_EQ(filled, empty);
  EXPECT_EQ(reuse, nullptr);
  EXPECT_EQ(filled->getPixel(1, 1), 0xFFABCDEFu);
  EXPECT_EQ(filled->getPixel(3, 3), 0x00ABCDEFu);

  // Only the area is written.
  auto fresh = DIBits::create(Size(8, 4), checked_value<unsigned>(0x11111111u));
  reuse = fresh;
  mask.toBitmap(0x00ABCDEFu, checked_value<Rect>(Rect(2, 20, 0, 1)), reuse);
  EXPECT_EQ(fresh->getPixel(1, 1), 0x11111111u);
  EXPECT_EQ(fresh->getPixel(2, 1), 0xFFABCDEFu);
}

TEST(AGGMaskRenderer, CompositeOntoBitmapScalesTheMaskByTheColourAlpha) {
  AGGMaskRenderer mask("Mask", Size(4, 1));
  mask.fillRect(0, 0, 1, 0);
  auto bitmap = DIBits::create(Size(4, 1), checked_value<unsigned>(0xFF000000u));
  mask.compositeOntoBitmap(0xFFFFFFFFu, bitmap, checked_value<Rect>());
  EXPECT_EQ(bitmap->getPixel(0, 0), 0xFFFFFFFFu);
  EXPECT_EQ(bitmap->getPixel(2, 0), 0xFF000000u);
  mask.compositeOntoBitmap(0x80FF0000u, bitmap, checked_value<Rect>());
  // Source alpha 128 over white: weights 128 and 127, so red loses a step.
  EXPECT_EQ(bitmap->getPixel(1, 0), 0xFFFE7F7Fu);
  auto transparent = DIBits::create(Size(4, 1), checked_value<unsigned>(0u));
  mask.compositeOntoBitmap(0x80FF0000u, transparent, checked_value<Rect>());
  EXPECT_EQ(transparent->getPixel(0, 0) >> 24, 128u);
  // A bitmap smaller than the mask is composited only where it exists.
  auto small = DIBits::create(Size(1, 1), checked_value<unsigned>(0xFF000000u));
  mask.compositeOntoBitmap(0xFFFFFFFFu, small, checked_value<Rect>());
  EXPECT_EQ(small->getPixel(0, 0), 0xFFFFFFFFu);
}

TEST(AGGMaskRenderer, CompositeOntoContextPlacesTheMaskAtTheOrigin) {
  AGGMaskRenderer mask("Mask", Size(2, 2));
  mask.fillRect(Rect(0, 1, 0, 1));
  MemoryDrawContext ctx("Test");
  ctx.setSize(Size(4, 4), 1.0f);
  ctx.setClip(Rect(0, 0, 0, 0));
  ctx.setOrigin(Point(3, 3));
  mask.compositeOntoContext(ctx, 0xFFFFFFFFu);
  auto buffer = ctx.getDIBSection();
  EXPECT_EQ(buffer->row(3)[3], 0xFFFFFFFFu);
  EXPECT_EQ(buffer->row(2)[2], 0xFF000000u);
  ctx.setOrigin(Point(4, 0));
  mask.compositeOntoContext(ctx, 0xFF00FF00u);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(buffer->row(y)[x], 0xFF000000u);
}

TEST(AGGMaskRenderer, MaxCompositeWritesOrMixesByTheMaskValue) {
  AGGMaskRenderer mask("Mask", Size(2, 1));
  mask.drawLine(128, 0, 0.5f, 1, 0.5f, 1);
  mask.drawLine(127, 1, 0.5f, 2, 0.5f, 1);
  ASSERT_EQ(mask.valueAt(0, 0), 128);
  ASSERT_EQ(mask.valueAt(1, 0), 127);
  MemoryDrawContext ctx("Test");
  ctx.setSize(Size(2, 1), 1.0f);
  ctx.getDIBSection()->row(0)[0] = 0x40000000u;
  ctx.getDIBSection()->row(0)[1] = 0x40000000u;
  mask.compositeOntoContextMax(ctx, 0x00FFFFFFu);
  EXPECT_EQ(ctx.getDIBSection()->row(0)[0], 0x80FFFFFFu);
  const unsigned mixed = (255 * 254 + 128) >> 8;
  EXPECT_EQ(ctx.getDIBSection()->row(0)[1], 0x7F000000u | mixed << 16 | mixed << 8 | mixed);
}

TEST(AGGMaskRenderer, ShapesAccumulateUntilCleared) {
  AGGMaskRenderer mask("Mask", Size(20, 20));
  mask.fillCircle(10, 10, 5);
  EXPECT_EQ(mask.valueAt(10, 10), 255);
  EXPECT_EQ(mask.valueAt(1, 1), 0);
  const float xs[] = {0, 4, 4}, ys[] = {0, 0, 4};
  mask.fillPolygon(xs, ys, 3);
  EXPECT_EQ(mask.valueAt(3, 1), 255);
  EXPECT_EQ(mask.valueAt(10, 10), 255);
  mask.clear(Rect(0, -1, 0, -1));
  EXPECT_EQ(mask.valueAt(10, 10), 0);
  EXPECT_EQ(mask.getSize(), Size(20, 20));
}

}  // namespace
}  // namespace UI
