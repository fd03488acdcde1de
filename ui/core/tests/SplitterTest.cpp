/*
 * Drags splitters with direct mouse calls and checks the positions they report, the capture they
 * take and what they draw. A press takes the mouse capture and remembers the grab point; moves and
 * the release turn the mouse point into a new edge position in the parent's coordinates. A live
 * splitter reports on each move, a deferred one only on release. The splitter merely reports:
 * nothing here moves it, so its own bounds stay put during a drag.
 */
#include "ui/core/Splitter.h"

#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "ui/core/Cursor.h"
#include "ui/core/tests/WindowTestSupport.h"

namespace {

using UI::Point;
using UI::Splitter;

class Splitters : public window_test::WindowFixture {
 protected:
  // Both signals are recorded, so a test can check that each reported position comes with exactly
  // one change notice.
  Splitter* make(UI::Orientation o, bool live) {
    Splitter* s = new Splitter(frame, nullptr, "Splitter", o, live);
    s->moved.connect([this](Splitter* who, int p) { events.emplace_back(who, p); });
    s->changed.connect([this]() { ++changes; });
    return s;
  }
  std::vector<std::pair<Splitter*, int>> events;
  int changes = 0;
};

TEST_F(Splitters, LiveSplitterReportsEveryMove) {
  Splitter* s = make(UI::OrientationVertical, true);
  s->setBounds(0, 120, 200, 3);
  EXPECT_TRUE(s->onMouseLeftPress(Point(50, 1), 0));
  EXPECT_EQ(frame->getCaptureWindow(), s);
  EXPECT_TRUE(s->onMouseMove(Point(50, 11), 0));
  EXPECT_TRUE(s->onMouseMove(Point(50, -4), 0));
  ASSERT_EQ(events.size(), 2u);
  // The position is the splitter's edge plus the mouse point minus the grab point: 120 + 11 - 1 =
  // 130, then 120 - 4 - 1 = 115. The second value also starts from 120, because no handler moved
  // the splitter.
  EXPECT_EQ(events[0], std::make_pair(s, 130));
  EXPECT_EQ(events[1], std::make_pair(s, 115));
  EXPECT_EQ(changes, 2);
  EXPECT_TRUE(s->onMouseLeftRelease(Point(50, 11), 0));
  // In live mode the release adds no event, since the moves have already been reported.
  EXPECT_EQ(events.size(), 2u);
  EXPECT_EQ(frame->getCaptureWindow(), nullptr);
  EXPECT_FALSE(s->isDragging());
}

TEST_F(Splitters, DeferredSplitterReportsOnceOnRelease) {
  Splitter* s = make(UI::OrientationHorizontal, false);
  s->setBounds(300, 0, 3, 100);
  s->onMouseLeftPress(Point(2, 40), 0);
  EXPECT_TRUE(s->onMouseMove(Point(12, 40), 0));
  EXPECT_TRUE(s->onMouseMove(Point(22, 40), 0));
  EXPECT_TRUE(events.empty());
  EXPECT_TRUE(s->onMouseLeftRelease(Point(-8, 40), 0));
  ASSERT_EQ(events.size(), 1u);
  // The release point decides, not the last move: 300 - 8 - 2 = 290.
  EXPECT_EQ(events[0].second, 290);
  EXPECT_EQ(changes, 1);
}

TEST_F(Splitters, WithoutTheCaptureNothingHappens) {
  Splitter* s = make(UI::OrientationVertical, true);
  EXPECT_FALSE(s->onMouseMove(Point(0, 5), 0));
  // A release is accepted even without a press, while a move is not.
  EXPECT_TRUE(s->onMouseLeftRelease(Point(0, 5), 0));
  // Another window holding the capture: the splitter's drag does not move.
  s->onMouseLeftPress(Point(0, 0), 0);
  UI::Window* other = new UI::Window(frame, nullptr, "Other");
  frame->setMouseCapture(other);
  EXPECT_FALSE(s->onMouseMove(Point(0, 5), 0));
  EXPECT_TRUE(events.empty());
}

TEST_F(Splitters, ThicknessIsFixedAndCursorFollowsTheAxis) {
  Splitter* v = make(UI::OrientationVertical, true);
  v->setBounds(0, 0, 400, 20);
  // The thickness of 20 is ignored across the bar and becomes 3; only the length is taken from the
  // bounds.
  EXPECT_EQ(v->getSize(), UI::Size(400, 3));
  EXPECT_EQ(v->getCursor().getKind(), static_cast<unsigned>(UI::Cursor::ResizeUpDown));
  Splitter* h = make(UI::OrientationHorizontal, true);
  h->setBounds(0, 0, 20, 400);
  EXPECT_EQ(h->getSize(), UI::Size(3, 400));
  EXPECT_EQ(h->getCursor().getKind(), static_cast<unsigned>(UI::Cursor::ResizeLeftRight));
  EXPECT_TRUE(h->hasOwnCursor());

  h->setAlpha(200);
  window_test::RecordingDrawContext dc;
  dc.setClip(UI::Rect(0, 1999, 0, 999));
  h->draw(dc);
  ASSERT_EQ(dc.fills.size(), 1u);
  EXPECT_EQ(dc.fills[0].rect, UI::Rect(0, 2, 0, 399));
  EXPECT_EQ(dc.fills[0].color, 0xFFFFFFFFu);
  EXPECT_EQ(dc.fills[0].style, 1);
  // The window's alpha goes along with the fill as a value of its own and is not mixed into the
  // colour.
  EXPECT_EQ(dc.fills[0].alpha, 200u);
}

TEST_F(Splitters, ThePlainSkinsBarIsFlatGreyAndCoversItsChildren) {
  auto* s = new UI::SimpleSplitter(frame, nullptr, "Plain", UI::OrientationVertical, false);
  s->setBounds(0, 0, 300, 3);
  s->setAlpha(150);
  // The child lies fully inside the bar and would add a fill of its own if the bar drew its
  // children.
  auto* child = new window_test::ProbeWindow(frame, s, "Child", 0xFF0000FFu);
  child->setBounds(0, 0, 10, 3);
  window_test::RecordingDrawContext dc;
  dc.setClip(UI::Rect(0, 1999, 0, 999));
  s->draw(dc);
  ASSERT_EQ(dc.fills.size(), 1u) << "no child is drawn";
  EXPECT_EQ(dc.fills[0].rect, UI::Rect(0, 299, 0, 2));
  EXPECT_EQ(dc.fills[0].color, 0xFFA0A0A0u);
  EXPECT_EQ(dc.fills[0].style, 1);
  EXPECT_EQ(dc.fills[0].alpha, 150u);
  delete s;
}

}  // namespace
