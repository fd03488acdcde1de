/*
 * Checks the delay and phase rulers of an audio canvas: which labels and ticks they place, and how
 * wheel, drag, click and timer events change the scale behind them. A scale maps values to rows in
 * one or more lanes. The ruler is handed the scale's address, builds its labels and ticks from it,
 * and writes zooming and scrolling back to it. A test therefore prepares the scale first, then
 * gives the ruler bounds and lays it out before reading labels, since a new ruler has none. Low
 * values lie at the bottom, so rows fall as values rise.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "ui/cocoa/PlatformHostWindow.h"
#include "ui/views/audio-canvas/AudioCanvas.h"
#include "ui/views/audio-canvas/DelayRuler.h"
#include "ui/views/audio-canvas/PhaseRuler.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace {

using UI::Point;
using Line = widget_test::RecordingDrawContext::Line;

// Serves both rulers' label lists, in list order, lowest value first. Comparing the full list with
// the visible one tells a label that was not made from one that was made and then hidden.
template <typename Label>
std::vector<std::string> texts(const std::vector<Label>& labels, bool visibleOnly = false) {
  std::vector<std::string> out;
  for (const auto& l : labels)
    if (!visibleOnly || l.label->isVisible()) out.push_back(l.text.StdString());
  return out;
}

// The order matters: setLimits empties the range, so the range has to be set after it. The two
// flags of setRange force the range in and keep the changed signal quiet. defaultRange is what a
// double click and an Option-click restore.
template <typename Scale>
void setUp(Scale& scale, int rows, value_range<float> limits, value_range<float> range, int lanes = 1) {
  scale.laneCount = lanes;
  scale.setLength(rows);
  scale.setLimits(limits);
  scale.setRange(range, true, false);
  scale.defaultRange = range;
}

class LaneRulers : public widget_test::WidgetFixture {
 protected:
  LaneRulers() {
    useTestFonts();
    String::SetDecimalSeparatorForTesting('.');
  }
  // The separator is a static setting of String, so it is put back here, or later tests in the
  // same process would inherit the point.
  ~LaneRulers() override { String::SetDecimalSeparatorForTesting(0); }
  UI::AudioCanvas audio{44100};
};

// Ten units over 100 rows are 99 / 10 = 9.9 rows a unit, and the ruler steps by 2: value 0 falls
// on row 99 and value 10 on row 0.
TEST_F(LaneRulers, DelayLabelsTicksAndTheirPlacementInOneLane) {
  UI::DelayScale scale("Delay");
  setUp(scale, 100, {-100, 100}, {0, 10});
  UI::DelayRuler ruler(&audio, frame, root, "Delay Ruler", &scale, checked_value<unsigned int>(0u));
  EXPECT_EQ(ruler.getWidth(), 41);
  EXPECT_TRUE(ruler.getLabels().empty()) << "the first rebuild is the owner's";
  ruler.setBounds(0, 0, 41, 100);
  ruler.updateLayout();
  EXPECT_EQ(texts(ruler.getLabels()), (std::vector<std::string>{"0", "2", "4", "6", "8", "10"}));
  // 0 and 10 sit on the lane's last and first rows, 8 in the caption's band
  // at the top: hidden, their ticks drawn.
  EXPECT_EQ(texts(ruler.getLabels(), true), (std::vector<std::string>{"2", "4", "6"}));
  const std::vector<int>& major = ruler.getMajorTicks();
  ASSERT_EQ(major.size(), 6u);
  EXPECT_EQ(major.front(), 99);
  EXPECT_EQ(major.back(), 0);
  // Every 0.4 between the labels: 4 x 5, counted from the last row.
  const std::vector<int>& minor = ruler.getMinorTicks();
  ASSERT_EQ(minor.size(), 20u);
  // The first minor tick, 0.4, lies 3.96 rows up, so on 99 - 4 = 95. The fourth, 1.6, lies 15.84
  // rows up, on 99 - 16 = 83.
  EXPECT_EQ(minor[0], 95);
  EXPECT_EQ(minor[3], 83);
  EXPECT_EQ(ruler.getLabels()[1].label->getName().StdString(), "DelayRuler Label 1");
}

// Both rulers see the same range, 0.3 to 10, whose first multiple of the step is 0, just below it.
// The delay ruler drops that value together with the minor ticks up to the next label; the phase
// ruler keeps a hidden label for it and draws the minor ticks that follow.
TEST_F(LaneRulers, TheFirstValueBelowTheRangeHasNoDelayLabelButAHiddenPhaseLabel) {
  UI::DelayScale delayScale("Delay");
  UI::PhaseScale phaseScale("Phase");
  setUp(delayScale, 97, {-100, 100}, {0.3f, 10});
  setUp(phaseScale, 97, {-100, 100}, {0.3f, 10});
  UI::DelayRuler delay(&audio, frame, root, "Delay Ruler", &delayScale, checked_value<unsigned int>(0u));
  UI::PhaseRuler phase(&audio, frame, root, "Phase Ruler", &phaseScale, checked_value<unsigned int>(0u));
  delay.setBounds(0, 0, 41, 97);
  phase.setBounds(50, 0, 50, 97);
  delay.updateLayout();
  phase.updateLayout();
  // Delay: step 2 from 0, which lies below the range.
  EXPECT_EQ(texts(delay.getLabels()), (std::vector<std::string>{"2", "4", "6", "8", "10"}));
  // Four steps from 2 to 10 with four minor ticks each.
  EXPECT_EQ(delay.getMinorTicks().size(), 16u) << "none between 0 and 2";
  // Phase: m = 15 / (97 / 9.7) = 1.5, step 5 from 0.
  EXPECT_EQ(texts(phase.getLabels()), (std::vector<std::string>{"0\xC2\xB0", "5\xC2\xB0", "10\xC2\xB0"}));
  EXPECT_FALSE(phase.getLabels()[0].label->isVisible());
  // A step of 5 has minor ticks at whole degrees: 1 to 4 and 6 to 9.
  ASSERT_EQ(phase.getMinorTicks().size(), 8u) << "the minor ticks after the first value are drawn";
  // One degree lies 0.7 above the low end: 0.7 * 9.7 = 6.79 rounds to 7, so the tick is on row 96
  // - 7 = 89.
  EXPECT_EQ(phase.getMinorTicks()[0], 96 - static_cast<int>(std::lround((1 - 0.3f) * 9.7f)));
}

TEST_F(LaneRulers, PhaseLabelsReadDegrees) {
  UI::PhaseScale scale("Phase");
  // m = 15 / (100 / 360) = 54: step 100.
  setUp(scale, 100, {-180, 180}, {-180, 180});
  UI::PhaseRuler ruler(&audio, frame, root, "Phase Ruler", &scale, checked_value<unsigned int>(0u));
  EXPECT_EQ(ruler.getWidth(), 50);
  ruler.setBounds(0, 0, 50, 100);
  ruler.updateLayout();
  // Stepping starts at the multiple of 100 at or below -180, which is -200. Its row lies beyond
  // 99, yet the label stays in the list, so code that wants only the lane's labels has to filter
  // by row as here.
  std::vector<std::string> inLane;
  for (const auto& l : ruler.getLabels())
    if (l.row >= 0 && l.row <= 99) inLane.push_back(l.text.StdString());
  EXPECT_EQ(inLane, (std::vector<std::string>{"-100\xC2\xB0", "0\xC2\xB0", "100\xC2\xB0"}));
  EXPECT_EQ(texts(ruler.getLabels()).front(), "-200\xC2\xB0") << "labelled although below the lane";
}

// A range whose ends are equal has no row density to step through: no
// labels and no ticks, and the rebuild ends.
TEST_F(LaneRulers, ARangeWithoutSpanGivesNoLabels) {
  UI::DelayScale delayScale("Delay");
  UI::PhaseScale phaseScale("Phase");
  setUp(delayScale, 100, {-100, 100}, {5, 5});
  setUp(phaseScale, 100, {-180, 180}, {0, 0});
  UI::DelayRuler delay(&audio, frame, root, "Delay Ruler", &delayScale, checked_value<unsigned int>(0u));
  UI::PhaseRuler phase(&audio, frame, root, "Phase Ruler", &phaseScale, checked_value<unsigned int>(0u));
  delay.setBounds(0, 0, 41, 100);
  phase.setBounds(50, 0, 50, 100);
  // Connected after the bounds are set, so that just the two updateLayout calls count. Each ruler
  // still reports one finished rebuild, even though it produced nothing.
  int layouts = 0;
  delay.layoutChanged.connect([&]() { ++layouts; });
  phase.layoutChanged.connect([&]() { ++layouts; });
  delay.updateLayout();
  phase.updateLayout();
  EXPECT_EQ(layouts, 2);
  EXPECT_TRUE(delay.getLabels().empty());
  EXPECT_TRUE(phase.getLabels().empty());
  EXPECT_TRUE(delay.getMajorTicks().empty() && delay.getMinorTicks().empty());
  EXPECT_TRUE(phase.getMajorTicks().empty() && phase.getMinorTicks().empty());
}

TEST_F(LaneRulers, ShadowsFollowThePropertyOneRowAndColumnBehind) {
  UI::DelayScale scale("Delay");
  setUp(scale, 100, {-100, 100}, {0, 10});
  UI::DelayRuler ruler(&audio, frame, root, "Delay Ruler", &scale, checked_value<unsigned int>(0u));
  ruler.setBounds(0, 0, 41, 100);
  ruler.updateLayout();
  for (const auto& l : ruler.getLabels()) {
    ASSERT_NE(l.shadow, nullptr);
    EXPECT_EQ(l.shadow->getRect().left, l.label->getRect().left + 1);
    EXPECT_EQ(l.shadow->getRect().top, l.label->getRect().top + 1);
    EXPECT_EQ(l.shadow->getText(), l.label->getText());
    EXPECT_EQ(l.shadow->getName().StdString(), l.label->getName().StdString() + " Shadow");
  }
  ruler.setProperty<bool>("Draw Text Shadows", false);
  ASSERT_FALSE(ruler.getLabels().empty()) << "the change rebuilds";
  for (const auto& l : ruler.getLabels()) EXPECT_EQ(l.shadow, nullptr);
  // Shadows are child windows like the labels. Counting the children shows that the rebuild
  // removed the old shadow windows and did not merely clear the pointers to them.
  const size_t children = ruler.getChildren().size();
  EXPECT_EQ(children, ruler.getLabels().size() + 1) << "the labels and the caption, no shadow windows left";
}

TEST_F(LaneRulers, TwoLanesGetLabelsEachAndASeparatorThreeRowsAboveTheSecond) {
  UI::DelayScale scale("Delay");
  // 201 rows less one between the lanes leave 100 rows for each, so row 100 belongs to neither.
  setUp(scale, 201, {-100, 100}, {0, 10}, 2);
  UI::DelayRuler ruler(&audio, frame, root, "Delay Ruler", &scale, checked_value<unsigned int>(0u));
  ruler.setBounds(0, 0, 41, 201);
  ruler.updateLayout();
  // Lanes 0..99 and 101..200.
  ASSERT_EQ(scale.getLaneBounds(1).min, 101);
  EXPECT_EQ(ruler.getLabels().size(), 12u);
  // The caption's band is kept free at the top of the second lane too: a visible label there
  // starts no higher than captionBottom + 102. Hidden labels may lie inside the band and are
  // skipped.
  const int captionBottom = ruler.getCaption()->getRect().bottom;
  for (const auto& l : ruler.getLabels()) {
    const int lo = l.row >= 101 ? 101 : 0;
    if (l.label->isVisible()) { EXPECT_GE(l.label->getRect().top, captionBottom + lo + 1) << l.text.StdString(); }
  }
  widget_test::RecordingDrawContext dc;
  ruler.draw(dc);
  bool separator = false;
  // The separator is picked out by its colour: row 101 - 3 = 98, from column 0 to the last of the
  // 41. Without the flag, a drawing with no such line would pass.
  for (const Line& line : dc.lines)
    if (line.color == 0xFF868686u) {
      EXPECT_EQ(line.from, Point(0, 98));
      EXPECT_EQ(line.to, Point(40, 98));
      separator = true;
    }
  EXPECT_TRUE(separator);
}

TEST_F(LaneRulers, AHiddenRulerRebuildsAtItsFirstDrawAfterBeingShown) {
  UI::DelayScale scale("Delay");
  setUp(scale, 100, {-100, 100}, {0, 10});
  UI::DelayRuler ruler(&audio, frame, root, "Delay Ruler", &scale, checked_value<unsigned int>(0u));
  ruler.setBounds(0, 0, 41, 100);
  ruler.updateLayout();
  ruler.hide();
  // Not forced but notified: the signal reaches the hidden ruler, which only marks a rebuild as
  // pending and leaves its old labels in place.
  scale.setRange({0, 20}, false, true);
  EXPECT_TRUE(ruler.isRebuildPending());
  EXPECT_EQ(ruler.getLabels().front().text.StdString(), "0");
  EXPECT_EQ(ruler.getLabels().back().text.StdString(), "10") << "kept while hidden";
  ruler.show();
  widget_test::RecordingDrawContext dc;
  ruler.draw(dc);
  EXPECT_FALSE(ruler.isRebuildPending());
  EXPECT_EQ(ruler.getLabels().back().text.StdString(), "20");
}

TEST_F(LaneRulers, WheelNotchesZoomAboutTheZeroRowNearItAndThePointerElsewhere) {
  UI::PhaseScale scale("Phase");
  setUp(scale, 100, {-1000, 1000}, {-50, 50});
  UI::PhaseRuler ruler(&audio, frame, root, "Phase Ruler", &scale, checked_value<unsigned int>(0u));
  ruler.setBounds(0, 0, 50, 100);
  ruler.updateLayout();
  // With the check on, the result is valid only if 0 lies inside the range, so the test cannot go
  // on with a meaningless row.
  const checked_value<int> zero = scale.getPixelForValue(0, true, 0.0);
  ASSERT_TRUE(zero.valid());
  // Near the zero row: the zero row stays.
  EXPECT_TRUE(ruler.onMouseWheel(Point(10, zero.get() + 5), 120, 0));
  // 100 rows per lane: the new rows span 100 / 1.1, 91.8 units at 100 / 99 a row.
  EXPECT_NEAR(scale.range.max - scale.range.min, 100.0f / 1.1f * 100.0f / 99.0f, 0.01);
  EXPECT_EQ(scale.getPixelForValue(0, true, 0.0).get(), zero.get());
  scale.setRange({-50, 50}, false, true);
  // Far from it: the value under the pointer stays.
  const double before = scale.getValueAtPixel(0, false, 10);
  ruler.onMouseWheel(Point(10, 10), 120, 0);
  // The tolerance of one row allows for the value being put on a whole row.
  EXPECT_LE(std::abs(scale.getPixelForValue(0, false, before).get() - 10), 1);
  // Five notches out, clamped to the limits.
  scale.setRange({-50, 50}, false, true);
  ruler.onMouseWheel(Point(10, 50), -600, 0);
  EXPECT_NEAR(scale.range.max - scale.range.min, 100.0f * 1.61051f * 100.0f / 99.0f, 0.05);
  // Forty notches would widen the span about 45 times, to more than 7000 units. The limits are
  // only 2000 apart, so both ends stop at them.
  ruler.onMouseWheel(Point(10, 50), -120 * 40, 0);
  EXPECT_EQ(scale.range.min, -1000);
  EXPECT_EQ(scale.range.max, 1000);
}

TEST_F(LaneRulers, DraggingMovesTheRangeUntilALimitAndTheResetGesturesRestoreIt) {
  UI::DelayScale scale("Delay");
  setUp(scale, 100, {-10, 12}, {0, 10});
  UI::DelayRuler ruler(&audio, frame, root, "Delay Ruler", &scale, checked_value<unsigned int>(0u));
  ruler.setBounds(0, 0, 41, 100);
  ruler.updateLayout();
  EXPECT_TRUE(ruler.onMouseLeftPress(Point(10, 50), 0));
  EXPECT_EQ(frame->getCaptureWindow(), &ruler);
  // Dragging down moves the range towards higher values by 10 rows.
  ruler.onMouseMove(Point(10, 60), 0);
  // 100 rows have 99 steps for 10 units, so ten rows are 1.01 units and the range becomes about
  // 1.01 to 11.01.
  EXPECT_NEAR(scale.range.min, 10.0 / 99 * 10, 1e-4);
  EXPECT_NEAR(scale.range.max - scale.range.min, 10, 1e-4);
  // A drag beyond the upper limit is refused and the last row kept.
  const value_range<float> held = scale.range;
  // Another 39 rows would add 3.94 units and put the upper end at 14.95, beyond the limit of 12.
  ruler.onMouseMove(Point(10, 99), 0);
  EXPECT_EQ(scale.range, held);
  // Measured from row 60, the last accepted one, this is ten rows back, which returns the range to
  // 0 to 10. Had the refused row 99 been stored, the same move would count as 49 rows and end near
  // -3.94.
  ruler.onMouseMove(Point(10, 50), 0);
  EXPECT_NEAR(scale.range.min, held.min - 10.0 * 10 / 99, 1e-3) << "dragging back works at once";
  ruler.onMouseLeftRelease(Point(10, 50), 0);
  EXPECT_FALSE(ruler.isDragging());
  EXPECT_FALSE(ruler.onMouseMove(Point(10, 70), 0)) << "no drag, unhandled";

  ruler.onMouseLeftDoubleClick(Point(10, 50), 0);
  EXPECT_EQ(scale.range, value_range<float>(0, 10));
  scale.setRange({5, 15}, false, true);
  setModifierKeys(0x40);
  ruler.onMouseLeftPress(Point(10, 50), 0);
  // The press reads the modifier at once, so it is cleared before the checks and cannot affect
  // later events.
  setModifierKeys(0);
  EXPECT_EQ(scale.range, value_range<float>(0, 10));
  EXPECT_FALSE(ruler.isDragging()) << "an Option-click starts no drag";

  int clicks = 0;
  ruler.rightClick.connect([&]() { ++clicks; });
  EXPECT_TRUE(ruler.onMouseRightPress(Point(5, 5), 0));
  // The press is handled but stays silent; the signal comes with the release.
  EXPECT_EQ(clicks, 0);
  EXPECT_TRUE(ruler.onMouseRightRelease(Point(5, 5), 0));
  EXPECT_EQ(clicks, 1);
}

TEST_F(LaneRulers, LayoutChildrenRebuildsOnlyAtANewHeight) {
  UI::DelayScale scale("Delay");
  setUp(scale, 100, {-100, 100}, {0, 10});
  UI::DelayRuler ruler(&audio, frame, root, "Delay Ruler", &scale, checked_value<unsigned int>(0u));
  ruler.setBounds(0, 0, 41, 100);
  int layouts = 0;
  // Connected only after the ruler has its bounds, so that the counter starts with the calls under
  // test.
  ruler.layoutChanged.connect([&]() { ++layouts; });
  ruler.layoutChildren();
  EXPECT_EQ(layouts, 0) << "laid out when it took its height";
  // Only the column changes. Labels and ticks depend on the height, so nothing needs rebuilding.
  ruler.setBounds(5, 0, 41, 100);
  ruler.layoutChildren();
  EXPECT_EQ(layouts, 0);
  ruler.setBounds(5, 0, 41, 120);
  ruler.layoutChildren();
  EXPECT_EQ(layouts, 1);
}

// Auto-scroll reads the pointer and the view's screen origin from the
// platform: the host window's view is at screen (100, 200).
class HostedLaneRulers : public widget_test::HostedFixture {
 protected:
  HostedLaneRulers() { useTestFonts(); }
  // Returns void because ASSERT_NE leaves the function with a plain return.
  void setScale(double scale) {
    auto* platformHost = dynamic_cast<UI::Native::PlatformHostWindow*>(host.get());
    auto* peer = platformHost ? dynamic_cast<UI::Native::HeadlessWindowPeer*>(platformHost->getPeer()) : nullptr;
    ASSERT_NE(peer, nullptr);
    peer->setBackingScale(scale);
  }
  UI::AudioCanvas audio{44100};
};

// A range of 0 to 99 on 100 rows makes one row equal one value, so the change of the range can be
// read as rows. The speeds differ, 40 rows a timer call for delay and 30 for phase, and must be
// the same at both backing scales.
TEST_F(HostedLaneRulers, APointerHeldAboveTheRulerScrollsTowardsLowerValuesAtEveryBackingScale) {
  for (double backing : {1.0, 2.0}) {
    SCOPED_TRACE(backing);
    setScale(backing);
    // Built anew for each backing scale, so that the second pass starts from 0 to 99 again. The
    // scales are declared before the rulers that use them and are therefore destroyed after them.
    UI::DelayScale delayScale("Delay");
    UI::PhaseScale phaseScale("Phase");
    setUp(delayScale, 100, {-1000, 1000}, {0, 99});
    setUp(phaseScale, 100, {-1000, 1000}, {0, 99});
    UI::DelayRuler delay(&audio, frame, root, "Delay Ruler", &delayScale, checked_value<unsigned int>(0u));
    UI::PhaseRuler phase(&audio, frame, root, "Phase Ruler", &phaseScale, checked_value<unsigned int>(0u));
    delay.setBounds(0, 50, 41, 100);
    phase.setBounds(100, 50, 50, 100);
    // The range pointer refers to the live scale, so reading it after an event shows the change.
    // The common window base is enough to send the events.
    struct Case {
      const char* what;
      UI::Window* ruler;
      value_range<float>* range;
      float rows;
    };
    Case cases[] = {{"delay", &delay, &delayScale.range, 40}, {"phase", &phase, &phaseScale.range, 30}};
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      const Point at = c.ruler->getAbsolutePosition();
      // The press takes the capture, which scrolling by timer depends on.
      c.ruler->onMouseLeftPress(Point(10, 50), 0);
      // 300 rows above the ruler: full speed, one value a row.
      platform().setMouseScreenPosition(Point(100 + at.x + 10, 200 + at.y - 300));
      const float low = c.range->min;
      // The handler is called directly, so exactly one scroll step is measured without waiting for
      // a timer.
      c.ruler->onTimer(0);
      EXPECT_NEAR(c.range->min, low - c.rows, 1e-3);
      // Back inside: no scrolling.
      platform().setMouseScreenPosition(Point(100 + at.x + 10, 200 + at.y + 50));
      const float inside = c.range->min;
      c.ruler->onTimer(0);
      EXPECT_EQ(c.range->min, inside);
      c.ruler->onMouseLeftRelease(Point(10, 50), 0);
      // The pointer goes back to where it scrolled before, so the released capture is the only
      // difference.
      platform().setMouseScreenPosition(Point(100 + at.x + 10, 200 + at.y - 300));
      c.ruler->onTimer(0);
      EXPECT_EQ(c.range->min, inside) << "no scrolling without the capture";
    }
  }
}

}  // namespace
