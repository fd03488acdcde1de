#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "ModulesTestSupport.h"
#include "PeakMeasures.h"
#include "dsp/blocks/TruePeakInterpolator.h"
#include "dsp/modules/TubeLimiter.h"

using namespace DSP;
using namespace DSP::Shared::TubeLimiter;
using ModulesTest::Buffers;
using ModulesTest::HeapCounter;
using ModulesTest::TestHost;

namespace {

const float kRate = 44100.0f;

void FillSine(Buffers& b, float amplitude, float hz, unsigned offset = 0) {
  for (auto& ch : b.data)
    for (size_t n = 0; n < ch.size(); ++n)
      ch[n] = amplitude * float(std::sin(2.0 * M_PI * hz * double(n + offset) / kRate));
}

double Rms(const std::vector<float>& x, size_t from) {
  double s = 0.0;
  for (size_t n = from; n < x.size(); ++n) s += double(x[n]) * x[n];
  return std::sqrt(s / double(x.size() - from));
}

struct Fixture {
  TestHost host{1024};
  TubeLimiter engine{&host, kRate, ChannelConfig(1)};
  std::vector<float> gains;
  Fixture() {
    engine.SetGainReductionCallback([this](unsigned n, const float* g) { gains.assign(g, g + n); });
  }
  void Run(Buffers& b) {
    const unsigned frames = unsigned(b.data[0].size());
    for (unsigned at = 0; at < frames; at += 512) {
      const unsigned n = std::min(512u, frames - at);
      float* ptrs[2] = {b.data[0].data() + at, b.data[1].data() + at};
      host.ProcessBlock(engine, n, ptrs);
    }
  }
};

}  // namespace

// The small-signal gain of the tube stage itself at a control voltage: a
// 1 kHz sine far below the level where the stage bends, measured at its peak
// after the stage has settled.
static double StageGainDb(float voltage) {
  TubeStage stage(kRate);
  const unsigned n = 8820;
  double peak = 0.0;
  for (unsigned k = 0; k < n; ++k) {
    const double x = 0.001 * std::sin(2.0 * M_PI * 1000.0 * k / kRate);
    const double y = stage.Process(voltage, x);
    if (k > n / 2) peak = std::max(peak, std::fabs(y));
  }
  return 20.0 * std::log10(peak / 0.001);
}

TEST(TubeGainTableTest, IsTheSmallSignalGainOfTheStageItLinearises) {
  const TubeGainTable& t = TubeGainTable::Get();
  // Over the range the table covers, in steps that do not fall on its
  // entries, the table gives the gain the stage shows: within 0.06 dB in the
  // working range, within 0.25 dB where the stage is nearly cut off (below
  // -45 V, under about -43 dB of gain).
  for (float v = -57.5f; v <= 20.0f; v += 2.53f) {
    const double stage = StageGainDb(v);
    const double tolerance = v < -45.0f ? 0.25 : 0.06;
    EXPECT_NEAR(t.Db(v), stage, tolerance) << v;
    EXPECT_NEAR(t.Linear(v), std::pow(10.0, stage / 20.0), std::pow(10.0, stage / 20.0) * tolerance * 0.12) << v;
  }
  // Cut off, the stage passes nothing, and the table is as good as silent.
  for (float v : {-60.0f, -65.0f, -70.0f}) {
    EXPECT_LT(StageGainDb(v), -100.0) << v;
    EXPECT_LT(t.Db(v), -90.0f) << v;
  }
  // Below the stage's cut-off the table holds its floor; above it the gain
  // never falls as the control voltage rises.
  for (unsigned i = 0; i < TubeGainTable::kFirstAboveFloor; ++i) ASSERT_EQ(t.Entry(i), TubeGainTable::kFloorDb);
  EXPECT_GT(t.Entry(TubeGainTable::kFirstAboveFloor), TubeGainTable::kFloorDb);
  for (unsigned i = TubeGainTable::kFirstAboveFloor + 1; i < TubeGainTable::kSize; ++i)
    ASSERT_GE(t.Entry(i), t.Entry(i - 1)) << i;
}

