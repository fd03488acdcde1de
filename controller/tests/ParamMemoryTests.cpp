/*
 * Checks the parameters that hold their value in memory, for float, bool, enum and optional
 * unsigned values. A set first clamps to the range, then compares with the held value, and signals
 * only if they differ. Construction and setRange leave the value as it is, so it can lie outside
 * the range until the next set. Floats have extra rules for NaN and infinity, and enums carry item
 * names that must match the range in number.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "controller/ParamMemory.h"
#include "controller/tests/ParamTestSupport.h"

using namespace Controller;
using namespace ControllerTest;

namespace {
const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();
}  // namespace

TEST(FloatParamMemory, SetClampsAndEmitsOnlyOnChange) {
  struct Case {
    value_range<float> range;
    float start, in, expected;
    bool emits;
  };
  // In the range 1..0 a value of -5 is below the minimum and becomes 1, while 5 passes that test,
  // exceeds the maximum and becomes 0. Testing the maximum first would turn -5 into 1 as well, but
  // the order matters for values between the two ends.
  const Case cases[] = {
      {{0.f, 1.f}, 0.5f, 2.f, 1.f, true},
      {{0.f, 1.f}, 1.f, 2.f, 1.f, false},  // already at the clamped end
      {{0.f, 1.f}, 0.5f, -3.f, 0.f, true},
      {{0.f, 1.f}, 0.5f, 0.5f, 0.5f, false},
      {{0.f, 1.f}, 0.5f, 0.75f, 0.75f, true},
      {{1.f, 0.f}, 0.5f, -5.f, 1.f, true},  // empty range: minimum tested first
      {{1.f, 0.f}, 0.5f, 5.f, 0.f, true},
      {{0.f, 1.f}, kNaN, 0.25f, 0.25f, true},  // a NaN value is replaced by any real one
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.start << " -> " << c.in);
    FloatParamMemory p(String("dB"), c.start, c.range);
    Recorder<float> rec;
    rec.listen(p.valueChanged);
    p.set(c.in);
    EXPECT_EQ(p.get(), c.expected);
    EXPECT_EQ(rec.values.size(), c.emits ? 1u : 0u);
    if (c.emits) {
      EXPECT_EQ(rec.values[0], c.expected);
    }
  }
}

// An infinity is clamped to the range's end as any value beyond it is.
TEST(FloatParamMemory, InfinitiesAreClampedToTheRangesEnds) {
  const struct Case {
    float in, expected;
  } cases[] = {{kInf, 1.f}, {-kInf, 0.f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    FloatParamMemory p(String(), 0.5f, value_range<float>(0.f, 1.f));
    Recorder<float> rec;
    rec.listen(p.valueChanged);
    p.set(c.in);
    EXPECT_EQ(p.get(), c.expected);
    EXPECT_EQ(rec.values, std::vector<float>{c.expected});
    // The held value is already the clamped end, so comparing after clamping finds no change and
    // the count stays at 1.
    p.set(c.in);
    EXPECT_EQ(rec.values.size(), 1u);
  }
}

// This system's own rule: NaN is refused rather than stored (held, it would
// reach a slider's pixel or a scale's factor as NaN, and compare unequal to
// itself so that each set signals again), and a range with an infinite end
// lets no infinity in.
TEST(FloatParamMemory, RefusesNaNAndAnInfinityNoRangeEndHolds) {
  const struct Case {
    float bad;
    // With an end at infinity, clamping alone would let the infinity through, since it is not
    // beyond that end. It needs a refusal of its own.
    value_range<float> range;
  } cases[] = {{kNaN, {0.f, 1.f}}, {kInf, {0.f, kInf}}, {-kInf, {-kInf, 1.f}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bad);
    FloatParamMemory p(String(), 0.5f, c.range);
    Recorder<float> rec;
    rec.listen(p.valueChanged);
    p.set(c.bad);
    // The refusal happens in set, so the gesture around it still runs and has to leave the
    // parameter ungrabbed.
    p.setInOneGesture(c.bad);
    EXPECT_EQ(p.get(), 0.5f);
    EXPECT_TRUE(rec.values.empty());
    EXPECT_FALSE(p.grabbed);
  }
}

TEST(FloatParamMemory, ConstructionKeepsValuesOutsideRange) {
  FloatParamMemory p(String("Hz"), 7.f, value_range<float>(0.f, 5.f));
  EXPECT_EQ(p.get(), 7.f);
  EXPECT_EQ(p.getDefault(), 7.f);
  EXPECT_EQ(p.getUnits(), "Hz");
}

TEST(FloatParamMemory, SetRangeEmitsAndLeavesValueUntilNextSet) {
  FloatParamMemory p(String(), 8.f, value_range<float>(0.f, 10.f));
  Recorder<value_range<float>> ranges;
  Recorder<float> values;
  ranges.listen(p.rangeChanged);
  values.listen(p.valueChanged);

  p.setRange(value_range<float>(0.f, 5.f));
  ASSERT_EQ(ranges.values.size(), 1u);
  EXPECT_EQ(ranges.values[0], value_range<float>(0.f, 5.f));
  EXPECT_EQ(p.get(), 8.f);
  EXPECT_TRUE(values.values.empty());

  // Setting the value already held still has an effect: 8 is clamped to the new maximum of 5
  // before the comparison, so it counts as a change.
  p.set(8.f);
  EXPECT_EQ(p.get(), 5.f);
  EXPECT_EQ(values.values, std::vector<float>{5.f});
}

TEST(FloatParamMemory, SetDefaultOnlyInsideRange) {
  struct Case {
    float in, expected;
  };
  // A default outside the range is ignored, not clamped: 20 leaves 0 and does not give 10. Both
  // ends belong to the range, so -10 and 10 are accepted.
  const Case cases[] = {{20.f, 0.f}, {5.f, 5.f}, {-10.f, -10.f}, {10.f, 10.f}, {kNaN, 0.f}, {kInf, 0.f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    FloatParamMemory p(String(), 0.f, value_range<float>(-10.f, 10.f));
    Recorder<float> rec;
    rec.listen(p.valueChanged);
    p.setDefault(c.in);
    EXPECT_EQ(p.getDefault(), c.expected);
    EXPECT_EQ(p.get(), 0.f);
    EXPECT_TRUE(rec.values.empty());
  }
  // This system's own rule: a range with an infinite end does not let an
  // infinite default in.
  FloatParamMemory open(String(), 0.f, value_range<float>(-kInf, kInf));
  open.setDefault(kInf);
  EXPECT_EQ(open.getDefault(), 0.f);
}

TEST(BoolParamMemory, EmitsOnlyOnChange) {
  BoolParamMemory p(true);
  Recorder<bool> rec;
  rec.listen(p.valueChanged);
  p.set(true);
  EXPECT_TRUE(rec.values.empty());
  p.set(false);
  // The second false equals the held value, so one signal is expected for the two calls.
  p.set(false);
  EXPECT_EQ(rec.values, std::vector<bool>{false});
  EXPECT_TRUE(p.getDefault());
  EXPECT_EQ(p.getRange(), value_range<bool>(false, true));
}

TEST(EnumParamMemory, RangeAndNamesFromConstruction) {
  const std::vector<String> three{"A", "B", "C"};
  const std::vector<String> five{"A", "B", "C", "D", "E"};

  EnumParamMemory fromNames(0, three);
  EXPECT_EQ(fromNames.getRange(), value_range<unsigned>(0, 2));
  EXPECT_EQ(fromNames.getItemName(2), "C");
  EXPECT_TRUE(fromNames.getItemName(3).IsEmpty());
  fromNames.set(9);
  EXPECT_EQ(fromNames.get(), 2u);

  EnumParamMemory noNames(0, std::vector<String>());
  // Without names there is no last index, as 0 - 1 would wrap in unsigned arithmetic. The result
  // is the empty range 1..0, whose minimum lies above its maximum.
  EXPECT_EQ(noNames.getRange(), value_range<unsigned>(1, 0));
  for (unsigned v : {0u, 1u, 2u}) EXPECT_TRUE(noNames.getItemName(v).IsEmpty());

  // Five names do not fit the three values 2..4, and the whole list is dropped rather than cut, so
  // even a value inside the range has no name.
  EnumParamMemory mismatched(2, value_range<unsigned>(2, 4), five);
  EXPECT_TRUE(mismatched.getItemName(3).IsEmpty());

  EnumParamMemory matched(2, value_range<unsigned>(2, 4), std::vector<String>{"x", "y", "z"});
  // Names are found by the value's distance from the minimum: 2 - 2 = 0 gives x and 4 - 2 = 2
  // gives z. A value below the minimum has to be caught, because 1 - 2 would wrap.
  EXPECT_EQ(matched.getItemName(2), "x");
  EXPECT_EQ(matched.getItemName(4), "z");
  EXPECT_TRUE(matched.getItemName(1).IsEmpty());
  EXPECT_TRUE(matched.getItemName(5).IsEmpty());

  // The whole unsigned range has 2^32 values: its count wraps to 0 and only
  // an empty name list fits.
  EnumParamMemory full(0, value_range<unsigned>(0, 0xFFFFFFFFu), three);
  EXPECT_TRUE(full.getItemName(0).IsEmpty());
}

TEST(EnumParamMemory, SetClampsMinimumFirstAndEmitsOnChange) {
  EnumParamMemory p(7, value_range<unsigned>(2, 4));
  Recorder<unsigned> rec;
  rec.listen(p.valueChanged);
  EXPECT_EQ(p.get(), 7u);  // construction does not clamp
  p.set(0);
  p.set(1);
  p.set(3);
  p.set(3);
  p.set(100);
  // From 7, a set of 0 becomes 2 and signals, 1 becomes 2 again and is silent, 3 signals once for
  // its two sets, and 100 becomes 4.
  EXPECT_EQ(rec.values, (std::vector<unsigned>{2, 3, 4}));

  EnumParamMemory empty(5, value_range<unsigned>(1, 0));
  empty.set(0);
  EXPECT_EQ(empty.get(), 1u);
}

TEST(CheckedUintParamMemory, ClampsValidValuesAndComparesValidity) {
  CheckedUintParamMemory p(checked_value<unsigned>(), value_range<unsigned>(0, 7));
  Recorder<checked_value<unsigned>> rec;
  rec.listen(p.valueChanged);

  // Two invalid values count as equal, so this is no change.
  p.set(checked_value<unsigned>());
  EXPECT_TRUE(rec.values.empty());
  EXPECT_FALSE(p.get().valid());

  p.set(checked_value<unsigned>(99u));
  ASSERT_EQ(rec.values.size(), 1u);
  EXPECT_EQ(rec.values[0], checked_value<unsigned>(7u));
  p.set(checked_value<unsigned>(7u));
  EXPECT_EQ(rec.values.size(), 1u);

  // An invalid value bypasses the clamping and is stored as it is; going from a valid 7 to invalid
  // counts as a change.
  p.set(checked_value<unsigned>());
  EXPECT_EQ(rec.values.size(), 2u);
  EXPECT_FALSE(p.get().valid());

  const auto r = p.getRange();
  // The ends come back in the parameter's own checked type and are valid, even though the value
  // may not be.
  EXPECT_EQ(r.min, checked_value<unsigned>(0u));
  EXPECT_EQ(r.max, checked_value<unsigned>(7u));
  EXPECT_FALSE(p.getDefault().valid());
}
