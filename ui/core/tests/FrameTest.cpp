/*
 * Exercises a frame through its public calls: the order of top-level windows, what happens to
 * references when windows or frames die, timers, focus and its indicator, mouse capture, and
 * layout files. Windows built with the fixture's make write what happens to them as strings into a
 * shared log, and many tests compare that log with an exact sequence. Time comes from the
 * fixture's clock. A test advances it and then calls onIdle, which runs due timers and also moves
 * or hides the focus indicator, so no test has to wait for real time.
 */
#include <gtest/gtest.h>

#include "FrameFixture.h"
#include "ui/core/FocusIndicator.h"

#include <filesystem>

#include "TsBase/Util/Path.h"
#include "TsBase/Util/ResourceManager.h"

using namespace frame_test;
using UI::Point;
using UI::Rect;

namespace {

class FrameTreeTest : public FrameFixture {};
class FrameTimerTest : public FrameFixture {};
class FrameFocusTest : public FrameFixture {};

}  // namespace

// ---- Window tree ----------------------------------------------------------

TEST_F(FrameTreeTest, FocusIndicatorStaysInFrontOfAddedAndRaisedWindows) {
  UI::Window* indicator = frame->getFocusIndicatorWindow();
  ASSERT_NE(indicator, nullptr);
  EXPECT_FALSE(indicator->isVisible());
  ProbeWindow* a = make(nullptr, "A", 0, 0, 10, 10);
  ProbeWindow* b = make(nullptr, "B", 0, 0, 10, 10);
  // A reference to the frame's own list, so the checks below see each reordering without fetching
  // it again. Index 0 is the back and the last entry is the front.
  const auto& list = frame->getTopLevelWindows();
  // The indicator is itself a top-level window, so two probes make three entries.
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list.back(), indicator);
  // A null reference window means all the way to the front, yet still behind the indicator: A, B,
  // indicator becomes B, A, indicator. Lowering A relative to B gives A, B, and raising it
  // relative to B gives B, A again.
  frame->raiseTopLevelWindow(a, nullptr);
  EXPECT_EQ(list[1], a);
  EXPECT_EQ(list.back(), indicator);
  frame->lowerTopLevelWindow(a, b);
  EXPECT_EQ(list[0], a);
  EXPECT_EQ(list[1], b);
  frame->raiseTopLevelWindow(a, b);
  EXPECT_EQ(list[1], a);
  EXPECT_EQ(list.back(), indicator);
}

TEST_F(FrameTreeTest, FindTopLevelWindowTakesTheOneNearestTheBack) {
  ProbeWindow* first = make(nullptr, "Same", 0, 0, 10, 10);
  make(nullptr, "Same", 0, 0, 10, 10);
  // Names need not be unique. The search starts at the back, so the first window made wins. An
  // unknown name or an index past the end gives null, and a null window gives an index that is not
  // valid.
  EXPECT_EQ(frame->findTopLevelWindow("Same"), first);
  EXPECT_EQ(frame->findTopLevelWindow("None"), nullptr);
  EXPECT_EQ(frame->getTopLevelWindow(99), nullptr);
  EXPECT_FALSE(frame->indexOfTopLevelWindow(nullptr).valid());
  EXPECT_EQ(frame->indexOfTopLevelWindow(first).get(), 0u);
}

TEST_F(FrameTreeTest, RootWindowIsSizedToTheFrameAndCannotBeReplaced) {
  ProbeWindow* root = make(nullptr, "Root", 5, 5, 10, 10);
  ProbeWindow* other = make(nullptr, "Other", 0, 0, 10, 10);
  frame->setRootWindow(root);
  // Rect takes left, right, top, bottom with inclusive edges, so a frame 200 by 100 is (0, 199, 0,
  // 99). The root's own 5, 5, 10, 10 is overwritten, and the root follows later frame sizes.
  EXPECT_EQ(root->getRect(), Rect(0, 199, 0, 99));
  frame->setRootWindow(other);
  EXPECT_EQ(frame->getRootWindow(), root);
  frame->setRect(Rect(0, 299, 0, 149));
  EXPECT_EQ(root->getRect(), Rect(0, 299, 0, 149));
  // A second root is ignored while one is set; clearing it with null first is what lets the other
  // window in.
  frame->setRootWindow(nullptr);
  frame->setRootWindow(other);
  EXPECT_EQ(frame->getRootWindow(), other);
}