TEST(TubeLimiterDetectorTest, VoltagesAndReferenceLevel) {
  EXPECT_FLOAT_EQ(DetectorVoltage(0.0f), 0.0f);
  EXPECT_TRUE(std::signbit(DetectorVoltage(0.0f)));  // the solve's rest value
  EXPECT_NEAR(DetectorVoltage(2.0f), -2.59f, 0.01f);
  EXPECT_NEAR(DetectorVoltage(3.0f), -43.6f, 0.1f);
  EXPECT_NEAR(DetectorVoltage(4.0f), -95.6f, 0.1f);
  EXPECT_FLOAT_EQ(DetectorVoltage(5.0f), -100.0f);
  EXPECT_NEAR(ReferenceLevelDb(), 4.648f, 0.01f);
  // The solved output satisfies the feedback equation.
  for (float x : {0.5f, 5.0f, 18.0f, 60.0f, -18.0f}) {
    const float y = SolveFeedbackOutput(x, 0.2f, 0.001f, -3.0f);
    const float v = ControlVoltageStep(-3.0f, DetectorVoltage(std::fabs(y)), 0.2f, 0.001f);
    EXPECT_NEAR(y, x * TubeGainTable::Get().Linear(v), 1e-3f * std::max(1.0f, std::fabs(y))) << x;
  }
  EXPECT_NEAR(SolveFeedbackOutput(7.0f, 0.2f, 0.001f, -1.0f), -SolveFeedbackOutput(-7.0f, 0.2f, 0.001f, -1.0f),
              1e-3f);
}

// The solver's one-index lookup against the table's two, bit for bit, and the
// slope against the segment it falls in: voltages below, across and above
// the table, on entries and between them; and the table's row of levels.
TEST(TubeGainTableTest, LinearWithSlopeIsTheLookupAndTheSegmentSlope) {
  const TubeGainTable& t = TubeGainTable::Get();
  const float step = TubeGainTable::kStep, low = TubeGainTable::kMinVoltage;
  const float high = low + step * float(TubeGainTable::kSize - 1);
  std::vector<float> voltages = {-1e9f, low - 1.0f, low, high, high + 0.01f, 1e9f, std::nanf("")};
  for (int i = 0; i <= 40000; ++i) voltages.push_back(low - 0.3f + float(i) * 0.0025103f);
  for (unsigned j = 0; j < TubeGainTable::kSize; j += 7) voltages.push_back(low + float(j) * step);
  for (float v : voltages) {
    float slope = -1.0f;
    const float g = t.LinearWithSlope(v, &slope);
    const float plain = t.Linear(v);
    ASSERT_TRUE(g == plain || (std::isnan(g) && std::isnan(plain))) << v;
    ASSERT_EQ(slope, t.LinearSlope(v)) << v;
    if (v >= low && v < high - step) {
      // The segment [v0, v0 + step] holding v.
      const float v0 = low + std::floor((v - low) / step) * step;
      ASSERT_NEAR(slope, (t.Linear(v0 + step) - t.Linear(v0)) / step, 1e-4f * std::fabs(slope) + 1e-9f) << v;
    }
  }
  EXPECT_EQ(t.LinearSlope(high + 1.0f), 0.0f);

  // The row form gives Db's floats, also past the ends, on NaN and in its
  // scalar tail.
  std::vector<float> rowVoltages = voltages;
  rowVoltages.insert(rowVoltages.end(), {-INFINITY, INFINITY, high, low, std::nanf("")});
  for (unsigned n : {unsigned(rowVoltages.size()), 3u}) {
    std::vector<float> row(n, -1.0f);
    t.DbRow(n, rowVoltages.data() + rowVoltages.size() - n, row.data());
    for (unsigned i = 0; i < n; ++i) {
      const float v = rowVoltages[rowVoltages.size() - n + i];
      ASSERT_EQ(row[i], t.Db(v)) << v;
    }
  }
}

// The detector against its formula in double precision, -8.4 (softplus(z1) -
// softplus(z2)) with the single-precision arguments z1 = 6.2 v - 13.42 and
// z2 = -6.2 v - 13.42, from rest to the cut-off and a few values below 0:
// within 1e-6 of 8.4 (softplus(z1) + softplus(z2)), the size of the terms
// whose difference it is (near rest they nearly cancel).
TEST(TubeLimiterDetectorTest, VoltageFollowsItsFormula) {
  const auto softplus = [](double z) { return std::log1p(std::exp(z)); };
  double worst = 0;
  for (int i = -200; i <= 4084; ++i) {
    const float v = i < 0 ? float(i) * 0.01f : float(i) * 0.001f;
    const double z1 = double(6.2f * v - 13.42f), z2 = double(-6.2f * v - 13.42f);
    const double plain = -8.4 * (softplus(z1) - softplus(z2));
    const double size = 8.4 * (softplus(z1) + softplus(z2));
    worst = std::max(worst, std::fabs(double(DetectorVoltage(v)) - plain) / size);
  }
  EXPECT_LE(worst, 1e-6);
}

