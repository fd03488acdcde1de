#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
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

namespace {

// The loop written out plainly, one sample at a time with settled
// parameters: the side-chain cascade (high-pass, shelf, bell) in its
// zero-delay form, the two-branch detector and the soft-knee gain computer,
// the drive found by false position inside its bracket. It shares nothing
// with the engine's solve but the equations.
struct PlainLoop {
  struct Settings {
    double threshold, ratio, softKnee, attack, release, longRelease, highpass, shelfFrequency, shelfGain,
        bellFrequency, bellGain, bellQ;
  };
  PlainLoop(const Settings& s, double fs) : set(s) {
    auto coef = [fs](double ms) { return 1.0 - std::exp(-1.0 / (ms / 1000.0 * fs)); };
    auto warp = [fs](double f) { return std::tan(M_PI * std::min(f, 0.49 * fs) / fs); };
    knee = VintageDynamics::KneeFromSoftKnee(s.softKnee);
    attackFast = coef(s.attack);
    attackSlow = coef(s.attack * 14.468085289001465);
    releaseFast = coef(s.release);
    releaseSlow = coef(s.longRelease);
    aHp = s.highpass <= 10.0 ? 0.0 : warp(s.highpass);
    cShelf = std::pow(10.0, s.shelfGain / 10.0);
    eShelf = warp(s.shelfFrequency) * std::pow(10.0, s.shelfGain / 20.0);
    gBell = warp(s.bellFrequency);
    aBell = std::pow(10.0, s.bellGain / 40.0);
  }
  double Gain(double level) const {
    const double db = level < 1e-20 ? -400.0 : 20.0 * std::log10(level);
    const double u = knee * (db - set.threshold);
    const double softplus = std::max(u, 0.0) + std::log1p(std::exp(-std::fabs(u)));
    return std::pow(10.0, (1.0 - set.ratio) * softplus / knee / 20.0);
  }
  // The cascade's output for x; the states advance when `step`.
  double Filter(double x, bool step) {
    const double v = (x - hp) * aHp / (1.0 + aHp), low = v + hp, hpOut = x - low;
    const double vs = (hpOut - shelf) * eShelf / (1.0 + eShelf), lowShelf = vs + shelf;
    const double shelfOut = lowShelf + cShelf * (hpOut - lowShelf);
    const double k = 1.0 / set.bellQ;
    const double hb = (shelfOut - (k + gBell) * bell1 - bell2) / (1.0 + gBell * k + gBell * gBell);
    const double bp = gBell * hb + bell1, lp = gBell * bp + bell2;
    if (step) {
      hp = low + v;
      shelf = lowShelf + vs;
      bell1 = gBell * hb + bp;
      bell2 = gBell * bp + lp;
    }
    return shelfOut + (aBell - 1.0) * k * bp;
  }
  // One sample of side-chain input x: the gain.
  double Step(double x) {
    const double fastDen = 1.0 + releaseFast, slowDen = 1.0 + releaseSlow;
    const double S = fast / fastDen + slow / slowDen, F = attackFast / fastDen + attackSlow / slowDen;
    auto residual = [&](double M) {
      const double V = S + F * M;
      return std::max(std::fabs(Filter(x * Gain(V), false)) - V, 0.0) - M;
    };
    double M = 0.0;
    double lo = 0.0, flo = residual(0.0);
    if (flo > 0.0) {
      double hi = flo, fhi = residual(hi);
      for (int i = 0; i < 200 && hi - lo > 1e-15 * hi && fhi != 0.0; ++i) {
        M = hi - fhi * (hi - lo) / (fhi - flo);
        const double f = residual(M);
        if (f > 0.0) {
          lo = M;
          flo = f;
          fhi *= 0.5;  // Illinois
        } else {
          hi = M;
          fhi = f;
          flo *= 0.5;
        }
      }
      M = 0.5 * (lo + hi);
    }
    const double gain = Gain(S + F * M);
    Filter(x * gain, true);
    const double vFast = (fast + attackFast * M) / fastDen, vSlow = (slow + attackSlow * M) / slowDen;
    fast += 2.0 * (attackFast * M - releaseFast * vFast);
    slow += 2.0 * (attackSlow * M - releaseSlow * vSlow);
    return gain;
  }
  Settings set;
  double knee, attackFast, attackSlow, releaseFast, releaseSlow, aHp, cShelf, eShelf, gBell, aBell;
  double hp = 0.0, shelf = 0.0, bell1 = 0.0, bell2 = 0.0, fast = 0.0, slow = 0.0;
};

}  // namespace

