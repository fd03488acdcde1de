#include <memory>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "app/session/OrderedWindows.h"
#include "ui/core/WindowAnimator.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace {

using UI::OrderedWindows;
using UI::Point;
using UI::Window;

// A container at (0, 0), 400 x 40, over windows 100 wide and 40 high; the
// animator runs on a stepped clock.
class OrderedWindowsTest : public widget_test::WidgetFixture {
 protected:
  OrderedWindowsTest() : view(new OrderedWindows(frame, root, "Ordered")), clock(*frame->getWindowAnimator()) {
    view->setBounds(0, 0, 400, 40);
    frame->getWindowAnimator()->setEnabled(true);
    view->windowMoved.connect([this](unsigned from, unsigned to) { moves.emplace_back(from, to); });
  }

  Window* add(checked_value<unsigned int> key = checked_value<unsigned int>(), int width = 100) {
    auto* w = new Window(frame, view, "W");
    w->setBounds(0, 0, width, 40);
    view->AddWindow(w, key);
    return w;
  }
  std::vector<int> lefts() const {
    std::vector<int> out;
    for (unsigned i = 0; i < view->GetEntryCount(); ++i) out.push_back(view->GetEntry(i).window->getRect().left);
    return out;
  }
  std::vector<unsigned> keys() const {
    std::vector<unsigned> out;
    for (unsigned i = 0; i < view->GetEntryCount(); ++i) out.push_back(view->GetEntry(i).key);
    return out;
  }
  std::vector<Window*> order() const {
    std::vector<Window*> out;
    for (unsigned i = 0; i < view->GetEntryCount(); ++i) out.push_back(view->GetEntry(i).window);
    return out;
  }
  bool press(int x) { return mouse(UI::MouseLeftDown, x, 20); }
  bool move(int x) { return mouse(UI::MouseMove, x, 20); }
  bool release(int x) { return mouse(UI::MouseLeftUp, x, 20); }

  OrderedWindows* view;
  UI::SteppedAnimatorClock clock;
  std::vector<std::pair<unsigned, unsigned>> moves;
};

TEST_F(OrderedWindowsTest, LayoutAbutsOrOverlapsAndFollowsTheOverlapProperty) {
  add(0u);
  add(1u);
  add(2u);
  EXPECT_EQ((std::vector<int>{0, 100, 200}), lefts());
  view->setProperty<unsigned int>("Window Overlap", 10u);
  EXPECT_EQ((std::vector<int>{0, 90, 180}), lefts());
  // Different widths: each starts where the previous ends, less the overlap.
  view->GetEntry(0).window->setBounds(0, 0, 50, 40);
  view->LayoutWindows();
  EXPECT_EQ((std::vector<int>{0, 40, 130}), lefts());
}

TEST_F(OrderedWindowsTest, EntriesStayInKeyOrder) {
  Window* two = add(2u);
  Window* zero = add(0u);
  Window* one = add(1u);
  EXPECT_EQ((std::vector<Window*>{zero, one, two}), order());
  EXPECT_EQ((std::vector<unsigned>{0, 1, 2}), keys());
  Window* last = add();
  EXPECT_EQ(last, view->GetEntry(3).window);
  EXPECT_EQ(3u, view->GetEntry(3).key);
  EXPECT_FALSE(view->GetEntry(4).valid);
  EXPECT_EQ(nullptr, view->GetEntry(4).window);
  // A key equal to a present one goes before it.
  Window* again = add(1u);
  EXPECT_EQ(again, view->GetEntry(1).window);
}

TEST_F(OrderedWindowsTest, MoveEntryRenumbersTheKeysBetween) {
  struct Case {
    unsigned from, to;
    std::vector<int> order;  // original positions, left to right
  } cases[] = {{0, 1, {1, 0, 2, 3}}, {1, 0, {1, 0, 2, 3}}, {0, 3, {1, 2, 3, 0}},
               {3, 0, {3, 0, 1, 2}}, {2, 2, {0, 1, 2, 3}}, {7, 0, {0, 1, 2, 3}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
    view->RemoveAllWindows();
    std::vector<Window*> windows;
    for (unsigned k = 0; k < 4; ++k) windows.push_back(add(k));
    view->MoveWindow(c.from, c.to);
    std::vector<Window*> expected;
    for (int i : c.order) expected.push_back(windows[i]);
    EXPECT_EQ(expected, order());
    EXPECT_EQ((std::vector<unsigned>{0, 1, 2, 3}), keys());
    for (Window* w : windows) delete w;
  }
}

TEST_F(OrderedWindowsTest, SwapEdgesAndRemovals) {
  add(0u);
  add(1u, 50);
  add(2u);
  struct Case {
    unsigned position;
    checked_value<int> previous, next;
  } cases[] = {{0, 90, 10}, {1, 140, 110}, {2, 240, 160}, {3, checked_value<int>(), checked_value<int>()}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.position);
    EXPECT_EQ(c.previous, view->GetPreviousSwapEdge(c.position));
    EXPECT_EQ(c.next, view->GetNextSwapEdge(c.position));
  }
  Window* middle = view->GetEntry(1).window;
  view->RemoveWindowAt(9);
  EXPECT_EQ(3u, view->GetEntryCount());
  view->RemoveWindow(middle);
  EXPECT_EQ((std::vector<unsigned>{0, 2}), keys());
  // Not laid out again.
  EXPECT_EQ((std::vector<int>{0, 150}), lefts());
}

