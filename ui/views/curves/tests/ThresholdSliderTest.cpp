/*
 * Drives a ThresholdSliderGroup and the ThresholdSlider inside it through construction, drawing,
 * mouse input, layout and binding, and checks exact pixels and parameter values. Tests usually
 * bind a local parameter, build a group with make, act on the group or its slider, then read the
 * result back from the parameter, the readout or a recording draw context. The numbers rest on one
 * geometry: a group of 80 by 150 pixels with a handle 14 rows high, which leaves positions 0 to
 * 136 counted from the bottom. The group is deleted before its parameter goes out of scope.
 */
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "controller/KeyValueCoding.h"
#include "controller/ParamMemory.h"
#include "ui/core/Frame.h"
#include "ui/widgets/InlineEdit.h"
#include "ui/views/curves/ThresholdSlider.h"
#include "ui/views/curves/ThresholdSliderGroup.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/saffron/SaffronPalette.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace {

using UI::ThresholdSlider;
using UI::ThresholdSliderGroup;

// Goes in as the modifiers argument of a press. The keys given to setModifierKeys are a separate
// input, so a test can combine the two.
const unsigned kShift = 0x10;
// Ticks are picked out of the recorded lines by this exact colour. Its top byte, 0x80, is the same
// 128 that the tick test expects as the line's alpha.
const unsigned kTickColor = 0x80FFFFFFu;

// A level whose minimum may stand for minus infinity.
class LevelParam : public Controller::FloatParamMemory {
 public:
  LevelParam(float initial, value_range<float> range, bool minusInfinity = false)
      : FloatParamMemory(String("dB"), initial, range), m_bMinusInfinity(minusInfinity) {}
  // Changes only how the low end reads. The range keeps its finite minimum, so a level of -60 is
  // still stored as -60 while the readout says "-Inf".
  bool isMinimumMinusInfinity() const override { return m_bMinusInfinity; }

 private:
  bool m_bMinusInfinity;
};

class ThresholdSliders : public widget_test::WidgetFixture {
 protected:
  // Fonts and palette go in before a test makes its first slider, because the readout takes its
  // size and colour from them.
  ThresholdSliders() {
    useTestFonts();
    canvas->setPalette(new UI::SaffronPalette());
  }
  // An editor set by a test may capture that test's locals by reference. Putting an empty one in
  // its place here keeps it from being called after those locals are gone.
  ~ThresholdSliders() override { UI::setInlineEditor(UI::InlineEditor()); }
  // The caller deletes the group. It hangs under root, which outlives the test body, while the
  // parameter it follows is usually a local of that body, so the group has to go first. The empty
  // checked value leaves the handle at its default width of 34 pixels.
  ThresholdSliderGroup* make(Controller::FloatParam* param, bool handleOnLeft = true, bool bothSides = false) {
    return new ThresholdSliderGroup(frame, root, "Threshold", param, handleOnLeft, bothSides, checked_value<int>());
  }
  // Keeps the order in which the lines were drawn; the tick test indexes into the result by column
  // and then by value.
  static std::vector<widget_test::RecordingDrawContext::Line> ticksOf(const widget_test::RecordingDrawContext& dc) {
    std::vector<widget_test::RecordingDrawContext::Line> ticks;
    for (const auto& l : dc.lines)
      if (l.color == kTickColor) ticks.push_back(l);
    return ticks;
  }
};

TEST_F(ThresholdSliders, TickStepsAndFirstTicksFollowTheRange) {
  // The step goes by the span: 24 and 25 take 2, 60 to 65 take 5, 66 and 100 take 10. The first
  // tick is the multiple of the step at or below the minimum, so -61 with step 5 gives -65, which
  // lies outside the range. The last case has its maximum below its minimum and still gets a step
  // of 2, from the span of 10.
  struct Case {
    float min, max, step, first;
  } cases[] = {
      {0.0f, 100.0f, 10.0f, 0.0f},  {-60.0f, 0.0f, 5.0f, -60.0f}, {-24.0f, 0.0f, 2.0f, -24.0f},
      {-61.0f, 0.0f, 5.0f, -65.0f}, {-65.0f, 0.0f, 5.0f, -65.0f}, {-66.0f, 0.0f, 10.0f, -70.0f},
      {-25.0f, 0.0f, 2.0f, -26.0f}, {0.0f, -10.0f, 2.0f, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.min << ".." << c.max);
    const value_range<float> r(c.min, c.max);
    EXPECT_EQ(ThresholdSliderGroup::tickStep(r), c.step);
    EXPECT_EQ(ThresholdSliderGroup::firstTick(r), c.first);
  }
}

