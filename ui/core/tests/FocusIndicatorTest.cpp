/*
 * Follows the focus ring as it jumps or glides between windows. The fixture focuses A, which puts
 * the ring there at once; a later focus change starts a 125 ms glide that advances when the
 * animator ticks. tickAt() sets the clock and ticks in one step, so tests can look at the ring
 * before, during and after a glide.
 */
#include "ui/core/FocusIndicator.h"

#include <gtest/gtest.h>

#include "FrameFixture.h"
#include "ui/core/WindowAnimator.h"

using namespace frame_test;
using UI::Rect;

namespace {

class StyledWindow : public ProbeWindow {
 public:
  using ProbeWindow::ProbeWindow;
  int getFocusIndicatorStyle() override { return style; }
  int style = 0;
};

class FocusIndicators : public FrameFixture {
 protected:
  FocusIndicators() {
    a = make(nullptr, "A", 10, 10, 20, 20);
    b = make(nullptr, "B", 100, 50, 40, 30);
    frame->setTabOrder({a, b});
    frame->setFocusIndicatorTimeout(checked_value<int>());
    frame->setFocus(a);
    indicator = static_cast<UI::FocusIndicator*>(frame->getFocusIndicatorWindow());
  }
  void tickAt(uint32_t ms) {
    // Counts from the start of the test, not from the last call, so the times within one test must
    // rise.
    clock.set(start + ms);
    frame->getAnimator()->tick();
  }
  uint32_t start = clock.now();
  ProbeWindow* a = nullptr;
  ProbeWindow* b = nullptr;
  UI::FocusIndicator* indicator = nullptr;
};

TEST_F(FocusIndicators, AHiddenIndicatorJumpsAndAShownOneGlides) {
  ASSERT_TRUE(indicator);
  EXPECT_EQ(UI::Window::LayoutCodeMadeNoGeometry, indicator->getDynamicLayout());
  EXPECT_TRUE(indicator->isVisible());
  EXPECT_EQ(Rect(10, 29, 10, 29), indicator->getRect());
  EXPECT_FALSE(indicator->isAnimating());
  EXPECT_EQ(0u, frame->getAnimator()->size());

  frame->setFocus(b);
  EXPECT_TRUE(indicator->isAnimating());
  EXPECT_NE(0u, indicator->getAnimationId());
  // Starting a glide moves nothing yet; the first tick does. At 62 of 125 ms the left edge has to
  // lie somewhere between 10 and 100.
  EXPECT_EQ(Rect(10, 29, 10, 29), indicator->getRect());
  tickAt(62);
  const Rect mid = indicator->getRect();
  EXPECT_GT(mid.left, 10);
  EXPECT_LT(mid.left, 100);
  tickAt(125);
  EXPECT_EQ(Rect(100, 139, 50, 79), indicator->getRect());
  EXPECT_FALSE(indicator->isAnimating());
  EXPECT_EQ(0u, indicator->getAnimationId());
}

TEST_F(FocusIndicators, ASecondMoveGlidesOnFromWhereTheFirstStopped) {
  frame->setFocus(b);
  tickAt(62);
  const Rect stopped = indicator->getRect();
  frame->setFocus(a);
  EXPECT_TRUE(indicator->isAnimating());
  EXPECT_EQ(stopped, indicator->getRect());
  // The new glide replaces the old one instead of running beside it. It gets a full 125 ms from
  // its own start at 62, so it ends at 187.
  EXPECT_EQ(1u, frame->getAnimator()->size());
  tickAt(62 + 125);
  EXPECT_EQ(Rect(10, 29, 10, 29), indicator->getRect());
}

TEST_F(FocusIndicators, JumpsWithoutAGlide) {
  struct Case {
    const char* what;
    bool immediate, motion, newStyle;
  };
  const Case cases[] = {
      {"immediate", true, true, false},
      {"focus motion off", false, false, false},
      {"another style", false, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto* styled = new StyledWindow(frame, nullptr, "S", &log);
    windows.emplace_back(styled);
    styled->setBounds(150, 5, 10, 10);
    frame->setFocus(a);
    // Puts the ring on A with no glide left over, so that the next focus change starts a fresh one
    // in every round.
    indicator->moveTo(a->getFrameRect(), 0, true);
    frame->setFocus(b);  // a glide runs while the next move comes
    ASSERT_TRUE(indicator->isAnimating());
    // In the round without motion this comes while a glide is running: the next move must end that
    // glide, not just skip a new one.
    frame->getAnimator()->setFocusRingMotionEnabled(c.motion);
    styled->style = c.newStyle ? 7 : 0;
    if (c.immediate) {
      indicator->moveTo(styled->getFrameRect(), styled->style, true);
    } else {
      frame->setFocus(styled);
    }
    EXPECT_FALSE(indicator->isAnimating());
    EXPECT_EQ(0u, frame->getAnimator()->size());
    EXPECT_EQ(Rect(150, 159, 5, 14), indicator->getRect());
    EXPECT_EQ(styled->style, indicator->getStyle());
    // Put back for the next round, which expects gliding and style 0.
    frame->getAnimator()->setFocusRingMotionEnabled(true);
    indicator->setStyle(0);
  }
}

TEST_F(FocusIndicators, FollowsTheFocusedWindowWhenItMoves) {
  a->setBounds(60, 10, 20, 20);
  EXPECT_TRUE(indicator->isAnimating());
  tickAt(125);
  EXPECT_EQ(Rect(60, 79, 10, 29), indicator->getRect());
  // Shown again after hiding: placed at once.
  frame->setFocus(nullptr);
  EXPECT_FALSE(indicator->isVisible());
  frame->setFocus(b);
  EXPECT_TRUE(indicator->isVisible());
  EXPECT_FALSE(indicator->isAnimating());
  EXPECT_EQ(Rect(100, 139, 50, 79), indicator->getRect());
}

TEST_F(FocusIndicators, AnIndicatorDestroyedWhileGlidingLeavesNothingBehind) {
  frame->setFocus(b);
  ASSERT_TRUE(indicator->isAnimating());
  delete indicator;
  EXPECT_EQ(nullptr, frame->getFocusIndicatorWindow());
  EXPECT_EQ(0u, frame->getAnimator()->size());
  // Neither call has a check: the tick and the focus change just have to get by without the
  // deleted ring.
  tickAt(125);
  frame->setFocus(a);
}

}  // namespace
