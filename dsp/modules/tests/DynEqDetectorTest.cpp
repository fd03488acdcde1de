#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ModulesTestSupport.h"
#include "controller/ParamMemory.h"
#include "dsp/modules/DynEqAutoAttackRelease.h"
#include "dsp/modules/DynEqDetectorLanes.h"
#include "dsp/modules/DynEqLevelDetector.h"

using namespace DSP::Shared::DynamicEQ;

namespace {

struct CurvePoint {
  const char* what;
  bool expand;
  float T, G, S, K, L, expected;
};

// Points worked out by hand from the curve's definition.
const CurvePoint kCurve[] = {
    {"threshold 0 gives lo everywhere", false, 0, 6, 0, 0, -50, 6},
    {"threshold 0, expand, negative gain", true, 0, -6, 3, 0, -10, -6},
    {"compress below threshold", false, -12, -20, 0, 0, -30, 0},
    {"compress at threshold", false, -12, -20, 0, 0, -12, 0},
    {"compress halfway (hi raised to -12)", false, -12, -20, 0, 0, -6, -6},
    {"compress at 0 dB reaches raised hi", false, -12, -20, 0, 0, 0, -12},
    {"levels above 0 dB count as 0 dB", false, -12, -20, 0, 0, 5, -12},
    {"linked threshold example: 0 dB gives G", false, -12, -6, 0, 0, 0, -6},
    {"expand below threshold", true, -30, -10, 0, 0, -40, -10},
    {"expand on the line", true, -30, -10, 0, 0, -15, -5},
    {"expand at 0 dB", true, -30, -10, 0, 0, 0, 0},
    {"knee: below the knee", false, -12, -12, 0, 6, -20, 0},
    {"knee: lower half", false, -12, -12, 0, 6, -16, -0.0450703f},
    {"knee: at threshold", false, -12, -12, 0, 6, -12, -1.0901406f},
    {"knee: upper half takes the lower of line and knee", false, -12, -12, 0, 6, -9, -3.1495262f},
    {"knee: above the knee is the line", false, -12, -12, 0, 6, -5, -7},
};

}  // namespace

TEST(DynEqStaticCurve, MatchesHandComputedPoints) {
  for (const CurvePoint& p : kCurve)
    EXPECT_NEAR(computeStaticGain(p.expand, p.T, p.G, p.S, p.K, p.L), p.expected, 1e-4) << p.what;
}

TEST(DynEqStaticCurve, KneeJoinsTheLineWithoutAStep) {
  for (float L = -18.0f; L <= -6.0f; L += 0.25f) {
    const float a = computeStaticGain(false, -12, -12, 0, 6, L);
    const float b = computeStaticGain(false, -12, -12, 0, 6, L + 0.25f);
    EXPECT_LE(std::fabs(a - b), 0.3f) << L;
    EXPECT_GE(b, -12.0f);
    EXPECT_LE(b, a + 1e-6f) << "the cut grows with the level";
  }
}

TEST(DynEqGainComputer, FollowsTargetWithAttackAndRelease) {
  const double fs = 1000.0;
  BandGainComputer gc(fs);
  gc.setLinkThreshold(false);
  gc.setThreshold(-20);
  gc.setGain(-10);
  gc.setAttackTime(10);    // 10 samples
  gc.setReleaseTime(100);  // 100 samples
  std::vector<float> loud(200, 0.0f), quiet(200, -400.0f), out(200);
  gc.process(200, loud.data(), out.data());
  const double target = std::pow(10.0, -10.0 / 20.0);
  // One time constant of the attack covers 63 % of the way.
  EXPECT_NEAR(out[9], target + (1.0 - target) * std::exp(-1.0), 1e-4);
  EXPECT_NEAR(out[199], target, 1e-4);
  gc.process(200, quiet.data(), out.data());
  EXPECT_NEAR(out[99], 1.0 - (1.0 - target) * std::exp(-1.0), 1e-3);

  gc.setAttackTime(0);
  gc.reset();
  gc.process(1, loud.data(), out.data());
  EXPECT_NEAR(out[0], target, 1e-6) << "attack 0 jumps to the target";
}

