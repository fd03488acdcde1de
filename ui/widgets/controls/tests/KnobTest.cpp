/*
 * Sends presses, moves, wheel notches and keys straight to a knob's handlers and checks what comes
 * out: the parameter's value, the undo texts and the calls that open and close a gesture. An event
 * becomes a position, the position becomes the parameter's value, and the value comes back as
 * readout text. The fixture builds the knob and records its signals, while the tests declare the
 * counting parameter themselves, before the knob that is given a pointer to it. Undo texts appear
 * only once the "UndoPrefix" property is set, so tests that count them set it first.
 */
#include "ui/widgets/controls/Knob.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "TsBase/Util/Pasteboard.h"
#include "controller/ParamMemory.h"
#include "ui/core/Frame.h"
#include "ui/core/KeyCodes.h"
#include "ui/widgets/InlineEdit.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace {

using UI::Knob;
using UI::Point;

constexpr float kPi = 3.14159265f;

// Counts the gestures and can tell whether one is open.
class CountingFloat : public Controller::FloatParamMemory {
 public:
  CountingFloat(float initial, value_range<float> range) : FloatParamMemory(String(""), initial, range) {}
  // The counts are of calls, not of open gestures: begins at 2 with ends at 1 means that one is
  // still open. `grabbed`, which the tests also read, is not touched by these two overrides.
  void beginGrab() override { ++begins; }
  void endGrab() override { ++ends; }
  // The parameter would refuse them; no control may try.
  void set(const float& value) override {
    // The check comes before the base sees the value, because the base may clamp it. A bad write
    // then fails the test even where the stored value would look right afterwards.
    EXPECT_TRUE(std::isfinite(value)) << "the knob wrote " << value;
    FloatParamMemory::set(value);
  }
  int begins = 0, ends = 0;
};

// Every knob made here appends to the same two vectors, so a test that counts entries inside a
// loop clears them first.
class Knobs : public widget_test::WidgetFixture {
 protected:
  Knobs() { useTestFonts(); }
  // The inline editor is installed by a free function and not per knob, and an editor set by a
  // test may capture that test's locals by reference. Resetting it here keeps a later test from
  // calling into locals that are gone.
  ~Knobs() override { UI::setInlineEditor(UI::InlineEditor()); }
  // The size of 100 by 40 is what the geometry expectations are worked from: radius 16, disc
  // centre (25, 20) and a label strip that starts at x = 32.
  Knob* make(Controller::FloatParam* param, int decimals = 2) {
    auto* k = new Knob(frame, root, "Gain Knob", String("Gain"), param, decimals);
    k->setBounds(0, 0, 100, 40);
    k->getUndoStepSignal().connect(k, [this](const String& s) { undo.push_back(s.StdString()); });
    k->userPositionChanged.connect(k, [this](int p) { moves.push_back(p); });
    return k;
  }
  std::vector<std::string> undo;
  std::vector<int> moves;
};

