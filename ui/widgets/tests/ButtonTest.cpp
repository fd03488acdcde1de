/*
 * Drives a button subclass that counts its signals, sometimes by calling the mouse and key
 * handlers directly and sometimes by sending events through the frame. Direct calls take points
 * relative to the button, while frame events take window coordinates and also test hit testing and
 * focus. Tables cover the five modes plus values outside the enumeration, and later tests cover
 * modifiers, hit areas, disabling, double clicks, right clicks and commands. A click that waits
 * for a double click depends on a manual clock, which must exist before the events are sent and
 * needs an idle turn after each advance.
 */
#include "ui/widgets/Button.h"

#include <string>
#include <vector>

#include "ui/core/Frame.h"
#include "ui/core/KeyCodes.h"
#include "ui/core/UIClock.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace {

using UI::Button;
using UI::Point;

// Subscribes to the button's own signals in the constructor, so the counters start at zero and
// count from the first event. The bounds put it at 10,10 with a size of 20 by 20: frame coordinate
// 15,15 is the button's own 5,5.
class TestButton : public Button {
 public:
  TestButton(UI::Frame* frame, UI::Window* parent, Mode mode) : Button(frame, parent, "Test Button", mode) {
    clicked.connect(this, [this]() { ++clicks; });
    doubleClicked.connect(this, [this]() { ++doubleClicks; });
    alternateClicked.connect(this, [this]() { ++alternates; });
    optionClicked.connect(this, [this]() { ++optionClicks; });
    mouseDown.connect(this, [this]() { ++downs; });
    mouseUp.connect(this, [this]() { ++ups; });
    setBounds(10, 10, 20, 20);
  }
  void draw(UI::DrawContext&) override {}
  void onPressedChanged() override { ++pressedChanges; }
  // Records the point and then forwards to the base class, so the real press handling still runs.
  // This is how the position chosen by click() can be seen.
  bool onMouseLeftPress(const Point& pt, unsigned m) override {
    pressPoints.push_back(pt);
    return Button::onMouseLeftPress(pt, m);
  }
  // Records the command and reports it as handled without calling the base class, so a command
  // stops here.
  bool executeCommand(const String& id, void* data) override {
    commands.push_back(id.StdString());
    commandData = data;
    return true;
  }
  using Button::executeCommand;
  int clicks = 0, doubleClicks = 0, alternates = 0, optionClicks = 0, downs = 0, ups = 0, pressedChanges = 0;
  std::vector<Point> pressPoints;
  std::vector<std::string> commands;
  void* commandData = nullptr;
};

class Buttons : public widget_test::WidgetFixture {
 protected:
  // The button is handed out as a raw pointer under the root window. Loops that make one button
  // after another delete each themselves, so the next one does not share its place with a
  // leftover.
  TestButton* make(Button::Mode mode) { return new TestButton(frame, root, mode); }
  bool captured(Button* b) const { return frame->getCaptureWindow() == b; }
};

// One row holds the state expected after a press and again after the release. The mode is a plain
// int so that a row can carry a value that is no enumerator, such as 7.
struct ModeCase {
  int mode;
  bool pressConsumed, pressedAfterPress, capturedAfterPress;
  int clicksAfterPress;
  bool releaseConsumed, pressedAfterRelease;
  int clicksAfterRelease;
};

