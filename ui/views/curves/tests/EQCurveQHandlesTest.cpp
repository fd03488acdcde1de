/*
 * Checks how the Q handles beside an equalizer node are drawn, by handing draw a context that
 * records blits and lines. BitsRecording adds the bitmap, position, alpha and first pixel of each
 * blit to what its base keeps, and the tests compare these with small one-colour images. The order
 * of the records counts too: each background has to come before the handle that lies on it.
 */
#include "ui/views/curves/EQCurveQHandles.h"

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/RecordingDrawContext.h"
#include "ui/graphics/DIBits.h"

namespace {

using UI::Point;
using UI::Size;

// Also records which bitmap each blit drew and its top-left pixel.
class BitsRecording : public draw_test::RecordingDrawContext {
 public:
  struct Drawn {
    UI::DIBits* bits;
    Point at;
    unsigned alpha, pixel;
  };
  void drawDIBits(UI::DIBits* bits, const UI::Rect& source, const Point& at, unsigned char alpha) override {
    RecordingDrawContext::drawDIBits(bits, source, at, alpha);
    // The pixel is read during the call, so the record does not depend on a tinted copy living on
    // after draw.
    drawn.push_back(Drawn{bits, at, alpha, bits->getRow(0)[0]});
  }
  std::vector<Drawn> drawn;
};

std::shared_ptr<UI::DIBits> image(int w, int h, unsigned fill) {
  return UI::DIBits::create(Size(w, h), checked_value<unsigned>(fill));
}

TEST(EQCurveQHandles, HandlesSitBesideTheNodeInTheBandsColour) {
  UI::EQCurveQHandles handles;
  handles.left = image(6, 10, 0xC0FFFFFFu);
  handles.right = image(7, 9, 0xFFFFFFFFu);
  handles.leftBackground = image(8, 12, 0xFF101010u);
  handles.rightBackground = image(9, 13, 0xFF202020u);
  BitsRecording dc;
  // Drawn at (200, 50), 30 pixels out, the node at x 200; the colour's alpha is ignored.
  handles.draw(dc, 0x40FF8000u, Point(200, 50), 30, 200, 90);
  // The left pair ends at 200 - 30 = 170, so the 8 wide background starts at 162 and the 6 wide
  // handle at 164. The right pair starts at 231. Half the height is rounded down: 9 rows move up
  // by 4.
  ASSERT_EQ(dc.drawn.size(), 4u);
  EXPECT_EQ(dc.drawn[0].bits, handles.leftBackground.get());
  EXPECT_EQ(dc.drawn[0].at, Point(200 - 30 - 8, 50 - 6));
  EXPECT_EQ(dc.drawn[0].alpha, 90u);
  EXPECT_EQ(dc.drawn[1].at, Point(200 - 30 - 6, 50 - 5));
  EXPECT_EQ(dc.drawn[1].alpha, 255u);
  EXPECT_EQ(dc.drawn[1].pixel, 0xC0FF8000u) << "tinted, its own alpha kept";
  EXPECT_EQ(dc.drawn[2].bits, handles.rightBackground.get());
  EXPECT_EQ(dc.drawn[2].at, Point(231, 50 - 6));
  EXPECT_EQ(dc.drawn[3].at, Point(231, 50 - 4));
  EXPECT_EQ(dc.drawn[3].pixel, 0xFFFF8000u);
  ASSERT_EQ(dc.lines.size(), 2u);
  EXPECT_EQ(dc.lines[0].from, Point(168, 50));
  EXPECT_EQ(dc.lines[0].to, Point(197, 50));
  EXPECT_EQ(dc.lines[1].from, Point(203, 50));
  EXPECT_EQ(dc.lines[1].to, Point(232, 50));
  EXPECT_EQ(dc.lines[0].color, 0xFFFF8000u);
  EXPECT_EQ(dc.lines[1].alpha, 255u);
}

// The tint goes on copies: the handle images the curve shares keep their
// pixels, the backgrounds are drawn as they are, and nothing is drawn
// without both handle images.
TEST(EQCurveQHandles, TheSharedImagesKeepTheirPixels) {
  UI::EQCurveQHandles handles;
  handles.left = image(6, 10, 0xFFFFFFFFu);
  // One image serves both sides and both passes, so a tint written into it would still be there
  // for the second colour.
  handles.right = handles.left;
  for (unsigned color : {0xFF00FF00u, 0xFF0000FFu}) {
    BitsRecording dc;
    handles.draw(dc, color, Point(100, 40), 20, 100, 255);
    ASSERT_EQ(dc.drawn.size(), 2u);
    EXPECT_NE(dc.drawn[0].bits, handles.left.get());
    EXPECT_EQ(dc.drawn[0].pixel, color);
    EXPECT_EQ(dc.drawn[1].pixel, color);
    EXPECT_EQ(handles.left->getRow(0)[0], 0xFFFFFFFFu);
  }
  handles.right.reset();
  BitsRecording none;
  handles.draw(none, 0xFF00FF00u, Point(100, 40), 20, 100, 255);
  EXPECT_TRUE(none.drawn.empty());
  EXPECT_TRUE(none.lines.empty());
}

}  // namespace
