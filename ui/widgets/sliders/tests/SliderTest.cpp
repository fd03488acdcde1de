/*
 * Drives UI::Slider through mouse, key, timer and automation calls and checks the position it
 * settles on and the signals it sends. Most tests build a 115-pixel slider, attach a SignalLog and
 * compare the logged strings, so the order of signals is tested as well as their number. Input
 * goes either through the frame, which also exercises capture and focus, or straight to a handler
 * of the slider. The inline editor is a global hook that tests replace with a lambda. Tests of
 * repeating steps use a clock moved by hand and call onIdle after each move, since the repeats run
 * from there.
 */
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "devtools/automation/TestAutomation.h"
#include "ui/core/UIClock.h"
#include "ui/widgets/InlineEdit.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/sliders/Slider.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace {

// Flags that travel with a mouse or key event. They are a different set from the masks on the next
// line, although kShift and kShiftKey share the value 0x10.
const unsigned kShift = 0x10, kCommand = 0x20;
// Masks for setModifierKeys, which sets the held keys apart from any event. A test that sets them
// sets 0 again afterwards, or later presses would still see the key as held.
const unsigned kOptionKey = 0x40, kControlKey = 0x08, kShiftKey = 0x10;

// Every signal of a slider, in the order they came.
struct SignalLog {
  // The connected lambdas keep a pointer to this log, so it must not be copied or moved, and the
  // slider must not signal once the log is gone. Loops that make a slider per case delete it while
  // its log is still in scope.
  explicit SignalLog(UI::Slider* s) {
    // Makes a handler for signals without arguments. It keeps only the pointer to the text, which
    // is enough because each caller passes a string literal.
    auto note = [this](const char* what) { return [this, what]() { events.push_back(what); }; };
    s->positionChanged.connect([this](unsigned p) { events.push_back("changed " + std::to_string(p)); });
    s->positionJumped.connect([this](unsigned p) { events.push_back("jumped " + std::to_string(p)); });
    s->fineStep.connect(
        [this](unsigned p, int k) { events.push_back("fine " + std::to_string(p) + " " + std::to_string(k)); });
    // The direction, the number and the repeat mark go into one string, so a first step "page up
    // 90" and a timed one "page up 90 repeat" are counted apart.
    s->pageStep.connect([this](bool up, int d, bool rep) {
      events.push_back(std::string("page ") + (up ? "up " : "down ") + std::to_string(d) + (rep ? " repeat" : ""));
    });
    // A step without a valid exponent is logged as "end": it asks for the end of the range, not
    // for a step of some size. The last argument is not logged.
    s->keyAdjust.connect([this](bool up, checked_value<unsigned> e, bool) {
      events.push_back(std::string("key ") + (up ? "up " : "down ") + (e.valid() ? std::to_string(e.get()) : "end"));
    });
    s->released.connect(note("released"));
    s->gestureBegin.connect(note("begin"));
    s->gestureEnd.connect(note("end"));
    s->doubleClicked.connect(note("double"));
    s->resetClicked.connect(note("reset"));
    s->editRequested.connect(note("edit request"));
    s->pressed.connect(note("pressed"));
    s->pressFinished.connect(note("finished"));
    s->textEntered.connect([this](const String& t) { events.push_back("text " + t.StdString()); });
  }
  // Compares whole strings, so counting "page up 90" does not include "page up 90 repeat".
  int count(const std::string& what) const {
    int n = 0;
    for (const std::string& e : events) n += e == what;
    return n;
  }
  std::vector<std::string> events;
};

class Sliders : public widget_test::WidgetFixture {
 protected:
  Sliders() { useTestFonts(); }
  // The editor is global and the lambdas set by tests capture their locals by reference. Putting
  // an empty one back keeps a later test from calling into a finished one.
  ~Sliders() override { UI::setInlineEditor(UI::InlineEditor()); }
  // A horizontal slider 115 x 20 at (0, 0): track 0..100.
  UI::Slider* horizontal(int width = 115) {
    UI::Slider* s = new UI::Slider(frame, root, "Test Slider", UI::OrientationHorizontal);
    s->setBounds(0, 0, width, 20);
    return s;
  }
};

