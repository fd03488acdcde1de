#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "ModulesTestSupport.h"
#include "dsp/modules/VintageDynamics.h"

using namespace DSP;
using DSP::Shared::VintageDynamics::VintageDynamics;
using ModulesTest::Buffers;
using ModulesTest::HeapCounter;
using ModulesTest::TestHost;

namespace {

const float kRate = 48000.0f;

// Reaches the block hook directly, as a host does for an empty block.
struct ExposedDynamics : VintageDynamics {
  using VintageDynamics::VintageDynamics;
  void RunBlock(unsigned frames, float** channels) { ProcessDSP(frames, channels); }
};

struct Compressor {
  explicit Compressor(float rate = kRate) : engine(&host, rate, ChannelConfig(1)), rate(rate) {
    engine.SetGainReductionCallback([this](unsigned n, const float* g) {
      ++calls;
      lastFrames = n;
      gains.assign(g, g + n);
    });
  }
  void Set(unsigned index, float v) { engine.SetFloatParam(kDSPThread, index, v); }
  void Set(unsigned index, bool v) { engine.SetBoolParam(kDSPThread, index, v); }
  // A sine on the left channel (and the right when `both`) in blocks of 480.
  void Run(Buffers& b, double amplitude, double hz, bool both = true) {
    const unsigned frames = unsigned(b.data[0].size());
    for (unsigned n = 0; n < frames; ++n) {
      const float v = float(amplitude * std::sin(2.0 * M_PI * hz * double(position + n) / rate));
      b.data[0][n] = v;
      b.data[1][n] = both ? v : 0.0f;
    }
    position += frames;
    for (unsigned at = 0; at < frames; at += 480) {
      float* p[2] = {b.data[0].data() + at, b.data[1].data() + at};
      host.ProcessBlock(engine, std::min(480u, frames - at), p);
    }
  }
  TestHost host{1024};
  ExposedDynamics engine;
  float rate;
  unsigned position = 0;
  int calls = 0;
  unsigned lastFrames = 0;
  std::vector<float> gains;
};

double PeakDb(const std::vector<float>& x, size_t from) {
  float p = 0.0f;
  for (size_t n = from; n < x.size(); ++n) p = std::max(p, std::fabs(x[n]));
  return 20.0 * std::log10(p);
}

}  // namespace

TEST(VintageDynamicsTest, GainComputerKneeAndSilence) {
  EXPECT_DOUBLE_EQ(VintageDynamics::ComputeGain(1.0, -20.0, 1.0, 1.0), 1.0);
  EXPECT_DOUBLE_EQ(VintageDynamics::ComputeGain(0.0, -20.0, 4.0, 1.0), 1.0);
  // Far above a sharp knee: (1 - ratio) dB per dB over the threshold.
  EXPECT_NEAR(20.0 * std::log10(VintageDynamics::ComputeGain(1.0, -20.0, 4.0, 18.55)), -60.0, 0.01);
  // At the threshold a soft knee already reduces by (ratio - 1) ln 2 / k dB.
  EXPECT_NEAR(20.0 * std::log10(VintageDynamics::ComputeGain(0.1, -20.0, 3.0, 0.125)), -2.0 * std::log(2.0) / 0.125,
              1e-9);
  EXPECT_NEAR(VintageDynamics::KneeFromSoftKnee(0.0), 18.55, 0.01);
  EXPECT_NEAR(VintageDynamics::KneeFromSoftKnee(100.0), 0.125, 1e-12);
  // The curve against its formula in long double: 10^(dB / 20) of the
  // softplus over the threshold, over levels from -100 to +20 dB, sharp and
  // soft knees, ratios up to 20.
  for (double knee : {0.125, 1.52, 18.55})
    for (double ratio : {1.5, 4.0, 20.0})
      for (double levelDb = -100.0; levelDb <= 20.0; levelDb += 0.7) {
        const long double u = knee * (levelDb - (-24.0L));
        const long double softplus = std::max(u, 0.0L) + std::log1p(std::exp(-std::fabs(u)));
        const long double expected = std::pow(10.0L, (1.0L - ratio) * softplus / knee / 20.0L);
        const double got = VintageDynamics::ComputeGain(std::pow(10.0, levelDb / 20.0), -24.0, ratio, knee);
        ASSERT_NEAR(got / double(expected), 1.0, 1e-13) << knee << " " << ratio << " " << levelDb;
      }
}

