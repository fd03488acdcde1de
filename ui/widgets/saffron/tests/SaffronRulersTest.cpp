/*
 * Draws the delay, phase, frequency and magnitude rulers into a recording context and compares the
 * recorded lines and fills with exact coordinates, colours and alphas. Tick positions are read
 * back from the ruler, so the tests pin how ticks are painted and not which values get one. A test
 * configures a scale, attaches a ruler, sets its bounds, lays it out where needed and then draws.
 * Colours reach the rulers through the palette the fixture installs and through the "Label and
 * Tick Color" property, and the rulers differ in when they pick up a change. The remaining tests
 * cover right clicks and the way an animation step passes a ruler's height on to its scale.
 */
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "ui/widgets/Text.h"
#include "ui/widgets/saffron/SaffronDelayRuler.h"
#include "ui/widgets/saffron/SaffronFreqRuler.h"
#include "ui/widgets/saffron/SaffronMagRuler.h"
#include "ui/widgets/saffron/SaffronPalette.h"
#include "ui/widgets/saffron/SaffronPhaseRuler.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace {

using UI::Point;
using UI::Rect;
using Line = widget_test::RecordingDrawContext::Line;

const unsigned kPrimary = 0x407FD4FFu;  // the styled look's "TouchscreenPrimaryColor"
// The alpha bytes differ between these colours on purpose of telling them apart in the results:
// 0xC0 is 192 for ticks, 0xFF for the shadow and the normal background, 0x80 for the dialog
// background.
const unsigned kTick = 0xC0A0B0C0u;
const unsigned kShadow = 0xFF010203u;
const unsigned kBackground = 0xFF303030u, kDialogBackground = 0x80404040u;

// Supplies a canvas with the styled palette and known values for the ruler entries. The entries
// are set after the palette is installed, since they belong to the palette in place at that
// moment.
class SaffronRulers : public widget_test::WidgetFixture {
 protected:
  SaffronRulers() {
    canvas->setPalette(new UI::SaffronPalette());
    canvas->setPaletteColor("RulerTickColor", kTick);
    canvas->setPaletteColor("RulerLabelShadowColor", kShadow);
    canvas->setPaletteColor("RulerBackgroundColor", kBackground);
    canvas->setPaletteColor("RulerOnDialogWindowBackgroundColor", kDialogBackground);
  }
  // Color is the full value handed to the context, including its top byte, while alpha is the
  // separate opacity of the call. The two need not agree: a lane ruler's tick has 0x40 in its
  // colour and is drawn at 200.
  static void expectLine(const Line& l, Point from, Point to, unsigned color, unsigned alpha) {
    EXPECT_EQ(l.from, from);
    EXPECT_EQ(l.to, to);
    EXPECT_EQ(l.color, color);
    EXPECT_EQ(l.alpha, alpha);
  }
  UI::AudioCanvas audio{44100.0f};
};

