/*
 * Feeds hand-made mouse, key and drag events straight into a frame and checks which windows are
 * called, in what order and with which local points. Probe windows append each call to the
 * fixture's one shared log, so a single list comparison covers both the receivers and their order.
 * Changing the focus or showing the focus indicator is logged too, which is why many tests clear
 * the log between setting up and sending the event. The modal tests add a dialog on top and check
 * what it holds back from the windows behind it. The last tests delete windows from inside their
 * own handlers, while the frame is still delivering.
 */
#include <gtest/gtest.h>

#include "FrameFixture.h"
#include "ui/core/Cursor.h"
#include "ui/core/Dialog.h"

using namespace frame_test;
using UI::Point;
using UI::Rect;
using Log = std::vector<std::string>;

namespace {

// Three empty subclasses of the fixture; they only give the mouse, key and drag tests their own
// suite names.
class FrameMouseTest : public FrameFixture {};
class FrameKeyTest : public FrameFixture {};
class FrameDragTest : public FrameFixture {};

}  // namespace

// ---- Mouse ------------------------------------------------------------------

TEST_F(FrameMouseTest, DeclinedPressFallsToTheSiblingBelowThenTheParent) {
  // The point is reduced by each origin on the way down: 20 - 10 - 5 = 5 in Above, 20 - 10 - 0 =
  // 10 in Below. Above was created last and is asked first.
  ProbeWindow* parent = make(nullptr, "P", 10, 10, 100, 80);
  ProbeWindow* below = make(parent, "Below", 0, 0, 50, 50);
  ProbeWindow* above = make(parent, "Above", 5, 5, 50, 50);
  above->takesMouse = false;
  EXPECT_TRUE(frame->handleMouseEvent(UI::MouseLeftDown, Point(20, 20), 0, 0));
  EXPECT_EQ(log, (Log{"Above:press(5,5)", "Below:press(10,10)"}));
  log.clear();
  // Below took the first press, yet the second one starts again at Above, so taking a press does
  // not capture the mouse. With both children declining, the parent is asked last.
  below->takesMouse = false;
  EXPECT_TRUE(frame->handleMouseEvent(UI::MouseLeftDown, Point(20, 20), 0, 0));
  EXPECT_EQ(log, (Log{"Above:press(5,5)", "Below:press(10,10)", "P:press(10,10)"}));
}

TEST_F(FrameMouseTest, EdgesAreInclusiveAndDrawOriginIsSubtracted) {
  make(nullptr, "W", 10, 10, 20, 20);  // x 10..29
  struct Case {
    int x;
    bool hit;
  } cases[] = {{9, false}, {10, true}, {29, true}, {30, false}};
  for (const Case& c : cases) {
    log.clear();
    frame->handleMouseEvent(UI::MouseLeftDown, Point(c.x, 15), 0, 0);
    EXPECT_EQ(!log.empty(), c.hit) << c.x;
  }
  // With the origin at (5,0), x 34 becomes 34 - 5 = 29, the last column of W, and 29 - 10 = 19
  // inside it. Without the subtraction 34 would miss the window.
  frame->setDrawOrigin(Point(5, 0));
  log.clear();
  frame->handleMouseEvent(UI::MouseLeftDown, Point(34, 15), 0, 0);
  EXPECT_EQ(log, (Log{"W:press(19,5)"}));
}

TEST_F(FrameMouseTest, CaptureGetsEventsFarOutsideWithRelativePoints) {
  // The press at (5,5) lies inside Other and outside W, so only the capture can bring it to W.
  // Points are not clamped to the window: 5 - 50 = -45 and 0 - 50 = -50.
  ProbeWindow* w = make(nullptr, "W", 50, 50, 10, 10);
  make(nullptr, "Other", 0, 0, 40, 40);
  frame->setMouseCapture(w);
  frame->handleMouseEvent(UI::MouseLeftDown, Point(5, 5), 0, 0);
  frame->handleMouseEvent(UI::MouseMove, Point(0, 0), 0, 0);
  EXPECT_EQ(log, (Log{"W:press(-45,-45)", "W:move(-50,-50)"}));
}