// Every tick lies on the row of the handle's centre at that value, in a
// three-pixel column beside the handle; the far column only on request.
TEST_F(ThresholdSliders, TicksAreDrawnOnTheHandleCentreRowsBesideTheHandle) {
  struct Case {
    bool handleOnLeft, bothSides;
    // First and last x of each tick column, near column first. A left handle covers 0 to 33, so
    // its ticks start at 35 after a one-pixel gap; a right handle covers 46 to 79, so its ticks
    // end at 44.
    std::vector<std::pair<int, int>> columns;
  } cases[] = {
      {true, false, {{35, 37}}},
      {true, true, {{35, 37}, {77, 79}}},
      {false, false, {{42, 44}}},
      {false, true, {{42, 44}, {0, 2}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.handleOnLeft << c.bothSides);
    LevelParam level(-20.0f, {-60.0f, 0.0f});
    ThresholdSliderGroup* g = make(&level, c.handleOnLeft, c.bothSides);
    // The columns and rows expected below hold only for this default size.
    ASSERT_EQ(g->getSize(), UI::Size(80, 150));
    widget_test::RecordingDrawContext dc;
    g->draw(dc);
    const auto ticks = ticksOf(dc);
    // From -60 to 0 in steps of 5 there are 13 ticks, both ends included, for each column.
    ASSERT_EQ(ticks.size(), 13u * c.columns.size());
    for (size_t col = 0; col < c.columns.size(); ++col)
      for (int i = 0; i < 13; ++i) {
        // One column is drawn completely, from the lowest value up, before the next one starts.
        const auto& t = ticks[col * 13 + i];
        const float v = -60.0f + 5.0f * static_cast<float>(i);
        // Row 149 is the bottom of the group, and the handle's centre row has 6 rows of the handle
        // below it. Position 0 therefore lands on row 143 and each position above it one row
        // higher.
        const int y = 149 - 6 - static_cast<int>(g->valueToPosition(v));
        EXPECT_EQ(t.from, UI::Point(c.columns[col].first, y)) << v;
        EXPECT_EQ(t.to, UI::Point(c.columns[col].second, y)) << v;
        EXPECT_EQ(t.alpha, 128);
      }
    // At the parameter's value the handle's centre row holds the threshold line.
    ThresholdSlider* s = g->getThresholdSlider();
    const UI::Rect thumb = s->getThumbRect();
    // The handle is 14 rows high, so its centre row is top + 7. This is the same row that a tick
    // at -20 would take.
    EXPECT_EQ(thumb.top + 7, 149 - 6 - static_cast<int>(g->valueToPosition(-20.0f)));
    g->setProperty<bool>("Ticks Visible", false);
    widget_test::RecordingDrawContext hidden;
    g->draw(hidden);
    EXPECT_TRUE(ticksOf(hidden).empty());
    delete g;
  }
}

TEST_F(ThresholdSliders, TheSliderIsATallHandleOnOneSideWithTheThresholdLineAcross) {
  LevelParam level(-60.0f, {-60.0f, 0.0f});
  ThresholdSliderGroup* g = make(&level, true, true);
  ThresholdSlider* s = g->getThresholdSlider();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->getName(), String("Threshold Slider"));
  // A group made with its slider starts on the mirrored log scale. Tests that need values in
  // proportion to rows switch to ScaleLinear first.
  EXPECT_EQ(g->getScaleType(), UI::ScaleMirroredLog);
  EXPECT_EQ(s->getRect(), UI::Rect(0, 79, 0, 149));
  EXPECT_EQ(s->getThumbLength(), 14);
  // The travel is the height less the handle, 150 - 14 = 136.
  EXPECT_EQ(s->getTrackLength(), 136u);
  // Position 0 puts the handle at the bottom.
  EXPECT_EQ(s->getPosition(), 0u);
  EXPECT_EQ(s->getThumbRect(), UI::Rect(0, 33, 136, 149));
  EXPECT_EQ(s->getReadout()->getColor(), canvas->getPaletteColor("LabelTextColor").value_or(1u));
  canvas->setPaletteColor("SliderReadoutTextColor", 0xFF123456u);
  root->notifyPaletteChanged(true);
  EXPECT_EQ(s->getReadout()->getColor(), 0xFF123456u)
      << "a palette refresh takes the styled slider's readout colour";
  widget_test::RecordingDrawContext dc;
  s->draw(dc);
  const unsigned metering = canvas->getPaletteColor("MeteringColor").value_or(0u);
  // Calling front() on an empty vector is undefined, so the test stops here if nothing was filled.
  ASSERT_FALSE(dc.fills.empty());
  EXPECT_EQ(dc.fills.front().rect, UI::Rect(34, 79, 143, 143)) << "from the handle to the far edge";
  EXPECT_EQ(dc.fills.front().color, metering);
  EXPECT_EQ(dc.fills.front().alpha, 200);
  // A marker on a disabled slider draws no marker line and keeps the alpha.
  s->markerPosition = 10u;
  s->setEnabled(false);
  widget_test::RecordingDrawContext disabled;
  s->draw(disabled);
  EXPECT_EQ(disabled.fills.front().alpha, 200);
  // Fills are recorded in drawing order: the threshold line, then the marker line if there is one,
  // then the handle.
  EXPECT_EQ(disabled.fills[1].color, 0xFFCCCCCCu) << "the next fill is the handle's corner, no marker line";
  s->setEnabled(true);
  widget_test::RecordingDrawContext marked;
  s->draw(marked);
  // With the marker showing, the threshold line fades from alpha 200 to 50. The marker at position
  // 10 lies ten rows above the bottom centre row, 143 - 10 = 133.
  EXPECT_EQ(marked.fills[0].alpha, 50);
  EXPECT_EQ(marked.fills[1].rect, UI::Rect(34, 79, 133, 133));
  delete g;
}

