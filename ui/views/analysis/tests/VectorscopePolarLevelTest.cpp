#include <algorithm>
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "ui/views/analysis/tests/VectorscopeTestSupport.h"

namespace {

using scope_test::AudioResult;
using scope_test::block;
using scope_test::constant;
using scope_test::renderScaled;
using scope_test::SampleFn;
using scope_test::sine;

class VectorscopePolarLevelTest : public scope_test::ScopeFixture {
 protected:
  void feed(const SampleFn& left, const SampleFn& right, unsigned blocks, unsigned frames = 256) {
    for (unsigned b = 0; b < blocks; ++b) deliver(block(left, right, frames, frames * b));
  }
  template <typename T>
  static long peakBin(const std::vector<T>& v) {
    return std::max_element(v.begin(), v.end()) - v.begin();
  }
};

TEST_F(VectorscopePolarLevelTest, LeftCentreAndRightPeakAtTheirBinsForEveryDetection) {
  const struct {
    const char* what;
    double left, right;
    long bin;
  } cases[] = {{"left only", 0.7, 0.0, 127}, {"centre", 0.7, 0.7, 254}, {"right only", 0.0, 0.7, 381},
               {"anti-phase", 0.7, -0.7, 508}, {"left against a weaker right", 0.7, -0.6, 12}};
  auto* v = makeScope(UI::Vectorscope::kPolarLevel);
  for (unsigned method : {0u, 1u, 2u}) {
    detection.set(method);
    for (const auto& c : cases) {
      v->clear();
      feed(sine(c.left, 1.0 / 40), sine(c.right, 1.0 / 40), 8);
      EXPECT_EQ(c.bin, peakBin(v->getAngleBins())) << c.what << ", detection " << method;
      EXPECT_EQ(c.bin, peakBin(v->getPolarLevel())) << c.what << ", detection " << method;
    }
  }
}

TEST_F(VectorscopePolarLevelTest, MonoSourceIsAllCentre) {
  auto* v = makeScope(UI::Vectorscope::kPolarLevel);
  // A one-channel block read through the stereo fake's layout is the case
  // of equal channels; a true mono block has one buffer.
  AudioResult one = block(sine(0.5, 1.0 / 30), constant(0.0f), 1024);
  one.channels.resize(1);
  deliver(one);
  EXPECT_EQ(254, peakBin(v->getAngleBins()));
  EXPECT_EQ(1u, v->getShortBlockCount());
}

TEST_F(VectorscopePolarLevelTest, CurveFollowsTheSquareRootOfTheEnergy) {
  auto* v = makeScope(UI::Vectorscope::kPolarLevel);  // auto-normalise off: gain 1.5
  deliver(block(constant(0.5f), constant(0.5f), 256));
  // One chunk: u = (0.25 + 0.25)^4 at bin 254, smoothed by the centre tap.
  const double centreTap = (1.0 - std::cos(2.0 * 3.141592653589793 * 4.5 / 9.0)) / 9.0;
  const double expected = 1.5 * std::pow(std::pow(0.5, 4) * centreTap, 0.0625);
  EXPECT_NEAR(expected, v->getPolarLevel()[254], 1e-5);
  EXPECT_FLOAT_EQ(v->getPolarLevel()[254], v->getPolarHold()[254]);
}

TEST_F(VectorscopePolarLevelTest, HoldFallsFarBehindTheCurveAfterTheSignalStops) {
  auto* v = makeScope(UI::Vectorscope::kPolarLevel);
  feed(sine(0.8, 1.0 / 50), sine(0.8, 1.0 / 50), 40);
  const float held = v->getPolarHold()[254];
  // Six seconds: the curve, a 16th root of a histogram with a 0.1 s time
  // constant, falls to e^-3.75 of its height; the hold to e^-0.4.
  feed(constant(0.0f), constant(0.0f), 1034);
  EXPECT_LT(v->getPolarLevel()[254], 0.03f * held);
  EXPECT_NEAR(held * std::pow(std::exp(-256.0 / (15.0 * 44100.0)), 1034), v->getPolarHold()[254], 0.01 * held);
}

TEST_F(VectorscopePolarLevelTest, AutoNormaliseFollowsTheCurvesPeak) {
  autoNormalize.set(true);
  auto* v = makeScope(UI::Vectorscope::kPolarLevel);
  feed(sine(0.1, 1.0 / 50), sine(0.1, 1.0 / 50), 2000);  // the envelope's 1 s release settles
  // Settled: the peak m equals the envelope, so the top is 1.1 m^0.2.
  const float m = v->getLevelEnvelope();
  EXPECT_NEAR(1.1 * std::pow(m + 1e-5, 0.2), v->getPolarLevel()[254], 0.02);
}

TEST_F(VectorscopePolarLevelTest, UnknownDetectionAddsNothing) {
  auto* v = makeScope(UI::Vectorscope::kPolarLevel);
  feed(sine(0.8, 1.0 / 50), sine(0.8, 1.0 / 50), 4);
  detection.set(3);  // clears
  feed(sine(0.8, 1.0 / 50), sine(0.8, 1.0 / 50), 4);
  for (double b : v->getAngleBins()) ASSERT_EQ(0.0, b);
}

TEST_F(VectorscopePolarLevelTest, InactiveDisplayCollapsesBothCurves) {
  auto* v = makeScope(UI::Vectorscope::kPolarLevel);
  feed(sine(0.8, 1.0 / 50), sine(0.4, 1.0 / 50), 8);
  active = false;
  const golden::Pixels p = renderScaled(v, 1.0f);
  for (float x : v->getPolarLevel()) ASSERT_EQ(0.0f, x);
  for (float x : v->getPolarHold()) ASSERT_EQ(0.0f, x);
  // Only the frame is left.
  v->clear();
  EXPECT_EQ(p.argb, renderScaled(v, 1.0f).argb);
}

TEST_F(VectorscopePolarLevelTest, ClearEmptiesCurvesAndDetectors) {
  auto* v = makeScope(UI::Vectorscope::kPolarLevel);
  feed(sine(0.8, 1.0 / 50), sine(0.8, 1.0 / 50), 8);
  v->clear();
  for (float x : v->getPolarLevel()) ASSERT_EQ(0.0f, x);
  EXPECT_EQ(1.0f, v->getLevelEnvelope());
  // A silent chunk after the clear sees no trace of the old peak.
  deliver(block(constant(0.0f), constant(0.0f), 256));
  EXPECT_EQ(0.0, *std::max_element(v->getAngleBins().begin(), v->getAngleBins().end()));
}

TEST_F(VectorscopePolarLevelTest, GoldenImages) {
  for (float scale : {1.0f, 2.0f}) {
    auto* v = makeScope(UI::Vectorscope::kPolarLevel, scale);
    v->setBounds(0, 0, 100, 60);
    renderScaled(v, scale);
    EXPECT_TRUE(matchesScopeGolden(renderScaled(v, scale), scale == 1.0f ? "vectorscope_polar_level_empty"
                                                                          : "vectorscope_polar_level_empty_2x"));
    feed(sine(0.9, 1.0 / 97), sine(0.5, 1.0 / 61, 0.7), 30);
    feed(sine(0.2, 1.0 / 97), sine(0.6, 1.0 / 61, 0.7), 10);
    EXPECT_TRUE(matchesScopeGolden(renderScaled(v, scale),
                                   scale == 1.0f ? "vectorscope_polar_level" : "vectorscope_polar_level_2x"));
    delete v;
  }
}

// A block holding a sample no source gives (NaN, infinite, absurd) leaves
// nothing behind: after it, the detectors, bins and curves are finite and
// peak where the programme puts them.
TEST_F(VectorscopePolarLevelTest, AFaultySampleLeavesNoTraceInTheCurves) {
  const float faults[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), 1e30f,
                          -3e38f};
  auto* v = makeScope(UI::Vectorscope::kPolarLevel);
  for (unsigned method : {0u, 1u, 2u}) {
    detection.set(method);
    for (float fault : faults) {
      SCOPED_TRACE(testing::Message() << "detection " << method << ", fault " << fault);
      v->clear();
      feed(sine(0.5, 1.0 / 40), sine(0.5, 1.0 / 40), 4);
      AudioResult bad = block(sine(0.5, 1.0 / 40), sine(0.5, 1.0 / 40));
      bad.channels[0][100] = fault;
      deliver(bad);
      feed(sine(0.7, 1.0 / 40), constant(0.0f), 400);
      for (double b : v->getAngleBins()) ASSERT_TRUE(std::isfinite(b));
      for (float p : v->getPolarLevel()) ASSERT_TRUE(std::isfinite(p));
      for (float p : v->getPolarHold()) ASSERT_TRUE(std::isfinite(p));
      EXPECT_EQ(127, peakBin(v->getAngleBins())) << "left only";
      EXPECT_EQ(127, peakBin(v->getPolarLevel())) << "left only";
    }
  }
}