TEST_F(FrameMouseTest, MovesReachOnlyTrackingWindowsUnlessAButtonIsDown) {
  ProbeWindow* w = make(nullptr, "W", 0, 0, 50, 50);
  frame->handleMouseEvent(UI::MouseMove, Point(5, 5), 0, 0);
  // The middle button does not count as a held button here; only the left and right flags let a
  // move through to a window that does not track the mouse.
  frame->handleMouseEvent(UI::MouseMove, Point(6, 5), UI::EventFlagMiddleButton, 0);
  EXPECT_TRUE(log.empty());
  frame->handleMouseEvent(UI::MouseMove, Point(7, 5), UI::EventFlagButton, 0);
  frame->handleMouseEvent(UI::MouseMove, Point(8, 5), UI::EventFlagRightButton, 0);
  EXPECT_EQ(log, (Log{"W:move(7,5)", "W:move(8,5)"}));
  log.clear();
  // Tracking enter and leave is enough to receive moves with no button down. The window hears that
  // it was entered before it gets the move itself.
  w->setTracksMouseEnterLeave(true);
  frame->mouseEntered();
  frame->handleMouseEvent(UI::MouseMove, Point(9, 5), 0, 0);
  EXPECT_EQ(log, (Log{"W:enter", "W:move(9,5)"}));
}

TEST_F(FrameMouseTest, HoverKeepsOverlappingParentAndLeavesBothOnExit) {
  ProbeWindow* a = make(nullptr, "A", 0, 0, 100, 100);
  // B lies inside A, so at (55,55) the mouse is over both. A gets no leave and stays in the hover
  // list, but the move goes to B alone, as 55 - 50 = 5.
  ProbeWindow* b = make(a, "B", 50, 50, 20, 20);
  a->setTracksMouseEnterLeave(true);
  b->setTracksMouseEnterLeave(true);
  frame->mouseEntered();
  frame->handleMouseEvent(UI::MouseMove, Point(10, 10), 0, 0);
  EXPECT_EQ(log, (Log{"A:enter", "A:move(10,10)"}));
  log.clear();
  frame->handleMouseEvent(UI::MouseMove, Point(55, 55), 0, 0);
  EXPECT_EQ(log, (Log{"B:enter", "B:move(5,5)"}));
  EXPECT_EQ(frame->getHoverWindows().size(), 2u);
  log.clear();
  frame->mouseExited();
  // Sorted so that the check does not depend on which of the two windows is told first.
  std::sort(log.begin(), log.end());
  EXPECT_EQ(log, (Log{"A:leave", "B:leave"}));
  EXPECT_TRUE(frame->getHoverWindows().empty());
}

TEST_F(FrameMouseTest, FocusIndicatorNeverTakesMouseEvents) {
  ProbeWindow* w = make(nullptr, "W", 0, 0, 50, 50);
  // The indicator has to be visible for this test to mean anything, hence the ASSERT below. Focus
  // and indicator both leave entries in the log, so it is cleared before the press.
  frame->setFocus(w);
  frame->showFocusIndicator();
  ASSERT_TRUE(frame->getFocusIndicatorWindow()->isVisible());
  log.clear();
  frame->handleMouseEvent(UI::MouseLeftDown, Point(5, 5), 0, 0);
  EXPECT_EQ(log, (Log{"W:press(5,5)"}));
}

