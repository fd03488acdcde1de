/*
 * Runs window animations on a hand-set clock and checks the values, completions and ids after each
 * tick. Starting an animation applies or queues it and returns an id; tick then moves the running
 * ones on and removes those that have reached their end. An animation can wait for another one's
 * id, and it starts when that one ends, is finished, is cancelled without cascade or loses its
 * window. Since progress depends on the clock alone, tests set the time first and then tick.
 */
#include <gtest/gtest.h>

#include "FrameFixture.h"
#include "ui/core/WindowAnimator.h"

using namespace frame_test;
using UI::Rect;
using Tag = UI::WindowAnimator::Tag;
using After = UI::WindowAnimator::After;

namespace {

class ValueWindow : public ProbeWindow {
 public:
  using ProbeWindow::ProbeWindow;
  // Each step stores the value it was given, including the first one applied when the animation is
  // created.
  void onAnimationStep() override { steps.push_back(getAnimationValue()); }
  std::vector<float> steps;
};

class WindowAnimatorTest : public FrameFixture {
 protected:
  UI::WindowAnimator& animator() { return *frame->getAnimator(); }
  // The time is an offset from the start of the test, not from the previous tick, so tickAt(50)
  // followed by tickAt(100) moves 50 ms on.
  void tickAt(uint32_t ms) {
    clock.set(start + ms);
    animator().tick();
  }
  uint32_t start = clock.now();
};

}  // namespace

TEST_F(WindowAnimatorTest, AlphaRoundsHalfAwayAndCompletesOnceAtTheEnd) {
  ProbeWindow* w = make(nullptr, "W", 0, 0, 10, 10);
  int completions = 0;
  const unsigned id = animator().animateAlpha(Tag(), w, 100, 0, 255, After(), [&] { ++completions; });
  // Ids begin at 1; 0 is what a start returns when the end was applied at once and nothing is left
  // to track.
  EXPECT_EQ(id, 1u);
  // The start value is applied by the call itself, before the first tick.
  EXPECT_EQ(w->getOwnAlpha(), 0);
  tickAt(50);
  // Half of 255 is 127.5, which rounds up to 128.
  EXPECT_EQ(w->getOwnAlpha(), 128);
  EXPECT_EQ(completions, 0);
  tickAt(100);
  EXPECT_EQ(w->getOwnAlpha(), 255);
  EXPECT_EQ(completions, 1);
  tickAt(300);
  EXPECT_EQ(completions, 1);
  EXPECT_FALSE(animator().hasAnimation(id));
}

TEST_F(WindowAnimatorTest, LateTickJumpsToTheEnd) {
  ProbeWindow* w = make(nullptr, "W", 0, 0, 10, 10);
  animator().animateBounds(Tag(), w, 100, Rect(0, 99, 0, 49), Rect(100, 199, 0, 49));
  tickAt(300);
  // The tick comes 200 ms after the end. Progress stops at the end value instead of running past
  // it, and the animation is removed in the same tick.
  EXPECT_EQ(w->getRect(), Rect(100, 199, 0, 49));
  EXPECT_EQ(animator().size(), 0u);
}

TEST_F(WindowAnimatorTest, BoundsInterpolateEachEdge) {
  ProbeWindow* w = make(nullptr, "W", 0, 0, 10, 10);
  animator().animateBounds(Tag(), w, 200, Rect(0, 99, 0, 49), Rect(100, 199, 0, 49));
  EXPECT_EQ(w->getRect(), Rect(0, 99, 0, 49));
  tickAt(50);
  // At 50 of 200 ms a quarter of the way is done: left goes from 0 to 25 and right from 99 to 124,
  // so the width stays 100.
  EXPECT_EQ(w->getRect(), Rect(25, 124, 0, 49));
  EXPECT_EQ(w->getWidth(), 100);
}

TEST_F(WindowAnimatorTest, IdsFillTheLowestGap) {
  ProbeWindow* w = make(nullptr, "W", 0, 0, 10, 10);
  for (int i = 0; i < 4; ++i) animator().animateAlpha(Tag(), w, 100, 0, 255);
  animator().cancel(3, false);
  // Ids 1, 2 and 4 are still in use, so the freed 3 is given out again. An id kept after its
  // animation has ended may therefore come to name another one.
  EXPECT_EQ(animator().animateAlpha(Tag(), w, 100, 0, 255), 3u);
}

