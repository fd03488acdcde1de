/*
 * Checks what the progress indicator paints and how its alpha pulses. Painting is checked through
 * recorded fills, split by colour into the frame and the filled part. The pulse is checked by
 * calling pulse() on an indicator without a timer, by handing the run loop chosen instants, and by
 * letting real ticks arrive while one main loop runs inside another.
 */
#include "ui/widgets/saffron/SaffronSmallProgressIndicator.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <vector>

#include "ui/cocoa/MainLoop.h"
#include "ui/cocoa/PlatformSupport.h"
#include "ui/core/RunLoop.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace {

using UI::Rect;
using UI::SaffronSmallProgressIndicator;
using Clock = UI::RunLoop::Clock;

class ProgressIndicators : public widget_test::WidgetFixture {
 protected:
  ProgressIndicators() { useTestFonts(); }
  SaffronSmallProgressIndicator* make(const char* caption, bool pulsing, int w = 100, int h = 30) {
    auto* p = new SaffronSmallProgressIndicator(frame, root, String("Task Progress Bar"), String(caption), pulsing);
    p->setBounds(10, 10, w, h);
    return p;
  }
  // The rows and columns that the recorded fills cover in one colour.
  static std::vector<Rect> fillsOf(const widget_test::RecordingDrawContext& dc, unsigned colour) {
    std::vector<Rect> out;
    // Draw order is kept, since tests pick bands out by index.
    for (const auto& f : dc.fills)
      if (f.color == colour) out.push_back(f.rect);
    return out;
  }
};

TEST_F(ProgressIndicators, TheFrameAndTheFilledPartAreThreePixelOutlines) {
  struct Case {
    float progress;
    int fillRight;  // 0: nothing filled
  };
  // The fill starts at column 1 and its width is the clamped progress times 98, rounded: 0.5 gives
  // 49, 0.004 gives 0.392 and so nothing, 0.006 gives 0.588 and so one column. Values above 1
  // count as 1; negative values and NaN count as 0.
  for (const Case& c : {Case{0.0f, 0}, Case{1.0f, 98}, Case{0.5f, 49}, Case{0.004f, 0}, Case{0.006f, 1},
                        Case{2.0f, 98}, Case{-1.0f, 0}, Case{std::numeric_limits<float>::quiet_NaN(), 0}}) {
    SCOPED_TRACE(c.progress);
    SaffronSmallProgressIndicator* p = make("", false, 100, 30);
    p->setProgress(c.progress);
    EXPECT_GE(p->getProgress(), 0.0f);
    EXPECT_LE(p->getProgress(), 1.0f);
    widget_test::RecordingDrawContext dc;
    dc.setOrigin(UI::Point(0, 0));
    // Rect takes left, right, top and bottom, with both ends included, so Rect(0, 2, 3, 23) is a
    // band three wide that leaves the corners to the top and bottom bands.
    p->draw(dc);
    // Rows 0 to 26: top, bottom, left and right bands.
    EXPECT_EQ((std::vector<Rect>{Rect(0, 99, 0, 2), Rect(0, 99, 24, 26), Rect(0, 2, 3, 23), Rect(97, 99, 3, 23)}),
              fillsOf(dc, SaffronSmallProgressIndicator::kFrameColor));
    const std::vector<Rect> filled = fillsOf(dc, SaffronSmallProgressIndicator::kFillColor);
    if (c.fillRight == 0) {
      EXPECT_TRUE(filled.empty());
    } else if (c.fillRight < 7) {
      // Two bands of three columns with a gap between them need at least seven, so a narrower fill
      // is one solid rectangle over all 27 rows.
      EXPECT_EQ(std::vector<Rect>{Rect(1, c.fillRight, 0, 26)}, filled);
    } else {
      ASSERT_EQ(4u, filled.size());
      EXPECT_EQ(Rect(1, c.fillRight, 0, 2), filled[0]);
      EXPECT_EQ(Rect(c.fillRight - 2, c.fillRight, 3, 23), filled[3]);
    }
    for (const auto& f : dc.fills)
      if (f.color == SaffronSmallProgressIndicator::kFillColor) { EXPECT_EQ(255u, f.alpha); }
    delete p;
  }
}

TEST_F(ProgressIndicators, ACaptionMovesTheBarDownAndALowBarIsSolid) {
  SaffronSmallProgressIndicator* p = make(" ", false, 60, 26);
  ASSERT_NE(nullptr, p->getLabel());
  EXPECT_EQ(String("Progress Indicator Label"), p->getLabel()->getName());
  EXPECT_EQ(static_cast<UI::Window*>(p), p->getLabel()->getParent());
  EXPECT_EQ(UI::Window::LayoutCodeMadeNoGeometry, p->getLabel()->getDynamicLayout());
  EXPECT_TRUE(p->getLabel()->isAutoSize());
  p->setProgress(1.0f);
  p->setAlpha(100);
  widget_test::RecordingDrawContext dc;
  dc.setOrigin(UI::Point(0, 0));
  p->draw(dc);
  // Rows 17 to 22: six rows, drawn solid.
  EXPECT_EQ(std::vector<Rect>{Rect(0, 59, 17, 22)}, fillsOf(dc, SaffronSmallProgressIndicator::kFrameColor));
  EXPECT_EQ(std::vector<Rect>{Rect(1, 58, 17, 22)}, fillsOf(dc, SaffronSmallProgressIndicator::kFillColor));
  // The window's alpha of 100 reaches the frame only; the filled part stays opaque.
  for (const auto& f : dc.fills)
    EXPECT_EQ(f.color == SaffronSmallProgressIndicator::kFrameColor ? 100u : 255u, f.alpha);
  EXPECT_EQ(nullptr, make("", false)->getLabel());
}

