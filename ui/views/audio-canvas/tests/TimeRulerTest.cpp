/*
 * Checks how a TimeRuler turns the visible sample range of a TimeScale into labels, ticks and a
 * unit label, and how wheel, drag and double click change that range. Each test builds its ruler
 * on the fixture's scale, gives it bounds, sets the scale and then reads the ruler. No refresh
 * call stands between the two, so the tests also rely on the ruler following its scale. For mouse
 * input the direction is reversed: the event goes to the ruler and the result is read from the
 * scale. The ruler is local to the test and the scale belongs to the fixture, so the ruler is
 * destroyed first.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "ui/cocoa/PlatformHostWindow.h"
#include "ui/views/audio-canvas/AudioCanvas.h"
#include "ui/views/audio-canvas/TimeRuler.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace {

using UI::Point;

// Takes the labels in the ruler's order, hidden ones included: a text found here need not be
// visible on screen.
std::vector<std::string> texts(const UI::TimeRuler& ruler) {
  std::vector<std::string> out;
  for (const auto& l : ruler.getLabels()) out.push_back(l.text.StdString());
  return out;
}

bool contains(const std::vector<std::string>& v, const char* s) { return std::find(v.begin(), v.end(), s) != v.end(); }

class TimeRulers : public widget_test::WidgetFixture {
 protected:
  // Label widths decide what fits and texts such as "0.5" are compared literally, so fonts and
  // decimal separator are fixed before a ruler exists. The separator is set through a static call
  // and outlives the fixture, which is why the destructor sets it again.
  TimeRulers() {
    useTestFonts();
    String::SetDecimalSeparatorForTesting('.');
  }
  ~TimeRulers() override { String::SetDecimalSeparatorForTesting(0); }
  // A track of `samples` shown whole on `width` pixels.
  void show(uint64_t samples, int width, uint64_t first = 0, uint64_t last = 0) {
    // The view includes both ends, hence samples - 1 for the last one. A last of 0 stands for the
    // end of the track, so a view of sample 0 alone cannot be asked for, and samples must be at
    // least 1 or the subtraction wraps.
    scale.setPixelLength(width);
    scale.setLength(samples);
    scale.setViewRange({first, last ? last : samples - 1}, true);
  }
  UI::AudioCanvas audio{44100};
  UI::TimeScale scale{"Time", -1, -1, false};
};

// The step follows from the pixels available. 120 s on 1000 pixels gives 5 s steps of about 42
// pixels, so 24 labels from 0:00 to 1:55; 2:00 would fall on pixel 1000, just outside. 10 s gives
// half seconds 50 pixels apart, and 1800 s gives two minutes every 67 pixels.
TEST_F(TimeRulers, SecondsReadMinutesOnceTheTrackReachesAMinute) {
  UI::TimeRuler ruler(&audio, frame, root, "Time Ruler", &scale, UI::TimeRuler::Seconds,
                      checked_value<unsigned int>(0u));
  EXPECT_EQ(ruler.getHeight(), 19);
  ruler.setBounds(0, 0, 1000, 19);
  struct Case {
    uint64_t seconds;
    const char* unit;
    size_t count;
    const char* first;
    const char* second;
    const char* last;
    // Counts only the ticks strictly inside a step: 4 in a 5 s step is one a second, 1 in a two
    // minute step is one a minute. The last step of the view is complete too, so the total is
    // count times this.
    size_t smallTicksPerStep;
  };
  const Case cases[] = {
      {120, "hms", 24, "0:00", "0:05", "1:55", 4},
      {10, "s", 20, "0.0", "0.5", "9.5", 4},
      {1800, "hms", 15, "0:00", "2:00", "28:00", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seconds);
    show(c.seconds * 44100, 1000);
    const std::vector<std::string> t = texts(ruler);
    // Must stop the test on a mismatch, since the lines below index the first two labels and the
    // last.
    ASSERT_EQ(t.size(), c.count);
    EXPECT_EQ(t[0], c.first);
    EXPECT_EQ(t[1], c.second);
    EXPECT_EQ(t.back(), c.last);
    EXPECT_EQ(ruler.getUnitLabel()->getText().StdString(), c.unit);
    EXPECT_EQ(ruler.getLargeTicks().size(), c.count);
    EXPECT_EQ(ruler.getSmallTicks().size(), c.count * c.smallTicksPerStep);
  }
}

TEST_F(TimeRulers, SampleLabelsAreWholeNumbers) {
  UI::TimeRuler ruler(&audio, frame, root, "Time Ruler", &scale, UI::TimeRuler::Samples,
                      checked_value<unsigned int>(0u));
  ruler.setBounds(0, 0, 1000, 19);
  show(100000, 1000, 0, 999);
  // One sample a pixel, spacing 50: a step of 50 samples.
  const std::vector<std::string> t = texts(ruler);
  EXPECT_EQ(ruler.getUnitLabel()->getText().StdString(), "smp");
  // Index 1 is the second label because sample 0 keeps its entry in the list even though its text
  // does not fit at the left edge.
  EXPECT_EQ(t[1], "50");
  EXPECT_TRUE(contains(t, "950"));
  show(100000, 1000, 0, 19);
  // 50 pixels a sample: steps of one sample and no small ticks.
  EXPECT_EQ(texts(ruler)[1], "1");
  EXPECT_TRUE(ruler.getSmallTicks().empty());
}

TEST_F(TimeRulers, PanningByOneStepReusesTheLabelsThatRemain) {
  UI::TimeRuler ruler(&audio, frame, root, "Time Ruler", &scale, UI::TimeRuler::Samples,
                      checked_value<unsigned int>(0u));
  ruler.setBounds(0, 0, 1000, 19);
  show(100000, 1000, 1000, 1999);
  std::map<std::string, UI::Text*> before;
  // Remembers which Text widget carried each label. The pointers are later compared for identity
  // only, never dereferenced.
  for (const auto& l : ruler.getLabels()) before[l.text.StdString()] = l.window.get();
  // Moves the view by exactly one step of 50 samples: 1050 to 1950 stay in view, 1000 leaves and
  // 2000 enters.
  scale.setViewRange({1050, 2049}, false);
  int reused = 0, kept = 0;
  for (const auto& l : ruler.getLabels()) {
    auto it = before.find(l.text.StdString());
    if (it == before.end()) continue;
    ++kept;
    if (it->second == l.window.get()) ++reused;
  }
  // Guards the next check, which would also hold if no label had survived the move.
  EXPECT_GT(kept, 10);
  EXPECT_EQ(reused, kept);
  // Widgets without a label stay children of the ruler in its pool; the one extra child is the
  // unit label. A leaked or doubly created widget would break the sum.
  EXPECT_EQ(ruler.getChildren().size(), ruler.getLabels().size() + ruler.getPooledLabelCount() + 1);
}

TEST_F(TimeRulers, TimecodeCountsDroppedFrames) {
  UI::TimeRuler ruler(&audio, frame, root, "Time Ruler", &scale, UI::TimeRuler::Frames,
                      checked_value<unsigned int>(0u));
  ruler.setBounds(0, 0, 1000, 19);
  // Drop-frame counting skips the frame numbers 00 and 01 at the start of a minute, except every
  // tenth one, so the label on the first minute reads ;02. The semicolon marks this mode; the
  // plain count at 30 uses a colon.
  ruler.setFrameRate(29.97f, true);
  show(700 * 44100, 1000, 0, 120 * 44100);
  EXPECT_EQ(ruler.getUnitLabel()->getText().StdString(), "drp");
  EXPECT_TRUE(contains(texts(ruler), "00:01:00;02"));
  ruler.setFrameRate(30, false);
  EXPECT_EQ(ruler.getUnitLabel()->getText().StdString(), "fr");
  // One minute on 1000 pixels: labels every 5 seconds, a small tick a second.
  show(700 * 44100, 1000, 0, 60 * 44100 - 1);
  const std::vector<std::string> t = texts(ruler);
  EXPECT_TRUE(contains(t, "00:00:05:00"));
  EXPECT_TRUE(contains(t, "00:00:10:00"));
  EXPECT_FALSE(contains(t, "00:00:06:00"));
  // A tenth of a second: half-frame steps with one decimal.
  show(700 * 44100, 1000, 44100, 44100 + 4410 - 1);
  EXPECT_TRUE(contains(texts(ruler), "00:00:01:00.5"));
  // A rate above the limit is cut to 1000 rather than refused.
  ruler.setFrameRate(5000, false);
  EXPECT_EQ(ruler.getFrameRate(), 1000);
}

// Zoomed into a frame: half-frame steps carry four small ticks, fifth-frame
// steps one, evenly spaced between the large ticks.
TEST_F(TimeRulers, SubFrameStepsSpreadTheirSmallTicksEvenly) {
  UI::TimeRuler ruler(&audio, frame, root, "Time Ruler", &scale, UI::TimeRuler::Frames,
                      checked_value<unsigned int>(0u));
  ruler.setBounds(0, 0, 1000, 19);
  ruler.setFrameRate(30, false);
  struct Case {
    uint64_t samples;    // shown from 1 s on, 1470 samples a frame
    // Scale times step length: 1000 / 4410 pixels a sample times 735 samples is 166.7 pixels for
    // half a frame, and 1000 / 2205 times 294 is 133.3 for a fifth. In both cases the small ticks
    // fall on tenths of a frame.
    double stepPixels;   // between large ticks
    size_t smallPerStep;
    const char* label;
  };
  const Case cases[] = {
      {4410, 1000.0 / 4410 * 735, 4, "00:00:01:00.5"},  // half a frame
      {2205, 1000.0 / 2205 * 294, 1, "00:00:01:00.2"},  // a fifth of a frame
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.samples);
    show(700 * 44100, 1000, 44100, 44100 + c.samples - 1);
    EXPECT_TRUE(contains(texts(ruler), c.label));
    const std::vector<int>& large = ruler.getLargeTicks();
    const std::vector<int>& small = ruler.getSmallTicks();
    // Two gaps at least, otherwise the loop below could pass without checking anything.
    ASSERT_GE(large.size(), 3u);
    for (size_t i = 1; i < large.size(); ++i) {
      // Ticks lie on whole pixels while the step is fractional, so a distance may be off by up to
      // one.
      EXPECT_NEAR(large[i] - large[i - 1], c.stepPixels, 1.0);
      std::vector<int> between;
      for (int p : small)
        if (large[i - 1] < p && p < large[i]) between.push_back(p);
      ASSERT_EQ(between.size(), c.smallPerStep) << large[i - 1];
      // The n small ticks cut the step into n + 1 equal parts: with 4 in 166.7 pixels they are
      // expected 33.3, 66.7, 100 and 133.3 after the large tick.
      for (size_t k = 0; k < between.size(); ++k)
        EXPECT_NEAR(between[k] - large[i - 1], c.stepPixels * (k + 1) / (c.smallPerStep + 1), 1.0);
    }
  }
}

// The unit label moved to the right edge, inside the border and on the
// labels' row: the label "5" on pixel 7, under the unit label at the left,
// is shown now, and labels keep the width of a digit clear of the unit label.
TEST_F(TimeRulers, AUnitLabelOnTheRightFreesTheLeftEnd) {
  UI::TimeRuler ruler(&audio, frame, root, "Time Ruler", &scale, UI::TimeRuler::Seconds,
                      checked_value<unsigned int>(0u));
  ruler.setBounds(0, 0, 240, 19);
  show(700 * 44100, 240, 207270, 207270 + 441000 - 1);  // 4.7 s to 14.7 s
  // False both for a hidden label and for one that does not exist, so a negative answer means
  // something only while the text lies inside the view.
  auto shown = [&ruler](const char* text) {
    for (const auto& l : ruler.getLabels())
      if (l.text.StdString() == text) return l.window->isVisible();
    return false;
  };
  ASSERT_FALSE(shown("5")) << "under the unit label at the left";
  ruler.setUnitLabelRight(true);
  UI::Text* unit = ruler.getUnitLabel();
  EXPECT_EQ(unit->getRect().left, 240 - 1 - 3 - unit->measureTextWidth(unit->getText()))
      << "the border line runs down the last column";
  EXPECT_TRUE(shown("5"));
  for (const auto& l : ruler.getLabels())
    if (l.text.StdString() == "5") { EXPECT_EQ(unit->getRect().top, l.window->getRect().top); }
  const int digit = unit->measureTextWidth(String("0"));
  // From 5.8 s the label "15" ends within a digit of the unit label.
  for (uint64_t start : {207270u, 255780u}) {
    show(700 * 44100, 240, start, start + 441000 - 1);
    for (const auto& l : ruler.getLabels()) {
      const UI::Rect r = l.window->getRect();
      // Visibility must match the geometry both ways: a label that fits may not be hidden either.
      // With a digit 6 pixels wide, a label whose right is 200 needs the unit label to start at
      // 207 or later.
      EXPECT_EQ(l.window->isVisible(), r.left >= 0 && r.right + 1 + digit <= unit->getRect().left)
          << l.text.StdString() << " " << r.right << " " << unit->getRect().left;
    }
  }
  // The loop ended on the view from 5.8 s, which does not contain "5". Going back to 4.7 s makes
  // the last check depend on the unit label and not on the range.
  show(700 * 44100, 240, 207270, 207270 + 441000 - 1);
  ruler.setUnitLabelRight(false);
  EXPECT_EQ(unit->getRect().left, 2);
  EXPECT_FALSE(shown("5"));
}

// Ticks, labels and the unit label of 0..10 s on 240 pixels, drawn.
TEST_F(TimeRulers, ADrawnRulerMatchesItsReferencePicture) {
  UI::TimeRuler ruler(&audio, frame, root, "Time Ruler", &scale, UI::TimeRuler::Seconds,
                      checked_value<unsigned int>(0u));
  ruler.setBounds(0, 0, 240, 19);
  show(441000, 240);
  // The picture holds only with the test fonts and the separator set by the fixture.
  EXPECT_TRUE(matchesGolden(widget_test::renderAlone(&ruler), "time_ruler_seconds"));
}

// Without its border the ruler keeps its background and ticks; the border's
// pixels take the background colour, both border styles alike.
TEST_F(TimeRulers, ASuppressedBorderLeavesOnlyTheBackground) {
  UI::TimeRuler ruler(&audio, frame, root, "Time Ruler", &scale, UI::TimeRuler::Seconds,
                      checked_value<unsigned int>(0u));
  ruler.setBounds(0, 0, 240, 19);
  ruler.setBorderColor(0xFFFF0000u);
  ruler.setBackgroundColor(0xFF0000FFu);
  show(441000, 240);
  EXPECT_FALSE(ruler.isBorderSuppressed());
  for (bool bracket : {false, true}) {
    SCOPED_TRACE(bracket);
    ruler.setBracketBorder(bracket);
    // The previous round left the border suppressed, so it has to be switched on again before the
    // framed picture is taken.
    ruler.setBorderSuppressed(false);
    // Counts pixels of exactly the border colour, ignoring alpha. Red is used for nothing else
    // here, so any hit comes from the border.
    auto borderPixels = [](const golden::Pixels& p) {
      return std::count_if(p.argb.begin(), p.argb.end(), [](uint32_t c) { return (c & 0xFFFFFFu) == 0xFF0000u; });
    };
    const golden::Pixels framed = widget_test::renderAlone(&ruler, 0xFF000000u);
    EXPECT_GT(borderPixels(framed), 20);
    ruler.setBorderSuppressed(true);
    const golden::Pixels bare = widget_test::renderAlone(&ruler, 0xFF000000u);
    EXPECT_EQ(borderPixels(bare), 0);
    EXPECT_EQ(bare.at(5, 16) & 0xFFFFFFu, 0x0000FFu) << "the background stays";
  }
}

TEST_F(TimeRulers, WheelNotchesZoomByAFifthInWholePixelsPerSample) {
  UI::TimeRuler ruler(&audio, frame, root, "Time Ruler", &scale, UI::TimeRuler::Samples,
                      checked_value<unsigned int>(0u));
  ruler.setBounds(0, 0, 1000, 19);
  struct Case {
    uint64_t count;
    int delta;
    uint64_t expected;
  };
  // A positive delta zooms in. 10000 samples on 1000 pixels are 10 a pixel, and a fifth less or
  // more gives 8 or 12. From 2 a pixel a fifth more would be 2.4, and the view goes to 3 whole
  // samples, 3000; zooming in gives 1667, which is 0.6 pixels a sample.
  const Case cases[] = {{10000, 120, 8000}, {10000, -120, 12000}, {2000, 120, 1667}, {2000, -120, 3000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    SCOPED_TRACE(c.delta);
    show(1000000, 1000, 100000, 100000 + c.count - 1);
    ruler.onMouseWheel(Point(500, 5), c.delta, 0);
    EXPECT_EQ(scale.view.max - scale.view.min + 1, c.expected);
  }
  // At x 0 the first sample stays and at the last pixel the last one, zooming
  // in or out; near the start a widened view stops at sample 0.
  struct EdgeCase {
    int x, delta;
    uint64_t first, last;
    value_range<uint64_t> expected;
  };
  // In the last case, holding sample 9999 at pixel 999 would start the 12000 samples at -2000. The
  // view is shifted to start at 0 and keeps its width, so it ends at 11999.
  const EdgeCase edges[] = {
      {0, 120, 100000, 109999, {100000, 107999}},   {0, -120, 100000, 109999, {100000, 111999}},
      {999, 120, 100000, 109999, {102000, 109999}}, {999, -120, 100000, 109999, {98000, 109999}},
      {999, -120, 0, 9999, {0, 11999}},
  };
  for (const EdgeCase& c : edges) {
    SCOPED_TRACE(c.x);
    SCOPED_TRACE(c.delta);
    show(1000000, 1000, c.first, c.last);
    ruler.onMouseWheel(Point(c.x, 5), c.delta, 0);
    EXPECT_EQ(scale.view, c.expected);
  }
  // A double click shows the whole track again, whatever the zoom was.
  ruler.onMouseLeftDoubleClick(Point(5, 5), 0);
  EXPECT_EQ(scale.view, value_range<uint64_t>(0, 999999));
}

TEST_F(TimeRulers, DraggingKeepsTheAnchorUnderThePointerAndAnEmptyViewShowsNothing) {
  UI::TimeRuler ruler(&audio, frame, root, "Time Ruler", &scale, UI::TimeRuler::Samples,
                      checked_value<unsigned int>(0u));
  ruler.setBounds(0, 0, 1000, 19);
  show(1000000, 1000, 100000, 109999);
  int started = 0, ended = 0;
  ruler.dragStarted.connect([&]() { ++started; });
  ruler.dragEnded.connect([&]() { ++ended; });
  ruler.onMouseLeftPress(Point(200, 5), 0);
  ruler.onMouseMove(Point(700, 5), 0);
  // The anchor is the sample at the centre of pixel 200, 102005: half the
  // width to the right puts it half a span later in the view.
  EXPECT_EQ(scale.view.min, 95005u) << "half the width to the right: half a span earlier";
  ruler.onMouseLeftRelease(Point(700, 5), 0);
  EXPECT_EQ(started, 1);
  EXPECT_EQ(ended, 1);

  // The view starts near 95000, wholly beyond a track of 1000 samples, which leaves the scale
  // empty. The ruler must then drop its old labels and ticks.
  scale.setLength(1000);
  ASSERT_TRUE(scale.isEmpty());
  EXPECT_TRUE(ruler.getLabels().empty());
  EXPECT_TRUE(ruler.getLargeTicks().empty() && ruler.getSmallTicks().empty());
}

// Runs the ruler inside a host window, because scrolling during a drag depends on the pointer's
// screen position.
class HostedTimeRulers : public widget_test::HostedFixture {
 protected:
  HostedTimeRulers() { useTestFonts(); }
  void setScale(double scale) {
    auto* platformHost = dynamic_cast<UI::Native::PlatformHostWindow*>(host.get());
    auto* peer = platformHost ? dynamic_cast<UI::Native::HeadlessWindowPeer*>(platformHost->getPeer()) : nullptr;
    // A fatal assertion leaves only this helper, not the calling test; here it keeps the null peer
    // from being used.
    ASSERT_NE(peer, nullptr);
    peer->setBackingScale(scale);
  }
  UI::AudioCanvas audio{44100};
  UI::TimeScale scale{"Time", -1, -1, false};
};

TEST_F(HostedTimeRulers, APointerRightOfTheRulerMovesTheViewEarlier) {
  // Both backing scales must give the same result: pointer and ruler positions are in units that
  // do not change with pixel density.
  for (double backing : {1.0, 2.0}) {
    SCOPED_TRACE(backing);
    setScale(backing);
    UI::TimeRuler ruler(&audio, frame, root, "Time Ruler", &scale, UI::TimeRuler::Samples,
                        checked_value<unsigned int>(0u));
    ruler.setBounds(0, 0, 300, 19);
    scale.setPixelLength(300);
    scale.setLength(1000000);
    scale.setViewRange({100000, 109999}, true);
    ruler.onMouseLeftPress(Point(100, 5), 0);
    // 100 pixels right of the ruler: half speed, 5 % of the span a tick.
    platform().setMouseScreenPosition(Point(100 + 300 + 100, 200 + 5));
    // Called directly so that no real time has to pass. No mouse move was sent, so the tick itself
    // has to find the pointer: 5 % of 10000 samples takes the start from 100000 to 99500, with the
    // span unchanged.
    ruler.onTimer(0);
    EXPECT_EQ(scale.view.min, 99500u);
    EXPECT_EQ(scale.view.max - scale.view.min + 1, 10000u);
  }
}

}  // namespace

namespace {

TEST_F(TimeRulers, LabelledTicksAreThoseOfTheShownLabelsAndAZoomTakesTwoPixels) {
  UI::TimeRuler ruler(&audio, frame, root, "Time Ruler", &scale, UI::TimeRuler::Samples,
                      checked_value<unsigned int>(0u));
  ruler.setBounds(0, 0, 1000, 19);
  show(100000, 1000, 0, 999);
  std::vector<int> shown;
  size_t hidden = 0;
  for (const auto& l : ruler.getLabels()) {
    if (l.window->isVisible())
      shown.push_back(l.pixel);
    else
      ++hidden;
  }
  // The label of sample 0 would reach past the left edge.
  ASSERT_GT(hidden, 0u);
  ASSERT_GT(shown.size(), 10u);
  EXPECT_EQ(ruler.getLabelledTicks(), shown);

  // Read before the zoom, because afterwards the same pixels stand for other samples.
  const uint64_t first = uint64_t(scale.getExactSampleAtPixel(false, true, 100));
  const uint64_t last = uint64_t(scale.getExactSampleAtPixel(false, true, 299));
  ruler.zoomToPixels(100, 299);
  EXPECT_EQ(scale.view.min, first);
  EXPECT_EQ(scale.view.max, last);
  // Checks against plain numbers as well, since the expected values above come from the scale
  // itself: at one sample a pixel, pixels 100 and 299 are samples 100 and 299.
  EXPECT_NEAR(double(scale.view.min), 100.0, 1.0);
  EXPECT_NEAR(double(scale.view.max), 299.0, 1.0);
  shown.clear();
  for (const auto& l : ruler.getLabels())
    if (l.window->isVisible()) shown.push_back(l.pixel);
  EXPECT_EQ(ruler.getLabelledTicks(), shown) << "rebuilt for the new view";
}

}  // namespace
