/*
 * Runs a check box against a boolean parameter in memory and checks the parameter, the order of
 * the signals and the placement of the separate label window. A user's toggle changes the
 * parameter within one grab, then reports the change, the user's action and, if a prefix is set,
 * the undo step. Changes from code take shorter paths that report less. The label is a sibling of
 * the box, so size, visibility, alpha and colour have to be passed on to it. The last part ties
 * the box to a shared pulse timer, where either of the two may be deleted first.
 */
#include "ui/widgets/CheckBox.h"

#include <string>
#include <vector>

#include "controller/ParamMemory.h"
#include "ui/core/Frame.h"
#include "ui/core/KeyCodes.h"
#include "ui/core/UIClock.h"
#include "ui/core/WindowAnimator.h"
#include "ui/widgets/controls/MultiText.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace {

using UI::CheckBox;
using UI::Point;
using UI::Rect;

// Counts the gestures on the parameter.
class CountingBool : public Controller::BoolParamMemory {
 public:
  explicit CountingBool(bool initial) : BoolParamMemory(initial) {}
  // The overrides only count and leave the grabbed flag alone, so a test can set that flag by hand
  // to stand for a gesture already under way.
  void beginGrab() override { ++grabs; }
  void endGrab() override { ++ends; }
  int grabs = 0, ends = 0;
};

// The signals write into one list of strings, so a test compares their order as well as their
// number. Boxes made by the same test share the list.
class CheckBoxes : public widget_test::WidgetFixture {
 protected:
  // Fonts are set before any check box is made, because label widths, and from them the box
  // widths, are measured with the current font.
  CheckBoxes() { useTestFonts(); }
  CheckBox* make(const char* label, Controller::BoolParam* p, bool noReset = false) {
    CheckBox* c = new CheckBox(frame, root, "Box", String(label), p, noReset);
    c->toggled.connect(c, [this]() { events.push_back("toggled"); });
    c->userToggled.connect(c, [this]() { events.push_back("user"); });
    c->getUndoStepSignal().connect(c, [this](const String& s) { events.push_back("undo " + s.StdString()); });
    return c;
  }
  std::vector<std::string> events;
};

TEST_F(CheckBoxes, AClickTogglesAsOneGestureThenNamesTheStep) {
  CountingBool param(false);
  CheckBox* c = make("Link", &param);
  // The prefix becomes the first part of the undo text. Boxes without it emit no undo step, which
  // is why other tests expect only toggled and user.
  c->setProperty<String>("UndoPrefix", String("Link"));
  c->setBounds(10, 10, 20, 20);
  c->click();
  EXPECT_TRUE(param.get());
  EXPECT_EQ(param.grabs, 1);
  EXPECT_EQ(param.ends, 1);
  EXPECT_FALSE(param.grabbed);
  EXPECT_EQ(events, std::vector<std::string>({"toggled", "user", "undo Link: On"}));
  c->click();
  EXPECT_FALSE(param.get());
  EXPECT_EQ(events.back(), "undo Link: Off");
  EXPECT_TRUE(c->isChecked() == param.get());
  EXPECT_EQ(c->getTypeName(), String("CheckBox"));
}

TEST_F(CheckBoxes, AGestureInProgressIsOnlySet) {
  CountingBool param(false);
  CheckBox* c = make("Link", &param);
  // Stands for a grab begun elsewhere. The toggle must set the value inside it without beginning
  // or ending one of its own, since ending it would close the outer gesture early.
  param.grabbed = true;
  c->toggle();
  EXPECT_TRUE(param.get());
  EXPECT_EQ(param.grabs, 0);
  EXPECT_TRUE(param.grabbed);
}

TEST_F(CheckBoxes, OptionClickResetsToTheDefaultUnlessTold) {
  Controller::BoolParamMemory param(false);
  CheckBox* c = make("Link", &param);
  c->setBounds(10, 10, 20, 20);
  setModifierKeys(0x40);
  c->click();  // already at its default
  EXPECT_TRUE(events.empty());
  // A change made directly on the parameter adds nothing to the list, so the events below come
  // from the click alone.
  param.set(true);
  c->click();
  EXPECT_FALSE(param.get());
  EXPECT_EQ(events, std::vector<std::string>({"toggled", "user"}));

  Controller::BoolParamMemory other(false);
  other.set(true);
  events.clear();
  // The last argument turns off the reset on an option click. Such a click is then swallowed: it
  // does not fall back to an ordinary toggle.
  CheckBox* keep = make("Keep", &other, true);
  keep->setBounds(10, 40, 20, 20);
  keep->click();  // neither resets nor toggles
  EXPECT_TRUE(other.get());
  EXPECT_TRUE(events.empty());
  // The label still resets.
  keep->getLabelWindow()->clicked();
  EXPECT_FALSE(other.get());
  EXPECT_EQ(events, std::vector<std::string>({"toggled", "user"}));
}