TEST_F(Buttons, EachModeTurnsAPressAndAReleaseInsideIntoItsStateAndClicks) {
  // A mode that takes the capture on the press consumes the release; the others let the release
  // pass. MODE_EMITONMOUSEPRESS clicks at once and never looks pressed, MODE_TOGGLEONMOUSEPRESS
  // flips and clicks at once, and MODE_TOGGLEONMOUSERELEASE does both only on the release. The
  // unknown mode 7 leaves everything alone.
  const ModeCase cases[] = {
      {Button::MODE_DEFAULT, true, true, true, 0, true, false, 1},
      {Button::MODE_STICKY, true, true, true, 0, true, true, 1},
      {Button::MODE_EMITONMOUSEPRESS, true, false, false, 1, false, false, 1},
      {Button::MODE_TOGGLEONMOUSEPRESS, true, true, false, 1, false, true, 1},
      {Button::MODE_TOGGLEONMOUSERELEASE, true, false, true, 0, true, true, 1},
      {7, false, false, false, 0, false, false, 0},
  };
  for (const ModeCase& c : cases) {
    SCOPED_TRACE(c.mode);
    TestButton* b = make(static_cast<Button::Mode>(c.mode));
    EXPECT_EQ(b->onMouseLeftPress(Point(5, 5), 0), c.pressConsumed);
    EXPECT_EQ(b->isPressed(), c.pressedAfterPress);
    EXPECT_EQ(captured(b), c.capturedAfterPress);
    EXPECT_EQ(b->clicks, c.clicksAfterPress);
    EXPECT_EQ(b->onMouseLeftRelease(Point(5, 5), 0), c.releaseConsumed);
    EXPECT_EQ(b->isPressed(), c.pressedAfterRelease);
    EXPECT_EQ(b->clicks, c.clicksAfterRelease);
    EXPECT_FALSE(captured(b));
    // Summing the counters checks in one line that a plain press leaks into none of the other
    // signals; counts cannot be negative, so none can cancel another.
    EXPECT_EQ(b->optionClicks + b->alternates + b->doubleClicks, 0);
    delete b;
  }
}

TEST_F(Buttons, DraggingOutReleasesTheLookAndAReleaseOutsideDoesNotClick) {
  // These two modes both hold the capture between press and release, which is what lets them
  // follow the pointer out and back in.
  for (int mode : {Button::MODE_DEFAULT, Button::MODE_TOGGLEONMOUSERELEASE}) {
    SCOPED_TRACE(mode);
    TestButton* b = make(static_cast<Button::Mode>(mode));
    ASSERT_TRUE(b->onMouseLeftPress(Point(5, 5), 0));
    // The move is consumed although 30 lies beyond the 20 pixel width, because the button still
    // has the capture.
    EXPECT_TRUE(b->onMouseMove(Point(30, 5), 0));
    EXPECT_FALSE(b->isPressed());
    // Coming back inside shows the pressed look again, even in MODE_TOGGLEONMOUSERELEASE, where
    // the press itself did not show it.
    EXPECT_TRUE(b->onMouseMove(Point(19, 19), 0));  // the last row and column are inside
    EXPECT_TRUE(b->isPressed());
    EXPECT_TRUE(b->onMouseMove(Point(20, 5), 0));
    EXPECT_FALSE(b->isPressed());
    EXPECT_TRUE(b->onMouseLeftRelease(Point(20, 5), 0));
    EXPECT_EQ(b->clicks, 0);
    delete b;
  }
  // Moves without the capture are left to others.
  TestButton* idle = make(Button::MODE_DEFAULT);
  EXPECT_FALSE(idle->onMouseMove(Point(5, 5), 0));
}

TEST_F(Buttons, ThroughTheFrameAPressAndReleaseClickOnce) {
  TestButton* b = make(Button::MODE_DEFAULT);
  // The frame has to find the button by its bounds here, so this also covers hit testing and the
  // focus change that come before the handler.
  EXPECT_TRUE(mouse(UI::MouseLeftDown, 15, 15));
  EXPECT_TRUE(b->isPressed());
  EXPECT_EQ(frame->getFocusWindow(), b);
  EXPECT_TRUE(mouse(UI::MouseLeftUp, 15, 15));
  EXPECT_EQ(b->clicks, 1);
  // One change for the press and one for the release; a redundant notification would make this
  // three.
  EXPECT_EQ(b->pressedChanges, 2);
}

TEST_F(Buttons, ASecondPressOnAStickyButtonChangesNothing) {
  TestButton* b = make(Button::MODE_STICKY);
  b->onMouseLeftPress(Point(5, 5), 0);
  b->onMouseLeftRelease(Point(5, 5), 0);
  ASSERT_TRUE(b->isPressed());
  // The press is consumed but takes no capture, since the button is already down. The release that
  // follows therefore belongs to nobody here and returns false.
  EXPECT_TRUE(b->onMouseLeftPress(Point(5, 5), 0));
  EXPECT_FALSE(captured(b));
  EXPECT_FALSE(b->onMouseLeftRelease(Point(5, 5), 0));
  EXPECT_EQ(b->clicks, 1);
  EXPECT_TRUE(b->isPressed());
}