// The window at position 1 of three moves with the mouse; its neighbour
// gives way when the centre passes 90, slides from 0 to 100 in 150 ms, and
// the release reports the move and puts the dropped window into its slot.
TEST_F(OrderedWindowsTest, DraggingLeftSwapsAtTheEdgeAndReportsOnRelease) {
  Window* a = add(0u);
  Window* b = add(1u);
  Window* c = add(2u);
  ASSERT_TRUE(press(150));
  EXPECT_EQ(b, frame->getFocusWindow());
  EXPECT_EQ(view, frame->getCaptureWindow());
  EXPECT_EQ(b, view->getChildren().back());
  move(149);
  EXPECT_EQ(99, b->getRect().left);
  // Centre 90: not below the edge yet.
  move(90);
  EXPECT_EQ((std::vector<Window*>{a, b, c}), order());
  move(89);
  EXPECT_EQ((std::vector<Window*>{b, a, c}), order());
  EXPECT_EQ(a, view->getSlide().window);
  EXPECT_EQ(Point(0, 0), view->getSlide().start);
  EXPECT_EQ(Point(100, 0), view->getSlide().end);
  EXPECT_EQ(1u, view->getSlidesInFlight());
  clock.step(75);
  EXPECT_EQ(50, a->getRect().left);
  clock.step(75);
  EXPECT_EQ(100, a->getRect().left);
  EXPECT_EQ(0u, view->getSlidesInFlight());
  EXPECT_TRUE(moves.empty());
  ASSERT_TRUE(release(89));
  EXPECT_EQ((std::vector<std::pair<unsigned, unsigned>>{{1, 0}}), moves);
  EXPECT_EQ((std::vector<int>{0, 100, 200}), lefts());
  EXPECT_EQ(b, frame->getFocusWindow());
  EXPECT_EQ(nullptr, frame->getCaptureWindow());
  EXPECT_FALSE(view->getDragPosition().valid());
}

TEST_F(OrderedWindowsTest, DraggingBackOverASlidingNeighbourReversesItsSlide) {
  Window* a = add(0u);
  Window* b = add(1u);
  add(2u);
  press(150);
  move(89);  // b passes a: a slides 0 -> 100
  clock.step(50);
  const int midway = a->getRect().left;
  EXPECT_GT(midway, 0);
  EXPECT_LT(midway, 100);
  move(175);  // b's centre passes 110 again: a turns back to 0
  EXPECT_EQ(a, view->getSlide().window);
  EXPECT_EQ(Point(midway, 0), view->getSlide().start);
  EXPECT_EQ(Point(0, 0), view->getSlide().end);
  EXPECT_EQ(b, view->GetEntry(1).window);
  clock.runUntilIdle();
  EXPECT_EQ(0, a->getRect().left);
  release(175);
  EXPECT_TRUE(moves.empty());
  EXPECT_EQ((std::vector<int>{0, 100, 200}), lefts());
}

// A reversed slide replaces the running one: the neighbour turns back at
// once, also when the new slide's animation comes before the old one (an
// earlier slide that ended left its place free).
TEST_F(OrderedWindowsTest, AReversedSlideTurnsTheNeighbourBackAtOnce) {
  Window* a = add(0u);
  Window* b = add(1u);
  Window* c = add(2u);
  press(250);
  move(189);  // c passes b: b slides 100 -> 200
  clock.step(100);
  move(89);  // c passes a: a slides 0 -> 100
  clock.step(60);  // b's slide is over; a is on its way
  EXPECT_EQ(200, b->getRect().left);
  const int midway = a->getRect().left;
  ASSERT_GT(midway, 0);
  ASSERT_LT(midway, 100);
  move(115);  // c's centre passes 110 again: a turns back to 0
  EXPECT_EQ(Point(0, 0), view->getSlide().end);
  clock.step(30);
  EXPECT_LT(a->getRect().left, midway);
  clock.runUntilIdle();
  EXPECT_EQ(0, a->getRect().left);
  EXPECT_EQ(0u, view->getSlidesInFlight());
  EXPECT_EQ((std::vector<Window*>{a, c, b}), order());
  release(115);
  EXPECT_EQ((std::vector<std::pair<unsigned, unsigned>>{{2, 1}}), moves);
  EXPECT_EQ((std::vector<int>{0, 100, 200}), lefts());
}