TEST_F(FrameMouseTest, EventsAreDroppedWithoutViewOrWhileBlocked) {
  make(nullptr, "W", 0, 0, 50, 50);
  {
    // A second frame on the same canvas is handed to the blocker, and the fixture's frame is the
    // one found blocked. The inner scope ends the block, and the blocker goes before the frame it
    // was given because it was declared later.
    UI::Frame other(canvas.get(), Point(0, 0), Rect(0, 9, 0, 9));
    UI::Canvas::InputBlocker blocker(canvas.get(), &other);
    EXPECT_EQ(frame->getInputBlockDepth(), 1);
    EXPECT_FALSE(frame->handleMouseEvent(UI::MouseLeftDown, Point(5, 5), 0, 0));
    EXPECT_FALSE(frame->handleKeyEvent(UI::KeyDown, 65, 65, 0, false));
  }
  // The depth must be back at 0 before the host closes; otherwise the refusal after the close
  // could come from the block instead of the missing view.
  EXPECT_EQ(frame->getInputBlockDepth(), 0);
  EXPECT_TRUE(log.empty());
  host->close();
  EXPECT_FALSE(frame->handleMouseEvent(UI::MouseLeftDown, Point(5, 5), 0, 0));
  EXPECT_TRUE(log.empty());
}

TEST_F(FrameMouseTest, PressMakesTheNativeWindowKey) {
  make(nullptr, "W", 0, 0, 50, 50);
  // The fixture makes the host's view key, so that is undone first. A move must leave it undone,
  // and a press, here with the right button, must restore it.
  platform().setKeyView(nullptr);
  frame->handleMouseEvent(UI::MouseMove, Point(5, 5), 0, 0);
  EXPECT_EQ(platform().getKeyView(), nullptr);
  frame->handleMouseEvent(UI::MouseRightDown, Point(5, 5), 0, 0);
  EXPECT_EQ(platform().getKeyView(), host->getNativeView());
}

TEST_F(FrameMouseTest, WheelGoesToTheWindowAndAccumulatesPerKey) {
  make(nullptr, "W", 0, 0, 50, 50);
  frame->handleMouseEvent(UI::MouseWheel, Point(3, 4), 0, -2);
  EXPECT_EQ(log, (Log{"W:wheel(3,4)-2"}));

  int dummy = 0;
  // The key combines a window pointer with an index, so one window can count separate wheel
  // directions or areas under 0 and 1.
  const void* key = UI::Frame::wheelAccumulatorKey(reinterpret_cast<UI::Window*>(&dummy), 0);
  const void* other = UI::Frame::wheelAccumulatorKey(reinterpret_cast<UI::Window*>(&dummy), 1);
  // Whole steps are handed out and the fraction is kept: 0.6 gives 0, then 0.6 + 0.6 = 1.2 gives
  // 1.
  EXPECT_EQ(frame->accumulateWheel(key, 0.6f), 0);
  EXPECT_EQ(frame->accumulateWheel(key, 0.6f), 1);
  EXPECT_EQ(frame->accumulateWheel(other, 1.0f), 1);
  EXPECT_EQ(frame->accumulateWheel(other, 0.5f), 0);
  EXPECT_EQ(frame->accumulateWheel(other, 0.5f), 1);
  EXPECT_EQ(frame->accumulateWheel(key, 0.6f), 0);  // a new key starts from 0
  // The kept 0.6 and -1.7 make -1.1, which is cut towards zero to -1; rounding down would give -2.
  EXPECT_EQ(frame->accumulateWheel(key, -1.7f), -1);
}