TEST_F(Buttons, OptionPressOnlyReportsTheOptionClickButTakesFocus) {
  TestButton* b = make(Button::MODE_DEFAULT);
  b->emitMouseDownUp = true;
  // The modifiers argument of the press below stays 0, so the option state must come from the keys
  // set here and not from that argument.
  setModifierKeys(0x40);
  EXPECT_TRUE(b->onMouseLeftPress(Point(5, 5), 0));
  EXPECT_EQ(b->optionClicks, 1);
  EXPECT_FALSE(b->isPressed());
  EXPECT_FALSE(captured(b));
  // emitMouseDownUp is on, yet nothing is counted: an option press ends before the stage that
  // reports the mouse going down.
  EXPECT_EQ(b->downs, 0);
  EXPECT_EQ(frame->getFocusWindow(), b);

  // The modifier is still set, so this is an option press too. With takeFocusOnClick off, the
  // focus stays with the first button.
  TestButton* noFocus = make(Button::MODE_DEFAULT);
  noFocus->takeFocusOnClick = false;
  noFocus->onMouseLeftPress(Point(5, 5), 0);
  EXPECT_EQ(frame->getFocusWindow(), b);
}

TEST_F(Buttons, MouseDownAndUpAreReportedOnlyWhenAsked) {
  TestButton* b = make(Button::MODE_DEFAULT);
  b->onMouseLeftPress(Point(5, 5), 0);
  // Released outside on purpose, so that the silence comes from the unset flag and not from the
  // position; the same gesture is repeated below with the flag on.
  b->onMouseLeftRelease(Point(50, 5), 0);
  EXPECT_EQ(b->downs + b->ups, 0);
  b->emitMouseDownUp = true;
  b->onMouseLeftPress(Point(5, 5), 0);
  b->onMouseLeftRelease(Point(50, 5), 0);  // released outside: still an up
  EXPECT_EQ(b->downs, 1);
  EXPECT_EQ(b->ups, 1);
}

// One row gives the key, the button's settings before it and the results after key-down.
// startPressed matters for the sticky and toggling modes, whose answer depends on the state they
// start in.
struct KeyCase {
  int mode;
  unsigned key, modifiers;
  bool returnActivates, startPressed;
  bool consumed;
  int clicks, alternates;
  bool pressedAfter, keyHeldAfter;
};