TEST_F(Sliders, TheTrackIsTheWidthLessTheThumbAndKeepsTheThumbsFraction) {
  UI::Slider* s = horizontal();
  EXPECT_EQ(s->getTrackLength(), 100u);
  // A position is x - 14. For x = 3 that is -11, clamped to 0; for x = 200 it is 186, clamped to
  // 100.
  const struct {
    int x, clamped, unclamped;
  } points[] = {{14, 0, 0}, {64, 50, 50}, {114, 100, 100}, {3, 0, -11}, {200, 100, 186}};
  for (const auto& p : points) {
    EXPECT_EQ(s->positionFromPoint(UI::Point(p.x, 5), true), p.clamped) << p.x;
    EXPECT_EQ(s->positionFromPoint(UI::Point(p.x, 5), false), p.unclamped) << p.x;
  }
  s->setPosition(50);
  SignalLog log(s);
  // Widening to 215 gives a track of 215 - 15 = 200. The thumb stays at half of it, so position 50
  // of 100 becomes 100 of 200.
  s->setBounds(0, 0, 215, 20);
  EXPECT_EQ(s->getTrackLength(), 200u);
  EXPECT_EQ(s->getPosition(), 100u);
  s->setBounds(0, 0, 2, 20);
  EXPECT_EQ(s->getTrackLength(), 200u) << "a track under 3 pixels changes nothing";
  // A resize moves the thumb without a signal, so owners do not take a layout change for a change
  // of value.
  EXPECT_TRUE(log.events.empty());
}

TEST_F(Sliders, SetPositionClampsAndSignalsOnlyAChange) {
  UI::Slider* s = horizontal();
  SignalLog log(s);
  // 500 is clamped to 100 before it is compared with the current position. The next call then asks
  // for the position already held and sends nothing.
  s->setPosition(500);
  s->setPosition(100);
  EXPECT_EQ(s->getPosition(), 100u);
  EXPECT_EQ(log.events, std::vector<std::string>{"changed 100"});
}

TEST_F(Sliders, PressesLandOnTheNearestDetentAndTiesGoToTheLaterOne) {
  const struct {
    std::vector<int> detents;
    int position, expected;
  } cases[] = {{{10, 20, 30}, 15, 20}, {{10, 20, 30}, 24, 20}, {{10, 20, 30}, 26, 30}, {{70}, 3, 70}};
  for (const auto& c : cases) {
    UI::Slider* s = horizontal();
    s->detents = c.detents;
    s->moveToPoint(UI::Point(c.position + 14, 5));
    EXPECT_EQ(s->getPosition(), static_cast<unsigned>(c.expected)) << c.position;
    delete s;
  }
}

TEST_F(Sliders, AThumbPressDragsByTheGrabOffsetAndATrackPressJumps) {
  UI::Slider* s = horizontal();
  s->setPosition(50);
  SignalLog log(s);
  // The thumb covers the pointer positions 50 - 15 to 50 + 15.
  ASSERT_TRUE(mouse(UI::MouseLeftDown, 60, 5));
  // x = 60 is position 46, within 35 to 65, so the press takes hold of the thumb where it is. The
  // distance 50 - 46 = 4 is kept as the grab offset.
  EXPECT_EQ(s->getPosition(), 50u);
  EXPECT_EQ(frame->getCaptureWindow(), s);
  EXPECT_EQ(frame->getFocusWindow(), s);
  // x = 67 is position 53, and the grab offset of 4 makes it 57. Without the offset the thumb
  // would jump by 4 at the first move.
  mouse(UI::MouseMove, 67, 5);
  EXPECT_EQ(s->getPosition(), 57u);
  mouse(UI::MouseLeftUp, 67, 5);
  // "pressed" and "finished" both belong to the press and come before the drag moves anything. The
  // gesture encloses the rest: "begin" is first, and "end" follows "released".
  EXPECT_EQ(log.events, (std::vector<std::string>{"begin", "pressed", "finished", "changed 57", "jumped 57",
                                                  "released", "end"}));
  EXPECT_EQ(frame->getCaptureWindow(), nullptr);

  log.events.clear();
  // The thumb at 57 reaches to 72, so position 90 is bare track and the thumb is centred on the
  // pointer at once.
  mouse(UI::MouseLeftDown, 104, 5);  // position 90, off the thumb
  EXPECT_EQ(s->getPosition(), 90u);
  mouse(UI::MouseMove, 94, 5);
  EXPECT_EQ(s->getPosition(), 80u) << "grab offset 0";
  mouse(UI::MouseLeftUp, 94, 5);
  EXPECT_EQ(log.count("begin"), 1);
  EXPECT_EQ(log.count("end"), 1);
}

