/*
 * Drives a slider group with simulated mouse, wheel, key and text input, then checks the value
 * that reaches its float parameter, the slider's position and the undo descriptions. The parameter
 * counts its gestures, so a test can tell whether writes came between a begin and its end. The
 * fixture places a group at the frame's origin with 200 positions by default, so a range of -60 to
 * 0 moves by 0.3 per position. Mouse input goes through the frame and finds the group by its
 * place, while wheel and most key steps are called on it directly. Loops that build a group per
 * case delete it before the next one takes the same place.
 */
#include <cmath>
#include <limits>

#include "ui/widgets/sliders/tests/SliderGroupFixture.h"

namespace {

using slider_test::CountingParam;
using slider_test::TestGroup;

const unsigned kShift = 0x10, kCommand = 0x20;
const unsigned kUp = 38, kDown = 40, kRight = 39;

class SliderGroups : public slider_test::GroupFixture {};

// A linear scale spreads the range evenly: position 100 of 200 is half of -60 to 0, so -30. A log
// scale multiplies by a constant factor per position: 150 of 300 gives 20 * 1000^0.5 = 632.456,
// and the next position is about 2.3 percent higher.
TEST_F(SliderGroups, PositionsMapToValuesByTheScaleType) {
  CountingParam linear(0, {-60, 0});
  TestGroup* g = group(&linear);
  EXPECT_EQ(g->getSlider()->getTrackLength(), 200u);
  EXPECT_FLOAT_EQ(g->positionToValue(100), -30.0f);
  EXPECT_EQ(g->valueToPosition(-30.0f), 100u);

  CountingParam log(20, {20, 20000});
  TestGroup* l = group(&log, 300);
  l->setScaleType(UI::ScaleLog);
  EXPECT_NEAR(l->positionToValue(150), 632.456f, 0.01f);
  EXPECT_NEAR(l->positionToValue(151), 647.187f, 0.01f);

  // The low end value replaces position 0 alone. Position 1 still counts from the parameter's own
  // range, -60 + 0.3 = -59.7, so the scale is not stretched down to -100.
  g->setLowEnd(-100.0f, String("-Inf"));
  EXPECT_EQ(g->positionToValue(0), -100.0f);
  EXPECT_NEAR(g->positionToValue(1), -59.7f, 1e-4f);
  EXPECT_EQ(g->valueToPosition(-100.0f), 0u);
  // Inverting moves the end value along with the low end of the scale, from position 0 to position
  // 200, and the high end of the range then lies at position 0.
  g->setInverted(true);
  EXPECT_EQ(g->positionToValue(200), -100.0f);
  EXPECT_EQ(g->valueToPosition(-100.0f), 200u);
  EXPECT_FLOAT_EQ(g->positionToValue(0), 0.0f);
}

// The functions work on the fraction of the track, not on values: position 100 is 0.5, its square
// is 0.25, and that share of 0 to 100 is 25. The second function must be the inverse of the first,
// or the slider would not return to position 100 for 25.
TEST_F(SliderGroups, CustomMappingFunctionsReplaceTheScaleLaw) {
  CountingParam p(0, {0, 100});
  TestGroup* g = group(&p);
  g->setMappingFunctions([](float t) { return t * t; }, [](float t) { return std::sqrt(t); });
  EXPECT_FLOAT_EQ(g->positionToValue(100), 25.0f);
  EXPECT_EQ(g->valueToPosition(25.0f), 100u);
}

// The parameter takes every step of a drag inside one gesture; the release
// sends one undo description, none when the drag ends where it began.
TEST_F(SliderGroups, ADragIsOneGestureWithOneUndoDescription) {
  CountingParam p(-30, {-60, 0});
  group(&p);
  mouse(UI::MouseLeftDown, xOf(100), 5);
  mouse(UI::MouseMove, xOf(120), 5);
  mouse(UI::MouseMove, xOf(150), 5);
  // The parameter already holds the new value before the release, and the gesture is still open:
  // 150 positions of 0.3 above -60 make -15.
  EXPECT_FLOAT_EQ(p.get(), -15.0f);
  EXPECT_EQ(p.begins, 1);
  EXPECT_EQ(p.ends, 0);
  mouse(UI::MouseLeftUp, xOf(150), 5);
  EXPECT_EQ(p.ends, 1);
  EXPECT_EQ(p.setsOutsideGestures, 0);
  EXPECT_EQ(undo, std::vector<std::string>{"Gain: -15.0 dB"});

  // The value leaves -15 and comes back, so the gesture count rises to two while the list of undo
  // descriptions keeps its single entry.
  mouse(UI::MouseLeftDown, xOf(150), 5);
  mouse(UI::MouseMove, xOf(170), 5);
  mouse(UI::MouseMove, xOf(150), 5);
  mouse(UI::MouseLeftUp, xOf(150), 5);
  EXPECT_EQ(p.begins, 2);
  EXPECT_EQ(p.ends, 2);
  EXPECT_EQ(undo.size(), 1u) << "a drag back to the start changes nothing";
}

// A group that counts the values set on it from code.
class CountingSetGroup : public TestGroup {
 public:
  using TestGroup::TestGroup;
  // Counts the call and then lets the base class do the real write, so the group behaves as usual
  // while the test watches which paths come through here.
  void setValue(float value) override {
    ++codeSets;
    TestGroup::setValue(value);
  }
  int codeSets = 0;
};

// Drags, typed text, key steps and resets write without calling the virtual setValue. A subclass
// that overrides it therefore sees the calls made by code and not the user's input, and must not
// count on it to observe each change.
TEST_F(SliderGroups, OnlyCodeGoesThroughTheOverridableSetValue) {
  CountingParam p(-30, {-60, 0});
  // Built by hand because the fixture's helper creates a plain TestGroup. The width of 215 gives
  // the same 200 positions that xOf() expects.
  auto* g = new CountingSetGroup(frame, root, "Gain", &p);
  g->setBounds(0, 0, 215, 20);
  g->setProperty<String>("UndoPrefix", String("Gain"));
  mouse(UI::MouseLeftDown, xOf(100), 5);
  mouse(UI::MouseMove, xOf(150), 5);
  mouse(UI::MouseLeftUp, xOf(150), 5);
  g->setValueFromText(String("-20"));
  g->onKeyAdjust(true, checked_value<unsigned int>(1u));
  g->onKeyAdjustEnd();
  g->resetToDefault();
  EXPECT_EQ(g->codeSets, 0) << "the group's own writes";
  g->setValue(-10.0f);
  EXPECT_EQ(g->codeSets, 1);
  EXPECT_FLOAT_EQ(p.get(), -10.0f);
}

TEST_F(SliderGroups, CommandDragsStepATenthOfTheDecadeOfOnePosition) {
  CountingParam linear(-15, {-60, 0});
  group(&linear);
  mouse(UI::MouseLeftDown, xOf(150), 5);
  mouse(UI::MouseMove, xOf(153), 5, kCommand);
  EXPECT_NEAR(linear.get(), -14.97f, 1e-5f);
  mouse(UI::MouseLeftUp, xOf(153), 5);

  CountingParam log(632.456f, {20, 20000});
  TestGroup* l = group(&log, 300);
  // Moves the second group below the first, which still covers the top of the frame.
  l->setBounds(0, 40, 315, 20);
  l->setScaleType(UI::ScaleLog);
  const float start = l->positionToValue(150);
  l->onSliderFineStep(150, 4);
  EXPECT_NEAR(log.get(), start + 4.0f, 1e-3f);
}

// Inverted, one position lowers the value: the fine step takes its decade
// from the magnitude of that change, never a NaN, and keeps its sign, so a
// Command drag moves the way a plain drag does, only finer.
TEST_F(SliderGroups, FineDragsOnAnInvertedScaleFollowThePlainDrag) {
  // Inverted, position 153 lies at -60 * 153 / 200 = -45.9. The Command drag over the same three
  // positions takes three steps of 0.01 downwards and ends at -45.03.
  const struct {
    unsigned flags;
    float expected;
  } cases[] = {{0, -45.9f}, {kCommand, -45.03f}};
  for (const auto& c : cases) {
    CountingParam p(-45, {-60, 0});
    TestGroup* g = group(&p);
    g->setInverted(true);
    ASSERT_FLOAT_EQ(g->positionToValue(150), -45.0f);
    ASSERT_EQ(g->getSlider()->getPosition(), 150u);
    mouse(UI::MouseLeftDown, xOf(150), 5);
    mouse(UI::MouseMove, xOf(153), 5, c.flags);
    mouse(UI::MouseLeftUp, xOf(153), 5);
    EXPECT_NEAR(p.get(), c.expected, 1e-4f) << "flags " << c.flags;
    // The group refers to the parameter, which dies at the end of this pass, so the group has to
    // go first. It would also still cover the spot where the next pass presses the mouse.
    delete g;
  }
  CountingParam p(-45, {-60, 0});
  TestGroup* g = group(&p);
  g->setInverted(true);
  g->onSliderFineStep(150, -3);
  EXPECT_NEAR(p.get(), -44.97f, 1e-4f) << "towards lower positions raises the value";
  // A flat scale gives no step.
  CountingParam flat(2, {2, 2});
  // With both ends at 2 a position changes the value by 0, which has no decade to take a step
  // from.
  TestGroup* f = group(&flat);
  f->onSliderFineStep(100, 5);
  EXPECT_EQ(flat.get(), 2.0f);
}

// One notch is a delta of 120 and moves by ten units of the last decimal place shown: 1 with one
// decimal, 0.1 with two, 10 with none. Command divides the step by ten and Shift multiplies it by
// ten. A delta of 240 counts as two notches, and a step past the range stops at its end, as 15 +
// 10 does at 20.
TEST_F(SliderGroups, WheelNotchesStepByTheDecimalPlaces) {
  const struct {
    float start;
    int decimals;
    unsigned flags;
    int delta;
    float expected;
  } cases[] = {{3.0f, 1, 0, 120, 4.0f},       {3.0f, 1, kCommand, 120, 3.1f}, {3.0f, 1, kShift, 120, 13.0f},
               {15.0f, 1, kShift, 120, 20.0f}, {3.0f, 2, 0, 120, 3.1f},         {3.0f, 0, 0, -120, -7.0f},
               {3.0f, 1, 0, 240, 5.0f}};
  for (const auto& c : cases) {
    CountingParam p(c.start, {-20, 20});
    TestGroup* g = group(&p);
    g->setDecimalPlaces(c.decimals);
    // The list lives as long as the fixture, so without this the count below would include the
    // earlier cases.
    undo.clear();
    EXPECT_TRUE(g->onMouseWheel(UI::Point(5, 5), c.delta, c.flags));
    EXPECT_NEAR(p.get(), c.expected, 1e-5f) << c.start << " flags " << c.flags;
    // A wheel event opens and closes its own gesture, so there is no later call that has to end
    // it.
    EXPECT_EQ(p.begins, 1);
    EXPECT_EQ(p.ends, 1);
    EXPECT_EQ(undo.size(), 1u);
    delete g;
  }
}

// Downwards from 1 the step is added to the reciprocal: 1 becomes 2, giving 0.5, then 3, giving a
// third. A wheel notch upwards from 0.5 adds the step to the value itself and reaches 1.5, whereas
// the keys go back through the reciprocals, from a third to a half to 1.
TEST_F(SliderGroups, RatioScalesStepOnTheReciprocalBelowOne) {
  CountingParam p(1.0f, {0.25f, 4});
  TestGroup* g = group(&p);
  g->setScaleType(UI::ScaleRatioLog);
  g->onMouseWheel(UI::Point(5, 5), -120, 0);
  EXPECT_FLOAT_EQ(p.get(), 0.5f);
  g->onMouseWheel(UI::Point(5, 5), -120, 0);
  EXPECT_FLOAT_EQ(p.get(), 1.0f / 3.0f);
  p.set(0.5f);
  g->onMouseWheel(UI::Point(5, 5), 120, 0);
  EXPECT_FLOAT_EQ(p.get(), 1.5f);

  p.set(1.0f);
  const float down[] = {0.5f, 1.0f / 3.0f, 0.25f};
  for (float expected : down) {
    g->onKeyAdjust(false, 1u);
    EXPECT_NEAR(p.get(), expected, 1e-6f);
  }
  const float up[] = {1.0f / 3.0f, 0.5f, 1.0f};
  for (float expected : up) {
    g->onKeyAdjust(true, 1u);
    EXPECT_NEAR(p.get(), expected, 1e-6f);
  }
  // The six key steps above share one gesture, which stays open until this call.
  g->onKeyAdjustEnd();
}

// A ratio scale whose range reaches 0 or below: a value there has no
// reciprocal, and wheel and keys step it plainly upwards.
TEST_F(SliderGroups, RatioStepsFromValuesAtOrBelowZeroMoveTheRightWay) {
  // The plain step is 1 here: -0.5 goes up to 0.5, and 0 goes down to -1, the low end of the
  // range. Taking the reciprocal of -0.5 would give -2, and 0 has none at all.
  CountingParam p(-0.5f, {-1, 4});
  TestGroup* g = group(&p);
  g->setScaleType(UI::ScaleRatioLinear);
  g->onMouseWheel(UI::Point(5, 5), 120, 0);
  EXPECT_FLOAT_EQ(p.get(), 0.5f);
  p.set(-0.5f);
  g->onKeyAdjust(true, 1u);
  EXPECT_FLOAT_EQ(p.get(), 0.5f);
  g->onKeyAdjustEnd();
  p.set(0.0f);
  g->onKeyAdjust(false, 1u);
  EXPECT_FLOAT_EQ(p.get(), -1.0f);
  g->onKeyAdjustEnd();
}

// The step is ten to the power of the exponent minus the decimal places: with two places,
// exponents 0, 1 and 2 give 0.01, 0.1 and 1. A fixed delta overrides that altogether, so exponent
// 3 with a delta of 0.5 still moves by 0.5.
TEST_F(SliderGroups, KeyStepsFollowTheExponentOrTheFixedDelta) {
  const struct {
    bool up;
    unsigned exponent;
    float fixed;
    float expected;
  } cases[] = {{true, 1, 0, 1.1f}, {true, 2, 0, 2.0f}, {false, 0, 0, 0.99f}, {true, 1, 0.5f, 1.5f},
               {false, 3, 0.5f, 0.5f}};
  for (const auto& c : cases) {
    CountingParam p(1.0f, {-20, 20});
    TestGroup* g = group(&p);
    g->setDecimalPlaces(2);
    // Set only for the cases that use it, so the others run with the property untouched.
    if (c.fixed != 0) g->setProperty<checked_value<float>>("Fixed Key Adjust Delta", c.fixed);
    g->onKeyAdjust(c.up, c.exponent);
    g->onKeyAdjustEnd();
    EXPECT_NEAR(p.get(), c.expected, 1e-6f) << c.exponent << " fixed " << c.fixed;
    delete g;
  }
}

// A held arrow key is one gesture: one begin/end pair around all its writes
// and one undo description at the release, also when nothing changed.
TEST_F(SliderGroups, AHeldArrowKeyIsOneGesture) {
  CountingParam p(0, {-20, 20});
  TestGroup* g = group(&p);
  frame->setFocus(g);
  UI::Slider* s = g->getSlider();
  // The group hands the focus on to its slider, which is why the key events below are sent to the
  // slider.
  ASSERT_EQ(frame->getFocusWindow(), s);
  s->onKeyDown(kRight, 0, false);
  s->onKeyDown(kRight, 0, true);
  s->onKeyDown(kRight, 0, true);
  EXPECT_FLOAT_EQ(p.get(), 3.0f);
  s->onKeyUp(kRight, 0);
  EXPECT_EQ(p.begins, 1);
  EXPECT_EQ(p.ends, 1);
  EXPECT_EQ(p.setsOutsideGestures, 0);
  EXPECT_EQ(undo, std::vector<std::string>{"Gain: 3.0 dB"});

  // Starts the second press at the top of the range, where the step cannot change the value. A
  // held key differs here from a drag, which stays silent when it ends where it began.
  p.set(20.0f);
  s->onKeyDown(kUp, 0, false);
  s->onKeyUp(kUp, 0);
  EXPECT_EQ(undo.size(), 2u) << "an undo description even at the range's end";
  EXPECT_EQ(p.begins, 2);
  EXPECT_EQ(p.ends, 2);
}

// Losing the focus stands in for the release: it closes the gesture and sends the undo
// description. The key-up that arrives later must find nothing open, or the parameter would see an
// end without a begin and the undo list a second entry.
TEST_F(SliderGroups, AnArrowHeldWhileTheFocusMovesEndsItsGesture) {
  CountingParam p(0, {-20, 20});
  TestGroup* g = group(&p);
  UI::Window* other = new UI::Window(frame, root, "Other");
  frame->setFocus(g);
  g->getSlider()->onKeyDown(kDown, 0, false);
  EXPECT_EQ(p.begins, 1);
  frame->setFocus(other);
  EXPECT_EQ(p.ends, 1);
  EXPECT_EQ(undo.size(), 1u);
  g->getSlider()->onKeyUp(kDown, 0);
  EXPECT_EQ(p.ends, 1);
  EXPECT_EQ(undo.size(), 1u);
}

// A key gesture, or a key gesture followed by a drag (which ends it first).
TEST_F(SliderGroups, GesturesEndWhenTheGroupIsHiddenDisabledOrDestroyed) {
  // Runs six combinations: a key gesture with or without a drag after it, each ended by hiding,
  // disabling or deleting the group. With the drag the count of begins is 2, because the mouse
  // press closes the key gesture before it opens its own.
  for (bool drag : {false, true})
    for (int ending = 0; ending < 3; ++ending) {
      CountingParam p(0, {-20, 20});
      TestGroup* g = group(&p);
      g->onKeyAdjust(true, 1u);
      if (drag) mouse(UI::MouseLeftDown, xOf(100), 5);
      EXPECT_EQ(p.begins, drag ? 2 : 1);
      EXPECT_TRUE(p.grabbed);
      if (ending == 0) g->hide();
      if (ending == 1) g->setEnabled(false);
      if (ending == 2) delete g;
      EXPECT_FALSE(p.grabbed) << ending << " drag " << drag;
      EXPECT_EQ(p.begins, p.ends) << ending << " drag " << drag;
      if (ending != 2) delete g;
      // No mouse release is ever sent, so the capture is dropped by hand before the next pass
      // presses the mouse again.
      frame->clearMouseCapture();
    }
}

// An infinite end value ("-Inf" below the range) stands for that end of the
// parameter's range: a drag, a wheel notch or the typed end text writes the
// range's end, never an infinity (the counting parameter fails on one).
TEST_F(SliderGroups, InfiniteEndValuesWriteTheEndsOfTheRange) {
  // The wheel cases start half a unit from the end, so one notch of 1 would overshoot it. The
  // typed cases vary letter case and add spaces, since the end text is matched without regard to
  // either.
  const float inf = std::numeric_limits<float>::infinity();
  enum Gesture { Drag, Wheel, Typed };
  const struct {
    bool high;
    Gesture gesture;
    float start, expected;
    const char* undoText;
  } cases[] = {
      {false, Drag, -30, -60, "Gain: -60.0 dB"},   {true, Drag, -30, 0, "Gain: 0.0 dB"},
      {false, Wheel, -59.5f, -60, "Gain: -60.0 dB"}, {true, Wheel, -0.5f, 0, "Gain: 0.0 dB"},
      {false, Typed, -30, -60, "Gain: -60.0 dB"},  {true, Typed, -30, 0, "Gain: 0.0 dB"},
  };
  for (const auto& c : cases) {
    CountingParam p(c.start, {-60, 0});
    TestGroup* g = group(&p);
    if (c.high)
      g->setHighEnd(inf, String("+Inf"));
    else
      g->setLowEnd(-inf, String("-Inf"));
    undo.clear();
    const int end = c.high ? 200 : 0;
    if (c.gesture == Drag) {
      mouse(UI::MouseLeftDown, xOf(g->getSlider()->getPosition()), 5);
      mouse(UI::MouseMove, xOf(end), 5);
      mouse(UI::MouseLeftUp, xOf(end), 5);
    } else if (c.gesture == Wheel) {
      EXPECT_TRUE(g->onMouseWheel(UI::Point(5, 5), c.high ? 120 : -120, 0));
    } else {
      g->setValueFromText(String(c.high ? " +INF " : " -inf "));
    }
    const std::string name = std::string(c.high ? "high" : "low") + " gesture " + std::to_string(c.gesture);
    // Compared exactly: the end of the range itself has to arrive, not a value close to it.
    EXPECT_EQ(p.get(), c.expected) << name;
    EXPECT_EQ(g->getSlider()->getPosition(), static_cast<unsigned>(end)) << name;
    EXPECT_EQ(p.begins, p.ends) << name;
    EXPECT_EQ(undo, std::vector<std::string>{c.undoText}) << name;
    delete g;
  }
}

// Position 0 stands for the end value, and a step up leaves it for the value of position 1, here
// -100 + 0.5 = -99.5, rather than adding the usual key step. That write opens no key gesture, so
// ending the key adjustment afterwards sends no undo description.
TEST_F(SliderGroups, AStepAwayFromAnEndValueOpensNoKeyGesture) {
  CountingParam p(-100, {-100, 0});
  TestGroup* g = group(&p);
  g->setLowEnd(-100.0f, String("-Inf"));
  ASSERT_EQ(g->getSlider()->getPosition(), 0u);
  g->onKeyAdjust(false, 1u);
  EXPECT_EQ(p.get(), -100.0f) << "a step down at the low end does nothing";
  g->onKeyAdjust(true, 1u);
  EXPECT_FLOAT_EQ(p.get(), g->positionToValue(1));
  EXPECT_FALSE(g->isKeyGestureActive());
  g->onKeyAdjustEnd();
  EXPECT_TRUE(undo.empty());
}

TEST_F(SliderGroups, ResetsAndShiftClickSwapsSendUndoDescriptions) {
  CountingParam p(-6, {-60, 0});
  TestGroup* g = group(&p);
  int resets = 0;
  g->valueReset.connect([&resets, g](UI::Window* w) { resets += w == g; });
  g->resetToDefault();
  EXPECT_EQ(resets, 1);
  EXPECT_EQ(undo.size(), 1u) << "also when the value already is the default";
  // The default is the parameter's initial value, -6, so this reset has nothing to write and opens
  // no gesture, yet it still signals and sends its description.
  EXPECT_EQ(p.begins, 0);
  p.set(-20.0f);
  g->resetToDefault();
  EXPECT_FLOAT_EQ(p.get(), -6.0f);
  EXPECT_EQ(resets, 2);
  EXPECT_EQ(p.begins, 1) << "a reset that changes the value is one gesture";
  EXPECT_EQ(p.ends, 1);
  EXPECT_EQ(undo, (std::vector<std::string>{"Gain: -6.0 dB", "Gain: -6.0 dB"}));

  p.set(-20.0f);
  g->onMouseLeftPress(UI::Point(1, 1), 0);  // remembers -20
  p.set(-40.0f);
  // Shift-click exchanges the current value with the remembered one, so a second Shift-click
  // undoes the first: -40 and -20 change places twice.
  EXPECT_TRUE(g->onMouseLeftPress(UI::Point(1, 1), kShift));
  EXPECT_FLOAT_EQ(p.get(), -20.0f);
  EXPECT_TRUE(g->onMouseLeftPress(UI::Point(1, 1), kShift));
  EXPECT_FLOAT_EQ(p.get(), -40.0f);
  EXPECT_EQ(undo.size(), 4u);
  // Remembers -40, which is also the current value. The swap then changes nothing, and no
  // description is added.
  g->onMouseLeftPress(UI::Point(1, 1), 0);
  g->onMouseLeftPress(UI::Point(1, 1), kShift);
  EXPECT_EQ(undo.size(), 4u) << "a swap with the same value";
  EXPECT_EQ(p.begins, p.ends);
}

// Setting -6 again is silent, and only -7 counts as a change. Metric 2 reaches the slider's
// readout offset, while metric 6 leaves the label offset at 0; the fallback of -1 makes a missing
// property fail too.
TEST_F(SliderGroups, SetValueSignalsOnlyAChangeAndMetricSixIsIgnored) {
  CountingParam p(-6, {-60, 0});
  TestGroup* g = group(&p);
  int changes = 0;
  g->valueChanged.connect([&changes]() { ++changes; });
  g->setValue(-6.0f);
  g->setValue(-7.0f);
  EXPECT_EQ(changes, 1);
  g->onMetricChanged(2, 9);
  EXPECT_EQ(g->getSlider()->getReadoutXOffset(), 9);
  g->onMetricChanged(6, 9);
  EXPECT_EQ(g->getProperty<int>("Label X Offset").value_or(-1), 0);
}

// The label's parent is the group's parent, not the group, so dimming the group does not cover it
// and it carries an alpha of its own. Enabling must restore both to 255.
TEST_F(SliderGroups, DisablingDimsTheTextsAndTheGroup) {
  CountingParam p(-6, {-60, 0});
  TestGroup* g = group(&p);
  g->setEnabled(false);
  EXPECT_EQ(g->getLabel()->getGroupAlpha(), 90);
  EXPECT_EQ(g->getGroupAlpha(), 120);
  EXPECT_FALSE(g->getSlider()->isEnabled());
  g->setEnabled(true);
  EXPECT_EQ(g->getLabel()->getGroupAlpha(), 255);
  EXPECT_EQ(g->getGroupAlpha(), 255);
}

}  // namespace