TEST_F(Buttons, ActivationKeysByMode) {
  const unsigned kEnter = UI::KEY_NUMPAD_ENTER, kReturn = UI::KEY_RETURN, kShift = UI::EventFlagShift;
  // Return counts as an activation key only with returnKeyActivates, while the numpad Enter always
  // does in the known modes. Shift turns the click into the alternate click. A sticky button that
  // is already down consumes the key but neither clicks nor holds it, whereas a toggling one flips
  // back up and clicks. Mode 9 ignores the key altogether.
  const KeyCase cases[] = {
      {Button::MODE_DEFAULT, kEnter, 0, false, false, true, 1, 0, false, true},
      {Button::MODE_DEFAULT, kEnter, kShift, false, false, true, 0, 1, false, true},
      {Button::MODE_DEFAULT, kReturn, 0, false, false, false, 0, 0, false, false},
      {Button::MODE_DEFAULT, kReturn, 0, true, false, true, 1, 0, false, true},
      {Button::MODE_DEFAULT, 'A', 0, true, false, false, 0, 0, false, false},
      {Button::MODE_EMITONMOUSEPRESS, kEnter, 0, false, false, true, 1, 0, false, true},
      {Button::MODE_STICKY, kEnter, 0, false, false, true, 1, 0, true, true},
      {Button::MODE_STICKY, kEnter, 0, false, true, true, 0, 0, true, false},
      {Button::MODE_TOGGLEONMOUSEPRESS, kEnter, 0, false, false, true, 1, 0, true, true},
      {Button::MODE_TOGGLEONMOUSEPRESS, kEnter, 0, false, true, true, 1, 0, false, false},
      {Button::MODE_TOGGLEONMOUSERELEASE, kEnter, 0, false, false, true, 1, 0, true, true},
      {9, kEnter, 0, false, false, false, 0, 0, false, false},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " key " << c.key << " modifiers " << c.modifiers);
    TestButton* b = make(static_cast<Button::Mode>(c.mode));
    b->returnKeyActivates = c.returnActivates;
    // Sets the state without a click: the sticky row that starts pressed expects a count of 0 at
    // the end.
    if (c.startPressed) b->setPressed(true);
    EXPECT_EQ(b->onKeyDown(c.key, c.modifiers, false), c.consumed);
    EXPECT_EQ(b->clicks, c.clicks);
    EXPECT_EQ(b->alternates, c.alternates);
    EXPECT_EQ(b->isPressed(), c.pressedAfter);
    EXPECT_EQ(b->isKeyHeld(), c.keyHeldAfter);
    // Every key-up is consumed, also of keys ignored on key-down.
    EXPECT_TRUE(b->onKeyUp(c.key, 0));
    // The held key must be cleared by the key-up whether or not the key-down set it.
    EXPECT_FALSE(b->isKeyHeld());
    EXPECT_FALSE(b->onCharacter('a', 0, false));
    delete b;
  }
}

TEST_F(Buttons, HitRectEdgesAreInclusive) {
  TestButton* b = make(Button::MODE_DEFAULT);
  EXPECT_TRUE(b->hitTest(Point(19, 19)));
  EXPECT_FALSE(b->hitTest(Point(20, 0)));
  // Rect takes left, right, top and bottom, with both ends included, so this is a 10 by 10 area
  // within the 20 by 20 button.
  b->setHitRect(UI::Rect(0, 9, 0, 9));
  EXPECT_TRUE(b->hitTest(Point(9, 9)));
  EXPECT_FALSE(b->hitTest(Point(10, 0)));
  // 15,15 is inside the bounds but outside the hit rectangle, so the press handler has to check
  // the hit rectangle itself; this call does not pass through the frame.
  EXPECT_FALSE(b->onMouseLeftPress(Point(15, 15), 0));
  EXPECT_FALSE(b->isPressed());
}

TEST_F(Buttons, DisablingDimsTheButtonAndDropsTheHeldKey) {
  TestButton* b = make(Button::MODE_DEFAULT);
  // Holds a key down without its key-up, so that disabling has a held key to drop. Otherwise the
  // button would come back enabled with a key still marked as held.
  b->onKeyDown(UI::KEY_NUMPAD_ENTER, 0, false);
  ASSERT_TRUE(b->isKeyHeld());
  b->setEnabled(false);
  EXPECT_EQ(b->getGroupAlpha(), 135);
  EXPECT_FALSE(b->isKeyHeld());
  // Sent through the frame, the press is not consumed by anything: a disabled button lets it go by
  // and keeps its state.
  EXPECT_FALSE(mouse(UI::MouseLeftDown, 15, 15));
  EXPECT_FALSE(b->isPressed());
  b->setEnabled(true);
  EXPECT_EQ(b->getGroupAlpha(), 255);
}

TEST_F(Buttons, ClickPressesAndReleasesAtTheCentre) {
  TestButton* b = make(Button::MODE_DEFAULT);
  // Odd sizes have an exact middle pixel: of the columns 0 to 20 it is 10, and of the rows 0 to 10
  // it is 5.
  b->setBounds(0, 0, 21, 11);
  b->click();
  ASSERT_EQ(b->pressPoints.size(), 1u);
  EXPECT_EQ(b->pressPoints[0], Point(10, 5));
  EXPECT_EQ(b->clicks, 1);
}