TEST_F(Sliders, CommandDragsReportFineStepsFromTheStartUnlessTheSliderHasDetents) {
  UI::Slider* s = horizontal();
  s->setPosition(50);
  SignalLog log(s);
  // x = 64 is position 50, the middle of the thumb, so the press neither moves it nor leaves a
  // grab offset.
  mouse(UI::MouseLeftDown, 64, 5);
  mouse(UI::MouseMove, 67, 5, kCommand);
  // Steps are measured from the start of the drag and not from the last move: 70 - 64 gives 6, not
  // 3. The thumb stays at 50 and the owner does the fine adjustment.
  mouse(UI::MouseMove, 70, 5, kCommand);
  EXPECT_EQ(s->getPosition(), 50u);
  mouse(UI::MouseLeftUp, 70, 5);
  EXPECT_EQ(log.count("fine 50 3"), 1);
  EXPECT_EQ(log.count("fine 50 6"), 1);

  // With detents the command flag has no effect on the drag. x = 71 is position 57, and the
  // nearest detent is 56.
  s->detents = {0, 50, 56, 100};
  mouse(UI::MouseLeftDown, 64, 5);
  mouse(UI::MouseMove, 71, 5, kCommand);
  EXPECT_EQ(s->getPosition(), 56u);
  mouse(UI::MouseLeftUp, 71, 5);
}

TEST_F(Sliders, OptionClicksResetWithoutMovingOrTakingTheFocus) {
  // Option alone resets. Shift added to it gives an ordinary press, and control added to both
  // resets again.
  const struct {
    unsigned keys, flags;
    bool reset;
  } cases[] = {{kOptionKey, 0, true},
               {kOptionKey | kShiftKey, kShift, false},
               {kOptionKey | kShiftKey | kControlKey, kShift, true},
               {0, 0, false}};
  for (const auto& c : cases) {
    UI::Slider* s = horizontal();
    // Clears the focus left by the case before, so that nullptr after a reset shows that the press
    // did not take it.
    frame->setFocus(nullptr);
    SignalLog log(s);
    setModifierKeys(c.keys);
    // The handler is called directly, with the held keys set around this call alone. The release
    // comes with no keys held and still has to finish a reset click properly.
    s->onMouseLeftPress(UI::Point(104, 5), c.flags);
    setModifierKeys(0);
    s->onMouseLeftRelease(UI::Point(104, 5), 0);
    EXPECT_EQ(log.count("reset"), c.reset ? 1 : 0) << c.keys;
    // On a reset the slider only signals and stays at 0, leaving the new value to its owner. An
    // ordinary press jumps to 104 - 14 = 90.
    EXPECT_EQ(s->getPosition(), c.reset ? 0u : 90u) << c.keys;
    EXPECT_EQ(frame->getFocusWindow(), c.reset ? nullptr : s) << c.keys;
    EXPECT_EQ(log.count("pressed"), 1);
    EXPECT_EQ(log.count("finished"), 1);
    delete s;
  }
}

TEST_F(Sliders, DoubleClicksResetOnTheTrackAndEditOnTheReadout) {
  UI::Slider* s = horizontal();
  s->layoutChildren();
  s->setReadoutText(String("1.5"));
  std::vector<std::string> edits;
  // Stands in for the user: it records the text the editor was opened with, types another and
  // returns true to accept it.
  UI::setInlineEditor([&edits](UI::InlineEdit& e) {
    edits.push_back(e.text.StdString());
    e.text = String("-2,5");
    return true;
  });
  SignalLog log(s);
  EXPECT_TRUE(s->onMouseLeftDoubleClick(UI::Point(14, 5), 0));
  EXPECT_EQ(log.count("double"), 1);
  const UI::Rect r = s->getReadoutRectHorizontal();
  ASSERT_FALSE(r.isEmpty());
  // One pixel inside the readout area, where a double click opens the editor instead of signalling
  // doubleClicked.
  EXPECT_TRUE(s->onMouseLeftDoubleClick(UI::Point(r.left + 1, r.top + 1), 0));
  EXPECT_EQ(edits, std::vector<std::string>{"1.5"});
  // The accepted text reaches the owner as typed, with the comma. The slider does not parse it.
  EXPECT_EQ(log.count("text -2,5"), 1);
  // With this off, a double click is handled as a press. The single "begin" counted below also
  // shows that the two double clicks before it opened no gesture.
  s->editOnDoubleClick = false;
  s->onMouseLeftDoubleClick(UI::Point(14, 5), 0);
  s->onMouseLeftRelease(UI::Point(14, 5), 0);
  EXPECT_EQ(log.count("double"), 1);
  EXPECT_EQ(log.count("begin"), 1) << "an ordinary press";
}