// A rate outside 1 Hz to 768 kHz (a delegate whose element lost its rate)
// is refused: the decays and the RMS window keep those of the last rate, so
// the view reads as one that never saw it.
TEST_F(VectorscopePolarLevelTest, RatesThatAreNoAudioRateKeepTheDetectors) {
  auto* kept = makeScope(UI::Vectorscope::kPolarLevel);
  auto* v = makeScope(UI::Vectorscope::kPolarLevel);
  for (unsigned method : {0u, 1u, 2u}) {
    SCOPED_TRACE(method);
    detection.set(method);
    for (float rate : {0.0f, -44100.0f, 0.5f, 768001.0f, 1e9f, 3e38f, std::numeric_limits<float>::quiet_NaN(),
                       std::numeric_limits<float>::infinity()})
      v->configure(2, rate);
    kept->clear();
    v->clear();
    feed(sine(0.7, 1.0 / 40), sine(0.3, 1.0 / 40), 30);
    feed(constant(0.0f), constant(0.0f), 30);
    EXPECT_EQ(kept->getAngleBins(), v->getAngleBins());
    EXPECT_EQ(kept->getPolarLevel(), v->getPolarLevel());
    EXPECT_EQ(kept->getPolarHold(), v->getPolarHold());
  }
}

}  // namespace