TEST_F(FrameTreeTest, InvalidFrameRectangleBecomesZero) {
  // The right edge 5 lies left of the left edge 10, so the whole rectangle is replaced by zeros.
  // With inclusive edges that is still one pixel each way: 0 - 0 + 1 = 1.
  frame->setRect(Rect(10, 5, 0, 10));
  EXPECT_EQ(frame->getRect(), Rect(0, 0, 0, 0));
  EXPECT_EQ(frame->getSize(), UI::Size(1, 1));
}

TEST_F(FrameTreeTest, RemovedWindowLeavesNoReferences) {
  ProbeWindow* a = make(nullptr, "A", 0, 0, 50, 50);
  ProbeWindow* child = make(a, "Child", 0, 0, 10, 10);
  frame->setFocus(child);
  frame->setMouseCapture(child);
  frame->addTimer(child, 10, false);
  frame->addTimer(a, 10, false);
  ASSERT_EQ(frame->getFocusWindow(), child);
  // Deleting a window has to drop the focus, the capture and its timers, or the frame would keep
  // dangling pointers. The timer on the parent stays, which leaves a count of 1.
  delete child;
  EXPECT_EQ(frame->getFocusWindow(), nullptr);
  EXPECT_EQ(frame->getCaptureWindow(), nullptr);
  EXPECT_EQ(frame->getTimerCount(), 1u);
}

TEST_F(FrameTreeTest, DestroyedFrameLeavesTheCanvasFrameListAndReferences) {
  EXPECT_EQ(canvas->getFrames().size(), 1u);
  {
    // The second frame lives only in this block. Its destructor must take it out of the canvas's
    // list and clear both pointers set here, because the canvas outlives it.
    UI::Frame second(canvas.get(), Point(0, 0), Rect(0, 9, 0, 9));
    EXPECT_EQ(canvas->getFrames().size(), 2u);
    canvas->setDefaultFrame(&second);
    canvas->setKeyFallbackFrame(&second);
  }
  EXPECT_EQ(canvas->getFrames().size(), 1u);
  EXPECT_EQ(canvas->getDefaultFrame(), nullptr);
  EXPECT_EQ(canvas->getKeyFallbackFrame(), nullptr);
}

TEST_F(FrameTreeTest, DestroyingTheFrameDeletesOwnedTopLevelWindows) {
  auto* frame2 = new UI::Frame(canvas.get(), Point(0, 0), Rect(0, 9, 0, 9));
  bool bDestroyed = false;
  // Neither this window nor its child is deleted by the test: they belong to the frame, and
  // deleting the frame destroys them. The signal is the proof, since the pointer may not be used
  // afterwards.
  auto* w = new ProbeWindow(frame2, nullptr, "Owned", nullptr);
  new ProbeWindow(frame2, w, "Child", nullptr);
  w->getDestroyingSignal().connect([&bDestroyed]() { bDestroyed = true; });
  delete frame2;
  EXPECT_TRUE(bDestroyed);
}

// ---- Timers -------------------------------------------------------------------

TEST_F(FrameTimerTest, IdsFillTheLowestGap) {
  ProbeWindow* w = make(nullptr, "W", 0, 0, 10, 10);
  EXPECT_EQ(frame->addTimer(w, 10), 1u);
  EXPECT_EQ(frame->addTimer(w, 10), 2u);
  EXPECT_EQ(frame->addTimer(w, 10), 3u);
  EXPECT_EQ(frame->addTimer(w, 10), 4u);
  // Ids start at 1 and a freed one is used again: with 1, 2 and 4 left, the next timer gets 3, not
  // 5. A caller that keeps an id after removing its timer may therefore hold the id of a different
  // one.
  frame->removeTimer(3);
  EXPECT_EQ(frame->addTimer(w, 10), 3u);
  frame->removeTimer(1);
  EXPECT_EQ(frame->addTimer(w, 10), 1u);
  frame->removeTimer(77);  // unknown: no change
  EXPECT_EQ(frame->getTimerCount(), 4u);
}

