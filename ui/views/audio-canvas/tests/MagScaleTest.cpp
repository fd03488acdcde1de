/*
 * Checks the mapping between pixel rows and decibels, gains and colours that a MagScale holds, and
 * the signals it sends when that mapping changes. A typical test builds a scale, gives it a length
 * in rows, then a law and a range, and compares the answers with fixed numbers. That order
 * matters, because switching the law rewrites the range. Further tests cover the integer variant,
 * panning against the limits, the colour difference behind the default map, and scales built over
 * params owned by the caller.
 */
#include "ui/views/audio-canvas/MagScale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "controller/Param.h"
#include "controller/ParamMemory.h"

namespace {

using UI::MagScale;
using UI::MagScaleType;
using Range = value_range<float>;

// Records signals as letters in arrival order, 'c' for changed and 'm' for colorMapChanged, so one
// string comparison checks both count and sequence. The lambdas capture this, so a log must stay
// where it was built: a copy would leave them appending to the first object. Tests create it after
// their setup calls to keep those signals out of the string.
struct SignalLog {
  explicit SignalLog(MagScale& s) {
    s.changed.connect([this] { order += 'c'; });
    s.colorMapChanged.connect([this] { order += 'm'; });
  }
  std::string order;
};

TEST(MagScale, ANewScaleShowsMinus120To0DecibelsWithColourMap1) {
  MagScale s(String("MagScale of SpectrogramCalculator"));
  EXPECT_EQ(s.getRange(), Range(-120.0f, 0.0f));
  EXPECT_EQ(s.getLimits(), Range(-400.0f, 100.0f));
  EXPECT_EQ(s.getDefaultRange().get(), Range(-120.0f, 0.0f));
  EXPECT_EQ(s.scaleType, MagScaleType::Decibel);
  EXPECT_EQ(s.length, 1);
  EXPECT_EQ(s.colorMap, 1u);
  EXPECT_EQ(s.getPixelRange(), value_range<int>(0, 0));
  EXPECT_EQ(UI::MagScaleTypeName(MagScaleType::Db90PlusInf), String("90 dB + Inf."));
  EXPECT_EQ(UI::MagScaleTypeName(MagScaleType::Db120PlusInf), String("120 dB + Inf."));
}

// Expected rows from the laws' closed forms, computed apart from the code.
TEST(MagScale, RowsOfMagnitudesUnderEachLaw) {
  struct Case {
    MagScaleType type;
    bool clamp;
    double dB, row;
  };
  // Row 0 is the top and holds the high end. Unclamped, the range covers rows -0.4999 to 240.4999,
  // a span of 240.9998, so -60 dB of -120..0 gives -0.4999 + 0.5 * 240.9998 = 120. Clamping limits
  // the row to 0..240. Under the 90 dB law the row is linear in the logarithm of gain plus offset:
  // -60 dB is gain 0.001, which with the offset 1.58e-5 lies 0.62345 of the way down, at row
  // 149.7508.
  const Case cases[] = {
      {MagScaleType::Decibel, false, -120.0, 240.4999},
      {MagScaleType::Decibel, false, 0.0, -0.4999},
      {MagScaleType::Decibel, true, -120.0, 240.0},
      {MagScaleType::Decibel, true, 0.0, 0.0},
      {MagScaleType::Decibel, false, -60.0, 120.0},
      {MagScaleType::Decibel, false, 12.0, -0.4999 - 24.09998},
      {MagScaleType::Db90PlusInf, false, -60.0, 149.75079068693972},
      {MagScaleType::Db90PlusInf, false, -400.0, 240.4999},
      {MagScaleType::Db90PlusInf, false, 0.0, -0.4999},
      {MagScaleType::Db90PlusInf, true, 6.0, 0.0},
      {MagScaleType::Linear, true, -2.0, 481.4997},  // never clamped
  };
  for (const Case& c : cases) {
    MagScale s(String("m"));
    s.setLength(241);
    s.setScaleType(c.type);
    // Comes after setScaleType because the law changes the low end. Passing getRange().min back
    // keeps -120 for decibels and the -400 that the infinite law has just put there.
    s.setRange(Range(c.type == MagScaleType::Linear ? -1.0f : s.getRange().min, 0.0f), false, true);
    EXPECT_NEAR(s.getPixelForMag(c.clamp, c.dB), c.row, 1e-6) << int(c.type) << (c.clamp ? " clamped " : " ") << c.dB;
    // Clamped rows are left out because clamping loses the magnitude: 6 dB and 0 dB both land on
    // row 0.
    if (!c.clamp) {
      EXPECT_NEAR(s.getMagAtPixel(false, c.row), c.dB, 1e-6) << int(c.type) << " back from row " << c.row;
    }
  }
}

// The low end becomes -400 dB, which stands for gain 0. The logarithm of 0 has no finite value, so
// the offset is what gives the bottom edge a finite row. It is half the gain of the law's nominal
// depth: 10^(-90/20) / 2 = 1.58e-5, and 10^(-120/20) / 2 = 5e-7.
TEST(MagScale, TheInfiniteLawsPutGainZeroOnTheBottomEdge) {
  for (MagScaleType type : {MagScaleType::Db90PlusInf, MagScaleType::Db120PlusInf}) {
    MagScale s(String("m"));
    s.setLength(241);
    s.setRange(Range(-90.0f, -10.0f), false, true);
    // Connected after setRange, so the string holds just the signals of the law switch.
    SignalLog log(s);
    s.setScaleType(type);
    EXPECT_EQ(log.order, "cc") << "the range, then the law";
    EXPECT_EQ(s.getRange(), Range(-400.0f, -10.0f));
    EXPECT_EQ(s.lowGain, 0.0f);
    EXPECT_DOUBLE_EQ(s.gainOffset, type == MagScaleType::Db90PlusInf ? 1.58113883008419e-5 : 5.000000000000002e-7);
    // The bottom edge for 241 rows: the last row, 240, plus 0.4999.
    const double e = 240.4999;
    EXPECT_NEAR(s.getGainAtPixel(false, e), 0.0, 1e-12);
    EXPECT_EQ(s.getMagAtPixel(false, e), -400.0);
    EXPECT_NEAR(s.getPixelForGain(false, 0.0), e, 1e-9);
    EXPECT_NEAR(s.getPixelForMag(false, -10.0), -0.4999, 1e-6);
    EXPECT_EQ(s.getGainAtPixel(true, 300.0), 0.0) << "clamped to the low gain";
  }
  // Linear: the gain operations and the colours give 0.
  MagScale s(String("m"));
  s.setLength(241);
  s.setScaleType(MagScaleType::Linear);
  EXPECT_EQ(s.getRange(), Range(-1.0f, 0.0f));
  EXPECT_EQ(s.getGainAtPixel(false, 10.0), 0.0);
  EXPECT_EQ(s.getPixelForGain(false, 0.5), 0.0);
  EXPECT_EQ(s.getColorForValue(-0.5f), 0u);
}

// Leaving an infinite law replaces the -400 low end with -120, not with the -100 set earlier. The
// high end is raised if it sits too close to the new low: -80 comes back as -50, while -10 is
// kept.
TEST(MagScale, BackToDecibelsFromAnInfiniteBottom) {
  struct Case {
    float high;
    Range result;
  };
  for (const Case& c : {Case{-80.0f, {-120.0f, -50.0f}}, Case{-10.0f, {-120.0f, -10.0f}}}) {
    MagScale s(String("m"));
    s.setRange(Range(-100.0f, c.high), false, true);
    s.setScaleType(MagScaleType::Db120PlusInf);
    s.setScaleType(MagScaleType::Decibel);
    EXPECT_EQ(s.getRange(), c.result) << c.high;
    EXPECT_EQ(s.gainOffset, 0.0);
  }
}

TEST(MagScale, SetRangeNotifiesOnlyWhenAsked) {
  MagScale s(String("m"));
  s.setLength(101);
  SignalLog log(s);
  s.setRange(Range(-60.0f, 10.0f), false, false);
  EXPECT_EQ(s.getRange(), Range(-60.0f, 10.0f));
  EXPECT_EQ(log.order, "") << "both params changed, silently";
  // A silent change must still update the mapping, otherwise later queries would answer for the
  // old range.
  EXPECT_NEAR(s.getPixelForMag(false, 10.0), -0.4999, 1e-9) << "the mapping follows";
  s.setRange(Range(-60.0f, -59.5f), false, true);
  EXPECT_EQ(s.getRange(), Range(-60.0f, 10.0f)) << "narrower than 1 dB";
  s.setRange(Range(-60.0f, 10.0f), true, true);
  // The one 'c' covers both calls above: the refused 0.5 dB range and the repeat of the current
  // range together send a single signal.
  EXPECT_EQ(log.order, "c");
  s.setRange(Range(0.0f, -10.0f), false, true);
  EXPECT_EQ(s.getRange(), Range(1.0f, 0.0f));
  // Drops whatever the reversed range logged, so the next check counts the param write alone.
  log.order.clear();
  s.lowParam->setInOneGesture(-30.0f);
  EXPECT_EQ(log.order, "c") << "a write from outside";
}

TEST(MagScale, ColourMapsAreReplacedOnlyByANewIndex) {
  MagScale s(String("m"));
  SignalLog log(s);
  // Index 8 is refused and 1 is already current, so neither call signals. Had 8 been taken, going
  // back to 1 would have logged an 'm'.
  s.setColorMap(8);
  s.setColorMap(1);
  EXPECT_EQ(log.order, "");
  s.setColorMap(3);
  EXPECT_EQ(log.order, "m");
  EXPECT_EQ(s.colorMap, 3u);
  // Map 3 keeps its plain grey ramp.
  struct Case {
    float dB;
    uint32_t color;
  };
  // Values beyond the range take the colour of the nearer end. The middle, -60 dB, is 0.5 * 255 =
  // 127.5 and rounds up to 0x80.
  for (const Case& c : {Case{-120.0f, 0xFF000000u}, Case{0.0f, 0xFFFFFFFFu}, Case{-60.0f, 0xFF808080u},
                        Case{-500.0f, 0xFF000000u}, Case{50.0f, 0xFFFFFFFFu}})
    EXPECT_EQ(s.getColorForValue(c.dB), c.color) << c.dB;
}

// Colours of map 1 from a separate computation of its perceptual
// resampling (sRGB to Lab, CIEDE2000, double precision).
TEST(MagScale, TheDefaultMapIsResampledByPerceptualLength) {
  MagScale s(String("m"));
  struct Case {
    float dB;
    uint32_t color;
  };
  const Case cases[] = {{-120.0f, 0xff000000u}, {-100.0f, 0xff122142u}, {-90.0f, 0xff2f323eu}, {-60.0f, 0xffb05420u},
                        {-30.0f, 0xfff8c948u},  {-10.0f, 0xfffdffbcu},  {0.0f, 0xfffffff9u}};
  for (const Case& c : cases) {
    const uint32_t got = s.getColorForValue(c.dB);
    EXPECT_EQ(got >> 24, 0xFFu);
    // Compares the colour bytes one by one with a tolerance of 1, since rounding may differ
    // between the two computations. Comparing whole words would turn a difference of 1 in a high
    // byte into a huge one.
    for (int shift : {16, 8, 0})
      EXPECT_NEAR(int((got >> shift) & 0xFF), int((c.color >> shift) & 0xFF), 1)
          << c.dB << " dB, component at bit " << shift << ": " << std::hex << got;
  }
}

// Published reference pairs of the CIEDE2000 difference.
TEST(MagScale, ColourDifferencesMatchTheReferencePairs) {
  using UI::mag_scale_detail::DeltaE2000;
  using UI::mag_scale_detail::Lab;
  struct Case {
    Lab x, y;
    float difference;
  };
  // The blue pairs exercise the hue rotation term, the pair starting at a = b = 0 has a colour
  // without a hue, and the later pairs cover large differences and a small one in green. The
  // values have four decimals, hence the tolerance of 1e-4.
  const Case cases[] = {
      {{50.0f, 2.6772f, -79.7751f}, {50.0f, 0.0f, -82.7485f}, 2.0425f},
      {{50.0f, 3.1571f, -77.2803f}, {50.0f, 0.0f, -82.7485f}, 2.8615f},
      {{50.0f, 2.8361f, -74.0200f}, {50.0f, 0.0f, -82.7485f}, 3.4412f},
      {{50.0f, 0.0f, 0.0f}, {50.0f, -1.0f, 2.0f}, 2.3669f},
      {{50.0f, 2.5f, 0.0f}, {73.0f, 25.0f, -18.0f}, 27.1492f},
      {{50.0f, 2.5f, 0.0f}, {61.0f, -5.0f, 29.0f}, 22.8977f},
      {{60.2574f, -34.0099f, 36.2677f}, {60.4626f, -34.1751f, 39.4387f}, 1.2644f},
  };
  for (const Case& c : cases) {
    // Both argument orders are checked, because hue differences and mean hues are easily made to
    // depend on which colour comes first.
    EXPECT_NEAR(DeltaE2000(c.x, c.y), c.difference, 1e-4) << c.difference;
    EXPECT_NEAR(DeltaE2000(c.y, c.x), c.difference, 1e-4) << "symmetric " << c.difference;
  }
  const Lab white = UI::mag_scale_detail::LabOfColor(255.0f, 255.0f, 255.0f);
  EXPECT_NEAR(white.L, 100.0f, 0.01f);
  const Lab black = UI::mag_scale_detail::LabOfColor(0.0f, 0.0f, 0.0f);
  EXPECT_EQ(black.L, 0.0f);
}

// Here the range spans length - 1 rows without the 0.4999 margin, so 11 rows over 100 dB give
// exactly 10 dB per row and row 2.5 is -25 dB.
TEST(MagScale, TheIntegerVariantPutsTheEndsOnRowCentres) {
  UI::MagScaleInt s(String("m"));
  s.setLength(11);
  s.setRange(Range(-100.0f, 0.0f), false, true);
  struct Case {
    double row, dB;
  };
  for (const Case& c : {Case{0.0, 0.0}, Case{10.0, -100.0}, Case{5.0, -50.0}, Case{2.5, -25.0}}) {
    EXPECT_NEAR(s.getMagAtPixel(false, c.row), c.dB, 1e-9) << c.row;
    EXPECT_NEAR(s.getValueAtPixel(false, c.row), c.dB, 1e-9) << "through the value slot, row " << c.row;
    EXPECT_NEAR(s.getPixelForMag(false, c.dB), c.row, 1e-9) << c.dB;
  }
  EXPECT_EQ(s.getPixelForMag(true, 20.0), 0.0);
  EXPECT_EQ(s.getPixelForMag(true, -200.0), 10.0);
  EXPECT_EQ(s.getMagAtPixel(true, -3.0), 0.0);
  // EXPECT_EQ treats -0.0 and 0.0 as equal, so the sign bit has to be tested separately.
  EXPECT_FALSE(std::signbit(s.getPixelForValue(false, 0.0))) << "no negative zero";
}

TEST(MagScale, PanningFollowsThePointerAndIsPinnedAtTheLimits) {
  struct Case {
    const char* what;
    Range start;
    float delta;
    bool locked;
    Range result;
  };
  // 101 rows: a row is 100 / 100.9998 dB of a 100 dB range.
  const Case cases[] = {
      {"down: higher values come in", {-60.0f, 40.0f}, 10.0f, false, {-60.0f + 9.90101f, 40.0f + 9.90101f}},
      {"past the lower limit: span kept", {-390.0f, -290.0f}, -50.0f, false, {-400.0f, -300.0f}},
      {"past the upper limit", {-10.0f, 90.0f}, 50.0f, false, {0.0f, 100.0f}},
      {"locked", {-60.0f, 40.0f}, 10.0f, true, {-60.0f, 40.0f}},
      {"the whole limits shown", {-400.0f, 100.0f}, 10.0f, false, {-400.0f, 100.0f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MagScale s(String("m"));
    s.setLength(101);
    s.setRange(c.start, false, true);
    s.panLocked = c.locked;
    s.panByPixels(false, true, c.delta);
    EXPECT_NEAR(s.getRange().min, c.result.min, 1e-3);
    EXPECT_NEAR(s.getRange().max, c.result.max, 1e-3);
  }
}

}  // namespace

namespace {

TEST(MagScale, OverOutsideParamsTheRangeIsTheirs) {
  // Declared before the scale, so they are destroyed after it and the pointers it was given stay
  // valid for its whole life.
  Controller::FloatParamMemory low("", -130.0f, Range(-180.0f, 0.0f)), high("", 0.0f, Range(-180.0f, 0.0f));
  MagScale s("Bound", &low, &high);
  int changes = 0;
  s.changed.connect([&changes] { ++changes; });
  s.setLength(131);
  EXPECT_EQ(s.getRange(), Range(-130.0f, 0.0f));
  EXPECT_EQ(s.getLimits(), Range(-180.0f, 0.0f));
  EXPECT_NEAR(s.getPixelForMag(false, -65.0), 65.0, 1e-3);

  s.setRange(Range(-60.0f, -10.0f), false, true);
  EXPECT_EQ(low.get(), -60.0f);
  EXPECT_EQ(high.get(), -10.0f);
  // Two params were written but one signal is expected, so listeners don't see a half-updated
  // range.
  EXPECT_EQ(changes, 1);
  // A change from outside moves the mapping and is announced.
  low.set(-110.0f);
  EXPECT_EQ(changes, 2);
  // The range is now -110..-10, whose middle is -60: -0.4999 + 0.5 * 130.9998 = 65.
  EXPECT_NEAR(s.getPixelForMag(false, -60.0), 65.0, 1e-3);

  // Neither call may alter params the scale doesn't own. Zooming out then goes to the params' own
  // defaults, -130 and 0, not to their limits of -180..0.
  s.setParamRange(Range(-20.0f, 0.0f));
  s.setDefaults(Range(-10.0f, 0.0f));
  EXPECT_EQ(low.getRange(), Range(-180.0f, 0.0f));
  s.zoomOutFull();
  EXPECT_EQ(s.getRange(), Range(-130.0f, 0.0f));

  // With one param missing the scale uses its own pair. The outside high also holds 0 by now, so
  // the pointer comparison is what shows that it isn't used.
  MagScale own("Own", nullptr, &high);
  EXPECT_NE(own.highParam, &high);
  EXPECT_EQ(own.getRange(), Range(-120.0f, 0.0f));
}

}  // namespace
