/*
 * Tests the routines that draw filled rectangles, frames, rounded shapes and lines straight into
 * 32 bit pixel memory. A test fills a small Pixels buffer with a background, calls one routine
 * with the buffer's width as the stride, and then checks single values or the set of changed
 * coordinates. Rectangles are left, right, top, bottom with inclusive ends. White drawn at alpha
 * 128 over black serves as a probe for double blending, since a second pass would make the pixel
 * lighter.
 */
#include "ui/graphics/PixelShapes.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

namespace UI {
namespace {

// Rows follow each other without padding, so pixel (x, y) is at y * w + x and w is also the stride
// passed to the routines.
struct Pixels {
  int w, h;
  std::vector<uint32_t> px;
  Pixels(int width, int height, uint32_t fill) : w(width), h(height), px(static_cast<size_t>(width) * height, fill) {}
  uint32_t& at(int x, int y) { return px[static_cast<size_t>(y) * w + x]; }
  Rect all() const { return Rect(0, w - 1, 0, h - 1); }
  // Finds pixels by value, so one that was drawn but came out equal to the background isn't
  // listed. Tests pick backgrounds where that can't hide a mistake.
  std::set<std::pair<int, int>> changed(uint32_t background) const {
    std::set<std::pair<int, int>> out;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (px[static_cast<size_t>(y) * w + x] != background) out.insert({x, y});
    return out;
  }
};

TEST(FillPixels, BlendRuleUsesK256AndAlphaZeroOnlySetsTopByte) {
  Pixels black(2, 1, 0xFF000000u);
  fillPixels(black.px.data(), 2, black.all(), black.all(), 0xFFFFFFFFu, 128);
  EXPECT_EQ(black.at(0, 0), 0xFF808080u);
  Pixels white(1, 1, 0xFFFFFFFFu);
  fillPixels(white.px.data(), 1, white.all(), white.all(), 0xFF000000u, 1);
  // At alpha 1 the black is too weak to move a channel by a whole step, so white has to stay
  // exactly white.
  EXPECT_EQ(white.at(0, 0), 0xFFFFFFFFu);
  Pixels clear(1, 1, 0x00123456u);
  fillPixels(clear.px.data(), 1, clear.all(), clear.all(), 0xFFFFFFFFu, 0);
  // Alpha 0 keeps the colour but still makes the top byte 0xFF, so the call isn't a no-op on
  // pixels with another top byte.
  EXPECT_EQ(clear.at(0, 0), 0xFF123456u);
  // Only the intersection is touched.
  Pixels part(4, 4, 0);
  // The ranges 1 to 10 and 0 to 2 share 1 to 2 on both axes, which makes four pixels.
  fillPixels(part.px.data(), 4, Rect(1, 10, 1, 10), Rect(0, 2, 0, 2), 0xFFFFFFFFu, 255);
  EXPECT_EQ(part.changed(0), (std::set<std::pair<int, int>>{{1, 1}, {2, 1}, {1, 2}, {2, 2}}));
}

TEST(FramePixels, EdgesCutByTheClipAreNotDrawnOnItsBorder) {
  Pixels p(30, 30, 0);
  // The frame's right edge at x 20 lies beyond the clip, which ends at x 15. The top and bottom
  // lines run up to 15, but no vertical line may appear there as if the frame ended at the clip.
  framePixels(p.px.data(), 30, Rect(0, 15, 0, 29), Rect(10, 20, 10, 20), 0xFFFFFFFFu, 255);
  std::set<std::pair<int, int>> expected;
  for (int x = 10; x <= 15; ++x) expected.insert({x, 10}), expected.insert({x, 20});
  for (int y = 10; y <= 20; ++y) expected.insert({10, y});
  EXPECT_EQ(p.changed(0), expected);
}

TEST(FramePixels, EveryPixelCompositedOnce) {
  // A rectangle one pixel high, one pixel wide and a single pixel: opposite edges coincide, and
  // drawing both would blend the same pixels twice.
  for (Rect r : {Rect(1, 4, 2, 2), Rect(2, 2, 1, 4), Rect(3, 3, 3, 3)}) {
    Pixels p(6, 6, 0xFF000000u);
    framePixels(p.px.data(), 6, p.all(), r, 0xFFFFFFFFu, 128);
    for (int y = 0; y < 6; ++y)
      for (int x = 0; x < 6; ++x) {
        const bool in = x >= r.left && x <= r.right && y >= r.top && y <= r.bottom;
        EXPECT_EQ(p.at(x, y), in ? 0xFF808080u : 0xFF000000u) << x << "," << y;
      }
  }
}

TEST(RoundRectPixels, RadiusZeroAndCornerShape) {
  Pixels none(8, 8, 0);
  roundRectPixels(none.px.data(), 8, none.all(), Rect(1, 6, 1, 6), 0, false, 0xFFFFFFFFu, 255);
  // Radius 0 without filling draws nothing, while the filled form below is the plain 6 by 6
  // rectangle with 36 pixels.
  EXPECT_TRUE(none.changed(0).empty());
  Pixels full(8, 8, 0);
  roundRectPixels(full.px.data(), 8, full.all(), Rect(1, 6, 1, 6), 0, true, 0xFFFFFFFFu, 255);
  EXPECT_EQ(full.changed(0).size(), 36u);

  Pixels rr(20, 20, 0xFF000000u);
  roundRectPixels(rr.px.data(), 20, rr.all(), Rect(0, 19, 0, 19), 6, true, 0xFFFFFFFFu, 255);
  // The rounding leaves the corner pixels untouched, yet the middle of each side is still reached
  // in full.
  EXPECT_EQ(rr.at(0, 0), 0xFF000000u);
  EXPECT_EQ(rr.at(19, 19), 0xFF000000u);
  EXPECT_EQ(rr.at(10, 0), 0xFFFFFFFFu);
  EXPECT_EQ(rr.at(0, 10), 0xFFFFFFFFu);
  EXPECT_EQ(rr.at(10, 10), 0xFFFFFFFFu);
  // The shape is symmetric in both axes.
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x) {
      EXPECT_EQ(rr.at(x, y), rr.at(19 - x, y)) << x << "," << y;
      EXPECT_EQ(rr.at(x, y), rr.at(x, 19 - y)) << x << "," << y;
    }
}

TEST(RoundFramePixels, RightEdgeBeyondTheClipLeavesTheClipBorderAlone) {
  Pixels p(30, 20, 0);
  roundFramePixels(p.px.data(), 30, Rect(5, 15, 0, 19), Rect(0, 25, 0, 19), 4, 1, 0xFFFFFFFFu, 255);
  // Rows 4 to 15 lie between the rounded corners, where only the vertical sides could draw. The
  // right side is at x 25, so column 15 must stay empty.
  for (int y = 4; y <= 15; ++y) EXPECT_EQ(p.at(15, y), 0u) << y;
  for (const auto& xy : p.changed(0)) {
    EXPECT_GE(xy.first, 5);
    EXPECT_LE(xy.first, 15);
  }
  Pixels symmetric(12, 12, 0xFF000000u);
  roundFramePixels(symmetric.px.data(), 12, symmetric.all(), symmetric.all(), 4, 1, 0xFFFFFFFFu, 255);
  // Compares each pixel with the one opposite through the centre, which catches a corner or side
  // that is off by one.
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 12; ++x) EXPECT_EQ(symmetric.at(x, y), symmetric.at(11 - x, 11 - y)) << x << "," << y;
}