TEST_F(FrameTimerTest, DueTimersRunInIdOrderOncePerTickWithoutCatchUp) {
  ProbeWindow* w = make(nullptr, "W", 0, 0, 10, 10);
  frame->addTimer(w, 100);
  frame->addTimer(w, 50);
  clock.advance(49);
  frame->onIdle();
  EXPECT_TRUE(log.empty());
  // Both timers are now overdue, the 50 ms one by many periods, but each runs once. They run by
  // id, so the 100 ms timer comes first although the other fell due earlier.
  clock.advance(1000);
  frame->onIdle();
  EXPECT_EQ(log, (std::vector<std::string>{"W:timer1", "W:timer2"}));
  log.clear();
  // The next period counts from the tick that ran the timer, not from the original schedule. Both
  // ran at 1049 ms, so timer 2 is due at 1099 and timer 1 not before 1149.
  clock.advance(50);
  frame->onIdle();
  EXPECT_EQ(log, (std::vector<std::string>{"W:timer2"}));
}

TEST_F(FrameTimerTest, OneShotRunsOnceAndIsGone) {
  ProbeWindow* w = make(nullptr, "W", 0, 0, 10, 10);
  // Interval 0 makes the timer due at the very next tick; the second onIdle shows that it does not
  // come back.
  const unsigned id = frame->addTimer(w, 0, true);
  frame->onIdle();
  frame->onIdle();
  EXPECT_EQ(log, (std::vector<std::string>{"W:timer1"}));
  EXPECT_FALSE(frame->hasTimer(id));
}

TEST_F(FrameTimerTest, CallbackRemovingTimersKeepsTheWalkExact) {
  // Removing itself, or a lower id, must neither skip nor repeat a timer.
  for (unsigned removed : {1u, 2u}) {
    log.clear();
    ProbeWindow* w = make(nullptr, "W", 0, 0, 10, 10);
    frame->addTimer(w, 0);
    frame->addTimer(w, 0);
    frame->addTimer(w, 0);
    // Timer 2 removes itself or timer 1 while the frame is still walking its timers. A walk that
    // kept only a position in the list would then step over timer 3.
    w->onTimerHook = [&](unsigned id) {
      if (id == 2) frame->removeTimer(removed);
    };
    frame->onIdle();
    EXPECT_EQ(log, (std::vector<std::string>{"W:timer1", "W:timer2", "W:timer3"})) << removed;
    EXPECT_FALSE(frame->hasTimer(removed));
    // Destroying the window also removes its remaining timers, so the next round hands out ids
    // from 1 again.
    windows.clear();
    EXPECT_EQ(frame->getTimerCount(), 0u);
  }
}

TEST_F(FrameTimerTest, TimerAddedInCallbackWaitsForTheNextTick) {
  ProbeWindow* w = make(nullptr, "W", 0, 0, 10, 10);
  for (int i = 0; i < 4; ++i) frame->addTimer(w, 0);
  frame->removeTimer(2);
  // Timers 1, 3 and 4 are due; timer 3 adds one with interval 0, which takes id 2.
  unsigned added = 0;
  // The test for added == 0 limits the hook to one new timer; timer 3 runs again in the second
  // tick and would otherwise add another.
  w->onTimerHook = [&](unsigned id) {
    if (id == 3 && added == 0) added = frame->addTimer(w, 0, false);
  };
  frame->onIdle();
  EXPECT_EQ(added, 2u);
  // The new timer is due at once, but it was not there when the tick began, so it is left out. In
  // the next tick it runs at its place by id, between 1 and 3.
  EXPECT_EQ(log, (std::vector<std::string>{"W:timer1", "W:timer3", "W:timer4"}));
  log.clear();
  frame->onIdle();
  EXPECT_EQ(log, (std::vector<std::string>{"W:timer1", "W:timer2", "W:timer3", "W:timer4"}));
}