TEST_F(CheckBoxes, SetCheckedAndOutsideChangesNameNoStep) {
  Controller::BoolParamMemory param(false);
  CheckBox* c = make("Link", &param);
  // Setting the value it already has reports nothing; a real change reports toggled, but not
  // userToggled, because no user acted.
  c->setChecked(false);
  EXPECT_TRUE(events.empty());
  c->setChecked(true);
  EXPECT_EQ(events, std::vector<std::string>({"toggled"}));
  param.set(false);
  EXPECT_EQ(events.size(), 1u);
  EXPECT_FALSE(c->isChecked());
}

TEST_F(CheckBoxes, TheBoxIsFittedToItsLabel) {
  // The widths below are built on this 50, so a changed font fails here with a clear message
  // instead of in the arithmetic.
  ASSERT_EQ(canvas->getFont()->measureText(String("Listen in"), 1.0f), 50) << "test font changed";
  Controller::BoolParamMemory param(false);
  CheckBox* c = make("", &param);
  EXPECT_EQ(c->getWidth(), 100);
  EXPECT_EQ(c->getHeight(), 10);
  c->setBounds(30, 40, 20, 20);
  c->fitToLabel();
  EXPECT_EQ(c->getWidth(), 20);
  EXPECT_EQ(c->getHeight(), 20);
  c->setLabel("Listen in");
  EXPECT_EQ(c->getLabelWindow()->getWidth(), 50);
  // 20 for the square, 4 for the default gap and 50 for the text make 74.
  EXPECT_EQ(c->getWidth(), 74);
  EXPECT_EQ(c->getLabelWindow()->getRect().left, 30 + 24);
  // Vertically centred on the box, one row lower.
  const int lh = c->getLabelWindow()->getHeight();
  EXPECT_EQ(c->getLabelWindow()->getRect().top, 40 + 10 - lh / 2 + 1);
  c->setLabelGap(6);
  c->setLabelOffsetX(2);
  // 20 + 6 + 50 = 76. The offset of 2 moves the label but is not added to the width of the box.
  EXPECT_EQ(c->getWidth(), 76);
  EXPECT_EQ(c->getLabelWindow()->getRect().left, 30 + 20 + 6 + 2);
  // The box draws over its label and is hit first.
  EXPECT_GT(*root->indexOfChild(c), *root->indexOfChild(c->getLabelWindow()));
}

TEST_F(CheckBoxes, TheSquareIsOutlinedFilledWhenCheckedAndDimmedWhenDisabled) {
  Controller::BoolParamMemory param(false);
  CheckBox* c = make("", &param);
  c->setBounds(0, 0, 20, 20);
  c->setProperty<unsigned int>("Color", 0xFF80C0FFu);
  // Each state is drawn into a fresh recorder, so the fill counts are not added up across states.
  widget_test::RecordingDrawContext off;
  c->draw(off);
  ASSERT_EQ(off.fills.size(), 1u);
  EXPECT_EQ(off.fills[0].rect, Rect(0, 19, 0, 19));
  EXPECT_EQ(off.fills[0].style, 0);
  param.set(true);
  widget_test::RecordingDrawContext on;
  c->draw(on);
  ASSERT_EQ(on.fills.size(), 2u);
  // The filled mark is inset by 2 on each side: 0 to 19 becomes 2 to 17. It is drawn after the
  // outline.
  EXPECT_EQ(on.fills[1].rect, Rect(2, 17, 2, 17));
  EXPECT_EQ(on.fills[1].style, 1);
  EXPECT_EQ(on.fills[1].alpha, 255u);
  c->setEnabled(false);
  widget_test::RecordingDrawContext disabled;
  c->draw(disabled);
  ASSERT_EQ(disabled.fills.size(), 2u);
  EXPECT_EQ(disabled.fills[0].alpha, 68u);
  EXPECT_EQ(disabled.fills[1].alpha, 68u);
  EXPECT_EQ(c->getGroupAlpha(), 135);
  // The label is a window of its own, so disabling the box has to disable it as well.
  EXPECT_FALSE(c->getLabelWindow()->isEnabled());
  EXPECT_TRUE(matchesGolden(render(c), "check-box-disabled"));
  c->setEnabled(true);
  EXPECT_TRUE(matchesGolden(render(c), "check-box-checked"));
}

