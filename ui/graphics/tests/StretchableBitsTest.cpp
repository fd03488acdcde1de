#include "ui/graphics/StretchableBits.h"

#include <gtest/gtest.h>

#include "PNGTestSupport.h"
#include "ui/graphics/DIBits.h"
#include "ui/graphics/EmbeddedImages.h"

namespace UI {
namespace {

// A 30 x 20 picture: red 10-pixel left and right columns, blue 5-pixel top
// and bottom rows inside them, green centre; each pixel's blue byte also
// tells its row for the edge checks.
class StretchableBitsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::vector<std::vector<png_byte>> rows(20, std::vector<png_byte>(30 * 3));
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 30; ++x) {
        png_byte* p = &rows[y][3 * x];
        const bool side = x < 10 || x >= 20, band = y < 5 || y >= 15;
        p[0] = side ? 255 : 0;
        p[1] = !side && !band ? 255 : 0;
        p[2] = static_cast<png_byte>(band && !side ? 200 : y);
      }
    ASSERT_TRUE(testing_png::writeRaw(m_resources.file("frame.png"), 30, 20, PNG_COLOR_TYPE_RGB, rows));
  }
  testing_png::ResourceFolder m_resources;
};

TEST_F(StretchableBitsTest, ConstructionMakesAnUnsharedCopyOfThePicture) {
  StretchableBits bits("UI/png/frame.png", 10, 10, 5, 5);
  auto picture = loadEmbeddedImage("UI/png/frame.png");
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(bits.getSize(), Size(30, 20));
  EXPECT_NE(bits.getImage(), picture);
  EXPECT_EQ(bits.getSourceSize(), Size(30, 20));
  EXPECT_EQ(bits.getMinimumSize(), Size(20, 10));
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 30; ++x) ASSERT_EQ(bits.getBits()->getPixel(x, y), picture->getPixel(x, y));
}

TEST_F(StretchableBitsTest, WideningStretchesOnlyTheMiddleColumns) {
  StretchableBits bits("UI/png/frame.png", 10, 10, 5, 5);
  auto picture = loadEmbeddedImage("UI/png/frame.png");
  bits.setSize(50, 20);
  DIBits* out = bits.getBits();
  ASSERT_EQ(bits.getSize(), Size(50, 20));
  for (int y = 0; y < 20; ++y) {
    for (int x = 0; x < 10; ++x) {
      EXPECT_EQ(out->getPixel(x, y), picture->getPixel(x, y));
      EXPECT_EQ(out->getPixel(40 + x, y), picture->getPixel(20 + x, y));
    }
    for (int x = 10; x < 40; ++x) EXPECT_EQ(out->getPixel(x, y), picture->getPixel(15, y)) << x << "," << y;
  }
  EXPECT_EQ(bits.getRect(), Rect(0, 49, 0, 19));
}

TEST_F(StretchableBitsTest, SizeRequestsBelowTheMinimumOrUnchangedDoNothing) {
  StretchableBits bits("UI/png/frame.png", 10, 10, 5, 5);
  DIBits* before = bits.getBits();
  bits.setSize(30, 20);
  EXPECT_EQ(bits.getBits(), before);
  bits.setSize(19, 40);
  bits.setSize(40, 9);
  EXPECT_EQ(bits.getBits(), before);
  bits.setWidth(44);
  EXPECT_EQ(bits.getSize(), Size(44, 20));

  StretchableBits tooSmall("UI/png/frame.png", 20, 20, 5, 5);
  EXPECT_EQ(tooSmall.getImage(), loadEmbeddedImage("UI/png/frame.png"));
  tooSmall.setSize(39, 30);
  EXPECT_EQ(tooSmall.getSize(), Size(30, 20));
  tooSmall.setSize(40, 30);
  EXPECT_EQ(tooSmall.getSize(), Size(40, 30));
}

TEST_F(StretchableBitsTest, NoBordersStretchTheWholePictureAndHollowCopiesNothingInside) {
  StretchableBits whole("UI/png/frame.png", 0, 0, 0, 0);
  whole.setSize(60, 40);
  auto picture = loadEmbeddedImage("UI/png/frame.png");
  EXPECT_EQ(whole.getBits()->getPixel(59, 39), picture->getPixel(29, 19));
  EXPECT_EQ(whole.getBits()->getPixel(30, 20), picture->getPixel(15, 10));

  StretchableBits hollow("UI/png/frame.png", 10, 10, 5, 5);
  hollow.setHollow(true);
  hollow.setSize(40, 30);
  EXPECT_EQ(hollow.getBits()->getPixel(0, 0), picture->getPixel(0, 0));
  EXPECT_EQ(hollow.getBits()->getPixel(39, 29), picture->getPixel(29, 19));
}

TEST_F(StretchableBitsTest, TintStaysWithItsObject) {
  const uint32_t original = loadEmbeddedImage("UI/png/frame.png")->getPixel(0, 0);
  ASSERT_NE(original, 0xFF00FF00u);
  StretchableBits a("UI/png/frame.png", 10, 10, 5, 5);
  StretchableBits b("UI/png/frame.png", 10, 10, 5, 5);
  // Also an object still showing the picture itself (smaller than its borders).
  StretchableBits unsized("UI/png/frame.png", 500, 500, 500, 500);
  a.tint(0xFF00FF00u, false);
  unsized.tint(0xFF00FF00u, false);
  EXPECT_EQ(a.getBits()->getPixel(0, 0), 0xFF00FF00u);
  EXPECT_EQ(unsized.getBits()->getPixel(0, 0), 0xFF00FF00u);
  EXPECT_EQ(loadEmbeddedImage("UI/png/frame.png")->getPixel(0, 0), original);
  b.setSize(31, 20);
  EXPECT_EQ(b.getBits()->getPixel(0, 0), original);
  // The tinted object keeps its tint when stretched again.
  a.setSize(40, 30);
  EXPECT_EQ(a.getBits()->getPixel(0, 0), 0xFF00FF00u);
}

TEST(StretchableBitsMissing, MissingPictureStaysEmpty) {
  StretchableBits none("UI/png/does-not-exist.png", 1, 1, 1, 1);
  none.setSize(10, 10);
  none.setBrightness(10);
  none.tint(0xFF000000u, false);
  EXPECT_EQ(none.getBits(), nullptr);
  EXPECT_EQ(none.getSize(), Size(0, 0));
}

}  // namespace
}  // namespace UI