TEST_F(WindowAnimatorTest, ChainedAnimationWaitsThenStartsFromItsOwnStart) {
  ProbeWindow* w = make(nullptr, "W", 0, 0, 10, 10);
  ProbeWindow* v = make(nullptr, "V", 0, 0, 10, 10);
  const unsigned a = animator().animateAlpha(Tag(), w, 100, 0, 255);
  const unsigned b = animator().animateBounds(Tag(), v, 100, Rect(0, 9, 0, 9), Rect(100, 109, 0, 9), After(a));
  tickAt(50);
  EXPECT_EQ(v->getRect(), Rect(0, 9, 0, 9));
  tickAt(100);  // a ends, b starts now
  EXPECT_TRUE(animator().hasAnimation(b));
  EXPECT_EQ(v->getRect(), Rect(0, 9, 0, 9));
  tickAt(150);
  // The second animation counts its 100 ms from the tick that ended the first, so 150 is its half
  // way point: left is 50.
  EXPECT_EQ(v->getRect(), Rect(50, 59, 0, 9));
}

TEST_F(WindowAnimatorTest, CancelWithAndWithoutCascade) {
  ProbeWindow* w = make(nullptr, "W", 0, 0, 10, 10);
  int completions = 0;
  auto done = [&] { ++completions; };
  unsigned a = animator().animateAlpha(Tag(), w, 100, 0, 255, After(), done);
  unsigned b = animator().animateAlpha(Tag(), w, 100, 0, 255, After(a), done);
  animator().animateAlpha(Tag(), w, 100, 0, 255, After(b), done);
  // With cascade the two animations waiting in the chain are removed as well, without running
  // their completions.
  animator().cancel(a, true);
  EXPECT_EQ(completions, 1);  // only a's own completion
  EXPECT_EQ(animator().size(), 0u);

  a = animator().animateAlpha(Tag(), w, 100, 0, 255);
  b = animator().animateAlpha(Tag(), w, 100, 10, 20, After(a));
  tickAt(40);
  // Without cascade the waiting animation is released and starts at the current time of 40. At 90
  // it stands half way between 10 and 20, so at 15.
  animator().cancel(a, false);
  tickAt(90);  // b runs from 40: half way
  EXPECT_EQ(w->getOwnAlpha(), 15);
}

TEST_F(WindowAnimatorTest, WaitingForAnUnknownIdStartsWhenThatIdIsCancelled) {
  ProbeWindow* w = make(nullptr, "W", 0, 0, 10, 10);
  const unsigned b = animator().animateAlpha(Tag(), w, 100, 0, 200, After(42u));
  tickAt(500);
  // No animation has the id 42, yet the wait is kept instead of being treated as already over, so
  // the alpha is still at its start value.
  EXPECT_EQ(w->getOwnAlpha(), 0);
  animator().cancel(42, false);
  tickAt(550);
  // The cancel takes effect at 500 although nothing with that id was running. At 550 half of the
  // 100 ms has passed, and half of 200 is 100.
  EXPECT_EQ(w->getOwnAlpha(), 100);
  EXPECT_TRUE(animator().hasAnimation(b));
}

TEST_F(WindowAnimatorTest, ZeroDurationOrDisabledAppliesTheEndAtOnce) {
  ValueWindow* w = new ValueWindow(frame, nullptr, "V", &log);
  // The fixture's list owns its windows, so one built by hand has to be put there.
  windows.emplace_back(w);
  int completions = 0;
  EXPECT_EQ(animator().animateValue(Tag(), w, 0, After(), [&] { ++completions; }, 1.0f, 2.0f), 0u);
  // Only the end value is applied, in a single step; the start value 1.0 never appears.
  EXPECT_EQ(w->steps, (std::vector<float>{2.0f}));
  EXPECT_EQ(completions, 1);
  animator().setEnabled(false);
  EXPECT_EQ(animator().animateAlpha(Tag(), w, 100, 0, 77), 0u);
  EXPECT_EQ(w->getOwnAlpha(), 77);
  // The last argument overrides the disabled state, so the animation really runs and gets an id.
  EXPECT_NE(animator().animateAlpha(Tag(), w, 100, 0, 77, After(), nullptr, true), 0u);  // forced
}