TEST(VintageDynamicsTest, RatioOneAndSilenceLeaveTheSignal) {
  Compressor c;
  c.Set(VintageDynamics::kRatio, 1.0f);
  Buffers b(2, 4800);
  c.Run(b, 0.9, 1000.0);
  for (unsigned n = 0; n < 4800; ++n) {
    const float in = float(0.9 * std::sin(2.0 * M_PI * 1000.0 * n / kRate));
    ASSERT_NEAR(b.data[0][n], in, 3e-7f) << n;
  }
  for (float g : c.gains) ASSERT_EQ(g, 1.0f);

  Compressor quiet;
  Buffers s(2, 960);
  quiet.Run(s, 0.0, 100.0);
  for (float g : quiet.gains) ASSERT_EQ(g, 1.0f);
  for (float x : s.data[0]) ASSERT_LT(std::fabs(x), 1e-9f);
}

TEST(VintageDynamicsTest, SteadyLevelRisesOneOverRatioAboveThreshold) {
  double out[2];
  const double levels[2] = {-10.0, 0.0};
  for (int i = 0; i < 2; ++i) {
    Compressor c;
    c.Set(VintageDynamics::kThreshold, -40.0f);
    c.Set(VintageDynamics::kRatio, 4.0f);
    c.Set(VintageDynamics::kSoftKnee, 0.0f);
    c.Set(VintageDynamics::kSidechainHighpassFrequency, 10.0f);
    c.Set(VintageDynamics::kLongRelease, 2000.0f);
    Buffers b(2, 96000);
    c.Run(b, std::pow(10.0, levels[i] / 20.0), 1000.0);
    out[i] = PeakDb(b.data[0], 72000);
    for (float x : b.data[0]) ASSERT_TRUE(std::isfinite(x));
  }
  EXPECT_NEAR(out[1] - out[0], 10.0 / 4.0, 0.5);
  EXPECT_LT(out[1], -10.0);
}

// A tone over the threshold: its excess over the detector ends every half
// period, where the drive's solution is 0. The solves land there by Newton
// steps; bisecting toward 0 would take some fifteen evaluations each.
TEST(VintageDynamicsTest, SolvesFindTheEndOfTheExcessWithoutBisecting) {
  for (double amplitude : {0.3, 0.56, 1.0}) {
    Compressor c;
    Buffers b(2, 48000);
    c.Run(b, amplitude, 1000.0);
    EXPECT_EQ(c.engine.GetSolveBisections(), 0u) << amplitude;
    EXPECT_LT(double(c.engine.GetSolveEvaluations()) / 48000.0, 1.5) << amplitude;
  }
}

// What the block derives once from settled smoothers gives the bits of
// blocks of one frame, while parameters glide and after they settle.
TEST(VintageDynamicsTest, BlockLengthDoesNotChangeTheOutput) {
  std::vector<std::vector<float>> out;
  for (unsigned block : {480u, 1u}) {
    Compressor c;
    c.Set(VintageDynamics::kSidechainBellGain, 6.0f);
    c.Set(VintageDynamics::kSidechainHighShelfGain, -3.0f);
    Buffers b(2, 4 * 4800);
    unsigned seed = 3;
    for (unsigned n = 0; n < 4 * 4800; ++n) {
      seed = seed * 1664525u + 1013904223u;
      b.data[0][n] = (float(seed >> 8) / 8388608.0f - 1.0f) * (n % 2400 < 300 ? 0.9f : 0.2f);
      b.data[1][n] = 0.5f * b.data[0][n];
    }
    for (unsigned at = 0; at < 4 * 4800; at += block) {
      if (at == 4800) c.Set(VintageDynamics::kThreshold, -25.0f);
      if (at == 9600) c.Set(VintageDynamics::kSidechainBellFrequency, 2000.0f);
      if (at == 14400) c.Set(VintageDynamics::kSoftKnee, 10.0f);
      float* p[2] = {b.data[0].data() + at, b.data[1].data() + at};
      c.host.ProcessBlock(c.engine, block, p);
    }
    out.push_back(b.data[0]);
  }
  for (size_t n = 0; n < out[0].size(); ++n) ASSERT_EQ(out[0][n], out[1][n]) << n;
}