// The static curve on steady 1 kHz tones from -60 to 0 dBFS, at the vintage
// compressor module's defaults with its threshold at -32.7 dB and ratios 2
// to 20, against the plain loop: the same gain to 0.05 dB after 3 s, and far
// above the threshold the output rises about 1/ratio dB per dB.
TEST(VintageDynamicsTest, SteadyToneCurveIsThePlainLoops) {
  const double levels[] = {-60.0, -42.0, -36.0, -30.0, -24.0, -18.0, -12.0, -6.0, 0.0};
  const unsigned kLevels = sizeof(levels) / sizeof(levels[0]);
  for (double ratio : {2.0, 4.0, 20.0}) {
    const PlainLoop::Settings settings{-32.7, ratio, 70.0, 24.0, 100.0, 7833.33, 200.0, 6000.0, 0.0, 2000.0, 0.0, 0.3};
    double gainDb[kLevels];
    for (unsigned i = 0; i < kLevels; ++i) {
      SCOPED_TRACE(testing::Message() << "ratio " << ratio << " tone " << levels[i] << " dBFS");
      Compressor c;
      c.Set(VintageDynamics::kThreshold, float(settings.threshold));
      c.Set(VintageDynamics::kRatio, float(ratio));
      c.Set(VintageDynamics::kSoftKnee, float(settings.softKnee));
      c.Set(VintageDynamics::kAttack, float(settings.attack));
      c.Set(VintageDynamics::kRelease, float(settings.release));
      c.Set(VintageDynamics::kLongRelease, float(settings.longRelease));
      c.Set(VintageDynamics::kSidechainHighpassFrequency, float(settings.highpass));
      c.Set(VintageDynamics::kSidechainHighShelfFrequency, float(settings.shelfFrequency));
      c.Set(VintageDynamics::kSidechainBellFrequency, float(settings.bellFrequency));
      c.Set(VintageDynamics::kSidechainBellQ, float(settings.bellQ));
      PlainLoop plain(settings, kRate);
      const double amplitude = std::pow(10.0, levels[i] / 20.0);
      const unsigned frames = unsigned(3 * kRate), from = frames - unsigned(kRate / 2);
      Buffers b(2, frames);
      c.Run(b, amplitude, 1000.0);
      double in = 0.0, out = 0.0, plainOut = 0.0;
      for (unsigned n = 0; n < frames; ++n) {
        const double x = double(float(amplitude * std::sin(2.0 * M_PI * 1000.0 * n / kRate)));
        const double g = plain.Step(x);
        if (n < from) continue;
        in += x * x;
        out += double(b.data[0][n]) * b.data[0][n];
        plainOut += x * g * x * g;
      }
      gainDb[i] = 10.0 * std::log10(out / in);
      EXPECT_NEAR(gainDb[i], 10.0 * std::log10(plainOut / in), 0.05);
    }
    EXPECT_GT(gainDb[0], -0.01) << "ratio " << ratio << ": far below the threshold";
    // From -12 to 0 dBFS, some 25 dB over the threshold.
    const double rise = 12.0 + gainDb[kLevels - 1] - gainDb[kLevels - 3];
    EXPECT_LT(rise, 12.0 * (1.0 / ratio + 0.06)) << "ratio " << ratio;
    EXPECT_GT(rise, 12.0 / ratio) << "ratio " << ratio;
  }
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

namespace {

// The engine at the vintage compressor module's defaults (setting 0) or
// compressing hard with a sharp knee and side-chain shelf and bell, the
// threshold moved half way (setting 1), on half a second of a signal in
// blocks of 512.
Buffers ReferenceRun(unsigned setting, unsigned kind, float rate, bool fourAtOnce = true,
                     uint64_t* takenFourAtOnce = nullptr, uint64_t* unconverged = nullptr, long nudgeAt = -1) {
  TestHost host(1024);
  VintageDynamics e(&host, rate, kChannelConfigStereo);
  e.SetFourAtOnce(fourAtOnce);
  auto set = [&e](unsigned i, float v) { e.SetFloatParam(kDSPThread, i, v); };
  if (setting == 0) {
    set(VintageDynamics::kThreshold, -12.0f);
    set(VintageDynamics::kRatio, 2.4f);
    set(VintageDynamics::kAttack, 24.0f);
    set(VintageDynamics::kRelease, 100.0f);
    set(VintageDynamics::kLongRelease, 7833.33f);
    set(VintageDynamics::kSoftKnee, 70.0f);
    set(VintageDynamics::kSidechainHighpassFrequency, 200.0f);
    set(VintageDynamics::kSidechainBellQ, 0.3f);
    e.SetBoolParam(kDSPThread, VintageDynamics::kAutoGainCompensation, true);
  } else {
    set(VintageDynamics::kThreshold, -36.0f);
    set(VintageDynamics::kRatio, 8.0f);
    set(VintageDynamics::kAttack, 0.5f);
    set(VintageDynamics::kSoftKnee, 14.0f);
    set(VintageDynamics::kSidechainBellGain, 6.0f);
    set(VintageDynamics::kSidechainHighShelfGain, -3.0f);
  }
  const unsigned frames = unsigned(rate / 2);
  Buffers b = ModulesTest::ReferenceSignal(kind, frames, rate);
  // One input sample a float step up.
  if (nudgeAt >= 0) b.data[0][nudgeAt] = std::nextafter(b.data[0][nudgeAt], 2.0f);
  for (unsigned at = 0; at < frames; at += 512) {
    if (setting == 1 && at >= frames / 2 && at < frames / 2 + 512) set(VintageDynamics::kThreshold, -20.0f);
    float* p[2] = {b.data[0].data() + at, b.data[1].data() + at};
    host.ProcessBlock(e, std::min(512u, frames - at), p);
  }
  if (takenFourAtOnce) *takenFourAtOnce = e.GetFourAtOnceSamples();
  if (unconverged) *unconverged = e.GetUnconvergedSolves();
  return b;
}

const unsigned kReferencePoints = 24;

unsigned ReferencePosition(unsigned k, unsigned frames) { return k * (frames / kReferencePoints) + 17 * k + 3; }

}  // namespace

// The output on tones, noise, a hot programme and silence at 44.1 and
// 96 kHz, at the module's defaults and compressing hard, against samples
// recorded from the first version of the solve (the left and right channels
// in turn at spread positions). Its arithmetic may change the output by at
// most 2^-20 of full scale (-120 dB).
TEST(VintageDynamicsTest, OutputStaysWithinABoundOfTheRecordedOutput) {
  struct Row {
    unsigned setting, rate, kind;
    float values[kReferencePoints];
  } rows[] = {
      {0, 0, 0,
       {0x1.b2fbb6p-3, -0x1.757f6p-2, 0x1.c979f2p-6, 0x1.977216p-5, -0x1.e6c388p-3, 0x1.8efd64p-2,
        0x1.56535ep-2, 0x1.1e6e4p-3, -0x1.14535ap-2, -0x1.4ae3bp-2, 0x1.e50c64p-5, -0x1.306f92p-2,
        0x1.d166cep-3, 0x1.6d5ep-3, -0x1.f323a2p-2, 0x1.8951f8p-2, 0x1.3fc982p-1, 0x1.13f6f6p-7,
        -0x1.2a0612p-1, -0x1.84ec54p-2, 0x1.759728p-2, -0x1.8b7082p-3, -0x1.291962p-5, 0x1.241e7ep-2}},
      {0, 0, 1,
       {0x1.112766p-2, -0x1.cae924p-2, 0x1.949408p-7, -0x1.424c92p-1, -0x1.0c5588p-1, 0x1.124d0cp-1,
        0x1.c53214p-2, -0x1.16e33cp-3, -0x1.1ad5bcp-1, -0x1.1d16e2p-1, -0x1.02132ap-6, -0x1.be8fbp-2,
        0x1.8a513ep-4, 0x1.e3144ap-6, 0x1.9e3e0ap-3, -0x1.89aa38p-3, -0x1.5317eep-1, 0x1.30b272p-1,
        -0x1.6ac80ap-3, 0x1.344a64p-1, -0x1.b46f1cp-4, -0x1.00e7fep-4, 0x1.07c506p-1, 0x1.56b87ep-2}},
      {0, 0, 2,
       {0x1.201d04p-2, 0x1.172a16p-1, -0x1.1c84e6p-2, -0x1.08af06p-2, -0x1.fd3a9ep-6, -0x1.6dbae4p-3,
        0x1.880a58p-3, 0x1.0ee79ap-1, -0x1.777ac8p-2, 0x1.01101ap-3, 0x1.52e294p-1, -0x1.1171fap-2,
        -0x1.04fe04p-1, 0x1.4fda54p-1, 0x1.b2635ep-6, -0x1.5ba9ap-4, 0x1.267688p-1, -0x1.f80664p-2,
        -0x1.cc5d0ep-5, 0x1.cb0354p-2, -0x1.0fbcf8p-1, -0x1.d0af8cp-7, 0x1.7bba36p-2, -0x1.7fc452p-2}},
      {0, 0, 3,
       {0x1.b7cdfep-34, -0x1.b7cdfep-33, 0x1.b7cdfep-34, -0x1.b7cdfep-33, -0x1.b7cdfep-34, 0x1.b7cdfep-33,
        -0x1.b7cdfep-34, -0x1.b7cdfep-33, 0x1.b7cdfep-34, -0x1.b7cdfep-33, -0x1.b7cdfep-34, 0x1.b7cdfep-33,
        -0x1.b7cdfep-34, 0x1.b7cdfep-33, 0x1.b7cdfep-34, -0x1.b7cdfep-33, 0x1.b7cdfep-34, 0x1.b7cdfep-33,
        -0x1.b7cdfep-34, 0x1.b7cdfep-33, 0x1.b7cdfep-34, -0x1.b7cdfep-33, 0x1.b7cdfep-34, 0x1.b7cdfep-33}},
      {0, 1, 0,
       {0x1.99321cp-4, 0x1.1be112p-2, 0x1.05684ap-3, 0x1.7037e6p-2, 0x1.14893ep-2, 0x1.91a152p-2,
        0x1.8d84c2p-3, 0x1.743198p-2, 0x1.b4e2bp-2, 0x1.1d24d2p-2, 0x1.f8951ap-3, 0x1.34b66ep-3,
        0x1.1ac9e6p-1, 0x1.b0f3ecp-33, 0x1.208098p-2, -0x1.34a0a8p-3, 0x1.477416p-1, -0x1.1d1712p-2,
        0x1.314f5ap-2, -0x1.744a68p-2, 0x1.5d6f76p-1, -0x1.92e106p-2, 0x1.2dc6e8p-2, -0x1.73fe5p-2}},
      {0, 1, 1,
       {0x1.112766p-2, 0x1.8c2a22p-3, -0x1.4c65f4p-2, -0x1.43e478p-2, -0x1.3a7bbp-2, 0x1.376fap-2,
        -0x1.af8d88p-2, -0x1.b904bcp-3, 0x1.940e86p-2, -0x1.ed496p-3, 0x1.0c03aep-1, 0x1.94640ep-6,
        0x1.92011cp-2, 0x1.29ca8ap-5, -0x1.54c3e4p-1, 0x1.2d5362p-6, 0x1.aed7bcp-2, -0x1.043e58p-1,
        -0x1.80aaa4p-4, -0x1.73ac36p-2, -0x1.1a9ecep-2, -0x1.aea484p-4, -0x1.3df182p-3, -0x1.72c83cp-8}},
      {0, 1, 2,
       {0x1.0cb25p-2, 0x1.7c21bep-1, -0x1.e8ab26p-4, 0x1.ff6feap-2, 0x1.33a85ap+0, -0x1.1f5222p-3,
        -0x1.8ba89ap-2, 0x1.f51d2ap-2, -0x1.b9cd9cp-4, -0x1.3644fcp-1, 0x1.07eaeap-3, -0x1.0c95b8p-4,
        -0x1.1c65f8p-2, -0x1.e717a4p-3, 0x1.1de6cap-3, -0x1.0b2b92p-1, -0x1.70735ap-4, 0x1.144beap-1,
        -0x1.9bdcccp-3, -0x1.2dc03p-3, 0x1.c37338p-1, 0x1.5ee512p-3, -0x1.853a12p-4, 0x1.0686f2p-1}},
      {0, 1, 3,
       {0x1.b7cdfep-34, -0x1.b7cdfep-33, -0x1.b7cdfep-34, -0x1.b7cdfep-33, -0x1.b7cdfep-34, 0x1.b7cdfep-33,
        0x1.b7cdfep-34, 0x1.b7cdfep-33, 0x1.b7cdfep-34, -0x1.b7cdfep-33, -0x1.b7cdfep-34, -0x1.b7cdfep-33,
        -0x1.b7cdfep-34, 0x1.b7cdfep-33, 0x1.b7cdfep-34, 0x1.b7cdfep-33, 0x1.b7cdfep-34, -0x1.b7cdfep-33,
        -0x1.b7cdfep-34, -0x1.b7cdfep-33, -0x1.b7cdfep-34, 0x1.b7cdfep-33, 0x1.b7cdfep-34, 0x1.b7cdfep-33}},
      {1, 0, 0,
       {0x1.8252fep-8, -0x1.4bafc2p-6, 0x1.07c2f4p-9, 0x1.6d24b8p-9, -0x1.fcca28p-7, 0x1.948dd2p-6,
        0x1.4a7e52p-6, 0x1.2f298p-7, -0x1.fab5a4p-7, -0x1.633bb2p-6, 0x1.af55b2p-9, -0x1.2f267p-6,
        0x1.9bda1p-7, 0x1.7d8c0ap-7, -0x1.3132fp-5, 0x1.098cacp-5, 0x1.fbe65p-5, 0x1.21024cp-10,
        -0x1.28838ap-4, -0x1.c648eep-5, 0x1.d0a442p-5, -0x1.fe0e8ap-6, -0x1.c3b6a8p-8, 0x1.a0d2c4p-5}},
      {1, 0, 1,
       {0x1.560c42p-7, -0x1.50913ap-6, 0x1.a20f3cp-11, -0x1.03a2d2p-5, -0x1.fc885cp-6, 0x1.016932p-5,
        0x1.81763cp-6, -0x1.d1cfa4p-8, -0x1.917886p-6, -0x1.e9185ap-6, -0x1.885ap-11, -0x1.884d04p-6,
        0x1.6873ecp-8, 0x1.9e29aap-10, 0x1.c51bc2p-7, -0x1.c3afbep-7, -0x1.e8f114p-5, 0x1.32093p-4,
        -0x1.4db9d4p-6, 0x1.24f988p-4, -0x1.aa2304p-7, -0x1.41dfa2p-7, 0x1.62126p-4, 0x1.e320bp-5}},
      {1, 0, 2,
       {0x1.6dc2dp-7, 0x1.565e08p-6, -0x1.45db56p-7, -0x1.49e9a2p-7, -0x1.1519eap-10, -0x1.a2722p-8,
        0x1.1ab6d2p-7, 0x1.278fdcp-6, -0x1.93ba28p-7, 0x1.638acap-8, 0x1.7456f2p-6, -0x1.28650ap-7,
        -0x1.146726p-6, 0x1.b37932p-6, 0x1.3f425ap-10, -0x1.cb9042p-8, 0x1.1b660ep-5, -0x1.0609fp-5,
        -0x1.8b1df4p-8, 0x1.2750ap-5, -0x1.73594ap-5, -0x1.e8f888p-10, 0x1.3c946ep-5, -0x1.324146p-5}},
      {1, 0, 3,
       {0x1.b7cdfep-34, -0x1.b7cdfep-33, 0x1.b7cdfep-34, -0x1.b7cdfep-33, -0x1.b7cdfep-34, 0x1.b7cdfep-33,
        -0x1.b7cdfep-34, -0x1.b7cdfep-33, 0x1.b7cdfep-34, -0x1.b7cdfep-33, -0x1.b7cdfep-34, 0x1.b7cdfep-33,
        -0x1.b7cdfep-34, 0x1.b7cdfep-33, 0x1.b7cdfep-34, -0x1.b7cdfep-33, 0x1.b7cdfep-34, 0x1.b7cdfep-33,
        -0x1.b7cdfep-34, 0x1.b7cdfep-33, 0x1.b7cdfep-34, -0x1.b7cdfep-33, 0x1.b7cdfep-34, 0x1.b7cdfep-33}},
      {1, 1, 0,
       {0x1.99321cp-4, 0x1.27b006p-6, 0x1.118768p-7, 0x1.5752bap-6, 0x1.2e227p-6, 0x1.7dc1ecp-6,
        0x1.86b974p-7, 0x1.5e1612p-6, 0x1.80a57ep-6, 0x1.fe7c6ap-7, 0x1.db85e8p-7, 0x1.27f798p-7,
        0x1.de4f02p-6, 0x1.d9ae72p-37, 0x1.78f1aap-6, -0x1.f9975cp-7, 0x1.e0cdecp-5, -0x1.0f5d5ep-5,
        0x1.32019ap-5, -0x1.c4152ap-5, 0x1.7341c6p-4, -0x1.1aa256p-4, 0x1.938262p-5, -0x1.17f9ecp-4}},
      {1, 1, 1,
       {0x1.512f5cp-3, 0x1.604594p-7, -0x1.4b9546p-6, -0x1.552b06p-6, -0x1.17d694p-6, 0x1.29b656p-6,
        -0x1.db97fcp-6, -0x1.c9458ep-7, 0x1.90f3f4p-6, -0x1.def756p-7, 0x1.e23ecp-6, 0x1.84b0f2p-10,
        0x1.7c6276p-6, 0x1.41382cp-9, -0x1.df588ap-5, 0x1.d6f8d4p-10, 0x1.791da4p-5, -0x1.f608fap-5,
        -0x1.6c624ep-7, -0x1.99a23ap-5, -0x1.4ed162p-5, -0x1.177cf2p-6, -0x1.c69e94p-6, -0x1.2439d2p-10}},
      {1, 1, 2,
       {0x1.0cb24ep-2, 0x1.c791f4p-6, -0x1.3325f6p-8, 0x1.2a0e7ap-6, 0x1.346986p-5, -0x1.dd6ee8p-8,
        -0x1.cdd34ep-7, 0x1.07f52p-6, -0x1.36efb8p-8, -0x1.44d32ep-6, 0x1.46b9a6p-8, -0x1.4cdffep-9,
        -0x1.d09d56p-8, -0x1.c9340ep-7, 0x1.7a82c2p-8, -0x1.c14fe2p-6, -0x1.fac9d4p-8, 0x1.19186p-5,
        -0x1.015916p-6, -0x1.ce1b2cp-7, 0x1.295f12p-4, 0x1.7ad7e6p-6, -0x1.27588ap-7, 0x1.a398cp-5}},
      {1, 1, 3,
       {0x1.b7cdfep-34, -0x1.b7cdfep-33, -0x1.b7cdfep-34, -0x1.b7cdfep-33, -0x1.b7cdfep-34, 0x1.b7cdfep-33,
        0x1.b7cdfep-34, 0x1.b7cdfep-33, 0x1.b7cdfep-34, -0x1.b7cdfep-33, -0x1.b7cdfep-34, -0x1.b7cdfep-33,
        -0x1.b7cdfep-34, 0x1.b7cdfep-33, 0x1.b7cdfep-34, 0x1.b7cdfep-33, 0x1.b7cdfep-34, -0x1.b7cdfep-33,
        -0x1.b7cdfep-34, -0x1.b7cdfep-33, -0x1.b7cdfep-34, 0x1.b7cdfep-33, 0x1.b7cdfep-34, 0x1.b7cdfep-33}},
  };
  const float rates[2] = {44100.0f, 96000.0f};
  double worst = 0.0;
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << "setting " << r.setting << " rate " << rates[r.rate] << " signal " << r.kind);
    const Buffers b = ReferenceRun(r.setting, r.kind, rates[r.rate]);
    worst = std::max(worst, ModulesTest::ExpectNearRecorded(b, r.values, kReferencePoints, ReferencePosition, 0x1p-20));
  }
  RecordProperty("worst_difference", testing::PrintToString(worst));
}