// The release bound over control voltages from -1e-9 to -100: no output at
// or under it (the 8192 floats just under it, and spread down to 0) drives
// the detector below the voltage, and it lies within 1 % under the crossing
// that bisection finds where that crossing lies between 1e-2 and 4; 0 from
// rest up.
TEST(TubeLimiterDetectorTest, ReleaseBoundHoldsTheDetectorAtTheVoltage) {
  EXPECT_EQ(ReleaseBound(0.0f), 0.0f);
  EXPECT_EQ(ReleaseBound(-0.0f), 0.0f);
  EXPECT_EQ(ReleaseBound(1.0f), 0.0f);
  std::mt19937 gen(5);
  unsigned tight = 0;
  for (int i = 0; i <= 550; ++i) {
    const float v = -float(std::pow(10.0, -9.0 + double(i) / 50.0));
    const float b = ReleaseBound(v);
    ASSERT_GE(b, 0.0f) << v;
    const auto acts = [&](float y) { return DetectorVoltage(y) - v < 0.0f; };
    float y = b;
    for (int k = 0; k < 8192 && y > 0.0f; ++k, y = std::nextafter(y, 0.0f)) ASSERT_FALSE(acts(y)) << v << " " << y;
    std::uniform_real_distribution<float> below(0.0f, b);
    for (int k = 0; k < 256; ++k) ASSERT_FALSE(acts(below(gen))) << v;
    float lo = 0.0f, hi = 5.0f;
    while (std::nextafter(lo, hi) < hi) {
      const float mid = 0.5f * (lo + hi);
      if (mid <= lo || mid >= hi) break;
      (acts(mid) ? hi : lo) = mid;
    }
    if (lo >= 1e-2f && lo <= 4.0f) {
      EXPECT_GE(b, 0.99f * lo) << v;
      ++tight;
    }
  }
  EXPECT_GE(tight, 150u);
}

// The warm-started solve against the bracketing one over drives from quiet to
// 40 dB into the detector, attack and release coefficients and control
// voltages of the whole range, from starts near, far and on the wrong side:
// within 2^-15 of the value (the bracketing solve's own tolerance), the
// detector's slope within 1e-3 of a central difference, and both forms equal
// to the root that bisection to adjacent floats finds (2^-18 and 2^-14).
TEST(TubeLimiterDetectorTest, WarmStartedSolveFindsTheBracketedRoot) {
  const TubeGainTable& t = TubeGainTable::Get();
  for (float v : {0.3f, 1.0f, 2.2f, 3.1f, 4.0f}) {
    float slope = 0.0f;
    EXPECT_EQ(DetectorVoltage(v, &slope), DetectorVoltage(v)) << v;
    const float h = 1e-3f;
    const float central = (DetectorVoltage(v + h) - DetectorVoltage(v - h)) / (2 * h);
    EXPECT_NEAR(slope, central, 1e-3f * std::max(1.0f, std::fabs(central))) << v;
  }
  unsigned checked = 0;
  for (float x : {0.01f, 0.4f, 1.7f, 5.0f, 18.3f, 60.0f, 183.0f, -0.5f, -42.0f})
    for (float attack : {1.0f, 0.2f, 2.27e-5f})
      for (float release : {1.0f, 0.01f, 4.5e-6f})
        for (float V : {0.0f, -0.5f, -3.0f, -30.0f, -70.0f}) {
          const float reference = SolveFeedbackOutput(x, attack, release, V);
          // Bisection on the sign of the residual down to adjacent floats.
          const auto residual = [&](float y) {
            return std::fabs(x) * t.Linear(ControlVoltageStep(V, DetectorVoltage(y), attack, release)) - y;
          };
          float lo = 0.0f, hi = std::fabs(x) * t.Linear(ControlVoltageStep(V, 0.0f, attack, release));
          while (std::nextafter(lo, hi) < hi) {
            const float mid = 0.5f * (lo + hi);
            if (mid <= lo || mid >= hi) break;
            (residual(mid) > 0.0f ? lo : hi) = mid;
          }
          const float root = std::copysign(0.5f * (lo + hi), x);
          for (float start : {0.0f, std::fabs(reference), 0.5f * std::fabs(reference), 3.0f * std::fabs(x) + 1.0f,
                              -std::fabs(reference)}) {
            float detector = 1.0f;
            const float y = SolveFeedbackOutputFrom(x, attack, release, V, start, &detector);
            ASSERT_EQ(detector, DetectorVoltage(std::fabs(y))) << x << " " << attack << " " << release << " " << V;
            const float scale = std::max(std::fabs(reference), 1e-30f);
            ASSERT_NEAR(y, reference, 0x1p-15f * scale) << x << " " << attack << " " << release << " " << V << " "
                                                         << start;
            ASSERT_NEAR(y, root, 0x1p-18f * scale + 1e-30f) << x << " " << attack << " " << release << " " << V;
            ++checked;
          }
          EXPECT_NEAR(reference, root, 0x1p-14f * std::max(std::fabs(root), 1e-30f));
        }
  EXPECT_EQ(checked, 9u * 3 * 3 * 5 * 5);
}

