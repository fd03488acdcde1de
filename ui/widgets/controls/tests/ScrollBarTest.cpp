/*
 * Drives a scroll bar through presses, drags, wheel turns and time, and checks its position, thumb
 * geometry and signals. Mouse events go in through the frame, while the repeat of a held press
 * looks at the platform's pointer, so a test moves the pointer with pointAt and then lets run
 * advance a hand-driven clock. The signals are logged into two lists, moves and ends, where false
 * stands for the start and true for the end. ArrowBar fixes the geometry, so that expected values
 * can be worked out by hand from the track length.
 */
#include "ui/core/ScrollBar.h"

#include <vector>

#include <gtest/gtest.h>

#include "ui/core/UIClock.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace {

using UI::Point;
using UI::Rect;
using UI::ScrollBar;

// A vertical bar 15 wide with 15-pixel arrows at both ends and the track
// between them: track length = height - 30.
class ArrowBar : public ScrollBar {
 public:
  ArrowBar(UI::Frame* frame, UI::Window* parent, int track, int minimumThumb = 12)
      : ScrollBar(frame, parent, "Bar", UI::OrientationVertical), m_nMinimum(minimumThumb) {
    setBounds(0, 0, 15, track + 30);
  }
  // Rect takes left, right, top, bottom, all inclusive: a track of 100 makes the bar 130 high,
  // with arrows on rows 0..14 and 115..129 and the track on rows 15..114.
  Rect getStartArrowRect() override { return Rect(0, 14, 0, 14); }
  Rect getEndArrowRect() override { return Rect(0, 14, getHeight() - 15, getHeight() - 1); }
  Rect getTrackRect() override { return Rect(0, 14, 15, getHeight() - 16); }
  int getMinimumThumbLength() override { return m_nMinimum; }
  int getThumbLength() override {
    // The base class does the sum; the count shows whether the thumb was worked out again or
    // setRange returned early.
    ++thumbUpdates;
    return ScrollBar::getThumbLength();
  }
  int thumbUpdates = 0;

 private:
  int m_nMinimum;
};

class ScrollBars : public widget_test::HostedFixture {
 protected:
  ArrowBar* make(int track, value_range<int> range, int position, int page, int minimumThumb = 12) {
    ArrowBar* bar = new ArrowBar(frame, root, track, minimumThumb);
    bar->setRange(range, position, page);
    bar->positionChanged.connect([this](int p) { moves.push_back(p); });
    bar->endReached.connect([this](bool end) { ends.push_back(end); });
    return bar;
  }
  // Pointer and button in the bar's coordinates (the bar sits at 0, 0 of root).
  void pointAt(int x, int y) { platform().setMouseScreenPosition(Point(100 + x, 200 + y)); }
  bool press(int x, int y) {
    // The pointer has to be in place too, as a repeat goes by the platform's pointer and not by
    // the event.
    pointAt(x, y);
    return mouse(UI::MouseLeftDown, x, y);
  }
  bool release(int x, int y) { return mouse(UI::MouseLeftUp, x, y); }
  bool mouse(unsigned type, int x, int y, unsigned flags = 0) {
    return frame->handleMouseEvent(type, Point(x, y), flags, 0);
  }
  // Lets the clock run in 10 ms steps, the frame dispatching its timers.
  void run(unsigned ms) {
    for (unsigned t = 0; t < ms; t += 10) {
      clock.advance(10);
      frame->onIdle();
    }
  }

  UI::ManualUIClock clock{1000};
  std::vector<int> moves;
  std::vector<bool> ends;
};

// The length is round(page * track / (values + page)), values being max - min + 1, raised to the
// minimum; page 0 and an empty range are cases of their own. The offset is the position's share of
// the range times the free length: position 3 of 0..10 with thumb 98 on track 100 gives 0.3 * 2 =
// 0.6, so 1.
TEST_F(ScrollBars, ThumbLengthAndOffsetFollowPageRangeAndTrack) {
  struct Case {
    int track, min, max, position, page, minimumThumb;
    int length, offset;
  } cases[] = {
      {200, 0, 100, 0, 100, 12, 100, 0},     // round(100 * 200 / 201) = 100
      {200, 0, 100, 50, 100, 12, 100, 50},   // half of the free 100 pixels
      {100, 0, 900, 0, 100, 12, 12, 0},      // t = 10 is below the minimum
      {100, 0, 900, 900, 100, 12, 12, 88},   // at the end: 100 - 12
      {100, 0, 900, 450, 0, 12, 100, 0},     // page 0 fills the track
      {100, 0, 10, 3, 500, 12, 98, 1},       // a large page: round(500 * 100 / 511)
      {100, 5, 5, 5, 10, 12, 91, 0},         // one value: offset 0
      {100, 5, 4, 5, 10, 12, 0, 0},          // nothing to scroll
      {60, 0, 10, 0, 100, 80, 80, 0},        // the minimum wins even over the track
  };
  for (const Case& c : cases) {
    ArrowBar* bar = make(c.track, {c.min, c.max}, c.position, c.page, c.minimumThumb);
    EXPECT_EQ(bar->getThumbLengthPixels(), c.length) << c.min << ".." << c.max << " page " << c.page;
    EXPECT_EQ(bar->getThumbOffset(), c.offset) << c.min << ".." << c.max << " at " << c.position;
    delete bar;
  }
}