// An inline edit gives the slider the keyboard focus unless told not to;
// presses take it either way.
TEST_F(Sliders, AnInlineEditTakesTheFocusOnlyWhenAsked) {
  UI::setInlineEditor([](UI::InlineEdit&) { return true; });
  for (bool takes : {true, false}) {
    SCOPED_TRACE(takes);
    UI::Slider* s = horizontal();
    s->layoutChildren();
    // A second window holds the focus first, so that a slider that takes it can be told from one
    // that leaves it alone.
    UI::Window* other = new UI::Window(frame, root, "Other");
    frame->setFocus(other);
    s->takesFocusAfterEdit = takes;
    s->editInline();
    EXPECT_EQ(frame->getFocusWindow(), takes ? s : other);
    // Hands the focus back before the press; in the first round the edit has already given it to
    // the slider, and the press would prove nothing.
    frame->setFocus(other);
    ASSERT_TRUE(s->onMouseLeftPress(UI::Point(14, 5), 0));
    s->onMouseLeftRelease(UI::Point(14, 5), 0);
    EXPECT_EQ(frame->getFocusWindow(), s);
    delete other;
    delete s;
  }
}

// A skin without readout areas.
class BareSlider : public UI::Slider {
 public:
  using Slider::Slider;
  // A Rect is left, right, top, bottom with the last pixel included, so a right edge of -1 with a
  // left edge of 0 means empty.
  UI::Rect getReadoutRectHorizontal() override { return UI::Rect(0, -1, 0, -1); }
};

TEST_F(Sliders, F2EditsTheReadoutOrAsksTheOwnerWhenThereIsNone) {
  int editors = 0;
  // Counts the openings and returns false, as for an edit that was cancelled.
  UI::setInlineEditor([&editors](UI::InlineEdit&) {
    ++editors;
    return false;
  });
  UI::Slider* s = horizontal();
  s->layoutChildren();
  BareSlider* bare = new BareSlider(frame, root, "Bare", UI::OrientationHorizontal);
  bare->setBounds(0, 30, 115, 20);
  SignalLog log(bare);
  EXPECT_TRUE(s->onKeyDown(113, 0, false));
  EXPECT_EQ(editors, 1);
  // Without a readout area there is nowhere to put the editor, so the slider signals
  // editRequested. It still returns true, because the key was used.
  EXPECT_TRUE(bare->onKeyDown(4096, 0, false));
  EXPECT_EQ(log.count("edit request"), 1);
  EXPECT_EQ(editors, 1);
  // With option held the key is refused, so neither the count of edit requests nor that of editors
  // grows.
  setModifierKeys(kOptionKey);
  EXPECT_FALSE(bare->onKeyDown(113, 0, false));
  setModifierKeys(0);
  EXPECT_EQ(log.count("edit request"), 1);
}