TEST(TubeLimiterTest, CoefficientsAndSilence) {
  Fixture f;
  f.engine.SetFloatParam(kDSPThread, TubeLimiter::kAttack, 0.1f);
  EXPECT_NEAR(f.engine.GetAttackCoeff(), 1.0f - std::exp(-1.0f / 4.41f), 1e-5f);
  f.engine.SetFloatParam(kDSPThread, TubeLimiter::kAttack, 1000.0f);
  EXPECT_NEAR(f.engine.GetAttackCoeff(), 2.27e-5f, 1e-7f);

  Buffers b(2, 2048);
  f.Run(b);
  for (float x : b.data[0]) ASSERT_EQ(x, 0.0f);
  EXPECT_EQ(f.engine.GetControlVoltage(0), 0.0f);
  ASSERT_FALSE(f.gains.empty());
  const float atRest = std::pow(10.0f, (5.0f - ReferenceLevelDb()) / 20.0f);
  for (float g : f.gains) ASSERT_NEAR(g, atRest, 1e-4f);
  EXPECT_NEAR(atRest, 1.041f, 0.002f);
}

TEST(TubeLimiterTest, NonFiniteInputActsAsZero) {
  Fixture f;
  Buffers b(2, 256);
  b.data[0][10] = std::numeric_limits<float>::quiet_NaN();
  b.data[0][20] = std::numeric_limits<float>::infinity();
  b.data[0][30] = -std::numeric_limits<float>::infinity();
  f.Run(b);
  for (float x : b.data[0]) ASSERT_EQ(x, 0.0f);
}

TEST(TubeLimiterTest, DryOnlyPassesTheThresholdGain) {
  Fixture f;
  f.engine.SetBoolParam(kDSPThread, TubeLimiter::kPostLimiter, false);
  f.engine.SetFloatParam(kDSPThread, TubeLimiter::kWetAmount, 0.0f);
  f.engine.SetFloatParam(kDSPThread, TubeLimiter::kDryAmount, 100.0f);
  f.engine.SetFloatParam(kDSPThread, TubeLimiter::kThreshold, -12.0f);
  f.engine.SetFloatParam(kDSPThread, TubeLimiter::kMargin, -20.0f);  // no effect without the post limiter
  Buffers b(2, 1024);
  FillSine(b, 0.5f, 440.0f);
  const std::vector<float> in = b.data[0];
  f.Run(b);
  const float g = std::pow(10.0f, 12.0f / 20.0f);
  for (size_t n = 0; n < in.size(); ++n) ASSERT_NEAR(b.data[0][n], in[n] * g, 1e-5f);
}

TEST(TubeLimiterTest, LatencyFollowsPostLimiterAndTruePeak) {
  Fixture f;
  const unsigned plain = f.engine.GetLatency(kDSPThread);
  EXPECT_GT(plain, 0u);
  f.engine.SetBoolParam(kDSPThread, TubeLimiter::kTruePeak, true);
  EXPECT_GT(f.engine.GetLatency(kDSPThread), plain);
  EXPECT_EQ(f.engine.GetLatency(kDSPThread), f.engine.GetMaxLatency());
  f.host.notifications.clear();
  f.engine.SetBoolParam(kDSPThread, TubeLimiter::kPostLimiter, false);
  EXPECT_EQ(f.engine.GetLatency(kDSPThread), 0u);
  EXPECT_FALSE(f.host.notifications.empty());
}

// The latency reported with and without true peaks is the delay of the
// engine's output: a small impulse comes out that many samples later.
TEST(TubeLimiterTest, ReportedLatencyIsTheDelay) {
  for (bool truePeak : {false, true}) {
    Fixture f;
    f.engine.SetBoolParam(kDSPThread, TubeLimiter::kDigitalGain, true);
    f.engine.SetBoolParam(kDSPThread, TubeLimiter::kTruePeak, truePeak);
    Buffers b(2, 4096);
    for (auto& ch : b.data) ch[100] = 0.01f;
    f.Run(b);
    const auto& y = b.data[0];
    const size_t at = size_t(std::max_element(y.begin(), y.end()) - y.begin());
    EXPECT_EQ(at, 100u + f.engine.GetLatency(kDSPThread)) << "true peak " << truePeak;
  }
}