// The samples solved four at once against the same samples solved each
// alone (the serial solve's own arithmetic), on the reference settings,
// signals and rates: within 2^-22 of full scale everywhere, while over
// a third of the samples of each signal but silence take the four-lane path.
TEST(VintageDynamicsTest, FourAtOnceKeepsTheSerialOutput) {
  const float rates[2] = {44100.0f, 96000.0f};
  double worst = 0.0;
  for (unsigned setting : {0u, 1u})
    for (unsigned kind = 0; kind < 4; ++kind)
      for (float rate : rates) {
        SCOPED_TRACE(testing::Message() << "setting " << setting << " rate " << rate << " signal " << kind);
        uint64_t four = 0, alone = 0;
        const Buffers a = ReferenceRun(setting, kind, rate, true, &four);
        const Buffers b = ReferenceRun(setting, kind, rate, false, &alone);
        EXPECT_EQ(alone, 0u);
        if (kind != 3) {
          EXPECT_GT(four, uint64_t(0.3 * rate / 2)) << "of " << rate / 2;
        }
        for (unsigned c = 0; c < 2; ++c)
          for (size_t n = 0; n < a.data[c].size(); ++n) {
            const double d = std::fabs(double(a.data[c][n]) - double(b.data[c][n]));
            worst = std::max(worst, d);
            ASSERT_LE(d, 0x1p-22) << "channel " << c << " frame " << n;
          }
      }
  RecordProperty("worst_difference", testing::PrintToString(worst));
}

