/*
 * Checks how a pane container places two windows and the splitter between them, and when it
 * reports a new fraction. The split is kept as a fraction of the width, turned into a pixel
 * position c on layout, and sent through splitChanged when setSplit or a drag changes it, but not
 * on a resize. The fixture records those reports so that tests can count them.
 */
#include "ui/core/HorizontalPanes.h"

#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "ui/core/Splitter.h"
#include "ui/core/tests/WindowTestSupport.h"

namespace {

using UI::HorizontalPanes;
using UI::Point;
using UI::Rect;
using UI::Splitter;
using UI::Window;

class HorizontalPanesTest : public window_test::WindowFixture {
 protected:
  // The container adopts the splitter and both windows as its children, so the destructor deletes
  // only the container.
  HorizontalPanesTest() {
    left = new Window(frame, nullptr, "Left");
    right = new Window(frame, nullptr, "Right");
    splitter = new Splitter(frame, nullptr, "Divider", UI::OrientationHorizontal, true);
    panes = new HorizontalPanes(frame, nullptr, "Split", splitter, left, right);
    panes->splitChanged.connect([this](float f) { reported.push_back(f); });
  }
  ~HorizontalPanesTest() override { delete panes; }

  // The left edges and widths of left, splitter and right.
  struct Placement {
    Rect left, splitter, right;
  };
  Placement placement() const { return {left->getRect(), splitter->getRect(), right->getRect()}; }

  Window* left;
  Window* right;
  Splitter* splitter;
  HorizontalPanes* panes;
  std::vector<float> reported;
};

TEST_F(HorizontalPanesTest, TakesTheThreeWindowsWithTheSplitterOnTopAndStartsInTheMiddle) {
  EXPECT_EQ(panes->getChildren(), (std::vector<Window*>{left, right, splitter}));
  EXPECT_EQ(panes->getSplit(), 0.5f);
  panes->setBounds(0, 50, 400, 100);
  // For a width of 400, c is 400 * 0.5 = 200 and the splitter covers 200 to 202. The right window
  // also starts at c, partly under the splitter, and is 400 - 1 - 200 = 199 wide. Children are
  // placed relative to the container, so its y of 50 does not appear.
  EXPECT_EQ(splitter->getRect(), Rect(200, 202, 0, 99));
  EXPECT_EQ(left->getRect(), Rect(0, 199, 0, 99));
  EXPECT_EQ(right->getRect(), Rect(200, 398, 0, 99)) << "width W - 1 - c";
  EXPECT_TRUE(reported.empty()) << "a resize reports nothing";
}

TEST_F(HorizontalPanesTest, SetSplitTakesOnlyFractionsFromZeroToOne) {
  panes->setBounds(0, 0, 401, 80);
  struct Case {
    float value;
    bool taken;
    int c;  // left window's width afterwards
  } cases[] = {
      {0.25f, true, 100},  // 100.25
      {0.5f, true, 201},   // 200.5 rounds away from zero
      {-0.01f, false, 201},
      {1.01f, false, 201},
      {std::numeric_limits<float>::quiet_NaN(), false, 201},
      {std::numeric_limits<float>::infinity(), false, 201},
      {0.0f, true, 0},
      {1.0f, true, 401},
  };
  for (const Case& c : cases) {
    reported.clear();
    // A refused value sends no report and leaves the former split in force, which is why the four
    // bad cases still show 201. NaN fails every comparison, so a check written as "below 0 or
    // above 1" would let it through.
    panes->setSplit(c.value);
    EXPECT_EQ(reported.size(), c.taken ? 1u : 0u) << c.value;
    if (c.taken) { EXPECT_EQ(reported.front(), c.value); }
    EXPECT_EQ(left->getWidth(), c.c) << c.value;
    EXPECT_EQ(splitter->getRect().left, c.c) << c.value;
    EXPECT_EQ(right->getRect().left, c.c) << c.value;
  }
}

TEST_F(HorizontalPanesTest, DraggingTheSplitterMovesItWithinTheWidthAndReportsTheFraction) {
  panes->setBounds(0, 0, 400, 60);
  // A live drag: grab at x 1 of the splitter, move by 100, then far past each edge.
  ASSERT_TRUE(splitter->onMouseLeftPress(Point(1, 10), 0));
  // Points are relative to the splitter, so going from x 1 to 101 moves it by 100, from 200 to
  // 300, and 300 / 400 gives 0.75. The far moves stop at 400 and 0, and the release adds no fourth
  // report.
  splitter->onMouseMove(Point(101, 10), 0);
  EXPECT_EQ(splitter->getRect(), Rect(300, 302, 0, 59));
  EXPECT_EQ(left->getWidth(), 300);
  EXPECT_EQ(right->getRect(), Rect(300, 398, 0, 59));
  splitter->onMouseMove(Point(900, 10), 0);
  EXPECT_EQ(splitter->getRect().left, 400);
  splitter->onMouseMove(Point(-900, 10), 0);
  EXPECT_EQ(splitter->getRect().left, 0);
  splitter->onMouseLeftRelease(Point(-900, 10), 0);
  EXPECT_EQ(reported, (std::vector<float>{0.75f, 1.0f, 0.0f}));
  EXPECT_EQ(panes->getSplit(), 0.0f);

  // Zero pixels wide: a move does nothing.
  reported.clear();
  panes->setBounds(0, 0, 0, 60);
  // With no width there is no fraction to compute, as it would mean dividing by zero, so the
  // earlier split is kept.
  panes->onSplitterMoved(splitter, 10);
  EXPECT_TRUE(reported.empty());
  EXPECT_EQ(panes->getSplit(), 0.0f);
}

}  // namespace
