/*
 * Draws level bars into a memory context and compares single pixels with colours worked out by
 * hand. The fixture renders one gradient column into the bar images, and draw() then clears the
 * context to black and blends the images over it. Image rows count from the bottom while pixels
 * count from the top, so row r of the bar lies at y = 46 - r: row 9 is y 37 and the first red row,
 * 20, is y 26. The image fills y 7 to 46; the clip lamp sits above it.
 */
#include "Varnel/plugin/src/VarnelPlugin/UI/Levels/LevelBars.h"

#include <cstdlib>
#include <vector>

#include <gtest/gtest.h>

#include "ui/graphics/DIBSection.h"
#include "ui/graphics/MemoryDrawContext.h"

namespace {

using UI::Varnel::LevelBar;
using UI::Varnel::LevelBarImages;
using UI::Varnel::LevelBarLook;

const unsigned kGreen = 0xFF00FF00u, kRed = 0xFFFF0000u;

// A meter 47 rows high: 40 image rows, green below row 20, red from it.
class VarnelLevelBars : public ::testing::Test {
 protected:
  static constexpr int kHeight = 47, kWidth = 12;
  VarnelLevelBars() : images(2) {
    std::vector<unsigned> column(40, kGreen);
    for (int j = 20; j < 40; ++j) column[j] = kRed;
    // Each of the two channel images is 4 pixels wide, and the extra loudness image takes the full
    // 12.
    images.render(column, 4, kWidth);
  }
  // Rect takes left, right, top, bottom with inclusive ends, hence the - 1. The black ground makes
  // a translucent pixel a plain fraction of its colour: green at a/2 reads 0x7F.
  void draw(const std::vector<LevelBar>& bars, bool loudness, const LevelBarLook& look) {
    dc.setSize(UI::Size(kWidth, kHeight), 1.0f);
    dc.setOrigin(UI::Point(0, 0));
    dc.setClip(UI::Rect(0, kWidth - 1, 0, kHeight - 1));
    dc.fillRect(UI::Rect(0, kWidth - 1, 0, kHeight - 1), 1, 0xFF000000u, 255);
    images.draw(dc, kHeight, bars, loudness, kWidth, look, 255);
  }
  // Rows are stepped by the stride, which need not equal the width. Alpha is forced to opaque so
  // that the value can be held against the opaque constants.
  unsigned at(int x, int y) {
    const auto buffer = dc.getDIBSection();
    return buffer->getPixels()[static_cast<size_t>(y) * buffer->getStride() + x] | 0xFF000000u;
  }
  // Compares blue, green and red one by one and leaves alpha out. The tolerance absorbs the
  // rounding of stacked 8-bit blends.
  static ::testing::AssertionResult near(unsigned expected, unsigned actual, int tolerance = 2) {
    for (int shift = 0; shift <= 16; shift += 8) {
      const int e = (expected >> shift) & 0xFF, a = (actual >> shift) & 0xFF;
      if (std::abs(e - a) > tolerance)
        return ::testing::AssertionFailure() << std::hex << "expected " << expected << ", got " << actual;
    }
    return ::testing::AssertionSuccess();
  }
  static LevelBar bar(int x, int lit, int second, int hold, bool clip) {
    LevelBar b;
    b.x = x;
    b.width = 4;
    b.lit = lit;
    b.second = second;
    b.hold = hold;
    b.clip = clip;
    return b;
  }