TEST_F(WindowAnimatorTest, ValueIsNotRounded) {
  ValueWindow* w = new ValueWindow(frame, nullptr, "V", &log);
  windows.emplace_back(w);
  animator().animateValue(Tag(), w, 100, After(), nullptr, 0.0f, 1.0f);
  tickAt(25);
  // The first step is the start value, applied on creation; the second comes from the tick at 25.
  ASSERT_EQ(w->steps.size(), 2u);
  EXPECT_FLOAT_EQ(w->steps[1], 0.25f);
}

TEST_F(WindowAnimatorTest, TextIsTypedInByBytes) {
  ProbeWindow* w = make(nullptr, "T", 0, 0, 10, 10);
  // The animation writes to a "Text" property, which this window does not have by itself.
  w->addProperty<String>("Text", "String", String(""));
  animator().animateText(Tag(), w, 500, "", "Hello");
  std::vector<std::string> shown;
  // Five bytes over 500 ms make one more byte for every 100 ms.
  for (uint32_t t : {100u, 200u, 300u, 400u, 500u}) {
    tickAt(t);
    shown.push_back(w->getProperty<String>("Text").get().CStr());
  }
  EXPECT_EQ(shown, (std::vector<std::string>{"H", "He", "Hel", "Hell", "Hello"}));
  EXPECT_EQ(animator().size(), 0u);
}

TEST_F(WindowAnimatorTest, TextOnAWindowWithoutTextNeverFinishes) {
  ProbeWindow* w = make(nullptr, "W", 0, 0, 10, 10);
  const unsigned id = animator().animateText(Tag(), w, 100, "", "abc");
  tickAt(1000);
  // With no "Text" property to write to, the animation stays registered even long after its 100
  // ms, so it has to be cancelled or removed by the caller.
  EXPECT_TRUE(animator().hasAnimation(id));
}

TEST_F(WindowAnimatorTest, TagsCountAndRemoveWithoutCompletions) {
  ProbeWindow* w = make(nullptr, "W", 0, 0, 10, 10);
  int completions = 0;
  auto done = [&] { ++completions; };
  const unsigned a = animator().animateAlpha(Tag(1u), w, 100, 0, 1, After(), done);
  animator().animateAlpha(Tag(1u), w, 100, 0, 1, After(), done);
  const unsigned waiting = animator().animateAlpha(Tag(2u), w, 100, 0, 1, After(a), done);
  animator().animateAlpha(Tag(), w, 100, 0, 1, After(), done);
  EXPECT_EQ(animator().countAnimations(Tag(1u)), 2u);
  // A default Tag matches only the animation started without a number; it does not stand for all
  // four.
  EXPECT_EQ(animator().countAnimations(Tag()), 1u);
  EXPECT_FALSE(animator().isAnimating(Tag(3u)));
  animator().removeTagged(Tag(1u));
  EXPECT_EQ(completions, 0);
  // Both animations tagged 1 are gone, without completions. The untagged one stays, and so does
  // the one that waited for a, because its own tag is 2.
  EXPECT_EQ(animator().size(), 2u);
  EXPECT_TRUE(animator().hasAnimation(waiting));
}

TEST_F(WindowAnimatorTest, RemovedWindowDropsItsAnimationsAndReleasesWaiters) {
  ProbeWindow* w = make(nullptr, "W", 0, 0, 10, 10);
  ProbeWindow* v = make(nullptr, "V", 0, 0, 10, 10);
  int completions = 0;
  const unsigned a = animator().animateAlpha(Tag(), w, 100, 0, 255, After(), [&] { ++completions; });
  const unsigned b = animator().animateAlpha(Tag(), v, 100, 0, 200, After(a));
  tickAt(20);
  // w was made first, so it is the first entry of the list.
  windows.erase(windows.begin());  // deletes w
  EXPECT_EQ(completions, 0);
  EXPECT_FALSE(animator().hasAnimation(a));
  ASSERT_TRUE(animator().hasAnimation(b));
  tickAt(70);
  // The waiting animation was released when w went, at 20, so at 70 it is half way to 200. The
  // completion of the dropped animation never runs.
  EXPECT_EQ(v->getOwnAlpha(), 100);
}

