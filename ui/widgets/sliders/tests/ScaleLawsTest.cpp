/*
 * Checks the laws that turn slider positions into values and back, for eight scale types. Tables
 * pin single points in both directions, a round trip ties the two directions together, and the
 * guard tests feed in degenerate ranges and non-finite numbers. A shared guard counter shows
 * whether an answer came from the law itself or had to be caught afterwards, so it has to be reset
 * before a test that reads it.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "ui/widgets/sliders/ScaleLaws.h"

namespace {

using UI::SliderScaleType;
using Positions = value_range<int>;
using Values = value_range<float>;

// One position and the value it must give. The centre is a percentage of the track: for the ratio
// types it is where the value 1 sits. A tolerance of 0 demands the exact float, used where a law
// must hit an end or its middle precisely.
struct ToValueCase {
  SliderScaleType type;
  Positions positions;
  Values values;
  float centre;
  int position;
  float expected;
  float tolerance;
};

struct ToPositionCase {
  SliderScaleType type;
  Positions positions;
  Values values;
  float centre;
  float value;
  int expected;
};

// Tests on this fixture fail in TearDown if the guard stepped in, even when their own expectations
// hold. The ScaleLawGuards tests use plain TEST, so those that read the counter reset it
// themselves.
class ScaleLaws : public ::testing::Test {
 protected:
  void SetUp() override { UI::ScaleLaws::resetGuardCount(); }
  // Valid arguments never need the outer guard.
  void TearDown() override { EXPECT_EQ(UI::ScaleLaws::guardCount(), 0u); }
};

TEST_F(ScaleLaws, PositionsGiveTheirValuesUnderEveryType) {
  // Log on a range touching or crossing zero shifts it by a tenth of its span: for 0..100 the
  // middle is sqrt(10 * 110) - 10 = 23.166, and for -60..0 it is -60 + sqrt(6 * 66) - 6 = -46.10.
  // RatioLinear runs evenly in the reciprocal below 1, so position 50 is 1 / 2.5 = 0.4. The root
  // types raise the distance from the middle to a power: position 25 is half way down, giving -16
  // * 0.5^2 = -4 or -16 * 0.5^4 = -1. Positions off the track clamp, and an empty track gives the
  // low end, or 1 for RatioLog.
  const ToValueCase cases[] = {
      {UI::ScaleLinear, {0, 100}, {-1, 1}, 50, 25, -0.5f, 1e-6f},
      {UI::ScaleLinear, {0, 100}, {-1, 1}, 50, -20, -1.0f, 0},
      {UI::ScaleLinear, {5, 5}, {-3, 7}, 50, 99, -3.0f, 0},
      {UI::ScaleLog, {0, 300}, {20, 20000}, 50, 150, 632.456f, 0.01f},
      {UI::ScaleLog, {0, 100}, {0, 100}, 50, 0, 0.0f, 1e-4f},
      {UI::ScaleLog, {0, 100}, {0, 100}, 50, 100, 100.0f, 1e-3f},
      {UI::ScaleLog, {0, 100}, {0, 100}, 50, 50, 23.166f, 1e-3f},
      {UI::ScaleLog, {0, 100}, {-60, 0}, 50, 50, -46.10f, 0.01f},
      {UI::ScaleLog, {0, 100}, {-60, 0}, 50, 100, 0.0f, 1e-4f},
      {UI::ScaleLog, {5, 5}, {20, 20000}, 50, 7, 20.0f, 1e-3f},
      {UI::ScaleRatioLog, {0, 200}, {0.25f, 4}, 50, 0, 0.25f, 1e-6f},
      {UI::ScaleRatioLog, {0, 200}, {0.25f, 4}, 50, 50, 0.5f, 1e-6f},
      {UI::ScaleRatioLog, {0, 200}, {0.25f, 4}, 50, 100, 1.0f, 0},
      {UI::ScaleRatioLog, {0, 200}, {0.25f, 4}, 50, 150, 2.0f, 1e-5f},
      {UI::ScaleRatioLog, {0, 200}, {0.25f, 4}, 50, 200, 4.0f, 1e-5f},
      {UI::ScaleRatioLinear, {0, 200}, {0.25f, 4}, 50, 0, 0.25f, 1e-6f},
      {UI::ScaleRatioLinear, {0, 200}, {0.25f, 4}, 50, 25, 1.0f / 3.25f, 1e-6f},
      {UI::ScaleRatioLinear, {0, 200}, {0.25f, 4}, 50, 50, 0.4f, 1e-6f},
      {UI::ScaleRatioLinear, {0, 200}, {0.25f, 4}, 50, 100, 1.0f, 0},
      {UI::ScaleRatioLinear, {0, 200}, {0.25f, 4}, 50, 150, 2.5f, 1e-6f},
      {UI::ScaleRatioLinear, {0, 200}, {0.25f, 4}, 50, 200, 4.0f, 1e-6f},
      {UI::ScaleRatioLinear, {0, 200}, {0.25f, 4}, 0, 0, 1.0f, 0},
      {UI::ScaleRatioLog, {5, 5}, {0.25f, 4}, 50, 5, 1.0f, 0},
      {UI::ScaleSquareRoot, {0, 100}, {-16, 16}, 50, 25, -4.0f, 1e-5f},
      {UI::ScaleQuarticRoot, {0, 100}, {-16, 16}, 50, 25, -1.0f, 1e-5f},
      {UI::ScaleQuarticRoot, {0, 100}, {-16, 16}, 50, 75, 1.0f, 1e-5f},
      {UI::ScaleCubeRoot, {0, 100}, {-16, 16}, 50, 0, -16.0f, 1e-4f},
      {UI::ScaleCubeRoot, {0, 100}, {-16, 16}, 50, 100, 16.0f, 1e-4f},
      {UI::ScaleMirroredLog, {0, 200}, {-100, 100}, 50, 150, 23.166f, 1e-3f},
      {UI::ScaleMirroredLog, {0, 200}, {-100, 100}, 50, 50, -23.166f, 1e-3f},
      {UI::ScaleMirroredLog, {0, 200}, {-100, 100}, 50, 100, 0.0f, 0},
      {UI::ScaleMirroredLog, {0, 200}, {-100, 100}, 50, 0, -100.0f, 0},
      {UI::ScaleMirroredLog, {0, 200}, {-100, 100}, 50, 250, 100.0f, 0},
      {UI::ScaleMirroredLog, {0, 200}, {-10, 1000}, 50, 50, 0.0f, 0},
  };
  for (const ToValueCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.type << " position " << c.position);
    // The position comes before both ranges here, while sliderValueToPosition takes its value
    // after them. Numbers convert silently, so keep the order in mind when adding calls.
    EXPECT_NEAR(UI::sliderPositionToValue(c.type, c.position, c.positions, c.values, c.centre), c.expected,
                c.tolerance);
  }
}

TEST_F(ScaleLaws, ValuesGiveTheirPositionsUnderEveryType) {
  // Exact halves round away from zero: the square root of 1/16 is 0.25, so the value 1 lands on 50
  // + 12.5 = 62.5 and gives 63, and -1 lands on 37.5 and gives 38. On 0..201 the ratio centre is
  // 100.5 and gives 101. MirroredLog does not place zero by the centre: for -10..1000 the expected
  // 50 fits one decade below zero against three above, a quarter of 200.
  const ToPositionCase cases[] = {
      {UI::ScaleLinear, {0, 100}, {-1, 1}, 50, 0.3f, 65},
      {UI::ScaleLinear, {5, 5}, {-1, 1}, 50, 0.3f, 5},
      {UI::ScaleLinear, {0, 100}, {2, 2}, 50, 2, 0},
      {UI::ScaleLog, {0, 300}, {20, 20000}, 50, 632.456f, 150},
      {UI::ScaleLog, {5, 5}, {20, 20000}, 50, 632.456f, 5},
      {UI::ScaleLog, {0, 100}, {0, 100}, 50, 23.166f, 50},
      {UI::ScaleRatioLog, {0, 200}, {0.25f, 4}, 50, 0.25f, 0},
      {UI::ScaleRatioLog, {0, 200}, {0.25f, 4}, 50, 0.5f, 50},
      {UI::ScaleRatioLog, {0, 200}, {0.25f, 4}, 50, 1, 100},
      {UI::ScaleRatioLog, {0, 200}, {0.25f, 4}, 50, 2, 150},
      {UI::ScaleRatioLog, {0, 200}, {0.25f, 4}, 50, 4, 200},
      {UI::ScaleRatioLinear, {0, 200}, {0.25f, 4}, 50, 0.4f, 50},
      {UI::ScaleRatioLinear, {0, 200}, {0.25f, 4}, 50, 2.5f, 150},
      {UI::ScaleRatioLinear, {0, 200}, {0.25f, 4}, 50, 1.0f / 3.25f, 25},
      {UI::ScaleRatioLinear, {0, 200}, {0, 4}, 50, 0, 0},
      {UI::ScaleRatioLog, {0, 200}, {-1, 4}, 50, -0.5f, 0},
      {UI::ScaleRatioLinear, {0, 201}, {0.25f, 4}, 50, 1, 101},
      {UI::ScaleSquareRoot, {0, 100}, {-16, 16}, 50, 1, 63},
      {UI::ScaleSquareRoot, {0, 100}, {-16, 16}, 50, -1, 38},
      {UI::ScaleSquareRoot, {5, 5}, {-16, 16}, 50, 3, 5},
      {UI::ScaleQuarticRoot, {0, 100}, {-16, 16}, 50, -1, 25},
      {UI::ScaleCubeRoot, {0, 100}, {-16, 16}, 50, 0, 50},
      {UI::ScaleMirroredLog, {0, 200}, {-100, 100}, 50, 0, 100},
      {UI::ScaleMirroredLog, {0, 200}, {-100, 100}, 50, 23.166f, 150},
      {UI::ScaleMirroredLog, {0, 200}, {-100, 100}, 50, -23.166f, 50},
      {UI::ScaleMirroredLog, {0, 200}, {-10, 1000}, 50, 0, 50},
      {UI::ScaleMirroredLog, {0, 200}, {-60, 0}, 50, 0, 200},
      {UI::ScaleMirroredLog, {0, 200}, {0, 60}, 50, 0, 0},
  };
  for (const ToPositionCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.type << " value " << c.value);
    EXPECT_EQ(UI::sliderValueToPosition(c.type, c.positions, c.values, c.value, c.centre), c.expected);
  }
}

// Every position of a track maps to a value whose position is the same one,
// for ranges where every position holds a distinct value.
TEST_F(ScaleLaws, EveryPositionRoundTripsUnderEveryType) {
  struct Scale {
    SliderScaleType type;
    Values values;
  } scales[] = {{UI::ScaleLinear, {-60, 0}},       {UI::ScaleLog, {20, 20000}},
                {UI::ScaleLog, {-60, 0}},          {UI::ScaleRatioLinear, {0.25f, 4}},
                {UI::ScaleRatioLog, {0.05f, 20}},  {UI::ScaleSquareRoot, {-16, 16}},
                {UI::ScaleCubeRoot, {0, 1000}},    {UI::ScaleQuarticRoot, {-16, 16}},
                {UI::ScaleMirroredLog, {-100, 100}}};
  const Positions track(0, 200);
  for (const Scale& s : scales)
    for (int p = track.min; p <= track.max; ++p) {
      const float v = UI::sliderPositionToValue(s.type, p, track, s.values, 50);
      // The value passes through a float, so its error must stay under half a position for the
      // rounding to return to p. ASSERT stops at the first miss, and the message names the type
      // and value.
      ASSERT_EQ(UI::sliderValueToPosition(s.type, track, s.values, v, 50), p) << "type " << s.type << " value " << v;
    }
}

// Degenerate and hostile arguments: empty, reversed and one-sided ranges,
// ranges reaching zero for the ratio types, centres outside 0..100 and
// non-finite values. Every answer stays finite and inside its range.
TEST(ScaleLawGuards, NoLawAnswersNaNOrLeavesItsRange) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const Values ranges[] = {{0, 0}, {5, 5}, {5, 10}, {-10, -5}, {0, 4}, {-4, 4}, {-1, 0}, {0.25f, 4}, {2, 4}, {-60, 0}};
  const Positions tracks[] = {{0, 0}, {5, 5}, {0, 1}, {0, 200}, {-10, 10}};
  const float centres[] = {0, 50, 100, -50, 150, nan};
  const float values[] = {0, 1, -1, 0.5f, 1e-30f, -1e-30f, 1e30f, -1e30f, inf, -inf, nan};
  // The loop casts 0 to 7 to the enum, so a ninth scale type would go untested until this bound is
  // raised.
  for (int type = 0; type < 8; ++type)
    for (const Values& r : ranges)
      for (const Positions& t : tracks)
        for (float centre : centres) {
          // Positions run three past both ends, so clamping is covered as well as the track
          // itself.
          for (int p = t.min - 3; p <= t.max + 3; ++p) {
            const float v = UI::sliderPositionToValue(static_cast<SliderScaleType>(type), p, t, r, centre);
            // The finite check comes on top of the range check to state the rule outright; NaN
            // would fail the comparisons too. The guard counter is not read here, since these
            // arguments may need the guard.
            ASSERT_TRUE(std::isfinite(v) && v >= r.min && v <= r.max)
                << "type " << type << " range " << r.min << ".." << r.max << " position " << p << " gave " << v;
          }
          for (float value : values) {
            const int p = UI::sliderValueToPosition(static_cast<SliderScaleType>(type), t, r, value, centre);
            ASSERT_TRUE(p >= t.min && p <= t.max)
                << "type " << type << " range " << r.min << ".." << r.max << " value " << value << " gave " << p;
          }
        }
}

TEST(ScaleLawGuards, MirroredLogWithoutZeroInItsRangeAnswersTheFirstPosition) {
  UI::ScaleLaws::resetGuardCount();
  for (float v : {5.0f, 7.0f, 10.0f})
    EXPECT_EQ(UI::sliderValueToPosition(UI::ScaleMirroredLog, {20, 220}, {5, 10}, v, 50), 20);
  for (int p : {20, 100, 220}) {
    // Zero is missing from both ranges, so the answer is the end nearest to it: the low end 5 for
    // 5..10 and the high end -5 for -10..-5. The position asked for makes no difference.
    EXPECT_EQ(UI::sliderPositionToValue(UI::ScaleMirroredLog, p, {20, 220}, {5, 10}, 50), 5.0f);
    EXPECT_EQ(UI::sliderPositionToValue(UI::ScaleMirroredLog, p, {20, 220}, {-10, -5}, 50), -5.0f);
  }
  // Zero guards means the law handles this case by itself.
  EXPECT_EQ(UI::ScaleLaws::guardCount(), 0u);
}

// A ratio range reaching 0 has no reciprocal at its low end; the lower half
// still answers finite, ordered values.
TEST(ScaleLawGuards, RatioLawsOnARangeFromZeroStayFiniteAndOrdered) {
  UI::ScaleLaws::resetGuardCount();
  for (bool log : {false, true}) {
    // Starts below the range, and anew for both laws, so the first position has something to
    // compare with. Equal neighbours pass: the values may stand still but not fall.
    float previous = -1;
    for (int p = 0; p <= 200; ++p) {
      const float v = UI::ScaleLaws::ratioToValue(log, p, {0, 200}, {0, 4}, 50);
      ASSERT_TRUE(std::isfinite(v));
      ASSERT_GE(v, previous);
      previous = v;
    }
  }
  EXPECT_EQ(UI::ScaleLaws::guardCount(), 0u);
}

TEST(ScaleLawRounding, HalvesGoAwayFromZero) {
  // The ties 62.5, 37.5 and 100.5 are the ones the position table above runs into. The value -0.5
  // separates this rule from rounding halves upward, which would give 0.
  const struct {
    float x;
    int expected;
  } cases[] = {{62.5f, 63}, {37.5f, 38}, {-0.5f, -1}, {-1.4f, -1}, {100.5f, 101}};
  for (const auto& c : cases) EXPECT_EQ(UI::ScaleLaws::roundToInt(c.x), c.expected) << c.x;
  // Converting NaN or an oversized float to int is undefined in C++, so roundToInt has to settle
  // both itself: NaN gives 0 and too large a value saturates.
  EXPECT_EQ(UI::ScaleLaws::roundToInt(std::numeric_limits<float>::quiet_NaN()), 0);
  EXPECT_EQ(UI::ScaleLaws::roundToInt(1e20f), std::numeric_limits<int>::max());
}

}  // namespace