// Largest magnitude of x read at 8 points per sample by the interpolation
// the post limiter detects true peaks with (256 taps in the first of three
// doublings).
static float InterpolatedPeak(const std::vector<float>& x) {
  DSP::TruePeakInterpolator interpolator;
  interpolator.Init(1, 8, 256, 5.0f, 256);
  std::vector<float> in = x;
  in.resize(x.size() + interpolator.Delay() + 1, 0.0f);
  std::vector<float> points(8 * 256);
  float peak = 0.0f;
  for (size_t at = 0; at < in.size(); at += 256) {
    const unsigned n = unsigned(std::min<size_t>(256, in.size() - at));
    interpolator.Process(0, in.data() + at, n, points.data());
    for (unsigned i = 0; i < 8 * n; ++i) peak = std::max(peak, std::fabs(points[i]));
  }
  return peak;
}

// With "True Peak" on, the output read between its samples as the post
// limiter reads its input stays at the ceiling, also where the gain has to
// fall fast: binary noise that turns into noise 20 dB louder. The post
// limiter's gain moves within the span that forms each peak, so its own
// output can pass the peaks it detected; nothing allocates meanwhile.
TEST(TubeLimiterTest, TruePeakHeldWhereTheGainFallsFast) {
  Fixture f;
  f.engine.SetFloatParam(kDSPThread, TubeLimiter::kThreshold, -12.0f);
  f.engine.SetBoolParam(kDSPThread, TubeLimiter::kDigitalGain, true);
  f.engine.SetBoolParam(kDSPThread, TubeLimiter::kTruePeak, true);
  Buffers quiet(2, 512);
  f.Run(quiet);  // the gain report's own buffer takes its size
  const size_t part = size_t(0.2 * kRate);
  Buffers b(2, 3 * part);
  const auto binary = PeakMeasures::Make(PeakMeasures::TestSignal::kBinaryNoise, kRate, part);
  const auto loud = PeakMeasures::Make(PeakMeasures::TestSignal::kLoudNoise, kRate, part);
  for (unsigned c = 0; c < 2; ++c) {
    std::copy(binary[c].begin(), binary[c].end(), b.data[c].begin());
    std::copy(loud[c].begin(), loud[c].end(), b.data[c].begin() + long(part));
  }
  HeapCounter::Begin();
  f.Run(b);
  EXPECT_EQ(HeapCounter::End(), 0u);
  EXPECT_EQ(f.host.heapFallbacks, 0);
  EXPECT_EQ(f.engine.GetPostLimiterClipCount(), 0u);
  const float ceilingDb = -0.01f;
  for (unsigned c = 0; c < 2; ++c) {
    const float peakDb = 20.0f * std::log10(InterpolatedPeak(b.data[c]));
    EXPECT_LE(peakDb, ceilingDb + 1e-3f) << "channel " << c;
    EXPECT_GT(peakDb, ceilingDb - 0.5f) << "channel " << c;
  }
}

TEST(TubeLimiterTest, CompressesLoudSignalsMoreThanQuietOnes) {
  // Table mode without post limiter: the gain drops as the level rises
  // above the threshold, and the reported gain follows.
  double previousGain = 1e9;
  for (float amplitude : {0.05f, 0.5f, 1.0f}) {
    Fixture f;
    f.engine.SetBoolParam(kDSPThread, TubeLimiter::kPostLimiter, false);
    f.engine.SetBoolParam(kDSPThread, TubeLimiter::kDigitalGain, true);
    f.engine.SetFloatParam(kDSPThread, TubeLimiter::kThreshold, -20.0f);
    f.engine.SetFloatParam(kDSPThread, TubeLimiter::kAttack, 2.0f);
    f.engine.SetFloatParam(kDSPThread, TubeLimiter::kRelease, 300.0f);
    Buffers b(2, 22050);
    FillSine(b, amplitude, 500.0f);
    f.Run(b);
    const double gain = Rms(b.data[0], 11025) / (amplitude / std::sqrt(2.0));
    EXPECT_LT(gain, previousGain) << amplitude;
    previousGain = gain;
    for (float x : b.data[0]) ASSERT_TRUE(std::isfinite(x));
  }
}