// The delay and phase rulers draw alike: the base's ticks in the styled
// colour, the styled separators and edge line, no background.
TEST_F(SaffronRulers, LaneRulersDrawTicksLaneSeparatorsAndTheEdgeLine) {
  UI::DelayScale delayScale(String("Delay"));
  UI::PhaseScale phaseScale(String("Phase"));
  UI::SaffronDelayRuler delay(&audio, frame, root, "Delay", &delayScale);
  UI::SaffronPhaseRuler phase(&audio, frame, root, "Phase", &phaseScale);
  // The scale's members are reached through the common LaneValueScale, whereas ticks and layout go
  // through std::function because the two rulers are handled here only as UI::Window. The lambdas
  // capture by reference, so the rulers must outlive the table.
  struct Case {
    const char* what;
    UI::Window* ruler;
    UI::LaneValueScale* scale;
    std::function<void(bool)> setTicksVisible;
    std::function<void()> relayout;
    std::function<std::vector<int>()> major, minor;
  };
  const Case cases[] = {
      {"delay", &delay, &delayScale, [&](bool on) { delay.setTicksVisible(on); }, [&]() { delay.updateLayout(); },
       [&]() { return delay.getMajorTicks(); }, [&]() { return delay.getMinorTicks(); }},
      {"phase", &phase, &phaseScale, [&](bool on) { phase.setTicksVisible(on); }, [&]() { phase.updateLayout(); },
       [&]() { return phase.getMajorTicks(); }, [&]() { return phase.getMinorTicks(); }},
  };
  // A value below 255 separates the lines that follow the window's opacity from the edge line,
  // which stays at 255.
  root->setGroupAlpha(200);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.ruler->setBounds(0, 0, 30, 200);
    const int W = c.ruler->getWidth();
    c.scale->setLength(200);
    c.scale->laneCount = 2;
    c.scale->setLimits(value_range<float>(-100.0f, 100.0f));
    // The range is assigned directly to the field, so the relayout below is needed before the
    // ticks are read.
    c.scale->range = value_range<float>(0.0f, 10.0f);
    c.relayout();
    const std::vector<int> major = c.major(), minor = c.minor();
    ASSERT_FALSE(major.empty());
    ASSERT_FALSE(minor.empty());
    widget_test::RecordingDrawContext dc;
    c.ruler->draw(dc);
    // The two extra lines are the separator between the two lanes and the edge line. One lane
    // would need no separator.
    ASSERT_EQ(dc.lines.size(), major.size() + minor.size() + 2);
    for (size_t i = 0; i < major.size(); ++i)
      expectLine(dc.lines[i], Point(1, major[i]), Point(3, major[i]), kPrimary, 200);
    // A minor tick starts and ends at the same point, so it is one pixel long, against three
    // pixels (x 1 to 3) for a major tick.
    for (size_t i = 0; i < minor.size(); ++i)
      expectLine(dc.lines[major.size() + i], Point(1, minor[i]), Point(1, minor[i]), kPrimary, 200);
    // Lanes 0-98 and 100-198.
    expectLine(dc.lines[major.size() + minor.size()], Point(0, 99), Point(W - 1, 99), 0xFF868686u, 200);
    expectLine(dc.lines.back(), Point(0, 0), Point(0, 200), 0xFF52585Du, 255);
    EXPECT_TRUE(dc.fills.empty()) << "no background";

    // Hiding the ticks also removes the lane separator, which leaves one line out of major + minor
    // + 2.
    c.setTicksVisible(false);
    widget_test::RecordingDrawContext off;
    c.ruler->draw(off);
    ASSERT_EQ(off.lines.size(), 1u) << "the edge line stays";
    EXPECT_EQ(off.lines[0].color, 0xFF52585Du);
  }
}