namespace {

// The engine at the hardest settings the vintage compressor module offers:
// -60 dB or lower, 20:1, 0.1 ms attack, the sharp knee, the shortest
// releases and the side-chain filters at ends of their ranges.
void SetHardest(VintageDynamics& e, float threshold) {
  auto set = [&e](unsigned i, float v) { e.SetFloatParam(kDSPThread, i, v); };
  set(VintageDynamics::kThreshold, threshold);
  set(VintageDynamics::kRatio, 20.0f);
  set(VintageDynamics::kAttack, 0.1f);
  set(VintageDynamics::kSoftKnee, 14.0f);
  set(VintageDynamics::kRelease, 30.0f);
  set(VintageDynamics::kLongRelease, 2000.0f);
  set(VintageDynamics::kSidechainHighpassFrequency, 400.0f);
  set(VintageDynamics::kSidechainHighShelfFrequency, 12000.0f);
  set(VintageDynamics::kSidechainHighShelfGain, 8.0f);
  set(VintageDynamics::kSidechainBellFrequency, 9000.0f);
  set(VintageDynamics::kSidechainBellGain, -8.0f);
  set(VintageDynamics::kSidechainBellQ, 3.0f);
  set(VintageDynamics::kMakeupGain, 30.0f);
}

}  // namespace