// The default pulse turns on the first step at or below the minimum, so it
// falls by whole steps to 123 and rises by them to 255 exactly; whatever the
// increment and minimum, the alpha stays within 0 and 255 and turns at either
// end without stalling there.
TEST_F(ProgressIndicators, ThePulseRunsDownPastTheMinimumAndBackWithoutLeavingTheRange) {
  SaffronSmallProgressIndicator* p = make("", false);
  EXPECT_EQ(nullptr, p->getPulseTimer());
  std::vector<unsigned> seen;
  for (int i = 0; i < 90; ++i) {
    p->pulse();
    seen.push_back(p->getPulseAlpha());
  }
  // Entry i of the descent is 255 - 3 x (i + 1). Entry 42 is 126, still above the minimum of 125,
  // so one more step gives 123, and 44 steps up from there reach 255 at entry 87.
  EXPECT_EQ(252u, seen[0]);
  EXPECT_EQ(249u, seen[1]);
  EXPECT_EQ(126u, seen[42]);
  EXPECT_EQ(123u, seen[43]);
  EXPECT_EQ(126u, seen[44]);
  EXPECT_EQ(255u, seen[87]);
  EXPECT_EQ(252u, seen[88]);
  EXPECT_EQ(123u, *std::min_element(seen.begin(), seen.end()));

  struct Case {
    unsigned increment, minimum;
    const char* what;
  };
  const Case cases[] = {
      {3, 125, "defaults"},
      {50, 2, "minimum below the increment"},
      {7, 0, "no minimum"},
      {200, 125, "a step larger than the range"},
      {3, 300, "a minimum above 255"},
      {3, 240, "a minimum raised above the present alpha"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SaffronSmallProgressIndicator* q = make("", false);
    // Ten steps of 3 bring the alpha to 225, so the new settings meet a pulse under way; a minimum
    // of 240 is then already passed.
    q->setProperty<unsigned>("Pulse Alpha Increment", 3u);
    for (int i = 0; i < 10; ++i) q->pulse();
    // Changed in the middle of a pulse, read at the next tick.
    q->setProperty<unsigned>("Pulse Alpha Increment", c.increment);
    q->setProperty<unsigned>("Pulse Minimum Alpha", c.minimum);
    const unsigned low = c.minimum > 255 ? 255 : c.minimum;
    bool reachedTop = false;
    unsigned bottom = 255;
    unsigned previous = q->getPulseAlpha();
    for (int i = 0; i < 400; ++i) {
      q->pulse();
      const unsigned a = q->getPulseAlpha();
      ASSERT_LE(a, 255u) << "tick " << i;
      ASSERT_NE(previous, a) << "tick " << i;
      previous = a;
      // Lows count only after the first return to 255, because the descent before it began under
      // the old increment and minimum.
      if (reachedTop) bottom = std::min(bottom, a);
      reachedTop = reachedTop || a == 255;
    }
    EXPECT_TRUE(reachedTop);
    // Down to the minimum, at most one step short of it past it.
    EXPECT_LE(bottom, low);
    EXPECT_GE(bottom + c.increment, low);
    delete q;
  }
}

TEST_F(ProgressIndicators, APulsingIndicatorTicksOnTheRunLoopAtItsIntervalUntilDestroyed) {
  UI::RunLoop& loop = *UI::RunLoop::current();
  const size_t timers = loop.getTimerCount();
  const Clock::time_point t0 = Clock::now();
  SaffronSmallProgressIndicator* p = make("", true);
  ASSERT_NE(nullptr, p->getPulseTimer());
  EXPECT_EQ(timers + 1, loop.getTimerCount());
  // The interval is read once, at creation.
  p->setProperty<unsigned>("Timer Interval Millis", 100u);
  // The loop is given the time to act on, so later instants stand in for waiting. Each pass yields
  // one step of 3, which an interval of 100 ms would not allow for passes 5 ms apart.
  loop.runDueTimers(t0 + std::chrono::milliseconds(1));
  EXPECT_EQ(252u, p->getPulseAlpha());
  const Clock::time_point t1 = Clock::now();
  loop.runDueTimers(t1 + std::chrono::milliseconds(5));
  EXPECT_EQ(249u, p->getPulseAlpha());
  loop.runDueTimers(t1 + std::chrono::milliseconds(10));
  EXPECT_EQ(246u, p->getPulseAlpha());
  delete p;
  // The destroyed timer is dropped at the next pass and fires no more.
  EXPECT_EQ(0u, loop.runDueTimers(t1 + std::chrono::milliseconds(20)));
  EXPECT_EQ(timers, loop.getTimerCount());
}

TEST_F(ProgressIndicators, ThePulseGoesOnInsideANestedLoop) {
  UI::Native::MainLoop& loop = UI::Native::getPlatformSupport().getMainLoop();
  SaffronSmallProgressIndicator* p = make("", true);
  unsigned reached = 255;
  int nestedDepth = 0;
  bool done = false;
  // The locals captured by reference stay valid because the outer runUntil below returns only once
  // done is set, the last act of this callback.
  loop.post([&]() {
    // As a modal dialog would: the ticks arrive while this loop turns.
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(5);
    // 240 is five steps of 3 below 255. The deadline ends the wait if too few ticks come, so a
    // failure shows in the checks and not as a hang.
    loop.runUntil([&]() {
      nestedDepth = std::max(nestedDepth, loop.getDepth());
      return p->getPulseAlpha() <= 240 || Clock::now() > deadline;
    });
    reached = p->getPulseAlpha();
    done = true;
  });
  loop.runUntil([&]() { return done; });
  EXPECT_LE(reached, 240u);
  EXPECT_GE(nestedDepth, 2);
  delete p;
}

}  // namespace