TEST(DrawLinePixels, StepsSpansAndAlphaZero) {
  Pixels p(6, 4, 0);
  drawLinePixels(p.px.data(), 6, p.all(), 0, 0, 4, 2, 0xFFFFFFFFu, 255);
  // Two rows over four columns put x 1 at y 0.5 and x 3 at y 1.5; both halves go to the higher
  // row.
  EXPECT_EQ(p.changed(0), (std::set<std::pair<int, int>>{{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}}));
  Pixels clipped(6, 4, 0);
  drawLinePixels(clipped.px.data(), 6, Rect(0, 5, 0, 1), 0, 0, 4, 2, 0xFFFFFFFFu, 255);
  // Clipping drops the pixels in row 2 but must not alter the steps of the remaining ones.
  EXPECT_EQ(clipped.changed(0), (std::set<std::pair<int, int>>{{0, 0}, {1, 1}, {2, 1}}));
  Pixels horizontal(6, 4, 0xFF000000u);
  // The line runs from right to left, and both ends are included: x 1 to 5 are five pixels.
  drawLinePixels(horizontal.px.data(), 6, horizontal.all(), 5, 3, 1, 3, 0xFFFFFFFFu, 255);
  EXPECT_EQ(horizontal.changed(0xFF000000u).size(), 5u);
  Pixels zero(6, 4, 0x00112233u);
  // With alpha 0 the sloped and the horizontal line leave even the top byte alone, unlike
  // fillPixels.
  drawLinePixels(zero.px.data(), 6, zero.all(), 0, 0, 5, 3, 0xFFFFFFFFu, 0);
  drawLinePixels(zero.px.data(), 6, zero.all(), 0, 1, 5, 1, 0xFFFFFFFFu, 0);
  EXPECT_TRUE(zero.changed(0x00112233u).empty());
}

TEST(DrawLinePixelsAntialiased, CoincidentEndsPlotThePointAndBothNeighbours) {
  Pixels p(5, 5, 0xFF000000u);
  drawLinePixelsAntialiased(p.px.data(), 5, p.all(), 2, 2, 2, 2, 0xFFFFFFFFu, 200);
  // Each channel is (255 * 200 + 128) >> 8 = 199, and the factor 0x010101 copies it into all
  // three, giving 0xFFC7C7C7.
  const uint32_t expected = 0xFF000000u | 0x010101u * ((255 * 200 + 128) >> 8);
  // With no major length the minor axis is x.
  EXPECT_EQ(p.changed(0xFF000000u), (std::set<std::pair<int, int>>{{1, 2}, {2, 2}, {3, 2}}));
  EXPECT_EQ(p.at(2, 2), expected);
  EXPECT_EQ(p.at(1, 2), expected);
  EXPECT_EQ(p.at(3, 2), expected);
}

TEST(DrawLinePixelsAntialiased, CentreOfAHorizontalLineIsFullAndNeighboursFaint) {
  Pixels p(8, 5, 0xFF000000u);
  drawLinePixelsAntialiased(p.px.data(), 8, p.all(), 1, 2, 6, 2, 0xFFFFFFFFu, 255);
  for (int x = 1; x <= 6; ++x) {
    EXPECT_EQ(p.at(x, 2), 0xFFFFFFFFu);
    EXPECT_LT(p.at(x, 1) & 0xFF, 0xFFu);
    // The fringe above and below must be equal, as the line runs exactly through the middle of row
    // 2.
    EXPECT_EQ(p.at(x, 1), p.at(x, 3));
  }
  EXPECT_EQ(p.at(0, 2), 0xFF000000u);
}

}  // namespace
}  // namespace UI