// The palette's slider integers are readout box heights: a refresh sets
// them and leaves the 14-pixel handle alone.
TEST_F(ThresholdSliders, TheHandleKeepsItsHeightThroughPaletteRefreshes) {
  LevelParam level(-30.0f, {-60.0f, 0.0f});
  ThresholdSliderGroup* g = make(&level);
  ThresholdSlider* s = g->getThresholdSlider();
  const unsigned int position = s->getPosition();
  // None of these heights is 14, so a refresh that wrote the integer to the handle would show at
  // once. Zero has to arrive as a height like the other two.
  for (int boxHeight : {20, 0, 31}) {
    SCOPED_TRACE(boxHeight);
    canvas->setPaletteInt("SliderVReadoutHeightInt", boxHeight);
    root->notifyPaletteChanged(true);
    s->layoutChildren();
    EXPECT_EQ(s->getThumbLength(), 14);
    EXPECT_EQ(s->getTrackLength(), 136u);
    EXPECT_EQ(s->getThumbRect().height(), 14);
    EXPECT_EQ(s->readoutHeightVertical, checked_value<int>(boxHeight));
    // The position is compared as well because a changed handle height would change the travel,
    // and with it the position that stands for -30.
    EXPECT_EQ(s->getPosition(), position);
  }
  delete g;
}