TEST_F(CheckBoxes, PressesOnTheLabelToggleOnceEachAndNotWhileDisabled) {
  Controller::BoolParamMemory param(false);
  CheckBox* c = make("Listen in\nand out", &param);
  c->setBounds(30, 40, 20, 20);
  c->fitToLabel();
  // Where box and label overlap the box is hit: it toggles on the release.
  const Rect box = c->getFrameRect();
  // After fitting, the right end of the box lies over the text, so a point 3 pixels in from that
  // end hits both windows.
  EXPECT_TRUE(mouse(UI::MouseLeftDown, box.right - 3, box.top + 10));
  EXPECT_FALSE(param.get());
  EXPECT_TRUE(mouse(UI::MouseLeftUp, box.right - 3, box.top + 10));
  EXPECT_TRUE(param.get());
  // The second line lies below the box: a press there toggles at once, and
  // the second press of a double click toggles again.
  const Rect label = c->getLabelWindow()->getFrameRect();
  ASSERT_GT(label.bottom, box.bottom + 2);
  const int x = label.left + 5, y = label.bottom - 2;
  EXPECT_TRUE(mouse(UI::MouseLeftDown, x, y));
  EXPECT_FALSE(param.get());
  // The press landed on the label, but the focus goes to the check box, so that keys reach it.
  EXPECT_EQ(frame->getFocusWindow(), c);
  EXPECT_TRUE(mouse(UI::MouseLeftDoubleClick, x, y));
  EXPECT_TRUE(param.get());
  EXPECT_EQ(events, std::vector<std::string>({"toggled", "user", "toggled", "user", "toggled", "user"}));
  c->setEnabled(false);
  // Emitting the signal by hand goes around the frame's own handling of disabled windows, so the
  // check box must refuse the toggle itself.
  c->getLabelWindow()->clicked();
  EXPECT_TRUE(param.get());
}

TEST_F(CheckBoxes, EnterTogglesAndShiftEnterDoesNothing) {
  Controller::BoolParamMemory param(false);
  CheckBox* c = make("", &param);
  EXPECT_TRUE(c->onKeyDown(UI::KEY_NUMPAD_ENTER, 0, false));
  EXPECT_TRUE(param.get());
  // Shift turns the key into a button's alternate click, which a check box does not act on. The
  // key is still consumed.
  EXPECT_TRUE(c->onKeyDown(UI::KEY_NUMPAD_ENTER, UI::EventFlagShift, false));
  EXPECT_TRUE(param.get());
}