TEST(TubeLimiterTest, PostLimiterHoldsTheCeilingAndMarginScales) {
  for (float margin : {0.0f, -20.0f}) {
    Fixture f;
    f.engine.SetFloatParam(kDSPThread, TubeLimiter::kThreshold, -30.0f);
    f.engine.SetFloatParam(kDSPThread, TubeLimiter::kMargin, margin);
    f.engine.SetBoolParam(kDSPThread, TubeLimiter::kDigitalGain, true);
    Buffers b(2, 8192);
    FillSine(b, 1.0f, 300.0f);
    f.Run(b);
    const float ceiling = std::pow(10.0f, (margin - 0.01f) / 20.0f);
    float peak = 0.0f;
    for (float x : b.data[0]) peak = std::max(peak, std::fabs(x));
    EXPECT_LE(peak, ceiling * 1.001f) << margin;
    EXPECT_GT(peak, ceiling * 0.5f) << margin;
  }
}

TEST(TubeLimiterTest, CircuitModeStaysFiniteAndProcessesWithoutAllocation) {
  Fixture f;
  f.engine.SetFloatParam(kDSPThread, TubeLimiter::kThreshold, -40.0f);
  Buffers b(2, 512);
  FillSine(b, 1.0f, 1000.0f);
  f.Run(b);  // warm-up
  FillSine(b, 1.0f, 1000.0f, 512);
  HeapCounter::Begin();
  f.Run(b);
  EXPECT_EQ(HeapCounter::End(), 0u);
  for (float x : b.data[0]) ASSERT_TRUE(std::isfinite(x));
  EXPECT_EQ(f.host.heapFallbacks, 0);
}

TEST(TubeLimiterTest, CircuitAndTableAgreeAtLowLevel) {
  double rms[2];
  for (int mode = 0; mode < 2; ++mode) {
    Fixture f;
    f.engine.SetBoolParam(kDSPThread, TubeLimiter::kPostLimiter, false);
    f.engine.SetBoolParam(kDSPThread, TubeLimiter::kDigitalGain, mode == 1);
    Buffers b(2, 8820);
    FillSine(b, 0.01f, 1000.0f);
    f.Run(b);
    rms[mode] = Rms(b.data[0], 4410);
  }
  EXPECT_NEAR(20.0 * std::log10(rms[0] / rms[1]), 0.0, 0.1);
  // At rest the wet path's gain is 10^((5 - reference - threshold) / 20).
  EXPECT_NEAR(20.0 * std::log10(rms[1] / (0.01 / std::sqrt(2.0))), 5.0 - ReferenceLevelDb(), 0.05);
}