// At a threshold of 0 dB the gain is constant whatever the level: it glides
// there, stays there to the bit, and glides on when the gains change.
TEST(DynEqGainComputer, ConstantGainGlidesSettlesAndGlidesOn) {
  BandGainComputer gc(1000.0);
  gc.setLinkThreshold(false);
  gc.setThreshold(0);
  gc.setAttackTime(10);
  gc.setReleaseTime(100);
  std::vector<float> levels(300, -3.0f), out(300);
  gc.process(300, levels.data(), out.data());  // 1 -> 1: settled from the start
  for (float g : out) ASSERT_EQ(g, 1.0f);
  gc.setGain(-6);
  gc.setStaticGain(-6);
  const double target = std::pow(10.0, -6.0 / 20.0);
  double expected = 1.0;
  for (int block = 0; block < 40; ++block) {
    gc.process(300, levels.data(), out.data());
    for (unsigned i = 0; i < 300; ++i) {
      expected += (target - expected) * gc.attackCoefficient();
      ASSERT_EQ(out[i], float(expected)) << block << " " << i;
    }
  }
  EXPECT_NEAR(gc.currentGain(), target, 1e-12);
  gc.setGain(0);
  gc.setStaticGain(0);
  gc.process(300, levels.data(), out.data());
  EXPECT_GT(out[0], float(target));
  EXPECT_LT(out[0], out[299]);
  EXPECT_LT(out[299], 1.0f);
}

// The computer says it gave the block one gain exactly when every gain of
// the block is the same: gliding, settled, gliding by less than a float's
// rounding, after a jump, and for an empty block.
TEST(DynEqGainComputer, SaysOneGainExactlyWhenTheBlockHasOne) {
  struct Case {
    const char* name;
    float level;     // every level of the blocks
    float attackMs;  // at 1 kHz
    unsigned frames;
    unsigned blocks;  // blocks run before the one checked
  } cases[] = {
      {"gliding down", 0.0f, 50.0f, 64, 0},
      {"settled below the threshold", -60.0f, 50.0f, 64, 0},
      {"settled at the target", 0.0f, 5.0f, 64, 400},
      {"gliding by less than a float's rounding", 0.0f, 5.0f, 64, 28},
      {"a jump, then settled", 0.0f, 0.0f, 64, 1},
      {"one frame", 0.0f, 50.0f, 1, 0},
      {"no frames", 0.0f, 50.0f, 0, 0},
  };
  bool sawSubRounding = false;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BandGainComputer gc(1000.0);
    gc.setLinkThreshold(false);
    gc.setThreshold(-20);
    gc.setGain(-10);
    gc.setAttackTime(c.attackMs);
    std::vector<float> levels(64, c.level), out(64);
    for (unsigned b = 0; b < c.blocks; ++b) gc.process(64, levels.data(), out.data());
    const double before = gc.currentGain();
    const bool one = gc.process(c.frames, levels.data(), out.data());
    bool equal = c.frames > 0;
    for (unsigned i = 1; i < c.frames; ++i) equal = equal && out[i] == out[0];
    EXPECT_EQ(one, equal);
    sawSubRounding = sawSubRounding || (equal && gc.currentGain() != before);
  }
  EXPECT_TRUE(sawSubRounding) << "no case moved the gain by less than a float's rounding";
}

TEST(DynEqGainComputer, LinkedThresholdFollowsTheGain) {
  BandGainComputer gc(48000.0);
  gc.setGain(-6);
  EXPECT_FLOAT_EQ(gc.effectiveThreshold(), -12.0f);  // factor 2 by default
  gc.setLinkFactor(3);
  EXPECT_FLOAT_EQ(gc.effectiveThreshold(), -18.0f);
  gc.setLinkThreshold(false);
  gc.setThreshold(-40);
  EXPECT_FLOAT_EQ(gc.effectiveThreshold(), -40.0f);
}

namespace {
std::vector<float> sine(unsigned n, double f, double fs, float amp) {
  std::vector<float> x(n);
  for (unsigned i = 0; i < n; ++i) x[i] = float(amp * std::sin(2 * 3.14159265358979 * f * i / fs));
  return x;
}
}  // namespace

