/*
 * Checks how a frame collects dirty rectangles and what painting them does to the screen.
 * Invalidating adds to a list, merging where that pays, and a paint with drawing on works through
 * the list and empties it. The dirty tests look at that list and at the rectangles a recording
 * draw context was asked to present. The pixel tests paint into a real 200 x 100 buffer and read
 * single colours back. Rectangles are given as left, right, top, bottom, with both edges included.
 */
#include <gtest/gtest.h>

#include "FrameFixture.h"
#include "ui/graphics/DIBits.h"
#include "ui/graphics/HotDraw.h"
#include "ui/graphics/MemoryDrawContext.h"

using namespace frame_test;
using UI::Point;
using UI::Rect;

namespace {

class FrameDirtyTest : public FrameFixture {
 protected:
  // Drawing has to be switched on before the paint, because a paint with drawing off leaves the
  // list as it is.
  FrameDirtyTest() {
    frame->setDrawEnabled(true);
    frame->paint(true);  // empties the dirty list
  }
};

// Paints into the host window's real pixel buffer.
class FramePixelTest : public FrameFixture {
 protected:
  FramePixelTest() : FrameFixture(true) { frame->setDrawEnabled(true); }
  // Both settings are global and would otherwise carry over into the tests that run after this
  // one.
  ~FramePixelTest() override {
    UI::hotDrawMode = 0;
    UI::hotDrawTextOnly = false;
  }
  // Reads one pixel as alpha, red, green and blue from the top byte down. The buffer is fetched
  // anew on each call, so a replaced one is not missed. Call it only after a paint and with a
  // point inside the frame.
  uint32_t px(int x, int y) {
    std::shared_ptr<UI::Native::DIBSection> pixels = host->getPixels();
    return pixels->row(y)[x];
  }
};

}  // namespace

// ---- Dirty rectangles ---------------------------------------------------------

TEST_F(FrameDirtyTest, MergesOnlyWhenTheUnionWastesLessThanTheParts) {
  // Each first rectangle has an area of 100. Two are merged if they touch and their union is
  // smaller than twice the sum of their areas, here 2 * (100 + 100) = 400. The pair set apart
  // would pass on area, with 30 * 10 = 300, but does not touch.
  struct Case {
    Rect second;
    std::vector<Rect> expected;
  } cases[] = {
      {Rect(10, 19, 0, 9), {Rect(0, 19, 0, 9)}},                      // touching: 200 < 400
      {Rect(20, 29, 0, 9), {Rect(0, 9, 0, 9), Rect(20, 29, 0, 9)}},   // apart
      {Rect(10, 19, 10, 19), {Rect(0, 9, 0, 9), Rect(10, 19, 10, 19)}},  // corner: 400 is not < 400
      {Rect(11, 20, 11, 20), {Rect(0, 9, 0, 9), Rect(11, 20, 11, 20)}},
      {Rect(2, 5, 2, 5), {Rect(0, 9, 0, 9)}},                          // inside
  };
  for (const Case& c : cases) {
    // Empties the list, so that each case starts without the rectangles of the one before.
    frame->paint(true);
    frame->invalidateRect(Rect(0, 9, 0, 9));
    frame->invalidateRect(c.second);
    EXPECT_EQ(frame->getDirtyRects(), c.expected) << c.second.left << "," << c.second.top;
  }
}

TEST_F(FrameDirtyTest, RectangleTouchingTwoMergesAllThreeIntoTheFirst) {
  frame->invalidateRect(Rect(0, 9, 0, 9));
  frame->invalidateRect(Rect(20, 29, 0, 9));
  // Fills the gap between two rectangles that do not touch. Joined with the first it gives 0..19,
  // which now touches 20..29, so merging must go on after the first match.
  frame->invalidateRect(Rect(10, 19, 0, 9));
  EXPECT_EQ(frame->getDirtyRects(), (std::vector<Rect>{Rect(0, 29, 0, 9)}));
}

TEST_F(FrameDirtyTest, ClipsToTheFrameAndTellsTheHostTheClippedRectangle) {
  // The frame is 200 x 100, so x 190..250 is cut to 190..199 and y -5..5 to 0..5. The second
  // argument asks for the host to be told as well.
  frame->invalidateRect(Rect(190, 250, -5, 5), true);
  EXPECT_EQ(frame->getDirtyRects(), (std::vector<Rect>{Rect(190, 199, 0, 5)}));
  ASSERT_FALSE(host->invalidated.empty());
  EXPECT_EQ(host->invalidated.back(), Rect(190, 199, 0, 5));
  const size_t n = host->invalidated.size();
  // Lies wholly to the right of the frame, so nothing is left after clipping and the host must not
  // be called.
  frame->invalidateRect(Rect(300, 310, 0, 5), true);
  EXPECT_EQ(host->invalidated.size(), n);
}