TEST_F(Sliders, KeysGiveADirectionAndAStepExponent) {
  // The exponent is 1 for a plain step, 2 with shift and 0 with command; option with shift brings
  // it back to 1. Keys 33 and 34 give 2 with or without flags. Keys 36 and 35 go to an end and
  // change direction with the orientation: 36 is down on a horizontal slider and up on a vertical
  // one.
  const struct {
    unsigned key, flags, optionKeys;
    bool vertical;
    const char* expected;
  } cases[] = {{39, kShift, 0, false, "key up 2"},
               {39, kShift, kOptionKey, false, "key up 1"},
               {39, kCommand, 0, false, "key up 0"},
               {33, kShift | kCommand, 0, false, "key up 2"},
               {34, 0, 0, false, "key down 2"},
               {40, 0, 0, false, "key down 1"},
               {36, 0, 0, false, "key down end"},
               {36, 0, 0, true, "key up end"},
               {35, 0, 0, false, "key up end"},
               {35, 0, 0, true, "key down end"}};
  for (const auto& c : cases) {
    UI::Slider* s = new UI::Slider(frame, root, "Keys", c.vertical ? UI::OrientationVertical : UI::OrientationHorizontal);
    SignalLog log(s);
    setModifierKeys(c.optionKeys);
    EXPECT_TRUE(s->onKeyDown(c.key, c.flags, false));
    setModifierKeys(0);
    // The whole log is compared, so the key must send this one signal and no "changed": the slider
    // reports the step and the owner applies it.
    EXPECT_EQ(log.events, std::vector<std::string>{c.expected}) << c.key << " " << c.flags;
    delete s;
  }
  UI::Slider* s = horizontal();
  EXPECT_FALSE(s->onKeyDown(65, 0, false));
  int ends = 0;
  // SignalLog does not record this signal, so it is counted here. The key release sends it even
  // though no accepted key press came before on this slider.
  s->keyAdjustEnd.connect([&ends]() { ++ends; });
  EXPECT_TRUE(s->onKeyUp(39, 0));
  EXPECT_EQ(ends, 1);
}

TEST_F(Sliders, TheInlineEditorTakesOnlyDigitsSignsAndSeparators) {
  const std::vector<char>& rejected = UI::Slider::rejectedEditCharacters();
  // Plain char may be signed, so characters above 0x7F would be negative and never match. Both
  // sides are compared as unsigned char.
  auto refused = [&rejected](unsigned char c) {
    for (char r : rejected)
      if (static_cast<unsigned char>(r) == c) return true;
    return false;
  };
  // The plus sign and the exponent letter are refused too, so a number like 1e+5 cannot be typed.
  for (unsigned char c : std::string("abcxyzEe +/*()%\t\r\n")) EXPECT_TRUE(refused(c)) << c;
  for (unsigned char c : std::string("-1,52.250123456789")) EXPECT_FALSE(refused(c)) << c;
  // Latin-1: letters, the no-break space and the multiplication sign are
  // refused; superscript digits and fractions are numbers.
  for (unsigned c : {0xA0u, 0xC9u, 0xD7u, 0xE9u, 0xF7u, 0xB0u}) EXPECT_TRUE(refused(static_cast<unsigned char>(c))) << c;
  // The list is not a list of all that is no number: the control characters 0x7F and 0x01 are left
  // out of it, while tab and the line ends above are in it.
  for (unsigned c : {0xB2u, 0xB9u, 0xBDu, 0x7Fu, 0x01u}) EXPECT_FALSE(refused(static_cast<unsigned char>(c))) << c;

  UI::Slider* s = horizontal();
  s->layoutChildren();
  std::vector<char> given;
  UI::setInlineEditor([&given](UI::InlineEdit& e) {
    // Copied out, because the edit is only at hand during this call.
    given = e.rejected;
    return false;
  });
  s->editInline();
  EXPECT_EQ(given, rejected);
}

TEST_F(Sliders, DisabledSlidersDrawAtAGroupAlphaOf120) {
  UI::Slider* s = horizontal();
  s->setEnabled(false);
  EXPECT_EQ(s->getGroupAlpha(), 120);
  s->setEnabled(true);
  EXPECT_EQ(s->getGroupAlpha(), 255);
}

TEST_F(Sliders, TheReadoutStandsBesideTheSliderInTheSlidersParent) {
  UI::Window* panel = new UI::Window(frame, root, "Panel");
  panel->setBounds(20, 30, 300, 100);
  UI::Slider* s = new UI::Slider(frame, panel, "Gain", UI::OrientationHorizontal);
  s->setBounds(10, 10, 115, 20);
  UI::Text* readout = s->getReadout();
  ASSERT_EQ(readout->getParent(), panel);
  EXPECT_EQ(readout->getName(), String("Gain Readout Text"));
  s->setReadoutText(String("12.0"));
  // Places are in the panel's coordinates, so the panel's own offset of 20, 30 does not appear.
  // The readout starts 5 pixels after the slider's right end, at 130.
  EXPECT_EQ(readout->getRect().left, 10 + 115 + 5);
  // Centred on the middle of the slider: its top 10 plus half its height of 20.
  EXPECT_EQ(readout->getRect().top, 10 + 10 - readout->getHeight() / 2);
  // A height of 0 means no readout. It takes effect at the next layout, which is why
  // layoutChildren follows.
  s->readoutHeightHorizontal = 0;
  s->layoutChildren();
  EXPECT_FALSE(readout->isVisible());
  // The readout is a child of the panel and not of the slider, so it does not go with the slider's
  // own children. It is looked up by name afterwards because the pointer is no longer valid.
  delete s;
  EXPECT_EQ(panel->findChild(String("Gain Readout Text")), nullptr) << "the slider deletes its readout";
}