TEST(DynEqLevelDetector, ModesReadAFullScaleSineAsZeroDb) {
  ModulesTest::TestHost host;
  host.Reserve(1 << 20);
  const double fs = 48000;
  std::vector<float> x = sine(9600, 1000, fs, 1.0f);
  const float* in[2] = {x.data(), x.data()};
  struct Case {
    unsigned mode;
    float expectedDb, tolerance;
  } cases[] = {{LevelFollower::kRMS, 0.0f, 0.3f}, {LevelFollower::kEnvelope, 0.0f, 0.3f},
               {LevelFollower::kPeak, 0.0f, 0.3f}};
  for (const Case& c : cases) {
    BandLevelDetector d(2, false, fs);
    d.setAbsolute(true);
    d.setDetectionMode(c.mode);
    d.setFrequency(1000);
    d.setQ(2);
    std::vector<float> lv(x.size());
    d.process(unsigned(x.size()), in, lv.data(), &host);
    EXPECT_NEAR(lv.back(), c.expectedDb, c.tolerance) << "mode " << c.mode;
  }
  EXPECT_EQ(host.GetProcessingMemoryUsed(), 0u);
  EXPECT_EQ(host.outOfOrderFrees, 0);
}

TEST(DynEqLevelDetector, SideChainListensToTheBandsRegion) {
  ModulesTest::TestHost host;
  host.Reserve(1 << 20);
  const double fs = 48000;
  std::vector<float> x = sine(9600, 4000, fs, 1.0f);
  const float* in[1] = {x.data()};
  BandLevelDetector d(1, false, fs);
  d.setAbsolute(true);
  d.setFrequency(1000);
  d.setQ(4);
  std::vector<float> lv(x.size());
  d.process(unsigned(x.size()), in, lv.data(), &host);
  EXPECT_LT(lv.back(), -12.0f) << "a band-pass at 1 kHz hardly hears 4 kHz";
  d.setSidechainType(DetectorBandFilter::kHighPass);
  d.process(unsigned(x.size()), in, lv.data(), &host);
  EXPECT_NEAR(lv.back(), 0.0f, 0.5f) << "the high-pass side chain hears it fully";
  // Relative: a tone inside the band reads about 0 dB against the input.
  BandLevelDetector r(1, false, fs);
  r.setFrequency(4000);
  r.process(unsigned(x.size()), in, lv.data(), &host);
  EXPECT_NEAR(lv.back(), 0.0f, 0.5f);
}

// Side-chain filters of every type run as lanes of one kernel call (up to
// 19 filters, so that one call holds a partial vector and a second pass),
// each reading one of 1, 2 or 6 channels, in blocks that are and are not
// multiples of the vector width: each gives the bits of its own process().
TEST(DynEqLevelDetector, SideChainLanesGiveEachFiltersOwnBits) {
  const double fs = 48000;
  const unsigned n = 1200;
  const unsigned blocks[] = {1, 3, 4, 5, 64, 301, 8};
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> d(-1.0f, 1.0f);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  for (unsigned channels : {1u, 2u, 6u})
    for (unsigned count : {1u, 3u, 4u, 7u, 12u, 19u}) {
      SCOPED_TRACE(testing::Message() << channels << " channels, " << count << " filters");
      std::vector<std::vector<float>> in(channels, std::vector<float>(n));
      for (auto& c : in)
        for (float& v : c) v = d(rng);
      std::vector<DetectorBandFilter> lanes, scalar;
      std::vector<double> frequency, q;
      for (unsigned j = 0; j < count; ++j) {
        DetectorBandFilter f(fs, j % 2 == 1);
        f.setType(j % 3 == 0 ? DetectorBandFilter::kBandPass
                             : j % 3 == 1 ? DetectorBandFilter::kLowPass : DetectorBandFilter::kHighPass);
        lanes.push_back(f);
        scalar.push_back(f);
        frequency.push_back(20.0 * std::pow(1200.0, u(rng)));  // up to the filters' upper limit
        q.push_back(0.1 + 10.0 * u(rng));
      }
      std::vector<std::vector<float>> got(count, std::vector<float>(n)), expected = got;
      for (unsigned at = 0, b = 0; at < n; ++b) {
        const unsigned m = std::min(blocks[b % 7], n - at);
        std::vector<Simd::SvfLane> l(count);
        for (unsigned j = 0; j < count; ++j) {
          const float* x = in[j % channels].data() + at;
          scalar[j].process(m, x, expected[j].data() + at, frequency[j], q[j]);
          ASSERT_TRUE(lanes[j].lane(x, got[j].data() + at, frequency[j], q[j], l[j]));
        }
        Simd::SvfLanes(l.data(), int(count), int(m));
        at += m;
      }
      for (unsigned j = 0; j < count; ++j) {
        for (unsigned i = 0; i < n; ++i) ASSERT_EQ(got[j][i], expected[j][i]) << "filter " << j << " sample " << i;
        for (unsigned k = 0; k < 2; ++k) ASSERT_EQ(lanes[j].states()[k], scalar[j].states()[k]) << "filter " << j;
      }
    }
  DetectorBandFilter band(fs, false);
  band.setType(DetectorBandFilter::kBand);
  float x = 0.0f, y = 0.0f;
  Simd::SvfLane l;
  EXPECT_FALSE(band.lane(&x, &y, 1000.0, 2.0, l)) << "the fourth-order band has no lane";
}