TEST(VintageDynamicsTest, HighpassOffIsImmediateOtherValuesGlide) {
  Compressor c;
  Buffers b(2, 480);
  c.Run(b, 0.1, 100.0);
  c.Set(VintageDynamics::kSidechainHighpassFrequency, 10.0f);
  EXPECT_EQ(c.engine.GetHighpassCoefficient(false), 0.0);
  c.Set(VintageDynamics::kSidechainHighpassFrequency, 200.0f);
  EXPECT_EQ(c.engine.GetHighpassCoefficient(false), 0.0);
  const double target = std::tan(M_PI * 200.0 / kRate);
  EXPECT_NEAR(c.engine.GetHighpassCoefficient(true), target, 1e-12);
  c.Run(b, 0.1, 100.0);  // 10 ms of a 50 ms glide
  EXPECT_GT(c.engine.GetHighpassCoefficient(false), 0.0);
  EXPECT_LT(c.engine.GetHighpassCoefficient(false), target * 0.3);

  // Before the first sample a value applies at once.
  Compressor fresh;
  fresh.Set(VintageDynamics::kSidechainHighpassFrequency, 200.0f);
  EXPECT_NEAR(fresh.engine.GetHighpassCoefficient(false), target, 1e-12);
}

TEST(VintageDynamicsTest, FrequenciesAboveTheLimitActAsTheLimit) {
  const float rate = 22050.0f;
  Compressor a(rate), b(rate);
  for (Compressor* c : {&a, &b}) {
    c->Set(VintageDynamics::kThreshold, -30.0f);
    c->Set(VintageDynamics::kSidechainBellGain, 12.0f);
  }
  a.Set(VintageDynamics::kSidechainBellFrequency, 11000.0f);
  b.Set(VintageDynamics::kSidechainBellFrequency, 12000.0f);
  Buffers x(2, 2205), y(2, 2205);
  a.Run(x, 0.5, 5000.0);
  b.Run(y, 0.5, 5000.0);
  EXPECT_EQ(x.data[0], y.data[0]);
}

TEST(VintageDynamicsTest, CompensationStaysInItsBounds) {
  Compressor c;
  c.Set(VintageDynamics::kAutoGainCompensation, true);
  c.Set(VintageDynamics::kThreshold, -60.0f);
  c.Set(VintageDynamics::kRatio, 20.0f);
  Buffers b(2, 48000);
  c.Run(b, 1.0, 500.0);
  EXPECT_GT(c.engine.GetCompensation(), 1.5f);
  EXPECT_LE(c.engine.GetCompensation(), 10.0f);
  EXPECT_FLOAT_EQ(c.engine.GetCompensation(), 10.0f);  // held at the upper bound

  Compressor off;
  off.Set(VintageDynamics::kThreshold, -60.0f);
  off.Run(b, 1.0, 500.0);
  EXPECT_EQ(off.engine.GetCompensation(), 1.0f);
}

TEST(VintageDynamicsTest, SoloSidechainCarriesTheMonoSidechainSignal) {
  Compressor c;
  c.Set(VintageDynamics::kRatio, 1.0f);
  c.Set(VintageDynamics::kSidechainHighpassFrequency, 10.0f);
  c.Set(VintageDynamics::kSoloSidechain, true);
  Buffers b(2, 960);
  c.Run(b, 0.8, 300.0, false);
  for (unsigned n = 0; n < 960; ++n) {
    const float mean = float(0.4 * std::sin(2.0 * M_PI * 300.0 * n / kRate));
    ASSERT_NEAR(b.data[0][n], mean, 1e-5f);
    ASSERT_NEAR(b.data[1][n], mean, 1e-5f);
  }
}

TEST(VintageDynamicsTest, ZeroFramesChangeNothingButReport) {
  Compressor a, b;
  float* none[2] = {nullptr, nullptr};
  b.engine.RunBlock(0, none);
  EXPECT_EQ(b.calls, 1);
  EXPECT_EQ(b.lastFrames, 0u);
  Buffers x(2, 960), y(2, 960);
  a.Run(x, 0.7, 440.0);
  b.Run(y, 0.7, 440.0);
  EXPECT_EQ(x.data[0], y.data[0]);
}

TEST(VintageDynamicsTest, ProcessesWithoutAllocation) {
  Compressor c;
  Buffers b(2, 960);
  c.engine.SetGainReductionCallback(VintageDynamics::GainReductionCallback());
  c.Run(b, 0.7, 440.0);
  HeapCounter::Begin();
  c.Run(b, 0.7, 440.0);
  EXPECT_EQ(HeapCounter::End(), 0u);
  EXPECT_EQ(c.host.heapFallbacks, 0);
}