TEST_F(WindowAnimatorTest, CompletionThatCancelsItsOwnAnimationRunsOnce) {
  ProbeWindow* w = make(nullptr, "W", 0, 0, 10, 10);
  int completions = 0;
  unsigned id = 0;
  // The id is captured by reference, because it is assigned only after the call returns; the
  // completion first runs at a later tick.
  id = animator().animateAlpha(Tag(), w, 100, 0, 255, After(), [&] {
    ++completions;
    // A cancel normally runs the completion of the animation it removes, so without protection
    // against this the call would enter the completion again.
    animator().cancel(id, false);
  });
  tickAt(100);
  EXPECT_EQ(completions, 1);
  EXPECT_EQ(animator().size(), 0u);
}

TEST_F(WindowAnimatorTest, SteppedClockAloneDrivesTheAnimatorUntilItGoes) {
  ProbeWindow* w = make(nullptr, "W", 0, 0, 10, 10);
  ProbeWindow* v = make(nullptr, "V", 0, 0, 10, 10);
  {
    // While this object exists, the animator takes its time from it, starting at 50.
    UI::SteppedAnimatorClock stepped(animator(), 50);
    EXPECT_EQ(animator().now(), 50u);
    const unsigned first = animator().animateAlpha(Tag(), w, 100, 0, 200);
    animator().animateAlpha(Tag(), v, 100, 0, 100, After(first));
    // The UI clock moving on changes nothing while the stepped clock stands.
    clock.advance(1000);
    animator().tick();
    EXPECT_EQ(w->getOwnAlpha(), 0);
    stepped.step(50);
    // The first animation started at 50 and the clock now shows 100, so it is half way to 200.
    EXPECT_EQ(w->getOwnAlpha(), 100);
    stepped.step(50);
    EXPECT_EQ(w->getOwnAlpha(), 200);
    // The chained one starts at the stepped time, not the UI clock's.
    EXPECT_EQ(v->getOwnAlpha(), 0);
    stepped.step(50);
    // The chained animation started at 150, when the first one ended, and the clock now shows 200:
    // half of 100.
    EXPECT_EQ(v->getOwnAlpha(), 50);
    // The steps are 10 ms each, and the remaining 50 ms are both the time used and the value
    // returned. The clock ends at 200 + 50 = 250.
    EXPECT_EQ(stepped.runUntilIdle(10), 50u);
    EXPECT_EQ(v->getOwnAlpha(), 100);
    EXPECT_EQ(stepped.now(), 250u);
  }
  // Gone: the UI clock is the source again.
  EXPECT_EQ(animator().now(), clock.now());
  animator().animateAlpha(Tag(), w, 100, 0, 100);
  clock.advance(50);
  animator().tick();
  // The animation starts at the UI clock's current time, so advancing that clock by 50 puts it
  // half way.
  EXPECT_EQ(w->getOwnAlpha(), 50);
}

TEST_F(WindowAnimatorTest, FinishJumpsToTheEndAndStartsTheWaitingOnes) {
  ProbeWindow* w = make(nullptr, "W", 0, 0, 10, 10);
  ProbeWindow* v = make(nullptr, "V", 0, 0, 10, 10);
  int completions = 0;
  const unsigned first =
      animator().animateBounds(Tag(), w, 100, Rect(0, 9, 0, 9), Rect(100, 109, 0, 9), After(), [&] { ++completions; });
  const unsigned second = animator().animateAlpha(Tag(), v, 100, 0, 100, After(first));
  tickAt(30);
  // Finishing at 30 applies the end rectangle and runs the completion without a tick, and the
  // waiting animation starts at 30. At 80 it is therefore half way.
  animator().finish(first);
  EXPECT_EQ(w->getRect(), Rect(100, 109, 0, 9));
  EXPECT_EQ(completions, 1);
  EXPECT_FALSE(animator().hasAnimation(first));
  ASSERT_TRUE(animator().hasAnimation(second));
  tickAt(80);
  EXPECT_EQ(v->getOwnAlpha(), 50) << "the waiting animation starts when the first is finished";
  animator().finish(first);  // gone: nothing happens
  EXPECT_EQ(completions, 1);
}