// After compressing, silence lets the detector fall away: a drive left
// over where the rectifier has closed would charge it sample after sample
// and hold the gain down for good (by hundreds of dB below a low
// threshold). Half a second of the hot programme, then 26 s of silence.
TEST(VintageDynamicsTest, SilenceAfterCompressionReturnsToUnityGain) {
  for (float threshold : {-60.0f, -80.0f, -100.0f}) {
    SCOPED_TRACE(testing::Message() << "threshold " << threshold);
    TestHost host(1024);
    VintageDynamics e(&host, kRate, kChannelConfigStereo);
    SetHardest(e, threshold);
    std::vector<float> gains;
    e.SetGainReductionCallback([&gains](unsigned n, const float* g) { gains.assign(g, g + n); });
    for (unsigned second = 0; second < 53; ++second) {
      Buffers b = ModulesTest::ReferenceSignal(second == 0 ? 2 : 3, unsigned(kRate / 2), kRate);
      for (unsigned at = 0; at < b.data[0].size(); at += 480) {
        float* p[2] = {b.data[0].data() + at, b.data[1].data() + at};
        host.ProcessBlock(e, 480, p);
      }
    }
    ASSERT_EQ(gains.size(), 480u);
    for (float g : gains) ASSERT_EQ(g, 1.0f);
    EXPECT_EQ(e.GetUnconvergedSolves(), 0u);
  }
}

