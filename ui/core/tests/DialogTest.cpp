/*
 * Takes dialogs through construction, entrance, modal use and exit, and checks state, boxes, focus
 * and events at the stops between. TestDialog is a small concrete dialog with one control to
 * focus, and it counts its present and dismiss callbacks. Immediate dialogs change state inside
 * the call; sliding ones need run(), which steps the clock and the animator together, unless
 * animations are switched off. The class of the control decides whether the fade stage has
 * anything to work on.
 */
#include "ui/core/Dialog.h"

#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/AutomationClient.h"
#include "ui/cocoa/Accessibility.h"
#include "ui/core/Palette.h"
#include "ui/core/UIClock.h"
#include "ui/core/WindowAnimator.h"
#include "ui/core/tests/WindowTestSupport.h"

namespace {

using UI::Dialog::Base;
using UI::Rect;
using UI::Window;

// Stands in for a push button: a control that fades with the content.
class FadingControl : public Window {
 public:
  using Window::Window;
  bool handlesEscapeKey() override { return wantsEscape; }
  bool wantsEscape = false;
};

class TestDialog : public Base {
 public:
  TestDialog(UI::Frame* frame, Window* parent, int style, bool withControl)
      : Base(frame, parent, "Test", "Settings", style) {
    if (withControl) {
      button = new FadingControl(frame, this, "OK");
      button->setBounds(200, 60, 80, 20);
    } else {
      // A plain Window is not of the registered fading class, so this dialog has nothing that
      // fades.
      plain = new Window(frame, this, "Plain");
      plain->setBounds(200, 60, 80, 20);
    }
  }
  // Gives the dialog its one focus candidate, which receives the focus once the dialog is
  // FullyVisible.
  void collectTabOrder(std::vector<Window*>& order) override { order.push_back(button ? button : plain); }
  void didPresent() override { ++presented; }
  void didDismiss() override { ++dismissed; }
  FadingControl* button = nullptr;
  Window* plain = nullptr;
  int presented = 0;
  int dismissed = 0;
};

class Dialogs : public window_test::WindowFixture {
 protected:
  Dialogs() {
    canvas->setKeyWindowTracking(false);
    // The constructor runs for each test, but the list of faded classes belongs to the process;
    // the static makes the registration happen once.
    static const bool registered = (Base::addFadedControlClass<FadingControl>(), true);
    (void)registered;
    root = new Window(frame, nullptr, "Root");
    root->setBounds(0, 0, 800, 600);
  }

  // Runs the frame's animations for the given time in 10 ms steps.
  void run(unsigned ms) {
    // Small steps give a stage that starts when another ends some ticks of its own. Time is
    // rounded up to whole steps: run(155) would advance 160 ms.
    for (unsigned t = 0; t < ms; t += 10) {
      clock.advance(10);
      frame->getAnimator()->tick();
    }
  }