TEST_F(ThresholdSliders, TheLowEndReadsMinusInfOnlyForAMinusInfinityParameter) {
  struct Case {
    bool minusInfinity;
    const char* atMinimum;
  } cases[] = {{true, "-Inf"}, {false, "-60"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.minusInfinity);
    LevelParam level(-60.0f, {-60.0f, 0.0f}, c.minusInfinity);
    ThresholdSliderGroup* g = make(&level);
    // Without decimals the readouts can be compared as plain "-60" and "-12".
    g->setDecimalPlaces(0);
    EXPECT_EQ(g->getSlider()->getReadoutText(), String(c.atMinimum));
    // Set on the parameter and not through the group, so the readout changes only if the slider
    // follows its parameter.
    level.set(-12.0f);
    EXPECT_EQ(g->getSlider()->getReadoutText(), String("-12"));
    level.set(-60.0f);
    EXPECT_EQ(g->getSlider()->getReadoutText(), String(c.atMinimum));
    delete g;
  }
}

// Only the handle (and 15 pixels past its inner edge) takes presses; a
// Shift-press on the group swaps the value with the remembered one.
TEST_F(ThresholdSliders, PressesMoveTheHandleOnlyFromTheHandle) {
  LevelParam level(-30.0f, {-60.0f, 0.0f});
  ThresholdSliderGroup* g = make(&level);
  g->setScaleType(UI::ScaleLinear);
  ThresholdSlider* s = g->getThresholdSlider();
  // A plain press on the group is not its own and remembers nothing.
  level.set(-20.0f);
  // Pressed while the level is -20. Had this press remembered the level, the first Shift-press
  // below would bring back -20 and not 0.
  EXPECT_FALSE(g->onMouseLeftPress(UI::Point(70, 5), 0));
  level.set(-30.0f);
  EXPECT_TRUE(g->onMouseLeftPress(UI::Point(70, 5), kShift));
  EXPECT_FLOAT_EQ(level.get(), 0.0f) << "the remembered value starts at 0";
  EXPECT_TRUE(g->onMouseLeftPress(UI::Point(70, 5), kShift));
  EXPECT_FLOAT_EQ(level.get(), -30.0f) << "two Shift-presses give the first value back";
  int pressesSeen = 0;
  g->sliderPressed.connect(g, [&pressesSeen]() { ++pressesSeen; });
  const UI::Rect thumb = s->getThumbRect();
  const int cy = thumb.top + 7;
  // The handle's last column is 33, so x = 48 is the last one taken and 49 the first refused. Rows
  // 20 above and below the centre are both off the 14-row handle.
  struct Case {
    int x, y;
    bool taken;
  } cases[] = {
      {10, cy, true}, {33 + 15, cy, true}, {33 + 16, cy, false}, {10, cy - 20, false}, {10, cy + 20, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    const int before = pressesSeen;
    EXPECT_EQ(s->onMouseLeftPress(UI::Point(c.x, c.y), 0), c.taken);
    EXPECT_EQ(pressesSeen - before, c.taken ? 1 : 0);
    // Released after refused presses too, so that no case starts with the handle still held.
    s->onMouseLeftRelease(UI::Point(c.x, c.y), 0);
    EXPECT_FLOAT_EQ(level.get(), -30.0f) << "a press alone moves nothing";
  }
  EXPECT_FALSE(s->onMouseLeftPress(UI::Point(10, cy), kShift)) << "Shift-presses are the group's";
  delete g;
}

// A drag keeps the handle where it was grabbed: the value follows the
// mouse row by row (up is higher), as one gesture, within the travel.
TEST_F(ThresholdSliders, ADragMovesTheHandleWithTheMouse) {
  LevelParam level(-30.0f, {-60.0f, 0.0f});
  ThresholdSliderGroup* g = make(&level);
  g->setScaleType(UI::ScaleLinear);
  ThresholdSlider* s = g->getThresholdSlider();
  const unsigned int start = s->getPosition();
  const UI::Rect thumb = s->getThumbRect();
  // Grabbed off the handle's centre, at its fourth row. If the handle jumped to centre itself
  // under the mouse, each position below would be off by that distance.
  const UI::Point grab(thumb.left + 5, thumb.top + 3);
  ASSERT_TRUE(s->onMouseLeftPress(grab, 0));
  // On the linear scale -30 is the middle of the travel, so start is 68: 20 rows up gives 88 and
  // 10 rows down gives 58. Moves past either end stop at 136 or 0. The last case returns to the
  // grab point and must give 68 again, which shows that rows lost beyond the ends are not carried
  // along.
  struct Case {
    int dy;
    unsigned int position;
  } cases[] = {{-20, start + 20}, {10, start - 10}, {-500, 136u}, {500, 0u}, {0, start}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dy);
    s->onMouseMove(UI::Point(grab.x, grab.y + c.dy), 0);
    EXPECT_EQ(s->getPosition(), c.position);
    EXPECT_FLOAT_EQ(level.get(), g->positionToValue(c.position));
  }
  s->onMouseLeftRelease(UI::Point(grab.x, grab.y), 0);
  EXPECT_FLOAT_EQ(level.get(), -30.0f);
  delete g;
}