// Every solve ends converged, on ordinary and the hardest settings, on
// every reference signal; and at ordinary settings one input sample one
// float step away moves the output by no more than a float step of its
// peak (at the hardest settings the loop amplifies such a step by itself,
// whatever the solve: there is no bound to hold).
TEST(VintageDynamicsTest, SolvesConvergeAndOrdinarySettingsAreSteady) {
  for (float rate : {44100.0f, 96000.0f})
    for (unsigned kind = 0; kind < 4; ++kind) {
      SCOPED_TRACE(testing::Message() << "rate " << rate << " signal " << kind);
      TestHost host(1024);
      VintageDynamics e(&host, rate, kChannelConfigStereo);
      SetHardest(e, -60.0f);
      Buffers b = ModulesTest::ReferenceSignal(kind, unsigned(rate / 2), rate);
      for (unsigned at = 0; at < b.data[0].size(); at += 512) {
        float* p[2] = {b.data[0].data() + at, b.data[1].data() + at};
        host.ProcessBlock(e, std::min(512u, unsigned(b.data[0].size()) - at), p);
      }
      EXPECT_EQ(e.GetUnconvergedSolves(), 0u);
      for (unsigned setting : {0u, 1u}) {
        uint64_t unconverged = 1;
        const Buffers a = ReferenceRun(setting, kind, rate, true, nullptr, &unconverged, -1);
        EXPECT_EQ(unconverged, 0u) << "setting " << setting;
        for (long nudge : {100L, 2000L, 7000L}) {
          const Buffers n = ReferenceRun(setting, kind, rate, true, nullptr, nullptr, nudge);
          for (unsigned c = 0; c < 2; ++c)
            for (size_t i = 0; i < a.data[c].size(); ++i)
              ASSERT_LE(std::fabs(double(a.data[c][i]) - double(n.data[c][i])), 0x1p-22)
                  << "setting " << setting << " nudged at " << nudge << " channel " << c << " frame " << i;
        }
      }
    }
}