TEST_F(FrameDirtyTest, PaintRectDrawsWithoutConsuming) {
  // The list was empty, so the rectangle found in it afterwards was put there by paintRect, which
  // draws and presents it at once but leaves it for the next full paint.
  frame->paintRect(Rect(10, 20, 10, 20));
  EXPECT_EQ(frame->getDirtyRects(), (std::vector<Rect>{Rect(10, 20, 10, 20)}));
  ASSERT_FALSE(context->presented.empty());
  EXPECT_EQ(context->presented.back(), (std::vector<Rect>{Rect(10, 20, 10, 20)}));
  frame->paint(true);
  EXPECT_TRUE(frame->getDirtyRects().empty());
}

TEST_F(FrameDirtyTest, NothingIsPaintedWhileDrawingIsOff) {
  frame->invalidateRect(Rect(0, 5, 0, 5));
  frame->setDrawEnabled(false);
  // Counted after drawing is switched off, so only a present made by the paint itself could change
  // it. The rectangle stays listed for when drawing is on again.
  const size_t presents = context->presented.size();
  frame->paint(true);
  EXPECT_EQ(context->presented.size(), presents);
  EXPECT_EQ(frame->getDirtyRects().size(), 1u);
}

TEST_F(FrameDirtyTest, ScaleChangeTellsWindowsAfterTheirChildren) {
  ProbeWindow* a = make(nullptr, "A", 0, 0, 50, 50);
  ProbeWindow* b = make(a, "B", 0, 0, 10, 10);
  make(b, "C", 0, 0, 5, 5);
  a->logsLayout = true;
  b->logsLayout = true;
  host->setBackingScaleFactor(2.0f);
  // Cleared after the scale is set, so the calls checked below come with the next repaint. C also
  // changes scale but does not log its layout.
  log.clear();
  frame->invalidateRect(Rect(0, 1, 0, 1));
  frame->paint(true);
  EXPECT_EQ(log, (std::vector<std::string>{"C:scale", "B:scale", "B:layout", "A:scale", "A:layout"}));
  EXPECT_EQ(context->getScaleFactor(), 2.0f);
  // The scale is the same as at the last paint, so the windows must not be told again.
  log.clear();
  frame->invalidateRect(Rect(0, 1, 0, 1));
  frame->paint(true);
  EXPECT_TRUE(log.empty());
}

// ---- Pixels ---------------------------------------------------------------------

TEST_F(FramePixelTest, PaintsBackgroundAndWindowsIntoTheBuffer) {
  // Covers x 10..39 and y 20..59. The pixels read below are its two opposite corners and the
  // columns just outside them, which show the black background.
  ProbeWindow* w = make(nullptr, "W", 10, 20, 30, 40);
  w->fillColor = 0xFFFF0000;
  ASSERT_TRUE(host->displayIfNeeded());
  ASSERT_NE(host->getPixels(), nullptr);
  ASSERT_NE(frame->getMemoryDrawContext(), nullptr);
  EXPECT_EQ(frame->getMemoryDrawContext()->getDIBSection(), host->getPixels());
  EXPECT_EQ(host->getPixels()->getWidth(), 200);
  EXPECT_EQ(px(10, 20), 0xFFFF0000u);
  EXPECT_EQ(px(39, 59), 0xFFFF0000u);
  EXPECT_EQ(px(40, 59), 0xFF000000u);
  EXPECT_EQ(px(9, 20), 0xFF000000u);
  EXPECT_TRUE(frame->getDirtyRects().empty());
}

TEST_F(FramePixelTest, OnlyDirtyAreasAreRepainted) {
  ProbeWindow* w = make(nullptr, "W", 0, 0, 200, 100);
  w->fillColor = 0xFF00FF00;
  host->displayIfNeeded();
  EXPECT_EQ(px(150, 80), 0xFF00FF00u);
  // Changing the colour alone marks nothing dirty. Only the 10 x 10 corner is invalidated, so x 9
  // is the last blue column and x 10 keeps the green of the first pass.
  w->fillColor = 0xFF0000FF;
  frame->invalidateRect(Rect(0, 9, 0, 9), true);
  EXPECT_TRUE(host->needsDisplay());
  host->displayIfNeeded();
  EXPECT_EQ(px(5, 5), 0xFF0000FFu);
  EXPECT_EQ(px(10, 5), 0xFF00FF00u);
  EXPECT_EQ(px(150, 80), 0xFF00FF00u);
}