// Whatever ends a press (a release, another window taking the capture,
// hiding, disabling, destruction), the gesture it opened ends exactly once.
TEST_F(Sliders, EveryDragGestureEndsExactlyOnce) {
  UI::Window* other = new UI::Window(frame, root, "Other");
  const char* const endings[] = {"release", "capture taken", "focus moved", "hidden", "disabled", "destroyed"};
  for (const char* ending : endings) {
    UI::Slider* s = horizontal();
    // Plain locals and not a log on the slider, so they can still be read after the case that
    // deletes it.
    int begins = 0, ends = 0, releases = 0;
    s->gestureBegin.connect([&begins]() { ++begins; });
    s->gestureEnd.connect([&ends]() { ++ends; });
    s->released.connect([&releases]() { ++releases; });
    mouse(UI::MouseLeftDown, 64, 5);
    const std::string e(ending);
    if (e == "release") mouse(UI::MouseLeftUp, 64, 5);
    if (e == "capture taken") frame->setMouseCapture(other);
    if (e == "focus moved") frame->setFocus(other);
    if (e == "hidden") s->hide();
    if (e == "disabled") s->setEnabled(false);
    if (e == "destroyed") delete s;
    EXPECT_EQ(begins, 1) << ending;
    EXPECT_EQ(ends, 1) << ending;
    EXPECT_EQ(releases, 1) << ending;
    if (e != "destroyed") {
      // The late release is sent through the frame and also straight to the slider, which need not
      // get it from the frame once the capture is gone.
      mouse(UI::MouseLeftUp, 64, 5);
      s->onMouseLeftRelease(UI::Point(64, 5), 0);
      EXPECT_EQ(ends, 1) << ending << ": a later release ends nothing";
      delete s;
    }
    // The capture may still belong to the other window, as in "capture taken", and would keep the
    // next press from the new slider.
    frame->clearMouseCapture();
  }
}

class HostedSliders : public widget_test::HostedFixture {};

TEST_F(HostedSliders, PageModeStepsAtOnceAfterHalfASecondAndThenEveryTenth) {
  // Time stands still at 10000 until advance is called, so the delays below are exact to the unit.
  UI::ManualUIClock clock(10000);
  UI::Slider* s = new UI::Slider(frame, root, "Test Slider", UI::OrientationHorizontal);
  s->setBounds(0, 0, 115, 20);
  s->pageMode = true;
  s->setPosition(10);
  SignalLog log(s);
  // Repeats come from onIdle without a mouse event, so the platform's pointer is put where the
  // press is. The frame starts at 100, 200 on the screen.
  platform().setMouseScreenPosition(UI::Point(100 + 104, 200 + 5));
  frame->handleMouseEvent(UI::MouseLeftDown, UI::Point(104, 5), 0, 0);
  EXPECT_EQ(s->getPosition(), 10u) << "the thumb stays";
  // The number is the position under the pointer, 104 - 14 = 90, and not the distance of 80 from
  // the thumb at 10.
  EXPECT_EQ(log.count("page up 90"), 1);
  // The first repeat is due at 500: nothing at 499, one step with the next unit. After that each
  // 100 gives one more, so three rounds bring the count to 4.
  clock.advance(499);
  frame->onIdle();
  EXPECT_EQ(log.count("page up 90 repeat"), 0);
  clock.advance(1);
  frame->onIdle();
  EXPECT_EQ(log.count("page up 90 repeat"), 1);
  for (int i = 0; i < 3; ++i) {
    clock.advance(100);
    frame->onIdle();
  }
  EXPECT_EQ(log.count("page up 90 repeat"), 4);
  frame->handleMouseEvent(UI::MouseLeftUp, UI::Point(104, 5), 0, 0);
  // The release must remove the timer as well as stop the steps, or it would go on firing for a
  // slider nobody holds.
  EXPECT_EQ(frame->getTimerCount(), 0u);
  clock.advance(1000);
  frame->onIdle();
  EXPECT_EQ(log.count("page up 90 repeat"), 4);
}

}  // namespace