TEST_F(FrameTimerTest, OneShotThatAddsATimerIsStillRemoved) {
  ProbeWindow* w = make(nullptr, "W", 0, 0, 10, 10);
  frame->addTimer(w, 0);        // 1
  frame->addTimer(w, 0);        // 2
  frame->addTimer(w, 0, true);  // 3, one-shot
  frame->addTimer(w, 0);        // 4
  frame->removeTimer(2);
  w->onTimerHook = [&](unsigned id) {
    if (id == 3) frame->addTimer(w, 0);
  };
  frame->onIdle();
  EXPECT_EQ(log, (std::vector<std::string>{"W:timer1", "W:timer3", "W:timer4"}));
  // Adding id 2 during the callback puts an entry in front of timer 3, so the finished one-shot
  // has to be found by id and not by its former position. Timers 1, 2 and 4 remain.
  EXPECT_FALSE(frame->hasTimer(3));
  EXPECT_TRUE(frame->hasTimer(2));
  EXPECT_EQ(frame->getTimerCount(), 3u);
}

TEST_F(FrameTimerTest, WindowDestroyedInItsOwnCallbackLeavesTheOthersRunning) {
  ProbeWindow* a = make(nullptr, "A", 0, 0, 10, 10);
  auto* b = new ProbeWindow(frame, nullptr, "B", &log);
  ProbeWindow* c = make(nullptr, "C", 0, 0, 10, 10);
  frame->addTimer(a, 0);   // 1
  frame->addTimer(b, 0);   // 2
  frame->addTimer(b, 50);  // 3
  frame->addTimer(c, 0, true);  // 4
  // Timer 2 destroys its own window in the middle of the walk, which takes timer 3 with it. The
  // frame may not touch that window once the callback returns.
  b->onTimerHook = [b](unsigned) { delete b; };
  frame->onIdle();
  EXPECT_EQ(log, (std::vector<std::string>{"A:timer1", "B:timer2", "C:timer4"}));
  // Timers 2 and 3 went with B and the one-shot 4 is used up, so only timer 1 is left.
  EXPECT_EQ(frame->getTimerCount(), 1u);
  EXPECT_TRUE(frame->hasTimer(1));
}

// ---- Focus -------------------------------------------------------------------------

TEST_F(FrameFocusTest, FocusMovesWithNotificationsAndProxy) {
  ProbeWindow* a = make(nullptr, "A", 0, 0, 50, 50);
  ProbeWindow* b = make(nullptr, "B", 60, 0, 50, 50);
  frame->setFocus(a);
  frame->setFocus(b);
  // The old window hears of its loss before the new one hears of its gain.
  EXPECT_EQ(log, (std::vector<std::string>{"A:gained", "A:lost", "B:gained"}));
  EXPECT_TRUE(b->isFocused());
  EXPECT_FALSE(a->isFocused());
  frame->setFocus(nullptr);
  EXPECT_EQ(frame->getFocusWindow(), nullptr);
}

TEST_F(FrameFocusTest, FocusWhileNotKeyIsSavedAndRestored) {
  ProbeWindow* a = make(nullptr, "A", 0, 0, 50, 50);
  // With no key view, setFocus only remembers the window: nothing is focused and the indicator
  // stays hidden until restoreFocus is called with the view key again.
  platform().setKeyView(nullptr);
  frame->setFocus(a);
  EXPECT_EQ(frame->getFocusWindow(), nullptr);
  EXPECT_FALSE(a->isFocused());
  EXPECT_FALSE(frame->getFocusIndicatorWindow()->isVisible());
  platform().setKeyView(host->getNativeView());
  frame->restoreFocus();
  EXPECT_EQ(frame->getFocusWindow(), a);
  // Suspending moves the focus into the saved slot, and restoring brings it back from there.
  frame->suspendFocus();
  EXPECT_EQ(frame->getFocusWindow(), nullptr);
  EXPECT_EQ(frame->getSavedFocus(), a);
  frame->restoreFocus();
  EXPECT_EQ(frame->getFocusWindow(), a);
}

