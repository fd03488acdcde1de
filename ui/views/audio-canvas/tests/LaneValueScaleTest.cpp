/*
 * Checks the mapping between values and rows in the amplitude, phase and delay scales, and the
 * points where the three differ. Each scale divides its length into lanes and spreads its range
 * over a lane, the high end on the first row. The shared cases run through the common base class;
 * the differences show in how setRange treats an inverted range and how panning treats the limits.
 * A change is announced by a signal, which the tests count to tell an applied range from a
 * refused, repeated or silent one.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ui/views/audio-canvas/AmpScale.h"
#include "ui/views/audio-canvas/DelayScale.h"
#include "ui/views/audio-canvas/PhaseScale.h"

namespace {

using Range = value_range<float>;

// Writes the range directly, which sends no signal and skips the checks of setRange. It has to
// follow setLimits, which would otherwise empty the range again.
template <typename S>
S& OneLane(S& s, int rows, Range limits) {
  s.laneCount = 1;
  s.setLength(rows);
  s.setLimits(limits);
  s.range = limits;
  return s;
}

TEST(LaneValueScales, ANewScaleIsEmptyAndSetLimitsEmptiesTheRange) {
  UI::AmpScale amp(String("AudioCalculator AmpScale"));
  UI::PhaseScale phase(String("p"));
  UI::DelayScale delay(String("d"));
  for (UI::LaneValueScale* s : {static_cast<UI::LaneValueScale*>(&amp), static_cast<UI::LaneValueScale*>(&phase),
                                static_cast<UI::LaneValueScale*>(&delay)}) {
    // A minimum above the maximum means empty, for the range and for the lane bounds alike.
    EXPECT_EQ(s->range, Range(1.0f, 0.0f));
    EXPECT_EQ(s->limits, Range(1.0f, 0.0f));
    EXPECT_EQ(s->defaultRange, Range(-1.0f, 1.0f));
    EXPECT_EQ(s->length, 1);
    EXPECT_EQ(s->laneCount, 0);
    EXPECT_EQ(s->getLaneBounds(0), value_range<int>(1, 0));
    // Made non-empty first, so that the emptying by setLimits can be seen.
    s->range = Range(-1.0f, 1.0f);
    s->setLimits(Range(-2.0f, 2.0f));
    EXPECT_EQ(s->getLimits(), Range(-2.0f, 2.0f));
    EXPECT_EQ(s->getRange(), Range(1.0f, 0.0f));
  }
  // One row separates the lanes: (100 - 1) / 2 = 49 rows each, so the second lane begins at 49 + 1
  // = 50 and ends at 98.
  amp.laneCount = 2;
  amp.setLength(100);
  EXPECT_EQ(amp.getLaneBounds(1), value_range<int>(50, 98));
}

// When the range contains zero, zero gets a whole row and other values are rounded as distances
// from it. With 50 rows a unit, 0.01 is half a row away; half rounds to the even 0, so it shares
// row 50. Without zero in the range the row is truncated: 0.65 in 0.5 to 1 at 8 rows a unit is
// 2.8, so row 2.
TEST(LaneValueScales, RowsOfValuesPutZeroOnAWholeRow) {
  struct Case {
    const char* what;
    int rows;
    Range range;
    double value;
    int row;
    double exact;
  };
  const Case cases[] = {
      {"101 rows, -1..1: top", 101, {-1.0f, 1.0f}, 1.0, 0, 0.0},
      {"101 rows: zero", 101, {-1.0f, 1.0f}, 0.0, 50, 50.0},
      {"101 rows: 0.5 is 50 - round(25)", 101, {-1.0f, 1.0f}, 0.5, 25, 25.0},
      {"101 rows: bottom", 101, {-1.0f, 1.0f}, -1.0, 100, 100.0},
      {"101 rows: 0.505 rounds to even", 101, {-1.0f, 1.0f}, 0.01, 50, 49.5},
      {"4 rows, -1..0.5: zero row 1", 4, {-1.0f, 0.5f}, 0.0, 1, 1.0},
      {"4 rows, -1..0.5: bottom", 4, {-1.0f, 0.5f}, -1.0, 3, 3.0},
      {"5 rows, 0.5..1: truncated", 5, {0.5f, 1.0f}, 0.65, 2, 2.8},
      {"5 rows, 0.5..1: top", 5, {0.5f, 1.0f}, 1.0, 0, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UI::AmpScale s(String("a"));
    OneLane(s, c.rows, c.range);
    EXPECT_EQ(s.getPixelForValue(0, true, c.value), checked_value<int>(c.row));
    EXPECT_NEAR(s.getExactPixelForValue(0, true, c.value).get(), c.exact, 1e-6);
    // The way back starts from the exact row, since a whole row has lost the fraction: row 2 would
    // not give 0.65 again.
    EXPECT_NEAR(s.getValueAtPixel(0, false, c.exact), c.value, 1e-6);
  }
}

TEST(LaneValueScales, ChecksAndClampsAtTheLaneEnds) {
  UI::AmpScale amp(String("a"));
  UI::DelayScale delay(String("d"));
  UI::PhaseScale phase(String("p"));
  OneLane(amp, 101, {-1.0f, 1.0f});
  OneLane(delay, 101, {0.0f, 10.0f});
  OneLane(phase, 101, {-180.0f, 180.0f});
  // NaN compares false with both ends, so a check that only looks for values below or above the
  // range would let it through.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Outside the range: not valid with check, valid without.
  EXPECT_FALSE(amp.getPixelForValue(0, true, 1.5).valid());
  // 50 rows a unit put 1.5 at 50 - 75 = -25, a row above the lane.
  EXPECT_EQ(amp.getPixelForValue(0, false, 1.5), checked_value<int>(-25));
  EXPECT_FALSE(amp.getPixelForValue(0, true, nan).valid());
  EXPECT_FALSE(amp.getExactPixelForValue(0, true, -1.5).valid());
  EXPECT_FALSE(phase.getPixelForValue(0, true, 200.0).valid());
  EXPECT_TRUE(phase.getPixelForValue(0, false, 200.0).valid());
  EXPECT_FALSE(delay.getPixelForValue(0, true, 11.0).valid());
  // The delay scale: an empty lane or an inverted range is never valid.
  EXPECT_FALSE(delay.getPixelForValue(1, false, 5.0).valid());
  EXPECT_EQ(delay.getPixelForValue(0, false, 5.0), checked_value<int>(50));
  // Assigned directly, because this scale's setRange refuses an inverted range.
  delay.range = Range(10.0f, 0.0f);
  EXPECT_FALSE(delay.getPixelForValue(0, false, 5.0).valid());
  amp.range = Range(1.0f, -1.0f);
  EXPECT_FALSE(amp.getPixelForValue(0, true, 0.0).valid()) << "inverted, with check";
  amp.range = Range(-1.0f, 1.0f);
  // Clamp: up to the first row the high end, from the last row on the low end.
  for (double row : {-5.0, -0.1, 0.0}) EXPECT_EQ(amp.getValueAtPixel(0, true, row), 1.0) << row;
  for (double row : {100.0, 100.4, 300.0}) EXPECT_EQ(amp.getValueAtPixel(0, true, row), -1.0) << row;
  // Without the clamp the line goes on past the lane: five rows above the top at 0.02 a row add
  // 0.1.
  EXPECT_NEAR(amp.getValueAtPixel(0, false, -5.0), 1.1, 1e-9);
}

TEST(LaneValueScales, SetRangeRulesDifferPerScale) {
  UI::AmpScale amp(String("a"));
  UI::PhaseScale phase(String("p"));
  UI::DelayScale delay(String("d"));
  int ampSignals = 0, phaseSignals = 0, delaySignals = 0;
  amp.changed.connect([&] { ++ampSignals; });
  phase.changed.connect([&] { ++phaseSignals; });
  delay.changed.connect([&] { ++delaySignals; });
  // The first call replaces the empty range, the second repeats it and is dropped, and the third
  // repeats it but is forced.
  amp.setRange(Range(-2.0f, 2.0f), false);
  amp.setRange(Range(-2.0f, 2.0f), false);
  amp.setRange(Range(-2.0f, 2.0f), true);
  EXPECT_EQ(ampSignals, 2) << "applied twice: once new, once forced";
  amp.setRange(Range(0.5f, -0.5f), false);
  EXPECT_EQ(amp.range, Range(0.5f, -0.5f)) << "inverted, stored unchanged";
  EXPECT_EQ(amp.range, Range(0.5f, -0.5f));

  // No limits have been set here, so the range is stored without regard to them.
  phase.setRange(Range(-90.0f, 90.0f), false, false);
  EXPECT_EQ(phase.range, Range(-90.0f, 90.0f));
  EXPECT_EQ(phaseSignals, 0) << "without notify";
  phase.setRange(Range(-45.0f, 45.0f), false, true);
  EXPECT_EQ(phaseSignals, 1);
  phase.setRange(Range(45.0f, -45.0f), false, true);
  EXPECT_EQ(phase.range, Range(45.0f, -45.0f));

  delay.setRange(Range(0.0f, 10.0f), false, true);
  // Even force does not get an inverted range into the delay scale, and the refusal sends no
  // signal.
  delay.setRange(Range(10.0f, 0.0f), true, true);
  EXPECT_EQ(delay.range, Range(0.0f, 10.0f)) << "inverted: refused";
  EXPECT_EQ(delaySignals, 1);
}

TEST(LaneValueScales, PanningKeepsTheWidth) {
  struct Case {
    const char* what;
    int kind;  // 0 amplitude, 1 phase, 2 delay
    Range limits, start;
    // In rows; a positive delta moves the content down and so the range towards higher values.
    float delta;
    Range result;
  };
  // 101 rows over a width of 2 (or 20): a row is 0.02 (or 0.2).
  const Case cases[] = {
      {"amplitude down", 0, {-4.0f, 4.0f}, {-1.0f, 1.0f}, 10.0f, {-0.8f, 1.2f}},
      {"amplitude up", 0, {-4.0f, 4.0f}, {-1.0f, 1.0f}, -10.0f, {-1.2f, 0.8f}},
      {"amplitude past the upper limit", 0, {-4.0f, 4.0f}, {1.0f, 3.0f}, 100.0f, {2.0f, 4.0f}},
      {"amplitude past the lower limit", 0, {-4.0f, 4.0f}, {-3.0f, -1.0f}, -100.0f, {-4.0f, -2.0f}},
      {"amplitude by 0", 0, {-4.0f, 4.0f}, {-1.0f, 1.0f}, 0.0f, {-1.0f, 1.0f}},
      {"amplitude showing its limits", 0, {-1.0f, 1.0f}, {-1.0f, 1.0f}, 10.0f, {-1.0f, 1.0f}},
      // Zero row 33.3 is taken as 33: the range moves so that 0 stays on it.
      {"phase by 0 puts zero on its row", 1, {-1.0f, 1.0f}, {-1.0f, 0.5f}, 0.0f, {-1.005f, 0.495f}},
      {"phase down", 1, {-180.0f, 180.0f}, {-10.0f, 10.0f}, 10.0f, {-8.0f, 12.0f}},
      {"phase beyond its limits", 1, {-10.0f, 10.0f}, {-10.0f, 9.0f}, 100.0f, {8.93f, 27.93f}},
      {"delay down", 2, {-20.0f, 20.0f}, {-10.0f, 10.0f}, 10.0f, {-8.0f, 12.0f}},
      {"delay beyond its limits: refused", 2, {-20.0f, 20.0f}, {-10.0f, 10.0f}, 60.0f, {-10.0f, 10.0f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UI::AmpScale amp(String("a"));
    UI::PhaseScale phase(String("p"));
    UI::DelayScale delay(String("d"));
    UI::LaneValueScale* s = c.kind == 0 ? static_cast<UI::LaneValueScale*>(&amp)
                                        : c.kind == 1 ? static_cast<UI::LaneValueScale*>(&phase) : &delay;
    OneLane(*s, 101, c.limits);
    // OneLane has set the range to the limits, so the start is put in afterwards.
    s->range = c.start;
    int signals = 0;
    s->changed.connect([&] { ++signals; });
    // Called on the concrete types, since the amplitude version takes no notify flag.
    if (c.kind == 0) amp.panByPixels(c.delta);
    if (c.kind == 1) phase.panByPixels(true, c.delta);
    if (c.kind == 2) delay.panByPixels(true, c.delta);
    EXPECT_NEAR(s->range.min, c.result.min, 1e-5);
    EXPECT_NEAR(s->range.max, c.result.max, 1e-5);
    EXPECT_FLOAT_EQ(s->range.max - s->range.min, c.start.max - c.start.min) << "width";
    // A signal goes with a changed range only. Phase moved by 0 still sends one, because putting
    // zero on its row shifts the range by 0.005.
    EXPECT_EQ(signals, s->range == c.start ? 0 : 1);
  }
  UI::PhaseScale quiet(String("p"));
  OneLane(quiet, 101, {-180.0f, 180.0f});
  quiet.range = Range(-10.0f, 10.0f);
  int signals = 0;
  quiet.changed.connect([&] { ++signals; });
  quiet.panByPixels(false, 10.0f);
  EXPECT_EQ(quiet.range, Range(-8.0f, 12.0f));
  EXPECT_EQ(signals, 0) << "without notify";
}

}  // namespace