TEST_F(FrameMouseTest, CursorOfTheDeepestWindowWithOneIsApplied) {
  ProbeWindow* outer = make(nullptr, "Outer", 0, 0, 100, 100);
  ProbeWindow* inner = make(outer, "Inner", 10, 10, 20, 20);
  // Both windows decline the mouse, which shows that the choice of cursor does not depend on a
  // window taking the event. (15,15) is inside Inner, which covers 10..29, while (50,50) is over
  // Outer only.
  outer->takesMouse = false;
  inner->takesMouse = false;
  outer->setCursor(UI::Cursor(UI::Cursor::ResizeUpDown));
  inner->setCursor(UI::Cursor(UI::Cursor::ResizeLeftRight));
  EXPECT_TRUE(frame->handleMouseEvent(UI::MouseMove, Point(15, 15), 0, 0));
  EXPECT_EQ(UI::getCursorPlatform().getCurrentCursor(), UI::Cursor(UI::Cursor::ResizeLeftRight).getNativeCursor());
  EXPECT_TRUE(frame->handleMouseEvent(UI::MouseMove, Point(50, 50), 0, 0));
  EXPECT_EQ(UI::getCursorPlatform().getCurrentCursor(), UI::Cursor(UI::Cursor::ResizeUpDown).getNativeCursor());
  // A cursor update is not dispatched: without capture the arrow is applied.
  EXPECT_FALSE(frame->handleMouseEvent(UI::MouseCursorUpdate, Point(15, 15), 0, 0));
  EXPECT_EQ(UI::getCursorPlatform().getCurrentCursor(), UI::Cursor().getNativeCursor());
}

// ---- Keys ---------------------------------------------------------------------------

TEST_F(FrameKeyTest, KeysGoToRootThenUpTheFocusChainStoppingBeforeRoot) {
  // The root window sees each key before the focused window does. It is also the last ancestor of
  // Field, so the walk upwards has to stop below it or it would get the same key twice.
  ProbeWindow* root = make(nullptr, "Root", 0, 0, 200, 100);
  frame->setRootWindow(root);
  ProbeWindow* panel = make(root, "Panel", 0, 0, 100, 100);
  ProbeWindow* field = make(panel, "Field", 0, 0, 50, 20);
  frame->setFocus(field);
  log.clear();
  EXPECT_FALSE(frame->handleKeyEvent(UI::KeyDown, 65, 65, 0, false));
  EXPECT_EQ(log, (Log{"Root:keydown65", "Field:keydown65", "Panel:keydown65"}));
  log.clear();
  // Panel takes the character, but the indicator is shown for Field: it marks the window with the
  // focus, not the one that used the key.
  panel->takesKeys = true;
  EXPECT_TRUE(frame->handleKeyEvent(UI::KeyCharacter, 97, 'a', 0, false));
  EXPECT_EQ(log, (Log{"Root:char97", "Field:char97", "Panel:char97", "Field:indicator"}));
}

TEST_F(FrameKeyTest, UntakenKeyGoesToTheFallbackFrameOnce) {
  ProbeWindow* w = make(nullptr, "W", 0, 0, 50, 50);
  frame->setFocus(w);
  // A local host, so it is gone before the fixture destroys the canvas that both hosts share.
  std::unique_ptr<RecordingHostWindow> otherHost = openHost("Other", Rect(0, 99, 0, 99));
  RecordingHostWindow& other = *otherHost;
  auto* otherWindow = new ProbeWindow(other.getFrame(), nullptr, "OtherRoot", &log);
  otherWindow->takesKeys = true;
  other.getFrame()->setRootWindow(otherWindow);
  // The fallback is set on the canvas, not on the frame. W declines the key, so it is passed to
  // the root window of the other frame, whose answer becomes the result of the call.
  canvas->setKeyFallbackFrame(other.getFrame());
  log.clear();
  EXPECT_TRUE(frame->handleKeyEvent(UI::KeyDown, 66, 66, 0, false));
  EXPECT_EQ(log, (Log{"W:keydown66", "OtherRoot:keydown66"}));
}