TEST_F(Knobs, GeometryAndAnglesOfTheInitialRanges) {
  CountingFloat param(0.0f, value_range<float>(0.0f, 1.0f));
  Knob* k = make(&param);
  EXPECT_EQ(16, k->knobRadius());
  EXPECT_EQ(6u, k->pointerDotSize());  // a dot of radius 3
  EXPECT_EQ(1, k->getPosition());
  // The pointer sweeps 270 degrees, from 225 at the first position down to -45 at the last.
  // Position 10000 is 9999 / 19999 of the way, so it lies at 225 - 134.993 = 90.007 degrees, which
  // is why the third check has a wider tolerance.
  EXPECT_NEAR(225.0f, k->positionToAngle(1) * 180.0f / kPi, 1e-3f);
  EXPECT_NEAR(-45.0f, k->positionToAngle(20000) * 180.0f / kPi, 1e-3f);
  EXPECT_NEAR(90.0f, k->positionToAngle(10000) * 180.0f / kPi, 0.01f);
  // -1 radian is about -57 degrees, beyond the last position's -45, and 4 radians are about 229,
  // beyond the first's 225. Such angles stop at the end they passed and do not wrap round.
  EXPECT_EQ(20000, k->angleToPosition(-1.0f));
  EXPECT_EQ(1, k->angleToPosition(4.0f));
  EXPECT_EQ(String("Gain Knob Readout Text"), k->getReadout()->getName());
  EXPECT_EQ(String("Gain Knob Label"), k->getLabel()->getName());
  EXPECT_EQ(String("Gain Knob Unit"), k->getUnit()->getName());
  EXPECT_EQ(String("0.00"), k->getReadout()->getText());
  // The label is centred in the strip right of the disc, its bottom 2 above the knob's.
  const UI::Rect label = k->getLabel()->getRect();
  EXPECT_EQ(40 - 2, label.bottom + 1);
  // The strip is 100 - 32 = 68 wide and half of what the label leaves over goes before it. The
  // floor matters for odd remainders: a label 29 wide would start at 19.5 + 32 = 51.5, so at 51.
  EXPECT_EQ(static_cast<int>(std::floor((100 - 32 - k->getLabel()->getWidth()) * 0.5 + 32)), label.left);
  param.set(1.0f);
  EXPECT_TRUE(matchesGolden(render(k), "knob"));
  // The disc of radius 16 around (25, 20), in a fill that stands out.
  k->fillColor = 0xFF0000FFu;
  const golden::Pixels px = render(k, 0xFF000000u);
  // These points are 14 from the centre and the next ones 18, two pixels to either side of the
  // radius, so smoothing at the edge cannot change them. The parameter's value of 1 turns the
  // pointer to the lower right, where nothing is sampled.
  for (const Point& inside : {Point(25, 20), Point(25, 20 - 14), Point(25 - 14, 20), Point(25, 20 + 14)})
    EXPECT_EQ(0xFF0000FFu, px.at(inside.x, inside.y)) << inside.x << "," << inside.y;
  for (const Point& outside : {Point(25, 20 - 18), Point(25 - 18, 20), Point(25, 20 + 18)})
    EXPECT_EQ(0xFF000000u, px.at(outside.x, outside.y)) << outside.x << "," << outside.y;
}