// RMS followers of 1, 2 and 6 channels as lanes of one kernel call (up to
// 19, of one channel count or of different ones in one call), in blocks
// that are and are not multiples of the vector width: each gives the bits of
// its own process(), outputs and state.
TEST(DynEqLevelDetector, RmsLanesGiveEachFollowersOwnBits) {
  const double fs = 44100;
  const unsigned n = 1100;
  const unsigned blocks[] = {1, 3, 4, 5, 64, 301, 8};
  std::mt19937 rng(9);
  std::uniform_real_distribution<float> d(-1.0f, 1.0f);
  std::vector<std::vector<float>> in(6, std::vector<float>(n));
  for (auto& c : in)
    for (float& v : c) v = d(rng);
  // Followers of 1, 2 and 6 channels mixed (0), or all of one count.
  for (unsigned uniform : {0u, 1u, 2u, 6u})
  for (unsigned count : {1u, 2u, 4u, 5u, 12u, 19u}) {
    SCOPED_TRACE(testing::Message() << count << " followers, channels " << uniform);
    const unsigned counts[3] = {uniform ? uniform : 1, uniform ? uniform : 2, uniform ? uniform : 6};
    std::vector<LevelFollower> lanes, scalar;
    for (unsigned j = 0; j < count; ++j) {
      LevelFollower f(counts[j % 3], false, false, fs * (1.0 + 0.1 * j));  // coefficients of their own
      lanes.push_back(f);
      scalar.push_back(f);
    }
    std::vector<std::vector<float>> got(count, std::vector<float>(n)), expected = got;
    for (unsigned at = 0, b = 0; at < n; ++b) {
      const unsigned m = std::min(blocks[b % 7], n - at);
      std::vector<std::vector<const float*>> rows(count);
      std::vector<Simd::MeanSquareLane> l(count);
      for (unsigned j = 0; j < count; ++j) {
        // Each follower starts at its own channel of the six.
        for (unsigned c = 0; c < counts[j % 3]; ++c) rows[j].push_back(in[(j + c) % 6].data() + at);
        scalar[j].process(m, rows[j].data(), expected[j].data() + at, nullptr);
        ASSERT_TRUE(lanes[j].rmsLane(rows[j].data(), got[j].data() + at, l[j]));
      }
      Simd::RootMeanSquareLanes(l.data(), int(count), LevelFollower::kRmsScale, int(m));
      at += m;
    }
    for (unsigned j = 0; j < count; ++j) {
      for (unsigned i = 0; i < n; ++i) ASSERT_EQ(got[j][i], expected[j][i]) << "follower " << j << " sample " << i;
      ASSERT_EQ(lanes[j].rmsState(), scalar[j].rmsState()) << "follower " << j;
    }
  }
  LevelFollower peak(2, false, false, fs);
  peak.setMode(LevelFollower::kPeak);
  const float* rows[2] = {in[0].data(), in[1].data()};
  float out = 0.0f;
  Simd::MeanSquareLane l;
  EXPECT_FALSE(peak.rmsLane(rows, &out, l)) << "only RMS followers have a lane";
}

