/*
 * Drives the canvas's tool tips through whole show and hide cycles on a clock the tests move by
 * hand. The fixture puts a probe window into the tool-tip frame and two windows with texts, A and
 * B, into the main one. Tests alternate moveTo(), which reports a mouse event, with wait(), which
 * advances the clock and lets the canvas update once. The canvas is then asked what shows, who
 * owns it and which window is suppressed.
 */
#include <gtest/gtest.h>

#include "FrameFixture.h"
#include "ui/core/Dialog.h"

using namespace frame_test;
using UI::Point;
using UI::Rect;

namespace {

// The frame's host window sits at screen (1000, 500).
class CanvasToolTipTest : public FrameFixture {
 protected:
  CanvasToolTipTest() {
    tipFrame = canvas->getToolTipFrame();
    tip = new ProbeWindow(tipFrame, nullptr, "Tip", nullptr);
    tip->addProperty<String>("Text", "String", String(""));
    canvas->setToolTipWindow(tip);
    tip->setBounds(0, 0, 80, 16);  // the size a tool-tip widget takes for its text
    a = make(nullptr, "A", 10, 10, 50, 20);
    a->setProperty<String>("ToolTip", "Alpha");
    b = make(nullptr, "B", 100, 10, 50, 20);
    b->setProperty<String>("ToolTip", "Beta");
  }
  // Deletes the windows here because a derived destructor body runs before the base fixture is
  // torn down.
  ~CanvasToolTipTest() override { windows.clear(); }

  // Moves the mouse to a frame point and reports the move to the frame.
  void moveTo(int x, int y, unsigned type = UI::MouseMove) {
    // The platform position and the event must name the same spot, because the periodic owner
    // check looks at the platform and not at events.
    platform().setMouseScreenPosition(Point(1000 + x, 500 + y));
    frame->handleMouseEvent(type, Point(x, y), 0, 0);
  }
  void wait(uint32_t ms) {
    // One update runs after the whole step, so wait(749) followed by wait(1) probes both sides of
    // a 750 ms limit, and wait(0) updates with no time passed.
    clock.advance(ms);
    canvas->updateToolTip();
  }
  bool showing() { return canvas->getToolTipHostWindow()->isVisible(); }
  String tipText() { return tip->getProperty<String>("Text").get(); }

  UI::Frame* tipFrame = nullptr;
  ProbeWindow* tip = nullptr;
  ProbeWindow* a = nullptr;
  ProbeWindow* b = nullptr;
};

}  // namespace

TEST_F(CanvasToolTipTest, ShowsAfterTheDelayTwentyPixelsBelowTheMouse) {
  EXPECT_EQ(tipFrame->getRootWindow(), tip);
  EXPECT_TRUE(tipFrame->isDesignModeBlocked());
  moveTo(15, 15);
  wait(749);
  EXPECT_FALSE(showing());
  wait(1);
  ASSERT_TRUE(showing());
  EXPECT_EQ(canvas->getToolTipOwner(), a);
  EXPECT_EQ(tipText(), String("Alpha"));
  // Rect takes left, right, top, bottom with both ends included: the top is 500 + 15 + 20 = 535,
  // and a height of 16 ends at 550.
  EXPECT_EQ(canvas->getToolTipHostWindow()->getFrameRect(), Rect(1015, 1094, 535, 550));
}

TEST_F(CanvasToolTipTest, MovingInsideKeepsItLeavingHidesIt) {
  moveTo(15, 15);
  wait(750);
  ASSERT_TRUE(showing());
  moveTo(20, 16);
  wait(10);
  EXPECT_TRUE(showing());
  moveTo(80, 80);
  EXPECT_FALSE(showing());
}

TEST_F(CanvasToolTipTest, ClickHidesAndTheSameWindowWaitsUntilTheMouseLeaves) {
  moveTo(15, 15);
  wait(750);
  ASSERT_TRUE(showing());
  moveTo(15, 15, UI::MouseLeftDown);
  EXPECT_FALSE(showing());
  EXPECT_EQ(canvas->getToolTipSuppressedWindow(), a);
  moveTo(16, 15);
  wait(2000);
  EXPECT_FALSE(showing());
  moveTo(105, 15);
  EXPECT_EQ(canvas->getToolTipSuppressedWindow(), nullptr);
  wait(750);
  EXPECT_TRUE(showing());
  EXPECT_EQ(canvas->getToolTipOwner(), b);
}