TEST_F(FrameKeyTest, TabFirstRevealsIndicatorThenCyclesOverEligibleEntries) {
  ProbeWindow* a = make(nullptr, "A", 0, 0, 10, 10);
  ProbeWindow* b = make(nullptr, "B", 20, 0, 10, 10);
  ProbeWindow* c = make(nullptr, "C", 40, 0, 10, 10);
  ProbeWindow* d = make(nullptr, "D", 60, 0, 10, 10);
  frame->setTabOrder({a, b, c, d});
  std::vector<bool> shifts;
  // Collects the Shift state sent with each Tab, to check at the end that the signal also fires
  // for the first Tab, which moves no focus.
  frame->getTabSignal().connect([&shifts](bool s) { shifts.push_back(s); });
  frame->setFocus(a);
  EXPECT_TRUE(frame->handleKeyEvent(UI::KeyDown, 9, 9, 0, false));
  EXPECT_EQ(frame->getFocusWindow(), a);  // only the indicator appeared
  EXPECT_TRUE(frame->getFocusIndicatorWindow()->isVisible());
  // Hidden and disabled windows stay in the tab order but are skipped, so the next Tab goes from A
  // past B and C to D. One more wraps round to A, and Shift+Tab goes backwards from A to D.
  b->hide();
  c->setEnabled(false);
  frame->handleKeyEvent(UI::KeyDown, 9, 9, 0, false);
  EXPECT_EQ(frame->getFocusWindow(), d);
  frame->handleKeyEvent(UI::KeyDown, 9, 9, 0, false);
  EXPECT_EQ(frame->getFocusWindow(), a);
  frame->handleKeyEvent(UI::KeyDown, 9, 9, UI::EventFlagShift, false);
  EXPECT_EQ(frame->getFocusWindow(), d);
  EXPECT_EQ(shifts, (std::vector<bool>{false, false, false, true}));
}

TEST_F(FrameKeyTest, TabWithEmptyOrderIsConsumed) {
  // No window exists, so nothing can take the key, and yet the answer is true: the frame keeps Tab
  // to itself even when there is nowhere to move the focus.
  EXPECT_TRUE(frame->handleKeyEvent(UI::KeyDown, 9, 9, 0, false));
  EXPECT_EQ(frame->getFocusWindow(), nullptr);
}

TEST_F(FrameKeyTest, TakenKeyShowsTheFocusIndicator) {
  ProbeWindow* w = make(nullptr, "W", 0, 0, 10, 10);
  // The handler runs before the indicator appears, as the order in the log shows. The key is an
  // ordinary one, so the indicator is not tied to Tab.
  w->takesKeys = true;
  frame->setFocus(w);
  log.clear();
  frame->handleKeyEvent(UI::KeyDown, 40, 40, 0, false);
  EXPECT_TRUE(frame->isFocusIndicatorShown());
  EXPECT_EQ(log, (Log{"W:keydown40", "W:indicator"}));
}

// ---- Drag and drop --------------------------------------------------------------------

TEST_F(FrameDragTest, DeepestAcceptingWindowIsTargetedAndSwitchesCleanly) {
  // Left covers x 0..49 and Right x 50..99, both inside Outer. All three accept text, so Outer
  // must lose to whichever child is under the mouse.
  ProbeWindow* outer = make(nullptr, "Outer", 0, 0, 100, 100);
  ProbeWindow* left = make(outer, "Left", 0, 0, 50, 100);
  ProbeWindow* right = make(outer, "Right", 50, 0, 50, 100);
  for (UI::Window* w : {static_cast<UI::Window*>(outer), static_cast<UI::Window*>(left),
                        static_cast<UI::Window*>(right)})
    w->setAcceptedDragTypes({"text"});
  // Three windows ask for the same type, but the host holds a set and lists it once, under its
  // prefixed name.
  EXPECT_EQ(host->getRegisteredDragTypes(), (std::set<String>{"com.tessaly.datatype.text"}));
  UI::Native::DragInfo drag({"other", "text"});
  // Starts at a value the frame does not return here, so the check for 1 proves that the call
  // wrote the operation.
  int op = -1;
  EXPECT_TRUE(frame->dragEntered(Point(10, 10), drag, op));
  EXPECT_EQ(op, 1);
  EXPECT_EQ(frame->getDragTarget(), left);
  // Moving to (60,10) changes the target within one update: the old window is left before the new
  // one is entered, and the new one gets its first drag-over in the same call.
  EXPECT_TRUE(frame->dragUpdated(Point(60, 10), drag, op));
  EXPECT_EQ(log, (Log{"Left:dragenter", "Left:dragleave", "Right:dragenter", "Right:dragover"}));
  log.clear();
  // A drop does not end the drag for the frame: Right stays the target until dragExited sends it
  // the leave. A second exit finds no target and answers false.
  EXPECT_TRUE(frame->performDrop(Point(60, 10), drag));
  EXPECT_EQ(frame->getDragTarget(), right);
  EXPECT_TRUE(frame->dragExited());
  EXPECT_FALSE(frame->dragExited());
  EXPECT_EQ(log, (Log{"Right:drop", "Right:dragleave"}));

  UI::Native::DragInfo unrelated({"image"});
  EXPECT_FALSE(frame->dragEntered(Point(10, 10), unrelated, op));
}

