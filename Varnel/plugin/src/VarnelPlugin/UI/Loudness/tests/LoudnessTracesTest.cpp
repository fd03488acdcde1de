// The loudness traces: each trace splits at the target into the part at or
// below it (set 0) and the closed parts above it (set 1), crossing exactly
// on the target line.

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Varnel/plugin/src/VarnelPlugin/UI/Loudness/LoudnessHistory.h"
#include "ui/views/audio-canvas/MagScale.h"
#include "ui/views/audio-canvas/TimeScale.h"

namespace {

using UI::MagScale;
using UI::TimeScale;
using UI::Varnel::buildLoudnessTraces;
using UI::Varnel::LoudnessPoint;
using UI::Varnel::LoudnessTraces;
using UI::Varnel::loudnessOf;

float power(double lufs) { return float(std::pow(10.0, lufs / 10.0)); }

LoudnessPoint point(uint64_t time, float p) {
  LoudnessPoint out;
  out.length = 480;
  out.time = time;
  out.values[0] = out.values[1] = out.values[2] = p;
  return out;
}

// A 200 x 119 meter: 200 time pixels over samples 0 to 1000, 100 rows of
// magnitude over the range.
struct Plot {
  explicit Plot(float low = -50.0f, float high = 0.0f) {
    time.setPixelLength(200);
    time.setLength(1001);
    time.setViewRange(TimeScale::SampleRange(0, 1000), false);
    mag.setParamRange(value_range<float>(-400.0f, 100.0f));
    mag.setRange(value_range<float>(low, high), true, false);
    mag.setLength(100);
  }
  float x(uint64_t t) const { return float(time.getExactPixelForSample(false, double(t)).get()); }
  float y(float dB) const { return float(mag.getPixelForMag(false, dB)); }
  TimeScale time{String("t"), -1, -1, false};
  MagScale mag{String("m")};
  LoudnessTraces traces;
};

std::vector<std::pair<float, float>> pairs(const LoudnessTraces& t, unsigned set, unsigned trace) {
  std::vector<std::pair<float, float>> out;
  for (size_t k = 0; k < t.xs[set][trace].size(); ++k) out.emplace_back(t.xs[set][trace][k], t.ys[set][trace][k]);
  return out;
}

TEST(LoudnessTraces, ACurveCrossingUpAndDownMeetsTheTargetLineInBothSets) {
  Plot plot;
  const float t = -23.0f;
  const std::vector<LoudnessPoint> points = {point(0, power(-30)), point(500, power(-10)), point(1000, power(-40))};
  buildLoudnessTraces(points, plot.time, plot.mag, t, 228, 119, plot.traces);
  const float yt = plot.y(t), H = 119.0f, right = 229.0f;
  const float x0 = plot.x(0), x1 = plot.x(500), x2 = plot.x(1000);
  // In dB the scale is linear: the crossings lie 7/20 and 13/30 of the way.
  const float up = x0 + (x1 - x0) * 7.0f / 20.0f, down = x1 + (x2 - x1) * 13.0f / 30.0f;
  const std::vector<std::pair<float, float>> set0 = pairs(plot.traces, 0, 1), set1 = pairs(plot.traces, 1, 1);
  ASSERT_EQ(set0.size(), 7u);
  EXPECT_EQ(set0[0], std::make_pair(0.0f, H));
  EXPECT_FLOAT_EQ(set0[1].first, x0);
  EXPECT_NEAR(set0[1].second, plot.y(-30), 1e-3);
  EXPECT_NEAR(set0[2].first, up, 1e-3);
  EXPECT_EQ(set0[2].second, yt) << "exactly on the line";
  EXPECT_NEAR(set0[3].first, down, 1e-3);
  EXPECT_EQ(set0[3].second, yt);
  EXPECT_FLOAT_EQ(set0[4].first, x2);
  EXPECT_EQ(set0[5], std::make_pair(right, set0[4].second));
  EXPECT_EQ(set0[6], std::make_pair(right, H));

  ASSERT_EQ(set1.size(), 6u);
  EXPECT_EQ(set1[0], set0[2]);
  EXPECT_FLOAT_EQ(set1[1].first, x1);
  EXPECT_EQ(set1[2], set0[3]);
  // Closed along the target line back to its first point.
  EXPECT_EQ(set1[3], std::make_pair(right, yt));
  EXPECT_EQ(set1[4], std::make_pair(right, yt));
  EXPECT_EQ(set1[5], std::make_pair(set1[0].first, yt));
  EXPECT_EQ(plot.traces.nonFinitePoints, 0u);
}

TEST(LoudnessTraces, AboveTheWholeAxisSetZeroRunsAlongTheBottomOnly) {
  Plot plot(-20.0f, 0.0f);
  const std::vector<LoudnessPoint> points = {point(0, power(-10)), point(1000, power(-5))};
  buildLoudnessTraces(points, plot.time, plot.mag, -30.0f, 228, 119, plot.traces);
  const std::vector<std::pair<float, float>> set0 = pairs(plot.traces, 0, 2), set1 = pairs(plot.traces, 1, 2);
  const std::vector<std::pair<float, float>> bottom = {{0.0f, 119.0f}, {229.0f, 119.0f}, {229.0f, 119.0f}};
  EXPECT_EQ(set0, bottom);
  ASSERT_EQ(set1.size(), 6u);
  EXPECT_EQ(set1[0], std::make_pair(0.0f, 119.0f));
  const float yt = plot.y(-30.0f);
  EXPECT_EQ(set1[5], std::make_pair(0.0f, yt));
}

TEST(LoudnessTraces, ACrossingOnOnePointsRowOrColumnLiesAtThatColumn) {
  // A point exactly on the target and the next a hair above it land on one
  // row (far above the axis top the rows are coarse next to the step), one
  // case on the same column too: the crossing's slope is 0 / 0 there.
  Plot plot(-10.0f, 90.0f);
  const float onTarget = power(-1.0);
  const float t = loudnessOf(onTarget);
  float above = onTarget;
  while (!(loudnessOf(above) > t)) above = std::nextafter(above, 1.0f);
  ASSERT_EQ(plot.y(loudnessOf(above)), plot.y(t)) << "the fixture needs one row for both";
  for (uint64_t second : {uint64_t(500), uint64_t(200)}) {
    SCOPED_TRACE(second);
    const std::vector<LoudnessPoint> points = {point(200, onTarget), point(second, above)};
    buildLoudnessTraces(points, plot.time, plot.mag, t, 228, 119, plot.traces);
    const std::vector<std::pair<float, float>> set0 = pairs(plot.traces, 0, 0), set1 = pairs(plot.traces, 1, 0);
    ASSERT_GE(set0.size(), 3u);
    ASSERT_GE(set1.size(), 2u);
    EXPECT_EQ(set0[2].first, plot.x(second));
    EXPECT_EQ(set1[0].first, plot.x(second));
    for (const auto& p : set0) EXPECT_TRUE(std::isfinite(p.first) && std::isfinite(p.second));
    for (const auto& p : set1) EXPECT_TRUE(std::isfinite(p.first) && std::isfinite(p.second));
  }
}

TEST(LoudnessTraces, SilenceSitsFarBelowTheAxisAndNoHeightMeansNoGeometry) {
  Plot plot;
  EXPECT_EQ(loudnessOf(0.0f), -200.0f);
  EXPECT_EQ(loudnessOf(9.9e-21f), -200.0f);
  EXPECT_NEAR(loudnessOf(1e-20f), -200.0f, 1e-3);
  buildLoudnessTraces({point(0, 0.0f)}, plot.time, plot.mag, -23.0f, 228, 119, plot.traces);
  ASSERT_EQ(plot.traces.ys[0][0].size(), 4u);
  EXPECT_FLOAT_EQ(plot.traces.ys[0][0][1], plot.y(-200.0f));
  EXPECT_GT(plot.traces.ys[0][0][1], 119.0f);
  // A height of 0 leaves the lists as they were; an empty history empties them.
  buildLoudnessTraces({}, plot.time, plot.mag, -23.0f, 228, 0, plot.traces);
  EXPECT_EQ(plot.traces.ys[0][0].size(), 4u);
  buildLoudnessTraces({}, plot.time, plot.mag, -23.0f, 228, 119, plot.traces);
  EXPECT_TRUE(plot.traces.ys[0][0].empty());
}

}  // namespace