TEST_F(CanvasToolTipTest, QuickReshowWithinTheWindowUnlessAClickCancelledIt) {
  moveTo(15, 15);
  wait(750);
  moveTo(105, 15);  // leaves A: hidden, wait restarted
  EXPECT_FALSE(showing());
  // No time has passed since the tip on A was hidden, so B needs no new 750 ms wait.
  wait(0);
  EXPECT_TRUE(showing());
  EXPECT_EQ(canvas->getToolTipOwner(), b);

  moveTo(15, 15);  // hides B
  moveTo(15, 15, UI::MouseLeftUp);  // a click ends the quick re-show
  moveTo(16, 15);
  wait(10);
  EXPECT_FALSE(showing());
}

TEST_F(CanvasToolTipTest, OwnerCheckHidesWhenTheMouseLeftWithoutEvents) {
  moveTo(15, 15);
  wait(750);
  ASSERT_TRUE(showing());
  platform().setMouseScreenPosition(Point(1300, 900));
  wait(999);  // the owner was checked when it was shown
  EXPECT_TRUE(showing());
  // The check falls due 1000 ms after the showing: at 999 the tip is still up, and one more
  // millisecond hides it.
  wait(1);
  EXPECT_FALSE(showing());
}

TEST_F(CanvasToolTipTest, EmptyTextOrAHidingHandlerShowsNothing) {
  a->setProperty<String>("ToolTip", "");
  a->setDynamicToolTip(true);
  moveTo(15, 15);
  wait(750);
  EXPECT_FALSE(showing());
  EXPECT_FALSE(tip->isVisible());

  // The handler runs while the tip is being prepared, so hiding from inside it must cancel the
  // showing and leave no owner.
  b->getToolTipRequestedSignal().connect([this](UI::Window*) { canvas->hideToolTip(); });
  moveTo(105, 15);
  wait(750);
  EXPECT_FALSE(showing());
  EXPECT_EQ(canvas->getToolTipOwner(), nullptr);
}

TEST_F(CanvasToolTipTest, RemovingTheToolTipWidgetSwitchesToolTipsOff) {
  delete tip;
  EXPECT_EQ(canvas->getToolTipWindow(), nullptr);
  EXPECT_EQ(tipFrame->getRootWindow(), nullptr);
  moveTo(15, 15);
  wait(750);
  EXPECT_FALSE(showing());
}

TEST_F(CanvasToolTipTest, RemovedOwnerHidesTheToolTip) {
  moveTo(15, 15);
  wait(750);
  ASSERT_TRUE(showing());
  // The fixture made A first, so it is the first element; its deletion must clear the owner
  // instead of leaving a dangling pointer.
  windows.erase(windows.begin());  // deletes A
  EXPECT_FALSE(showing());
  EXPECT_EQ(canvas->getToolTipOwner(), nullptr);
  EXPECT_EQ(canvas->getToolTipSuppressedWindow(), nullptr);
}

namespace {
class CoveringDialog : public UI::Dialog::Base {
 public:
  explicit CoveringDialog(UI::Frame* frame) : Base(frame, nullptr, "Cover", "", Immediate, false) {}
  void collectTabOrder(std::vector<UI::Window*>&) override {}
};
}  // namespace

TEST_F(CanvasToolTipTest, DialogInFrontHidesTheWindowBehindFromTheSearch) {
  auto* dialog = new CoveringDialog(frame);
  windows.emplace_back(dialog);
  // The dialog covers 0 to 39 and A spans 10 to 59 across, so x = 15 hits both and x = 50 hits A
  // alone.
  dialog->setBounds(0, 0, 40, 40);
  dialog->present();
  moveTo(15, 15);  // on A, under the dialog
  wait(750);
  EXPECT_FALSE(showing());
  moveTo(50, 15);  // on A, beside the dialog
  wait(750);
  EXPECT_TRUE(showing());
  EXPECT_EQ(canvas->getToolTipOwner(), a);
}
