#include "ui/core/ScreenPlacement.h"

#include <gtest/gtest.h>

namespace {

using UI::Rect;

// Two displays side by side: the main one 1440 x 900 and a second one
// 1920 x 1080 to its right.
class ScreenPlacementTest : public ::testing::Test {
 protected:
  void SetUp() override {
    displays.setDisplays({{1, 0, 0, 1440, 900}, {2, 1440, 0, 1920, 1080}});
    previous = UI::setDisplaySource(&displays);
  }
  void TearDown() override { UI::setDisplaySource(previous); }

  static Rect rect(int x, int y, int w, int h) { return Rect(x, x + w - 1, y, y + h - 1); }

  UI::HeadlessDisplaySource displays;
  UI::DisplaySource* previous = nullptr;
};

TEST_F(ScreenPlacementTest, BestScreenHoldsTheLargerPart) {
  const Rect mainUsable = rect(0, 22, 1440, 878);
  const Rect second = rect(1440, 0, 1920, 1080);
  EXPECT_EQ(UI::getBestScreenRect(rect(1400, 100, 100, 50)), second);  // 60 of 100 columns on the second
  EXPECT_EQ(UI::getBestScreenRect(rect(1380, 100, 100, 50)), mainUsable);
  EXPECT_EQ(UI::getBestScreenRect(rect(1390, 100, 100, 50)), mainUsable) << "equal parts: the first listed";
  // On no display: the main display.
  EXPECT_EQ(UI::getBestScreenRect(rect(-5000, -5000, 10, 10)), mainUsable);
}

TEST_F(ScreenPlacementTest, FitMovesAndCutsOntoTheDisplay) {
  const struct {
    Rect in;
    Rect out;
  } cases[] = {
      {rect(100, 0, 300, 200), rect(100, 22, 300, 200)},       // under the menu bar
      {rect(0, 22, 1440, 878), rect(0, 22, 1440, 878)},        // touching every edge
      {rect(200, 300, 400, 300), rect(200, 300, 400, 300)},    // inside
      {rect(-50, 100, 300, 200), rect(0, 100, 300, 200)},      // off the left
      {rect(1300, 800, 100, 200), rect(1300, 700, 100, 200)},  // off the bottom
      {rect(10, 40, 2000, 1000), rect(0, 22, 1440, 878)},      // larger: cut, then moved
      {rect(3300, 1050, 100, 100), rect(3260, 980, 100, 100)}, // second display, off two edges
      {rect(-5000, -5000, 10, 10), rect(0, 22, 10, 10)},       // on no display
  };
  for (const auto& c : cases) {
    const Rect got = UI::fitRectOnScreen(c.in);
    EXPECT_EQ(got, c.out) << c.in.left << "," << c.in.top << " -> " << got.left << "," << got.top << " "
                          << got.width() << "x" << got.height();
  }
}

TEST_F(ScreenPlacementTest, WithoutDisplaysRectanglesStayAsTheyAre) {
  displays.setDisplays({});
  const Rect r = rect(-50, -60, 5000, 70);
  EXPECT_EQ(UI::getBestScreenRect(r), r);
  EXPECT_EQ(UI::fitRectOnScreen(r), r);
}

TEST_F(ScreenPlacementTest, DisplaysWithFractionalBoundsRound) {
  displays.setDisplays({{7, 0.5, -0.5, 800.4, 600.5}});
  EXPECT_EQ(UI::getBestScreenRect(rect(10, 10, 10, 10)), Rect(1, 800, -1 + 22, -1 + 601 - 1));
}

}  // namespace
