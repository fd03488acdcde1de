/*
 * Feeds channel readouts through liveBarValues and idleBarValues and checks which field comes out
 * as bar rows, dB figures and loudness range for the meter kinds 0 to 6. Live values need a
 * LevelMeterScale that was updated with a height first; idle values take no scale and light no
 * row. The expected rows come from the same scale object, so the tests pin the choice of field and
 * not the mapping. A level of -400 dB means there is nothing to show, and an empty checked_value
 * means no integrated loudness is remembered.
 */
#include "Varnel/plugin/src/VarnelPlugin/UI/Levels/LevelBarValues.h"

#include <cmath>

#include <gtest/gtest.h>

namespace {

using Ormelin::DSP::Meter::Level::ChannelReadout;
using namespace UI::Varnel;

// Every field a distinct level, so a swapped field shows.
ChannelReadout readout(float targetFactor = 1.0f) {
  ChannelReadout r;
  r.peak = 0.5f;
  r.peakHold = 0.7f;
  r.maxPeak = 0.9f;
  r.peakK = 0.05f;
  r.peakHoldK = 0.07f;
  r.maxPeakK = 0.09f;
  r.rms = 0.25f;
  r.rmsHold = 0.3f;
  r.rmsK = 0.025f;
  r.momentary = 0.1f;
  r.momentaryMax = 0.2f;
  r.shortTerm = 0.12f;
  r.integrated = 0.08f;
  r.rangeLow = -30.0f;
  r.rangeHigh = -22.0f;
  r.targetFactor = targetFactor;
  return r;
}

// Has no floor: zero would give minus infinity, so the tests pass positive amplitudes and write
// -400 out by hand.
float db(float x) { return 20.0f * std::log10(x); }

TEST(VarnelBarValues, LiveValuesByKind) {
  LevelMeterScale scale;
  LevelScaleSettings s;
  s.kind = 1;
  scale.update(s, 208);
  auto row = [&scale](float x) { return scale.row(x); };
  const ChannelReadout r = readout(2.0f);
  // Kinds 0 to 3 ignore the target factor of 2, while kinds 4 to 6 multiply by it: kind 4 lights
  // 0.1 x 2 = 0.2, puts its second row and level at the maximum 0.2 x 2 = 0.4 and reads 0.9 x 2 =
  // 1.8 as its peak. Kind 0 reads the held RMS 0.3 whatever maxPeak says; kinds 1 and 3 switch
  // from the held peak to the maximum.
  const struct {
    int kind;
    bool maxPeak;
    int lit, second, hold;
    float level, peak;
    bool range;
  } cases[] = {
      {0, true, row(0.25f), row(0.25f), row(0.3f), db(0.25f), db(0.3f), false},
      {0, false, row(0.25f), row(0.25f), row(0.3f), db(0.25f), db(0.3f), false},
      {1, true, row(0.5f), row(0.5f), row(0.7f), db(0.5f), db(0.9f), false},
      {1, false, row(0.5f), row(0.5f), row(0.7f), db(0.5f), db(0.7f), false},
      {2, true, row(0.25f), row(0.5f), row(0.7f), db(0.25f), db(0.9f), false},
      {3, false, row(0.025f), row(0.05f), row(0.07f), db(0.025f), db(0.07f), true},
      {3, true, row(0.025f), row(0.05f), row(0.07f), db(0.025f), db(0.09f), true},
      {4, true, row(0.2f), row(0.4f), row(1.4f), db(0.4f), db(1.8f), true},
      {5, false, row(0.24f), row(0.24f), row(1.4f), db(0.24f), db(1.4f), true},
      {6, true, row(0.16f), row(0.16f), row(1.4f), db(0.16f), db(1.8f), true},
  };
  for (const auto& c : cases) {
    const BarValues v = liveBarValues(c.kind, r, c.maxPeak, scale, checked_value<float>());
    EXPECT_EQ(c.lit, v.lit) << c.kind;
    EXPECT_EQ(c.second, v.second) << c.kind;
    EXPECT_EQ(c.hold, v.hold) << c.kind;
    EXPECT_NEAR(c.level, v.level, 1e-3f) << c.kind;
    EXPECT_NEAR(c.peak, v.peak, 1e-3f) << c.kind << c.maxPeak;
    EXPECT_EQ(c.range, v.range.valid()) << c.kind;
    // The range is a distance, -22 - (-30) = 8, so the target factor leaves it alone.
    if (v.range.valid()) { EXPECT_EQ(8.0f, v.range.get()); }
    EXPECT_EQ(c.kind == 6, v.rangeLow.valid()) << c.kind;
  }
  // The integrated bar's range rows move with the target factor (+6.02 dB).
  const BarValues i = liveBarValues(6, r, true, scale, checked_value<float>());
  // A factor of 2 adds 20 log10(2), so the ends move from -30 to -23.98 dB and from -22 to -15.98
  // dB.
  EXPECT_EQ(row(LevelMeterScale::amplitude(-30.0f + db(2.0f))), i.rangeLow.get());
  EXPECT_EQ(row(LevelMeterScale::amplitude(-22.0f + db(2.0f))), i.rangeHigh.get());
}

TEST(VarnelBarValues, RowsAndRaisedHolds) {
  LevelMeterScale scale;
  LevelScaleSettings s;
  scale.update(s, 108);
  ChannelReadout quiet = readout();
  quiet.peak = 0.0f;
  quiet.peakHold = 0.0f;
  quiet.rms = 5e-8f;
  // Below 1e-7 no row; a peak under the RMS is raised to it.
  BarValues v = liveBarValues(2, quiet, true, scale, checked_value<float>());
  EXPECT_EQ(-1, v.lit);
  EXPECT_EQ(-1, v.second);
  EXPECT_NEAR(db(0.9f), v.peak, 1e-3f);  // the maximum still reads
  // Peak and peak hold are still zero here, so the second and hold rows have to be lifted to the
  // lit row of the RMS.
  quiet.rms = 0.5f;
  v = liveBarValues(2, quiet, true, scale, checked_value<float>());
  EXPECT_EQ(v.lit, v.second);
  EXPECT_EQ(v.lit, v.hold);
  // The plain formula would give -420 dB; the reading stops at -400.
  EXPECT_EQ(-400.0f, levelDb(1e-21f));
  // Loudness kinds keep their hold row (the peak hold) unraised.
  quiet.momentary = 0.9f;
  v = liveBarValues(4, quiet, true, scale, checked_value<float>());
  EXPECT_EQ(-1, v.hold);
}

// The remembered value is taken as it is, without the target factor: 0.1 reads -20 dB, not the -14
// dB of 0.1 x 2. It serves while the measured integrated value is zero, for live and idle bars
// alike.
TEST(VarnelBarValues, RememberedIntegratedStandsInUntilTheFirstValue) {
  LevelMeterScale scale;
  scale.update(LevelScaleSettings(), 108);
  ChannelReadout r = readout(2.0f);
  r.integrated = 0.0f;
  const checked_value<float> remembered(0.1f);
  EXPECT_NEAR(db(0.1f), liveBarValues(6, r, true, scale, remembered).level, 1e-3f);
  EXPECT_NEAR(db(0.1f), idleBarValues(6, r, true, remembered).level, 1e-3f);
  EXPECT_EQ(-400.0f, liveBarValues(6, r, true, scale, checked_value<float>()).level);
  r.integrated = 0.05f;
  EXPECT_NEAR(db(0.1f), liveBarValues(6, r, true, scale, remembered).level, 1e-3f);  // 0.05 x 2
  // The 0.05 x 2 above equals the remembered 0.1, so this step is what tells the two sources
  // apart: 0.2 x 2 = 0.4 reads about -8 dB.
  r.integrated = 0.2f;
  EXPECT_NEAR(db(0.4f), liveBarValues(6, r, true, scale, remembered).level, 1e-3f);
}

TEST(VarnelBarValues, IdleReadoutsShowMaximaOnlyWithMaxPeak) {
  const ChannelReadout r = readout(2.0f);
  const struct {
    int kind;
    float level, peak;
  } cases[] = {{0, db(0.25f), db(0.3f)}, {1, db(0.5f), db(0.9f)},  {2, db(0.25f), db(0.9f)},
               {3, db(0.025f), db(0.09f)}, {4, db(0.4f), db(1.8f)}, {5, db(0.24f), db(1.8f)},
               {6, db(0.16f), db(1.8f)}};
  for (const auto& c : cases) {
    const BarValues v = idleBarValues(c.kind, r, true, checked_value<float>());
    EXPECT_EQ(-1, v.lit);
    EXPECT_NEAR(c.level, v.level, 1e-3f) << c.kind;
    EXPECT_NEAR(c.peak, v.peak, 1e-3f) << c.kind;
    // Unlike the live values, which leave the range empty for kinds 0 to 2, the idle ones carry it
    // for all seven kinds.
    EXPECT_EQ(8.0f, v.range.get());
    const BarValues current = idleBarValues(c.kind, r, false, checked_value<float>());
    EXPECT_EQ(-400.0f, current.level);
    EXPECT_EQ(-400.0f, current.peak);
  }
}

// Two digits are the limit: 99 is still written out and 100 turns into dots. The last count does
// not fit a signed 32-bit integer, so a signed conversion on the way would show up as a negative
// number.
TEST(VarnelBarValues, ClipCounterText) {
  const struct {
    unsigned count;
    const char* text;
  } cases[] = {{0, ""}, {1, "1"}, {99, "99"}, {100, "..."}, {4000000000u, "..."}};
  for (const auto& c : cases) EXPECT_EQ(c.text, clipCountText(c.count).StdString()) << c.count;
}

}  // namespace