TEST_F(ScrollBars, SetRangeStoresWithoutSignalsAndSkipsWhatIsUnchanged) {
  ArrowBar* bar = make(100, {0, 100}, 20, 10);
  const int updates = bar->thumbUpdates;
  bar->setRange({0, 100}, 20, 10);
  EXPECT_EQ(bar->thumbUpdates, updates) << "the same range, position and page do nothing";

  bar->setRange({0, 100}, 500, 10);
  EXPECT_EQ(bar->getPosition(), 100);
  bar->setRange({0, 100}, -5, 10);
  EXPECT_EQ(bar->getPosition(), 0);
  bar->setRange({50, 10}, 30, 10);
  EXPECT_EQ(bar->getPosition(), 50) << "an empty range puts the position on its minimum";
  EXPECT_FALSE(bar->isScrollable());
  // The position went to 100, 0 and 50 above without a report, so a positionChanged handler can
  // call setRange without starting a loop.
  EXPECT_TRUE(moves.empty());

  // One value and nothing to scroll share the smaller bound and a span of 0,
  // yet they differ.
  bar->setRange({3, 3}, 3, 10);
  EXPECT_TRUE(bar->isScrollable());
  bar->setRange({5, 3}, 3, 10);
  EXPECT_FALSE(bar->isScrollable());
  EXPECT_EQ(bar->getThumbLengthPixels(), 0);
}

TEST_F(ScrollBars, ArrowsStepByATenthOfThePageAndReportTheEnds) {
  ArrowBar* bar = make(100, {0, 1000}, 0, 100);
  press(5, 5);
  EXPECT_TRUE(moves.empty());
  EXPECT_EQ(ends, std::vector<bool>{false}) << "the start arrow at the minimum";
  EXPECT_EQ(frame->getCaptureWindow(), bar);
  run(400);
  EXPECT_TRUE(moves.empty()) << "the repeat never passes the minimum";
  EXPECT_EQ(ends.size(), 1u) << "the repeat reports no end";
  EXPECT_GT(frame->getTimerCount(), 0u) << "the repeat runs until the release";
  release(5, 5);
  EXPECT_EQ(frame->getTimerCount(), 0u);
  EXPECT_EQ(frame->getCaptureWindow(), nullptr);

  press(5, bar->getHeight() - 5);
  release(5, bar->getHeight() - 5);
  EXPECT_EQ(moves, std::vector<int>{10});
  bar->setRange({0, 1000}, 1000, 100);
  press(5, bar->getHeight() - 5);
  release(5, bar->getHeight() - 5);
  EXPECT_EQ(ends, (std::vector<bool>{false, true}));

  moves.clear();
  // The step is page / 10 in whole numbers: 100 gives 10, 5 gives 0.
  bar->setRange({0, 1000}, 500, 5);
  press(5, bar->getHeight() - 5);
  release(5, bar->getHeight() - 5);
  EXPECT_TRUE(moves.empty()) << "page 5 steps by 0";
  EXPECT_EQ(bar->getPosition(), 500);
}

TEST_F(ScrollBars, APressOnAnArrowWithNothingToScrollOnlyReportsTheEnd) {
  ArrowBar* bar = make(100, {10, 0}, 0, 100);
  EXPECT_TRUE(press(5, 5));
  EXPECT_TRUE(press(5, bar->getHeight() - 5));
  EXPECT_TRUE(press(5, 50));
  // The arrows report their ends even without a range, and the press on the track adds nothing.
  // All three presses count as handled, yet none starts a capture or a timer, so there is nothing
  // for a release to undo.
  EXPECT_EQ(ends, (std::vector<bool>{false, true}));
  EXPECT_EQ(frame->getCaptureWindow(), nullptr);
  EXPECT_EQ(frame->getTimerCount(), 0u);
  EXPECT_EQ(bar->getPressed(), ScrollBar::PressedNone);
}