// Option-click resets only on the handle itself, never with Shift.
TEST_F(ThresholdSliders, OptionClickResetsOnlyOnTheHandle) {
  Controller::FloatParamMemory level(String("dB"), -30.0f, {-60.0f, 0.0f});
  level.setDefault(-12.0f);
  ThresholdSliderGroup* g = make(&level);
  ThresholdSlider* s = g->getThresholdSlider();
  const UI::Rect thumb = s->getThumbRect();
  // The handle's last column still resets. Five pixels further does not, although a plain press is
  // taken up to 15 pixels past the edge.
  struct Case {
    int x;
    unsigned modifiers;
    bool taken;
  } cases[] = {{thumb.right, 0, true}, {thumb.right + 5, 0, false}, {thumb.left + 3, kShift, false}};
  setModifierKeys(0x40);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    level.set(-30.0f);
    EXPECT_EQ(s->onMouseLeftPress(UI::Point(c.x, thumb.top + 7), c.modifiers), c.taken);
    s->onMouseLeftRelease(UI::Point(c.x, thumb.top + 7), 0);
    // A refused click has to leave -30 untouched; a taken one brings the default of -12.
    EXPECT_FLOAT_EQ(level.get(), c.taken ? -12.0f : -30.0f);
  }
  setModifierKeys(0);
  delete g;
}

// The readout sits over a left handle, or 31 pixels past the slider's right
// edge beside a right one, on the handle's centre row.
TEST_F(ThresholdSliders, TheReadoutFollowsTheHandle) {
  for (bool left : {true, false}) {
    SCOPED_TRACE(left);
    LevelParam level(-30.0f, {-60.0f, 0.0f});
    ThresholdSliderGroup* g = make(&level, left);
    g->setPosition(20, 10);
    ThresholdSlider* s = g->getThresholdSlider();
    // The handle's side picks the starting placement: 0 over a left handle, 1 beside a right one.
    EXPECT_EQ(s->getReadoutPlacement(), left ? 0 : 1);
    UI::Text* readout = s->getReadout();
    ASSERT_EQ(readout->getParent(), root);
    readout->setAutoSize(false);
    s->setReadoutText(String("-30"));
    const UI::Rect t = s->getThumbRect();
    const int w = readout->getWidth(), h = readout->getHeight(), gap = s->getReadoutXOffset();
    // Over the handle the readout is centred and shifted by the gap, but its right edge stops one
    // pixel inside the handle. A width of 20 and a gap of 5 give 0 + (33 - 19) / 2 + 5 = 12, just
    // under the limit of 32 - 19 = 13.
    const int x = left ? std::min(t.left + ((t.right - t.left) - (w - 1)) / 2 + gap, t.right - 1 - (w - 1))
                       : 79 + 31 + gap - (w - 1);
    // The readout is a child of root and not of the slider, so the group's own position of 20, 10
    // is added to the slider's coordinates.
    EXPECT_EQ(readout->getRect().left, 20 + x);
    EXPECT_EQ(readout->getRect().top, 10 + t.top + ((t.bottom - t.top) - (h - 1)) / 2 + 1);
    // The focus frame spans the slider across the handle's rows.
    EXPECT_EQ(s->getFocusRect(), UI::Rect(20, 99, 10 + t.top, 10 + t.bottom));
    delete g;
  }
}