TEST_F(Buttons, DoubleClickIsAPressUntilEnabled) {
  TestButton* b = make(Button::MODE_DEFAULT);
  // The return value is false although the button now looks pressed. A caller cannot take false to
  // mean that nothing happened.
  EXPECT_FALSE(b->onMouseLeftDoubleClick(Point(5, 5), 0));
  EXPECT_TRUE(b->isPressed());  // handled as a press
  b->onMouseLeftRelease(Point(5, 5), 0);
  EXPECT_EQ(b->doubleClicks, 0);

  b->doubleClickEnabled = true;
  EXPECT_TRUE(b->onMouseLeftDoubleClick(Point(5, 5), 0));
  EXPECT_EQ(b->doubleClicks, 1);
  EXPECT_TRUE(b->isPressed());
  EXPECT_TRUE(captured(b));
  EXPECT_TRUE(b->onMouseLeftRelease(Point(5, 5), 0));
  // The first click came from the release before double clicks were enabled, the second from the
  // release after the double click. Without clickWaitsForDoubleClick both signals are sent for the
  // same gesture.
  EXPECT_EQ(b->clicks, 2);
  EXPECT_FALSE(b->onMouseLeftDoubleClick(Point(40, 5), 0));
}

// A button whose click waits for a possible double click: each gesture
// through the frame emits either clicked or doubleClicked, never both.
TEST_F(Buttons, AWaitingClickAndADoubleClickAreExclusive) {
  struct Step {
    unsigned type;  // mouse event, or kWait for milliseconds and an idle turn
    int x, ms;
  };
  // Shares the type field with the mouse events, so it must differ from every event value used in
  // the steps.
  const unsigned kWait = 1000;
  struct Case {
    const char* name;
    std::vector<Step> steps;
    int clicks, doubleClicks;
  };
  // The waits of 499 and 500 ms pin the end of the interval: the click is sent when 500 ms have
  // passed, not before. The further 2000 ms check that it is sent once. A second press at x 25 is
  // still inside the button, which covers 10 to 29, but arrives as a plain press and so ends the
  // wait at once.
  const Case cases[] = {
      {"single click, interval not yet over",
       {{UI::MouseLeftDown, 15, 0}, {UI::MouseLeftUp, 15, 0}, {kWait, 0, 499}},
       0,
       0},
      {"single click, interval over",
       {{UI::MouseLeftDown, 15, 0}, {UI::MouseLeftUp, 15, 0}, {kWait, 0, 500}, {kWait, 0, 2000}},
       1,
       0},
      {"double click",
       {{UI::MouseLeftDown, 15, 0},
        {UI::MouseLeftUp, 15, 0},
        {kWait, 0, 200},
        {UI::MouseLeftDoubleClick, 15, 0},
        {UI::MouseLeftUp, 15, 0},
        {kWait, 0, 2000}},
       0,
       1},
      {"a plain second press sends the waiting click at once",
       {{UI::MouseLeftDown, 15, 0}, {UI::MouseLeftUp, 15, 0}, {kWait, 0, 100}, {UI::MouseLeftDown, 25, 0}},
       1,
       0},
      {"two separate clicks",
       {{UI::MouseLeftDown, 15, 0},
        {UI::MouseLeftUp, 15, 0},
        {kWait, 0, 100},
        {UI::MouseLeftDown, 25, 0},
        {UI::MouseLeftUp, 25, 0},
        {kWait, 0, 500}},
       2,
       0},
      {"release outside is no click",
       {{UI::MouseLeftDown, 15, 0}, {UI::MouseLeftUp, 60, 0}, {kWait, 0, 2000}},
       0,
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UI::ManualUIClock clock;
    // Taken before the button exists, so any timer the button starts shows up in the comparison
    // after it is deleted.
    const size_t timersBefore = frame->getTimerCount();
    TestButton* b = make(Button::MODE_DEFAULT);
    b->doubleClickEnabled = true;
    b->clickWaitsForDoubleClick = true;
    b->setProperty<String>("CommandID", String("Go"));
    for (const Step& s : c.steps) {
      if (s.type == kWait) {
        // The clock moves first and the idle turn follows, so the turn sees the new time; a
        // waiting click goes out during that turn.
        clock.advance(static_cast<uint32_t>(s.ms));
        frame->onIdle();
      } else {
        mouse(s.type, s.x, 15);
      }
    }
    EXPECT_EQ(b->clicks, c.clicks);
    EXPECT_EQ(b->doubleClicks, c.doubleClicks);
    EXPECT_EQ(b->commands.size(), static_cast<size_t>(c.clicks)) << "the command runs with the click";
    // In the first case the click is still waiting at this point, and in the fourth the mouse
    // button is still down. Deleting must end the wait in both.
    delete b;
    EXPECT_EQ(frame->getTimerCount(), timersBefore) << "no timer outlives the button";
  }
}

TEST_F(Buttons, AWaitingButtonStillClicksAtOnceByKeyAndWithoutDoubleClicks) {
  UI::ManualUIClock clock;
  TestButton* b = make(Button::MODE_DEFAULT);
  b->clickWaitsForDoubleClick = true;
  // clickWaitsForDoubleClick is set but doubleClickEnabled is not, so the release clicks at once,
  // with no idle turn or clock step.
  EXPECT_TRUE(mouse(UI::MouseLeftDown, 15, 15));
  EXPECT_TRUE(mouse(UI::MouseLeftUp, 15, 15));
  EXPECT_EQ(b->clicks, 1) << "without double clicks there is nothing to wait for";

  b->doubleClickEnabled = true;
  EXPECT_TRUE(b->onKeyDown(UI::KEY_NUMPAD_ENTER, 0, false));
  EXPECT_EQ(b->clicks, 2) << "keys click at once";
  b->click();
  EXPECT_EQ(b->clicks, 3) << "a made click does not wait";
  // Neither the key nor click() may leave a wait behind, or a late extra click would follow.
  EXPECT_FALSE(b->isClickPending());
}

TEST_F(Buttons, RightClickIsTheAlternateClickWhenEnabled) {
  TestButton* b = make(Button::MODE_STICKY);
  EXPECT_FALSE(b->onMouseRightPress(Point(5, 5), 0));
  b->rightClickEnabled = true;
  // Presses the sticky button first, so that the alternate click has a state to clear: it is
  // expected to be up after the right release.
  b->setPressed(true);
  EXPECT_TRUE(b->onMouseRightPress(Point(5, 5), 0));
  EXPECT_TRUE(b->isRightPressed());
  EXPECT_TRUE(captured(b));
  EXPECT_TRUE(b->onMouseRightRelease(Point(5, 5), 0));
  EXPECT_EQ(b->alternates, 1);
  EXPECT_FALSE(b->isPressed());
  EXPECT_FALSE(b->isRightPressed());
  // Released outside: no alternate click.
  b->onMouseRightPress(Point(5, 5), 0);
  b->onMouseRightRelease(Point(50, 5), 0);
  EXPECT_EQ(b->alternates, 1);
  EXPECT_EQ(b->clicks, 0);
}

TEST_F(Buttons, ClickRunsTheCommandIdBeforeTheSubscribers) {
  TestButton* b = make(Button::MODE_DEFAULT);
  b->click();
  EXPECT_TRUE(b->commands.empty());
  ASSERT_TRUE(b->setProperty<String>("CommandID", String("Open Preset")));
  std::vector<std::string> order;
  // The subscriber notes whether the command had already been recorded when it ran. Counting both
  // afterwards would not show their order.
  b->clicked.connect(b, [&order, b]() { order.push_back(b->commands.empty() ? "subscriber first" : "command first"); });
  b->click();
  ASSERT_EQ(b->commands.size(), 1u);
  EXPECT_EQ(b->commands[0], "Open Preset");
  // The command receives the button itself as its data, so a handler can tell which button sent
  // it.
  EXPECT_EQ(b->commandData, static_cast<void*>(b));
  ASSERT_EQ(order.size(), 1u);
  EXPECT_EQ(order[0], "command first");
  EXPECT_EQ(b->getTypeName(), String("Button"));
  EXPECT_FALSE(b->isAccessibilityIgnored());
}

}  // namespace