TEST_F(ScrollBars, AHeldArrowStepsAtThePressAfter300MsAndThenEvery100) {
  ArrowBar* bar = make(100, {0, 1000}, 0, 100);
  const int y = bar->getHeight() - 5;
  press(5, y);
  EXPECT_EQ(moves, std::vector<int>{10});
  run(290);
  EXPECT_EQ(moves.size(), 1u) << "the delay tick itself makes no step";
  run(10);
  EXPECT_EQ(moves, (std::vector<int>{10, 20}));
  run(200);
  EXPECT_EQ(moves, (std::vector<int>{10, 20, 30, 40}));
  // Only the pointer moves; no event is sent. The timer keeps ticking while the pointer is off the
  // arrow, which is why the step after its return takes just 100 ms and no new delay.
  pointAt(5, 50);
  run(300);
  EXPECT_EQ(moves.size(), 4u) << "no step while the pointer is off the arrow";
  pointAt(5, y);
  run(100);
  EXPECT_EQ(moves.size(), 5u);
  release(5, y);
  run(300);
  EXPECT_EQ(moves.size(), 5u);
  EXPECT_EQ(frame->getTimerCount(), 0u);
}

TEST_F(ScrollBars, PagingPausesOnTheThumbAndResumesTowardsThePointer) {
  // Range 0..1000, page 100, track 100: thumb 12 pixels, track rows 15..114.
  ArrowBar* bar = make(100, {0, 1000}, 0, 100);
  // Row 60 lies past the thumb on rows 0..11, so the press pages forward by 100 at once and then
  // repeats with the arrows' timing.
  press(5, 15 + 60);
  EXPECT_EQ(moves, std::vector<int>{100});
  EXPECT_EQ(bar->getPressed(), ScrollBar::PressedTrack);
  run(300);
  EXPECT_EQ(moves, (std::vector<int>{100, 200}));
  // Thumb at round(0.2 * 88) = 18: rows 18..29 of the track.
  EXPECT_EQ(bar->getThumbOffset(), 18);
  pointAt(5, 15 + 20);
  run(300);
  EXPECT_EQ(moves.size(), 2u) << "paging stops on the thumb";
  // Row 5 lies before the thumb, so this tick pages back: the direction is chosen anew each time
  // and not fixed by the press. Position 100 then puts the thumb at round(0.1 * 88) = 9.
  pointAt(5, 15 + 5);
  run(100);
  EXPECT_EQ(moves, (std::vector<int>{100, 200, 100})) << "and resumes towards the pointer before it";
  pointAt(5, 15 + 99);
  run(100);
  EXPECT_EQ(moves.back(), 200) << "and beyond it";
  pointAt(200, 15 + 99);
  run(300);
  EXPECT_EQ(moves.size(), 4u) << "nothing outside the track";
  release(5, 5);
}

TEST_F(ScrollBars, DraggingTheThumbKeepsTheGrabOffset) {
  // Range 0..100, page 100, track 200: thumb 100, free length 100.
  ArrowBar* bar = make(200, {0, 100}, 0, 100);
  // Grabbed 40 pixels into the thumb. One free pixel is worth one value here, so moving 25 down
  // gives 25 and not 65, the track row under the pointer.
  press(5, 15 + 40);
  EXPECT_EQ(bar->getPressed(), ScrollBar::PressedThumb);
  EXPECT_TRUE(moves.empty()) << "grabbing the thumb moves nothing";
  EXPECT_EQ(frame->getTimerCount(), 0u);
  mouse(UI::MouseMove, 5, 15 + 40 + 25);
  EXPECT_EQ(moves, std::vector<int>{25});
  EXPECT_EQ(bar->getThumbOffset(), 25);
  mouse(UI::MouseMove, 5, 15 + 40 + 25);
  EXPECT_EQ(moves.size(), 1u) << "no report without a change";
  // Both targets lie outside the 230 rows of the bar: 290 - 15 - 40 = 235 is clamped to the 100
  // free pixels, and -300 to 0.
  mouse(UI::MouseMove, 5, 290);
  EXPECT_EQ(moves.back(), 100);
  mouse(UI::MouseMove, 5, -300);
  EXPECT_EQ(moves.back(), 0);
  release(5, 5);
  mouse(UI::MouseMove, 5, 15 + 90);
  EXPECT_EQ(moves.size(), 3u) << "no drag after the release";
}