// Labels and caption take the property's colour only at a palette refresh, while the ticks of
// these two rulers ignore the property altogether. The magnitude ruler behaves differently and has
// its own test below.
TEST_F(SaffronRulers, LabelColoursFollowThePropertyAtTheNextRefreshButTicksDoNot) {
  UI::DelayScale delayScale(String("Delay"));
  delayScale.laneCount = 1;
  delayScale.setLength(100);
  delayScale.setLimits(value_range<float>(-100.0f, 100.0f));
  delayScale.setRange(value_range<float>(0.0f, 10.0f), true, false);
  UI::FreqScale freqScale(String("Frequency"), false);
  freqScale.laneCount = 1;
  freqScale.setScaleType(UI::FreqScaleType::Log);
  freqScale.setLimits(value_range<float>(20.0f, 20000.0f));
  freqScale.setRange(value_range<float>(20.0f, 20000.0f), false);
  UI::SaffronDelayRuler delay(&audio, frame, root, "Delay", &delayScale);
  UI::SaffronFreqRuler freq(&audio, frame, root, "Freq", false, &freqScale, 19, true, false);
  delay.setBounds(0, 0, 30, 100);
  delay.updateLayout();
  // A height of 40 is requested but the ruler keeps the thickness of 19 passed to its constructor.
  freq.setBounds(0, 0, 300, 40);
  EXPECT_EQ(freq.getHeight(), 19) << "the thickness";
  ASSERT_FALSE(delay.getLabels().empty());
  ASSERT_FALSE(freq.getLabels().empty());
  struct Case {
    const char* what;
    UI::Window* ruler;
    unsigned defaultColour, tickColour;
    // The labels are fetched again through a function at each check, so no pointer is held across
    // a refresh that might rebuild them.
    std::function<UI::Text*()> label, caption;
    std::function<unsigned()> shadow;
  };
  // The shadow is found in different places: the delay ruler has a separate shadow object beside
  // the label, while the frequency ruler uses the label's own drop shadow. An unset drop shadow
  // becomes 0 and fails the comparison with kShadow.
  const Case cases[] = {
      {"delay", &delay, kPrimary, kPrimary, [&]() { return delay.getLabels().at(0).label.get(); },
       [&]() { return delay.getCaption(); }, [&]() { return delay.getLabels().at(0).shadow->getColor(); }},
      {"frequency", &freq, kTick, kTick, [&]() { return freq.getLabels().at(0).label.get(); },
       [&]() { return freq.getCaption(); },
       [&]() { return freq.getLabels().at(0).label->getDropShadowColor().value_or(0u); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.ruler->getProperty<unsigned>("Label and Tick Color"), checked_value<unsigned>(c.defaultColour));
    EXPECT_EQ(c.label()->getColor(), c.defaultColour);
    EXPECT_EQ(c.shadow(), kShadow);
    EXPECT_EQ(c.caption()->getColor(), c.defaultColour);

    // The alpha byte 0x80 differs from the default colours' 0x40 and 0xC0, so the caption's
    // opacity checked at the end can only come from this value.
    c.ruler->setProperty<unsigned>("Label and Tick Color", 0x80FF0000u);
    EXPECT_EQ(c.label()->getColor(), c.defaultColour) << "not before the refresh";
    c.ruler->notifyPaletteChanged(false);
    EXPECT_EQ(c.label()->getColor(), 0x80FF0000u);
    EXPECT_EQ(c.caption()->getColor(), 0x80FF0000u);
    widget_test::RecordingDrawContext dc;
    c.ruler->draw(dc);
    ASSERT_FALSE(dc.lines.empty());
    EXPECT_EQ(dc.lines[0].color, c.tickColour) << "the ticks keep the palette colour";
  }
  // The caption takes the top byte of 0x80FF0000 as its group alpha in addition to the colour
  // itself. The delay ruler's caption is checked for colour only.
  EXPECT_EQ(freq.getCaption()->getGroupAlpha(), 0x80u) << "the frequency ruler's unit label takes L's alpha";
}

// Background and top line are recorded as fills and the ticks as lines, so their order is checked
// within each kind. The background comes before the top line, which would otherwise be covered.
TEST_F(SaffronRulers, TheFrequencyRulerDrawsBackgroundTopLineAndTicksAtTheTicksAlpha) {
  UI::FreqScale scale(String("Frequency"), false);
  scale.laneCount = 1;
  scale.setScaleType(UI::FreqScaleType::Log);
  scale.setLimits(value_range<float>(20.0f, 20000.0f));
  scale.setRange(value_range<float>(20.0f, 20000.0f), false);
  struct Case {
    const char* what;
    // The dialog flag only selects which palette entry the background uses. With the background
    // off it has no visible effect, so the third case expects no colour.
    bool onDialog, background;
    unsigned backgroundColour;
  };
  const Case cases[] = {
      {"on a dialog", true, true, kDialogBackground},
      {"elsewhere", false, true, kBackground},
      {"no background", true, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UI::SaffronFreqRuler ruler(&audio, frame, root, "Freq", false, &scale, 19, c.onDialog, c.background);
    ruler.setBounds(0, 0, 300, 19);
    ruler.edgeLine = true;
    // The window's alpha scales the top line and the ticks but leaves the background alone, which
    // is why the two are checked against different values.
    ruler.setAlpha(100);
    const std::vector<int> major = ruler.getMajorTicks(), minor = ruler.getMinorTicks();
    ASSERT_FALSE(major.empty());
    ASSERT_FALSE(minor.empty());
    widget_test::RecordingDrawContext dc;
    ruler.draw(dc);
    // 0xC0 x 100 / 255 = 75.3
    const unsigned a = 75;
    // Index of the top line among the fills: 0 without a background, 1 when the background has
    // been recorded before it.
    size_t i = 0;
    if (c.background) {
      ASSERT_EQ(dc.fills.size(), 2u);
      EXPECT_EQ(dc.fills[0].rect, Rect(0, 299, 0, 18));
      EXPECT_EQ(dc.fills[0].color, c.backgroundColour);
      EXPECT_EQ(dc.fills[0].alpha, c.backgroundColour >> 24) << "the background's own alpha, without the window's";
      i = 1;
    }
    ASSERT_EQ(dc.fills.size(), i + 1);
    // Rect takes left, right, top, bottom with inclusive ends, so 0 to 0 is a line one row high
    // and 0 to 299 covers the 300 pixel width.
    EXPECT_EQ(dc.fills[i].rect, Rect(0, 299, 0, 0));
    EXPECT_EQ(dc.fills[i].color, kTick);
    EXPECT_EQ(dc.fills[i].alpha, a);
    ASSERT_EQ(dc.lines.size(), major.size() + minor.size());
    // Ticks run downwards from y = 1, directly below the top line on row 0. The minor tick is
    // again one pixel.
    expectLine(dc.lines[0], Point(major[0], 1), Point(major[0], 3), kTick, a);
    expectLine(dc.lines[major.size()], Point(minor[0], 1), Point(minor[0], 1), kTick, a);
  }
}

// Half away from zero.
int nearestRow(float v) { return static_cast<int>(std::round(v)); }

TEST_F(SaffronRulers, TheMagnitudeRulerPlacesTicksByStripSideAndRounding) {
  // The grey ramp over -30..10 dB: row 0 holds 9.5 dB (grey 252), row 39
  // -29.5 dB (grey 3).
  UI::MagScale scale(String("Mag"));
  scale.setColorMap(3);
  scale.setScaleType(UI::MagScaleType::Decibel);
  scale.setParamRange(value_range<float>(-200.0f, 50.0f));
  scale.setRange(value_range<float>(-30.0f, 10.0f), false, true);
  // Forty rows for a range of 40 dB make one row exactly 1 dB, so the value at a row's centre lies
  // half a dB off a whole number.
  scale.setLength(40);
  // The three x positions are the ends of a major tick and the single pixel of a minor one.
  // stripLines is the number of colour strip lines expected ahead of the ticks.
  struct Case {
    const char* what;
    bool strip, rightSide, background;
    int majorFrom, majorTo, minorX;
    int stripLines;
  };
  // 28 wide: the right edge is 27.
  const Case cases[] = {
      {"strip without background: no strip, ticks 8 further in", true, false, false, 9, 12, 9, 0},
      {"no strip", false, false, false, 1, 4, 1, 0},
      {"right side with strip", true, true, false, 18, 15, 18, 0},
      {"strip with background", true, false, true, 9, 12, 9, 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UI::SaffronMagRuler ruler(&audio, frame, root, "Mag", &scale, c.strip, 28, false, c.rightSide, c.background,
                              false, false);
    // A width of 60 is requested, but the ruler stays at the 28 passed to its constructor. The
    // mirrored positions depend on that width.
    ruler.setBounds(0, 0, 60, 40);
    EXPECT_EQ(ruler.getWidth(), 28);
    ruler.updateLayout();
    const std::vector<float> major = ruler.getMajorTicks(), minor = ruler.getMinorTicks();
    ASSERT_FALSE(major.empty());
    ASSERT_FALSE(minor.empty());
    widget_test::RecordingDrawContext dc;
    ruler.draw(dc);
    ASSERT_EQ(dc.lines.size(), static_cast<size_t>(c.stripLines) + major.size() + minor.size());
    if (c.stripLines) {
      // Row 0 is 39.5 dB above the bottom of the range: 39.5 / 40 x 255 = 251.8, rounded to 252 or
      // 0xFC. Row 39 is 0.5 dB above it: 3.2, rounded to 3. The strip's colours are opaque, but
      // the lines are drawn at the tick colour's alpha.
      expectLine(dc.lines[0], Point(1, 0), Point(8, 0), 0xFFFCFCFCu, kTick >> 24);
      EXPECT_EQ(dc.lines[39].color, 0xFF030303u);
      EXPECT_EQ(dc.lines[39].from, Point(1, 39));
    }
    // The strip is drawn first, one line per row, so the ticks begin after 40 lines or at once if
    // there is no strip.
    const Line* ticks = &dc.lines[c.stripLines];
    for (size_t i = 0; i < major.size(); ++i) {
      // This ruler keeps its tick positions as floats and rounds them when it draws. Truncating
      // them here instead would put a tick at 9.6 on row 9 and not on row 10.
      const int y = nearestRow(major[i]);
      expectLine(ticks[i], Point(c.majorFrom, y), Point(c.majorTo, y), kTick, kTick >> 24);
    }
    const int y = nearestRow(minor[0]);
    expectLine(ticks[major.size()], Point(c.minorX, y), Point(c.minorX, y), kTick, kTick >> 24);
  }
}

// The edge line runs along the side that faces the plot: the ticks' side.
TEST_F(SaffronRulers, TheMagnitudeRulersEdgeLineFacesThePlot) {
  UI::MagScale scale(String("Mag"));
  scale.setRange(value_range<float>(-30.0f, 10.0f), false, true);
  scale.setLength(40);
  for (bool rightSide : {false, true}) {
    SCOPED_TRACE(rightSide);
    UI::SaffronMagRuler ruler(&audio, frame, root, "Mag", &scale, false, 28, false, rightSide, false, false, false);
    ruler.setBounds(0, 0, 28, 40);
    ruler.updateLayout();
    // The number of ticks is taken from the ruler, so the test shows that the edge line adds
    // exactly one line whatever ticks the scale produces.
    const size_t tickLines = ruler.getMajorTicks().size() + ruler.getMinorTicks().size();
    widget_test::RecordingDrawContext plain;
    ruler.draw(plain);
    EXPECT_EQ(plain.lines.size(), tickLines);
    ruler.edgeLine = true;
    widget_test::RecordingDrawContext dc;
    ruler.draw(dc);
    ASSERT_EQ(dc.lines.size(), tickLines + 1);
    const int x = rightSide ? 27 : 0;
    // The edge line comes before the ticks and spans the full height, rows 0 to 39. The ruler is
    // 28 wide, so its right side is x = 27.
    expectLine(dc.lines[0], Point(x, 0), Point(x, 39), kTick, kTick >> 24);
  }
}

// In contrast to the delay and frequency rulers, the magnitude ruler reads the property while
// drawing its ticks, so a change shows without a palette refresh.
TEST_F(SaffronRulers, TheMagnitudeRulersTicksFollowThePropertyAndItsUnitLabelStaysHidden) {
  UI::MagScale scale(String("Mag"));
  scale.setScaleType(UI::MagScaleType::Decibel);
  scale.setParamRange(value_range<float>(-200.0f, 50.0f));
  scale.setRange(value_range<float>(-30.0f, 10.0f), false, true);
  scale.setLength(100);
  UI::SaffronMagRuler ruler(&audio, frame, root, "Mag", &scale, false, 28, false, false, false, false, false);
  ruler.setBounds(0, 0, 28, 100);
  ruler.updateLayout();
  ruler.setProperty<unsigned>("Label and Tick Color", 0xFF00FF00u);
  widget_test::RecordingDrawContext dc;
  ruler.draw(dc);
  EXPECT_EQ(dc.lines.at(0).color, 0xFF00FF00u) << "at the next repaint, without a refresh";
  EXPECT_FALSE(ruler.getCaption()->isVisible());
  // The label is shown by hand first. Otherwise the check after the refresh would pass merely
  // because nothing had made it visible.
  ruler.getCaption()->show();
  ruler.notifyPaletteChanged(false);
  EXPECT_FALSE(ruler.getCaption()->isVisible()) << "hidden at every refresh";
  EXPECT_EQ(ruler.getCaption()->getGroupAlpha(), 0xFFu);

  // This second ruler differs from the first in the next-to-last argument only, and it has no
  // property set, so its colours come from the palette.
  UI::SaffronMagRuler translucent(&audio, frame, root, "Mag", &scale, false, 28, false, false, false, true, false);
  translucent.setBounds(0, 0, 28, 100);
  translucent.updateLayout();
  ASSERT_FALSE(translucent.getLabels().empty());
  const UI::Text* label = translucent.getLabels().at(0).label.get();
  // The label keeps the RGB part of kPrimary, 7FD4FF, and its alpha byte 0x40 is replaced by 0x78.
  // The shadow likewise goes from 0xFF010203 to 0x78010203.
  EXPECT_EQ(label->getColor(), 0x787FD4FFu) << "the primary colour at alpha 0x78";
  EXPECT_EQ(label->getDropShadowColor(), checked_value<unsigned>(0x78010203u));
  EXPECT_EQ(translucent.getCaption()->getColor(), kPrimary);
  // The caption gets the same opacity by another route: its colour stays kPrimary and its group
  // alpha becomes 120, which is 0x78.
  EXPECT_EQ(translucent.getCaption()->getGroupAlpha(), 120u);
}

// The frequency ruler shows the axis on which the DSP set's crossover
// constraints measure distances.
TEST_F(SaffronRulers, TheFrequencyRulerTakesTheChainsFrequencyScale) {
  UI::FreqScale scale(String("EQ Frequency"), false);
  scale.laneCount = 1;
  scale.setScaleType(UI::FreqScaleType::Log);
  scale.setLength(837);
  scale.setLimits(value_range<float>(20.0f, 20000.0f));
  scale.setRange(value_range<float>(20.0f, 20000.0f), false);
  UI::SaffronFreqRuler ruler(&audio, frame, root, "Freq", false, &scale, 19, true, false);
  ASSERT_EQ(ruler.getScale(), &scale);
  // The ruler keeps the scale's length at its width.
  ruler.setBounds(0, 0, 837, 19);
  EXPECT_EQ(ruler.getScale()->getLength(), 837);
  EXPECT_EQ(ruler.getScale()->getPixelForFreq(0, false, 1000.0), checked_value<int>(362));
}

// The frequency and magnitude rulers emit rightClick at the press, the delay ruler at the release.
// Either way a full click must emit it exactly once.
TEST_F(SaffronRulers, RightPressesOpenTheMenuOfFrequencyAndMagnitudeRulers) {
  UI::FreqScale freqScale(String("Frequency"), false);
  UI::MagScale magScale(String("Mag"));
  UI::DelayScale delayScale(String("Delay"));
  UI::SaffronFreqRuler freq(&audio, frame, root, "Freq", false, &freqScale, 19, true, false);
  UI::SaffronMagRuler mag(&audio, frame, root, "Mag", &magScale, true, 28, true, false, false, false, false);
  UI::SaffronDelayRuler delay(&audio, frame, root, "Delay", &delayScale);
  int freqMenus = 0, magMenus = 0, delayMenus = 0;
  // The counters are captured by reference and outlive the rulers' use of them, so a signal sent
  // twice would show up as 2.
  freq.rightClick.connect([&]() { ++freqMenus; });
  mag.rightClick.connect([&]() { ++magMenus; });
  delay.rightClick.connect([&]() { ++delayMenus; });
  EXPECT_TRUE(freq.onMouseRightPress(Point(5, 5), 0));
  EXPECT_TRUE(mag.onMouseRightPress(Point(5, 5), 0));
  EXPECT_EQ(freqMenus, 1) << "at the press, before the release";
  EXPECT_EQ(magMenus, 1);
  // One click asks once: a menu that waits for its choice would show twice.
  EXPECT_TRUE(freq.onMouseRightRelease(Point(5, 5), 0));
  EXPECT_TRUE(mag.onMouseRightRelease(Point(5, 5), 0));
  EXPECT_EQ(freqMenus, 1);
  EXPECT_EQ(magMenus, 1);
  delay.onMouseRightPress(Point(5, 5), 0);
  EXPECT_EQ(delayMenus, 0);
  delay.onMouseRightRelease(Point(5, 5), 0);
  EXPECT_EQ(delayMenus, 1) << "the delay ruler keeps its base's release";
}

// A scale has no link to the window's size; the ruler passes its height on when onAnimationStep
// runs, and then lays itself out again.
TEST_F(SaffronRulers, AnimationStepsGiveTheScaleTheRulersHeight) {
  UI::DelayScale delayScale(String("Delay"));
  UI::MagScale magScale(String("Mag"));
  delayScale.laneCount = 1;
  delayScale.setLimits(value_range<float>(-100.0f, 100.0f));
  delayScale.setRange(value_range<float>(0.0f, 10.0f), true, false);
  magScale.setScaleType(UI::MagScaleType::Decibel);
  magScale.setParamRange(value_range<float>(-200.0f, 50.0f));
  magScale.setRange(value_range<float>(-30.0f, 10.0f), false, true);
  UI::SaffronDelayRuler delay(&audio, frame, root, "Delay", &delayScale);
  UI::SaffronMagRuler mag(&audio, frame, root, "Mag", &magScale, true, 28, true, false, false, false, false);
  int delayLayouts = 0, magLayouts = 0;
  delay.layoutChanged.connect([&]() { ++delayLayouts; });
  mag.layoutChanged.connect([&]() { ++magLayouts; });
  delay.setBounds(0, 0, 30, 123);
  mag.setBounds(0, 0, 28, 77);
  // Setting the bounds may already have caused a layout, so the counters are cleared to count only
  // what the animation step does.
  delayLayouts = 0;
  magLayouts = 0;
  delay.onAnimationStep();
  mag.onAnimationStep();
  EXPECT_EQ(delayScale.getLength(), 123);
  EXPECT_EQ(magScale.getLength(), 77);
  EXPECT_EQ(delayLayouts, 1);
  EXPECT_EQ(delay.getLabels().back().row, 0) << "laid out on 123 rows";
  EXPECT_EQ(magLayouts, 1);
  // Pixel positions are counted from 0, so a length of 77 ends at 76.
  EXPECT_EQ(magScale.getPixelRange().max, 76);
  // Hidden, the ruler neither passes on the new height of 50 nor lays itself out, so both the
  // length and the counter keep their earlier values.
  delay.hide();
  delay.setBounds(0, 0, 30, 50);
  delay.onAnimationStep();
  EXPECT_EQ(delayScale.getLength(), 123) << "a hidden ruler does not follow";
  EXPECT_EQ(delayLayouts, 1);
}

}  // namespace