TEST_F(FrameFocusTest, TabOrderWithHiddenFocusedWindowClearsFocus) {
  ProbeWindow* a = make(nullptr, "A", 0, 0, 50, 50);
  frame->setFocus(a);
  a->hide();
  // The only window in the tab order is hidden, so nothing can take the focus over and it ends as
  // null.
  frame->setTabOrder({a});
  EXPECT_EQ(frame->getFocusWindow(), nullptr);
}

TEST_F(FrameFocusTest, IndicatorFollowsFocusAndHidesAfterTheDelay) {
  ProbeWindow* a = make(nullptr, "A", 10, 20, 30, 40);
  frame->setTabOrder({a});
  // Giving the focus does not show the indicator by itself; that takes the separate call to
  // showFocusIndicator.
  frame->focusFirst();
  UI::Window* indicator = frame->getFocusIndicatorWindow();
  EXPECT_FALSE(indicator->isVisible());
  frame->showFocusIndicator();
  EXPECT_TRUE(indicator->isVisible());
  // The indicator covers the focused window exactly: 10 + 30 - 1 = 39 and 20 + 40 - 1 = 59.
  EXPECT_EQ(indicator->getRect(), Rect(10, 39, 20, 59));
  // The default delay is 3000 ms: still visible at 2999, hidden one millisecond later.
  clock.advance(2999);
  frame->onIdle();
  EXPECT_TRUE(indicator->isVisible());
  clock.advance(1);
  frame->onIdle();
  EXPECT_FALSE(indicator->isVisible());
  EXPECT_FALSE(frame->isFocusIndicatorShown());

  // A timeout without a value means never hide. Setting it also brings the hidden indicator back
  // at once, with no further call to show it.
  frame->setFocusIndicatorTimeout(checked_value<int>());
  EXPECT_TRUE(indicator->isVisible());
  clock.advance(100000);
  frame->onIdle();
  EXPECT_TRUE(indicator->isVisible());
}

TEST_F(FrameFocusTest, IndicatorNeverHidesByTimeWithAccessibility) {
  ProbeWindow* a = make(nullptr, "A", 0, 0, 30, 40);
  // Called for its effect, not its result: once the accessibility root has been asked for, the
  // delay no longer hides the indicator, here after 10000 ms.
  frame->getAccessibilityRoot();
  frame->setFocus(a);
  frame->showFocusIndicator();
  clock.advance(10000);
  frame->onIdle();
  EXPECT_TRUE(frame->getFocusIndicatorWindow()->isVisible());
}

TEST_F(FrameFocusTest, CaptureHandOverReleasesThePreviousWindow) {
  ProbeWindow* a = make(nullptr, "A", 0, 0, 30, 40);
  ProbeWindow* b = make(nullptr, "B", 0, 0, 30, 40);
  frame->setMouseCapture(a);
  // Capturing the same window again is no hand-over, so no release is sent.
  frame->setMouseCapture(a);
  EXPECT_TRUE(log.empty());
  frame->setMouseCapture(b);
  EXPECT_EQ(log, (std::vector<std::string>{"A:release(0,0)"}));
  EXPECT_EQ(frame->getCaptureWindow(), b);
  // Clearing the capture sends B nothing; the log still holds only A's release from the hand-over.
  frame->clearMouseCapture();
  EXPECT_EQ(log.size(), 1u);
  EXPECT_EQ(frame->getCaptureWindow(), nullptr);
}