TEST_F(CheckBoxes, ThePulseColourShowsWhileCheckedAndEnabledAndBlinksWithTheTimer) {
  Controller::BoolParamMemory param(false);
  CheckBox* c = make("Solo", &param);
  c->setProperty<unsigned int>("Color", 0xFFAAAAAAu);
  UI::MultiText* label = c->getLabelWindow();
  EXPECT_EQ(label->getColor(), 0xFFAAAAAAu);
  // Set while unchecked, the colour is merely stored; it shows once the parameter turns true.
  c->setPulseColor(checked_value<unsigned int>(0xFFFF8000u));
  EXPECT_EQ(label->getColor(), 0xFFAAAAAAu);
  param.set(true);
  EXPECT_EQ(label->getColor(), 0xFFFF8000u);
  c->setEnabled(false);
  EXPECT_EQ(label->getColor(), 0xFFAAAAAAu);
  c->setEnabled(true);
  EXPECT_EQ(label->getColor(), 0xFFFF8000u);
  param.set(false);
  EXPECT_EQ(label->getColor(), 0xFFAAAAAAu);

  UI::ManualUIClock clock;
  // Moves the clock in steps of 10 ms with an animator tick after each, so that phase changes
  // happen along the way and not in one jump. after(260) makes 26 ticks.
  const auto after = [&](uint32_t ms) {
    for (uint32_t t = 0; t < ms; t += 10) {
      clock.advance(10);
      frame->getAnimator()->tick();
    }
  };
  UI::PulseOverlayTimer* timer = new UI::PulseOverlayTimer(frame, root, "Pulse");
  c->setPulseTimer(timer);
  // Giving the box a timer is not enough to register it: it joins when checked and leaves when
  // unchecked.
  EXPECT_FALSE(c->isPulseRegistered());
  param.set(true);
  EXPECT_TRUE(c->isPulseRegistered());
  EXPECT_TRUE(timer->hasClient(c));
  // The first check box starts the cycle hidden; the pulse colour shows
  // while the level is below 128, so at once.
  EXPECT_EQ(3u, timer->getPhase());
  EXPECT_EQ(label->getColor(), 0xFFFF8000u);
  after(500);  // fading in from 0
  EXPECT_EQ(4u, timer->getPhase());
  EXPECT_EQ(label->getColor(), 0xFFFF8000u);
  // 260 of the 500 ms of fading in bring the level just past the middle, where the colour changes
  // back.
  after(260);  // past 128
  EXPECT_EQ(label->getColor(), 0xFFAAAAAAu);
  after(240);  // held at 255
  EXPECT_EQ(1u, timer->getPhase());
  EXPECT_EQ(label->getColor(), 0xFFAAAAAAu);
  // 500 ms finish the hold at full level and 300 ms run into the fade-out, far enough to be below
  // 128 again.
  after(500 + 300);  // fading out, below 128
  EXPECT_EQ(2u, timer->getPhase());
  EXPECT_EQ(label->getColor(), 0xFFFF8000u);
  param.set(false);
  EXPECT_FALSE(timer->hasClient(c));
  // With its last client gone the timer returns to phase 0, and the label to its normal colour.
  EXPECT_EQ(0u, timer->getPhase());
  EXPECT_EQ(label->getColor(), 0xFFAAAAAAu);
  param.set(true);
  ASSERT_TRUE(timer->hasClient(c));
  // Deleted while registered, so the destructor has to take the box off the timer's list. The
  // ticks after it would otherwise reach a dead object.
  delete c;
  EXPECT_EQ(0u, timer->getClientCount());
  after(500);  // the deleted box is not called

  // A timer that goes first leaves no pointer behind in its check boxes.
  CheckBox* other = make("Mute", &param);
  other->setPulseColor(checked_value<unsigned int>(0xFFFF8000u));
  other->setPulseTimer(timer);
  // The parameter is still true from above, so the new box registers as soon as it has both colour
  // and timer.
  ASSERT_TRUE(timer->hasClient(other));
  delete timer;
  EXPECT_EQ(nullptr, other->getPulseTimer());
  EXPECT_FALSE(other->isPulseRegistered());
  // Unchecking and checking again would go to the timer to leave and rejoin it, which must do
  // nothing now that the pointer is null.
  param.set(false);
  param.set(true);
  delete other;
}

TEST_F(CheckBoxes, TheLabelFollowsShowHideAlphaAndTheLabelProperty) {
  Controller::BoolParamMemory param(false);
  CheckBox* c = make("One", &param);
  UI::MultiText* label = c->getLabelWindow();
  EXPECT_EQ(label->getName(), String("CheckBox Box Label Text"));
  // Being a child of the root and not of the box, the label does not inherit the box's visibility
  // or alpha. The calls below check that each is passed on.
  EXPECT_EQ(label->getParent(), root);
  c->hide();
  EXPECT_FALSE(label->isVisible());
  c->show();
  EXPECT_TRUE(label->isVisible());
  c->setAlpha(77);
  EXPECT_EQ(label->getOwnAlpha(), 77);
  c->setProperty<String>("Label", String("One\nTwo"));
  EXPECT_EQ(label->getText(), String("One\nTwo"));
  EXPECT_EQ(label->getLineCount(), 2u);
  // Each line below the one before, not over it.
  ASSERT_EQ(label->getChildren().size(), 2u);
  EXPECT_GT(label->getChildren()[1]->getRect().top, label->getChildren()[0]->getRect().bottom);
  // With two lines the focus rectangle spans the label's rows less two at each end.
  const Rect focus = c->getFocusRect();
  EXPECT_EQ(focus.top, label->getFrameRect().top + 2);
  EXPECT_EQ(focus.bottom, label->getFrameRect().bottom - 2);
  // The parent may delete the label first.
  delete label;
  EXPECT_EQ(c->getLabelWindow(), nullptr);
  // With the label gone the box must accept a new text without touching the deleted window.
  c->setLabel("Three");
}

}  // namespace