namespace {

using slider_test::CountingParam;
using slider_test::TestGroup;

class SliderGroupOptions : public slider_test::GroupFixture {};

// The raw value at position 101 is -29.7. Rounding makes it -30, and a quantum of 0.5 makes it
// -29.5. The slider settles on the position of the written value and not under the mouse: -30 lies
// at 100, and -29.5 at 101.67, which rounds to 102.
TEST_F(SliderGroupOptions, RoundingAndTheQuantumShapeDraggedValues) {
  const struct {
    bool round;
    double quantum;
    float value;
    unsigned settled;
  } cases[] = {{false, 0, -29.7f, 101}, {true, 0, -30.0f, 100}, {false, 0.5, -29.5f, 102}, {false, 0.0, -29.7f, 101}};
  for (const auto& c : cases) {
    CountingParam p(-15, {-60, 0});
    TestGroup* g = group(&p);
    g->roundToInteger = c.round;
    if (c.quantum != 0) g->quantum = c.quantum;
    mouse(UI::MouseLeftDown, xOf(100), 5);
    mouse(UI::MouseMove, xOf(101), 5);
    mouse(UI::MouseLeftUp, xOf(101), 5);
    EXPECT_NEAR(p.get(), c.value, 1e-5f) << c.round << " " << c.quantum;
    EXPECT_EQ(g->getSlider()->getPosition(), c.settled) << c.round << " " << c.quantum;
    delete g;
  }
}

// A quantum alone shapes drags but leaves typed text as entered. With keepPosition the typed value
// is quantised as well: -12.3 is 24.6 quanta of 0.5, rounded to 25, so -12.5.
TEST_F(SliderGroupOptions, KeepPositionQuantisesTypedValues) {
  for (bool keep : {false, true}) {
    CountingParam p(-15, {-60, 0});
    TestGroup* g = group(&p);
    g->quantum = 0.5;
    g->keepPosition = keep;
    g->setValueFromText(String("-12.3"));
    EXPECT_FLOAT_EQ(p.get(), keep ? -12.5f : -12.3f);
    delete g;
  }
}

// By positions, a notch moves 0.3, and with Command 0.03. That is a tenth of the actual change,
// unlike the Command drag, which would step by 0.01. With the option off the multiplier scales the
// ordinary notch of 1, so -30 becomes -28.
TEST_F(SliderGroupOptions, WheelStepsCanMoveByPositions) {
  CountingParam p(-30, {-60, 0});
  TestGroup* g = group(&p);
  g->wheelInPositions = true;
  g->onMouseWheel(UI::Point(1, 1), 120, 0);
  EXPECT_NEAR(p.get(), -29.7f, 1e-5f);
  p.set(-30.0f);
  g->onMouseWheel(UI::Point(1, 1), 120, 0x20);
  EXPECT_NEAR(p.get(), -29.97f, 1e-5f) << "Command: a tenth of one position's change";
  g->wheelMultiplier = 2.0f;
  g->wheelInPositions = false;
  p.set(-30.0f);
  g->onMouseWheel(UI::Point(1, 1), 120, 0);
  EXPECT_FLOAT_EQ(p.get(), -28.0f);
}

// The marker is given as a value and reaches the slider as a position: (-15 + 60) / 0.3 = 150. An
// empty value removes it.
TEST_F(SliderGroupOptions, MarkerAndOrientationReachTheSlider) {
  CountingParam p(-30, {-60, 0});
  TestGroup* g = group(&p);
  g->setMarkerValue(-15.0f);
  EXPECT_EQ(g->getSlider()->markerPosition, checked_value<unsigned int>(150u));
  g->setMarkerValue(checked_value<float>());
  EXPECT_FALSE(g->getSlider()->markerPosition.valid());
  g->setProperty<UI::Orientation>("Orientation", UI::OrientationVertical);
  EXPECT_TRUE(g->getSlider()->isVertical());
  EXPECT_EQ(g->getOrientation(), UI::OrientationVertical);
  // Changing the orientation also replaces the bounds: the group was 215 by 20 before.
  EXPECT_EQ(g->getSize(), UI::Size(50, 50));
}

}  // namespace