// The filters and their followers in one pass give the bits of the two
// passes one after the other (filter outputs, levels and states): a stereo
// band's detector with up to two more filters, which runs in one pass, and
// layouts that do not (filters of other outputs, followers of other rows or
// channel counts, one or three followers), in blocks that are and are not
// multiples of the vector width; without levels read only the states and
// filter outputs are compared.
TEST(DynEqLevelDetector, FiltersAndFollowersInOnePassGiveTheTwoPassesBits) {
  const unsigned n = 700;
  const unsigned blocks[] = {1, 3, 4, 5, 64, 301, 8};
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> d(-1.0f, 1.0f);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  std::vector<std::vector<float>> in(3, std::vector<float>(n));
  for (auto& c : in)
    for (float& v : c) v = d(rng);
  struct Layout {
    const char* what;
    unsigned filters, followers, channels;
    bool lowAndHigh;  // filters 2 on of low and high output
    bool swapped;     // the own follower first
  } layouts[] = {
      {"a stereo band", 2, 2, 2, false, false},
      {"a stereo band and a neutral band's states", 4, 2, 2, false, false},
      {"a stereo band and three filters", 3, 2, 2, false, false},
      {"followers in the other order", 2, 2, 2, false, true},
      {"low and high outputs beside", 4, 2, 2, true, false},
      {"a mono band", 1, 2, 1, false, false},
      {"one follower", 2, 1, 2, false, false},
      {"three followers of three channels", 5, 3, 3, true, false},
      {"sixteen filters", 16, 2, 2, true, false},
  };
  for (const Layout& layout : layouts)
    for (bool levelsRead : {true, false}) {
      SCOPED_TRACE(testing::Message() << layout.what << ", levels read " << levelsRead);
      const unsigned F = layout.filters, R = layout.followers, C = layout.channels;
      struct Side {
        std::vector<double> states;
        std::vector<std::vector<float>> filtered, levels;
      } one, two;
      for (Side* side : {&one, &two}) {
        side->states.assign(2 * F + R, 0.0);
        side->filtered.assign(F, std::vector<float>(n));
        side->levels.assign(R, std::vector<float>(n));
      }
      std::vector<double> g(F), k(F);
      for (unsigned j = 0; j < F; ++j) {
        g[j] = 0.01 + 2.0 * u(rng);
        k[j] = 0.1 + 3.0 * u(rng);
      }
      for (unsigned at = 0, b = 0; at < n; ++b) {
        const unsigned m = std::min(blocks[b % 7], n - at);
        for (Side* side : {&one, &two}) {
          std::vector<Simd::SvfLane> f(F);
          for (unsigned j = 0; j < F; ++j)
            f[j] = Simd::SvfLane{g[j], k[j], side->states.data() + 2 * j, in[j % C].data() + at,
                                 side->filtered[j].data() + at,
                                 layout.lowAndHigh && j >= 2 ? int(1 + j % 2) : int(Simd::kSvfBandTimesK)};
          // The reference over the filters' inputs, the band's own over
          // their outputs, then others over the input.
          std::vector<std::vector<const float*>> rows(R);
          std::vector<Simd::MeanSquareLane> l(R);
          for (unsigned r = 0; r < R; ++r) {
            const unsigned role = layout.swapped && r < 2 ? 1 - r : r;
            for (unsigned c = 0; c < C; ++c)
              rows[r].push_back(role == 1 ? side->filtered[c % F].data() + at : in[c].data() + at);
            l[r] = Simd::MeanSquareLane{rows[r].data(), int(C), 1.0 / C, 0.001 + 0.01 * r,
                                        side->states.data() + 2 * F + r, side->levels[r].data() + at};
          }
          if (side == &one) {
            runDetectorLanes(f.data(), F, l.data(), R, LevelFollower::kRmsScale, m, levelsRead);
          } else {
            Simd::SvfLanes(f.data(), int(F), int(m));
            Simd::RootMeanSquareLanes(l.data(), int(R), LevelFollower::kRmsScale, int(m));
          }
        }
        at += m;
      }
      for (unsigned j = 0; j < F; ++j)
        ASSERT_EQ(0, std::memcmp(one.filtered[j].data(), two.filtered[j].data(), n * sizeof(float))) << j;
      for (unsigned r = 0; r < R && levelsRead; ++r)
        ASSERT_EQ(0, std::memcmp(one.levels[r].data(), two.levels[r].data(), n * sizeof(float))) << r;
      ASSERT_EQ(0, std::memcmp(one.states.data(), two.states.data(), one.states.size() * sizeof(double)));
    }
}

