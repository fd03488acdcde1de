/*
 * Checks the nine-piece window frame, its fixed colours and the glyph text that draws from image
 * sheets. The frame tests count how often the pieces are built as the size changes, and the glyph
 * tests compare sheet names and glyph rectangles for each size. Drawing is compared with stored
 * golden images.
 */
#include <gtest/gtest.h>

#include "Varnel/plugin/src/VarnelPlugin/UI/IOPanelGlyphText.h"
#include "Varnel/plugin/src/VarnelPlugin/UI/VarnelFrame.h"
#include "Varnel/plugin/src/VarnelPlugin/UI/tests/FrameTestSupport.h"
#include "ui/graphics/DIBits.h"

namespace {

using varnel_test::FrameFixture;
using VarnelFrames = FrameFixture;

// The pieces belong to one size: laying out again at the same size reuses them, and a new size
// that is large enough builds them once more.
TEST_F(VarnelFrames, BuildsItsPiecesAtConstructionAndOncePerSize) {
  auto* w = new UI::VarnelFrame(frame, root, "Frame");
  // The first sizing ran the layout, so a subclass finds the borders at once.
  EXPECT_EQ(w->getWidth(), 250);
  EXPECT_EQ(w->getHeight(), 150);
  EXPECT_EQ(w->getPieceBuildCount(), 1u);
  EXPECT_EQ(w->getTopBorderHeight(), 12);
  EXPECT_EQ(w->getBottomBorderHeight(), 6);
  EXPECT_EQ(w->getLeftBorderWidth(), 6);
  EXPECT_EQ(w->getRightBorderWidth(), 6);

  w->layoutChildren();
  EXPECT_EQ(w->getPieceBuildCount(), 1u);
  w->setBounds(0, 0, 300, 160);
  w->layoutChildren();
  EXPECT_EQ(w->getPieceBuildCount(), 2u);
  EXPECT_EQ(w->getPieceSize().get(), UI::Size(300, 160));

  // Narrower than the two top corners (6 + 6), or lower than the left ones
  // (12 + 6): the previous pieces stay.
  w->setBounds(0, 0, 11, 160);
  // Each of these two sizes is one pixel short in one direction, 11 against 12 and 17 against 18,
  // so each limit is tested by itself.
  w->setBounds(0, 0, 300, 17);
  EXPECT_EQ(w->getPieceBuildCount(), 2u);
  EXPECT_EQ(w->getPieceSize().get(), UI::Size(300, 160));
  EXPECT_EQ(w->getTopBorderHeight(), 12);
  // Exactly the corners' size is large enough.
  w->setBounds(0, 0, 12, 18);
  EXPECT_EQ(w->getPieceBuildCount(), 3u);
}

TEST_F(VarnelFrames, DrawsTheNinePiecesAroundItsChildren) {
  auto* w = new UI::VarnelFrame(frame, root, "Frame");
  w->setBounds(0, 0, 40, 30);
  auto* child = new UI::Window(frame, w, "Child");
  // Placed at (6, 12), the inner corner of the borders. The 40 by 30 frame leaves 28 by 12 pixels
  // inside them, enough for the 4 by 4 child.
  child->setBounds(w->getLeftBorderWidth(), w->getTopBorderHeight(), 4, 4);
  EXPECT_TRUE(matchesGolden(widget_test::renderAlone(w, 0xFF804020u), "varnel-frame-40x30"));
}

TEST(VarnelFrameColors, AreTheEightFixedEntries) {
  const unsigned int expected[8] = {0xFF000000u, 0xFFFFFFFFu, 0xFFFF0000u, 0xFF00FFFFu,
                                    0xFFFF0000u, 0xFFFF0000u, 0xFFFF0000u, 0xFFFFFFFFu};
  for (unsigned i = 0; i < 8; ++i) EXPECT_EQ(UI::getFrameColor(i), expected[i]) << i;
}

using VarnelGlyphTexts = FrameFixture;

// Sizes 0 and 1 have sheets of their own, while 2 and -1 give the same large one. Rectangle ends
// are inclusive, so a bottom of 8 means a sheet nine rows high.
TEST_F(VarnelGlyphTexts, TakeTheirSheetAndRectanglesFromTheSize) {
  const struct {
    int size;
    const char* sheet;
    int bottom;
    UI::Rect first, minus, last;
  } cases[] = {
      {0, "UI/png/IOPanelGlyphsSmallest.png", 5, UI::Rect(0, 3, 0, 5), UI::Rect(55, 57, 0, 5), UI::Rect(65, 68, 0, 5)},
      {1, "UI/png/IOPanelGlyphsSmall.png", 7, UI::Rect(0, 4, 0, 7), UI::Rect(98, 101, 0, 7),
       UI::Rect(111, 114, 0, 7)},
      {2, "UI/png/IOPanelGlyphs.png", 8, UI::Rect(0, 5, 0, 8), UI::Rect(78, 80, 0, 8), UI::Rect(90, 93, 0, 8)},
      {-1, "UI/png/IOPanelGlyphs.png", 8, UI::Rect(0, 5, 0, 8), UI::Rect(78, 80, 0, 8), UI::Rect(90, 93, 0, 8)},
  };
  // The trace adds the size to a failure message, because several rows share the same expected
  // numbers.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    EXPECT_EQ(String(UI::IOPanelGlyphText::glyphImageName(c.size)), String(c.sheet));
    auto* t = new UI::IOPanelGlyphText(frame, root, "Readout", {0xFFFF0000u, 0xFF00FF00u}, 1, c.size);
    // One tinted strip of the embedded sheet per colour, glyphs over all its rows.
    ASSERT_EQ(t->getStrips().size(), 2u);
    EXPECT_EQ(t->getStrips()[0]->getHeight(), c.bottom + 1);
    EXPECT_EQ(t->getColorIndex(), 1u);
    const std::vector<UI::Rect>& rects = t->getGlyphRects();
    ASSERT_EQ(rects.size(), UI::GlyphText::kGlyphCount);
    EXPECT_EQ(rects[0], c.first);
    // Index 14 is the minus sign and 17 the last glyph, so the table pins both ends of the glyph
    // order and one place between them.
    EXPECT_EQ(rects[14], c.minus);
    EXPECT_EQ(rects[17], c.last);
    // Every glyph lies inside its sheet.
    for (const UI::Rect& r : rects) EXPECT_LT(r.right, t->getStrips()[0]->getWidth());
    delete t;
  }
}

// The text mixes digits with the minus sign and the point. Colour index 1 picks the second colour,
// and the height of 9 matches the sheet's rows.
TEST_F(VarnelGlyphTexts, DrawTheLargeSheetInTheChosenColour) {
  auto* t = new UI::IOPanelGlyphText(frame, root, "Readout", {0xFFFF0000u, 0xFFBFFF80u}, 1, 2);
  t->setBounds(0, 0, 60, 9);
  t->setText("-12.5");
  EXPECT_TRUE(matchesGolden(widget_test::renderAlone(t, 0xFF000000u), "varnel-glyphs-large"));
}

}  // namespace
