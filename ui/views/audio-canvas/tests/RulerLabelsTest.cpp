/*
 * Checks the arithmetic that picks ruler label steps, small ticks, decimals and texts for delay,
 * phase, frequency, seconds, samples and timecode. The step functions share one idea: the wanted
 * label spacing in pixels is turned into a smallest step in ruler units, which is then rounded up
 * to a convenient value. The formatting functions take the resulting decimals and write the text
 * with the user's decimal separator. That separator is global state, so tests that depend on it
 * pin it through a guard object.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "TsBase/Util/Timecode.h"
#include "ui/views/audio-canvas/RulerLabels.h"

namespace {

using namespace UI::ruler_labels;

// Converts to std::string so that gtest can compare the result with plain literals and print it on
// failure.
std::string str(const String& s) { return s.StdString(); }

// Pins the user's decimal separator for one test and restores it.
class Separator {
 public:
  // Saves the current separator before replacing it; the member is initialised ahead of the
  // constructor body, so the order holds.
  explicit Separator(char c) : m_saved(String::DecimalSeparator()) { String::SetDecimalSeparatorForTesting(c); }
  // Runs on early exits too, so a failing ASSERT can't leak a comma into the tests that follow.
  ~Separator() { String::SetDecimalSeparatorForTesting(m_saved); }

 private:
  char m_saved;
};

TEST(RulerValueSteps, DelayAndPhaseStepsAndDecimalsFollowTheRowDensity) {
  Separator dot('.');
  struct Case {
    const char* what;
    int rows;
    double low, high;
    float spacing;
    int base, maxDecimals;
    float step;
    int decimals;
    long long first, last;
  };
  // The smallest step is m = spacing * (high - low) / rows, for example 12 * 10 / 100 = 1.2. Base
  // 2 rounds up to a power of two: 1.2 to 2, 0.3 to 0.5, 0.12 to 0.125. Base 10 goes to 1 or 5
  // times a power of ten in these rows, so 18 becomes 50, not 20. The bounds first and last are
  // low / step and high / step rounded down: -180 / 100 gives -2, a label at -200 that lies below
  // the range.
  const Case cases[] = {
      // 10 rows per unit, m = 1.2
      {"delay 0..10 on 100 rows", 100, 0, 10, 12, 2, 4, 2, 0, 0, 5},
      {"delay m = 0.3", 40, 0, 1, 12, 2, 4, 0.5f, 2, 0, 2},
      {"delay m = 0.12", 100, 0, 1, 12, 2, 4, 0.125f, 4, 0, 8},
      {"delay m = 0.12, two decimals at most", 100, 0, 1, 12, 2, 2, 0.125f, 2, 0, 8},
      {"delay 0.3..10: the first value lies below the range", 97, 0.3, 10, 12, 2, 4, 2, 0, 0, 5},
      {"phase m = 54", 100, -180, 180, 15, 10, 4, 100, 0, -2, 1},
      {"phase m = 18", 100, -60, 60, 15, 10, 4, 50, 0, -2, 1},
      {"phase m = 0.3", 50, 0, 1, 15, 10, 4, 0.5f, 1, 0, 2},
      // 1 / 0.05f lies just below 20.
      {"phase m = 0.03, one decimal at most", 500, 0, 1, 15, 10, 1, 0.05f, 1, 0, 19},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ValueSteps s = valueSteps(c.rows, c.low, c.high, c.spacing, c.base, c.maxDecimals);
    ASSERT_TRUE(s.valid);
    EXPECT_FLOAT_EQ(s.step, c.step);
    EXPECT_EQ(s.decimals, c.decimals);
    EXPECT_EQ(s.first, c.first);
    EXPECT_EQ(s.last, c.last);
  }
  const ValueSteps delay = valueSteps(100, 0, 10, 12, 2, 4);
  std::vector<std::string> texts;
  // Labels are counted from 0 and value(j) is (first + j) * step. With first = -2 and step 100,
  // the phase check below reads value(1) as -100 and value(3) as 100.
  for (long long j = 0; j < delay.count(); ++j) texts.push_back(str(String::Number(delay.value(j), delay.decimals)));
  EXPECT_EQ(texts, (std::vector<std::string>{"0", "2", "4", "6", "8", "10"}));
  const ValueSteps phase = valueSteps(100, -180, 180, 15, 10, 4);
  EXPECT_EQ(str(String::Number(phase.value(1), phase.decimals)), "-100");
  EXPECT_EQ(str(String::Number(phase.value(2), phase.decimals)), "0");
  EXPECT_EQ(str(String::Number(phase.value(3), phase.decimals)), "100");
  EXPECT_EQ(str(String::Number(valueSteps(40, 0, 1, 12, 2, 4).value(1), 2)), "0.50");
}

// A range without span has an infinite row density: no step, no labels,
// instead of stepping by zero for ever.
TEST(RulerValueSteps, ARangeWithoutSpanGivesNoLabels) {
  struct Case {
    const char* what;
    int rows;
    double low, high;
    int base;
  };
  const Case cases[] = {
      {"delay at 5", 100, 5, 5, 2},       {"phase at 0", 100, 0, 0, 10},
      {"phase at -90", 100, -90, -90, 10}, {"a span below what a float steps through", 100, 1, 1 + 1e-38, 10},
      {"no rows", 0, 0, 10, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ValueSteps s = valueSteps(c.rows, c.low, c.high, 12, c.base, 4);
    EXPECT_FALSE(s.valid);
    // Loops over count() rely on this: an invalid result has to give zero rounds.
    EXPECT_EQ(s.count(), 0);
  }
}

TEST(RulerFrequencyLabels, LinearStepsAreOneTwoOrFiveTimesAPowerOfTen) {
  struct Case {
    float span;
    float step;
    int decimals, divisions;
  };
  // The argument is the smallest distance in Hz between labels, rounded up to the next 1, 2 or 5
  // times a power of ten: 7 to 10, 0.3 to 0.5. The divisions keep small ticks on round values: 10
  // / 5 = 2, 2 / 2 = 1, 0.5 / 5 = 0.1. The case from the 20..20000 view is 19980 / 800 * 40 = 999.
  const Case cases[] = {
      {7, 10, 0, 5}, {1.5f, 2, 0, 2}, {0.3f, 0.5f, 1, 5}, {0.05f, 0.05f, 2, 5}, {0.6f, 1, 0, 5},
      // 40 pixels at the top of 20..20000 Hz on 800 pixels
      {999.0f, 1000, 0, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.span);
    const LinearFreqStep s = linearFreqStep(c.span);
    ASSERT_TRUE(s.valid);
    EXPECT_FLOAT_EQ(s.step, c.step);
    EXPECT_EQ(s.decimals, c.decimals);
    EXPECT_EQ(s.divisions, c.divisions);
  }
  EXPECT_FALSE(linearFreqStep(0).valid);
}

TEST(RulerFrequencyLabels, TextsTakeTheKiloFormWhenItIsNotLonger) {
  struct Case {
    float hz;
    int decimals;
    bool kilo;
    const char* dot;
    const char* comma;
  };
  // Length decides the form: "1.5k" ties with "1500" and wins, while "1.25k" is longer than "1250"
  // and loses. Trailing zeros of a fraction are dropped, so 1.5 with two decimals stays "1.5". The
  // long 12345.5 shows just its fraction after a space, but 12345.0 has no fraction to show and is
  // written whole.
  const Case cases[] = {
      {999, 0, true, "999", "999"},
      {1000, 0, true, "1k", "1k"},
      {1250, 0, true, "1250", "1250"},
      {1500, 0, true, "1.5k", "1,5k"},
      {12500, 0, true, "12.5k", "12,5k"},
      {100000, 0, true, "100k", "100k"},
      {1500, 0, false, "1500", "1500"},
      {20000, 0, true, "20k", "20k"},
      {1500, 3, true, "1500", "1500"},  // more than two decimals: never kilo
      {0.5f, 1, false, "0.5", "0,5"},
      {1.5f, 2, false, "1.5", "1,5"},
      {2.0f, 2, false, "2", "2"},
      {12345.5f, 1, false, " .5", " ,5"},
      {12345.0f, 1, false, "12345", "12345"},
      {123456, 0, false, "123456", "123456"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hz);
    {
      Separator dot('.');
      EXPECT_EQ(str(formatFrequency(c.hz, c.decimals, c.kilo)), c.dot);
    }
    {
      Separator comma(',');
      EXPECT_EQ(str(formatFrequency(c.hz, c.decimals, c.kilo)), c.comma);
    }
  }
}

// The time ruler's view 0..seconds of a track of that length at 44.1 kHz
// on `width` pixels, as the ruler measures it.
struct SecondsView {
  // The scale covers the track from half a sample before the first to half a sample after the
  // last, so 10 s on 1000 pixels give 100 pixels per second. The end is the last sample itself, a
  // little under 10 s, which is why the last label is 9.5 and not 10.0.
  double startU, endU, pixelsPerUnit;
  SecondsView(double seconds, int width) {
    const double R = 44100, length = seconds * R;
    const double lo = -0.5, hi = (length - 1) + 0.5;
    startU = 0;
    endU = (length - 1) / R;
    pixelsPerUnit = width / (hi / R - lo / R);
  }
  // Divides the label spacing in pixels by the density to get the smallest step: 40 pixels at 1000
  // / 120 pixels per second make 4.8 s, which timeSteps rounds up to 5.
  TimeSteps steps() const {
    const float span = static_cast<float>(endU - startU);
    const int S = timeLabelSpacing(true, 50, span, static_cast<float>(endU));
    return timeSteps(true, static_cast<float>(S / pixelsPerUnit));
  }
  std::vector<std::string> labels() const {
    const TimeSteps s = steps();
    std::vector<std::string> out;
    const long long k0 = static_cast<long long>(std::floor(startU / s.step));
    // The lower bound k0 guarantees at least one label, even when the view is shorter than a step.
    const long long k1 = std::max(static_cast<long long>(std::floor(endU / s.step)), k0);
    for (long long k = k0; k <= k1; ++k) out.push_back(str(formatSeconds(k * s.step, s.decimals, endU)));
    return out;
  }
};

TEST(RulerTimeLabels, SecondsStepsSpacingAndTexts) {
  Separator dot('.');
  struct Case {
    double seconds;
    int spacing;
    double step;
    int smallTicks, decimals;
    const char* firstLabel;
    const char* secondLabel;
    const char* lastLabel;
  };
  // Small ticks lie between two labels, so n of them split a step into n + 1 parts: 5 s with 4
  // ticks gives 1 s, 60 s with 5 gives 10 s, 120 s with 1 gives 60 s.
  const Case cases[] = {
      {10, 50, 0.5, 4, 1, "0.0", "0.5", "9.5"},
      {120, 40, 5, 4, 0, "0:00", "0:05", "1:55"},
      {1800, 40, 120, 1, 0, "0:00", "2:00", "28:00"},
      {7200, 50, 600, 4, 0, "0:00:00", "0:10:00", "1:50:00"},
      {1200, 40, 60, 5, 0, "0:00", "1:00", "19:00"},
      {600, 40, 30, 2, 0, "0:00", "0:30", "9:30"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seconds);
    const SecondsView view(c.seconds, 1000);
    EXPECT_EQ(timeLabelSpacing(true, 50, static_cast<float>(view.endU), static_cast<float>(view.endU)), c.spacing);
    const TimeSteps s = view.steps();
    // The tolerance is relative because the step passes through float on its way.
    EXPECT_NEAR(s.step, c.step, 1e-5 * c.step);
    EXPECT_EQ(s.smallTicks, c.smallTicks);
    EXPECT_EQ(s.decimals, c.decimals);
    const std::vector<std::string> labels = view.labels();
    ASSERT_GE(labels.size(), 2u);
    EXPECT_EQ(labels.front(), c.firstLabel);
    EXPECT_EQ(labels[1], c.secondLabel);
    EXPECT_EQ(labels.back(), c.lastLabel);
  }
  // The view ends just under 120 s, so k runs from 0 to 23.
  EXPECT_EQ(SecondsView(120, 1000).labels().size(), 24u) << "0:00 to 1:55 in steps of 5 s";
  // The last argument, the end of the view, chooses the form, so labels in one view look alike:
  // 3540 gets an hours field because the view reaches 3600. With an end of 20 there is no minutes
  // field.
  EXPECT_EQ(str(formatSeconds(3540, 0, 3600)), "0:59:00");
  EXPECT_EQ(str(formatSeconds(3600, 0, 3600)), "1:00:00");
  EXPECT_EQ(str(formatSeconds(3725.5, 1, 4000)), "1:02:05.5");
  EXPECT_EQ(str(formatSeconds(125, 0, 200)), "2:05");
  EXPECT_EQ(str(formatSeconds(12.5, 1, 20)), "12.5");
}

TEST(RulerTimeLabels, SampleStepsAndTheirSmallTicks) {
  struct Case {
    float minStep;
    double step;
    int smallTicks;
  };
  // A step of 1 has no small ticks (the ruler skips them below a sample),
  // of 2 one, of 5 four.
  const Case cases[] = {{0.3f, 1, 4}, {1.5f, 2, 1}, {3, 5, 4}, {7, 10, 4}, {300, 500, 4}};
  // Steps never go below one sample here: a minimum of 0.3 gives 1, not 0.5.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.minStep);
    const TimeSteps s = timeSteps(false, c.minStep);
    EXPECT_DOUBLE_EQ(s.step, c.step);
    EXPECT_EQ(s.smallTicks, c.smallTicks);
    EXPECT_EQ(s.decimals, 0);
  }
  // Longer texts need wider spacing. Large sample numbers raise 50 to 70, and short views in
  // seconds, which need more decimals, raise it to 70 and then 90.
  EXPECT_EQ(timeLabelSpacing(false, 50, 5000, 20000000), 70) << "views ending beyond sample 10000000";
  EXPECT_EQ(timeLabelSpacing(false, 50, 5, 5000), 50);
  EXPECT_EQ(timeLabelSpacing(true, 50, 0.5f, 0.5f), 70);
  EXPECT_EQ(timeLabelSpacing(true, 50, 0.004f, 0.004f), 90);
}

TEST(RulerTimecodeLabels, TextsAndDropFrameMinutes) {
  Separator dot('.');
  Util::Timecode tc;
  tc.hours = 1;
  tc.minutes = 2;
  tc.seconds = 3;
  tc.frames = 4;
  EXPECT_EQ(str(formatTimecode(tc, 0, false)), "01:02:03:04");
  // Drop-frame counting skips frame numbers 00 and 01 at the start of a minute, except in every
  // tenth minute. So 60 s reads ;02 while 600 s reads ;00. The semicolon marks this mode.
  EXPECT_EQ(str(formatTimecode(Util::SecondsToTimecode(60, true), 0, true)), "00:01:00;02");
  EXPECT_EQ(str(formatTimecode(Util::SecondsToTimecode(600, true), 0, true)), "00:10:00;00");
  EXPECT_EQ(str(formatTimecode(Util::SecondsToTimecode(60, false), 0, false)), "00:01:00:00");
  Util::Timecode half;
  half.seconds = 1;
  half.frames = 7.5f;
  // The two-digit padding applies to the whole frames, before the separator: 7.5 becomes 07.5.
  EXPECT_EQ(str(formatTimecode(half, 1, false)), "00:00:01:07.5");
  half.frames = 12.5f;
  EXPECT_EQ(str(formatTimecode(half, 1, false)), "00:00:01:12.5");
  half.frames = -3;
  // Negative frames are written as 00, so no minus sign gets into the field.
  EXPECT_EQ(str(formatTimecode(half, 0, false)), "00:00:01:00");
}

// Under a comma separator the fields keep their padding before the comma.
TEST(RulerTimeLabels, TextsUnderACommaSeparator) {
  Separator comma(',');
  EXPECT_EQ(str(formatSeconds(12.5, 1, 20)), "12,5");
  EXPECT_EQ(str(formatSeconds(125.5, 1, 200)), "2:05,5");
  EXPECT_EQ(str(formatSeconds(3725.5, 1, 4000)), "1:02:05,5");
  EXPECT_EQ(str(formatSamples(1234, 0)), "1234");
  Util::Timecode half;
  half.seconds = 1;
  half.frames = 7.5f;
  EXPECT_EQ(str(formatTimecode(half, 1, false)), "00:00:01:07,5");
  half.frames = 12.5f;
  // The drop-frame flag changes the mark before the frames and leaves the decimal comma alone.
  EXPECT_EQ(str(formatTimecode(half, 1, true)), "00:00:01;12,5");
}

TEST(RulerTimecodeLabels, StepsByZoom) {
  // One minute on 1000 pixels: 16.7 pixels per second.
  EXPECT_EQ(timecodeSecondStep(1000.0 / 60), 5);
  // Four ticks split 5 s into single seconds; below, three split 20 s into 5 s and one splits 60 s
  // into 30 s.
  EXPECT_EQ(timecodeSecondSmallTicks(5), 4);
  EXPECT_EQ(timecodeSecondStep(1.0), 120);
  // One hour is the step even at this density, where it spans just 3.6 pixels.
  EXPECT_EQ(timecodeSecondStep(0.001), 3600);
  EXPECT_EQ(timecodeSecondSmallTicks(20), 3);
  EXPECT_EQ(timecodeSecondSmallTicks(60), 1);
  struct Case {
    const char* what;
    float rate;
    double pixelsPerFrame;
    int labelStep, tickStep;
  };
  // Both steps are in frames. At 25 frames per second and 1.5 pixels per frame, labels fall on
  // whole seconds, 37.5 pixels apart, and ticks on every fifth frame, 7.5 pixels apart. At 15
  // pixels per frame, labels every 5 frames are 75 pixels apart and single frames get ticks.
  const Case cases[] = {
      {"4 s on 1000 pixels at 30", 30, 1000.0 / 120, 30, 1},
      {"half a second at 30", 30, 1000.0 / 15, 2, 1},
      {"25 frames, tick steps of 5", 25, 1.5, 25, 5},
      {"25 frames, labels every 5", 25, 15, 5, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const FrameSteps s = timecodeFrameSteps(c.rate, c.pixelsPerFrame);
    EXPECT_EQ(s.labelStep, c.labelStep);
    EXPECT_EQ(s.tickStep, c.tickStep);
  }
  EXPECT_EQ(timecodeFrameSteps(30, 0.5).tickStep, 0) << "no small ticks";
  // A tenth of a second at 30 frames per second: 333 pixels per frame.
  const SubframeSteps sub = timecodeSubframeSteps(1000.0 / 3);
  // The smallest step is 80 / 333.3 = 0.24 frames, rounded up to 0.5. Four small ticks then mark
  // tenths of a frame.
  EXPECT_EQ(sub.spacing, 80);
  EXPECT_DOUBLE_EQ(sub.step, 0.5);
  EXPECT_EQ(sub.decimals, 1);
  EXPECT_EQ(sub.smallTicks, 4);
}

}  // namespace