TEST_F(ScrollBars, TheWheelMovesByTheStepOrByThumbPixels) {
  // A delta of 120 is one step. Shift multiplies by 10 and Command divides by 3, so both together
  // give 40 * 10 / 3 = 133.3. The delta of -1200000000 is 10,000,000 steps; multiplied by 40
  // before the division it would leave the range of a 32-bit int.
  struct Case {
    bool stepSet;
    int delta;
    unsigned flags;
    int from, to;
  } cases[] = {
      {true, -120, 0, 100, 140},     // the default step of 40
      {true, -120, 0x10, 100, 500},  // Shift: 400
      {true, -120, 0x20, 100, 113},  // Command: 13.33
      {true, 120, 0, 100, 60},
      {true, 120, 0x30, 100, 0},     // -133.3, clamped
      {true, -1200000000, 0, 100, 1000},
      {false, -120, 0, 0, 34},       // 3 thumb pixels of the 88 free: round(1000 * 3 / 88)
      {false, -120, 0x10, 0, 341},   // 30 pixels
  };
  for (const Case& c : cases) {
    ArrowBar* bar = make(100, {0, 1000}, c.from, 100);
    if (!c.stepSet) bar->wheelStep.reset();
    moves.clear();
    EXPECT_TRUE(bar->onMouseWheel(Point(5, 50), c.delta, c.flags));
    EXPECT_EQ(bar->getPosition(), c.to) << c.delta << " flags " << c.flags;
    EXPECT_EQ(moves.size(), c.from == c.to ? 0u : 1u);
    delete bar;
  }
  moves.clear();
  ArrowBar* empty = make(100, {10, 0}, 0, 100);
  EXPECT_TRUE(empty->onMouseWheel(Point(5, 50), -120, 0));
  EXPECT_TRUE(moves.empty());
}

TEST_F(ScrollBars, TheReleaseEndsThePressEvenWhenTheRangeWasEmptiedMeanwhile) {
  ArrowBar* bar = make(100, {0, 1000}, 500, 100);
  press(5, 15 + 95);
  ASSERT_EQ(frame->getCaptureWindow(), bar);
  // Empties the range while the timer and the capture are live. If the release were ignored
  // because nothing scrolls, both would stay with the bar.
  bar->setRange({10, 0}, 0, 100);
  release(5, 15 + 95);
  EXPECT_EQ(frame->getCaptureWindow(), nullptr);
  EXPECT_EQ(frame->getTimerCount(), 0u);
  EXPECT_EQ(bar->getPressed(), ScrollBar::PressedNone);
}

TEST_F(ScrollBars, ADeletedBarLeavesNoTimerOrCapture) {
  ArrowBar* bar = make(100, {0, 1000}, 500, 100);
  press(5, 15 + 95);
  ASSERT_GT(frame->getTimerCount(), 0u);
  delete bar;
  EXPECT_EQ(frame->getTimerCount(), 0u);
  EXPECT_EQ(frame->getCaptureWindow(), nullptr);
  // Half a second covers the delay and several repeats, so a tick still aimed at the deleted bar
  // would come here.
  run(500);
}

TEST_F(ScrollBars, TheDefaultBarIsAPlainTrackWithAFlatThumb) {
  // The framework's own bar; programs with the widgets get the plain skin's
  // bar from the hook instead.
  ScrollBar* bar = new UI::PlainScrollBar(frame, root, "Default", UI::OrientationHorizontal);
  bar->setBounds(0, 0, 200, 15);
  bar->setRange({0, 100}, 50, 100);
  EXPECT_EQ(bar->getThumbLengthPixels(), 100);
  EXPECT_EQ(bar->getThumbOffset(), 50);
  widget_test::RecordingDrawContext dc;
  bar->draw(dc);
  ASSERT_EQ(dc.fills.size(), 2u);
  // Columns 50..149 are the 100 thumb pixels at offset 50; rows 2..12 leave two free on either
  // side of the bar's 15.
  EXPECT_EQ(dc.fills[1].rect, Rect(50, 149, 2, 12));
  bar->setRange({1, 0}, 0, 100);
  dc.fills.clear();
  bar->draw(dc);
  EXPECT_EQ(dc.fills.size(), 1u) << "no thumb with nothing to scroll";
  delete bar;
}

}  // namespace