// Relative levels against the difference of the two levels in dB in double
// precision, -400 dB below 1e-20 on either side: pairs from 1e-24 to 10 on
// both sides, the floor's edge and zeros.
// With a floor, a level is either what it is without one or the floor, and
// the floor only where it lies below it; a block far below is all floor. The
// static curve gives the floor what it gives every level below it.
TEST(DynEqLevelDetector, LevelsBelowTheCurvesFootMayReadAsItsFoot) {
  struct Case {
    float threshold, knee;
    bool expansion;
  } cases[] = {{-12.0f, 0.0f, false}, {-30.0f, 6.0f, false}, {-3.0f, 10.0f, true}, {-90.0f, 2.5f, true}};
  std::mt19937 random(3);
  for (const Case& c : cases) {
    BandGainComputer computer(48000.0);
    computer.setLinkThreshold(false);
    computer.setThreshold(c.threshold);
    computer.setKnee(c.knee);
    computer.setGain(-6.0f);
    const float floorDb = computer.levelFloorDb();
    ASSERT_LE(floorDb, c.threshold);
    for (float level : {floorDb - 3.0f, floorDb - 1e-3f, floorDb})
      EXPECT_EQ(computeStaticGain(c.expansion, c.threshold, -6.0f, 0.0f, c.knee, level),
                computeStaticGain(c.expansion, c.threshold, -6.0f, 0.0f, c.knee, -380.0f));
    // Ratios spread around the floor, four at a time, with whole blocks of
    // four well below it.
    std::vector<float> a, b;
    for (unsigned k = 0; k < 4000; ++k) {
      const double db = k < 400 ? floorDb - 20.0 - k % 7 : floorDb + std::uniform_real_distribution<double>(-2, 2)(random);
      b.push_back(float(std::pow(10.0, std::uniform_real_distribution<double>(-6, 0)(random))));
      a.push_back(float(b.back() * std::pow(10.0, db / 20.0)));
    }
    std::vector<float> exact = a, floored = a;
    relativeLevelsDb(unsigned(a.size()), exact.data(), b.data());
    relativeLevelsDb(unsigned(a.size()), floored.data(), b.data(), floorDb);
    unsigned replaced = 0;
    for (size_t k = 0; k < a.size(); ++k) {
      if (floored[k] != exact[k]) {
        EXPECT_EQ(floored[k], floorDb) << k;
        EXPECT_LT(exact[k], floorDb) << k;
        ++replaced;
      }
    }
    EXPECT_GE(replaced, 400u) << "the blocks far below read as the floor";
  }
}

TEST(DynEqLevelDetector, RelativeLevelIsTheDifferenceOfTheLevels) {
  std::vector<float> a, b;
  const float edge[] = {0.0f, 1e-21f, 0.99999994e-20f, 1e-20f, 1.0000001e-20f};
  for (float x : edge)
    for (float y : edge) {
      a.push_back(x);
      b.push_back(y);
    }
  for (double ea = -24.0; ea <= 1.0; ea += 0.37)
    for (double eb = -24.0; eb <= 1.0; eb += 0.53) {
      a.push_back(float(std::pow(10.0, ea)));
      b.push_back(float(std::pow(10.0, eb)));
    }
  // Ratios near 1 and near the square roots of 2 and 1/2, where the
  // logarithm's argument changes octave, and levels up to 1e30 and past it.
  for (float base : {1e-19f, 0.03f, 1.0f, 4e29f})
    for (float r : {1.0f, 1.0000001f, 0.9999999f, 1.001f, 0.999f, 1.41421f, 1.41422f, 0.70710f, 0.70711f, 2.0f, 0.5f,
                    3.0f}) {
      a.push_back(base * r);
      b.push_back(base);
    }
  a.push_back(1e31f);
  b.push_back(1e-20f);
  std::vector<float> got = a;
  relativeLevelsDb(unsigned(got.size()), got.data(), b.data());
  auto db = [](float x) { return x < 1e-20f ? -400.0 : 20.0 * std::log10(double(x)); };
  for (size_t i = 0; i < a.size(); ++i) {
    const double expected = db(a[i]) - db(b[i]);
    ASSERT_NEAR(got[i], expected, 1e-6 * std::max({1.0, std::fabs(db(a[i])), std::fabs(db(b[i]))}))
        << a[i] << " over " << b[i];
    // Above the floor, the ratio's level in dB rounded once: within a unit
    // in the last place of the float nearest the exact value.
    if (a[i] >= 1e-20f && b[i] >= 1e-20f) {
      const double exact = 20.0 * std::log10(double(a[i]) / double(b[i]));
      const float nearest = float(exact);
      ASSERT_LE(std::fabs(got[i] - exact), std::nextafter(std::fabs(nearest), INFINITY) - std::fabs(nearest))
          << a[i] << " over " << b[i];
    }
  }
}