TEST_F(FramePixelTest, HiddenOrTransparentWindowsAreNotDrawn) {
  ProbeWindow* hidden = make(nullptr, "Hidden", 0, 0, 10, 10);
  hidden->fillColor = 0xFFFFFFFF;
  hidden->hide();
  // Still visible, unlike the first window, but with alpha 0; its white fill must leave no trace
  // on the background either.
  ProbeWindow* clear = make(nullptr, "Clear", 20, 0, 10, 10);
  clear->fillColor = 0xFFFFFFFF;
  clear->setAlpha(0);
  host->displayIfNeeded();
  EXPECT_EQ(px(5, 5), 0xFF000000u);
  EXPECT_EQ(px(25, 5), 0xFF000000u);
}

TEST_F(FramePixelTest, SmallBackgroundImageShowsTheColourAroundIt) {
  frame->setBackgroundColor(0xFF0000FFu);
  // The image is neither stretched nor centred: it covers x 0..49 and y 0..39, and the blue starts
  // right at x 50 and at y 40.
  frame->setBackgroundImage(UI::DIBits::create(UI::Size(50, 40), 0xFFFFFF00u));
  host->displayIfNeeded();
  EXPECT_EQ(px(0, 0), 0xFFFFFF00u);
  EXPECT_EQ(px(49, 39), 0xFFFFFF00u);
  EXPECT_EQ(px(50, 39), 0xFF0000FFu);
  EXPECT_EQ(px(10, 40), 0xFF0000FFu);

  frame->setBackgroundImage(nullptr);
  frame->setBackgroundColor(checked_value<unsigned int>());
  ProbeWindow* w = make(nullptr, "W", 0, 0, 10, 10);
  w->fillColor = 0xFF123456;
  // The whole frame is repainted, but (60,60) is outside both the old image and the small window,
  // so its blue can only be left over from the first pass.
  frame->invalidateRect(Rect(0, 199, 0, 99));
  host->displayIfNeeded();
  EXPECT_EQ(px(60, 60), 0xFF0000FFu);  // no fill: the old pixels stay
}

TEST_F(FramePixelTest, HotDrawChangeRepaintsOnceWithoutFlashThenFlashes) {
  host->displayIfNeeded();
  // The first paint after a change of mode covers the whole frame and shows no flash, although
  // only a small corner is dirty. The second flashes just the dirty corner, so (10,10) stays
  // black.
  UI::hotDrawMode = 3;
  frame->invalidateRect(Rect(0, 4, 0, 4));
  frame->paint(true);
  EXPECT_EQ(px(100, 50), 0xFF000000u);  // full repaint, not flashed
  EXPECT_EQ(px(2, 2), 0xFF000000u);
  frame->invalidateRect(Rect(0, 4, 0, 4));
  frame->paint(true);
  const uint32_t flashed = px(2, 2);
  // The flash is a pure red of varying strength, so alpha, green and blue are checked exactly and
  // red only against a range.
  EXPECT_EQ(flashed & 0xFF00FFFFu, 0xFF000000u);
  const uint32_t red = (flashed >> 16) & 0xFF;
  EXPECT_GE(red, 50u);
  EXPECT_LE(red, 254u);
  EXPECT_EQ(px(10, 10), 0xFF000000u);
}

// The caps and cursor modes read the platform through what the canvas
// installs; the draw contexts below the UI core have no other way to it.
TEST_F(FramePixelTest, HotDrawModesReadTheCanvasPlatform) {
  // Mode 0 does not flash even with caps lock on, mode 1 follows caps lock wherever the mouse is,
  // and mode 3 flashes without either. Mode 2 goes by the mouse alone, near the screen origin: x
  // 19 is inside, while x 20 and y -1 are outside.
  const struct {
    int mode;
    bool capsLock;
    Point mouse;
    bool flashes;
  } cases[] = {
      {0, true, Point(5, 5), false},     {1, true, Point(500, 500), true}, {1, false, Point(5, 5), false},
      {2, false, Point(19, 0), true},    {2, true, Point(20, 5), false},   {2, false, Point(5, -1), false},
      {3, false, Point(500, 500), true},
  };
  for (const auto& c : cases) {
    platform().setCapsLock(c.capsLock);
    platform().setMouseScreenPosition(c.mouse);
    EXPECT_EQ(UI::hotDrawModePermitsFlash(c.mode), c.flashes) << c.mode << " " << c.mouse.x << "," << c.mouse.y;
  }
}