  UI::ManualUIClock clock;
  Window* root;
};

TEST_F(Dialogs, ConstructedHiddenWithFrameAndCaptionInPlace) {
  TestDialog* d = new TestDialog(frame, root, Base::SlideUp, true);
  EXPECT_STREQ(d->getName().CStr(), "Dialog Test");
  EXPECT_FALSE(d->isVisible());
  // Rect is left, right, top, bottom with both ends included, so the hidden dialog already has its
  // full size of 300 x 100.
  EXPECT_EQ(d->getRect(), Rect(50, 349, 50, 149));
  EXPECT_EQ(d->getState(), Base::FullyHidden);
  EXPECT_EQ(d->getBorderBox()->getRect(), Rect(0, 299, 0, 99));
  EXPECT_EQ(d->getTopBox()->getRect(), Rect(1, 298, 1, 6));
  // The border fills the dialog; the other two boxes lie one pixel inside it at the left and right
  // and share the height, rows 1 to 6 and 7 to 99.
  EXPECT_EQ(d->getInteriorBox()->getRect(), Rect(1, 298, 7, 99));
  const Rect caption = d->getCaptionText()->getRect();
  EXPECT_EQ(caption.left, 13);
  EXPECT_EQ(caption.top, 18);
  // The line is one pixel high, directly under the caption, with the same margin of 13 at both
  // sides: 299 - 286 = 13.
  EXPECT_EQ(d->getCaptionLine()->getRect(), Rect(13, 286, caption.bottom + 1, caption.bottom + 1));
  EXPECT_TRUE(d->getCaptionText()->isVisible());
  ASSERT_EQ(d->getFadeRoots().size(), 1u);
  EXPECT_EQ(d->getFadeRoots()[0], d);

  // Default colours, with the opacity taken from the top byte.
  EXPECT_EQ(d->getInteriorBox()->getColor(), 0xE1505050u);
  EXPECT_EQ(d->getInteriorBox()->getOwnAlpha(), 0xE1);
  EXPECT_EQ(d->getBorderBox()->getColor(), 0xFF919191u);

  for (int style : {Base::SlideDown, Base::ExpandDown}) {
    TestDialog* hiddenCaption = new TestDialog(frame, root, style, true);
    EXPECT_FALSE(hiddenCaption->getCaptionText()->isVisible()) << style;
    EXPECT_FALSE(hiddenCaption->getCaptionLine()->isVisible()) << style;
  }
}

TEST_F(Dialogs, PaletteColoursTheFrame) {
  UI::Palette* palette = new UI::Palette;
  palette->setColor("DialogBackgroundColor", 0x80102030u);
  palette->setColor("DialogForegroundColor", 0xFFA0B0C0u);
  canvas->setPalette(palette);
  TestDialog* d = new TestDialog(frame, root, Base::Immediate, true);
  EXPECT_EQ(d->getInteriorBox()->getColor(), 0x80102030u);
  EXPECT_EQ(d->getInteriorBox()->getOwnAlpha(), 0x80);
  EXPECT_EQ(d->getCaptionText()->getColor(), 0xFFA0B0C0u);
  EXPECT_EQ(d->getCaptionText()->getOwnAlpha(), 255);
}

TEST_F(Dialogs, ImmediateDialogAppearsAndGoesAtOnce) {
  test_support::AutomationSession automation;
  ASSERT_TRUE(automation.started());
  TestDialog* d = new TestDialog(frame, root, Base::Immediate, true);
  int shown = 0, hidden = 0;
  d->shown.connect([&shown]() { ++shown; });
  d->hidden.connect([&hidden]() { ++hidden; });
  // No run() follows: state, focus, order among the siblings and the signal are settled when
  // present() returns.
  d->present();
  EXPECT_EQ(d->getState(), Base::FullyVisible);
  EXPECT_TRUE(d->isVisible());
  EXPECT_EQ(frame->getModalDialog(), d);
  EXPECT_EQ(frame->getFocusWindow(), d->button);
  EXPECT_EQ(root->getChildren().back(), d);
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(d->presented, 1);

  d->dismiss(true);
  EXPECT_EQ(d->getState(), Base::FullyHidden);
  EXPECT_FALSE(d->isVisible());
  EXPECT_EQ(frame->getModalDialog(), nullptr);
  EXPECT_EQ(hidden, 1);
  EXPECT_EQ(d->dismissed, 1);
  EXPECT_EQ(automation.takeEvents(),
            (std::vector<std::string>{"Settings/FullyVisible/0", "Settings/FullyHidden/0"}));
}

TEST_F(Dialogs, WithTheAccessibilityOptionTheDialogIsRegisteredOnlyWhileShown) {
  auto registered = [this](const Window* d) {
    return frame->hasAccessibilityRoot() && frame->getAccessibilityRoot()->isRegistered(d);
  };
  TestDialog* plain = new TestDialog(frame, root, Base::Immediate, true);
  plain->present();
  EXPECT_FALSE(registered(plain)) << "the option is off by default";
  plain->dismiss(false);

  TestDialog* d = new TestDialog(frame, root, Base::Immediate, true);
  d->setRegistersWithAccessibility(true);
  EXPECT_FALSE(registered(d)) << "hidden";
  d->present();
  EXPECT_TRUE(registered(d));
  d->dismiss(true);
  EXPECT_FALSE(registered(d));
  // Shown without presenting, as the diagnostic dialogs are.
  d->show();
  // Registration follows visibility, not present(), so a bare show() is enough.
  EXPECT_TRUE(registered(d));
  d->setRegistersWithAccessibility(false);
  EXPECT_FALSE(registered(d)) << "switched off while shown";
  d->setRegistersWithAccessibility(true);
  EXPECT_TRUE(registered(d)) << "switched on while shown";
  // Deleted while shown and registered: the dialog must take itself off the list, or the root
  // would keep a dangling pointer.
  delete d;
  EXPECT_TRUE(frame->getAccessibilityRoot()->getRegisteredWindows().empty());
}

TEST_F(Dialogs, SlideUpRunsItsStagesInOrder) {
  TestDialog* d = new TestDialog(frame, root, Base::SlideUp, true);
  d->present();
  d->present();  // already appearing: nothing more
  // The callback comes at the start of the entrance, so it has been counted while the state is
  // still Appearing, and the second call adds nothing.
  EXPECT_EQ(d->presented, 1);
  EXPECT_EQ(d->getState(), Base::Appearing);
  // The height is 100, so rows 7 to 99 start out at 107 to 199.
  EXPECT_EQ(d->getInteriorBox()->getRect(), Rect(1, 298, 107, 199));  // one dialog height lower
  // The focus waits for FullyVisible, and it is dropped again as soon as the exit begins.
  EXPECT_EQ(frame->getFocusWindow(), nullptr);

  run(160);  // the frame is in place, the caption starts
  EXPECT_EQ(d->getInteriorBox()->getRect(), Rect(1, 298, 7, 99));
  EXPECT_EQ(d->getState(), Base::Appearing);
  EXPECT_EQ(d->button->getOwnAlpha(), 0);
  run(400);  // caption, then the controls
  EXPECT_EQ(d->getState(), Base::FullyVisible);
  EXPECT_EQ(d->button->getOwnAlpha(), 255);
  EXPECT_EQ(frame->getFocusWindow(), d->button);

  d->dismiss(true);
  EXPECT_EQ(d->getState(), Base::Disappearing);
  EXPECT_EQ(frame->getFocusWindow(), nullptr);
  run(500);
  EXPECT_EQ(d->getState(), Base::FullyHidden);
  EXPECT_FALSE(d->isVisible());
  // The boxes are back in place for the next appearance.
  EXPECT_EQ(d->getInteriorBox()->getRect(), Rect(1, 298, 7, 99));
}

TEST_F(Dialogs, DismissDuringTheEntranceHidesAtOnce) {
  TestDialog* d = new TestDialog(frame, root, Base::ExpandDown, true);
  d->present();
  run(50);
  // Cutting the entrance short skips the Disappearing state: the animations are dropped and the
  // border returns to its full 300 x 100.
  d->dismiss(true);
  EXPECT_EQ(d->getState(), Base::FullyHidden);
  EXPECT_EQ(frame->getAnimator()->countAnimations(checked_value<unsigned int>(1)), 0u);
  EXPECT_EQ(d->getBorderBox()->getRect(), Rect(0, 299, 0, 99));
}

TEST_F(Dialogs, DialogWithoutFadedControlsStillFinishesAppearing) {
  TestDialog* d = new TestDialog(frame, root, Base::SlideUp, false);
  d->present();
  run(600);
  // With no control to fade, the last stage has nothing to wait for and must still count as
  // finished, or the dialog would stay in Appearing without focus.
  EXPECT_EQ(d->getState(), Base::FullyVisible);
  EXPECT_EQ(frame->getFocusWindow(), d->plain);
  EXPECT_TRUE(d->onModalKeyDown(27, 0, false));  // takes input: Escape cancels
  EXPECT_EQ(d->getState(), Base::Disappearing);
}

TEST_F(Dialogs, EscapeCancelsUnlessTheFocusedWindowWantsIt) {
  TestDialog* d = new TestDialog(frame, root, Base::SlideUp, true);
  d->setAnimationsEnabled(false);
  d->present();
  ASSERT_EQ(d->getState(), Base::FullyVisible);  // every stage took 0 ms
  d->button->wantsEscape = true;
  // False leaves the key to the focused window; the button wants Escape here, so the dialog stays
  // open.
  EXPECT_FALSE(d->onModalKeyDown(27, 0, false));
  EXPECT_FALSE(d->onModalKeyDown('a', 0, false));
  EXPECT_FALSE(d->onModalKeyUp(27, 0));
  EXPECT_EQ(d->getState(), Base::FullyVisible);
  d->button->wantsEscape = false;
  EXPECT_TRUE(d->onModalKeyDown(27, 0, false));
  EXPECT_EQ(d->getState(), Base::FullyHidden);
}

TEST_F(Dialogs, PresentingAnotherDialogDismissesTheFirst) {
  TestDialog* first = new TestDialog(frame, root, Base::Immediate, true);
  TestDialog* second = new TestDialog(frame, root, Base::Immediate, true);
  first->present();
  second->present();
  EXPECT_EQ(first->getState(), Base::FullyHidden);
  EXPECT_EQ(frame->getModalDialog(), second);
}

TEST_F(Dialogs, MouseEventsStopAtTheDialogAndFadeRootsCanBeRemoved) {
  TestDialog* d = new TestDialog(frame, root, Base::Immediate, true);
  // True means the event is used up, so it does not go on to windows behind the dialog.
  EXPECT_TRUE(d->onMouseLeftPress(UI::Point(), 0));
  EXPECT_TRUE(d->onMouseRightDoubleClick(UI::Point(), 0));
  EXPECT_TRUE(d->onMouseMove(UI::Point(), 0));
  EXPECT_TRUE(d->onMouseWheel(UI::Point(), 3, 0));
  Window* page = new Window(frame, d, "Page");
  d->addFadeRoot(page);
  d->addFadeRoot(root);
  d->addFadeRoot(page);
  d->removeFadeRoot(page);
  // The page was added twice, yet one removal leaves none of it; the dialog itself stays in front
  // as the first root.
  EXPECT_EQ(d->getFadeRoots(), (std::vector<Window*>{d, root}));
}

}  // namespace