// The compressor's block loop against its plain per-sample form: the float
// root of the feedback equation by bisection to adjacent floats, the
// detector's control-voltage step, then the table's gain or the tube stage,
// and the dry and wet mix; for 1, 2, 3 and 6 channels (pairs of channels run
// side by side, an odd one alone) in blocks of 512, 37 and 1 frames. Outputs
// (1e-5 through the tube stage) and channel 0's gain row stay within 1e-6 of
// the plain form, relative to the sample or to -60 dBFS under that, and the
// block size changes no bit.
TEST(TubeLimiterTest, CompressorFollowsThePlainPerSampleForm) {
  const TubeGainTable& t = TubeGainTable::Get();
  const unsigned frames = 1000;
  const auto input = [&](unsigned c) {
    std::mt19937 gen(17 + c);
    std::uniform_real_distribution<float> d(-1.0f, 1.0f);
    std::vector<float> x(frames);
    const float loud = 0.4f + 0.1f * float(c);
    for (unsigned n = 0; n < frames; ++n) {
      if (n < 400)
        x[n] = loud * d(gen);
      else if (n < 450)
        x[n] = 0.0f;
      else if (n < 700)
        x[n] = 0.3f * float(std::sin(0.05 * double(n + 7 * c)));
      else
        x[n] = 0.01f * d(gen);
    }
    return x;
  };
  for (bool digital : {true, false})
    for (unsigned channels : {1u, 2u, 3u, 6u}) {
      std::vector<std::vector<float>> first;
      std::vector<float> firstGains;
      for (unsigned block : {512u, 37u, 1u}) {
        TestHost host(512);
        TubeLimiter e(&host, kRate, ChannelConfigForChannelCount(channels));
        ASSERT_EQ(e.GetNumChannels(), channels);
        e.SetFloatParam(kDSPThread, TubeLimiter::kThreshold, -20.0f);
        e.SetBoolParam(kDSPThread, TubeLimiter::kPostLimiter, false);
        e.SetBoolParam(kDSPThread, TubeLimiter::kDigitalGain, digital);
        e.SetFloatParam(kDSPThread, TubeLimiter::kDryAmount, 25.0f);
        e.SetFloatParam(kDSPThread, TubeLimiter::kRelease, 50.0f);
        std::vector<float> gains;
        e.SetGainReductionCallback([&](unsigned n, const float* g) { gains.insert(gains.end(), g, g + n); });
        Buffers b(channels, frames);
        for (unsigned c = 0; c < channels; ++c) b.data[c] = input(c);
        for (unsigned at = 0; at < frames; at += block) {
          std::vector<float*> ptrs;
          for (auto& ch : b.data) ptrs.push_back(ch.data() + at);
          host.ProcessBlock(e, std::min(block, frames - at), ptrs.data());
        }
        ASSERT_EQ(gains.size(), frames);
        if (block != 512u) {
          for (unsigned c = 0; c < channels; ++c)
            for (unsigned n = 0; n < frames; ++n) ASSERT_EQ(b.data[c][n], first[c][n]) << channels << " " << block;
          EXPECT_EQ(gains, firstGains);
          continue;
        }
        first = b.data;
        firstGains = gains;
        const float drive = e.GetDrive(), attack = e.GetAttackCoeff(), release = e.GetReleaseCoeff();
        const double dry = std::pow(10.0, 20.0 / 20.0) * 0.25, wet = std::pow(10.0, -ReferenceLevelDb() / 20.0);
        double worst = 0.0, worstGain = 0.0;
        for (unsigned c = 0; c < channels; ++c) {
          const std::vector<float> in = input(c);
          TubeStage stage(kRate);
          float V = 0.0f;
          for (unsigned n = 0; n < frames; ++n) {
            const float x = in[n] * drive, X = std::fabs(x);
            const auto residual = [&](float y) {
              return X * t.Linear(ControlVoltageStep(V, DetectorVoltage(y), attack, release)) - y;
            };
            float lo = 0.0f, hi = X * t.Linear(ControlVoltageStep(V, 0.0f, attack, release));
            if (residual(hi) >= 0.0f) lo = hi;
            while (std::nextafter(lo, hi) < hi) {
              const float mid = 0.5f * (lo + hi);
              if (mid <= lo || mid >= hi) break;
              (residual(mid) > 0.0f ? lo : hi) = mid;
            }
            const float y = 0.5f * (lo + hi);
            V = ControlVoltageStep(V, DetectorVoltage(y), attack, release);
            const double g = t.Db(V);
            const double w = digital ? double(x) * std::pow(10.0, g / 20.0) : stage.Process(V, x);
            const double out = double(in[n]) * dry + w * wet;
            worst = std::max(worst, std::fabs(b.data[c][n] - out) / std::max(std::fabs(out), 1e-3));
            if (c == 0) {
              const double gain = std::pow(10.0, (e.GetMeterOffset() + g) / 20.0);
              worstGain = std::max(worstGain, std::fabs(gains[n] - gain) / gain);
            }
          }
        }
        // The tube stage stops its current iteration at 1e-6 A, so a control
        // voltage a rounding away may end on the neighbouring iterate.
        EXPECT_LE(worst, digital ? 1e-6 : 1e-5) << digital << " " << channels;
        EXPECT_LE(worstGain, 1e-6) << digital << " " << channels;
      }
    }
}

// The block conversion against the scalar one over -400 to +40 dB in steps
// of about 2^-10 dB and at the edges: equal but on a midpoint's rounding,
// where one float apart.
TEST(TubeLimiterTest, BlockDbToGainsMatchTheScalarConversion) {
  std::vector<float> db;
  for (double x = -400.5; x <= 40.0; x += 0.0009765625 * 1.0001) db.push_back(float(x));
  for (float x : {-400.0f, -400.00003f, -399.99997f, 0.0f, -0.0f, 1e-30f, -1e-30f, 40.0f, 3000.0f, -3000.0f,
                  std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                  std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::max(),
                  -std::numeric_limits<float>::max()})
    db.push_back(x);
  std::vector<float> got(db.size());
  size_t differing = 0;
  for (size_t at = 0; at < db.size();) {  // calls of 1 to 9 values
    const unsigned n = unsigned(std::min<size_t>(1 + at % 9, db.size() - at));
    DSP::Shared::TubeLimiter::DbToGains(n, db.data() + at, got.data() + at);
    at += n;
  }
  for (size_t i = 0; i < db.size(); ++i) {
    const float want = db[i] < -400.0f ? 0.0f : float(std::exp(double(db[i]) * 0.11512925464970228420));
    if (std::isnan(want)) {
      ASSERT_TRUE(std::isnan(got[i])) << db[i];
      continue;
    }
    if (got[i] == want) continue;
    ++differing;
    ASSERT_EQ(std::fabs(got[i] - want), std::fabs(std::nextafter(want, 0.0f) - want)) << db[i];
  }
  EXPECT_LE(differing, db.size() / 100000) << differing << " of " << db.size();
  RecordProperty("differing", testing::PrintToString(differing));
  std::vector<float> inPlace(db.begin(), db.begin() + 7);
  DSP::Shared::TubeLimiter::DbToGains(7, inPlace.data(), inPlace.data());
  for (size_t i = 0; i < 7; ++i) EXPECT_EQ(inPlace[i], got[i]);
}