TEST_F(FrameDragTest, RemovedWindowTakesItsDragTypesAndTargetAlong) {
  ProbeWindow* w = make(nullptr, "W", 0, 0, 100, 100);
  w->setAcceptedDragTypes({"files"});
  UI::Native::DragInfo drag({"files"});
  int op = 0;
  frame->dragEntered(Point(1, 1), drag, op);
  // Deletes W in the middle of a drag. The frame must let go of it as the target, and the host
  // must give up a type no other window accepts, or the drop below would reach a deleted window.
  windows.clear();
  EXPECT_EQ(frame->getDragTarget(), nullptr);
  EXPECT_TRUE(host->getRegisteredDragTypes().empty());
  EXPECT_FALSE(frame->performDrop(Point(1, 1), drag));
}

// ---- Modal dialogs ---------------------------------------------------------------------

namespace {

// A minimal dialog that counts how often it is cancelled and still lets the base class carry out
// the cancelling. It adds nothing to the tab order.
class TestDialog : public UI::Dialog::Base {
 public:
  TestDialog(UI::Frame* frame, int style, bool exclusive)
      : Base(frame, nullptr, "Test", "Caption", style, exclusive) {}
  void collectTabOrder(std::vector<UI::Window*>&) override {}
  void cancel() override {
    ++cancels;
    Base::cancel();
  }
  int cancels = 0;
};

// A probe that claims Escape for itself, as a field with its own use for the key would.
class EscapeField : public ProbeWindow {
 public:
  using ProbeWindow::ProbeWindow;
  bool handlesEscapeKey() override { return true; }
};

class FrameModalTest : public FrameFixture {
 protected:
  // Shows a dialog covering x 50..149 and y 20..79 of the frame. The windows list owns it, so it
  // is deleted before the host and its frame; the returned pointer is only for looking at it.
  TestDialog* present(int style, bool exclusive) {
    auto* d = new TestDialog(frame, style, exclusive);
    d->setBounds(50, 20, 100, 60);
    windows.emplace_back(d);
    d->present();
    return d;
  }
};

}  // namespace

TEST_F(FrameModalTest, ExclusiveDialogAbsorbsClicksAndShieldsTheWindowsBehind) {
  make(nullptr, "Behind", 0, 0, 200, 100);
  TestDialog* d = present(UI::Dialog::Base::Immediate, true);
  ASSERT_EQ(frame->getModalDialog(), d);
  ASSERT_EQ(d->getState(), UI::Dialog::Base::FullyVisible);
  // Neither click may reach Behind, which fills the whole frame. The results differ: a click
  // inside the dialog counts as handled, one outside it does not.
  EXPECT_TRUE(frame->handleMouseEvent(UI::MouseLeftDown, Point(60, 30), 0, 0));  // empty part of the dialog
  EXPECT_FALSE(frame->handleMouseEvent(UI::MouseLeftDown, Point(5, 5), 0, 0));   // outside it
  EXPECT_TRUE(log.empty());
}