TEST(DynEqLevelDetector, DisabledDetectionGivesSilenceOrZeroRelative) {
  ModulesTest::TestHost host;
  host.Reserve(1 << 16);
  std::vector<float> x = sine(256, 1000, 48000, 0.5f);
  const float* in[1] = {x.data()};
  std::vector<float> lv(256);
  BandLevelDetector d(1, false, 48000);
  d.setDetectionMode(LevelFollower::kDisabled);
  d.setAbsolute(true);
  d.process(256, in, lv.data(), &host);
  EXPECT_EQ(lv[100], -400.0f);
  d.setAbsolute(false);
  d.process(256, in, lv.data(), &host);
  EXPECT_EQ(lv[100], 0.0f);
}

TEST(DynEqAutoTimes, RulesAtTheirCornerPoints) {
  struct Case {
    float f, attack, release;
  } cases[] = {{20, 2, 14},          {100, 2, 14},      {200, 6.909f, -1}, {540, 10, -1},
               {1000, 10, 36.464f}, {2700, 10, -1},    {5000, 16.301f, 103.05f},
               {10000, 20, -1},     {20000, 20, 120}};
  for (const Case& c : cases) {
    EXPECT_NEAR(autoAttackTimeMs(c.f), c.attack, 0.002) << c.f;
    if (c.release > 0) {
      EXPECT_NEAR(autoReleaseTimeMs(c.f), c.release, 0.01) << c.f;
    }
  }
  EXPECT_NEAR(effectiveAttackMs(true, 5000, 20, 3), 100.0f, 1e-4) << "326 ms is clamped";
  EXPECT_FLOAT_EQ(effectiveAttackMs(false, 5000, 20, 3), 3.0f);
  EXPECT_FLOAT_EQ(effectiveReleaseMs(false, 5000, 1, 2000), 1000.0f);
}

namespace {
class CountingFloat : public Controller::FloatParamMemory {
 public:
  using FloatParamMemory::FloatParamMemory;
  void beginGrab() override { log.push_back(grabbed ? "begin*" : "begin"); }
  void endGrab() override { log.push_back(grabbed ? "end*" : "end"); }
  std::vector<std::string> log;
};

struct AutoFixture {
  CountingFloat manual{String("ms"), 10.0f, value_range<float>(0.0f, 100.0f)};
  CountingFloat frequency{String("Hz"), 1000.0f, value_range<float>(20.0f, 20000.0f)};
  CountingFloat scale{String(""), 1.0f, value_range<float>(0.000001f, 1000000.0f)};
  Controller::BoolParamMemory automatic{true};
  AutoAttackReleaseController controller{&manual, &frequency, &scale, &automatic, autoAttackTimeMs};
};
}  // namespace

TEST(DynEqAutoAttackReleaseController, ShowsAndEditsTheEffectiveTime) {
  AutoFixture f;
  EXPECT_FLOAT_EQ(f.controller.get(), 10.0f);
  f.controller.set(5.0f);
  EXPECT_FLOAT_EQ(f.scale.get(), 0.5f);
  EXPECT_EQ(f.scale.log, (std::vector<std::string>{"begin*", "end*"})) << "one gesture of its own";
  EXPECT_FLOAT_EQ(f.manual.get(), 10.0f);

  f.frequency.set(5000.0f);
  f.scale.set(20.0f);
  EXPECT_FLOAT_EQ(f.controller.get(), 100.0f) << "clamped to the manual range";
  EXPECT_NEAR(f.controller.getDefault(), 16.301f, 0.001f) << "rule times the scale's default";

  f.automatic.set(false);
  EXPECT_FLOAT_EQ(f.controller.get(), 10.0f);
  f.controller.set(42.0f);
  EXPECT_FLOAT_EQ(f.manual.get(), 42.0f);
  EXPECT_EQ(f.controller.getRange().max, 100.0f);
}

TEST(DynEqAutoAttackReleaseController, ReannouncesEveryInputChange) {
  AutoFixture f;
  std::vector<float> seen;
  f.controller.valueChanged.connect([&](const float& v) { seen.push_back(v); });
  f.frequency.set(100.0f);
  f.scale.set(2.0f);
  f.automatic.set(false);
  f.manual.set(30.0f);
  EXPECT_EQ(seen, (std::vector<float>{2.0f, 4.0f, 10.0f, 30.0f}));
}

TEST(DynEqAutoAttackReleaseController, MissingRuleThrows) {
  AutoFixture f;
  AutoAttackReleaseController none(&f.manual, &f.frequency, &f.scale, &f.automatic, nullptr);
  EXPECT_THROW(none.get(), std::bad_function_call);
  EXPECT_THROW(none.set(1.0f), std::bad_function_call);
}
