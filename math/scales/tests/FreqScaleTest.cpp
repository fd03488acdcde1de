/*
 * Checks FreqScale from outside, through its public fields, its mapping calls and the two signals
 * it emits. Tests mostly build a scale, bring it to a known state with Axis (lane count, length,
 * law, range) and compare pixels, frequencies or ranges with tabled values. Where signals matter,
 * a SignalLog is attached after that setup, so that its string holds just what the tested calls
 * emit. The last test hands the scale two params that it doesn't own, and checks that values flow
 * both ways while limits and defaults stay put.
 */
#include "math/scales/FreqScale.h"

#include <gtest/gtest.h>

#include <cmath>

#include "controller/Param.h"
#include "controller/ParamMemory.h"

namespace {

using UI::FreqScale;
using UI::FreqScaleType;
using Range = value_range<float>;

// Counts the scale's signals in the order they come.
struct SignalLog {
  // Both lambdas capture the log's address, so a log must stay where it was built for as long as
  // its scale may emit.
  explicit SignalLog(FreqScale& s) {
    s.changed.connect([this] { order += 'c'; });
    s.scaleTypeChanged.connect([this] { order += 't'; });
  }
  std::string order;
};

// The range goes in last and forced, so it is written whatever the scale held before. It is still
// cut by the limits, so a test that needs other limits sets them first.
FreqScale& Axis(FreqScale& s, FreqScaleType type, int length, Range range) {
  s.laneCount = 1;
  s.setLength(length);
  s.setScaleType(type);
  s.setRange(range, true);
  return s;
}

// The last step tells defaults from limits: zooming out gives 20..20000, although the lower limit
// is 0.
TEST(FreqScale, ANewScaleHasTheEmptyRangeMelAndNoLane) {
  FreqScale s(String("AudioCalculator FreqScale"), false);
  EXPECT_EQ(s.getName(), String("AudioCalculator FreqScale"));
  EXPECT_EQ(s.getRange(), Range(1.0f, 0.0f));
  EXPECT_EQ(s.getLimits(), Range(0.0f, 20000.0f));
  ASSERT_TRUE(s.getDefaultRange().valid());
  EXPECT_EQ(s.getDefaultRange().get(), Range(20.0f, 20000.0f));
  EXPECT_EQ(s.scaleType, FreqScaleType::Mel);
  EXPECT_EQ(s.length, 1);
  EXPECT_EQ(s.laneCount, 0u);
  EXPECT_EQ(s.getLaneBounds(0), value_range<int>(1, 0));
  s.zoomOutFull();
  EXPECT_EQ(s.getRange(), Range(20.0f, 20000.0f));
}

TEST(FreqScale, LanesAreEqualWithOnePixelGaps) {
  struct Case {
    int length;
    unsigned lanes, lane;
    value_range<int> bounds;
  };
  // For 100 pixels and 2 lanes, (100 - 2 + 1) / 2 gives 49 pixels a lane: lane 0 is 0..48, pixel
  // 48 + 1 is the gap, lane 1 starts at 50. Pixel 99 is left over. For 10 pixels and 3 lanes the
  // height is 2 and the starts are 0, 3 and 6, leaving pixels 8 and 9 unused.
  const Case cases[] = {
      {100, 2, 0, {0, 48}},  {100, 2, 1, {50, 98}}, {100, 2, 2, {1, 0}},  {10, 3, 0, {0, 1}},
      {10, 3, 1, {3, 4}},    {10, 3, 2, {6, 7}},    {500, 1, 0, {0, 499}}, {500, 0, 0, {1, 0}},
  };
  for (const Case& c : cases) {
    FreqScale s(String("f"), false);
    s.laneCount = c.lanes;
    s.setLength(c.length);
    EXPECT_EQ(s.getLaneBounds(c.lane), c.bounds) << c.length << " pixels, " << c.lanes << " lanes, lane " << c.lane;
  }
  FreqScale s(String("f"), false);
  s.setLength(0);
  s.setLength(-3);
  EXPECT_EQ(s.length, 1) << "not positive: ignored";
}

// Expected positions of 1 kHz from the laws' closed forms, computed apart
// from the code.
TEST(FreqScale, TheRangeEndsLandOnTheEndPixelsUnderEveryLaw) {
  struct Case {
    FreqScaleType type;
    const char* name;
    double exact1k;
  };
  // Linear by hand: (1000 - 20) / 19980 of the 499.9998 pixel span is 24.5245, less 0.4999 gives
  // 24.0246. Flat Log is the plain logarithm: ln 50 / ln 1000 = 0.56632 of the span, so 282.66.
  const Case cases[] = {
      {FreqScaleType::Linear, "Linear", 24.024614714714716},
      {FreqScaleType::Mel, "Mel", 127.3989735790972},
      {FreqScaleType::Bark, "Bark", 149.55855859034682},
      {FreqScaleType::Log, "Log", 215.82308699307228},
      {FreqScaleType::ExtendedLog, "Extended Log", 260.02790080112925},
      {FreqScaleType::FlatLog, "Flat Log", 282.6616541246695},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FreqScale s(String("f"), false);
    Axis(s, c.type, 500, Range(20.0f, 20000.0f));
    EXPECT_EQ(UI::FreqScaleTypeName(c.type), String(c.name));
    EXPECT_EQ(s.getPixelForFreq(0, false, 20.0), checked_value<int>(0));
    EXPECT_EQ(s.getPixelForFreq(0, false, 20000.0), checked_value<int>(499));
    // The ends stay just short of half a pixel because rounding is half away from zero: -0.5 would
    // become pixel -1 and 499.5 would become 500, both outside the lane.
    EXPECT_NEAR(s.getExactPixelForFreq(0, 20.0).get(), -0.4999, 1e-9);
    EXPECT_NEAR(s.getExactPixelForFreq(0, 20000.0).get(), 499.4999, 1e-9);
    EXPECT_NEAR(s.getExactPixelForFreq(0, 1000.0).get(), c.exact1k, 1e-6);
    EXPECT_NEAR(s.getFreqAtPixel(0, false, c.exact1k), 1000.0, 1e-6);
    EXPECT_EQ(s.getLanePixelForFreq(false, 1000.0), checked_value<int>(int(std::lround(c.exact1k))));
    // The sweep runs 20 pixels past both ends, and the comparison has no tolerance: a clamped
    // result that strays past 20 or 20000 by a rounding error fails.
    for (double p = -20.0; p <= 520.0; p += 0.25) {
      const double f = s.getFreqAtPixel(0, true, p);
      ASSERT_TRUE(f >= 20.0 && f <= 20000.0) << "pixel " << p << " gives " << f;
    }
  }
}

TEST(FreqScale, PixelsBeyondTheLaneAreNotValidUnlessClamped) {
  struct Case {
    bool vertical, clamp;
    double hz;
    checked_value<int> pixel;
  };
  // Lane 1 of two on 100 pixels: 50..98; positions 0..48 inside it.
  const Case cases[] = {
      {false, false, 20000.0, 98},  {false, false, 20.0, 50},       {false, false, 30000.0, {}},
      {false, true, 30000.0, 98},   {false, true, 5.0, 50},         {false, false, 5.0, {}},
      {true, false, 20000.0, 50},   {true, false, 20.0, 98},        {true, true, 30000.0, 50},
      {true, true, 5.0, 98},        {true, false, 30000.0, {}},
  };
  for (const Case& c : cases) {
    FreqScale s(String("f"), c.vertical);
    // Limits above 30 kHz show that validity depends on the visible range: 30000 Hz is an allowed
    // value here, yet has no pixel while the range ends at 20000.
    s.setLimits(Range(0.0f, 40000.0f));
    s.setScaleType(FreqScaleType::Log);
    s.laneCount = 2;
    s.setLength(100);
    s.setRange(Range(20.0f, 20000.0f), false);
    EXPECT_EQ(s.getPixelForFreq(1, c.clamp, c.hz), c.pixel)
        << (c.vertical ? "vertical " : "horizontal ") << (c.clamp ? "clamped " : "") << c.hz << " Hz";
  }
  // Positions up to half a pixel beyond the last pixel are still inside.
  FreqScale s(String("f"), false);
  // 99.99 Hz lies at 99.99 * 1.009998 - 0.4999 = 100.4898, which rounds to 100, the last pixel.
  Axis(s, FreqScaleType::Linear, 101, Range(0.0f, 100.0f));
  // Lane position of f is f * 100.9998 / 100 - 0.4999.
  EXPECT_EQ(s.getPixelForFreq(0, false, 99.99), checked_value<int>(100));
  EXPECT_FALSE(s.getPixelForFreq(0, false, 100.99).valid()) << "position 101.5 is beyond last + 0.5";
}

// Mirroring turns position p into 299 - p, so 20 Hz, at -0.4999 before mirroring, is found at
// 299.4999.
TEST(FreqScale, AVerticalScaleIsMirroredInItsLane) {
  FreqScale s(String("f"), true);
  Axis(s, FreqScaleType::Log, 300, Range(20.0f, 20000.0f));
  EXPECT_EQ(s.getPixelForFreq(0, false, 20000.0), checked_value<int>(0));
  EXPECT_EQ(s.getPixelForFreq(0, false, 20.0), checked_value<int>(299));
  EXPECT_NEAR(s.getFreqAtPixel(0, false, 299.4999), 20.0, 1e-9);
  EXPECT_NEAR(s.getFreqAtPixel(0, false, -0.4999), 20000.0, 1e-6);
}

TEST(FreqScale, SetRangeAppliesOnlyChangedWideRangesAndEmitsOnce) {
  FreqScale s(String("f"), false);
  Axis(s, FreqScaleType::Log, 500, Range(200.0f, 2000.0f));
  SignalLog log(s);
  struct Step {
    Range request;
    bool force;
    Range result;
    const char* emitted;
  };
  // The steps build on one another: each starts from the range the previous one left, so their
  // order matters. The "unchanged" step, for instance, repeats the request applied just before it.
  const Step steps[] = {
      {{100.0f, 100.5f}, false, {200.0f, 2000.0f}, ""},   // narrower than 1 Hz
      {{100.0f, 101.0f}, false, {100.0f, 101.0f}, "c"},   // 1 Hz applies
      {{100.0f, 101.0f}, false, {100.0f, 101.0f}, ""},    // unchanged
      {{100.0f, 101.0f}, true, {100.0f, 101.0f}, "c"},    // forced
      {{300.0f, 3000.0f}, false, {300.0f, 3000.0f}, "c"},  // both ends move, one signal
      {{5.0f, 90000.0f}, false, {5.0f, 20000.0f}, "c"},   // cut per end by the limits
      {{500.0f, 100.0f}, false, {1.0f, 0.0f}, "c"},       // inverted: the empty range
  };
  for (const Step& st : steps) {
    log.order.clear();
    s.setRange(st.request, st.force);
    EXPECT_EQ(s.getRange(), st.result) << st.request.min << ".." << st.request.max;
    EXPECT_EQ(log.order, st.emitted) << st.request.min << ".." << st.request.max;
  }
  // A write to a param from outside is a change of the scale.
  log.order.clear();
  // This takes the range from (1, 0) to (40, 0). SameRange would call those equal, since both have
  // width 0 and smaller end 0, but a param write is signalled without that comparison.
  s.lowParam->setInOneGesture(40.0f);
  EXPECT_EQ(log.order, "c");
}

TEST(FreqScale, SetRangeWritesEachEndAsOneGestureUnlessAlreadyGrabbed) {
  FreqScale s(String("f"), false);
  Axis(s, FreqScaleType::Log, 500, Range(200.0f, 2000.0f));
  bool grabbedDuringWrite = false;
  s.highParam->valueChanged.connect([&](const float&) { grabbedDuringWrite = s.highParam->grabbed; });
  s.setRange(Range(300.0f, 3000.0f), false);
  EXPECT_TRUE(grabbedDuringWrite) << "marked grabbed while the value is set";
  EXPECT_FALSE(s.highParam->grabbed) << "and released after";
  // setRange may release just the grab it made itself; clearing this one would end the user's
  // gesture halfway.
  s.highParam->grabbed = true;  // a gesture of the user holds it
  s.setRange(Range(400.0f, 4000.0f), false);
  EXPECT_TRUE(s.highParam->grabbed) << "a held gesture stays held";
  EXPECT_EQ(s.getRange(), Range(400.0f, 4000.0f));
}

TEST(FreqScale, SetScaleTypeEmitsChangedThenTypeChangedForANewLawOnly) {
  FreqScale s(String("f"), false);
  SignalLog log(s);
  s.setScaleType(FreqScaleType::Mel);
  EXPECT_EQ(log.order, "");
  // 6 is the first value past FlatLog. The enum has a fixed underlying type, so the cast is well
  // defined.
  s.setScaleType(static_cast<FreqScaleType>(6));
  EXPECT_EQ(log.order, "");
  EXPECT_EQ(s.scaleType, FreqScaleType::Mel);
  s.setScaleType(FreqScaleType::FlatLog);
  EXPECT_EQ(log.order, "ct");
}

TEST(FreqScale, LogarithmsOfZeroAreGuarded) {
  FreqScale s(String("f"), false);
  // Against a warped width of about 1e35, the difference between ln 1000 and ln 20000 vanishes in
  // a double, so both land on the top end.
  Axis(s, FreqScaleType::FlatLog, 500, Range(0.0f, 20000.0f));
  // ln 0 gives -1e35: every frequency above 0 lies at the top end.
  EXPECT_NEAR(s.getLanePositionForFreq(0.0), -0.4999, 1e-9);
  EXPECT_NEAR(s.getLanePositionForFreq(1000.0), 499.4999, 1e-6);
  // Equal warped ends put everything on the low edge.
  s.lowParam->set(5.0f);
  // Writing the params directly gets round setRange's 1 Hz minimum, which is how a range of zero
  // width can arise. Dividing by that width would give infinity instead of an edge.
  s.highParam->set(5.0f);
  EXPECT_DOUBLE_EQ(s.getLanePositionForFreq(1000.0), -0.4999);
}

// Expected ends from the Log law's closed form, computed apart from the code.
TEST(FreqScale, PanningFollowsThePointerAndIsPinnedAtTheLimits) {
  struct Case {
    const char* what;
    bool vertical;
    Range start;
    float delta;
    Range result;
  };
  // The expected ends fit a law logarithmic in f + 100. Ten pixels are 2% of the span, so the
  // first case scales f + 100 by (10100 / 200)^-0.02 = 0.92456: 200 becomes 184.91, hence 84.91
  // Hz. In the pinned case the ratio 2100 / 125 = 16.8 is kept: 120 * 16.8 = 2016, hence 1916 Hz.
  // Unpinned, its low end would fall to about -5.7 Hz.
  const Case cases[] = {
      {"right: lower frequencies come in", false, {100.0f, 10000.0f}, 10.0f, {84.9115982f, 9238.0361328f}},
      {"left", false, {100.0f, 10000.0f}, -10.0f, {116.3195829f, 10824.1389360f}},
      {"down on a vertical scale", true, {100.0f, 10000.0f}, 10.0f, {116.3195829f, 10824.1389360f}},
      {"pinned at the lower limit, warped width kept", false, {25.0f, 2000.0f}, 50.0f, {20.0f, 1916.0f}},
      {"at the lower limit already", false, {20.0f, 2000.0f}, 50.0f, {20.0f, 2000.0f}},
      {"the whole limits shown", false, {20.0f, 20000.0f}, 50.0f, {20.0f, 20000.0f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FreqScale s(String("f"), c.vertical);
    s.setLimits(Range(20.0f, 20000.0f));
    Axis(s, FreqScaleType::Log, 500, c.start);
    s.panByPixels(c.delta);
    // The tolerance is relative because the ends are stored as floats, whose spacing grows with
    // the value.
    EXPECT_NEAR(s.getRange().min, c.result.min, c.result.min * 2e-6);
    EXPECT_NEAR(s.getRange().max, c.result.max, c.result.max * 2e-6);
  }
}

}  // namespace

namespace {

// A scale over outside params reads and writes them and leaves their limits
// and defaults alone; missing params give it its own.
TEST(FreqScale, OverOutsideParamsTheRangeIsTheirs) {
  // Declared before the scale, so they are destroyed after it; the scale keeps plain pointers to
  // them.
  Controller::FloatParamMemory low("", 20.0f, Range(20.0f, 20000.0f)), high("", 20000.0f, Range(20.0f, 20000.0f));
  FreqScale s("Bound", false, &low, &high);
  SignalLog log(s);
  EXPECT_EQ(s.lowParam, &low);
  EXPECT_EQ(s.highParam, &high);
  EXPECT_EQ(s.getRange(), Range(20.0f, 20000.0f));
  EXPECT_EQ(s.getLimits(), Range(20.0f, 20000.0f));

  s.setRange(Range(100.0f, 5000.0f), false);
  EXPECT_EQ(low.get(), 100.0f);
  EXPECT_EQ(high.get(), 5000.0f);
  EXPECT_EQ(log.order, "c");
  // A change from outside (a restored state, the host) reaches the scale's listeners.
  high.set(8000.0f);
  EXPECT_EQ(s.getRange(), Range(100.0f, 8000.0f));
  EXPECT_EQ(log.order, "cc");

  // Had these limits been applied, the high value of 8000 would no longer fit them.
  s.setLimits(Range(0.0f, 100.0f));
  s.setDefaults(Range(50.0f, 60.0f));
  EXPECT_EQ(low.getRange(), Range(20.0f, 20000.0f));
  EXPECT_EQ(high.getDefault(), 20000.0f);
  s.zoomOutFull();
  EXPECT_EQ(s.getRange(), Range(20.0f, 20000.0f));

  // One null param is enough for the scale to make both of its own; the low param passed here is
  // not used.
  FreqScale own("Own", false, &low, nullptr);
  EXPECT_NE(own.lowParam, &low);
  EXPECT_TRUE(own.getRange().max < own.getRange().min) << "a new scale of its own starts empty";
  own.setRange(Range(30.0f, 40.0f), false);
  // Still 20 from the zoom out above, not the 30 just set on the other scale.
  EXPECT_EQ(low.get(), 20.0f);
}

}  // namespace