// Runs of one level, as a resting or slowly releasing voltage gives them,
// take a run's gain once: every value still has the bits of its own
// conversion, whatever its neighbours, across calls of any length and in
// place. The runs differ in a lane anywhere in eight, in the sign of a zero
// and in a NaN's payload. The same for the table's levels of voltages that
// share an index for long runs, or differ in a lane.
TEST(TubeLimiterTest, RowsOfRepeatedValuesMatchEachAlone) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  float otherNan;
  const uint32_t payload = 0x7fc00123u;
  std::memcpy(&otherNan, &payload, sizeof otherNan);
  const float levels[] = {-6.0f, -6.0f, -5.9999995f, 0.0f, -0.0f, nan, otherNan, -400.0f, -400.00003f, 12.5f};
  std::vector<float> db;
  uint32_t seed = 3;
  for (int r = 0; r < 400; ++r) {
    seed = seed * 1664525u + 1013904223u;
    const float level = levels[(seed >> 8) % 10];
    const unsigned length = 1 + (seed >> 20) % 40;
    db.insert(db.end(), length, level);
    // Now and then one value apart inside a run.
    if ((seed >> 16) % 5 == 0) db[db.size() - 1 - (seed >> 24) % length] = levels[(seed >> 12) % 10];
  }
  const auto bitsOf = [](float x) {
    uint32_t b;
    std::memcpy(&b, &x, sizeof b);
    return b;
  };
  std::vector<float> alone(db.size()), blocks(db.size()), inPlace = db;
  for (size_t i = 0; i < db.size(); ++i) DSP::Shared::TubeLimiter::DbToGains(1, &db[i], &alone[i]);
  const unsigned calls[] = {512, 64, 9, 24, 1, 100};
  for (size_t at = 0, k = 0; at < db.size(); ++k) {
    const unsigned n = unsigned(std::min<size_t>(calls[k % 6], db.size() - at));
    DSP::Shared::TubeLimiter::DbToGains(n, db.data() + at, blocks.data() + at);
    DSP::Shared::TubeLimiter::DbToGains(n, inPlace.data() + at, inPlace.data() + at);
    at += n;
  }
  for (size_t i = 0; i < db.size(); ++i) {
    ASSERT_EQ(bitsOf(blocks[i]), bitsOf(alone[i])) << i << ": " << db[i];
    ASSERT_EQ(bitsOf(inPlace[i]), bitsOf(alone[i])) << i << ": " << db[i];
  }

  // A release towards 0 V from several voltages, as the detector's steps
  // give it (neighbours a few ulps apart share an index), with a jump now
  // and then, in rows of the lengths the limiter uses and shorter.
  const DSP::Shared::TubeLimiter::TubeGainTable& table = DSP::Shared::TubeLimiter::TubeGainTable::Get();
  std::vector<float> voltages;
  for (float start : {-0.02f, -3.0f, -1e-3f, -1e-6f, -79.99f, 0.0f}) {
    float v = start;
    for (int i = 0; i < 700; ++i) {
      voltages.push_back(v);
      v = v - 2e-5f * v;
      seed = seed * 1664525u + 1013904223u;
      if ((seed >> 8) % 97 == 0) v = -float((seed >> 12) % 4000) * 1e-5f;
    }
  }
  std::vector<float> rows(voltages.size());
  const unsigned lengths[] = {64, 64, 5, 64, 33, 3};
  for (size_t at = 0, k = 0; at < voltages.size(); ++k) {
    const unsigned n = unsigned(std::min<size_t>(lengths[k % 6], voltages.size() - at));
    table.DbRow(n, voltages.data() + at, rows.data() + at);
    at += n;
  }
  size_t repeated = 0;
  for (size_t i = 0; i < voltages.size(); ++i) {
    ASSERT_EQ(bitsOf(rows[i]), bitsOf(table.Db(voltages[i]))) << i << ": " << voltages[i];
    repeated += i > 0 && voltages[i] != voltages[i - 1] && rows[i] == rows[i - 1];
  }
  EXPECT_GT(repeated, voltages.size() / 4);
}