namespace {

// A skin with arrows at both ends of a 100-pixel track.
class ArrowSlider : public UI::Slider {
 public:
  using Slider::Slider;
  UI::Rect getLowArrowRect() override { return UI::Rect(0, 9, 0, getHeight() - 1); }
  UI::Rect getHighArrowRect() override { return UI::Rect(getWidth() - 10, getWidth() - 1, 0, getHeight() - 1); }
  // For a width of 135 the track is 10 to 124, which is 115 pixels, less the thumb 100. The high
  // arrow covers 125 to 134.
  UI::Rect getTrackRect() override { return UI::Rect(10, getWidth() - 11, 0, getHeight() - 1); }
};

TEST_F(HostedSliders, ArrowsStepAtOnceAndRepeatWhileHeld) {
  UI::ManualUIClock clock(10000);
  ArrowSlider* s = new ArrowSlider(frame, root, "Arrows", UI::OrientationHorizontal);
  s->setBounds(0, 0, 135, 20);
  ASSERT_EQ(s->getTrackLength(), 100u);
  std::vector<std::string> steps;
  s->arrowStep.connect([&steps](bool up, int, bool repeat) {
    steps.push_back(std::string(up ? "up" : "down") + (repeat ? " repeat" : ""));
  });
  int begins = 0, ends = 0;
  s->gestureBegin.connect([&begins]() { ++begins; });
  s->gestureEnd.connect([&ends]() { ++ends; });
  platform().setMouseScreenPosition(UI::Point(100 + 130, 200 + 5));
  // x = 130 lies in the high arrow. The first step comes with the press itself, while the state is
  // already ArrowDelay, waiting for the repeats.
  frame->handleMouseEvent(UI::MouseLeftDown, UI::Point(130, 5), 0, 0);
  EXPECT_EQ(s->getDragState(), UI::Slider::ArrowDelay);
  clock.advance(500);
  frame->onIdle();
  clock.advance(100);
  frame->onIdle();
  EXPECT_EQ(s->getDragState(), UI::Slider::ArrowRepeat);
  frame->handleMouseEvent(UI::MouseLeftUp, UI::Point(130, 5), 0, 0);
  EXPECT_EQ(steps, (std::vector<std::string>{"up", "up repeat", "up repeat"}));
  // Holding an arrow is one gesture however many steps it makes, so an owner can treat the steps
  // as a single change.
  EXPECT_EQ(begins, 1);
  EXPECT_EQ(ends, 1);
  EXPECT_EQ(frame->getTimerCount(), 0u);
  EXPECT_EQ(s->getPosition(), 0u) << "the owner moves the value, not the slider";
}

}  // namespace