TEST_F(Knobs, DragsMoveAHundredthOfTheRangePerPixelAsOneGesture) {
  struct Case {
    const char* what;
    value_range<int> positions;
    std::vector<Point> path;  // after the press at (50, 200)
    unsigned flags;
    int expected;
  };
  // One pixel is a hundredth of the span. For {1, 20000} that is 199.99 positions, so 100 pixels
  // up lead from 1 to 20000; with Command they give 1 + 1999.9 = 2000.9, rounded to 2001. For {0,
  // 10} a pixel is 0.1, which rounds back to 0 at every move, so three single-pixel moves get
  // nowhere.
  const Case cases[] = {
      {"100 pixels up from the first reach the last", {1, 20000}, {Point(50, 150), Point(50, 100)}, 0, 20000},
      {"with Command a tenth of the range", {1, 20000}, {Point(50, 100)}, UI::EventFlagCommand, 2001},
      {"sideways changes nothing", {1, 20000}, {Point(10, 200), Point(90, 200)}, 0, 1},
      {"fractions below half a step are dropped at every move", {0, 10}, {Point(50, 199), Point(50, 198), Point(50, 197)},
       0, 0},
      {"a right-button drag does nothing", {1, 20000}, {Point(50, 100)}, UI::EventFlagRightButton, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CountingFloat param(0.0f, value_range<float>(0.0f, 1.0f));
    Knob* k = make(&param);
    k->setProperty<String>("UndoPrefix", String("Gain"));
    k->setPositionRange(c.positions);
    undo.clear();
    EXPECT_TRUE(k->onMouseLeftPress(Point(50, 200), 0));
    EXPECT_TRUE(k->isDragging());
    EXPECT_EQ(k, frame->getCaptureWindow());
    for (const Point& p : c.path) EXPECT_TRUE(k->onMouseMove(p, c.flags));
    EXPECT_EQ(c.expected, k->getPosition());
    EXPECT_TRUE(k->onMouseLeftRelease(c.path.back(), 0));
    EXPECT_FALSE(k->isDragging());
    EXPECT_EQ(1, param.begins);
    EXPECT_EQ(1, param.ends);
    // The gesture is opened and closed even when nothing moved, but it leaves an undo text only if
    // the position ended away from where it began, which is the first position in these cases.
    EXPECT_EQ(c.expected != c.positions.min ? 1u : 0u, undo.size());
    EXPECT_FALSE(k->onMouseMove(Point(50, 0), 0));
    delete k;
  }
}

TEST_F(Knobs, WheelAndKeysStepByTheRangeAndTheModifiers) {
  struct Case {
    const char* what;
    bool wheel;
    unsigned key;
    int delta;
    unsigned flags;
    int from, expected;
  };
  // Steps are fractions of the span of 19999: 2.5 percent for a wheel notch of 120 (499.98, so
  // 10000 becomes 10500), 1 percent for an arrow and 10 percent for a page key. Shift multiplies
  // the step by ten and Command divides it by ten, so Shift with Page Up crosses the whole range.
  const Case cases[] = {
      {"notch up", true, 0, 120, 0, 10000, 10500},
      {"notch up with Shift", true, 0, 120, UI::EventFlagShift, 10000, 15000},
      {"notch up with Command", true, 0, 120, UI::EventFlagCommand, 10000, 10050},
      {"notch down at the first position", true, 0, -120, 0, 1, 1},
      {"Up", false, UI::KEY_UP, 0, 0, 10000, 10200},
      {"Left", false, UI::KEY_LEFT, 0, 0, 10000, 9800},
      {"Page Up", false, UI::KEY_PAGEUP, 0, 0, 10000, 12000},
      {"Shift Page Up", false, UI::KEY_PAGEUP, 0, UI::EventFlagShift, 1, 20000},
      {"Command Up", false, UI::KEY_UP, 0, UI::EventFlagCommand, 10000, 10020},
      {"Home is the last", false, UI::KEY_HOME, 0, 0, 10000, 20000},
      {"End is the first", false, UI::KEY_END, 0, 0, 10000, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // With this range a value v sits at position v + 1, so setting from - 1 puts the knob exactly
    // on the starting position. The assertion confirms that before any step is taken.
    CountingFloat param(0.0f, value_range<float>(0.0f, 19999.0f));
    Knob* k = make(&param, 0);
    k->setProperty<String>("UndoPrefix", String("Gain"));
    param.set(static_cast<float>(c.from - 1));
    ASSERT_EQ(c.from, k->getPosition());
    undo.clear();
    moves.clear();
    param.begins = param.ends = 0;
    if (c.wheel) {
      EXPECT_TRUE(k->onMouseWheel(Point(5, 5), c.delta, c.flags));
      EXPECT_EQ(1u, undo.size()) << "every wheel event names its step";
    } else {
      EXPECT_TRUE(k->onKeyDown(c.key, c.flags, false));
      EXPECT_TRUE(k->isKeyGestureActive());
      EXPECT_TRUE(k->onKeyUp(c.key, c.flags));
      EXPECT_FALSE(k->isKeyGestureActive());
      EXPECT_EQ(1, param.begins) << "the step belongs to the key's one gesture";
      EXPECT_EQ(1, param.ends);
      EXPECT_EQ(c.expected != c.from ? 1u : 0u, undo.size());
      const bool homeOrEnd = c.key == UI::KEY_HOME || c.key == UI::KEY_END;
      // Home and End change the position without emitting userPositionChanged, while an arrow or
      // page key that moves the knob emits it once.
      EXPECT_EQ(homeOrEnd || c.expected == c.from ? 0u : 1u, moves.size());
    }
    EXPECT_EQ(c.expected, k->getPosition());
    delete k;
  }
}

// The parameter lives outside the knob, so its counts can still be read after an interruption that
// deletes the knob. That is how the test sees that destruction closes an open gesture too.
TEST_F(Knobs, EveryOpenedGestureClosesOnceWhateverEndsIt) {
  struct Case {
    const char* what;
    bool drag;
    std::function<void(Knob*)> interrupt;
  };
  UI::Window* other = new UI::Window(frame, root, "Other");
  other->setBounds(200, 0, 10, 10);
  const Case cases[] = {
      {"key held while the focus moves", false, [&](Knob*) { frame->setFocus(other); }},
      {"key held while hidden", false, [](Knob* k) { k->hide(); }},
      {"drag while disabled", true, [](Knob* k) { k->setEnabled(false); }},
      {"drag while hidden", true, [](Knob* k) { k->hide(); }},
      {"drag whose capture goes elsewhere", true, [&](Knob*) { frame->setMouseCapture(other); }},
      {"drag whose capture is cleared", true,
       [&](Knob* k) {
         // A further move follows before the counts are read, so this case only asks that the
         // gesture is closed by the time the next mouse event has been handled.
         frame->clearMouseCapture();
         k->onMouseMove(Point(50, 10), 0);
       }},
      {"key held while the knob goes", false, [](Knob* k) { delete k; }},
      {"drag while the knob goes", true, [](Knob* k) { delete k; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CountingFloat param(0.0f, value_range<float>(0.0f, 1.0f));
    Knob* k = make(&param);
    // The knob needs the focus before the key goes down; otherwise moving the focus to `other`
    // would take nothing away from it.
    frame->setFocus(k);
    if (c.drag) {
      k->onMouseLeftPress(Point(50, 30), 0);
      k->onMouseMove(Point(50, 20), 0);
    } else {
      k->onKeyDown(UI::KEY_UP, 0, false);
    }
    ASSERT_EQ(1, param.begins);
    c.interrupt(k);
    EXPECT_EQ(1, param.ends);
    EXPECT_FALSE(param.grabbed);
    if (c.interrupt && std::string(c.what).find("goes") == std::string::npos) {
      EXPECT_FALSE(k->isDragging());
      EXPECT_FALSE(k->isKeyGestureActive());
      k->onKeyUp(UI::KEY_UP, 0);
      k->onMouseLeftRelease(Point(0, 0), 0);
      EXPECT_EQ(1, param.ends) << "closed once only";
      delete k;
    }
    // `other` may still hold the capture here, and the next case must start without one.
    frame->setMouseCapture(nullptr);
  }
}

TEST_F(Knobs, ShiftSwapsOptionAndDoubleClickReset) {
  CountingFloat param(0.25f, value_range<float>(0.0f, 1.0f));
  Knob* k = make(&param);
  k->setProperty<String>("UndoPrefix", String("Gain"));
  param.set(0.75f);  // remembered is still 0.25
  // The first Shift press exchanges the parameter's 0.75 with the remembered 0.25, and the second
  // exchanges them back. Each press emits its own undo text, made from the value after the swap.
  k->onMouseLeftPress(Point(5, 5), UI::EventFlagShift);
  EXPECT_FLOAT_EQ(0.25f, param.get());
  k->onMouseLeftPress(Point(5, 5), UI::EventFlagShift);
  EXPECT_FLOAT_EQ(0.75f, param.get());
  EXPECT_EQ((std::vector<std::string>{"Gain: 0.25", "Gain: 0.75"}), undo);

  int resets = 0;
  k->resetRequested.connect(k, [&resets]() { ++resets; });
  // The event flags stay 0 in the presses below, since Option is taken from the platform's key
  // state. That state has to go back to 0 before the double clicks are tried.
  setModifierKeys(0x40);  // Option, which the platform reports
  k->onMouseLeftPress(Point(5, 5), 0);
  EXPECT_FLOAT_EQ(0.25f, param.get()) << "the parameter's default";
  EXPECT_EQ(1, resets);
  // An unset resetValue means the parameter's own default, here its initial 0.25; once set,
  // resetValue takes precedence.
  k->resetValue = 0.5f;
  k->onMouseLeftPress(Point(5, 5), 0);
  EXPECT_FLOAT_EQ(0.5f, param.get());
  setModifierKeys(0);

  // A double click outside the readout's area resets too, inside it edits.
  k->resetValue = checked_value<float>();
  param.set(0.9f);
  int edits = 0;
  UI::setInlineEditor([&edits](UI::InlineEdit& e) {
    ++edits;
    // Blanks around the number are ignored and a comma counts as the decimal point, so this is
    // read as 1.5.
    e.text = String(" 1,5 ");
    return true;
  });
  k->onMouseLeftDoubleClick(Point(5, 35), 0);
  EXPECT_FLOAT_EQ(0.25f, param.get());
  EXPECT_EQ(0, edits);
  const UI::Rect area = k->readoutEditRect();
  // Both edges of a rectangle belong to it, so a difference of 49 is a width of 50 pixels.
  EXPECT_EQ(49, area.right - area.left);
  // This is narrower than the parameter's own range of 0 to 1, so a result of 0.8 and not 1.0
  // shows that the knob applied its own limit.
  k->setValueRange(value_range<float>(0.0f, 0.8f));
  k->onMouseLeftDoubleClick(Point(area.left + 1, area.top + 1), 0);
  EXPECT_EQ(1, edits);
  EXPECT_FLOAT_EQ(0.8f, param.get()) << "1.5 clamped to the value range";
  UI::setInlineEditor([](UI::InlineEdit& e) {
    e.text = String("abc");
    return true;
  });
  // The editor accepts, but its text is no number, so the value stays as it was.
  k->editInline();
  EXPECT_FLOAT_EQ(0.8f, param.get());
}

TEST_F(Knobs, TheValueClipboardHoldsTheFloatAndItsText) {
  CountingFloat param(0.1f, value_range<float>(-1.0f, 1.0f));
  Knob* k = make(&param);
  // Command 0 copies and command 1 pastes. Copying stores two forms, the float's four bytes under
  // kClipboardCode and a text with five decimals, although the readout shows two.
  k->onContextMenuCommand(0);
  std::vector<uint8_t> bytes;
  Util::GetPasteboardData(nullptr, Knob::kClipboardCode, bytes, 10000);
  ASSERT_EQ(4u, bytes.size());
  float stored;
  std::memcpy(&stored, bytes.data(), 4);
  EXPECT_FLOAT_EQ(0.1f, stored);
  EXPECT_EQ(std::string("0.10000"), Util::GetPasteboardString(nullptr, 100).StdString());
  param.set(0.5f);
  k->onContextMenuCommand(1);
  EXPECT_FLOAT_EQ(0.1f, param.get()) << "the typed data wins";

  // Without typed data the paste falls back to the text, which is parsed and then written like any
  // other value.
  Util::SetPasteboardData(nullptr, checked_value<unsigned int>(), {}, String("2"));
  k->onContextMenuCommand(1);
  EXPECT_FLOAT_EQ(1.0f, param.get()) << "clamped by the parameter";
  Util::SetPasteboardData(nullptr, checked_value<unsigned int>(), {}, String("two"));
  k->onContextMenuCommand(1);
  EXPECT_FLOAT_EQ(1.0f, param.get());
  // Another program's bytes under the knob's type may hold any pattern.
  for (float foreign : {std::nanf(""), INFINITY, -INFINITY}) {
    std::vector<uint8_t> raw(4);
    std::memcpy(raw.data(), &foreign, 4);
    // "x" is no number, so falling back to the text cannot change the value either. Positive
    // infinity clamped to the range would also give 1.0; there only the check in
    // CountingFloat::set can tell a refused paste from a clamped one.
    Util::SetPasteboardData(nullptr, checked_value<unsigned int>(Knob::kClipboardCode), raw, String("x"));
    k->onContextMenuCommand(1);
    EXPECT_FLOAT_EQ(1.0f, param.get());
  }
  k->onContextMenuCommand(2);  // no active menu: nothing
}

TEST_F(Knobs, UndoDescriptionsUseTheReadoutAndDisabledKnobsDim) {
  CountingFloat param(3.0f, value_range<float>(-20.0f, 20.0f));
  Knob* k = make(&param);
  k->setProperty<String>("UndoUnits", String(" dB"));
  k->commitUndo();
  EXPECT_TRUE(undo.empty());
  k->setProperty<String>("UndoPrefix", String("Gain"));
  k->commitUndo();
  EXPECT_EQ(std::vector<std::string>{"Gain: 3.00 dB"}, undo);
  // A text set on the readout replaces the number in the description, but only while the readout
  // is visible. Once it is hidden, the description is built from the value again. The units bring
  // their own leading space.
  k->setReadoutText("High");
  k->commitUndo();
  EXPECT_EQ("Gain: High dB", undo.back());
  k->setReadoutVisible(false);
  k->commitUndo();
  EXPECT_EQ("Gain: 3.00 dB", undo.back());
  k->setEnabled(false);
  EXPECT_EQ(90, k->getGroupAlpha());
}

TEST_F(Knobs, AGestureEndsWhenItsContainerIsHiddenOrDisabled) {
  struct Case {
    const char* what;
    bool drag;
    bool hide;
  };
  const Case cases[] = {
      {"drag, container hidden", true, true},
      {"drag, container disabled", true, false},
      {"key held, container hidden", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CountingFloat param(0.0f, value_range<float>(0.0f, 1.0f));
    auto* box = new UI::Window(frame, root, "Box");
    box->setBounds(0, 0, 200, 100);
    // The knob is a child of the box and gets no hide or setEnabled call of its own, so it has to
    // react to what happens to its parent.
    auto* k = new Knob(frame, box, "K", String("K"), &param, 2);
    k->setBounds(0, 0, 100, 40);
    frame->setFocus(k);
    if (c.drag) {
      k->onMouseLeftPress(Point(50, 30), 0);
      k->onMouseMove(Point(50, 20), 0);
    } else {
      k->onKeyDown(UI::KEY_UP, 0, false);
    }
    ASSERT_EQ(1, param.begins);
    // Hiding takes the focus away; disabling takes the capture.
    if (c.hide)
      box->hide();
    else
      box->setEnabled(false);
    EXPECT_EQ(1, param.ends);
    EXPECT_FALSE(param.grabbed);
    EXPECT_FALSE(k->isDragging());
    EXPECT_FALSE(k->isKeyGestureActive());
    EXPECT_NE(k, frame->getCaptureWindow());
    // The late release and key-up must find nothing to close. One of them belongs to a gesture
    // that this case never started, and it has to be ignored as well.
    k->onMouseLeftRelease(Point(50, 20), 0);
    k->onKeyUp(UI::KEY_UP, 0);
    EXPECT_EQ(1, param.ends) << "closed once only";
    delete box;
  }
}

// The key and the drag count as two gestures on one parameter, with two begins and one end for
// each. `grabbed` stays true until the second end, whichever gesture finishes first.
TEST_F(Knobs, AKeyGestureAndADragOverlappingEachKeepTheirOwnGesture) {
  // Which of the two ends first.
  for (bool keyEndsFirst : {true, false}) {
    SCOPED_TRACE(keyEndsFirst ? "key released during the drag" : "drag released while the key is held");
    CountingFloat param(0.0f, value_range<float>(0.0f, 1.0f));
    Knob* k = make(&param);
    frame->setFocus(k);
    k->onKeyDown(UI::KEY_UP, 0, false);
    k->onMouseLeftPress(Point(50, 30), 0);
    EXPECT_EQ(2, param.begins) << "the drag opens its own gesture";
    EXPECT_EQ(0, param.ends) << "without closing the key's";
    if (keyEndsFirst) {
      k->onKeyUp(UI::KEY_UP, 0);
      EXPECT_EQ(1, param.ends);
      EXPECT_TRUE(param.grabbed) << "the drag's gesture is still open";
      k->onMouseMove(Point(50, 25), 0);
      k->onMouseMove(Point(50, 20), 0);
      EXPECT_EQ(2, param.begins) << "drag steps outside any gesture";
      k->onMouseLeftRelease(Point(50, 20), 0);
    } else {
      k->onMouseMove(Point(50, 25), 0);
      k->onMouseLeftRelease(Point(50, 25), 0);
      EXPECT_EQ(1, param.ends);
      EXPECT_TRUE(param.grabbed) << "the key's gesture is still open";
      // This key-down arrives with no key-up since the first, so it continues the key's open
      // gesture and begins stays at 2.
      k->onKeyDown(UI::KEY_UP, 0, true);
      EXPECT_EQ(2, param.begins) << "key steps outside any gesture";
      k->onKeyUp(UI::KEY_UP, 0);
    }
    EXPECT_EQ(2, param.ends);
    EXPECT_FALSE(param.grabbed);
    EXPECT_FALSE(k->isDragging());
    EXPECT_FALSE(k->isKeyGestureActive());
    delete k;
  }
}

}  // namespace