TEST_F(FrameModalTest, NonExclusiveDialogLetsClicksOutsideThrough) {
  make(nullptr, "Behind", 0, 0, 200, 100);
  present(UI::Dialog::Base::Immediate, false);
  // The dialog still absorbs clicks on its own empty area; only those beside it go on to the
  // window behind.
  EXPECT_TRUE(frame->handleMouseEvent(UI::MouseLeftDown, Point(60, 30), 0, 0));
  EXPECT_TRUE(log.empty());
  frame->handleMouseEvent(UI::MouseLeftDown, Point(5, 5), 0, 0);
  EXPECT_EQ(log, (Log{"Behind:press(5,5)"}));
}

TEST_F(FrameModalTest, EscapeCancelsUnlessTheFocusedWindowUsesIt) {
  TestDialog* d = present(UI::Dialog::Base::Immediate, true);
  // A child of the dialog, so it is not added to the windows list, just as make leaves out windows
  // that have a parent.
  auto* field = new EscapeField(frame, d, "Field", &log);
  field->setBounds(0, 0, 10, 10);
  frame->setFocus(field);
  frame->handleKeyEvent(UI::KeyDown, 27, 27, 0, false);
  EXPECT_EQ(d->cancels, 0);
  // With the focus taken off the field nothing claims Escape any more, and the same key now
  // cancels the dialog once.
  frame->setFocus(nullptr);
  frame->handleKeyEvent(UI::KeyDown, 27, 27, 0, false);
  EXPECT_EQ(d->cancels, 1);
}

TEST_F(FrameModalTest, AnimatingDialogDropsMouseAndKeysReachOnlyTheRoot) {
  ProbeWindow* root = make(nullptr, "Root", 0, 0, 200, 100);
  frame->setRootWindow(root);
  ProbeWindow* w = make(root, "W", 0, 0, 20, 20);
  frame->setFocus(w);
  // Nothing here moves the manual clock on, so the dialog stays in its Appearing state for the
  // whole test.
  TestDialog* d = present(UI::Dialog::Base::SlideUp, true);
  ASSERT_EQ(d->getState(), UI::Dialog::Base::Appearing);
  log.clear();
  EXPECT_FALSE(frame->handleMouseEvent(UI::MouseLeftDown, Point(60, 30), 0, 0));
  // Focus is set again in case presenting the dialog moved it; the key must pass W by although W
  // has the focus.
  frame->setFocus(w);
  log.clear();
  EXPECT_FALSE(frame->handleKeyEvent(UI::KeyDown, 65, 65, 0, false));
  EXPECT_EQ(log, (Log{"Root:keydown65"}));
  // Mouse capture gets past the animating dialog. W sits at the origin, so the point arrives
  // unchanged, far outside its 20 x 20 bounds.
  frame->setMouseCapture(w);
  log.clear();
  frame->handleMouseEvent(UI::MouseLeftDown, Point(60, 30), 0, 0);
  EXPECT_EQ(log, (Log{"W:press(60,30)"}));
}

// ---- Default window operations --------------------------------------------------------