namespace {

TEST_F(Sliders, RightPressesJumpOnlyWhenAsked) {
  UI::Slider* s = horizontal();
  int rights = 0;
  s->rightPressed.connect([&rights]() { ++rights; });
  // rightPressed is sent even when the press is not used and false is returned; the count of 2 at
  // the end includes this one.
  EXPECT_FALSE(s->onMouseRightPress(UI::Point(64, 5), 0));
  EXPECT_EQ(s->getPosition(), 0u);
  s->rightPressJumps = true;
  EXPECT_TRUE(s->onMouseRightPress(UI::Point(64, 5), 0));
  EXPECT_EQ(s->getPosition(), 50u);
  EXPECT_EQ(rights, 2);
}

// The readout area and the inline editor of both orientations, with a
// readout 14 pixels high.
TEST_F(Sliders, ReadoutAndEditorPlacesFollowTheOrientation) {
  UI::Window* panel = new UI::Window(frame, root, "Panel");
  panel->setBounds(100, 50, 250, 200);
  UI::Slider* v = new UI::Slider(frame, panel, "V", UI::OrientationVertical);
  v->readoutHeightVertical = 14;
  v->setBounds(40, 10, 20, 115);
  v->setReadoutText(String("-12.5"));
  const UI::Text* t = v->getReadout();
  // The size depends on the font, so the expected places are worked out from the measured text.
  const int tw = t->getWidth(), th = t->getHeight();
  const UI::Rect r = v->getReadoutRectVertical();
  // 30 pixels wide and centred on the 20-pixel slider, so it sticks out by 5 on each side: -5 to
  // 24. It starts right below the slider at 115 and is 14 high. Areas are relative to the slider,
  // the text's own rectangle to the panel.
  EXPECT_EQ(r, UI::Rect(-5, 24, 115, 128));
  EXPECT_TRUE(v->getReadoutRectHorizontal().isEmpty());
  // Centred in the area less 2 pixels, but never left of the slider's own left edge, which max(0,
  // ...) stands for.
  EXPECT_EQ(t->getRect().left, 40 + std::max(0, -5 + (30 - tw) / 2 - 2));
  EXPECT_EQ(t->getRect().top, 10 + 115 + (14 - th) / 2);
  std::pair<int, UI::Point> editor = v->getInlineEditorPlacement();
  // The first value is the editor's width and the second its centre, here 9, 121 relative to the
  // slider.
  EXPECT_EQ(editor.first, 30);
  EXPECT_EQ(editor.second, UI::Point(-5 - 1 + 15, 115 - 1 + 7));
  v->setReadoutPlacement(0);
  // With placement 0 the text may start left of the slider, but its right edge stops at 24, the
  // last pixel of the area.
  EXPECT_EQ(t->getRect().left, 40 + std::min(-5 + (30 - tw) / 2 + 1, 24 - tw + 1));
  EXPECT_EQ(v->getInlineEditorPlacement().second.x, -5 + 4 + 15);

  UI::Slider* h = new UI::Slider(frame, panel, "H", UI::OrientationHorizontal);
  h->readoutHeightHorizontal = 14;
  h->setBounds(10, 150, 115, 20);
  // The area starts 5 pixels after the slider and is 50 wide. Its 14 rows are centred in the
  // height of 20, which leaves 3 above and 3 below.
  EXPECT_EQ(h->getReadoutRectHorizontal(), UI::Rect(120, 169, 3, 16));
  editor = h->getInlineEditorPlacement();
  EXPECT_EQ(editor.first, 50 + 2 - 14);
  EXPECT_EQ(editor.second, UI::Point((115 - 2 - 50 + 14 + 5) + 19 - 3, (20 - 14 + 0) + 7));
  // Frame coordinates reach the platform's editor.
  UI::Point centre;
  UI::setInlineEditor([&centre](UI::InlineEdit& e) {
    centre = e.centre;
    return false;
  });
  h->editInline();
  // The panel at 100, 50 and the slider at 10, 150 in it add up to 110, 200. The centre of 98, 13
  // becomes 208, 213.
  EXPECT_EQ(centre, editor.second + UI::Point(110, 200));
  EXPECT_EQ(h->getFocusRect(), UI::Rect(110, 224, 200, 219));
}

class AutomatedSlider : public UI::Slider {
 public:
  using Slider::Slider;
  // Gives the value back as x and a fixed y, so the answer shows both that the argument was read
  // and that this override was asked.
  UI::Point getMouseCoordForValue(float v) override { return UI::Point(static_cast<int>(v), 7); }
  float getAutomationValue() override { return 0.25f; }
};


TEST_F(Sliders, AutomationAsksThePointOfAValueAndTheValue) {
  AutomatedSlider* s = new AutomatedSlider(frame, root, "Auto", UI::OrientationHorizontal);
  TestAutomation::Request args;
  // Arguments arrive as text; "42" has to be turned into a float before the slider is asked for
  // its point.
  args.set("fValue", std::string("42"));
  TestAutomation::Response results;
  EXPECT_TRUE(s->handleAutomationRequest(String("GetMouseCoordFromValue"), args, results));
  EXPECT_EQ(results.getInt("x"), 42);
  EXPECT_EQ(results.getInt("y"), 7);
  EXPECT_TRUE(s->handleAutomationRequest(String("GetValue"), args, results));
  // 0.25 has an exact binary form, so an exact comparison holds even if the value travels as text.
  EXPECT_EQ(results.getFloat("fValue"), 0.25f);
}

}  // namespace