TEST_F(OrderedWindowsTest, PressesOutsideOrTwiceAreDeclinedAndTheDragStaysInside) {
  add(0u);
  Window* b = add(1u);
  add(2u);
  EXPECT_FALSE(view->onMouseLeftPress(Point(350, 20), 0));
  EXPECT_FALSE(view->onMouseLeftRelease(Point(350, 20), 0));
  EXPECT_FALSE(view->onMouseMove(Point(350, 20), 0));
  ASSERT_TRUE(view->onMouseLeftPress(Point(150, 20), 0));
  EXPECT_FALSE(view->onMouseLeftPress(Point(50, 20), 0));
  view->onMouseMove(Point(-500, 20), 0);
  EXPECT_EQ(0, b->getRect().left);
  view->onMouseMove(Point(900, 20), 0);
  EXPECT_EQ(300, b->getRect().left);
  // One place per move event: from the left end back to the middle only.
  EXPECT_EQ(1u, view->getDragPosition().value_or(9u));
  view->onMouseMove(Point(900, 20), 0);
  EXPECT_EQ(2u, view->getDragPosition().value_or(9u));
  // Released within 150 ms of a swap: the slide finishes on its own, and its
  // completion after the release changes nothing.
  view->onMouseLeftRelease(Point(900, 20), 0);
  EXPECT_EQ(0u, view->getSlidesInFlight());
  clock.runUntilIdle();
  EXPECT_EQ(0u, view->getSlidesInFlight());
  ASSERT_EQ(1u, moves.size());
  EXPECT_EQ(1u, moves[0].first);
  EXPECT_EQ(2u, moves[0].second);
  EXPECT_EQ((std::vector<int>{0, 100, 200}), lefts());
}

TEST_F(OrderedWindowsTest, AReleaseInPlaceReportsNothingButLaysOut) {
  add(0u);
  Window* b = add(1u);
  press(150);
  move(160);
  EXPECT_EQ(110, b->getRect().left);
  release(160);
  EXPECT_TRUE(moves.empty());
  EXPECT_EQ(100, b->getRect().left);
}

// With animations off the neighbour jumps and its slide is over at once.
TEST_F(OrderedWindowsTest, WithoutAnimationsTheNeighbourJumps) {
  frame->getWindowAnimator()->setEnabled(false);
  Window* a = add(0u);
  add(1u);
  press(150);
  move(89);
  EXPECT_EQ(100, a->getRect().left);
  EXPECT_EQ(0u, view->getSlidesInFlight());
  release(89);
}

// Entries taken out during a drag at or before its positions end it: the
// positions no longer name the same windows, so the release reports no move
// and the windows go back into their slots. Later entries leave it alone.
TEST_F(OrderedWindowsTest, EntriesTakenOutAtOrBeforeADragEndIt) {
  enum Removal { kFirst, kPressed, kLast, kAll };
  struct Case {
    Removal removal;
    bool ends;
    std::vector<int> lefts;
  } cases[] = {{kFirst, true, {0, 100, 200}},
               {kPressed, true, {0, 100, 200}},
               {kLast, false, {0, 139, 100}},
               {kAll, true, {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.removal);
    view->RemoveAllWindows();
    moves.clear();
    Window* w[4];
    for (unsigned k = 0; k < 4; ++k) w[k] = add(k);
    press(250);
    move(189);  // the window at position 2 passes its left neighbour
    ASSERT_EQ((std::vector<Window*>{w[0], w[2], w[1], w[3]}), order());
    switch (c.removal) {
      case kFirst: view->RemoveWindowAt(0); break;
      case kPressed: view->RemoveWindow(w[1]); break;
      case kLast: view->RemoveWindowAt(3); break;
      case kAll: view->RemoveAllWindows(); break;
    }
    EXPECT_EQ(!c.ends, view->getDragPosition().valid());
    EXPECT_EQ(c.ends ? nullptr : view, frame->getCaptureWindow());
    EXPECT_EQ(c.lefts, lefts());
    release(189);
    const std::vector<std::pair<unsigned, unsigned>> reported =
        c.ends ? std::vector<std::pair<unsigned, unsigned>>{} : std::vector<std::pair<unsigned, unsigned>>{{2, 1}};
    EXPECT_EQ(reported, moves);
    EXPECT_FALSE(view->getPressPosition().valid());
    clock.runUntilIdle();
    view->RemoveAllWindows();
    for (Window* window : w) delete window;
  }
}

// A window deleted during a drag leaves the entries and ends the drag.
TEST_F(OrderedWindowsTest, AWindowThatGoesLeavesItsEntry) {
  add(0u);
  Window* b = add(1u);
  Window* c = add(2u);
  press(150);
  move(89);
  delete b;
  EXPECT_EQ(2u, view->GetEntryCount());
  EXPECT_FALSE(view->getDragPosition().valid());
  EXPECT_EQ(nullptr, frame->getCaptureWindow());
  move(50);
  release(50);
  EXPECT_TRUE(moves.empty());
  delete c;
  EXPECT_EQ(1u, view->GetEntryCount());
  clock.runUntilIdle();
}

}  // namespace