TEST_F(FrameMouseTest, WindowWithoutOverridesTakesNothingAndDoubleClickRepeatsThePress) {
  // A bare window shows the answers of the base class itself: each handler declines, so the frame
  // reports these events as not handled.
  auto* plain = new UI::Window(frame, nullptr, "Plain");
  windows.emplace_back(plain);
  plain->setBounds(0, 0, 50, 50);
  for (unsigned type : {UI::MouseLeftDown, UI::MouseLeftUp, UI::MouseLeftDoubleClick, UI::MouseRightDown,
                        UI::MouseRightUp, UI::MouseRightDoubleClick, UI::MouseWheel})
    EXPECT_FALSE(frame->handleMouseEvent(type, Point(5, 5), UI::EventFlagButton, 1)) << type;
  frame->setFocus(plain);
  for (unsigned type : {UI::KeyDown, UI::KeyUp, UI::KeyCharacter})
    EXPECT_FALSE(frame->handleKeyEvent(type, 65, 65, 0, false)) << type;

  make(nullptr, "Probe", 60, 0, 20, 20);
  // Double clicks have no handler of their own in the probe; they arrive as a second press of the
  // same button, at 61 - 60 = 1 and 62 - 60 = 2.
  EXPECT_TRUE(frame->handleMouseEvent(UI::MouseLeftDoubleClick, Point(61, 1), 0, 0));
  EXPECT_TRUE(frame->handleMouseEvent(UI::MouseRightDoubleClick, Point(62, 2), 0, 0));
  EXPECT_EQ(log, (Log{"Probe:press(1,1)", "Probe:rpress(2,2)"}));
}

TEST_F(FrameMouseTest, WindowDeletedByAnotherWindowsHoverHandlerIsNotNotified) {
  // Whichever of the two is entered first deletes the other.
  struct Killer : ProbeWindow {
    using ProbeWindow::ProbeWindow;
    // Logs first, then deletes the other window. Clearing the test's pointer records which one is
    // gone, and clearing victim keeps a later enter from deleting again.
    void onMouseEnter() override {
      ProbeWindow::onMouseEnter();
      if (victim) {
        delete *victim;
        *victim = nullptr;
        victim = nullptr;
      }
    }
    UI::Window** victim = nullptr;
  };
  // Declared as plain Window pointers because victim holds the address of such a pointer. They are
  // kept out of the windows list, which would delete the lost one a second time.
  UI::Window* first = new Killer(frame, nullptr, "K1", &log);
  UI::Window* second = new Killer(frame, nullptr, "K2", &log);
  static_cast<Killer*>(first)->victim = &second;
  static_cast<Killer*>(second)->victim = &first;
  for (UI::Window* w : {first, second}) {
    w->setBounds(0, 0, 50, 50);
    w->setTracksMouseEnterLeave(true);
  }
  frame->mouseEntered();
  frame->handleMouseEvent(UI::MouseMove, Point(5, 5), 0, 0);
  // Both windows cover (5,5) and track the mouse, so both are due an enter. Only one may be
  // logged, and the deleted one must also be missing from the hover list.
  ASSERT_EQ(std::count_if(log.begin(), log.end(), [](const std::string& s) { return s.find("enter") != std::string::npos; }), 1);
  EXPECT_EQ(frame->getHoverWindows().size(), 1u);
  // Exactly one pointer is still set, and nobody else owns that window.
  delete (first ? first : second);
}

TEST_F(FrameKeyTest, FocusedWindowDeletedByItsKeyHandlerPassesTheKeyToItsParent) {
  struct SelfDeleting : ProbeWindow {
    using ProbeWindow::ProbeWindow;
    // The base handler has to run before the delete, as it uses the log and the name. After it
    // only a constant is returned, so the dead object is not touched.
    bool onKeyDown(unsigned key, unsigned flags, bool repeat) override {
      ProbeWindow::onKeyDown(key, flags, repeat);
      delete this;
      return false;
    }
  };
  ProbeWindow* panel = make(nullptr, "Panel", 0, 0, 100, 100);
  auto* field = new SelfDeleting(frame, panel, "Field", &log);
  frame->setFocus(field);
  log.clear();
  // The frame can't ask Field for its parent once the handler has returned, but Panel must still
  // get the key. The focus ends up empty instead of pointing at the deleted window.
  EXPECT_FALSE(frame->handleKeyEvent(UI::KeyDown, 70, 70, 0, false));
  EXPECT_EQ(log, (Log{"Field:keydown70", "Panel:keydown70"}));
  EXPECT_EQ(frame->getFocusWindow(), nullptr);
}