TEST_F(FrameFocusTest, DisablingAWindowEndsTheCaptureHeldOnItOrInside) {
  struct Case {
    const char* disabled;
    bool releases;
  };
  // Held sits in Panel and Panel in Root, so disabling any of the three ends the capture. Beside
  // is a sibling of Panel, outside that chain, and must leave it alone.
  const Case cases[] = {{"Held", true}, {"Panel", true}, {"Root", true}, {"Beside", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.disabled);
    ProbeWindow* root = make(nullptr, "Root", 0, 0, 100, 100);
    ProbeWindow* panel = make(root, "Panel", 0, 0, 50, 50);
    ProbeWindow* held = make(panel, "Held", 0, 0, 10, 10);
    ProbeWindow* beside = make(root, "Beside", 60, 0, 10, 10);
    frame->setMouseCapture(held);
    log.clear();
    for (ProbeWindow* w : {held, panel, root, beside})
      if (w->getName() == String(c.disabled)) w->setEnabled(false);
    EXPECT_EQ(c.releases ? std::vector<std::string>{"Held:release(0,0)"} : std::vector<std::string>{}, log);
    EXPECT_EQ(c.releases ? nullptr : held, frame->getCaptureWindow());
    // In the last case the capture is still held, so it is ended here, and the log is emptied of
    // anything that causes.
    frame->clearMouseCapture();
    log.clear();
  }
}

// ---- Layout file ----------------------------------------------------------------------

TEST_F(FrameTreeTest, OwnLayoutIsSavedOnlyIntoTheOverrideFolderAndReadBack) {
  EXPECT_FALSE(frame->loadLayout());  // no name
  frame->setLayoutName("FrameLayoutTest");
  // Without an override folder there is nowhere to write, so saving fails even though the layout
  // now has a name.
  Util::ResourceManager::GetInstance().SetOverrideFolder(checked_value<Util::FolderPath>());
  EXPECT_FALSE(frame->saveLayout());

  char pattern[] = "/tmp/tavro-frame-layout-XXXXXX";
  // mkdtemp replaces the X characters in place, which is why the pattern is a writable array and
  // why later uses of it see the real folder.
  ASSERT_NE(mkdtemp(pattern), nullptr);
  std::filesystem::create_directories(std::string(pattern) + "/UI/Layout");
  Util::ResourceManager::GetInstance().SetOverrideFolder(
      checked_value<Util::FolderPath>(Util::FolderPath(String(pattern))));
  make(nullptr, "Panel", 3, 4, 30, 40);
  EXPECT_TRUE(frame->saveLayout());
  EXPECT_TRUE(std::filesystem::exists(std::string(pattern) + "/UI/Layout/FrameLayoutTest.layout"));
  EXPECT_TRUE(frame->loadLayout());
  // With the folder taken away the same load fails, which shows the file was found through it.
  // This also resets the resource manager, which is shared by the whole process.
  Util::ResourceManager::GetInstance().SetOverrideFolder(checked_value<Util::FolderPath>());
  EXPECT_FALSE(frame->loadLayout());  // not among the resources
  std::filesystem::remove_all(pattern);
}

TEST_F(FrameFocusTest, VisibleIndicatorGlidesToTheNewFocusUnlessMotionIsOff) {
  ProbeWindow* a = make(nullptr, "A", 0, 0, 20, 20);
  ProbeWindow* b = make(nullptr, "B", 100, 0, 20, 20);
  ProbeWindow* c = make(nullptr, "C", 0, 50, 20, 20);
  UI::Window* indicator = frame->getFocusIndicatorWindow();
  frame->setFocus(a);
  frame->showFocusIndicator();
  frame->setFocus(b);
  // Moving the focus only starts the glide; the indicator stays on A until a tick moves it.
  EXPECT_EQ(indicator->getRect(), Rect(0, 19, 0, 19));
  // After 62 ms the left edge is at 50, half of the 100 pixels to B, and at 125 ms the indicator
  // has arrived.
  clock.advance(62);
  frame->onIdle();
  EXPECT_EQ(indicator->getRect().left, 50);
  clock.advance(63);
  frame->onIdle();
  EXPECT_EQ(indicator->getRect(), Rect(100, 119, 0, 19));
  frame->getAnimator()->setFocusRingMotionEnabled(false);
  frame->setFocus(c);
  // With motion off the indicator jumps within setFocus, without a tick.
  EXPECT_EQ(indicator->getRect(), Rect(0, 19, 50, 69));
}