// A double click on the handle edits the value in place and leaves the
// keyboard focus where it was; elsewhere it is not the slider's.
TEST_F(ThresholdSliders, ADoubleClickOnTheHandleEditsInPlaceWithoutTakingTheFocus) {
  LevelParam level(-30.0f, {-60.0f, 0.0f});
  ThresholdSliderGroup* g = make(&level);
  g->setDecimalPlaces(0);
  ThresholdSlider* s = g->getThresholdSlider();
  std::vector<std::string> edited;
  // Stands in for the user: it notes the text the slider offers, types "-12" over it and accepts
  // by returning true.
  UI::setInlineEditor([&edited](UI::InlineEdit& e) {
    edited.push_back(e.text.StdString());
    e.text = String("-12");
    return true;
  });
  UI::Window* other = new UI::Window(frame, root, "Other");
  frame->setFocus(other);
  ASSERT_EQ(frame->getFocusWindow(), other);
  const UI::Rect thumb = s->getThumbRect();
  EXPECT_TRUE(s->onMouseLeftDoubleClick(UI::Point(thumb.left + 5, thumb.top + 7), 0));
  EXPECT_EQ(edited, std::vector<std::string>{"-30"});
  EXPECT_FLOAT_EQ(level.get(), -12.0f);
  EXPECT_EQ(frame->getFocusWindow(), other) << "the edit does not take the focus";
  // The edit changed the value and so moved the handle; the old rectangle no longer tells where it
  // is.
  const UI::Rect moved = s->getThumbRect();
  EXPECT_FALSE(s->onMouseLeftDoubleClick(UI::Point(moved.left + 5, moved.top - 30), 0));
  EXPECT_EQ(edited.size(), 1u);
  // With double clicks off it is a press: on the handle it takes the focus.
  s->editOnDoubleClick = false;
  EXPECT_TRUE(s->onMouseLeftDoubleClick(UI::Point(moved.left + 5, moved.top + 7), 0));
  s->onMouseLeftRelease(UI::Point(moved.left + 5, moved.top + 7), 0);
  EXPECT_EQ(edited.size(), 1u);
  EXPECT_EQ(frame->getFocusWindow(), s);
  delete other;
  delete g;
}

// Bound by key path, at construction or later from a layout, the group
// follows the parameter and its "-Inf" end stop as when given it directly.
TEST_F(ThresholdSliders, AGroupBoundByKeyPathFollowsItsParameter) {
  LevelParam level(-60.0f, {-60.0f, 0.0f}, true);
  Controller::KeyValueCodingMap set;
  set["Level"] = static_cast<Controller::FloatParam*>(&level);
  canvas->registerKeyValueObject("Set", static_cast<Controller::KeyValueCoding*>(&set));
  // The first round binds in the constructor. The second starts from a path that names nothing in
  // the map, which leaves the group on its default controller until the property is set.
  for (bool later : {false, true}) {
    SCOPED_TRACE(later);
    auto* g = new ThresholdSliderGroup(frame, root, "Threshold", String(later ? "Set.Missing" : "Set.Level"), false,
                                       true, checked_value<int>(20), true);
    g->setDecimalPlaces(0);
    ThresholdSlider* s = g->getThresholdSlider();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(g->getSize(), UI::Size(80, 150));
    // The width of 20 given to the constructor replaces the default 34, so the handle starts at
    // column 80 - 20 = 60.
    EXPECT_EQ(s->getThumbRect(), UI::Rect(60, 79, 136, 149)) << "handle 20 wide on the right, at the bottom";
    if (later) {
      EXPECT_TRUE(g->hasDefaultController());
      g->setProperty<String>("Controller Key Path", String("Set.Level"));
    }
    EXPECT_EQ(g->getParam(), &level);
    EXPECT_EQ(s->getReadoutText(), String("-Inf"));
    level.set(-30.0f);
    EXPECT_EQ(s->getReadoutText(), String("-30"));
    EXPECT_EQ(s->getPosition(), g->valueToPosition(-30.0f));
    EXPECT_GT(s->getPosition(), 0u);
    // Returning to the minimum brings "-Inf" back, and it also gives the second round the level
    // its first readout check expects.
    level.set(-60.0f);
    EXPECT_EQ(s->getReadoutText(), String("-Inf"));
    delete g;
  }
}

