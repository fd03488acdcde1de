/*
 * Checks the labels, ticks and pointer handling of a UI::FreqRuler that works on a UI::FreqScale
 * owned by the test. A test configures the scale, builds the ruler on it, gives it bounds and lays
 * it out, then compares label texts, rectangles and tick positions with pixels computed from the
 * same scale. Influence runs both ways: a new range on the scale renews the ruler's labels without
 * another layout call, while wheel, drag, reset and zoom on the ruler change the scale's range.
 * The hosted fixture adds a window with a settable backing scale and pointer position, needed for
 * scrolling by timer.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "ui/cocoa/PlatformHostWindow.h"
#include "ui/views/audio-canvas/AudioCanvas.h"
#include "ui/views/audio-canvas/FreqRuler.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace {

using UI::Point;

// Hidden labels stay in the ruler's list, so the full list shows which labels were made and the
// visible one which of them found room.
std::vector<std::string> texts(const UI::FreqRuler& ruler, bool visibleOnly) {
  std::vector<std::string> out;
  for (const auto& l : ruler.getLabels())
    if (!visibleOnly || l.label->isVisible()) out.push_back(l.text.StdString());
  return out;
}

class FreqRulers : public widget_test::WidgetFixture {
 protected:
  FreqRulers() {
    useTestFonts();
    String::SetDecimalSeparatorForTesting('.');
  }
  // The separator is set globally, so it is put back for the tests that run afterwards.
  ~FreqRulers() override { String::SetDecimalSeparatorForTesting(0); }
  // Called before the ruler is built, so the ruler meets a scale that already has its lanes,
  // length, type and range.
  void setUp(UI::FreqScale& scale, UI::FreqScaleType type, int length, value_range<float> range, unsigned lanes = 1) {
    scale.laneCount = lanes;
    scale.setLength(length);
    scale.setScaleType(type);
    scale.setRange(range, true);
  }
  UI::AudioCanvas audio{44100};
};

TEST_F(FreqRulers, ALinearAxisIsLabelledInThousandsAndReadsKiloWhenAsked) {
  UI::FreqScale scale("Freq", false);
  setUp(scale, UI::FreqScaleType::Linear, 800, {20, 20000});
  UI::FreqRuler ruler(&audio, frame, root, "Freq Ruler", UI::OrientationHorizontal, &scale, 19, true,
                      checked_value<unsigned int>(0u));
  ruler.setBounds(0, 0, 800, 19);
  ruler.layoutChildren();
  std::vector<std::string> expected;
  // 19980 Hz over 800 pixels is about 25 Hz a pixel, so labels 1000 Hz apart lie some 40 pixels
  // apart. The list starts at 0 Hz although the range starts at 20, which gives 21 labels.
  for (int k = 0; k <= 20; ++k) expected.push_back(std::to_string(k * 1000));
  EXPECT_EQ(texts(ruler, false), expected);
  ASSERT_FALSE(ruler.getLabels().front().label->isVisible()) << "0 Hz lies left of the ruler";
  EXPECT_EQ(ruler.getMajorTicks().size(), 20u) << "and gets no tick on column 0";
  // The first tick belongs to the second label, 1000 Hz, because 0 Hz has none.
  EXPECT_EQ(ruler.getMajorTicks().front(), ruler.getLabels()[1].position);
  // Numbering counts the hidden 0 Hz label, so 1000 Hz is number 1.
  EXPECT_EQ(ruler.getLabels()[1].label->getName().StdString(), "FreqRuler Label 1");
  EXPECT_EQ(ruler.getMinorTicks().size() % 4, 0u) << "four minor ticks after each label inside the ruler";
  int layouts = 0;
  ruler.layoutChanged.connect([&]() { ++layouts; });
  ruler.setKiloLabels(true);
  // Setting the same value again must not lay out again, hence one signal for two calls.
  ruler.setKiloLabels(true);
  EXPECT_EQ(layouts, 1);
  const std::vector<std::string> kilo = texts(ruler, false);
  EXPECT_EQ(kilo[1], "1k");
  EXPECT_EQ(kilo[20], "20k");
  ruler.setLabelsBelowTicks(true);
  EXPECT_EQ(layouts, 1) << "a horizontal ruler ignores it";
}

TEST_F(FreqRulers, KiloTextsOfTheRuler) {
  UI::FreqScale scale("Freq", false);
  setUp(scale, UI::FreqScaleType::Linear, 800, {20, 20000});
  UI::FreqRuler ruler(&audio, frame, root, "Freq Ruler", UI::OrientationHorizontal, &scale, 19, true,
                      checked_value<unsigned int>(0u));
  ruler.setKiloLabels(true);
  EXPECT_EQ(ruler.formatFrequency(1000, 0).StdString(), "1k");
  // 1250 would need two decimals as 1.25k, so it stays in hertz, while 1500 fits as 1.5k.
  EXPECT_EQ(ruler.formatFrequency(1250, 0).StdString(), "1250");
  EXPECT_EQ(ruler.formatFrequency(1500, 0).StdString(), "1.5k");
  ruler.setKiloLabels(false);
  EXPECT_EQ(ruler.formatFrequency(1500, 0).StdString(), "1500");
}

TEST_F(FreqRulers, AnInvertedRangeLeavesOnlyTheCaption) {
  UI::FreqScale scale("Freq", false);
  setUp(scale, UI::FreqScaleType::Log, 600, {20, 20000});
  UI::FreqRuler ruler(&audio, frame, root, "Freq Ruler", UI::OrientationHorizontal, &scale, 19, true,
                      checked_value<unsigned int>(0u));
  ruler.setBounds(0, 0, 600, 19);
  ruler.layoutChildren();
  ASSERT_FALSE(ruler.getLabels().empty());
  scale.setRange({2000, 100}, false);
  // Makes sure the scale kept the inverted range and did not swap or clamp it, since otherwise the
  // checks below would test an ordinary range.
  ASSERT_GT(scale.getRange().min, scale.getRange().max);
  EXPECT_TRUE(ruler.getLabels().empty());
  EXPECT_TRUE(ruler.getMajorTicks().empty() && ruler.getMinorTicks().empty());
  // With no labels to keep clear of, the caption sits in the top left corner. On a valid
  // horizontal range it lies to the right of the labels.
  EXPECT_EQ(ruler.getCaption()->getRect().left, 2);
  EXPECT_EQ(ruler.getCaption()->getRect().top, 2);
  EXPECT_EQ(ruler.getCaption()->getText().StdString(), "Hz");
  // A valid range must bring the labels back without a new layout call.
  scale.setRange({20, 20000}, false);
  EXPECT_FALSE(ruler.getLabels().empty());
}

TEST_F(FreqRulers, LogLabelsNeverCrowdAndStayOffTheCaption) {
  UI::FreqScale scale("Freq", false);
  // 20 to 20000 Hz is three decades, so each takes about 200 of the 600 pixels.
  setUp(scale, UI::FreqScaleType::Log, 600, {20, 20000});
  UI::FreqRuler ruler(&audio, frame, root, "Freq Ruler", UI::OrientationHorizontal, &scale, 19, true,
                      checked_value<unsigned int>(0u));
  ruler.setBounds(0, 0, 600, 19);
  ruler.layoutChildren();
  const UI::Rect caption = ruler.getCaption()->getRect();
  std::vector<UI::Rect> shown;
  for (const auto& l : ruler.getLabels()) {
    if (!l.label->isVisible()) continue;
    const UI::Rect r = l.label->getRect();
    EXPECT_LT(r.right, caption.left) << l.text.StdString();
    // Each label is compared with all visible ones before it, on either side, so the list need not
    // be in order of position. At least 5 pixels must separate two of them.
    for (const UI::Rect& o : shown) EXPECT_TRUE(r.left >= o.right + 5 || o.left >= r.right + 5) << l.text.StdString();
    shown.push_back(r);
  }
  const std::vector<std::string> visible = texts(ruler, true);
  EXPECT_NE(std::find(visible.begin(), visible.end(), "100"), visible.end());
  EXPECT_NE(std::find(visible.begin(), visible.end(), "1000"), visible.end());
  // Decade marks are major ticks.
  const int at1k = scale.getPixelForFreq(0, false, 1000).get();
  EXPECT_NE(std::find(ruler.getMajorTicks().begin(), ruler.getMajorTicks().end(), at1k), ruler.getMajorTicks().end());
  // One decade above 20 Hz, so about pixel 200. It is no power of ten and is therefore looked for
  // among the minor ticks.
  const int at200 = scale.getPixelForFreq(0, false, 200).get();
  EXPECT_NE(std::find(ruler.getMinorTicks().begin(), ruler.getMinorTicks().end(), at200), ruler.getMinorTicks().end());
}

TEST_F(FreqRulers, ANarrowMelRulerHasOnlyDecadeMarksAndMinorTicks) {
  UI::FreqScale scale("Freq", false);
  setUp(scale, UI::FreqScaleType::Mel, 60, {20, 20000});
  UI::FreqRuler ruler(&audio, frame, root, "Freq Ruler", UI::OrientationHorizontal, &scale, 19, true,
                      checked_value<unsigned int>(0u));
  ruler.setBounds(0, 0, 60, 19);
  ruler.layoutChildren();
  // The precondition of the case: less than 40 pixels between 1 and 10 kHz. By the usual mel
  // formula it is about 33 of the 60.
  ASSERT_LT(scale.getLanePositionForFreq(10000) - scale.getLanePositionForFreq(1000), 40);
  EXPECT_TRUE(ruler.getLabels().empty());
  EXPECT_FALSE(ruler.getMajorTicks().empty());
  EXPECT_FALSE(ruler.getMinorTicks().empty());
}

TEST_F(FreqRulers, WheelDragAndResetMoveTheScale) {
  UI::FreqScale scale("Freq", false);
  setUp(scale, UI::FreqScaleType::Log, 500, {100, 10000});
  scale.setDefaults({20, 20000});
  UI::FreqRuler ruler(&audio, frame, root, "Freq Ruler", UI::OrientationHorizontal, &scale, 19, true,
                      checked_value<unsigned int>(0u));
  ruler.setBounds(0, 0, 500, 19);
  ruler.layoutChildren();
  // One notch: the frequencies that lay 1/1.1 of the way from the pointer to
  // either end become the ends, in the scale's warped domain.
  const double atPointer = scale.getFreqAtPixel(0, false, 250);
  // The new ends come from positions 250 - 227.3 = 22.7 and 250 + 226.4 = 476.4, where 499 is the
  // last pixel. The pointer's own position stays put.
  const double newLow = scale.getFreqAtLanePosition(false, 250 - 250 / 1.1);
  const double newHigh = scale.getFreqAtLanePosition(false, 250 + (499 - 250) / 1.1);
  ruler.onMouseWheel(Point(250, 5), 120, 0);
  const value_range<float> r = scale.getRange();
  EXPECT_NEAR(r.min, newLow, newLow * 1e-4);
  EXPECT_NEAR(r.max, newHigh, newHigh * 1e-4);
  // Two decades over 499 pixels make one pixel about 0.9 % in frequency, so this tolerance is
  // roughly one pixel.
  EXPECT_NEAR(scale.getFreqAtPixel(0, false, 250), atPointer, atPointer * 0.01);
  // Sixty notches the other way would zoom out far past the scale's limits, so the range has to be
  // clamped to them.
  ruler.onMouseWheel(Point(250, 5), -120 * 60, 0);
  EXPECT_GE(scale.getRange().min, scale.getLimits().min);
  EXPECT_LE(scale.getRange().max, scale.getLimits().max);

  scale.setRange({100, 10000}, false);
  const double at100 = scale.getFreqAtPixel(0, false, 100);
  ruler.onMouseLeftPress(Point(100, 5), 0);
  // A drag by 10 pixels carries the frequency from pixel 100 to pixel 110. The tolerance of 0.2 %
  // is about a fifth of a pixel.
  ruler.onMouseMove(Point(110, 5), 0);
  EXPECT_NEAR(scale.getFreqAtPixel(0, false, 110), at100, at100 * 0.002) << "the content follows the pointer";
  ruler.onMouseLeftRelease(Point(110, 5), 0);

  // With this modifier held, a press resets the range to the defaults set above. The key is let go
  // before the move, so only the press itself decides that no drag starts.
  setModifierKeys(0x40);
  ruler.onMouseLeftPress(Point(100, 5), 0);
  setModifierKeys(0);
  EXPECT_EQ(scale.getRange(), value_range<float>(20, 20000));
  const value_range<float> held = scale.getRange();
  ruler.onMouseMove(Point(150, 5), 0);
  EXPECT_EQ(scale.getRange(), held) << "an Option-click starts no drag";
  int clicks = 0;
  ruler.rightClick.connect([&]() { ++clicks; });
  // The signal comes with the release; no press is sent first.
  ruler.onMouseRightRelease(Point(5, 5), 0);
  EXPECT_EQ(clicks, 1);
}

TEST_F(FreqRulers, AVerticalRulerSeparatesItsLanes) {
  UI::FreqScale scale("Freq", true);
  setUp(scale, UI::FreqScaleType::Log, 201, {20, 20000}, 2);
  UI::FreqRuler ruler(&audio, frame, root, "Freq Ruler", UI::OrientationVertical, &scale, 40, true,
                      checked_value<unsigned int>(0u));
  ruler.setBounds(0, 0, 40, 201);
  ruler.layoutChildren();
  EXPECT_EQ(ruler.getWidth(), 40);
  const int a = scale.getLaneBounds(1).min;
  widget_test::RecordingDrawContext dc;
  ruler.draw(dc);
  int separators = 0;
  for (const auto& line : dc.lines)
    if (line.color == 0xFF868686u) {
      // The line lies three rows above the second lane's first row and spans all 40 columns, 0 to
      // 39. Two lanes have one gap and so one separator.
      EXPECT_EQ(line.from, Point(0, a - 3));
      EXPECT_EQ(line.to, Point(39, a - 3));
      ++separators;
    }
  EXPECT_EQ(separators, 1);
  // Of two log candidates closer than 13 rows only the first is labelled.
  for (size_t i = 0; i < ruler.getLabels().size(); ++i)
    for (size_t j = i + 1; j < ruler.getLabels().size(); ++j)
      EXPECT_GT(std::abs(ruler.getLabels()[i].position - ruler.getLabels()[j].position), 12);
}

// Linear labels of a vertical ruler: one pass per lane, steps from the
// frequency span of 12 rows at the lane's high end, numbered per lane, the
// high frequencies at the top, none in the caption's band or across a lane end.
TEST_F(FreqRulers, AVerticalLinearRulerLabelsEveryLane) {
  UI::FreqScale scale("Freq", true);
  setUp(scale, UI::FreqScaleType::Linear, 201, {0, 10000}, 2);
  UI::FreqRuler ruler(&audio, frame, root, "Freq Ruler", UI::OrientationVertical, &scale, 40, true,
                      checked_value<unsigned int>(0u));
  ruler.setBounds(0, 0, 40, 201);
  ruler.layoutChildren();
  const value_range<int> lanes[] = {scale.getLaneBounds(0), scale.getLaneBounds(1)};
  // About 100 rows a lane: 12 rows span about 1200 Hz, so the step is 2000
  // with one minor tick halfway.
  const std::vector<std::string> perLane = {"0", "2000", "4000", "6000", "8000", "10000"};
  // Labels are listed lane by lane, each lane from low to high frequency.
  std::vector<std::string> expected = perLane;
  expected.insert(expected.end(), perLane.begin(), perLane.end());
  EXPECT_EQ(texts(ruler, false), expected);
  const auto& labels = ruler.getLabels();
  ASSERT_EQ(labels.size(), 12u);
  const UI::Rect caption = ruler.getCaption()->getRect();
  EXPECT_EQ(caption.left, 6);
  EXPECT_EQ(caption.top, 2);
  for (size_t i = 0; i < labels.size(); ++i) {
    // Six labels a lane: index 8 is lane 1, label 2, so 4000 Hz, and is named "FreqRuler Channel 1
    // Label 2".
    const size_t lane = i / 6, n = i % 6;
    SCOPED_TRACE(i);
    const value_range<int> b = lanes[lane];
    EXPECT_EQ(labels[i].label->getName().StdString(),
              "FreqRuler Channel " + std::to_string(lane) + " Label " + std::to_string(n));
    // Rows count downwards, so positions fall as the frequency rises. The first label of a lane is
    // skipped because the one before it belongs to another lane.
    if (n > 0) { EXPECT_LT(labels[i].position, labels[i - 1].position) << "higher frequencies sit higher"; }
    const UI::Rect r = labels[i].label->getRect();
    // A label shows only if it lies wholly in its lane and below the caption's band. That band is
    // kept free in every lane, not just the one with the caption, so the caption's bottom is
    // shifted by the lane's first row.
    const bool inside = r.top >= b.min && r.bottom + 1 <= b.max && r.top >= caption.bottom + b.min + 1;
    EXPECT_EQ(labels[i].label->isVisible(), inside);
  }
  // 0 Hz on the lane's last row does not fit; 8000 and 10000 Hz near its
  // first rows are in the caption's band.
  EXPECT_EQ(texts(ruler, true), std::vector<std::string>({"2000", "4000", "6000", "2000", "4000", "6000"}));
  for (int p : ruler.getMajorTicks())
    EXPECT_TRUE((lanes[0].min <= p && p <= lanes[0].max) || (lanes[1].min <= p && p <= lanes[1].max)) << p;
  // Labels hidden for lack of room keep their ticks: all 12 are there although only 6 labels show.
  EXPECT_EQ(ruler.getMajorTicks().size(), 12u);
  // One halfway tick per step inside the lane; 11000 Hz lies above the lane
  // and leaves no tick on its first row.
  EXPECT_EQ(ruler.getMinorTicks().size(), 10u);
  for (const value_range<int>& b : lanes)
    EXPECT_EQ(std::count(ruler.getMinorTicks().begin(), ruler.getMinorTicks().end(), b.min), 0);
}

class HostedFreqRulers : public widget_test::HostedFixture {
 protected:
  HostedFreqRulers() { useTestFonts(); }
  // Sets the device pixels per point of the headless window, not the frequency scale. It returns
  // void because a fatal gtest assertion can only leave a function that returns nothing.
  void setScale(double scale) {
    auto* platformHost = dynamic_cast<UI::Native::PlatformHostWindow*>(host.get());
    auto* peer = platformHost ? dynamic_cast<UI::Native::HeadlessWindowPeer*>(platformHost->getPeer()) : nullptr;
    ASSERT_NE(peer, nullptr);
    peer->setBackingScale(scale);
  }
  UI::AudioCanvas audio{44100};
};

// Both backing scales must give the same 30 pixels, so the step is counted in the ruler's own
// coordinates and not in device pixels.
TEST_F(HostedFreqRulers, APointerHeldBeyondTheEndPansThirtyPixelsATick) {
  for (double backing : {1.0, 2.0}) {
    SCOPED_TRACE(backing);
    setScale(backing);
    UI::FreqScale scale("Freq", false);
    scale.laneCount = 1;
    scale.setLength(300);
    scale.setScaleType(UI::FreqScaleType::Log);
    scale.setRange({100, 1000}, true);
    UI::FreqRuler ruler(&audio, frame, root, "Freq Ruler", UI::OrientationHorizontal, &scale, 19, true,
                        checked_value<unsigned int>(0u));
    ruler.setBounds(50, 20, 300, 19);
    ruler.layoutChildren();
    ruler.onMouseLeftPress(Point(100, 5), 0);
    const double at30 = scale.getFreqAtPixel(0, false, 30);
    // 250 pixels beyond the right end, in screen coordinates (view at 100, 200).
    platform().setMouseScreenPosition(Point(100 + 50 + 300 + 250, 200 + 25));
    // The tick is called by hand. The pan is a fixed step, not the 450 pixels between the press at
    // 100 and the pointer at 550.
    ruler.onTimer(0);
    // The content moves right, so the low end drops by a tenth of a decade, from 100 to about 79
    // Hz.
    EXPECT_NEAR(scale.getFreqAtPixel(0, false, 60), at30, at30 * 0.002) << "pans 30 pixels, as a drag that way";
    ruler.onMouseLeftRelease(Point(0, 0), 0);
    const value_range<float> held = scale.getRange();
    // The pointer still lies beyond the end, so only the released button can stop the scrolling
    // here.
    ruler.onTimer(0);
    EXPECT_EQ(scale.getRange(), held) << "no capture, no scrolling";
  }
}

}  // namespace

namespace {

// The grid of a plot follows the ticks whose labels show: a crowded label
// that was hidden gives no tick.
TEST_F(FreqRulers, LabelledTicksAreThoseOfTheShownLabelsAndAZoomTakesTwoPixels) {
  UI::FreqScale scale("Freq", false);
  setUp(scale, UI::FreqScaleType::Linear, 800, {20, 20000});
  UI::FreqRuler ruler(&audio, frame, root, "Freq Ruler", UI::OrientationHorizontal, &scale, 19, true,
                      checked_value<unsigned int>(0u));
  ruler.setBounds(0, 0, 800, 19);
  ruler.layoutChildren();
  std::vector<int> shown;
  size_t hidden = 0;
  for (const auto& l : ruler.getLabels()) {
    if (l.label->isVisible())
      shown.push_back(l.position);
    else
      ++hidden;
  }
  // The label of 0 Hz would reach past the left edge.
  ASSERT_GT(hidden, 0u);
  ASSERT_GT(shown.size(), 3u);
  // The same positions in the same order as the visible labels, with the hidden ones left out.
  EXPECT_EQ(ruler.getLabelledTicks(), shown);
  const int at10k = scale.getPixelForFreq(0, false, 10000).get();
  EXPECT_NE(std::find(shown.begin(), shown.end(), at10k), shown.end());

  // Taken before the zoom and narrowed to float like the range itself, so that exact comparison
  // works. Pixels 100 and 400 are about 2520 and 10020 Hz.
  const float f0 = float(scale.getFreqAtPixel(0, true, 100)), f1 = float(scale.getFreqAtPixel(0, true, 400));
  ruler.zoomToPixels(100, 400);
  EXPECT_EQ(scale.getRange(), value_range<float>(f0, f1));
  EXPECT_NE(ruler.getLabelledTicks(), shown) << "the ticks follow the new range";
  // Beyond the lane the ends are clamped to the visible range.
  ruler.zoomToPixels(-50, 900);
  // The ends -50 and 900 are clamped to the lane's first and last pixel, whose frequencies are the
  // current range, so nothing changes.
  EXPECT_EQ(scale.getRange(), value_range<float>(f0, f1));
}

}  // namespace
