#include "Varnel/plugin/src/VarnelPlugin/UI/Levels/LevelMeterScale.h"

#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

namespace {

using UI::Varnel::LevelMeterScale;
using UI::Varnel::LevelScaleSettings;

LevelScaleSettings settings(int kind, int scaleType, bool relative = false, int kSystemType = 0) {
  LevelScaleSettings s;
  s.kind = kind;
  s.scaleType = scaleType;
  s.relative = relative;
  s.kSystemType = kSystemType;
  return s;
}

float amp(float db) { return LevelMeterScale::amplitude(db); }

TEST(VarnelLevelMeterScale, LimitsByKindScaleTypeAndTargetType) {
  const struct {
    int kind, scaleType;
    bool relative;
    int kSystemType;
    float top, bottom;
  } cases[] = {
      {1, 0, false, 0, 0.0f, -60.0f},   {0, 1, true, 0, 0.0f, -60.0f},    {3, 0, false, 0, 20.0f, -400.0f},
      {3, 3, true, 1, 14.0f, -400.0f},  {3, 0, false, 2, 12.0f, -400.0f}, {4, 2, true, 0, 9.0f, -21.0f},
      {4, 2, false, 0, -14.0f, -44.0f}, {5, 3, true, 0, 9.0f, -18.0f},    {5, 3, false, 0, -14.0f, -41.0f},
      {6, 4, true, 0, 18.0f, -36.0f},   {6, 4, false, 0, -5.0f, -59.0f},  {4, 0, true, 0, 20.0f, -60.0f},
      {6, 1, false, 0, 0.0f, -60.0f},   {1, 3, false, 0, -14.0f, -41.0f},
  };
  for (const auto& c : cases) {
    const LevelScaleSettings s = settings(c.kind, c.scaleType, c.relative, c.kSystemType);
    EXPECT_EQ(c.top, LevelMeterScale::scaleTop(s)) << c.kind << " " << c.scaleType << " " << c.relative;
    EXPECT_EQ(c.bottom, LevelMeterScale::scaleBottom(s)) << c.kind << " " << c.scaleType << " " << c.relative;
  }
  LevelScaleSettings loud = settings(4, 0, false);
  loud.loudnessTarget = -16.0f;
  loud.peakTarget = -1.0f;
  EXPECT_EQ(-16.0f, LevelMeterScale::target(loud));
  loud.relative = true;
  EXPECT_EQ(0.0f, LevelMeterScale::target(loud));
  loud.kind = 2;
  EXPECT_EQ(-1.0f, LevelMeterScale::target(loud));
  EXPECT_EQ(0.0f, amp(-400.5f));
  EXPECT_NEAR(0.5011872f, amp(-6.0f), 1e-6f);
}

TEST(VarnelLevelMeterScale, MappingPutsTheScaleEndsOnTheUsableRows) {
  const struct {
    LevelScaleSettings s;
    int height;
    float bottomAmplitude;  // maps to row 0
    float topAmplitude;     // maps to the usable height
    int rows;
  } cases[] = {
      {settings(5, 3, true), 108, amp(-18.0f), amp(9.0f), 100},      // EBU +9, linear in dB
      {settings(5, 3, false), 108, amp(-41.0f), amp(-14.0f), 100},
      {settings(1, 0), 208, amp(-60.0f), 1.0f, 200},
      {settings(3, 0, false, 1), 208, 0.0f, amp(14.0f), 200},       // K-14, non-linear
      {settings(1, 1), 60, 0.0f, 1.0f, 52},
      {settings(1, 0), 10, amp(-60.0f), 1.0f, 99},                  // too low: the mapping keeps 99 rows
  };
  for (const auto& c : cases) {
    LevelMeterScale scale;
    scale.update(c.s, c.height);
    EXPECT_EQ(c.rows, scale.rows());
    EXPECT_EQ(0, scale.row(c.bottomAmplitude)) << c.height;
    EXPECT_EQ(c.rows, scale.row(c.topAmplitude)) << c.height;
  }
  // Linear scales: no level sits well below the bottom; rows are not clamped.
  LevelMeterScale linear;
  linear.update(settings(5, 3, true), 108);
  EXPECT_EQ(-10, linear.row(1e-21f));
  EXPECT_EQ(-10, linear.row(0.0f));
  EXPECT_EQ(100 * 27 / 27 + 37, linear.row(amp(9.0f + 10.0f)));  // 10 dB over the top: 100 / 27 rows per dB
  // Halves go away from zero: -18 + 0.135 dB is row 0.5 exactly on 100 rows per 27 dB.
  EXPECT_EQ(1, linear.row(amp(-18.0f + 27.0f / 200.0f + 1e-4f)));
  EXPECT_EQ(0, linear.row(amp(-18.0f + 27.0f / 200.0f - 1e-3f)));
  EXPECT_EQ(-1, linear.row(amp(-18.0f - 27.0f / 200.0f - 1e-3f)));
}

// Levels that are no number or absurd become rows within the geometry
// bound on both laws: NaN lights none, an infinity the bound.
TEST(VarnelLevelMeterScale, LevelsThatAreNoNumberOrAbsurdGiveBoundedRows) {
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  for (const LevelScaleSettings& s : {settings(1, 0), settings(3, 0, false, 1)}) {
    LevelMeterScale scale;
    scale.update(s, 208);
    EXPECT_EQ(-1, scale.row(nan));
    EXPECT_EQ(32767, scale.row(inf));
    EXPECT_GT(scale.row(3e38f), scale.rows());
    EXPECT_LE(scale.row(3e38f), 32767);
    EXPECT_LE(scale.row(-inf), 0);
    EXPECT_LE(scale.row(-3e38f), 0);
  }
}

TEST(VarnelLevelMeterScale, ZonesFollowTheTarget) {
  LevelMeterScale scale;
  LevelScaleSettings peak = settings(1, 0);
  scale.update(peak, 208);
  // Target 0: a warning zone from -3.84 dB, no over zone.
  LevelMeterScale::Zones z = scale.zones(peak);
  ASSERT_TRUE(z.warningRow.valid());
  EXPECT_EQ(scale.row(amp(-3.84f)), z.warningRow.get());
  EXPECT_FALSE(z.overRow.valid());
  peak.peakTarget = -1.0f;
  z = scale.zones(peak);
  ASSERT_TRUE(z.overRow.valid());
  EXPECT_EQ(scale.row(amp(-1.0f + 0.00000868f)), z.overRow.get());
  EXPECT_EQ(scale.row(amp(-4.84f)), z.warningRow.get());

  // K-14: warning from the target, over from target + 4 dB.
  LevelScaleSettings k = settings(3, 0, false, 1);
  k.peakTarget = -6.0f;
  scale.update(k, 208);
  z = scale.zones(k);
  ASSERT_TRUE(z.warningRow.valid() && z.overRow.valid());
  EXPECT_EQ(scale.row(amp(-6.0f)), z.warningRow.get());
  EXPECT_EQ(scale.row(amp(-2.0f)), z.overRow.get());

  // Loudness: both zones start at the target; a target above the top has none.
  LevelScaleSettings loud = settings(6, 3, false);
  loud.loudnessTarget = -23.0f;
  scale.update(loud, 108);
  z = scale.zones(loud);
  ASSERT_TRUE(z.warningRow.valid() && z.overRow.valid());
  EXPECT_EQ(z.warningRow.get(), z.overRow.get());
  loud.loudnessTarget = -10.0f;
  z = scale.zones(loud);
  EXPECT_FALSE(z.warningRow.valid());
  EXPECT_FALSE(z.overRow.valid());
}

TEST(VarnelLevelMeterScale, GradientHasTheZoneColoursSmoothedAcrossTheirBorders) {
  const unsigned green = 0xFF00FF00u, yellow = 0xFFFFFF00u, red = 0xFFFF0000u;
  LevelMeterScale::Zones z;
  z.warningRow = 40;
  z.overRow = 60;  // radius 10
  const std::vector<unsigned> column = LevelMeterScale::colorColumn(100, z, green, yellow, red);
  ASSERT_EQ(100u, column.size());
  for (unsigned c : column) EXPECT_EQ(0xFF000000u, c & 0xFF000000u);
  EXPECT_EQ(green, column[0]);
  EXPECT_EQ(green, column[29]);    // out of reach of the border
  EXPECT_EQ(green, column[30]);    // the window edge weighs under half a step
  EXPECT_NE(green, column[31]);
  EXPECT_EQ(yellow, column[50]);   // 10 rows from both borders
  EXPECT_EQ(red, column[99]);
  EXPECT_EQ(red, column[70]);
  // Half way across a border the red byte is half up.
  EXPECT_NEAR(128, static_cast<int>((column[40] >> 16) & 0xFF), 14);
  // The gradient climbs monotonically in red and falls in green.
  for (unsigned j = 1; j < column.size(); ++j) {
    EXPECT_GE((column[j] >> 16) & 0xFF, (column[j - 1] >> 16) & 0xFF) << j;
    EXPECT_LE((column[j] >> 8) & 0xFF, (column[j - 1] >> 8) & 0xFF) << j;
  }

  // Without an over zone: green and yellow only, radius 5.
  LevelMeterScale::Zones noOver;
  noOver.warningRow = 50;
  const std::vector<unsigned> two = LevelMeterScale::colorColumn(80, noOver, green, yellow, red);
  EXPECT_EQ(green, two[44]);
  EXPECT_NE(green, two[45]);
  EXPECT_EQ(yellow, two[79]);
  for (unsigned c : two) EXPECT_EQ(0u, c & 0xFFu);
  // Without zones: the base colour throughout.
  for (unsigned c : LevelMeterScale::colorColumn(12, LevelMeterScale::Zones(), 0xFF123456u, yellow, red))
    EXPECT_EQ(0xFF123456u, c);
}

TEST(VarnelLevelMeterScale, BarsShareTheWidth) {
  const struct {
    int width, count, maxGap;
    int gap, barWidth;
  } cases[] = {
      {100, 6, 3, 3, 14}, {15, 2, 3, 3, 6}, {40, 1, 3, 0, 40}, {8, 6, 3, 0, 1}, {12, 6, 3, 1, 1},
      // Narrower than the bar count: no gap and empty bars, never a wrapped width.
      {4, 6, 3, 0, 0},
  };
  for (const auto& c : cases) {
    const std::vector<UI::Varnel::BarPlace> bars = UI::Varnel::layoutBars(c.width, c.count, c.maxGap);
    ASSERT_EQ(static_cast<size_t>(c.count), bars.size());
    for (int i = 0; i < c.count; ++i) {
      EXPECT_EQ(i * (c.gap + c.barWidth), bars[i].x) << c.width << "/" << c.count << " bar " << i;
      EXPECT_EQ(c.barWidth, bars[i].width) << c.width << "/" << c.count;
    }
  }
}

}  // namespace