// "Readout Font" is read from layouts by value name and sets the readout's font.
TEST_F(ThresholdSliders, TheReadoutFontComesFromALayoutByName) {
  Util::PropertySerializer& serializer = canvas->getPropertySerializer();
  // Checked before the group is made, so the reader used below can only have been added after this
  // point.
  ASSERT_FALSE(serializer.hasDeserializer("Readout Font"));
  LevelParam level(-30.0f, {-60.0f, 0.0f});
  ThresholdSliderGroup* g = make(&level);
  Util::PendingPropertyNotification pending =
      serializer.deserializeProperty(*g, "Readout Font", "Readout Font", "DEFAULTFONT_SMALL");
  ASSERT_TRUE(pending.isValid());
  // The font is checked only once the pending notification has fired.
  pending.fire();
  // The readout holds the font as a number: the small font reads back as 1 and the normal one as
  // 0.
  EXPECT_EQ(g->getSlider()->getReadout()->getFont(), checked_value<unsigned int>(1u));
  g->setProperty<UI::DefaultFont>("Readout Font", UI::DEFAULTFONT_NORMAL);
  EXPECT_EQ(g->getSlider()->getReadout()->getFont(), checked_value<unsigned int>(0u));
  delete g;
}

// Readout columns by placement, handle side, readout width and gap, for a
// group at x = 20 whose slider is 80 wide with a 34-pixel handle.
TEST_F(ThresholdSliders, TheReadoutColumnFollowsThePlacement) {
  // Placement 0 centres over the handle: with a right handle and width 30, 46 + 2 + 5 = 53 is cut
  // to 78 - 29 = 49. Placement 1 puts the right edge at 79 + 31 + gap, so width 20 and gap 5 give
  // 115 - 19 = 96. Placement 2 gives 11 where placement 0 gives 12, and with a gap of -20 it stays
  // at column 0 where placement 0 goes out to -13.
  struct Case {
    bool left;
    int placement, width, gap, x;
  } cases[] = {
      {true, 0, 20, 5, 12},   {true, 0, 20, -20, -13}, {false, 0, 20, 5, 58}, {false, 0, 30, 5, 49},
      {true, 1, 20, 5, 96},   {false, 1, 30, 0, 81},   {true, 2, 20, 5, 11},  {true, 2, 20, -20, 0},
      {false, 2, 20, 5, 57},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.left << " placement " << c.placement << " width " << c.width << " gap "
                                    << c.gap);
    LevelParam level(-30.0f, {-60.0f, 0.0f});
    ThresholdSliderGroup* g = make(&level, c.left);
    g->setPosition(20, 10);
    ThresholdSlider* s = g->getThresholdSlider();
    UI::Text* readout = s->getReadout();
    // An auto-sized label takes its width from its text, so that is turned off before the case's
    // width is fixed.
    readout->setAutoSize(false);
    readout->setFixedWidth(c.width);
    s->setReadoutXOffset(c.gap);
    s->setReadoutPlacement(c.placement);
    s->placeReadout();
    EXPECT_EQ(readout->getRect().left, 20 + c.x);
    EXPECT_EQ(readout->getWidth(), c.width) << "the readout keeps its size";
    delete g;
  }
}

TEST_F(ThresholdSliders, AGroupWithoutItsSliderKeepsItsScaleAndDrawsNothingOfOne) {
  LevelParam level(-30.0f, {-60.0f, 0.0f});
  // The last argument leaves the slider out. The group then stays on the linear scale, and
  // getSlider returns null, which callers have to allow for.
  auto* g = new ThresholdSliderGroup(frame, root, "T", &level, true, true, checked_value<int>(), false);
  EXPECT_EQ(g->getSlider(), nullptr);
  EXPECT_EQ(g->getScaleType(), UI::ScaleLinear);
  widget_test::RecordingDrawContext dc;
  g->draw(dc);
  // Ticks are asked for on both sides here, yet without a slider none are drawn.
  EXPECT_TRUE(dc.lines.empty());
  EXPECT_TRUE(dc.fills.empty());
  delete g;
}

}  // namespace