  LevelBarImages images;
  UI::MemoryDrawContext dc{"Bars"};
};

TEST_F(VarnelLevelBars, ImagesHoldTheGradientBottomUp) {
  ASSERT_EQ(40, images.imageRows());
  // Images 0 and 1 belong to the bars and image 2 to the loudness kinds; index 3 is past the end
  // and yields null. Column entry 0 must land in the last buffer row, 39.
  for (unsigned i = 0; i < 3; ++i) {
    const auto buffer = images.image(i)->getDIBSection();
    ASSERT_TRUE(buffer);
    EXPECT_EQ(i == 2 ? 12 : 4, static_cast<int>(buffer->getWidth()));
    EXPECT_EQ(kGreen, buffer->getPixels()[39u * buffer->getStride()] | 0xFF000000u);
    EXPECT_EQ(kRed, buffer->getPixels()[0] | 0xFF000000u);
  }
  EXPECT_EQ(nullptr, images.image(3));
}

TEST_F(VarnelLevelBars, PeakBarsShowLitTranslucentUnlitHoldAndLamps) {
  LevelBarLook look;
  look.showHold = true;
  // The first bar has its peak at the RMS and a hold at row 19, which covers rows 18 and 19 (y 28
  // and 27). The second has RMS up to row 4 and a peak up to row 14 (y 32), so rows 5 to 14 show
  // the translucent part.
  draw({bar(0, 9, 9, 19, true), bar(6, 4, 14, 14, false)}, false, look);
  const struct {
    int x, y;
    unsigned color;
    const char* what;
  } cases[] = {
      {0, 46, kGreen, "lit bottom row"},
      {3, 37, kGreen, "lit top row (row 9)"},
      {0, 36, 0xFF001E00u, "unlit under the hold: a/16 twice"},
      {0, 28, kGreen, "hold marker"},
      {0, 27, kGreen, "hold marker, second row"},
      {0, 26, 0xFF0F0000u, "unlit above the hold"},
      {0, 7, 0xFF0F0000u, "top image row"},
      {0, 2, kRed, "lit clip lamp"},
      {4, 40, 0xFF000000u, "gap"},
      {6, 42, kGreen, "second bar: RMS solid"},
      {9, 40, 0xFF007F00u, "peak above RMS at a/2"},
      {6, 32, kGreen, "peak top rows: a/2 + 3a/8 + hold"},
      {6, 31, 0xFF000F00u, "unlit above the peak"},
      {6, 26, 0xFF0F0000u, "unlit, red zone"},
      {8, 4, 0xFF2E1E1Eu, "unlit clip lamp"},
      {6, 5, 0xFF000000u, "between lamp and image"},
  };
  for (const auto& c : cases) EXPECT_TRUE(near(c.color, at(c.x, c.y))) << c.what << " at " << c.x << "," << c.y;
}

// The first bar still carries a hold at row 19, but the default look leaves it out: y 28 shows the
// unlit colour, and y 36 gets a single a/16 layer instead of the two it has under a shown hold.
TEST_F(VarnelLevelBars, WithoutHoldNoMarkerIsDrawn) {
  draw({bar(0, 9, 9, 19, false), bar(6, 4, 4, 4, false)}, false, LevelBarLook());
  EXPECT_TRUE(near(0xFF000F00u, at(0, 28)));
  EXPECT_TRUE(near(0xFF000F00u, at(0, 36)));
  EXPECT_TRUE(near(0xFF2E1E1Eu, at(0, 0)));
}

TEST_F(VarnelLevelBars, LoudnessBarSpansTheFullWidthWithMarkerTargetAndStripes) {
  LevelBarLook look;
  look.targetLine = true;
  look.targetRow = 10;
  look.stripes = true;
  look.stripeColor = 0x80FFFFFFu;
  // The bar claims a width of 4, yet pixels at x 11 are painted. Its second value, row 25, becomes
  // a marker over rows 24 and 25 (y 22 and 21), and target row 10 lies at y 36. The set clip flag
  // must have no effect here.
  draw({bar(0, 9, 25, 0, true)}, true, look);
  EXPECT_TRUE(near(0xFF80FF80u, at(11, 45)));  // a stripe over the lit part
  EXPECT_TRUE(near(kGreen, at(11, 44)));          // lit, no stripe
  EXPECT_TRUE(near(kRed, at(5, 22)));             // marker rows 14 and 15 of the image
  EXPECT_TRUE(near(kRed, at(5, 21)));
  EXPECT_TRUE(near(0xFF0F0000u, at(5, 20)));      // unlit
  EXPECT_TRUE(near(0xFF000000u, at(5, 2)));       // no clip lamp on the loudness kinds
  for (int x : {0, 11}) {
    // Unlit green has no red of its own, so a red byte near 128 can come only from the
    // half-transparent line.
    const unsigned px = at(x, 36);  // the target line over unlit green
    EXPECT_NEAR(128, static_cast<int>((px >> 16) & 0xFF), 3) << x;
  }
  EXPECT_TRUE(near(0xFF000F00u, at(5, 34)));  // unlit, between stripes
}

}  // namespace
